// The serial ports present on Windows, as the system's hardware map lists them. Under the Wine
// runner the map holds the COM ports that the runner gave its ptys.
#include "tvlink/portlist.h"

#include <QFile>
#include <QTest>

class TestPortListWin32 : public QObject
{
    Q_OBJECT
private slots:
    void listIsCleanAndInNaturalOrder()
    {
        const QStringList ports = presentSerialPorts();
        QStringList sorted = ports;
        sortNaturally(sorted);
        QCOMPARE(ports, sorted);
        QCOMPARE(QStringList(ports).removeDuplicates(), 0);
        for (const QString &port : ports) {
            QVERIFY(!port.isEmpty());
            QCOMPARE(port, port.trimmed());
        }
    }

    void portsOfTheRunnerAreListed()
    {
        // "COM<n> /dev/pts/<k>" a line (tests/wine/session.sh).
        const QByteArray mapPath = qgetenv("LG_WINE_COM_MAP");
        if (mapPath.isEmpty())
            QSKIP("not under the Wine runner: which ports this machine has is not known here");
        QFile map(QString::fromLocal8Bit(mapPath));
        QVERIFY2(map.open(QIODevice::ReadOnly), qPrintable(map.fileName()));
        const QStringList ports = presentSerialPorts();
        int mapped = 0;
        for (const QByteArray &line : map.readAll().split('\n')) {
            const QByteArray com = line.split(' ').first();
            if (com.isEmpty())
                continue;
            ++mapped;
            QVERIFY2(ports.contains(QString::fromLatin1(com)), qPrintable(ports.join(u' ')));
        }
        QVERIFY(mapped > 0);
    }
};

QTEST_GUILESS_MAIN(TestPortListWin32)
#include "tst_portlist_win32.moc"
