// Channel entry on the "R.C." page: keys in the digits field, the channel tick, the caption and the frame.
#include "windowfixture.h"

#include "widgets/pagecontrol.h"
#include "widgets/gradientradiobutton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

// Apart from the two tests that watch the timer, the tests call onChannelTick() themselves, so the
// moment of the tick is fixed and no second has to pass.
class TestRemoteChannel : public QObject
{
    Q_OBJECT
private slots:
    void tickCommitsTheEntry_data();
    void tickCommitsTheEntry();
    void notAChannelIsDropped_data();
    void notAChannelIsDropped();
    void emptyTickOnlyMovesTheFocus();
    void typingAcrossATickGivesTwoEntries();
    void theTimerCommitsWhatWasTyped();
    void keysOnSetupNeverTune();
    void onlyDigitsReachTheEntry();
    void keysTypedWhileTheFrameIsOnTheLineMakeTheNextEntry();
    void channelEntryIgnoresClientMode();
};

// A 9 in front of further digits is a marker: it is left out of caption and number, and the last
// field becomes 10 instead of 00. "912" gives caption "12", number 0C and 10. In "09" the 9 is not
// in front, so it is an ordinary digit. The number is hex with at least two digits and grows when
// needed: 300 is 12C. The caption keeps leading zeros, as "007" shows.
void TestRemoteChannel::tickCommitsTheEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("12") << "12" << "12" << QByteArray("ma 1 00 0C 00\r");
    QTest::newRow("912 marker") << "912" << "12" << QByteArray("ma 1 00 0C 10\r");
    QTest::newRow("5") << "5" << "5" << QByteArray("ma 1 00 05 00\r");
    QTest::newRow("09 nine without marker") << "09" << "09" << QByteArray("ma 1 00 09 00\r");
    QTest::newRow("99 marker and nine") << "99" << "9" << QByteArray("ma 1 00 09 10\r");
    QTest::newRow("90 marker and zero") << "90" << "0" << QByteArray("ma 1 00 00 10\r");
    QTest::newRow("007 leading zeros") << "007" << "007" << QByteArray("ma 1 00 07 00\r");
    QTest::newRow("255") << "255" << "255" << QByteArray("ma 1 00 FF 00\r");
    QTest::newRow("300 three hex digits") << "300" << "300" << QByteArray("ma 1 00 12C 00\r");
    QTest::newRow("9300 marker, three hex digits") << "9300" << "300" << QByteArray("ma 1 00 12C 10\r");
}

void TestRemoteChannel::tickCommitsTheEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(QByteArray, sent);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QTest::keyClicks(channelDigits(w), typed);
    // Until the tick the field shows what was typed, marker included; the tick turns it into
    // caption and frame and empties the field.
    QCOMPARE(channelDigits(w)->text(), typed);
    remotePage(w)->onChannelTick();
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(fixture.serialBytes(), sent);
    QCOMPARE(channelDigits(w)->text(), QString());
}

// "9" is a marker with no number after it. 2147483648 is 2 to the power 31, one more than the
// largest signed 32-bit value, and forty sevens are far beyond that.
void TestRemoteChannel::notAChannelIsDropped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lone marker") << "9";
    QTest::newRow("beyond 32 bits") << "2147483648";
    QTest::newRow("40 digits") << QString(40, u'7');
}

