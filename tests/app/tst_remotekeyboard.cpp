// The remote by keyboard: keyboard keys on the "R.C." page to the frames on a real pseudo-terminal,
// beside channel entry, which keeps the digits.
#include "windowfixture.h"

#include "widgets/gradientradiobutton.h"
#include "widgets/pagecontrol.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

// One press and its release, as the window system delivers them to `target`.
void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {},
    bool autoRepeat = false)
{
    // sendEvent runs the handlers before it returns, so a caller can check the result straight
    // after press(). A key event that `target` ignores is passed up to its parents, which lets a
    // key sent to a field reach the window.
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &down);
    // The release carries the same repeat flag as the press, so a call with autoRepeat stands for
    // one repeat within a hold, not for a new stroke.
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &up);
}

} // namespace

// Each test builds its own WindowFixture, so no digits, page or unread bytes carry over from one
// row or test to the next.
class TestRemoteKeyboard : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, to fill the table, then runs the slot of the
    // same name once for each row.
    void keysSendTheirFrames_data();
    void keysSendTheirFrames();
    void keysReachingTheWindowFromElsewhere();
    void heldKeyQueuesOneFramePerRepeat();
    void heldBackspaceErasesDigitsOnly();
    void keyInClientModeGoesToTheServer();
    void ctrlTabSwitchesPages_data();
    void ctrlTabSwitchesPages();
};

void TestRemoteKeyboard::keysSendTheirFrames_data()
{
    // The values streamed into a row must follow the order and the exact types of these columns.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onSetup"); // the "Setup" page is shown, the key goes to its Set ID field
    QTest::addColumn<QString>("digitsBefore"); // a channel entry typed before the key
    // Empty means that the key must send nothing at all.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("digitsAfter");

    // Typed as the flags, not the bare enumerator, so that it matches the "modifiers" column when
    // streamed.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const auto row = [&](const char *name, int key, const char *sent, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                         const QString &text = {}) {
        // These rows start and end with an empty channel entry, so a remote key that also left
        // text in the digits field would fail.
        QTest::newRow(name) << key << modifiers << text << false << QString() << QByteArray(sent) << QString();
    };
    row("Up: up arrow", Qt::Key_Up, "mc 1 40\r");
    row("Down: down arrow", Qt::Key_Down, "mc 1 41\r");
    row("Left: left arrow", Qt::Key_Left, "mc 1 07\r");
    row("Right: right arrow", Qt::Key_Right, "mc 1 06\r");
    // Keys that produce a character bring it along as text, here "\r", as a real press does.
    row("Return: OK", Qt::Key_Return, "mc 1 44\r", none, "\r");
    row("keypad Enter: OK", Qt::Key_Enter, "mc 1 44\r", Qt::KeypadModifier, "\r");
    row("Backspace: RETURN", Qt::Key_Backspace, "mc 1 28\r", none, "\b");
    // Shift and the keypad flag make no difference to the frame: all three "+" rows expect "mc 1
    // 02\r".
    row("+ with Shift: volume up", Qt::Key_Plus, "mc 1 02\r", Qt::ShiftModifier, "+");
    row("+ on its own key: volume up", Qt::Key_Plus, "mc 1 02\r", none, "+");
    row("keypad +: volume up", Qt::Key_Plus, "mc 1 02\r", Qt::KeypadModifier, "+");
    row("-: volume down", Qt::Key_Minus, "mc 1 03\r", none, "-");
    row("keypad -: volume down", Qt::Key_Minus, "mc 1 03\r", Qt::KeypadModifier, "-");
    row("volume up media key", Qt::Key_VolumeUp, "mc 1 02\r");
    row("volume down media key", Qt::Key_VolumeDown, "mc 1 03\r");
    row("Page Up: programme up", Qt::Key_PageUp, "mc 1 00\r");
    row("Page Down: programme down", Qt::Key_PageDown, "mc 1 01\r");
    row("mute media key", Qt::Key_VolumeMute, "mc 1 09\r");
    row("F1: red", Qt::Key_F1, "mc 1 72\r");
    row("F2: green", Qt::Key_F2, "mc 1 71\r");
    row("F3: yellow", Qt::Key_F3, "mc 1 63\r");
    row("F4: blue", Qt::Key_F4, "mc 1 61\r");
    // Control and Alt do take a key away from the remote: Up and F4 without them send 40 and 61 in
    // the rows above.
    row("Ctrl+Up is no remote key", Qt::Key_Up, "", Qt::ControlModifier);
    row("Alt+F4 is the window's", Qt::Key_F4, "", Qt::AltModifier);
    row("Escape is no remote key", Qt::Key_Escape, "");

    QTest::newRow("digit still enters a channel")
        << int(Qt::Key_5) << none << QStringLiteral("5") << false << QString() << QByteArray() << QStringLiteral("5");
    // The frame goes out at once and the pending "12" is neither committed nor cleared by it.
    QTest::newRow("key during a channel entry: both go on")
        << int(Qt::Key_Up) << none << QString() << false << QStringLiteral("12") << QByteArray("mc 1 40\r")
        << QStringLiteral("12");
    QTest::newRow("+ during a channel entry is no digit")
        << int(Qt::Key_Plus) << none << QStringLiteral("+") << false << QStringLiteral("12") << QByteArray("mc 1 02\r")
        << QStringLiteral("12");
    // The same key that sends "mc 1 28\r" on an empty entry here turns "12" into "1" and sends
    // nothing.
    QTest::newRow("Backspace with digits pending takes one back")
        << int(Qt::Key_Backspace) << none << QStringLiteral("\b") << false << QStringLiteral("12") << QByteArray()
        << QStringLiteral("1");

    // Each of these keys sends a frame in the rows above, so silence here is due to the page and
    // not to the key.
    for (const int key : {int(Qt::Key_Up), int(Qt::Key_Return), int(Qt::Key_F1), int(Qt::Key_PageDown),
             int(Qt::Key_VolumeUp), int(Qt::Key_Backspace)}) {
        // The key code in hexadecimal keeps the row names distinct, for example 1000013 for Up.
        QTest::newRow(qPrintable(QStringLiteral("on Setup: key %1 sends nothing").arg(key, 0, 16)))
            << key << none << QString() << true << QString() << QByteArray() << QString();
    }
}

