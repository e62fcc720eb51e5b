// Where Tv.ini is read and written: beside the program when it can be, else in the user's folder.
#include "settings/settingslocation.h"

#include <QFileInfo>
#include <QMap>
#include <QSysInfo>
#include <QTest>

namespace {

const QString kBeside = QStringLiteral("/opt/lg/Tv.ini");
const QString kUser = QStringLiteral("/home/u/.config/lg-remote/Tv.ini");

} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("beside"); // "", "rw" or "ro": no file, a writable one, a read-only one
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<bool>("hasHome");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("fallback");
        // A copy that can write its folder keeps working as it always did.
        QTest::newRow("writable folder, first run") << true << "" << false << true << "" << kBeside << kUser;
        QTest::newRow("writable folder with its file") << true << "rw" << false << true << kBeside << kBeside << kUser;
        QTest::newRow("read-only folder, writable file in it") << false << "rw" << false << true << kBeside << kBeside << kUser;
        // Installed: the program's folder belongs to the administrator.
        QTest::newRow("read-only folder, no file") << false << "" << false << true << "" << kUser << "";
        QTest::newRow("read-only folder, user's file") << false << "" << true << true << kUser << kUser << "";
        QTest::newRow("administrator's defaults, first run") << false << "ro" << false << true << kBeside << kUser << "";
        QTest::newRow("administrator's defaults, user's file") << false << "ro" << true << true << kUser << kUser << "";
        // Both there: the one that can be written wins.
        QTest::newRow("both, the program's writable") << true << "rw" << true << true << kBeside << kBeside << kUser;
        QTest::newRow("only the user's file, folder writable") << true << "" << true << true << kUser << kUser << "";
        // No home to keep settings in.
        QTest::newRow("no home, read-only folder") << false << "" << false << false << "" << kBeside << "";
        QTest::newRow("no home, defaults beside") << false << "ro" << false << false << kBeside << kBeside << "";
    }
    void choose()
    {
        QFETCH(bool, folderWritable);
        QFETCH(QString, beside);
        QFETCH(bool, userFile);
        QFETCH(bool, hasHome);
        QFETCH(QString, read);
        QFETCH(QString, write);
        QFETCH(QString, fallback);
        SettingsLocation::Facts f;
        f.besidePath = kBeside;
        f.userPath = hasHome ? kUser : QString();
        f.exists = [&](const QString &p) { return (p == kBeside && !beside.isEmpty()) || (p == kUser && userFile); };
        f.isWritableFile = [&](const QString &p) { return (p == kBeside && beside == QLatin1String("rw")) || p == kUser; };
        // The folder as the system spells it ("C:/opt/lg" on Windows).
        const QString besideFolder = QFileInfo(kBeside).absolutePath();
        f.isWritableFolder = [&](const QString &folder) { return folder == besideFolder && folderWritable; };
        const SettingsLocation l = SettingsLocation::choose(f);
        QCOMPARE(l.readPath, read);
        QCOMPARE(l.writePath, write);
        QCOMPARE(l.fallbackPath, fallback);
    }

    void userFolder_data()
    {
        QTest::addColumn<QString>("xdg"); // null: unset
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        if (QSysInfo::productType() == QLatin1String("windows")) {
            // %LOCALAPPDATA%, read through the same parameter.
            QTest::newRow("local application data") << QString() << "C:/Users/u/AppData/Local" << "C:/Users/u/AppData/Local/lg-remote";
            QTest::newRow("none") << QString() << QString() << "";
            QTest::newRow("relative") << QString() << "AppData" << "";
            return;
        }
        QTest::newRow("default") << QString() << "/home/u" << "/home/u/.config/lg-remote";
        QTest::newRow("XDG_CONFIG_HOME") << "/srv/conf" << "/home/u" << "/srv/conf/lg-remote";
        QTest::newRow("XDG_CONFIG_HOME relative is ignored") << "conf" << "/home/u" << "/home/u/.config/lg-remote";
        QTest::newRow("XDG_CONFIG_HOME empty is ignored") << "" << "/home/u" << "/home/u/.config/lg-remote";
        QTest::newRow("trailing slash") << "/srv/conf/" << "/home/u" << "/srv/conf/lg-remote";
        QTest::newRow("no home") << QString() << QString() << "";
        QTest::newRow("relative home") << QString() << "home" << "";
        QTest::newRow("no home but XDG_CONFIG_HOME") << "/srv/conf" << QString() << "/srv/conf/lg-remote";
    }
    void userFolder()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        const QString folder = SettingsLocation::userFolder([&](const char *name) {
            if (qstrcmp(name, "XDG_CONFIG_HOME") == 0)
                return xdg;
            if (qstrcmp(name, "HOME") == 0 || qstrcmp(name, "LOCALAPPDATA") == 0)
                return home;
            return QString();
        });
        QCOMPARE(folder, expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
