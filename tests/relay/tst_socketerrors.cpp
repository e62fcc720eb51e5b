// The words and numbers of socket failures.
#include "relay/socketerrors.h"

#include <QtTest>

// Pins how socket failures become Winsock numbers and how those numbers read in a message. Each
// test slot runs once per row of its _data partner and receives the row through QFETCH, so column
// names and types must agree between the two. The number tests feed a Qt error or an errno value
// to SocketErrors and compare the result. The text test differs: its rows already hold finished
// messages, and the slot only decides whether the row applies on this system and compares.
class TestSocketErrors : public QObject
{
    Q_OBJECT
private slots:
    void numberOfQtError_data();
    void numberOfQtError();
    void numberOfErrno_data();
    void numberOfErrno();
    void texts_data();
    void texts();
};

void TestSocketErrors::numberOfQtError_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<int>("code");
    // The error string is left empty down to the first network row, so the enum value alone has to
    // settle the number.
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << QString() << 10061;
    QTest::newRow("address in use") << QAbstractSocket::AddressInUseError << QString() << 10048;
    QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << QString() << 11001;
    QTest::newRow("reset") << QAbstractSocket::RemoteHostClosedError << QString() << 10054;
    QTest::newRow("timeout") << QAbstractSocket::SocketTimeoutError << QString() << 10060;
    QTest::newRow("access") << QAbstractSocket::SocketAccessError << QString() << 10013;
    QTest::newRow("out of descriptors") << QAbstractSocket::SocketResourceError << QString() << 10024;
    QTest::newRow("address not available") << QAbstractSocket::SocketAddressNotAvailableError << QString() << 10049;
    // NetworkError is Qt's catch-all, so the number comes from the error string instead: the same
    // enum value yields 10060, 10065 or 10051 by its wording, and 10050 when the wording is not
    // recognised.
    QTest::newRow("network: connect timed out") << QAbstractSocket::NetworkError << QStringLiteral("Connection timed out") << 10060;
    QTest::newRow("network: host unreachable") << QAbstractSocket::NetworkError << QStringLiteral("Host unreachable") << 10065;
    QTest::newRow("network: network unreachable") << QAbstractSocket::NetworkError << QStringLiteral("Network unreachable") << 10051;
    QTest::newRow("network: anything else") << QAbstractSocket::NetworkError << QStringLiteral("Something odd") << 10050;
}

void TestSocketErrors::numberOfQtError()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QString, errorString);
    QFETCH(int, code);
    QCOMPARE(SocketErrors::fromQt(error, errorString), code);
}

void TestSocketErrors::numberOfErrno_data()
{
    QTest::addColumn<int>("posixError");
    QTest::addColumn<int>("code");
    QTest::newRow("EADDRINUSE") << EADDRINUSE << 10048;
    QTest::newRow("ECONNREFUSED") << ECONNREFUSED << 10061;
    QTest::newRow("ECONNRESET") << ECONNRESET << 10054;
    QTest::newRow("ETIMEDOUT") << ETIMEDOUT << 10060;
    // The per-process and the system-wide descriptor limit are two errno values but share one
    // number, 10024.
    QTest::newRow("EMFILE") << EMFILE << 10024;
    QTest::newRow("ENFILE") << ENFILE << 10024;
    // An errno value without a socket counterpart yields 0, so 0 means no number was found.
    QTest::newRow("no socket meaning") << ENOENT << 0;
}

void TestSocketErrors::numberOfErrno()
{
    QFETCH(int, posixError);
    QFETCH(int, code);
    QCOMPARE(SocketErrors::fromErrno(posixError), code);
}

void TestSocketErrors::texts_data()
{
    // The words are the system's own: these rows hold the C library's; Windows has its own table
    // (tst_socketerrors_win32).
    QTest::addColumn<bool>("systemWords");
    // Holds the produced message, not an input: SocketErrors runs while the table is being built,
    // even for rows that texts() later skips.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bind, address in use")
        << true << SocketErrors::callFailed(10048, QStringLiteral("bind"))
        << QStringLiteral("Windows socket error: Address already in use (10048), on API 'bind'");
    // These are glibc's words for a failed name lookup, which come from the resolver's messages
    // and not from the errno ones.
    QTest::newRow("lookup, host not found")
        << true << SocketErrors::callFailed(11001, QStringLiteral("ASync Lookup"))
        << QStringLiteral("Windows socket error: Name or service not known (11001), on API 'ASync Lookup'");
    QTest::newRow("connect, refused")
        << true << SocketErrors::callFailed(10061, QStringLiteral("connect"))
        << QStringLiteral("Windows socket error: Connection refused (10061), on API 'connect'");
    // The expected text is built from description() itself, so this row checks the frame around
    // the words and holds on every system.
    QTest::newRow("call failed around the description")
        << false << SocketErrors::callFailed(10061, QStringLiteral("connect"))
        << QStringLiteral("Windows socket error: %1 (10061), on API 'connect'").arg(SocketErrors::description(10061));
    QTest::newRow("asynchronous refused") << false << SocketErrors::asyncFailed(10061) << QStringLiteral("Asynchronous socket error 10061");
    QTest::newRow("asynchronous reset") << false << SocketErrors::asyncFailed(10054) << QStringLiteral("Asynchronous socket error 10054");
    QTest::newRow("description has no final stop") << true << SocketErrors::description(10060) << QStringLiteral("Connection timed out");
}

void TestSocketErrors::texts()
{
    QFETCH(bool, systemWords);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Asked at run time and per row: QSKIP leaves only the current row, so the rows with
    // systemWords false are still compared on Windows.
    if (systemWords && QSysInfo::kernelType() == QLatin1String("winnt"))
        QSKIP("Windows words its descriptions itself");
    QCOMPARE(text, expected);
}

QTEST_GUILESS_MAIN(TestSocketErrors)
#include "tst_socketerrors.moc"
