// Clicks on the remote picture, from mouse events on Image1 to the frames on a real pseudo-terminal.
#include "tlgfixture.h"

#include "app/pagecontrol.h"
#include "app/picturecontrol.h"
#include "app/rbpanel.h"
#include "app/rbradiobutton.h"
#include "remote/picturedecoder.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <climits>

namespace {

void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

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

QList<QByteArray> frames(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\r');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

const QPoint kVolumeUp(28, 317);
const QPoint kPower(73, 35);
const QPoint kDigit1(23, 413);
const QPoint kDigit2(73, 413);
const QPoint kNoKey(48, 413); // between digits 1 and 2

} // namespace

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
    TLGFixture fixture;
    TLG &w = fixture.create();
    QCOMPARE(w.Image1->picture(), PictureDecoder::remotePictureFile());
    QCOMPARE(w.Image1->geometry(), QRect(0, 0, 161, 729));
    QCOMPARE(w.Image1->parentWidget(), w.RbPanel3);
    // Unscaled, from the top-left corner: every pixel the control shows is the picture's, band
    // edges included.
    const QImage picture = PictureDecoder::remotePicture();
    QCOMPARE(picture.size(), PictureDecoder::kRemotePictureSize);
    const QImage shown = w.Image1->grab().toImage().convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < w.Image1->height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (shown.pixel(x, y) != picture.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs from the picture").arg(x).arg(y)));
        }
    }
    // A repaint of a strip across band edges draws the same pixels there.
    const QRect strip(0, 2 * PictureDecoder::kBandHeight - 5, picture.width(), 11);
    const QImage part = w.Image1->grab(strip).toImage().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(part, picture.copy(strip));
}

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
    TLGFixture fixture;
    TLG &w = fixture.create();
    QList<QByteArray> expected;
    for (const auto &key : keys) {
        click(w.Image1, key.at);
        expected.append(key.command);
    }
    QCOMPARE(frames(fixture.serialBytes()), expected);
}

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
    TLGFixture fixture;
    TLG &w = fixture.create();
    click(w.Image1, at);
    QCOMPARE(fixture.serialBytes(), sent);
}

void TestRemoteClick::pressOnOneKeyReleaseOnAnother()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    move(w.Image1, kDigit1);
    send(w.Image1, QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    move(w.Image1, kNoKey, Qt::LeftButton);
    move(w.Image1, kDigit2, Qt::LeftButton);
    send(w.Image1, QEvent::MouseButtonRelease, kDigit2, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 12\r"));
}

void TestRemoteClick::releaseWithoutMoveAtTheReleasePoint()
{
    // A platform may deliver the release at a point no move reported; the release point counts.
    TLGFixture fixture;
    TLG &w = fixture.create();
    move(w.Image1, kDigit1);
    send(w.Image1, QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    send(w.Image1, QEvent::MouseButtonRelease, kDigit2, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(QPoint(w.MouseX, w.MouseY), kDigit2);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 12\r"));
}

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
    TLGFixture fixture;
    TLG &w = fixture.create();
    QSignalSpy clicks(w.Image1, &PictureControl::Click);
    move(w.Image1, kDigit1);
    send(w.Image1, QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    move(w.Image1, release, Qt::LeftButton);
    send(w.Image1, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    // The pressed mark is gone: a later release inside (without a press) clicks nothing either.
    send(w.Image1, QEvent::MouseButtonRelease, kDigit1, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicks.count(), 0);
}

void TestRemoteClick::otherButtonsSendNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestRemoteClick::otherButtonsSendNothing()
{
    QFETCH(Qt::MouseButton, button);
    TLGFixture fixture;
    TLG &w = fixture.create();
    click(w.Image1, kVolumeUp, button);
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteClick::doubleClickSendsOnce()
{
    // Through the window system, so that Qt itself recognises the second press as a double click.
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = w.Image1->mapTo(&w, kVolumeUp);
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 02\r"));
}

void TestRemoteClick::twoClicksSendTwice()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = w.Image1->mapTo(&w, kVolumeUp);
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 02\rmc 1 02\r"));
}

void TestRemoteClick::clickBeforeAnyMoveSendsNothing()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    QCOMPARE(QPoint(w.MouseX, w.MouseY), QPoint(0, 0));
    w.Image1Click(w.Image1);
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteClick::setIdIsNotReformatted()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.Edit1->setText(QStringLiteral("01"));
    click(w.Image1, kVolumeUp);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 01 02\r"));
}

void TestRemoteClick::pointerFarOutsideWhileHeld()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    move(w.Image1, kDigit1);
    send(w.Image1, QEvent::MouseButtonPress, kDigit1, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint p : {QPoint(-100000, -100000), QPoint(INT_MAX / 2, INT_MAX / 2), QPoint(-1, 730)}) {
        move(w.Image1, p, Qt::LeftButton);
        QCOMPARE(QPoint(w.MouseX, w.MouseY), p);
        w.Image1Click(w.Image1); // even a click tested there finds no key
    }
    send(w.Image1, QEvent::MouseButtonRelease, QPoint(-1, 730), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

void TestRemoteClick::dragOutsideThroughTheWindowSystem()
{
    // The pointer grab: once pressed on the picture, moves outside the window still reach it.
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = w.Image1->mapTo(&w, kDigit1);
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    const QPoint outside = w.Image1->mapTo(&w, QPoint(-30, 2000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("outside target window")));
    QTest::mouseMove(w.windowHandle(), outside);
    QCOMPARE(QPoint(w.MouseX, w.MouseY), QPoint(-30, 2000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("outside target window")));
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(fixture.serialBytes(), QByteArray());
    // And back inside, a normal click works.
    QTest::mouseMove(w.windowHandle(), at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fixture.serialBytes(), QByteArray("mc 1 11\r"));
}

void TestRemoteClick::clientBranchSetsPendingCommand()
{
    TLGFixture fixture;
    TLG &w = fixture.create();
    w.RbRadioButton2->setChecked(true);
    QCOMPARE(w.PendingCommand, QString());
    click(w.Image1, kNoKey);
    QCOMPARE(w.PendingCommand, QString());
    click(w.Image1, kPower);
    QCOMPARE(w.PendingCommand, QStringLiteral("mc 1 08"));
    click(w.Image1, kNoKey);
    QCOMPARE(w.PendingCommand, QStringLiteral("mc 1 08"));
    QCOMPARE(fixture.serialBytes(), QByteArray());
}

QTEST_MAIN(TestRemoteClick)
#include "tst_remoteclick.moc"
