/*
 * Builds a TLG window whose serial port, clock and error boxes lead back into the fixture, where a
 * test can read or set them. The constructor installs the error recorder and may write Tv.ini;
 * create() then builds the window from both.
 */
#include "tlgfixture.h"

#include "loopback.h"

#include "app/errorbox.h"

#include <QFile>

TLGFixture::TLGFixture(const QByteArray &iniContents, quint16 port)
    : relayPort(port)
    , relayModule(QStringLiteral(LG_RELAY_MODULE_FILE))
{
    if (relayPort == 0)
        relayPort = Loopback::freePort();
    ErrorBox::setPresenter([this](const QString &text) { errors.append(text); });
    // Null means no file at all, while an empty but non-null array writes an empty Tv.ini.
    if (!iniContents.isNull())
        writeIni(iniContents);
}

TLGFixture::~TLGFixture()
{
    // The window goes while the recorder is still set, so errors raised during its closing land in
    // errors.
    m_window.reset();
    ErrorBox::setPresenter({});
}

TLG &TLGFixture::create()
{
    TLGEnvironment env;
    env.exePath = m_dir.filePath(QStringLiteral("lg-remote"));
    env.deviceMapper = [this](const QString &name) {
        openedNames.append(name);
        return pty.slavePath();
    };
    env.clock = [this] { return clock; };
    env.relayPort = relayPort;
    env.relayModule = relayModule;
    m_window = std::make_unique<TLG>(env);
    return *m_window;
}

QByteArray TLGFixture::iniContents() const
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TLGFixture::writeIni(const QByteArray &contents)
{
    QFile f(iniPath());
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
}

QByteArray TLGFixture::serialBytes(int quietMs, int timeoutMs)
{
    return pty.readUntilQuiet(std::chrono::milliseconds(quietMs), std::chrono::milliseconds(timeoutMs));
}
