/*
 * Opens a colour chooser without blocking and reports through a callback. The settings paths are
 * redirected in the constructor, before any chooser exists, because QSettings objects already
 * created would keep their old paths.
 */
#include "widgets/colordialog.h"

#include <QColorDialog>
#include <QSettings>
#include <QWidget>

namespace {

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

// A call while the chooser is open does nothing, and its callback never runs.
void ColorDialog::choose(std::function<void(const QColor &colour)> chosen)
{
    if (m_open)
        return;
    auto *dialog = new QColorDialog(m_parentWidget);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(QStringLiteral("Color"));
    dialog->setCurrentColor(m_color);
    connect(dialog, &QDialog::accepted, this, [this, dialog, chosen = std::move(chosen)] {
        // Stored before the callback runs, so lastConfirmed() already gives the new colour inside
        // it.
        m_color = dialog->currentColor();
        if (chosen)
            chosen(m_color);
    });
    // The QPointer turns null when the closed dialog is deleted, which lets choose() open the next
    // one.
    m_open = dialog;
    dialog->show();
}
