// Channel entry: from the text typed on the remote page to the caption and the tune command.
#include "remote/channelentry.h"
#include "tvlink/commands.h"

#include <QTest>

// Follows typed text through ChannelEntry::parse and on into Commands::tuneChannel, comparing the
// caption and the finished command. A leading 9 with more digits after it is a marker: it is
// dropped from the caption and the channel, and turns the command's last field from 00 to 10. Text
// that is not a channel must give an empty result, which the second table covers.
class TestChannelEntry : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void notAChannel_data();
    void notAChannel();
};

void TestChannelEntry::entries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("12") << "12" << "12" << QByteArray("ma 1 00 0C 00");
    QTest::newRow("912 marker") << "912" << "12" << QByteArray("ma 1 00 0C 10");
    QTest::newRow("5 one digit") << "5" << "5" << QByteArray("ma 1 00 05 00");
    // A leading zero keeps the 9 from being a marker. The caption stays as typed, while the
    // channel is the plain number 9.
    QTest::newRow("09 channel nine") << "09" << "09" << QByteArray("ma 1 00 09 00");
    QTest::newRow("99 marker then nine") << "99" << "9" << QByteArray("ma 1 00 09 10");
    QTest::newRow("90 marker then zero") << "90" << "0" << QByteArray("ma 1 00 00 10");
    QTest::newRow("007 leading zeros") << "007" << "007" << QByteArray("ma 1 00 07 00");
    QTest::newRow("255 two digits") << "255" << "255" << QByteArray("ma 1 00 FF 00");
    // Two hex digits are the minimum width, not a limit: 5 becomes 05, 255 becomes FF and 300
    // becomes 12C.
    QTest::newRow("300 three digits") << "300" << "300" << QByteArray("ma 1 00 12C 00");
    QTest::newRow("9300 marker, three digits") << "9300" << "300" << QByteArray("ma 1 00 12C 10");
    QTest::newRow("090 nine without marker") << "090" << "090" << QByteArray("ma 1 00 5A 00");
    QTest::newRow("largest 32-bit") << "2147483647" << "2147483647" << QByteArray("ma 1 00 7FFFFFFF 00");
    // The limit applies to the value, not the length: 21 digits pass because they amount to 1.
    QTest::newRow("leading zeros beyond ten digits")
        << "000000000000000000001" << "000000000000000000001" << QByteArray("ma 1 00 01 00");
}

void TestChannelEntry::entries()
{
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(QByteArray, command);
    const auto entry = ChannelEntry::parse(typed);
    // Must come before the lines below, which dereference the entry; on failure QVERIFY leaves the
    // function.
    QVERIFY(entry);
    QCOMPARE(entry->caption, caption);
    QCOMPARE(Commands::tuneChannel(QStringLiteral("1"), entry->channel, entry->marker), command);
}

void TestChannelEntry::notAChannel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    // Nothing is left after the marker, so this is no channel; channel nine is typed as 09.
    QTest::newRow("lone marker") << "9";
    QTest::newRow("beyond 32 bits") << "2147483648";
    // The range check applies to what follows the marker, here 2147483648, one above the largest
    // channel.
    QTest::newRow("marker, beyond 32 bits") << "92147483648";
    QTest::newRow("40 digits") << QString(40, u'1');
    QTest::newRow("letter") << "1a";
    QTest::newRow("sign") << "-5";
    QTest::newRow("plus") << "+5";
    QTest::newRow("blank") << " 12";
    QTest::newRow("marker then blank") << "9 ";
    // QChar::isDigit() accepts this digit and the next one, so parse has to test for 0 to 9
    // themselves.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663");
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11");
}

void TestChannelEntry::notAChannel()
{
    QFETCH(QString, typed);
    QVERIFY(!ChannelEntry::parse(typed));
}

QTEST_APPLESS_MAIN(TestChannelEntry)
#include "tst_channelentry.moc"
