#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>

class QColorDialog;
class QWidget;

// The window's colour dialog: Execute() shows the colour chooser modally, preselected on Color(),
// and returns true when the user confirms with OK; Color() then holds the chosen colour. On Cancel
// (or any other way of closing it) it returns false and Color() keeps its value.
//
// The chooser is Qt's own widget dialog, never the platform's: a native chooser (GTK) keeps its
// custom colours in the desktop's settings. Qt's widget dialog writes its sixteen custom colours to
// the user's QtProject.conf whenever a dialog is destroyed; the first ColorDialog points Qt's
// settings paths at a place where nothing can be read or written, so custom colours live in memory
// for the run of the program only. (The program keeps its own settings in Tv.ini, not QSettings.)
class ColorDialog : public QObject
{
    Q_OBJECT
public:
    explicit ColorDialog(QWidget *parent);

    bool Execute();
    QColor Color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }

    // Tests answer the chooser without a modal loop: the hook gets the prepared dialog instead of
    // exec() and returns true for OK (with the dialog's current colour as the choice) or false for
    // Cancel. An empty function restores exec().
    using ExecHook = std::function<bool(QColorDialog &dialog)>;
    static void setExecHook(ExecHook hook);

private:
    QPointer<QWidget> m_parentWidget;
    QColor m_color = Qt::black;
};
