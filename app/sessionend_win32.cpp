#include "sessionend.h"

#include <QGuiApplication>
#include <QSessionManager>

SessionEnd::SessionEnd(QObject *parent)
    : QObject(parent)
{
    // Windows asks first (WM_QUERYENDSESSION, a commit-data request in Qt), then ends the session
    // (WM_ENDSESSION, a quit) and the process with it as soon as the message is handled: the
    // receiver finishes inside either call. The second finds the work done.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::endRequested, Qt::DirectConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEnd::endRequested, Qt::DirectConnection);
}

SessionEnd::~SessionEnd() = default;
