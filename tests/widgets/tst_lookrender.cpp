// What the gradient controls and rounded panels put on the screen, pixel by pixel where it matters.
#include "widgets/look.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/signallight.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

const QColor kBody(0xD5, 0xA0, 0x90);

// Captions without smoothing, so that every pixel of a glyph is exactly the text or the shadow
// colour and positions can be measured to the pixel.
void crispText(QWidget &w)
{
    QFont font = w.font();
    font.setStyleStrategy(QFont::NoAntialias);
    w.setFont(font);
}

// The panel drawn into an image; children show at their places.
QImage shot(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return c.name();
}

// The bounding box of the pixels of exactly `color` inside `area`.
QRect boundsOf(const QImage &image, const QRect &area, QColor color)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), color, 2))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

#define QCOMPARE_COLOR(actual, expected, tolerance)                                                                    \
    QVERIFY2(near((actual), (expected), (tolerance)),                                                                  \
             qPrintable(QStringLiteral("%1, expected %2").arg(describe(actual), describe(expected))))

class TstLookRender : public QObject
{
    Q_OBJECT

private slots:
    void panelBodyBorderAndCorners();
    void innerPanelCornersShowButtonFace();
    void panelCaptionWithShadow_data();
    void panelCaptionWithShadow();
    void panelCaptionElided();
    void panelFontAndColoursReachChildren();

    void buttonRestGradientAndOutline();
    void buttonPressedInsideHoverRing();
    void buttonFocusRectangle();

    void checkBoxBoxMarkAndCaption();
    void checkBoxPressedInset();
    void radioCircleAndDot();

    void lightLooksApartWithoutColour_data();
    void lightLooksApartWithoutColour();
    void lightNeverARedLamp();
};

void TstLookRender::panelBodyBorderAndCorners()
{
    RoundedPanel panel;
    panel.setColor(kBody);
    panel.resize(145, 81);
    const QImage img = shot(panel);
    const QColor face = Look::buttonFace(&panel);
    QCOMPARE_COLOR(img.pixelColor(70, 40), kBody, 0);
    // The 2-pixel border along each edge, inset by half its width.
    for (const QPoint p : {QPoint(0, 40), QPoint(1, 40), QPoint(144, 40), QPoint(143, 40), QPoint(70, 0), QPoint(70, 80)})
        QCOMPARE_COLOR(img.pixelColor(p), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(2, 40), kBody, 0);
    // The corners are cut on a 10 x 10 ellipse: the corner pixel is the button face, a few pixels in
    // along the diagonal is the body.
    for (const QPoint p : {QPoint(0, 0), QPoint(144, 0), QPoint(0, 80), QPoint(144, 80)})
        QCOMPARE_COLOR(img.pixelColor(p), face, 0);
    QCOMPARE_COLOR(img.pixelColor(4, 4), kBody, 0);
    // Smoothed: the outline's edge has pixels between the border and the face.
    bool blended = false;
    for (int i = 0; i < 4; ++i) {
        const QColor c = img.pixelColor(i, i);
        blended |= !near(c, face, 2) && !near(c, Look::kBorderColor, 2) && !near(c, kBody, 2);
    }
    QVERIFY(blended);
}

void TstLookRender::innerPanelCornersShowButtonFace()
{
    QWidget window;
    window.resize(159, 400);
    auto *outer = new RoundedPanel(&window);
    outer->setGeometry(1, 1, 149, 380);
    outer->setColor(QColor(0xD5, 0xA0, 0xA0));
    auto *inner = new RoundedPanel(outer);
    inner->setGeometry(3, 112, 145, 81);
    inner->setColor(kBody);
    const QColor face = window.palette().color(QPalette::Button);
    QImage img = shot(*outer);
    QCOMPARE_COLOR(img.pixelColor(3, 112), face, 0);
    QCOMPARE_COLOR(img.pixelColor(3 + 144, 112 + 80), face, 0);
    // Recolouring the outer panel leaves the inner one and its corners as they were.
    outer->setColor(QColor(10, 200, 30));
    img = shot(*outer);
    QCOMPARE_COLOR(img.pixelColor(3, 112), face, 0);
    QCOMPARE_COLOR(img.pixelColor(3 + 70, 112 + 40), kBody, 0);
    QCOMPARE_COLOR(img.pixelColor(2, 300), QColor(10, 200, 30), 0);
}

