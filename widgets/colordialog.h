#pragma once

#include <QColor>
#include <QObject>
#include <QColorDialog>
#include <QPointer>

#include <functional>

class QColorDialog;
class QWidget;

// The window's colour chooser. choose() opens it, preselected on the colour last confirmed in it
// (black the first time, whichever caller confirmed it), and returns at once; when the user
// confirms with OK, `chosen` receives the colour. Cancel, or closing the chooser otherwise, changes
// nothing. The chooser is application-modal, so only one is ever open.
//
// It is Qt's own widget dialog, never the platform's: a native chooser (GTK) keeps its custom
// colours in the desktop's settings. Qt's widget dialog writes its sixteen custom colours to the
// user's QtProject.conf whenever a dialog is destroyed; the first ColorDialog points Qt's settings
// paths at a place where nothing can be read or written, so custom colours live in memory for the
// run of the program only. (The program keeps its own settings in Tv.ini, not QSettings.)
class ColorDialog : public QObject
{
    Q_OBJECT
public:
    explicit ColorDialog(QWidget *parent);

    void choose(std::function<void(const QColor &colour)> chosen);
    QColor lastConfirmed() const { return m_color; }
    // The chooser while it is open, else null.
    QColorDialog *openChooser() const { return m_open; }

private:
    QPointer<QWidget> m_parentWidget;
    QPointer<QColorDialog> m_open;
    QColor m_color = Qt::black;
};
