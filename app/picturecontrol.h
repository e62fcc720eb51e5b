#pragma once

#include <QImage>
#include <QWidget>

// Picture control: shows an image at its natural size from the top-left corner, and reports pointer
// moves (in picture pixels) and clicks.
class PictureControl : public QWidget
{
    Q_OBJECT
public:
    explicit PictureControl(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

signals:
    void MouseMove(QObject *sender, Qt::KeyboardModifiers shift, int x, int y);
    void Click(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
