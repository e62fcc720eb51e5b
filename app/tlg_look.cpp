// Stay on top and the colour buttons.
#include "tlg.h"

#include <QCheckBox>

void TLG::setupLook()
{
}

void TLG::applyStayOnTop()
{
}

void TLG::CheckBox1Click(QObject *)
{
    applyStayOnTop();
}

void TLG::RbButton1Click(QObject *)
{
}

void TLG::RbButton2Click(QObject *)
{
}

void TLG::RbButton3Click(QObject *)
{
}
