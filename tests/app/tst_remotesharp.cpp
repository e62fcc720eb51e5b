// The window on a scaled screen (200 % by default, "-scale 1.5" for 150 %): the same logical size
// and layout, the remote picture drawn from its sharper copy at the screen's resolution, the painted
// controls drawn there too, and every key's click area where it is at 100 %.
#include "scaledtest.h"
#include "windowfixture.h"

#include "remote/keytable.h"
#include "remote/picturedecoder.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/roundedpanel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <cstring>

namespace {

qreal g_scale = 2;

int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The mean difference per channel between two images of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Blocks of 2 x 2 device pixels, aligned on logical pixels, that are not of one colour: an
// enlarged picture of logical pixels has none, a drawing at the screen's resolution has them
// wherever an edge does not follow the logical grid.
int mixedBlocks(const QImage &image, const QRect &logical)
{
    int mixed = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y)
        for (int x = logical.left(); x <= logical.right(); ++x) {
            const QRgb c = image.pixel(2 * x, 2 * y);
            if (image.pixel(2 * x + 1, 2 * y) != c || image.pixel(2 * x, 2 * y + 1) != c
                || image.pixel(2 * x + 1, 2 * y + 1) != c)
                ++mixed;
        }
    return mixed;
}

// The control's device pixels, compared as plain pixels.
QImage shot(QWidget *w)
{
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestRemoteSharp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void windowKeepsItsLogicalSizeAndLayout();
    void pictureIsTheSharperDrawing();
    void paintedControlsAreDrawnAtTheScreensResolution();
    void clickAreasAreTheKeyTables_data();
    void clickAreasAreTheKeyTables();
    void keysOnTheScreenAreWhereTheyAre();

private:
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestRemoteSharp::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    MainWindow &w = m_fixture->create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.devicePixelRatioF(), g_scale);
}

void TestRemoteSharp::windowKeepsItsLogicalSizeAndLayout()
{
    MainWindow &w = m_fixture->window();
    QCOMPARE(w.size(), MainWindow::kClientSize);
    QCOMPARE(remotePicture(w)->geometry(), QRect(0, 0, 161, 729));
    QCOMPARE(remotePanel(w)->geometry(), QRect(0, 0, 151, 729));
    QCOMPARE(setupColorButton(w)->geometry(), QRect(56, 704, 49, 17));
    QCOMPARE(remotePicture(w)->mapTo(&w, QPoint(0, 0)), QPoint(4, 24));
}

void TestRemoteSharp::pictureIsTheSharperDrawing()
{
    PictureControl *picture = remotePicture(m_fixture->window());
    const QImage shown = shot(picture);
    QCOMPARE(shown.size(), (QSizeF(picture->size()) * g_scale).toSize());
    const QImage sharp
        = PictureDecoder::remotePicture(PictureDecoder::kSharpScale).convertToFormat(QImage::Format_RGB32);
    const QImage normal = PictureDecoder::remotePicture().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!sharp.isNull() && !normal.isNull());
    // The part that shows: the picture's 153 columns (the control is wider) and the control's rows.
    const QSize part = (QSizeF(normal.width(), picture->height()) * g_scale).toSize();
    const QImage ours = shown.copy(QRect(QPoint(0, 0), part));
    if (g_scale == PictureDecoder::kSharpScale) {
        // Pixel for pixel the 2x drawing, band edges included: as sharp as it is.
        QCOMPARE(ours, sharp.copy(QRect(QPoint(0, 0), part)));
        return;
    }
    // At 150 % the 2x drawing, resampled: much nearer to it than to the 100 % picture enlarged.
    const QImage fromSharp = sharp
                                 .scaled(sharp.size() * g_scale / PictureDecoder::kSharpScale, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation)
                                 .copy(QRect(QPoint(0, 0), part));
    const QImage enlarged = normal.scaled(normal.size() * g_scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .copy(QRect(QPoint(0, 0), part));
    const double nearSharp = meanDifference(ours, fromSharp);
    const double nearEnlarged = meanDifference(ours, enlarged);
    QVERIFY2(nearSharp * 2 < nearEnlarged, qPrintable(QStringLiteral("%1 vs %2").arg(nearSharp).arg(nearEnlarged)));
}

