#include "widgets/look.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include "assets/lg-remote-16.xpm"
#include "assets/lg-remote-32.xpm"

namespace Look {

Gradient gradient(FaceState state)
{
    switch (state) {
    case FaceState::Rest:
        return {QColor(0xFF, 0xFF, 0xFF), QColor(0xAF, 0xBE, 0xD1)};
    case FaceState::Hover:
        return {QColor(0xFF, 0xFF, 0xFF), QColor(0x76, 0x94, 0xBE)};
    case FaceState::Pressed:
        return {QColor(0xD6, 0xCF, 0xC6), QColor(0xF7, 0xF3, 0xEB)};
    }
    return {};
}

QStringList fontFamilies()
{
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")};
}

QFont windowFont()
{
    QFont font;
    font.setFamilies(fontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixelSize);
    return font;
}

QFont panelFont()
{
    // The panels carry a font of their own; today it is the window's.
    return windowFont();
}

QRect checkBoxRect(int controlHeight)
{
    // The box sits a quarter of the spare height down, not half: at 17 pixels that is 1.
    return {kCheckBoxLeft, (controlHeight - kBoxSize) / 4, kBoxSize, kBoxSize};
}

QRect radioRect(int controlHeight)
{
    return {kRadioLeft, (controlHeight - kBoxSize) / 2, kBoxSize, kBoxSize};
}

QColor buttonFace(const QWidget *widget)
{
    const QWidget *top = widget ? widget->window() : nullptr;
    return top ? top->palette().color(QPalette::Button) : QApplication::palette().color(QPalette::Button);
}

void drawShadowedText(QPainter &painter, const QRect &rect, int flags, const QString &text, const QColor &color)
{
    if (text.isEmpty())
        return;
    painter.setPen(kShadowColor);
    painter.drawText(rect.translated(kShadowOffset), flags, text);
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

void drawFocusRect(QPainter &painter, const QRect &rect)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    if (painter.device()->devicePixelRatio() > 1) {
        // On a scaled screen Qt draws the dashed pen one device pixel thin and solid: the dots are
        // set one by one, each a whole logical pixel, every other one around the rectangle.
        const auto dot = [&](int x, int y) {
            if ((x - rect.left() + y - rect.top()) % 2 == 0)
                painter.fillRect(QRect(x, y, 1, 1), kFocusColor);
        };
        for (int x = rect.left(); x <= rect.right(); ++x) {
            dot(x, rect.top());
            dot(x, rect.bottom());
        }
        for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
            dot(rect.left(), y);
            dot(rect.right(), y);
        }
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(kFocusColor, 1, Qt::CustomDashLine);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void drawPixelLine(QPainter &painter, QPoint from, QPoint to, const QColor &color)
{
    painter.fillRect(QRect(from, to).normalized(), color);
}

void drawPixelFrame(QPainter &painter, const QRect &rect, const QColor &color)
{
    drawPixelLine(painter, rect.topLeft(), rect.topRight(), color);
    drawPixelLine(painter, rect.bottomLeft(), rect.bottomRight(), color);
    drawPixelLine(painter, rect.topLeft(), rect.bottomLeft(), color);
    drawPixelLine(painter, rect.topRight(), rect.bottomRight(), color);
}

QIcon applicationIcon()
{
    // XPM, not PNG: an image file would first have Qt look through its image format plugins, a
    // few milliseconds of every start.
    QIcon icon;
    icon.addPixmap(QPixmap(lg_remote_16_xpm));
    icon.addPixmap(QPixmap(lg_remote_32_xpm));
    return icon;
}

} // namespace Look
