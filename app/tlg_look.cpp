// Stay on top, the colour buttons and the window's icon.
#include "tlg.h"

#include "colordialog.h"
#include "look.h"
#include "rbpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QWindow>

void TLG::setupLook()
{
    ColorDialog1 = new ColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    // The task bar shows the application's icon; the window's own follows it.
    const QIcon icon = Look::applicationIcon();
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
}

void TLG::applyStayOnTop()
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, CheckBox1->isChecked());
    if (flags == windowFlags())
        return;
    // QWidget::setWindowFlags() recreates a shown window (it unmaps, moves and maps it again).
    // Telling the widget and its platform window separately changes the one state in place: on X11
    // the platform window turns it into _NET_WM_STATE_ABOVE, which the window manager applies to
    // the mapped window. Before the first show there is no platform window yet, and the flag is
    // taken over when it is created.
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

void TLG::CheckBox1Click(QObject *)
{
    applyStayOnTop();
}

void TLG::recolourPanel(RbPanel *panel)
{
    // Preselected on the last colour confirmed in the dialog, whichever button opened it.
    if (ColorDialog1->Execute())
        panel->setColor(ColorDialog1->Color());
}

void TLG::RbButton1Click(QObject *)
{
    recolourPanel(RbPanel2);
}

void TLG::RbButton2Click(QObject *)
{
    recolourPanel(RbPanel1);
}

void TLG::RbButton3Click(QObject *)
{
    recolourPanel(RbPanel4);
}
