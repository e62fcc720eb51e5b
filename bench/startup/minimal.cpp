// The yardstick: the least a Qt Widgets program does to show one empty window of our size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("LG"));
    window.setFixedSize(159, 757);
    window.show();
    return QApplication::exec();
}
