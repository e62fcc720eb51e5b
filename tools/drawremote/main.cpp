// Draws the picture of the hand remote shown on the "R.C." page (assets/remote.jpg): an LG remote,
// model MKJ42519618, front view, black body, 153 x 754 pixels; and the same drawing at twice the
// resolution, 306 x 1508 pixels (assets/remote@2x.jpg), for screens scaled above 100 %.
//
// Rebuild the pictures (the results are committed; the program only reads the JPEGs):
//     cmake -S . -B build -G Ninja && ninja -C build remote-picture
// which runs, offscreen:
//     QT_QPA_PLATFORM=offscreen build/bin/draw-remote assets/remote.jpg assets/remote@2x.jpg
// Needs the DejaVu fonts (Debian: fonts-dejavu-core). Output: baseline JPEG, 8-bit, three
// components, no chroma subsampling (the small labels stay sharp), quality 92.
//
// Every key is placed from the key table itself, inside the rectangle that reacts to a click,
// so the picture and the hit test cannot drift apart.

#include "remote/keytable.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <jpeglib.h>

namespace {

// Paints a picture in a fixed space of 153 x 754 units and saves it as a JPEG, once for each
// output path. draw() scales one painter and hands it to the draw functions in turn: the body
// first, since it covers everything, then the groups of keys from top to bottom. These ask box()
// for a key's rectangle and build on the small helpers for shapes and lettering. Key positions
// come from the key table, but many label heights are plain numbers here, so a key moved in the
// table can need its label moved too.
constexpr int kWidth = 153;
constexpr int kHeight = 754;

// Stays visible only in the corners, outside the rounded outline of the body.
const QColor kBackground(0xf2, 0xf2, 0xf2);
const QColor kBody(0x16, 0x16, 0x18);
const QColor kPrint(0xe6, 0xe6, 0xe6);      // lettering printed on the body
const QColor kKeyTop(0x74, 0x74, 0x78);     // rubber keys: lit from above
const QColor kKeyBottom(0x3e, 0x3e, 0x42);
const QColor kKeyText(0xff, 0xff, 0xff);

// Looks a key up by its exact name. A name that is not in the table ends the program with a
// message, so a renamed key stops the run instead of leaving a gap in the picture.
const KeyTable::Key &key(std::string_view name)
{
    for (const auto &k : KeyTable::kKeys)
        if (k.name == name)
            return k;
    std::fprintf(stderr, "no key %.*s\n", int(name.size()), name.data());
    std::abort();
}

// The pixels that react to a click: bounds are exclusive.
QRectF box(std::string_view name)
{
    const auto &k = key(name);
    // Both bounds lie just outside the key. With xLow = 10 and xHigh = 20 the key covers pixels 11
    // to 19: left edge 11, width 20 - 10 - 1 = 9.
    return QRectF(k.xLow + 1, k.yLow + 1, k.xHigh - k.xLow - 1, k.yHigh - k.yLow - 1);
}

QFont font(qreal pixels, bool bold = true, bool condensed = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in the painter's units, not points, so it does not depend on the screen's
    // resolution and grows with the painter's scale like the shapes do. Fractions are rounded to
    // whole pixels.
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    if (condensed)
        f.setStretch(QFont::Condensed);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void text(QPainter &p, const QRectF &where, const QString &s, qreal pixels, QColor colour = kPrint,
          bool condensed = true)
{
    p.save();
    p.setFont(font(pixels, true, condensed));
    p.setPen(colour);
    // The text is centred both ways. Without Qt::TextDontClip, whatever does not fit the rectangle
    // is cut off, so callers pass one with room for the whole label.
    p.drawText(where, Qt::AlignCenter, s);
    p.restore();
}

// A label printed on the body, centred on x, with its text box starting at y.
void print(QPainter &p, qreal cx, qreal y, const QString &s, qreal pixels = 7)
{
    // The box reaches 40 units to each side of cx and is two units taller than the letters: a 6
    // pixel label at y = 244 has the rows from 244 to 252.
    text(p, QRectF(cx - 40, y, 80, pixels + 2), s, pixels);
}

// Fills the shape with a vertical gradient and outlines it in black. The pen and brush set here
// stay on the painter afterwards, so code that draws next must set its own.
void keyShape(QPainter &p, const QPainterPath &shape, QColor top = kKeyTop, QColor bottom = kKeyBottom)
{
    const QRectF r = shape.boundingRect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(g);
    p.drawPath(shape);
    // A thin light rim on the upper edge gives the key its relief.
    p.save();
    // The same outline is drawn again, but only its upper 40 % gets through: on a key 20 units
    // high, the top 8. The restore below also removes the clip, which would otherwise cut off
    // later drawing.
    p.setClipRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.4));
    p.setPen(QPen(top.lighter(135), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

QPainterPath pill(const QRectF &r)
{
    QPainterPath path;
    // Half the shorter side makes the ends full semicircles: a 30 x 20 key gets a radius of 10. A
    // square would come out as a circle.
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

void triangle(QPainter &p, QPointF a, QPointF b, QPointF c, QColor colour = kKeyText)
{
    p.save();
    // Without an outline the symbol keeps exactly the size its three corners give it.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({a, b, c}));
    p.restore();
}

void drawBody(QPainter &p)
{
    // A new QImage holds undefined pixels, so this fill has to cover the whole picture before
    // anything else is drawn.
    p.fillRect(QRect(0, 0, kWidth, kHeight), kBackground);
    QPainterPath body;
    // The half-unit inset puts the centre of the one-unit outline in the middle of the border
    // pixels, so the line is sharp and not cut off at the edge. The corners are taller than wide:
    // 18 across, 26 down.
    body.addRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 18, 26);
    // Glossy plastic: a soft highlight down the left edge, darker towards the right.
    QLinearGradient g(0, 0, kWidth, 0);
    g.setColorAt(0.0, QColor(0x3a, 0x3a, 0x3e));
    // Between 7 % and 93 % of the width, about x = 11 to x = 142, the colour stays flat; only the
    // two edges are lighter.
    g.setColorAt(0.07, kBody);
    g.setColorAt(0.93, kBody);
    g.setColorAt(1.0, QColor(0x2c, 0x2c, 0x30));
    p.setPen(QPen(QColor(0x05, 0x05, 0x05), 1));
    p.setBrush(g);
    p.drawPath(body);
}

void drawTopRow(QPainter &p)
{
    // ENERGY SAVING: the green key, its label printed above it.
    const QRectF energy = box("ENERGY SAVING");
    print(p, energy.center().x() + 1, 3, QStringLiteral("ENERGY"), 6);
    print(p, energy.center().x() + 1, 10, QStringLiteral("SAVING"), 6);
    keyShape(p, pill(energy.adjusted(-1, 0, 1, 0)), QColor(0x6c, 0xd0, 0x5a), QColor(0x1f, 0x8a, 0x2c));

    // POWER: red, with the power symbol.
    const QRectF power = box("POWER");
    print(p, power.center().x(), 20, QStringLiteral("POWER"));
    keyShape(p, pill(power.adjusted(-1, -1, 1, 1)), QColor(0xf0, 0x50, 0x48), QColor(0xa8, 0x14, 0x14));
    {
        p.save();
        p.setPen(QPen(kKeyText, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c = power.center() + QPointF(0, 0.5);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 120 and sweeping 300 degrees ends at 60, which leaves a gap of 60 degrees at
        // the top for the vertical stroke.
        p.drawArc(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7), 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - 4.5), QPointF(c.x(), c.y() - 0.5));
        p.restore();
    }

    const QRectF input = box("INPUT");
    print(p, input.center().x(), 10, QStringLiteral("INPUT"));
    keyShape(p, pill(input.adjusted(0, 0, 0, 0)));

    const QRectF tvrad = box("TV/RAD");
    print(p, tvrad.center().x(), 34, QStringLiteral("TV/RAD"));
    keyShape(p, pill(tvrad));

    const QRectF ratio = box("RATIO");
    print(p, ratio.center().x(), 36, QStringLiteral("RATIO"));
    keyShape(p, pill(ratio));
}

void drawMenuRow(QPainter &p)
{
    const struct
    {
        // The name finds the key in the table and must match it exactly; the label is only what
        // gets drawn, so it can change on its own.
        const char *name;
        const char *label;
    } keys[] = {{"Q.MENU", "Q.MENU"}, {"MENU", "MENU"}, {"GUIDE", "GUIDE"}};
    for (const auto &k : keys) {
        const QRectF r = box(k.name);
        // Half the shorter side plus 0.5 makes the circle slightly larger than the key's narrow
        // dimension: a 26 x 24 box gives a radius of 12.5.
        const qreal radius = std::min(r.width(), r.height()) / 2 + 0.5;
        keyShape(p, circle(r.center(), radius));
        text(p, QRectF(r.center().x() - 20, r.center().y() - 4, 40, 8), QString::fromLatin1(k.label), 6,
             kKeyText);
    }
}

void drawNavigation(QPainter &p)
{
    const QRectF up = box("up");
    const QRectF down = box("down");
    const QRectF left = box("left");
    const QRectF right = box("right");
    // The centre comes from the outer edges of the four arrow keys, not from the OK key, so the
    // ring stays fitted round the arrows. The radii below add 2 units across and 3 down to reach a
    // little past those edges.
    const QPointF c((left.left() + right.right()) / 2, (up.top() + down.bottom()) / 2);
    const qreal outerX = c.x() - left.left() + 2;
    const qreal outerY = c.y() - up.top() + 3;
    const qreal inner = 33;

    QPainterPath ring;
    ring.addEllipse(c, outerX, outerY);
    QPainterPath hole;
    hole.addEllipse(c, inner, inner);
    // The middle is cut out of the path instead of being painted over, so the body's own gradient
    // shows between the ring and the OK disc.
    ring = ring.subtracted(hole);
    keyShape(p, ring, QColor(0x80, 0x80, 0x86), QColor(0x44, 0x44, 0x4a));

    // The four segments of the ring are separate rocker keys: dark seams at the diagonals.
    p.save();
    p.setPen(QPen(kBody, 2));
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // The seams lie at 45, 135, 225 and 315 degrees. The sine is subtracted because y grows
        // downwards. For the first one the inner end is 33 * 0.707, about 23 units, right of and
        // above the centre; the outer end goes 2 units past the ring so that the cut is complete.
        const qreal a = (45 + 90 * quadrant) * M_PI / 180;
        p.drawLine(QPointF(c.x() + inner * std::cos(a), c.y() - inner * std::sin(a)),
                   QPointF(c.x() + (outerX + 2) * std::cos(a), c.y() - (outerY + 2) * std::sin(a)));
    }
    p.restore();

    // Each arrow sits at the centre of its own click rectangle, with the tip 4 units outwards and
    // a base 12 units wide 3 units back.
    const QPointF u = up.center();
    triangle(p, u + QPointF(0, -4), u + QPointF(-6, 3), u + QPointF(6, 3));
    const QPointF d = down.center();
    triangle(p, d + QPointF(0, 4), d + QPointF(-6, -3), d + QPointF(6, -3));
    const QPointF l = left.center();
    triangle(p, l + QPointF(-4, 0), l + QPointF(3, -6), l + QPointF(3, 6));
    const QPointF r = right.center();
    triangle(p, r + QPointF(4, 0), r + QPointF(-3, -6), r + QPointF(-3, 6));

    // OK: a silver disc in the centre.
    const QRectF ok = box("OK");
    // The radius is fixed at 21 and does not follow the size of the key's rectangle. With the
    // hole's radius of 33 it leaves a band of 12 units of body around the disc.
    keyShape(p, circle(ok.center(), 21), QColor(0xd8, 0xd8, 0xdc), QColor(0x80, 0x80, 0x86));
    text(p, QRectF(ok.center().x() - 15, ok.center().y() - 7, 30, 14), QStringLiteral("OK"), 12,
         QColor(0x18, 0x18, 0x1a), false);
}

void drawReturnRow(QPainter &p)
{
    const QRectF back = box("RETURN");
    print(p, back.center().x(), 244, QStringLiteral("RETURN"), 6);
    keyShape(p, circle(back.center(), 12));
    {
        // A U-turn arrow.
        p.save();
        p.setPen(QPen(kKeyText, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c = back.center();
        // From -90 degrees a sweep of 180 draws the right half, from the bottom at c.y + 3.5 to
        // the top at c.y - 4.5. The line then leads left from the lower end, and the arrowhead
        // points left at the height of the upper one.
        p.drawArc(QRectF(c.x() - 4, c.y() - 4.5, 8, 8), -90 * 16, 180 * 16);
        p.drawLine(QPointF(c.x(), c.y() + 3.5), QPointF(c.x() - 4, c.y() + 3.5));
        p.restore();
        triangle(p, back.center() + QPointF(-5, -4.5), back.center() + QPointF(-1, -7.5),
                 back.center() + QPointF(-1, -1.5));
    }
    print(p, back.center().x(), 282, QStringLiteral("EXIT"), 6);

    const QRectF info = box("INFO");
    print(p, info.center().x(), 244, QStringLiteral("INFO"), 6);
    keyShape(p, circle(info.center(), 11.5));
    text(p, QRectF(info.center().x() - 6, info.center().y() - 7, 12, 14), QStringLiteral("i"), 12,
         kKeyText, false);

    const QRectF av = box("AV MODE");
    print(p, av.center().x(), 244, QStringLiteral("AV MODE"), 6);
    p.save();
    p.setPen(QPen(QColor(0xff, 0x8c, 0x10), 2.2));
    p.setBrush(Qt::NoBrush);
    // With a pen 2.2 wide the ring covers radii from 11.4 to 13.6. The key inside reaches 11
    // including its outline, so a thin strip of body stays visible between them.
    p.drawEllipse(av.center(), 12.5, 12.5);
    p.restore();
    keyShape(p, circle(av.center(), 10.5));
    text(p, QRectF(av.center().x() - 10, av.center().y() - 4, 20, 8), QStringLiteral("AV"), 7, kKeyText);
}

void drawRockers(QPainter &p)
{
    // Volume: one rocker, + on top, - below.
    const QRectF volUp = box("VOL +");
    const QRectF volDown = box("VOL -");
    // One shape spans both click rectangles and the space between them. It starts one unit above
    // the upper key, so the height needs two extra units to end one below the lower: keys from 300
    // to 380 give a rocker from 299 to 381.
    const QRectF vol(volUp.left() - 1, volUp.top() - 1, volUp.width() + 2, volDown.bottom() - volUp.top() + 2);
    keyShape(p, rounded(vol, 11));
    text(p, QRectF(vol.left(), volUp.center().y() - 7, vol.width(), 14), QStringLiteral("+"), 15, kKeyText, false);
    text(p, QRectF(vol.left(), volDown.center().y() - 8, vol.width(), 14), QStringLiteral("\u2013"), 15, kKeyText, false);
    // Centred on the middle of the space between the two keys, so the lettering stays between the
    // signs if the table moves either key.
    text(p, QRectF(vol.left(), (volUp.bottom() + volDown.top()) / 2 - 4, vol.width(), 8), QStringLiteral("VOL"),
         7, kPrint);

    // Programme: P rocker, PAGE printed beside it.
    const QRectF pUp = box("P +");
    const QRectF pDown = box("P -");
    // Built like the volume rocker, but with 2 units to spare above and below and none at the
    // sides.
    const QRectF prog(pUp.left(), pUp.top() - 2, pUp.width(), pDown.bottom() - pUp.top() + 4);
    keyShape(p, rounded(prog, 12));
    const QPointF a = pUp.center();
    triangle(p, a + QPointF(0, -4), a + QPointF(-6, 3), a + QPointF(6, 3));
    const QPointF b = pDown.center();
    triangle(p, b + QPointF(0, 4), b + QPointF(-6, -3), b + QPointF(6, -3));
    text(p, QRectF(prog.left(), (pUp.bottom() + pDown.top()) / 2 - 6, prog.width(), 12), QStringLiteral("P"), 11,
         kPrint, false);
    print(p, prog.center().x(), 293, QStringLiteral("PAGE"), 6);

    const QRectF fav = box("FAV");
    print(p, fav.center().x(), 293, QStringLiteral("MARK"), 6);
    keyShape(p, rounded(fav, 6));
    text(p, fav.adjusted(0, 0, 0, 0), QStringLiteral("FAV"), 8, kKeyText);

    const QRectF mute = box("MUTE");
    keyShape(p, rounded(mute, 6));
    text(p, mute, QStringLiteral("MUTE"), 7, kKeyText);
}

void drawDigits(QPainter &p)
{
    // Each string serves both as the name in the key table and as the lettering on the key.
    for (const char *digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}) {
        const QRectF r = box(digit);
        keyShape(p, rounded(r.adjusted(-1, 0, 1, 0), 7));
        text(p, r, QString::fromLatin1(digit), 13, kKeyText, false);
    }
    const QRectF list = box("LIST");
    keyShape(p, rounded(list.adjusted(-1, 0, 1, 0), 7));
    text(p, list, QStringLiteral("LIST"), 7, kKeyText);
    const QRectF view = box("Q.VIEW");
    keyShape(p, rounded(view.adjusted(-1, 0, 1, 0), 7));
    // The text rectangle is 2 units wider than the key's on each side, because the label is long
    // for the key and would be clipped at the rectangle's edge.
    text(p, view.adjusted(-2, 0, 2, 0), QStringLiteral("Q.VIEW"), 6, kKeyText);
}

void drawFramedKeys(QPainter &p)
{
    const QRectF red = box("red");
    const QRectF text1 = box("TEXT");
    // The frame round the colour and teletext keys.
    p.save();
    p.setPen(QPen(QColor(0x8a, 0x8a, 0x90), 1.2));
    p.setBrush(Qt::NoBrush);
    // The frame starts 17.5 above the colour keys, which leaves room for the symbols, and ends 30
    // - 17.5 = 12.5 below the teletext keys. The labels there end 3 + 8 = 11 below, just inside
    // it. At the sides 8.5 units stay free on both left and right.
    p.drawRoundedRect(QRectF(8.5, red.top() - 17.5, kWidth - 17, text1.bottom() - red.top() + 30), 8, 8);
    p.restore();

    const struct
    {
        const char *name;
        QColor top, bottom;
    } colours[] = {
        {"red", QColor(0xff, 0x5a, 0x50), QColor(0xc0, 0x10, 0x10)},
        {"green", QColor(0x70, 0xe0, 0x60), QColor(0x18, 0x96, 0x28)},
        {"yellow", QColor(0xff, 0xf0, 0x60), QColor(0xd8, 0xb0, 0x00)},
        {"blue", QColor(0x60, 0x9c, 0xff), QColor(0x10, 0x40, 0xc8)},
    };
    for (const auto &c : colours)
        keyShape(p, pill(box(c.name).adjusted(-1, -1, 1, 1)), c.top, c.bottom);

    // Transport symbols printed above the colour keys.
    const qreal sy = red.top() - 8;
    {
        // The symbols are centred on their keys and share one height, 8 units above the row. The
        // red key gets none.
        const QPointF g(box("green").center().x(), sy);
        p.fillRect(QRectF(g.x() - 2.5, g.y() - 2.5, 5, 5), kPrint); // stop
        const QPointF y(box("yellow").center().x(), sy);
        triangle(p, y + QPointF(-2.5, -3.5), y + QPointF(-2.5, 3.5), y + QPointF(3.5, 0), kPrint); // play
        const QPointF b(box("blue").center().x(), sy);
        p.fillRect(QRectF(b.x() - 3, b.y() - 3, 2, 6), kPrint); // pause
        p.fillRect(QRectF(b.x() + 1, b.y() - 3, 2, 6), kPrint);
    }

    for (const char *name : {"TEXT", "T.OPT", "SUBTITLE", "SIMPLINK"})
        keyShape(p, pill(box(name).adjusted(-1, -1, 1, 1)));

    const qreal ty = text1.top() - 8;
    {
        const QPointF r(box("T.OPT").center().x(), ty); // rewind
        // Two triangles in a row make the double arrow: the first has its tip at -5 and its base
        // at 0, where the tip of the second begins. Fast forward below is the mirror image.
        triangle(p, r + QPointF(-5, 0), r + QPointF(0, -3), r + QPointF(0, 3), kPrint);
        triangle(p, r + QPointF(0, 0), r + QPointF(5, -3), r + QPointF(5, 3), kPrint);
        const QPointF f(box("SUBTITLE").center().x(), ty); // fast forward
        triangle(p, f + QPointF(5, 0), f + QPointF(0, -3), f + QPointF(0, 3), kPrint);
        triangle(p, f + QPointF(0, 0), f + QPointF(-5, -3), f + QPointF(-5, 3), kPrint);
        const QPointF t(box("TEXT").center().x(), ty); // record
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0x30, 0x30));
        p.drawEllipse(t, 3, 3);
        p.restore();
    }
    // This key has its name in the row of symbols, centred on the same height; the other three
    // have theirs below the key.
    print(p, box("SIMPLINK").center().x(), ty - 4, QStringLiteral("SIMPLINK"), 6);

    const qreal ly = text1.bottom() + 3;
    print(p, box("TEXT").center().x(), ly, QStringLiteral("TEXT"), 6);
    print(p, box("T.OPT").center().x(), ly, QStringLiteral("T.OPT"), 6);
    print(p, box("SUBTITLE").center().x(), ly, QStringLiteral("SUBTITLE"), 6);
}

void drawMaker(QPainter &p)
{
    // Everything in this function has a fixed position, since none of it is a key in the table.
    text(p, QRectF(0, 650, kWidth, 10), QStringLiteral("MKJ42519618"), 7, QColor(0xb0, 0xb0, 0xb4));

    // The maker's logo: a red disc with the letters beside it.
    const QPointF disc(52, 707.5);
    // The gradient's centre is 5 units up and left of the disc's, which makes the light seem to
    // come from there. Beyond its radius of 14 the dark end colour simply continues to the far
    // edge.
    QRadialGradient g(disc + QPointF(-3, -4), 14);
    g.setColorAt(0, QColor(0xf0, 0x40, 0x70));
    g.setColorAt(1, QColor(0xa0, 0x00, 0x34));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(disc, 12, 12);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The sweep runs from 200 degrees through 300 to 500, that is 140, and leaves the circle open
    // on the left between 140 and 200 degrees.
    p.drawArc(QRectF(disc.x() - 7.5, disc.y() - 7.5, 15, 15), 200 * 16, 300 * 16);
    p.drawLine(disc + QPointF(-1.5, -5), disc + QPointF(-1.5, 3));
    // A point takes the size and shape of the pen, so the round cap makes it a dot 1.6 units
    // across.
    p.drawPoint(disc + QPointF(-4, -3.5));
    p.restore();
    text(p, QRectF(66, 695, 44, 26), QStringLiteral("LG"), 22, QColor(0xc8, 0xc8, 0xcc), false);
}

// Returns false when the file cannot be opened or closed properly. Errors inside libjpeg do not
// come back here: its standard handler ends the process.
bool writeJpeg(const QImage &image, const char *path, int quality)
{
    std::FILE *out = std::fopen(path, "wb");
    if (!out)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it, and jerr must live as long as cinfo.
    cinfo.err = jpeg_std_error(&jerr); // a tool: libjpeg may print and exit on its own errors
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults are chosen from in_color_space, so that must be set first. They also reset
    // quality and sampling, which is why both are set only after this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < 3; ++c) { // 4:4:4
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE; // still baseline: only the Huffman tables are tuned
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg is told to expect three bytes per pixel, while the drawing has four in Format_RGB32.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each row is fetched on its own because QImage pads rows to a multiple of four bytes: 153
        // pixels take 459 bytes but occupy 460. The cast only satisfies libjpeg's signature, as
        // the row is just read.
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        // libjpeg advances next_scanline itself, and that is what ends the loop.
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing writes out what is still buffered, so a full disk may show up only here.
    return std::fclose(out) == 0;
}

// The whole drawing, `scale` device pixels to each of its pixels: the same shapes and letters,
// finer where there are more pixels, never an enlarged copy.
QImage draw(int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    QPainter p(&image);
    // From here on, all coordinates, pen widths and font sizes are in units of the 153 x 754
    // drawing, whatever the scale.
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBody(p);
    drawTopRow(p);
    drawMenuRow(p);
    drawNavigation(p);
    drawReturnRow(p);
    drawRockers(p);
    drawDigits(p);
    drawFramedKeys(p);
    drawMaker(p);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QGuiApplication, which loads its platform plugin while it is
    // constructed. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application exists, because QGuiApplication removes the Qt options it
    // recognises from argc and argv.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg [OUTPUT@2x.jpg]\n", argv[0]);
        return 2;
    }
    // The argument's position is also its scale: the first path gets 153 x 754 pixels, the second
    // 306 x 1508. A failure stops the loop, and a file finished before it stays.
    for (int scale = 1; scale < argc; ++scale) {
        if (!writeJpeg(draw(scale), argv[scale], 92)) {
            std::perror(argv[scale]);
            return 1;
        }
    }
    return 0;
}
