#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Picture control: shows a picture at its natural size from the top-left corner (no scaling; what
// does not fit is cut off), and reports pointer moves, in picture pixels, and clicks. On a scaled
// screen a picture drawn at a higher resolution keeps the same logical size, its pixels the
// screen's own.
//
// It holds no pixels: its source delivers the picture a band of rows at a time, top to bottom,
// whenever it paints (a compressed picture decoded afresh), so that the pixels of a picture that is
// painted only when shown or uncovered do not stay in memory for the program's life.
//
// Clicks follow the classic rules of a Windows graphic control, which the key map relies on:
// a left press marks the control pressed and captures the pointer (Qt's implicit grab), so moves
// keep coming even outside the control; the left release fires clicked() when the control was
// marked and the release point lies inside the control's rectangle. The second press of a double
// click does not mark the control, so a double click gives one click. Other buttons never click.
//
// Parts of the picture may be named areas: each shows a tooltip with its name and keyboard key,
// and is a button of its own for screen readers (PictureAccessible), whose press raises
// areaPressed(). The areas play no part in clicks: the owner tests the pointer itself.
class PictureControl : public QWidget
{
    Q_OBJECT
public:
    explicit PictureControl(QWidget *parent = nullptr);

    // Receives one band: the picture's rows from `top` on, valid during the call only. Returning
    // false asks for no more bands.
    using BandSink = std::function<bool(int top, const QImage &band)>;
    // Delivers the picture's bands, top to bottom, to the sink, until it has no more or the sink
    // says stop. It is told the device pixel ratio painted at (1.5 at 150 % scaling) and may then
    // deliver a sharper picture: each band's own devicePixelRatio() says how many of its pixels
    // make one of the control's, and `top` counts its own rows.
    using BandSource = std::function<void(qreal devicePixelRatio, const BandSink &sink)>;

    // An empty source shows nothing.
    void setSource(BandSource source);
    bool hasPicture() const { return static_cast<bool>(m_source); }

    struct Area
    {
        QRect rect; // in the control's coordinates, every pixel of it the area's
        QString name; // what a screen reader speaks
        QString keyboardKey; // the keyboard key that also presses it; empty for none

        // "Volume up (+)", or the name alone.
        QString toolTip() const;
    };
    void setAreas(QList<Area> areas);
    const QList<Area> &areas() const { return m_areas; }
    // The area at a point of the control; -1 for none.
    int areaAt(QPoint pos) const;
    // Raises areaPressed() for an existing area, as a screen reader's press does.
    void pressArea(int index);

signals:
    // The pointer is at (x, y), in picture pixels; outside the control while a button is held.
    void pointerMoved(int x, int y);
    void clicked();
    void areaPressed(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void reportMove(const QMouseEvent *event);
    void reportMoveIfMissed(const QMouseEvent *event);

    BandSource m_source;
    QList<Area> m_areas;
    bool m_pressed = false;
    std::optional<QPoint> m_lastReported;
};