void TstLookRender::panelCaptionWithShadow_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::newRow("panel font") << Look::fontFamilies();
    QTest::newRow("absent face falls back") << QStringList{QStringLiteral("No Such Face 8pt")};
}

void TstLookRender::panelCaptionWithShadow()
{
    QFETCH(QStringList, families);
    RoundedPanel panel;
    panel.setColor(kBody);
    panel.resize(145, 137);
    QFont font = panel.font();
    font.setFamilies(families);
    font.setStyleStrategy(QFont::NoAntialias);
    panel.setFont(font);
    panel.setCaption(QStringLiteral("Timer"));
    const QImage img = shot(panel);
    const QRect area(2, 2, 100, 20);
    const QRect text = boundsOf(img, area, Look::kFontColor);
    const QRect shadow = boundsOf(img, area, Look::kShadowColor);
    QVERIFY2(!text.isEmpty(), "the caption is not blank");
    QVERIFY(!shadow.isEmpty());
    // Drawn from (6, 2): first in white one pixel right and down, then in dark blue.
    QVERIFY2(text.left() >= Look::kPanelCaptionOrigin.x() && text.left() <= Look::kPanelCaptionOrigin.x() + 1,
             qPrintable(QString::number(text.left())));
    QVERIFY(text.top() >= Look::kPanelCaptionOrigin.y());
    QCOMPARE(shadow.topLeft(), text.topLeft() + Look::kShadowOffset);
}

void TstLookRender::panelCaptionElided()
{
    RoundedPanel panel;
    panel.resize(40, 30);
    crispText(panel);
    panel.setCaption(QStringLiteral("A caption far too long for its panel"));
    const QImage img = shot(panel);
    // Nothing of the caption reaches the right-hand margin or the border.
    const QRect text = boundsOf(img, QRect(0, 0, 40, 30), Look::kFontColor);
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.right() < 40 - Look::kPanelCaptionOrigin.x(), qPrintable(QString::number(text.right())));
}

void TstLookRender::panelFontAndColoursReachChildren()
{
    RoundedPanel panel;
    auto *box = new GradientCheckBox(&panel);
    QCOMPARE(box->palette().color(QPalette::WindowText), Look::kFontColor);
    QCOMPARE(box->font(), panel.font());
    const QFontInfo info(panel.font());
    QCOMPARE(info.pixelSize(), Look::kFontPixelSize);
    QVERIFY(!info.family().isEmpty());
}

void TstLookRender::buttonRestGradientAndOutline()
{
    RoundedPanel panel;
    panel.setColor(kBody);
    panel.resize(100, 40);
    auto *button = new GradientButton(&panel);
    button->setGeometry(20, 10, 49, 17);
    const QImage img = shot(panel);
    const QPoint o(20, 10);
    const Look::Gradient rest = Look::gradient(Look::FaceState::Rest);
    // Top row white, bottom row #AFBED1, inside the 1-pixel grey outline.
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(24, 1)), rest.from, 10);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(4, 15)), rest.to, 10);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(24, 0)), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(0, 8)), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(48, 8)), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(24, 16)), Look::kBorderColor, 0);
    // Rounded corners: the panel shows through at the very corner.
    QCOMPARE_COLOR(img.pixelColor(o), kBody, 24);
}

void TstLookRender::buttonPressedInsideHoverRing()
{
    RoundedPanel panel;
    panel.resize(100, 40);
    auto *button = new GradientButton(&panel);
    button->setGeometry(20, 10, 49, 17);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 8));
    QVERIFY(button->isDown());
    const QImage img = shot(panel);
    const QPoint o(20, 10);
    const Look::Gradient hover = Look::gradient(Look::FaceState::Hover);
    const Look::Gradient pressed = Look::gradient(Look::FaceState::Pressed);
    // A 3-pixel ring of the hover gradient (its dark end at the bottom), the pressed one inside.
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(24, 15)), hover.to, 12);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(2, 14)), hover.to, 20);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(3, 3)), pressed.from, 4);
    QCOMPARE_COLOR(img.pixelColor(o + QPoint(45, 13)), pressed.to, 4);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 8));
}

