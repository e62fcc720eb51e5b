#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

// Every colour and size of the window's look, in one place. The gradient controls, the rounded
// panels and the window read them from here, so that a change of look is a change of this file.
namespace Look {

// ---- Colours ------------------------------------------------------------------------------------
inline const QColor kFontColor{0x00, 0x00, 0xCE};      // captions and texts on the panels
inline const QColor kShadowColor{0xFF, 0xFF, 0xFF};    // text shadows
inline const QColor kBorderColor{0x80, 0x80, 0x80};    // panel borders, control outlines
inline const QColor kCheckColor{0x00, 0x80, 0x00};     // check marks and radio dots
inline const QColor kCheckDisabledColor{0x80, 0x80, 0x80};
inline const QColor kTeal{0x00, 0x80, 0x80};           // the picture's panel, behind the picture
inline const QColor kFocusColor{0x00, 0x00, 0x00};     // dotted focus rectangles
inline const QColor kNoticeColor{0xFF, 0xFF, 0xE1};    // the notices' panel, as a tooltip's
inline const QColor kRemoteDarkColor{0x16, 0x16, 0x18}; // the remote picture's body below its keys
inline const QColor kRemoteTextColor{0xE0, 0xE0, 0xE0}; // texts on it
// The signal light's looks; never a plain red, which beside a remote reads as a standby lamp.
inline const QColor kLightIdleColor{0x80, 0x80, 0x80};
inline const QColor kLightWaitingColor{0xF0, 0xD0, 0x40};
inline const QColor kLightAnsweredColor{0x30, 0xC8, 0x40};
inline const QColor kLightRefusedColor{0xFF, 0x8C, 0x00};
inline const QColor kLightNoAnswerColor{0x90, 0xB8, 0xE0};
inline const QColor kLightNotSentColor{0xD0, 0xD0, 0xD0};
inline const QColor kLightMarkColor{0xFF, 0xFF, 0xFF}; // the mark on a filled look

// The faces of the gradient controls: at rest, under the pointer, while the button is held down.
enum class FaceState { Rest, Hover, Pressed };
struct Gradient
{
    QColor from; // top (buttons) or top-left (boxes and circles)
    QColor to;   // bottom or bottom-right
};
Gradient gradient(FaceState state);

// ---- Sizes (pixels at 96 dpi) -------------------------------------------------------------------
constexpr int kFontPixelSize = 11;             // "MS Sans Serif" 8 pt

constexpr int kPanelCornerDiameter = 10;       // corner ellipse of the rounded panels
constexpr qreal kPanelBorderWidth = 2;
constexpr QPoint kPanelCaptionOrigin{6, 2};    // top-left of the caption

constexpr int kButtonCornerDiameter = 5;       // corner ellipse of the button outline
constexpr int kButtonPressedInset = 3;         // ring of the hover gradient around the pressed one
constexpr int kButtonFocusInset = 2;

constexpr int kBoxSize = 13;                   // check box square, radio circle
constexpr int kCheckBoxLeft = 1;
constexpr int kCheckBoxPressedInset = 2;
constexpr int kCheckMarkInset = 2;
constexpr int kCheckBoxCaptionLeft = 19;
constexpr int kRadioLeft = 2;
constexpr int kRadioDotInset = 3;
constexpr int kRadioCaptionLeft = 18;

constexpr QPoint kShadowOffset{1, 1};

constexpr qreal kLightPenWidth = 1.5;          // the signal light's rings and marks

// Blending between faces: pointer in and out is a slow fade, pressing and releasing a quick one.
constexpr int kFadeHoverMs = 200;
constexpr int kFadePressMs = 80;

// ---- Helpers ------------------------------------------------------------------------------------
// "MS Sans Serif" where the system has it, then the nearest sans-serif faces: an absent family
// falls through to the next one and never leaves a caption blank.
QStringList fontFamilies();
QFont windowFont();
QFont panelFont();

// The box of a check box and the circle of a radio button within a control of the given height.
QRect checkBoxRect(int controlHeight);
QRect radioRect(int controlHeight);

// The button-face colour of the window that holds `widget`: what shows outside a panel's corners.
QColor buttonFace(const QWidget *widget);

// Draws `text` first in the shadow colour one pixel right and down, then in `color` at its place.
void drawShadowedText(QPainter &painter, const QRect &rect, int flags, const QString &text, const QColor &color);

// A one-pixel dotted rectangle whose outer edge is `rect`.
void drawFocusRect(QPainter &painter, const QRect &rect);

// A one-pixel line from `from` to `to` (both included, along a row or a column), and a one-pixel
// frame whose outer edge is `rect`: on every screen they cover exactly those logical pixels, where a
// one-pixel pen would straddle two of them on a scaled screen.
void drawPixelLine(QPainter &painter, QPoint from, QPoint to, const QColor &color);
void drawPixelFrame(QPainter &painter, const QRect &rect, const QColor &color);

// The program's icon, a small television set (16 x 16 and 32 x 32).
QIcon applicationIcon();

} // namespace Look
