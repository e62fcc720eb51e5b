#include "colordialog.h"

#include <QColorDialog>
#include <QSettings>
#include <QWidget>

namespace {

ColorDialog::ExecHook &execHook()
{
    static ColorDialog::ExecHook hook;
    return hook;
}

void keepCustomColoursInMemory()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Under a device file nothing can be created or opened, so every QSettings of the "QtProject"
    // kind reads nothing and its writes fail quietly.
    const QString nowhere = QStringLiteral("/dev/null/lg-remote");
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
        QSettings::setPath(QSettings::IniFormat, scope, nowhere);
    }
}

} // namespace

ColorDialog::ColorDialog(QWidget *parent)
    : QObject(parent)
    , m_parentWidget(parent)
{
    keepCustomColoursInMemory();
}

void ColorDialog::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

bool ColorDialog::Execute()
{
    QColorDialog dialog(m_parentWidget);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("Color"));
    dialog.setCurrentColor(m_color);
    const bool ok = execHook() ? execHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    m_color = dialog.currentColor();
    return true;
}
