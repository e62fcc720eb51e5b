// Clicks on the remote picture, from mouse events on the picture to the frames on a real pseudo-terminal.
#include "windowfixture.h"

#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"
#include "remote/picturedecoder.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <climits>

namespace {

// Hands one mouse event straight to the widget. This skips the window system, and with it Qt's own
// pointer grab and double click detection; tests that depend on those use QTest on the window
// handle instead. The held set describes the buttons after the event.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A move names no button of its own; a drag is shown by the held set alone.
void move(QWidget *w, QPoint pos, Qt::MouseButtons held = Qt::NoButton)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}

// A hover to the point, then a left click there, as a user does it.
void click(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    move(w, pos);
    send(w, QEvent::MouseButtonPress, pos, button, button);
    send(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Cuts the bytes at the carriage returns. "a\rb\r" splits into "a", "b" and an empty rest, which
// is dropped; bytes without a closing carriage return stay as a last element, so an unfinished
// frame shows up in a comparison.
QList<QByteArray> frames(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\r');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Points in the picture's own coordinates, at the middle of the keys they name.
const QPoint kVolumeUp(28, 317);
const QPoint kPower(73, 35);
const QPoint kDigit1(23, 413);
const QPoint kDigit2(73, 413);
const QPoint kNoKey(48, 413); // between digits 1 and 2

} // namespace

// Most tests feed events directly to the picture of a window that was not shown. Those that need
// Qt to recognise a double click or to hold the pointer grab show the window and go through its
// handle.
class TestRemoteClick : public QObject
{
    Q_OBJECT
private slots:
    void pictureShownAtNaturalSize();
    void everyKeySendsItsCode();
    void boundsAreExclusive_data();
    void boundsAreExclusive();
    void pressOnOneKeyReleaseOnAnother();
    void releaseWithoutMoveAtTheReleasePoint();
    void releaseOutsideSendsNothing_data();
    void releaseOutsideSendsNothing();
    void otherButtonsSendNothing_data();
    void otherButtonsSendNothing();
    void doubleClickSendsOnce();
    void twoClicksSendTwice();
    void clickBeforeAnyMoveSendsNothing();
    void setIdIsNotReformatted();
    void pointerFarOutsideWhileHeld();
    void dragOutsideThroughTheWindowSystem();
    void clientBranchSetsPendingCommand();
};

void TestRemoteClick::pictureShownAtNaturalSize()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QVERIFY(remotePicture(w)->hasPicture());
    QCOMPARE(remotePicture(w)->geometry(), QRect(0, 0, 161, 729));
    QCOMPARE(remotePicture(w)->parentWidget(), remotePanel(w));
    // Unscaled, from the top-left corner: every pixel the control shows is the picture's, band
    // edges included.
    const QImage picture = PictureDecoder::remotePicture();
    QCOMPARE(picture.size(), PictureDecoder::kRemotePictureSize);
    // Both images are brought to the same pixel layout before they are compared. grab() returns
    // device pixels, so the match of one pixel to one pixel holds at a scale factor of 1.
    const QImage shown = remotePicture(w)->grab().toImage().convertToFormat(QImage::Format_RGB888);
    // Rows are bounded by the control's height and not by the picture's, since what lies below the
    // control is not shown.
    for (int y = 0; y < remotePicture(w)->height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (shown.pixel(x, y) != picture.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs from the picture").arg(x).arg(y)));
        }
    }
    // A repaint of a strip across band edges draws the same pixels there.
    const QRect strip(0, 2 * PictureDecoder::kBandHeight - 5, picture.width(), 11);
    const QImage part = remotePicture(w)->grab(strip).toImage().convertToFormat(QImage::Format_RGB888);
    // QImage's comparison also looks at the pixel format, so the grabbed part must be in the
    // picture's own format, not merely look the same.
    QCOMPARE(part, picture.copy(strip));
}

// Points and commands are literals and do not come from KeyTable, so a moved bound or a changed
// code in the table fails here. The position in the list is the key's index: the tenth entry,
// index 9, is digit 0 with code 10.
void TestRemoteClick::everyKeySendsItsCode()
{
    // Centre of each key's rectangle, in table order, and what the television must receive.
    const struct
    {
        QPoint at;
        const char *command;
    } keys[] = {
        {{23, 413}, "mc 1 11"},  {{73, 413}, "mc 1 12"},  {{121, 413}, "mc 1 13"}, {{23, 454}, "mc 1 14"},
        {{73, 454}, "mc 1 15"},  {{121, 454}, "mc 1 16"}, {{23, 495}, "mc 1 17"},  {{73, 495}, "mc 1 18"},
        {{121, 495}, "mc 1 19"}, {{73, 536}, "mc 1 10"},  {{25, 25}, "mc 1 95"},   {{73, 35}, "mc 1 08"},
        {{118, 25}, "mc 1 0B"},  {{118, 49}, "mc 1 F0"},  {{27, 51}, "mc 1 79"},   {{24, 90}, "mc 1 45"},
        {{75, 88}, "mc 1 43"},   {{122, 88}, "mc 1 AB"},  {{71, 126}, "mc 1 40"},  {{71, 223}, "mc 1 41"},
        {{24, 176}, "mc 1 07"},  {{122, 176}, "mc 1 06"}, {{72, 175}, "mc 1 44"},  {{24, 267}, "mc 1 28"},
        {{76, 267}, "mc 1 AA"},  {{122, 267}, "mc 1 30"}, {{28, 317}, "mc 1 02"},  {{28, 365}, "mc 1 03"},
        {{121, 315}, "mc 1 00"}, {{121, 361}, "mc 1 01"}, {{72, 315}, "mc 1 1E"},  {{72, 362}, "mc 1 09"},
        {{28, 538}, "mc 1 53"},  {{123, 538}, "mc 1 1A"}, {{25, 590}, "mc 1 72"},  {{57, 590}, "mc 1 71"},
        {{90, 590}, "mc 1 63"},  {{123, 590}, "mc 1 61"}, {{25, 615}, "mc 1 20"},  {{58, 615}, "mc 1 21"},
        {{90, 615}, "mc 1 39"},  {{123, 615}, "mc 1 7E"},
    };
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QList<QByteArray> expected;
    // All 42 clicks are made before the line is read. The frames therefore have to queue up
    // without one being lost, merged or overtaken.
    for (const auto &key : keys) {
        click(remotePicture(w), key.at);
        expected.append(key.command);
    }
    QCOMPARE(frames(fixture.serialBytes()), expected);
}

// Digit 1 has the bounds x 11 and 36, y 402 and 425, none of which belongs to it: columns 12 to 35
// and rows 403 to 424 do. The x rows keep y at 410 and the y rows keep x at 20, so one bound is
// tested at a time. Digit 2 starts the same way, with 61 as bound and 62 as first column.
void TestRemoteClick::boundsAreExclusive_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("x 11 on the left bound") << QPoint(11, 410) << QByteArray();
    QTest::newRow("x 12 first column") << QPoint(12, 410) << QByteArray("mc 1 11\r");
    QTest::newRow("x 35 last column") << QPoint(35, 410) << QByteArray("mc 1 11\r");
    QTest::newRow("x 36 on the right bound") << QPoint(36, 410) << QByteArray();
    QTest::newRow("y 402 on the top bound") << QPoint(20, 402) << QByteArray();
    QTest::newRow("y 403 first row") << QPoint(20, 403) << QByteArray("mc 1 11\r");
    QTest::newRow("y 424 last row") << QPoint(20, 424) << QByteArray("mc 1 11\r");
    QTest::newRow("y 425 on the bottom bound") << QPoint(20, 425) << QByteArray();
    QTest::newRow("x 61 gap before digit 2") << QPoint(61, 410) << QByteArray();
    QTest::newRow("x 62 digit 2") << QPoint(62, 410) << QByteArray("mc 1 12\r");
}

