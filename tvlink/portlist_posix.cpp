// Linux: what /dev and sysfs show, read without opening any device.
#include "portlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Entries of `folder` whose names match `patterns`, symbolic links and device nodes included.
QStringList entriesOf(const QString &folder, const QStringList &patterns = {})
{
    return QDir(folder).entryList(
        patterns, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::CaseSensitive);
}

// A name in /dev that stands for something: a link must lead to an existing file (following a link
// only looks at the target's directory entry; nothing is opened).
bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QStringList presentPaths(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        if (isPresent(path))
            paths.append(path);
    }
    sortNaturally(paths);
    return paths;
}

// The 8250 driver sets up a fixed number of ttyS ports whether or not a UART answers at their
// addresses; the port's "type" attribute is 0 ("unknown") for those without one. The attribute is
// readable by everyone and reading it never touches the port.
bool hasUart(const QString &ttyFolder)
{
    if (!QFileInfo::exists(ttyFolder + QLatin1String("/device")))
        return false;
    QFile type(ttyFolder + QLatin1String("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int value = type.read(32).trimmed().toInt(&ok);
    return ok && value > 0;
}

} // namespace

QStringList presentSerialPorts(const PortRoots &roots)
{
    const QString byId = roots.dev + QLatin1String("/serial/by-id");
    QStringList ports = presentPaths(byId, entriesOf(byId));

    ports += presentPaths(roots.dev, entriesOf(roots.dev, {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}));

    const QString ttyClass = roots.sys + QLatin1String("/class/tty");
    QStringList uarts;
    for (const QString &name : entriesOf(ttyClass, {QStringLiteral("ttyS*")})) {
        if (hasUart(ttyClass + u'/' + name))
            uarts.append(name);
    }
    ports += presentPaths(roots.dev, uarts);
    return ports;
}
