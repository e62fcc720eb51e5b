/*
 * Builds a plain line edit; no input mask is set here.
 */
#include "maskedit.h"

MaskEdit::MaskEdit(QWidget *parent)
    : QLineEdit(parent)
{
}
