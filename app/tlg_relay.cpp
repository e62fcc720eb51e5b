// The network relay's controls and sockets.
#include "tlg.h"

void TLG::setupRelay()
{
}

void TLG::RbCheckBox1Click(QObject *)
{
}

void TLG::RbRadioButton1Click(QObject *)
{
}

void TLG::RbRadioButton2Click(QObject *)
{
}

void TLG::Edit4Change(QObject *)
{
}