void TstLookRender::buttonFocusRectangle()
{
    RoundedPanel panel;
    panel.resize(100, 40);
    auto *button = new GradientButton(&panel);
    button->setGeometry(20, 10, 49, 17);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage before = shot(panel);
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    const QImage after = shot(panel);
    // Dotted, two pixels inside the edge: every other pixel of the rectangle's top row.
    const QPoint o(20, 12);
    int dots = 0;
    for (int x = 2; x < 47; ++x)
        dots += near(after.pixelColor(o + QPoint(x, 0)), Look::kFocusColor, 0) ? 1 : 0;
    QVERIFY2(dots >= 20 && dots <= 24, qPrintable(QString::number(dots)));
    QCOMPARE(after.pixelColor(20 + 1, 12), before.pixelColor(20 + 1, 12));
}

void TstLookRender::checkBoxBoxMarkAndCaption()
{
    RoundedPanel panel;
    panel.setColor(kBody);
    panel.resize(100, 40);
    crispText(panel);
    auto *box = new GradientCheckBox(&panel);
    box->setGeometry(16, 10, 73, 17);
    box->setText(QStringLiteral("Network"));
    QImage img = shot(panel);
    // The box: 13 x 13, one pixel from the left, (17 - 13) / 4 = 1 from the top, outlined grey.
    const QPoint b(16 + 1, 10 + 1);
    QCOMPARE_COLOR(img.pixelColor(b), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(12, 12)), Look::kBorderColor, 0);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(13, 6)), kBody, 0);
    const Look::Gradient rest = Look::gradient(Look::FaceState::Rest);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(1, 1)), rest.from, 12);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(11, 11)), rest.to, 12);
    // No mark yet.
    QVERIFY(boundsOf(img, QRect(b, QSize(13, 13)), Look::kCheckColor).isEmpty());

    box->setChecked(true);
    img = shot(panel);
    const QRect mark = boundsOf(img, QRect(b, QSize(13, 13)), Look::kCheckColor);
    QVERIFY(!mark.isEmpty());
    QVERIFY(QRect(b + QPoint(2, 2), QSize(9, 9)).contains(mark)); // two pixels inside the box

    // Caption from x = 19, centred vertically, white shadow below-right.
    const QRect text = boundsOf(img, QRect(16 + 17, 10, 56, 17), Look::kFontColor);
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.left() >= 16 + Look::kCheckBoxCaptionLeft && text.left() <= 16 + Look::kCheckBoxCaptionLeft + 1,
             qPrintable(QString::number(text.left())));
    QVERIFY(qAbs((text.top() + text.bottom()) / 2 - (10 + 8)) <= 2);
    QCOMPARE(boundsOf(img, QRect(16 + 17, 10, 56, 17), Look::kShadowColor).topLeft(), text.topLeft() + QPoint(1, 1));

    box->setEnabled(false);
    img = shot(panel);
    QVERIFY(boundsOf(img, QRect(b, QSize(13, 13)), Look::kCheckColor).isEmpty());
    QVERIFY(!boundsOf(img, QRect(b + QPoint(2, 2), QSize(9, 9)), Look::kCheckDisabledColor).isEmpty());
}

void TstLookRender::checkBoxPressedInset()
{
    RoundedPanel panel;
    panel.resize(100, 40);
    auto *box = new GradientCheckBox(&panel);
    box->setGeometry(16, 10, 57, 17);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 8));
    const QImage img = shot(panel);
    const QPoint b(16 + 1, 10 + 1);
    const Look::Gradient pressed = Look::gradient(Look::FaceState::Pressed);
    const Look::Gradient hover = Look::gradient(Look::FaceState::Hover);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(2, 2)), pressed.from, 4);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(10, 10)), pressed.to, 4);
    QCOMPARE_COLOR(img.pixelColor(b + QPoint(11, 11)), hover.to, 16);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 8));
}

