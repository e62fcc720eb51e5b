// Socket error descriptions on Windows: the system's own message text, as the box quotes it.
#include "relay/socketerrors.h"

#include <QtTest>

#include <windows.h>

namespace {

// The system's text for `code` exactly as FormatMessage gives it (empty when it has none).
QString systemText(int code)
{
    wchar_t buffer[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(length));
}

} // namespace

class TestSocketErrorsWin32 : public QObject
{
    Q_OBJECT
private slots:
    void systemWords_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("address in use") << 10048;
        QTest::newRow("reset") << 10054;
        QTest::newRow("timed out") << 10060;
        QTest::newRow("refused") << 10061;
        QTest::newRow("host not found") << 11001;
    }
    void systemWords()
    {
        QFETCH(int, code);
        const QString raw = systemText(code);
        const QString text = SocketErrors::description(code);
        if (raw.trimmed().isEmpty()) {
            // Wine has no text for some numbers; the box still reads as a sentence.
            QCOMPARE(text, QStringLiteral("Unknown error"));
            return;
        }
        // The system's sentence ends in a full stop and a line break; the box adds its own stop.
        QVERIFY2(raw.trimmed().endsWith(u'.'), qPrintable(raw));
        QCOMPARE(text, raw.trimmed().chopped(1));
        QVERIFY(!text.endsWith(u'.') && !text.endsWith(u'\n') && !text.endsWith(u'\r'));
        QCOMPARE(SocketErrors::callFailed(code, QStringLiteral("bind")),
                 QStringLiteral("Windows socket error: %1 (%2), on API 'bind'").arg(text).arg(code));
    }

    void numberWithoutText()
    {
        // No system has a message for this number.
        QCOMPARE(SocketErrors::description(10999), QStringLiteral("Unknown error"));
    }
};

QTEST_GUILESS_MAIN(TestSocketErrorsWin32)
#include "tst_socketerrors_win32.moc"
