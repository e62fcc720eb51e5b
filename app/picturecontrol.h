#pragma once

#include <QByteArray>
#include <QPoint>
#include <QWidget>

#include <optional>

// Picture control: shows a JPEG picture at its natural size from the top-left corner (no scaling;
// what does not fit is cut off), and reports pointer moves, in picture pixels, and clicks.
//
// It keeps the picture as its file and decodes it afresh, a band of rows at a time, whenever it
// paints: it paints only when shown or uncovered, decoding takes well under a millisecond, and the
// file is a tenth of the size of its pixels, which would stay in memory for the program's life.
//
// Clicks follow the classic rules of a Windows graphic control, which the key map relies on:
// a left press marks the control pressed and captures the pointer (Qt's implicit grab), so moves
// keep coming even outside the control; the left release fires Click when the control was marked
// and the release point lies inside the control's rectangle. The second press of a double click
// does not mark the control, so a double click gives one Click. Other buttons never click.
class PictureControl : public QWidget
{
    Q_OBJECT
public:
    explicit PictureControl(QWidget *parent = nullptr);

    // A picture that decodes with errors shows what came through before the error; give only a
    // picture already found clean (PictureDecoder::checkedRemotePicture()).
    void setPicture(const QByteArray &jpeg);
    const QByteArray &picture() const { return m_picture; }

signals:
    void MouseMove(QObject *sender, Qt::KeyboardModifiers shift, int x, int y);
    void Click(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void reportMove(const QMouseEvent *event);
    void reportMoveIfMissed(const QMouseEvent *event);

    QByteArray m_picture;
    bool m_pressed = false;
    std::optional<QPoint> m_lastReported;
};