void TstLookRender::radioCircleAndDot()
{
    RoundedPanel panel;
    panel.setColor(kBody);
    panel.resize(100, 40);
    crispText(panel);
    auto *radio = new GradientRadioButton(&panel);
    radio->setGeometry(8, 8, 65, 17);
    radio->setText(QStringLiteral("Server"));
    radio->setChecked(true);
    const QImage img = shot(panel);
    // A 13-pixel circle two pixels from the left, centred vertically: (2, 2) in a 17-pixel control.
    const QPoint c(8 + 2, 8 + 2);
    QCOMPARE_COLOR(img.pixelColor(c + QPoint(6, 6)), Look::kCheckColor, 0);
    QCOMPARE_COLOR(img.pixelColor(c + QPoint(6, 0)), Look::kBorderColor, 40);
    QCOMPARE_COLOR(img.pixelColor(c), kBody, 16); // outside the circle
    const QRect dot = boundsOf(img, QRect(c, QSize(13, 13)), Look::kCheckColor);
    QVERIFY(QRect(c + QPoint(3, 3), QSize(7, 7)).contains(dot));
    const QRect text = boundsOf(img, QRect(8 + 16, 8, 49, 17), Look::kFontColor);
    QVERIFY2(text.left() >= 8 + Look::kRadioCaptionLeft && text.left() <= 8 + Look::kRadioCaptionLeft + 1,
             qPrintable(QString::number(text.left())));
    QCOMPARE(boundsOf(img, QRect(8 + 16, 8, 49, 17), Look::kShadowColor).topLeft(), text.topLeft() + QPoint(1, 1));
}

namespace {

using LightState = SignalLight::State;
const QList<LightState> kLightStates = {LightState::Idle,     LightState::Waiting, LightState::Answered,
                                        LightState::Refused,  LightState::NoAnswer, LightState::NotSent,
                                        LightState::NotConfirmed};

// A look as the light paints it on the picture's dark top, at the size the remote gives it, on a
// screen at `scale`.
QImage lightLook(LightState state, qreal scale)
{
    constexpr int kSide = 14;
    QImage image(QSize(kSide, kSide) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0x10, 0x10, 0x10));
    QPainter p(&image);
    SignalLight::paintLook(p, QRectF(0, 0, kSide, kSide), state);
    return image;
}

} // namespace

// Told apart by shape or mark, not by colour alone: in grey, every two looks still differ clearly
// in a good share of their pixels.
void TstLookRender::lightLooksApartWithoutColour_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("200 %") << 2.0;
}

void TstLookRender::lightLooksApartWithoutColour()
{
    QFETCH(qreal, scale);
    QList<QImage> grey;
    for (LightState state : kLightStates)
        grey.append(lightLook(state, scale).convertToFormat(QImage::Format_Grayscale8));
    const int pixels = grey.first().width() * grey.first().height();
    for (qsizetype a = 0; a < grey.size(); ++a) {
        for (qsizetype b = a + 1; b < grey.size(); ++b) {
            int apart = 0;
            for (int y = 0; y < grey[a].height(); ++y) {
                for (int x = 0; x < grey[a].width(); ++x)
                    apart += qAbs(qGray(grey[a].pixel(x, y)) - qGray(grey[b].pixel(x, y))) > 60 ? 1 : 0;
            }
            // One in sixteen of the light's pixels (a dozen at 100 %): at least a mark of its own,
            // where looks share their ring; filled shapes differ in far more.
            QVERIFY2(apart * 16 >= pixels,
                     qPrintable(QStringLiteral("looks %1 and %2 differ in %3 of %4 pixels").arg(a).arg(b).arg(apart).arg(pixels)));
        }
    }
}

// Beside the remote's red power key a red dot reads as the set's standby lamp: no look is red.
void TstLookRender::lightNeverARedLamp()
{
    for (LightState state : kLightStates) {
        const QImage look = lightLook(state, 1);
        int red = 0;
        for (int y = 0; y < look.height(); ++y) {
            for (int x = 0; x < look.width(); ++x) {
                const QColor c = look.pixelColor(x, y);
                red += c.red() > 120 && c.red() > 2 * c.green() && c.red() > 2 * c.blue() ? 1 : 0;
            }
        }
        QVERIFY2(red <= 2, qPrintable(QStringLiteral("look %1 has %2 red pixels").arg(int(state)).arg(red)));
    }
}

QTEST_MAIN(TstLookRender)
#include "tst_lookrender.moc"
