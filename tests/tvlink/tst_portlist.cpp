// The list of present serial ports, read from a fake /dev and /sys tree in a temporary folder.
#include "tvlink/portlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// In natural order "usb-F" comes before "usb-P", although this link leads to ttyUSB10 and the
// other to ttyUSB2. The expected list puts this one first, so the order has to come from the link
// names and not from their targets.
const QString kFtdi = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString kProlific = QStringLiteral("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");

} // namespace

// Checks which ports presentSerialPorts() reports and in what order, and tests naturalLess() by
// itself. initTestCase() builds one tree that holds both good entries and entries broken in one
// way or another, and leaves its two roots in m_roots. The tests only read that tree, so they do
// not depend on each other's order, but those that use m_roots need initTestCase() to have run. A
// new entry under dev that counts as present must also be added to the full list expected by the
// ordering test.
class TestPortList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    PortRoots m_roots;

    // Creates the parent folders first. With no contents the write returns 0, which equals the
    // size, so an empty device node counts as a success.
    bool makeFile(const QString &path, const QByteArray &contents = {})
    {
        const QString full = m_root.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
    }
    bool makeDir(const QString &path) { return QDir().mkpath(m_root.filePath(path)); }
    // The target is stored as given and need not exist, which is how the dangling links are made.
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory.
    bool makeLink(const QString &path, const QString &target)
    {
        const QString full = m_root.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(full).constData()) == 0;
    }
    // A tty as sysfs shows it: `device` leads to the hardware, `type` is the UART type.
    bool makeSysTty(const QString &name, const QString &device, const QByteArray &type)
    {
        const QString folder = QStringLiteral("sys/class/tty/") + name;
        bool ok = makeDir(folder);
        if (!device.isEmpty())
            ok = ok && makeLink(folder + QStringLiteral("/device"), device);
        // Null and empty differ here: a null type writes no file at all, which leaves the path
        // free for a caller to put something else there.
        if (!type.isNull())
            ok = ok && makeFile(folder + QStringLiteral("/type"), type);
        return ok;
    }
    // Results are compared as whole strings, so a port must be reported under the path it was
    // found by, with by-id links left unresolved.
    QString dev(const QString &name) const { return m_roots.dev + u'/' + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_roots.dev = m_root.filePath(QStringLiteral("dev"));
        m_roots.sys = m_root.filePath(QStringLiteral("sys"));

        // USB adapters, two of them with stable names; one stable name left over from an adapter
        // that was unplugged.
        for (const char *name : {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0"})
            QVERIFY(makeFile(QStringLiteral("dev/") + QLatin1String(name)));
        // Two steps up from dev/serial/by-id is dev, so this resolves to dev/ttyUSB10.
        QVERIFY(makeLink(QStringLiteral("dev/serial/by-id/") + kFtdi, QStringLiteral("../../ttyUSB10")));
        QVERIFY(makeLink(QStringLiteral("dev/serial/by-id/") + kProlific, QStringLiteral("../../ttyUSB2")));
        QVERIFY(makeLink(QStringLiteral("dev/serial/by-id/usb-unplugged-if00-port0"), QStringLiteral("../../ttyUSB7")));
        QVERIFY(makeLink(QStringLiteral("dev/ttyUSB3"), QStringLiteral("ttyUSB3-gone")));
        // The name fits an adapter, but the entry is a folder.
        QVERIFY(makeDir(QStringLiteral("dev/ttyACM9")));
        QVERIFY(makeFile(QStringLiteral("dev/tty0")));
        QVERIFY(makeFile(QStringLiteral("dev/console")));

        // Built-in ports: every ttyS has a device node, whether or not a UART is behind it.
        for (const char *name :
            {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4", "ttyS5", "ttyS7", "ttyS8", "ttyS10", "ttyS11"})
            QVERIFY(makeFile(QStringLiteral("dev/") + QLatin1String(name)));
        // Seen from sys/class/tty/ttyS0, three steps up is sys, so the link ends in the
        // sys/devices folder created below.
        const QString pnpUart = QStringLiteral("../../../devices/pnp0/00:05/00:05:0/00:05:0.0");
        const QString placeholder = QStringLiteral("../../../devices/platform/serial8250/serial8250:0/serial8250:0.1");
        // The link targets have to exist, or every ttyS would look like ttyS4, whose device link
        // is meant to dangle.
        QVERIFY(makeDir(QStringLiteral("sys/devices/pnp0/00:05/00:05:0/00:05:0.0")));
        QVERIFY(makeDir(QStringLiteral("sys/devices/platform/serial8250/serial8250:0/serial8250:0.1")));
        QVERIFY(makeSysTty(QStringLiteral("ttyS0"), pnpUart, "4\n"));
        QVERIFY(makeSysTty(QStringLiteral("ttyS1"), placeholder, "0\n"));
        QVERIFY(makeSysTty(QStringLiteral("ttyS2"), pnpUart, "4\n"));
        // A type of two digits, and the number 10 in the name, which must sort after ttyS2.
        QVERIFY(makeSysTty(QStringLiteral("ttyS10"), pnpUart, "14\n"));
        QVERIFY(makeSysTty(QStringLiteral("ttyS3"), pnpUart, QByteArray()));
        // A folder in place of the file makes reading fail for any user; permission bits would not
        // stop root.
        QVERIFY(makeDir(QStringLiteral("sys/class/tty/ttyS3/type"))); // cannot be read
        QVERIFY(makeSysTty(QStringLiteral("ttyS4"), QStringLiteral("../../../devices/gone"), "4\n"));
        // The link names itself, so resolving anything below it fails.
        QVERIFY(makeLink(QStringLiteral("sys/class/tty/ttyS5"), QStringLiteral("ttyS5"))); // a loop
        QVERIFY(makeSysTty(QStringLiteral("ttyS6"), pnpUart, "4\n")); // no device node
        QVERIFY(makeSysTty(QStringLiteral("ttyS7"), QString(), "4\n")); // no hardware behind it
        QVERIFY(makeSysTty(QStringLiteral("ttyS8"), pnpUart, "unknown\n"));
        QVERIFY(makeSysTty(QStringLiteral("tty0"), QString(), "4\n"));
    }

    void listedOrLeftOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow("by-id link") << "serial/by-id/" + kFtdi << true;
        QTest::newRow("by-id link that points nowhere") << "serial/by-id/usb-unplugged-if00-port0" << false;
        QTest::newRow("USB adapter") << "ttyUSB0" << true;
        // The adapter appears twice in the list, by its stable name and by its plain one; neither
        // replaces the other.
        QTest::newRow("USB adapter also named by id") << "ttyUSB10" << true;
        QTest::newRow("ACM adapter") << "ttyACM0" << true;
        QTest::newRow("USB name that points nowhere") << "ttyUSB3" << false;
        QTest::newRow("ACM name that is a folder") << "ttyACM9" << false;
        QTest::newRow("ttyS with a UART") << "ttyS0" << true;
        QTest::newRow("ttyS with another UART type") << "ttyS10" << true;
        QTest::newRow("ttyS without a UART") << "ttyS1" << false;
        QTest::newRow("ttyS whose type cannot be read") << "ttyS3" << false;
        QTest::newRow("ttyS whose device link points nowhere") << "ttyS4" << false;
        QTest::newRow("ttyS whose sys entry cannot be read") << "ttyS5" << false;
        QTest::newRow("ttyS in sys without a device node") << "ttyS6" << false;
        QTest::newRow("ttyS without hardware") << "ttyS7" << false;
        QTest::newRow("ttyS of unreadable type") << "ttyS8" << false;
        QTest::newRow("ttyS node without a sys entry") << "ttyS11" << false;
        QTest::newRow("virtual console") << "tty0" << false;
        QTest::newRow("system console") << "console" << false;
    }
    void listedOrLeftOut()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QCOMPARE(presentSerialPorts(m_roots).contains(dev(name)), listed);
    }

    void stableNamesFirstThenAdaptersThenBuiltInPorts()
    {
        // Comparing the whole list also catches duplicates and strays that the row-by-row test
        // cannot see. Each group is sorted by itself, with numbers compared as numbers: ttyUSB2
        // comes before ttyUSB10.
        const QStringList expected {
            dev("serial/by-id/" + kFtdi),
            dev("serial/by-id/" + kProlific),
            dev(QStringLiteral("ttyACM0")),
            dev(QStringLiteral("ttyUSB0")),
            dev(QStringLiteral("ttyUSB2")),
            dev(QStringLiteral("ttyUSB10")),
            dev(QStringLiteral("ttyS0")),
            dev(QStringLiteral("ttyS2")),
            dev(QStringLiteral("ttyS10")),
        };
        QCOMPARE(presentSerialPorts(m_roots), expected);
    }

    void readingTheListOpensNoDevice()
    {
        // Non-blocking, so that the read loop below ends once the queue is empty instead of
        // waiting for more events.
        const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watcher >= 0);
        // A watch covers a folder's direct entries but not its subfolders, so by-id needs its own.
        // Both must be in place before the list is read.
        for (const QString &folder : {m_roots.dev, m_roots.dev + QStringLiteral("/serial/by-id")})
            QVERIFY(::inotify_add_watch(watcher, QFile::encodeName(folder).constData(), IN_OPEN) >= 0);
        // An empty list would let the test pass without any port having been looked at.
        QVERIFY(!presentSerialPorts(m_roots).isEmpty());

        // Reading a folder opens the folder; anything else opened there would be a device.
        QStringList opened;
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(watcher, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (!(event->mask & IN_ISDIR))
                    opened.append(QString::fromLocal8Bit(event->len ? event->name : "?"));
                // Events vary in size: len counts the name with its padding, and is 0 when the
                // event is about the watched folder itself.
                p += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watcher);
        QCOMPARE(opened, QStringList());
    }

    void missingFoldersGiveAnEmptyList()
    {
        PortRoots nowhere;
        nowhere.dev = m_root.filePath(QStringLiteral("no-dev"));
        nowhere.sys = m_root.filePath(QStringLiteral("no-sys"));
        QCOMPARE(presentSerialPorts(nowhere), QStringList());

        // Devices without sysfs: USB adapters are still found, built-in ports cannot be judged.
        PortRoots noSys = m_roots;
        // Only sys is replaced, so the device nodes are all still there and any difference comes
        // from the lost sysfs.
        noSys.sys = nowhere.sys;
        const QStringList ports = presentSerialPorts(noSys);
        QVERIFY(ports.contains(dev(QStringLiteral("ttyUSB0"))));
        QVERIFY(!ports.contains(dev(QStringLiteral("ttyS0"))));
    }

    void defaultsAreTheSystemFolders()
    {
        const PortRoots roots;
        QCOMPARE(roots.dev, QStringLiteral("/dev"));
        QCOMPARE(roots.sys, QStringLiteral("/sys"));
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("2 before 10") << "ttyUSB2"
                                     << "ttyUSB10" << true;
        // The reverse of the row above, so a comparison that always says true fails.
        QTest::newRow("10 after 2") << "ttyUSB10"
                                    << "ttyUSB2" << false;
        QTest::newRow("letters before numbers decide") << "ttyACM10"
                                                       << "ttyUSB0" << true;
        // A strict order must say false for equal names, as sorting relies on it.
        QTest::newRow("same name") << "ttyS1"
                                   << "ttyS1" << false;
        QTest::newRow("shorter name first") << "ttyS"
                                            << "ttyS0" << true;
        // 007 counts as 7, which is less than 10; going by the number of digits alone, three
        // against two, would turn the order round.
        QTest::newRow("leading zeros ignored") << "port007"
                                               << "port10" << true;
        QTest::newRow("numbers in the middle") << "usb-A9-port0"
                                               << "usb-A10-port0" << true;
        // Both numbers exceed what 64 bits can hold, so converting them would overflow. Comparing
        // them as plain text would fail too, since 9 comes after 1.
        QTest::newRow("numbers too long for an integer") << "x99999999999999999999"
                                                         << "x100000000000000000000" << true;
        QTest::newRow("COM ports") << "COM9"
                                   << "COM10" << true;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aFirst);
        QCOMPARE(naturalLess(a, b), aFirst);
    }
};

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
