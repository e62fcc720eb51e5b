#pragma once

#include <QColor>
#include <QWidget>

// Rounded panel: a flat body in its colour, rounded corners, a grey border and an optional caption.
// Controls on it take its colour as their background, because they paint no background of their own.
class RbPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RbPanel(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_caption;
};
