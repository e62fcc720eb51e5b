// The remote picture's key map and channel entry.
#include "tlg.h"

#include <QTimer>

void TLG::setupRemote()
{
}

void TLG::TabSheet1Show(QObject *)
{
    Timer1->stop();
}

void TLG::TabSheet6Show(QObject *)
{
    Timer1->start();
    applyStayOnTop();
}

void TLG::Image1MouseMove(QObject *, Qt::KeyboardModifiers, int X, int Y)
{
    MouseX = X;
    MouseY = Y;
}

void TLG::Image1Click(QObject *)
{
}

void TLG::Timer1Timer(QObject *)
{
}