void TestRemoteKeyboard::keysSendTheirFrames()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, onSetup);
    QFETCH(QString, digitsBefore);
    QFETCH(QByteArray, sent);
    QFETCH(QString, digitsAfter);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    channelTimer(w)->stop(); // the test commits nothing: pending digits stay pending
    QTest::keyClicks(channelDigits(w), digitsBefore);
    QWidget *target = channelDigits(w);
    if (onSetup) {
        pages(w)->setActivePage(setupPage(w));
        target = setIdEdit(w);
    }
    press(target, key, modifiers, text);
    // The comparison is exact, so a doubled frame fails the row just as a missing one does.
    QCOMPARE(fixture.serialBytes(), sent);
    QCOMPARE(channelDigits(w)->text(), digitsAfter);
}

void TestRemoteKeyboard::keysReachingTheWindowFromElsewhere()
{
    // The focus on the tab row (until the next tick): keys it leaves alone still press the remote.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar *tabs = pages(w)->tabBar();
    tabs->setFocus();
    QTRY_VERIFY(tabs->hasFocus());
    // Left and Right would not do here, as a QTabBar uses them itself to change the tab.
    press(tabs, Qt::Key_Up);
    press(tabs, Qt::Key_F2);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 40\rmc 1 71\r"));
}

void TestRemoteKeyboard::heldKeyQueuesOneFramePerRepeat()
{
    // A held key at 30 repeats a second for one second: the handler queues each frame and returns,
    // the line sends them all in turn, none dropped, none mixed.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    constexpr int kPresses = 30;
    // The first press is a plain one; the loop adds 29 flagged as repeats, which makes 30.
    press(channelDigits(w), Qt::Key_VolumeUp);
    for (int i = 1; i < kPresses; ++i)
        press(channelDigits(w), Qt::Key_VolumeUp, Qt::NoModifier, {}, true);
    // 30 frames take well over a second of line time; every press has returned long before.
    QVERIFY(!w.link().isIdle());
    QByteArray expected;
    for (int i = 0; i < kPresses; ++i)
        expected += "mc 1 02\r";
    // 30 frames of 8 bytes are 240 bytes; the generous limit leaves the line time to send them
    // all.
    const QByteArray got = fixture.pty.readBytes(int(expected.size()), std::chrono::seconds(20));
    // The size is compared first, so that lost frames show up as a plain byte count.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);
    // Nothing may follow the 240 bytes: a 31st frame would turn up here.
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteKeyboard::heldBackspaceErasesDigitsOnly()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    channelTimer(w)->stop();
    QTest::keyClicks(channelDigits(w), QStringLiteral("12"));
    // The press leaves "1" and the first repeat empties the field; the three repeats after that
    // find no digits and still must not send RETURN.
    press(channelDigits(w), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    for (int i = 0; i < 4; ++i)
        press(channelDigits(w), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), true);
    QCOMPARE(channelDigits(w)->text(), QString());
    QCOMPARE(fixture.serialBytes(), QByteArray());
    // Let go and press again: the entry is empty, so Backspace is RETURN.
    press(channelDigits(w), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // The check before this press found no bytes, so the one frame comes from the new press alone.
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 28\r"));
}

void TestRemoteKeyboard::keyInClientModeGoesToTheServer()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    clientRadio(w)->setChecked(true);
    // The window is not shown in this test; press() hands the event straight to the field and
    // needs no focus.
    press(channelDigits(w), Qt::Key_PageUp);
    // The command is held without the closing "\r" that the serial frame for Page Up has.
    QCOMPARE(networkPanel(w)->pendingCommand(), QStringLiteral("mc 1 00"));
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteKeyboard::ctrlTabSwitchesPages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The conversion gives the value the column's flags type; in the next row the | already yields
    // it.
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Page Down") << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestRemoteKeyboard::ctrlTabSwitchesPages()
{
    // The keyboard's way to "Setup" and back, from the focused field of either page; not a remote key.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Forward and backward keys alike must lead to "Setup" and then back, so the step has to wrap
    // round at the ends of the tab row.
    press(channelDigits(w), key, modifiers);
    QCOMPARE(pages(w)->activePage(), setupPage(w));
    press(setIdEdit(w), key, modifiers);
    // The cast gives QCOMPARE two pointers of one type.
    QCOMPARE(pages(w)->activePage(), static_cast<TabPage *>(remotePage(w)));
    // Page Up and Page Down send programme frames when pressed alone; with Control they may only
    // switch the page.
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

QTEST_MAIN(TestRemoteKeyboard)
#include "tst_remotekeyboard.moc"
