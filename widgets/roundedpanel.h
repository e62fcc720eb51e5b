#pragma once

#include <QColor>
#include <QWidget>

// Rounded panel: a flat body in its colour, corners rounded on a 10 x 10 ellipse, a grey border
// about 2 pixels wide, the window's button face outside the corners, and an optional caption at
// the top left with a white shadow.
//
// It carries its own font and dark blue text colour, which the controls on it inherit. Controls on
// it take its colour as their background because they paint no background of their own; edit boxes
// keep their white base.
class RoundedPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Repaints the panel and, with it, the controls on it.
    void setColor(const QColor &color);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_caption;
};