void TestRemoteSharp::paintedControlsAreDrawnAtTheScreensResolution()
{
    if (g_scale != 2)
        QSKIP("counted on 2 x 2 blocks: at 200 % only");
    MainWindow &w = m_fixture->window();
    pages(w)->setActivePage(setupPage(w));
    networkCheck(w)->click();
    offTvCheck(w)->setChecked(true);
    serverRadio(w)->setChecked(true);
    QTRY_VERIFY(serverRadio(w)->isVisible());
    // A rounded panel's corners, a button's rounded outline and caption, a check box's mark, a
    // radio button's circle and dot: edges off the logical grid are smoothed at the device's pixels.
    const struct
    {
        QWidget *control;
        QRect part; // logical, inside the control
        int atLeast;
    } parts[] = {
        {setupPanel(w), QRect(0, 0, 10, 10), 6},
        {setupColorButton(w), QRect(0, 0, 49, 17), 20},
        {offTvCheck(w), QRect(Look::kCheckBoxLeft + 2, 3, 9, 9), 6},
        {serverRadio(w), Look::radioRect(17), 10},
    };
    for (const auto &p : parts) {
        const int mixed = mixedBlocks(shot(p.control), p.part);
        QVERIFY2(mixed >= p.atLeast,
            qPrintable(QStringLiteral("%1: %2 mixed blocks").arg(p.control->objectName()).arg(mixed)));
    }
    // The check mark in particular, in its own green: not a 9 x 9 grid enlarged.
    const QImage box = shot(offTvCheck(w));
    int greenEdges = 0;
    for (int y = 1; y < 16; ++y)
        for (int x = 3; x < 12; ++x) {
            int green = 0;
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                green += difference(box.pixel(2 * x + d.x(), 2 * y + d.y()), Look::kCheckColor.rgb()) == 0 ? 1 : 0;
            greenEdges += green > 0 && green < 4 ? 1 : 0;
        }
    QVERIFY2(greenEdges >= 4, qPrintable(QString::number(greenEdges)));
    // One-pixel lines cover their logical pixel, two device pixels, not half of two: the check
    // box's outline, the frame around the pages.
    const QRect outline = Look::checkBoxRect(offTvCheck(w)->height());
    for (const int x : {2 * outline.left(), 2 * outline.left() + 1, 2 * outline.right(), 2 * outline.right() + 1})
        QCOMPARE(QColor(box.pixel(x, 2 * outline.center().y())), Look::kBorderColor);
    QVERIFY(QColor(box.pixel(2 * outline.left() + 2, 2 * outline.center().y())) != Look::kBorderColor);
    const QImage window = shot(&w);
    const int frameLeft = 2 * (PageControl::kPageOrigin.x() - 2);
    const QRgb light = pages(w)->palette().color(QPalette::Light).rgb();
    QCOMPARE(window.pixel(frameLeft, 400), light);
    QCOMPARE(window.pixel(frameLeft + 1, 400), light);
    QVERIFY(window.pixel(frameLeft - 1, 400) != light && window.pixel(frameLeft + 2, 400) != light);
    // The dotted focus rectangle: dots of a whole logical pixel, every other one, as at 100 %.
    setupColorButton(w)->setFocus();
    QTRY_VERIFY(setupColorButton(w)->hasFocus());
    const QImage button = shot(setupColorButton(w));
    const int top = 2 * Look::kButtonFocusInset;
    QString row;
    for (int x = 2 * Look::kButtonFocusInset; x < 2 * (49 - Look::kButtonFocusInset); ++x) {
        const bool dot = button.pixel(x, top) == Look::kFocusColor.rgb();
        QCOMPARE(button.pixel(x, top + 1) == Look::kFocusColor.rgb(), dot);
        row += dot ? u'X' : u'.';
    }
    QCOMPARE(row, QStringLiteral("XX..").repeated(row.size() / 4) + QStringLiteral("XX").left(row.size() % 4));
}

void TestRemoteSharp::clickAreasAreTheKeyTables_data()
{
    // Digit 1 owns 11 < x < 36 and 402 < y < 425 in logical pixels; at 200 % a device pixel is half
    // of one, and it belongs to the logical pixel it lies in.
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("x 11, the bound") << QPointF(11, 410) << QByteArray();
    QTest::newRow("x 11.5, right half of the bound") << QPointF(11.5, 410) << QByteArray();
    QTest::newRow("x 11.99") << QPointF(11.99, 410) << QByteArray();
    QTest::newRow("x 12, first column") << QPointF(12, 410) << QByteArray("mc 1 11\r");
    QTest::newRow("x 35.5, last column") << QPointF(35.5, 410) << QByteArray("mc 1 11\r");
    QTest::newRow("x 36, the right bound") << QPointF(36, 410) << QByteArray();
    QTest::newRow("y 402.5, the top bound") << QPointF(20, 402.5) << QByteArray();
    QTest::newRow("y 424.5, last row") << QPointF(20, 424.5) << QByteArray("mc 1 11\r");
    QTest::newRow("y 425, the bottom bound") << QPointF(20, 425) << QByteArray();
    QTest::newRow("x -0.5, left of the picture") << QPointF(-0.5, 410) << QByteArray();
}

void TestRemoteSharp::clickAreasAreTheKeyTables()
{
    QFETCH(QPointF, at);
    QFETCH(QByteArray, sent);
    MainWindow &w = m_fixture->window();
    PictureControl *picture = remotePicture(w);
    send(picture, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    send(picture, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(m_fixture->serialBytes(), sent);
    // And through the window system, at logical points: the key's centre.
    const QPoint centre = picture->mapTo(&w, QPoint(23, 413));
    QTest::mouseMove(w.windowHandle(), centre);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(m_fixture->serialBytes(), QByteArray("mc 1 11\r"));
}

void TestRemoteSharp::keysOnTheScreenAreWhereTheyAre()
{
    // A screen reader's buttons in logical screen coordinates, as every other control's.
    PictureControl *picture = remotePicture(m_fixture->window());
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(picture);
    QCOMPARE(group->childCount(), KeyTable::kKeyCount);
    const KeyTable::Key &key = *KeyTable::findById("volume-up");
    const int index = int(&key - KeyTable::kKeys.data());
    const QRect expected(picture->mapToGlobal(QPoint(key.xLow + 1, key.yLow + 1)),
        picture->mapToGlobal(QPoint(key.xHigh - 1, key.yHigh - 1)));
    QCOMPARE(group->child(index)->rect(), expected);
    const QPoint inside = expected.center();
    QCOMPARE(group->indexOfChild(group->childAt(inside.x(), inside.y())), index);
}

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    return runScaledTest<TestRemoteSharp>(argc, argv, g_scale);
}

#include "tst_remotesharp.moc"