// A dropped entry still empties the field, so it cannot spoil the next one. The title keeps the
// "LG" it had from the start and no frame goes out.
void TestRemoteChannel::notAChannelIsDropped()
{
    QFETCH(QString, text);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    channelDigits(w)->setText(text);
    remotePage(w)->onChannelTick();
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    QCOMPARE(channelDigits(w)->text(), QString());
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteChannel::emptyTickOnlyMovesTheFocus()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The focus is first moved away from the digits field; if it were there already, the check
    // after the tick would prove nothing.
    QWidget *elsewhere = pages(w)->tabBar();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    remotePage(w)->onChannelTick();
    QTRY_VERIFY(channelDigits(w)->hasFocus());
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

// The marker and the digits belong to one entry. "91" gives channel 1 with 10 in the last field;
// the "2" typed after the tick gives channel 2 with 00, not 12 and not 10 again.
void TestRemoteChannel::typingAcrossATickGivesTwoEntries()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QTest::keyClicks(channelDigits(w), QStringLiteral("91"));
    remotePage(w)->onChannelTick();
    QCOMPARE(w.windowTitle(), QStringLiteral("1"));
    QTest::keyClicks(channelDigits(w), QStringLiteral("2"));
    remotePage(w)->onChannelTick();
    QCOMPARE(w.windowTitle(), QStringLiteral("2"));
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 01 10\rma 1 00 02 00\r"));
}

void TestRemoteChannel::theTimerCommitsWhatWasTyped()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(channelTimer(w)->isActive());
    QCOMPARE(channelTimer(w)->interval(), 1000);
    // Typed at the window, wherever the focus is: the first tick moves it to the digits field.
    QTRY_VERIFY_WITH_TIMEOUT(channelDigits(w)->hasFocus(), 2500);
    // Types into whatever widget has the focus, as a user would, instead of naming the digits
    // field. A tick falling between these keys would split the entry in two.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("912"));
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("12"), 2500);
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 0C 10\r"));
}

void TestRemoteChannel::keysOnSetupNeverTune()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    pages(w)->setActivePage(setupPage(w));
    QVERIFY(!channelTimer(w)->isActive());
    // Even digits that did reach the digits field wait: nothing ticks while "Setup" is shown.
    channelDigits(w)->setText(QStringLiteral("12"));
    // Longer than the 1000 ms interval, so a timer that was still running would have ticked by
    // now.
    QTest::qWait(1300);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    // Back on "R.C." the timer runs again.
    pages(w)->setActivePage(remotePage(w));
    QVERIFY(channelTimer(w)->isActive());
    // The digits that waited in the field are committed by the first tick after the return.
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("12"), 2500);
}

void TestRemoteChannel::onlyDigitsReachTheEntry()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    // Keys that are not digits are refused one by one, and the digits around them stay. The tab
    // does not divert the 3, because keyClicks() sends all keys to the widget it was given.
    QTest::keyClicks(channelDigits(w), QStringLiteral("1a -+2.\t3"));
    QCOMPARE(channelDigits(w)->text(), QStringLiteral("123"));
    channelDigits(w)->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("4x5"));
    channelDigits(w)->paste();
    // A paste is taken or refused as a whole: "4x5" leaves the field empty and is not thinned out
    // to "45".
    QCOMPARE(channelDigits(w)->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    channelDigits(w)->paste();
    QCOMPARE(channelDigits(w)->text(), QStringLiteral("45"));
}

void TestRemoteChannel::keysTypedWhileTheFrameIsOnTheLineMakeTheNextEntry()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    channelDigits(w)->setText(QStringLiteral("12"));
    remotePage(w)->onChannelTick();
    // The tick has handed its frame to the link and returned; a key typed now is not lost with it.
    QVERIFY(!w.link().isIdle());
    QTest::keyClicks(channelDigits(w), QStringLiteral("7"));
    QCOMPARE(channelDigits(w)->text(), QStringLiteral("7"));
    remotePage(w)->onChannelTick();
    QCOMPARE(w.windowTitle(), QStringLiteral("7"));
    // Both frames arrive complete and in the order of the ticks.
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 0C 00\rma 1 00 07 00\r"));
}

// Unlike a click on the picture, which becomes a pending network command in client mode, a channel
// entry goes to the serial line here too.
void TestRemoteChannel::channelEntryIgnoresClientMode()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    clientRadio(w)->setChecked(true);
    channelDigits(w)->setText(QStringLiteral("5"));
    remotePage(w)->onChannelTick();
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 05 00\r"));
}

QTEST_MAIN(TestRemoteChannel)
#include "tst_remotechannel.moc"
