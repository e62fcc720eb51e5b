// Channel entry on the "R.C." page: keys in Edit3, the tick of Timer1, the caption and the frame.
#include "tlgfixture.h"

#include "app/pagecontrol.h"
#include "app/rbradiobutton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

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
    void keysTypedDuringTheWriteGoWithTheEntry();
    void channelEntryIgnoresClientMode();
};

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
    TLGFixture fixture;
    TLG &w = fixture.create();
    QTest::keyClicks(w.Edit3, typed);
    QCOMPARE(w.Edit3->text(), typed);
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(fixture.serialBytes(), sent);
    QCOMPARE(w.Edit3->text(), QString());
}

void TestRemoteChannel::notAChannelIsDropped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lone marker") << "9";
    QTest::newRow("beyond 32 bits") << "2147483648";
    QTest::newRow("40 digits") << QString(40, u'7');
}

void TestRemoteChannel::notAChannelIsDropped()
{
    QFETCH(QString, text);
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.Edit3->setText(text);
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    QCOMPARE(w.Edit3->text(), QString());
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteChannel::emptyTickOnlyMovesTheFocus()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *elsewhere = w.PageControl1->tabBar();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    w.Timer1Timer(w.Timer1);
    QTRY_VERIFY(w.Edit3->hasFocus());
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteChannel::typingAcrossATickGivesTwoEntries()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    QTest::keyClicks(w.Edit3, QStringLiteral("91"));
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.windowTitle(), QStringLiteral("1"));
    QTest::keyClicks(w.Edit3, QStringLiteral("2"));
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.windowTitle(), QStringLiteral("2"));
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 01 10\rma 1 00 02 00\r"));
}

void TestRemoteChannel::theTimerCommitsWhatWasTyped()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 1000);
    // Typed at the window, wherever the focus is: the first tick moves it to Edit3.
    QTRY_VERIFY_WITH_TIMEOUT(w.Edit3->hasFocus(), 2500);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("912"));
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("12"), 2500);
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 0C 10\r"));
}

void TestRemoteChannel::keysOnSetupNeverTune()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setActivePage(w.TabSheet1);
    QVERIFY(!w.Timer1->isActive());
    // Even digits that did reach Edit3 wait: nothing ticks while "Setup" is shown.
    w.Edit3->setText(QStringLiteral("12"));
    QTest::qWait(1300);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    // Back on "R.C." the timer runs again.
    w.PageControl1->setActivePage(w.TabSheet6);
    QVERIFY(w.Timer1->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("12"), 2500);
}

void TestRemoteChannel::onlyDigitsReachTheEntry()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    QTest::keyClicks(w.Edit3, QStringLiteral("1a -+2.\t3"));
    QCOMPARE(w.Edit3->text(), QStringLiteral("123"));
    w.Edit3->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("4x5"));
    w.Edit3->paste();
    QCOMPARE(w.Edit3->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    w.Edit3->paste();
    QCOMPARE(w.Edit3->text(), QStringLiteral("45"));
}

void TestRemoteChannel::keysTypedDuringTheWriteGoWithTheEntry()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.Edit3->setText(QStringLiteral("12"));
    // A key arriving while the frame is on the line (the link pumps messages between bytes).
    bool typed = false;
    connect(&w.link(), &SerialLink::frameWritten, &w, [&] {
        if (!typed) {
            typed = true;
            QTest::keyClicks(w.Edit3, QStringLiteral("7"));
        }
    });
    w.Timer1Timer(w.Timer1);
    QVERIFY(typed);
    QCOMPARE(w.Edit3->text(), QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("12"));
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 0C 00\r"));
}

void TestRemoteChannel::channelEntryIgnoresClientMode()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.RbRadioButton2->setChecked(true);
    w.Edit3->setText(QStringLiteral("5"));
    w.Timer1Timer(w.Timer1);
    QCOMPARE(fixture.serialBytes(), QByteArray("ma 1 00 05 00\r"));
}

QTEST_MAIN(TestRemoteChannel)
#include "tst_remotechannel.moc"