void TestRemoteClick::boundsAreExclusive()
{
    QFETCH(QPoint, at);
    QFETCH(QByteArray, sent);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    click(remotePicture(w), at);
    QCOMPARE(fixture.serialBytes(), sent);
}

// The key is chosen where the button is released, not where it went down: digit 1 is pressed, the
// drag crosses the gap, and the single frame is that of digit 2, code 12.
void TestRemoteClick::pressOnOneKeyReleaseOnAnother()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    move(remotePicture(w), kDigit1);
    send(remotePicture(w), QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    move(remotePicture(w), kNoKey, Qt::LeftButton);
    move(remotePicture(w), kDigit2, Qt::LeftButton);
    send(remotePicture(w), QEvent::MouseButtonRelease, kDigit2, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 12\r"));
}

void TestRemoteClick::releaseWithoutMoveAtTheReleasePoint()
{
    // A platform may deliver the release at a point no move reported; the release point counts.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    move(remotePicture(w), kDigit1);
    send(remotePicture(w), QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    send(remotePicture(w), QEvent::MouseButtonRelease, kDigit2, Qt::LeftButton, Qt::NoButton);
    // The release updates the stored pointer position before the key is looked up. With the
    // position of the last move, digit 1 would have been sent.
    QCOMPARE(remotePage(w)->pointer(), kDigit2);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 12\r"));
}

// The control is 161 wide and 729 high, so its last column is 160 and its last row 728; x 161 and
// y 729 are the first points outside.
void TestRemoteClick::releaseOutsideSendsNothing_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::newRow("left of the picture") << QPoint(-1, 413);
    QTest::newRow("above") << QPoint(23, -1);
    QTest::newRow("x 161 right of the control") << QPoint(161, 413);
    QTest::newRow("y 729 below the control") << QPoint(23, 729);
    QTest::newRow("far away") << QPoint(-5000, 90000);
}

void TestRemoteClick::releaseOutsideSendsNothing()
{
    QFETCH(QPoint, release);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    // The frames alone could not tell a click that found no key from no click at all; counting the
    // signal does.
    QSignalSpy clicks(remotePicture(w), &PictureControl::clicked);
    move(remotePicture(w), kDigit1);
    send(remotePicture(w), QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    move(remotePicture(w), release, Qt::LeftButton);
    send(remotePicture(w), QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    // The pressed mark is gone: a later release inside (without a press) clicks nothing either.
    send(remotePicture(w), QEvent::MouseButtonRelease, kDigit1, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicks.count(), 0);
}

// The whole click, move, press and release, is made with the button of the row, on a key that does
// send when the left button is used.
void TestRemoteClick::otherButtonsSendNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestRemoteClick::otherButtonsSendNothing()
{
    QFETCH(Qt::MouseButton, button);
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    click(remotePicture(w), kVolumeUp, button);
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteClick::doubleClickSendsOnce()
{
    // Through the window system, so that Qt itself recognises the second press as a double click.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // QTest's functions for a window handle take positions in the window, so the point on the
    // picture is translated first.
    const QPoint at = remotePicture(w)->mapTo(&w, kVolumeUp);
    QTest::mouseMove(w.windowHandle(), at);
    // This delivers two presses and two releases at the same point. The first pair sends the
    // frame, and the second, which Qt reports as a double click, must add nothing.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 02\r"));
}

// The counterpart of the double click test: the same key at the same point, but as two separate
// clicks, which must give two frames.
void TestRemoteClick::twoClicksSendTwice()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = remotePicture(w)->mapTo(&w, kVolumeUp);
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 02\rmc 1 02\r"));
}

// The pointer starts at (0, 0), a point that lies on no key, so the slot called without any mouse
// event has nothing to send.
void TestRemoteClick::clickBeforeAnyMoveSendsNothing()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    QCOMPARE(remotePage(w)->pointer(), QPoint(0, 0));
    remotePage(w)->onKeyClicked();
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

// The text of the ID field goes into the frame as it was typed: "01" stays "01" and is not
// shortened to "1".
void TestRemoteClick::setIdIsNotReformatted()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    setIdEdit(w)->setText(QStringLiteral("01"));
    click(remotePicture(w), kVolumeUp);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 01 02\r"));
}

void TestRemoteClick::pointerFarOutsideWhileHeld()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    move(remotePicture(w), kDigit1);
    send(remotePicture(w), QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    // Two points very far out and one just past the lower left corner. Half of INT_MAX leaves room
    // for a window offset to be added without overflow.
    for (const QPoint p : {QPoint(-100000, -100000), QPoint(INT_MAX / 2, INT_MAX / 2), QPoint(-1, 730)}) {
        move(remotePicture(w), p, Qt::LeftButton);
        // The position is kept exactly as reported, not clamped to the picture. Clamping could
        // move an outside point onto a key near the edge.
        QCOMPARE(remotePage(w)->pointer(), p);
        remotePage(w)->onKeyClicked(); // even a click tested there finds no key
    }
    send(remotePicture(w), QEvent::MouseButtonRelease, QPoint(-1, 730), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteClick::dragOutsideThroughTheWindowSystem()
{
    // The pointer grab: once pressed on the picture, moves outside the window still reach it.
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = remotePicture(w)->mapTo(&w, kDigit1);
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // The point is chosen in the picture's coordinates and translated to the window's for QTest;
    // the page must then report the same (-30, 2000) again.
    const QPoint outside = remotePicture(w)->mapTo(&w, QPoint(-30, 2000));
    // QTest warns about a position outside the window. One call covers one message, and the test
    // fails if that message does not come, so the call is repeated before the release.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("outside target window")));
    QTest::mouseMove(w.windowHandle(), outside);
    // Shows that the move did reach the picture, so the silence after the release is not merely a
    // lost event.
    QCOMPARE(remotePage(w)->pointer(), QPoint(-30, 2000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("outside target window")));
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    // And back inside, a normal click works.
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 11\r"));
}

// In client mode a key's command is stored as the pending one. A click between keys changes
// nothing, whether the pending command is still empty or already set: after "Power" it remains "mc
// 1 08" and is not cleared.
void TestRemoteClick::clientBranchSetsPendingCommand()
{
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    clientRadio(w)->setChecked(true);
    QCOMPARE(networkPanel(w)->pendingCommand(), QString());
    click(remotePicture(w), kNoKey);
    QCOMPARE(networkPanel(w)->pendingCommand(), QString());
    click(remotePicture(w), kPower);
    QCOMPARE(networkPanel(w)->pendingCommand(), QStringLiteral("mc 1 08"));
    click(remotePicture(w), kNoKey);
    QCOMPARE(networkPanel(w)->pendingCommand(), QStringLiteral("mc 1 08"));
    // Read at the end, this covers all three clicks: none of them reached the serial line.
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

QTEST_MAIN(TestRemoteClick)
#include "tst_remoteclick.moc"
