#pragma once

#include "fakepowercontrol.h"
#include "ptypair.h"

#include "app/tlg.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A main window as the program builds it, in a private folder, with every serial port name mapped
// to one pseudo-terminal (so "Com1" never reaches a real device), a fake power-off, a settable
// clock, and error boxes recorded instead of shown.
class TLGFixture
{
public:
    // `relayPort` 0 picks a free port, so that no test ever reaches a relay really serving on 8899.
    explicit TLGFixture(const QByteArray &iniContents = {}, quint16 relayPort = 0);
    ~TLGFixture();

    // Creates the window (runs FormCreate). Call once; tests may write Tv.ini first.
    TLG &create();
    TLG &window() { return *m_window; }

    QString dir() const { return m_dir.path(); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Tv.ini")); }
    QByteArray iniContents() const;
    void writeIni(const QByteArray &contents);

    // Reads the frames that reached the television so far (waits until the line is quiet).
    QByteArray serialBytes(int quietMs = 120, int timeoutMs = 3000);

    PtyPair pty;
    FakePowerControl power;
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0));
    QStringList openedNames;   // port names the window asked for
    QStringList errors;        // texts of the error boxes shown
    quint16 relayPort;
    // The relay module the window loads: the one this build made, unless a test names another.
    QString relayModule;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TLG> m_window;
};
