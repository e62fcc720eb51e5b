// Where Tv.ini is read and written: beside a portable program when it can be, else in the user's
// folder; never under an installed program's prefix.
#include "settings/settingslocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks which Tv.ini SettingsLocation picks for reading, for writing and as a fallback, and the
// answers that choice builds on: whether the program is installed, and where the system's and the
// user's folders are. choose() gets its facts as paths and callbacks, and the folder functions get
// a lookup in place of the environment, so the results do not hang on the machine's own home or
// variables. The four paths here are therefore only compared as text and need not exist. The
// isInstalled() test is the one that builds real folders.
const QString kBeside = QStringLiteral("/opt/lg/Tv.ini");
const QString kUser = QStringLiteral("/home/u/.config/lg-remote/Tv.ini");
const QString kSite = QStringLiteral("/srv/xdg/lg-remote/Tv.ini");
const QString kSystem = QStringLiteral("/etc/xdg/lg-remote/Tv.ini");

} // namespace

// Has no members: each test builds its facts or its folder tree afresh, so no test depends on
// another having run.
class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("folderWritable"); // an installed program's folder too when root runs it
        QTest::addColumn<QString>("beside"); // "", "rw" or "ro": no file, a writable one, a read-only one
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<bool>("hasHome");
        QTest::addColumn<QString>("system"); // administrator's files in the system folders: "", "etc" or "both"
        // Empty results have a meaning: no file to read, nowhere to write, or no second place to
        // try. In these rows the fallback is the user's path exactly when writing goes beside the
        // program and there is a home.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("fallback");
        // A copy that can write its folder keeps working as it always did.
        QTest::newRow("writable folder, first run") << false << true << "" << false << true << "" << "" << kBeside << kUser;
        QTest::newRow("writable folder with its file") << false << true << "rw" << false << true << "" << kBeside << kBeside << kUser;
        QTest::newRow("read-only folder, writable file in it") << false << false << "rw" << false << true << "" << kBeside << kBeside << kUser;
        QTest::newRow("writable folder, system defaults not read") << false << true << "" << false << true << "etc" << "" << kBeside << kUser;
        // A portable copy in a folder it cannot write.
        QTest::newRow("read-only folder, no file") << false << false << "" << false << true << "" << "" << kUser << "";
        QTest::newRow("read-only folder, user's file") << false << false << "" << true << true << "" << kUser << kUser << "";
        // The read-only file serves as defaults while saves go to the user's folder. Once a save
        // has made the user's file, the next row applies and that file is read instead.
        QTest::newRow("read-only file beside, first run") << false << false << "ro" << false << true << "" << kBeside << kUser << "";
        QTest::newRow("read-only file beside, user's file") << false << false << "ro" << true << true << "" << kUser << kUser << "";
        // Both there: the one that can be written wins.
        QTest::newRow("both, the program's writable") << false << true << "rw" << true << true << "" << kBeside << kBeside << kUser;
        // An existing user's file stays in use although the folder is writable; without it, as in
        // the first row, a new file would go beside the program.
        QTest::newRow("only the user's file, folder writable") << false << true << "" << true << true << "" << kUser << kUser << "";
        // No home to keep settings in.
        QTest::newRow("no home, read-only folder") << false << false << "" << false << false << "" << "" << kBeside << "";
        // A portable program without a home has no other candidate, so the write path stays beside
        // it even though nothing there can be written. The installed program without a home, in
        // the last row, gets no write path at all.
        QTest::newRow("no home, defaults beside") << false << false << "ro" << false << false << "" << kBeside << kBeside << "";
        // Installed: nothing is written under the prefix, whoever runs it.
        QTest::newRow("installed, first run") << true << false << "" << false << true << "" << "" << kUser << "";
        QTest::newRow("installed, user's file") << true << false << "" << true << true << "" << kUser << kUser << "";
        QTest::newRow("installed as root, first run") << true << true << "" << false << true << "" << "" << kUser << "";
        // The file beside the program is still read until the user has one of their own, but saves
        // no longer go to it, writable or not.
        QTest::newRow("installed as root, an older version's file beside it") << true << true << "rw" << false << true << "" << kBeside << kUser << "";
        QTest::newRow("installed as root, user's file") << true << true << "rw" << true << true << "" << kUser << kUser << "";
        QTest::newRow("installed as root, system defaults") << true << true << "" << false << true << "etc" << kSystem << kUser << "";
        // An administrator's defaults, the first of the system folders before the one beside.
        QTest::newRow("installed, system defaults") << true << false << "" << false << true << "etc" << kSystem << kUser << "";
        QTest::newRow("installed, the first system folder counts") << true << false << "" << false << true << "both" << kSite << kUser << "";
        // The order of reading for an installed program shows in these rows: the user's file, then
        // the system folders in turn, then the file beside the program.
        QTest::newRow("installed, system defaults before the file beside") << true << false << "ro" << false << true << "etc" << kSystem << kUser << "";
        QTest::newRow("installed, defaults beside") << true << false << "ro" << false << true << "" << kBeside << kUser << "";
        QTest::newRow("installed, user's file before system defaults") << true << false << "ro" << true << true << "both" << kUser << kUser << "";
        QTest::newRow("installed, no home") << true << true << "rw" << false << false << "etc" << kSystem << "" << "";
    }
    void choose()
    {
        QFETCH(bool, installed);
        QFETCH(bool, folderWritable);
        QFETCH(QString, beside);
        QFETCH(bool, userFile);
        QFETCH(bool, hasHome);
        QFETCH(QString, system);
        QFETCH(QString, read);
        QFETCH(QString, write);
        QFETCH(QString, fallback);
        SettingsLocation::Facts f;
        f.besidePath = kBeside;
        f.userPath = hasHome ? kUser : QString();
        f.installed = installed;
        // A portable program is offered no system folders, so the row with "etc" and a writable
        // folder reads nothing although exists() would find kSystem.
        if (installed)
            f.defaultsPaths = {kSite, kSystem};
        const QStringList systemFiles = system == QLatin1String("both") ? QStringList{kSite, kSystem}
                                        : system == QLatin1String("etc") ? QStringList{kSystem}
                                                                          : QStringList();
        // The callbacks hold references to the row's values, which is fine because choose() is
        // called while those are still in scope.
        f.exists = [&](const QString &p) {
            return (p == kBeside && !beside.isEmpty()) || (p == kUser && userFile) || systemFiles.contains(p);
        };
        // The user's file counts as writable whether it exists or not, so no row covers a
        // read-only one.
        f.isWritableFile = [&](const QString &p) { return (p == kBeside && beside == QLatin1String("rw")) || p == kUser; };
        // The folder as the system spells it ("C:/opt/lg" on Windows).
        const QString besideFolder = QFileInfo(kBeside).absolutePath();
        // On Windows a path without a drive gains one when made absolute, so a comparison with a
        // plain "/opt/lg" would fail there. Any other folder counts as read-only.
        f.isWritableFolder = [&](const QString &folder) { return folder == besideFolder && folderWritable; };
        const SettingsLocation l = SettingsLocation::choose(f);
        QCOMPARE(l.readPath, read);
        QCOMPARE(l.writePath, write);
        QCOMPARE(l.fallbackPath, fallback);
    }

    // The program file's own folder against the places an installation puts programs, and the mark
    // an installer leaves beside the program.
    void isInstalled_data()
    {
        QTest::addColumn<QString>("exe"); // inside the test's folder, which holds usr/bin and opt/lg/bin
        QTest::addColumn<QString>("mark"); // an installer's mark: a file ("dir/" a folder) of that name
        QTest::addColumn<bool>("expected");
        QTest::newRow("system prefix") << "usr/bin/lg-remote" << "" << true;
        QTest::newRow("configured prefix") << "opt/lg/bin/lg-remote" << "" << true;
        QTest::newRow("a build folder") << "build/bin/lg-remote" << "" << false;
        // The program's folder must itself be one of the listed folders; one further down or, in
        // the next row, one above does not count.
        QTest::newRow("below a program folder") << "usr/bin/old/lg-remote" << "" << false;
        QTest::newRow("the prefix itself") << "usr/lg-remote" << "" << false;
        QTest::newRow("through a link to a program folder") << "bin/lg-remote" << "" << true;
        // Folder names differ by letter case except on Windows, so the expected value follows the
        // system the test runs on.
        QTest::newRow("another letter case") << "USR/BIN/lg-remote" << "" << (QSysInfo::productType() == QLatin1String("windows"));
        QTest::newRow("an installer's mark beside it") << "apps/LG remote/lg-remote" << "apps/LG remote/installed" << true;
        QTest::newRow("a mark in the folder above") << "apps/LG remote/lg-remote" << "apps/installed" << false;
        QTest::newRow("a mark in a folder below") << "apps/LG remote/lg-remote" << "apps/LG remote/old/installed" << false;
        // The slash at the end makes the test create a folder instead of a file, and only a file
        // counts as a mark.
        QTest::newRow("a folder named like the mark") << "apps/LG remote/lg-remote" << "apps/LG remote/installed/" << false;
        QTest::newRow("another name beside it") << "apps/LG remote/lg-remote" << "apps/LG remote/installed.txt" << false;
    }
    void isInstalled()
    {
        QFETCH(QString, exe);
        QFETCH(QString, mark);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        // mkpath() makes the parents too, so these four cover the folders the rows need. The
        // program file itself is never created: isInstalled() has to judge by a path whose last
        // part does not exist.
        for (const char *folder : {"usr/bin/old", "opt/lg/bin", "build/bin", "apps/LG remote/old"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        if (mark.endsWith(QLatin1Char('/'))) {
            QVERIFY(root.mkpath(mark));
        } else if (!mark.isEmpty()) {
            QFile file(root.filePath(mark));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Only the link row starts with bin/; build/bin starts differently and gets no link.
        if (exe.startsWith(QLatin1String("bin/"))) {
            // A merged /usr: /bin is a link to usr/bin.
            if (QSysInfo::productType() == QLatin1String("windows"))
                QSKIP("QFile::link makes a shell shortcut on Windows, which is no folder");
            QVERIFY(QFile::link(root.filePath(QStringLiteral("usr/bin")), root.filePath(QStringLiteral("bin"))));
        }
        // The configured folder as the Windows build spells it, "<prefix>/.".
        const QStringList programFolders{root.filePath(QStringLiteral("opt/lg/bin/.")), root.filePath(QStringLiteral("usr/bin"))};
        QCOMPARE(SettingsLocation::isInstalled(root.filePath(exe), programFolders), expected);
    }

    // The installed program's own folders: what this build was configured for and the system's.
    void installedProgramFolders()
    {
        // Asks for the real list of this build, so beyond absolute paths only the two usual Unix
        // folders can be expected by name.
        const QStringList folders = SettingsLocation::installedProgramFolders();
        QVERIFY(!folders.isEmpty());
        for (const QString &folder : folders)
            QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
        if (QSysInfo::productType() != QLatin1String("windows")) {
            QVERIFY(folders.contains(QStringLiteral("/usr/bin")));
            QVERIFY(folders.contains(QStringLiteral("/usr/local/bin")));
        }
    }

    void systemFolders_data()
    {
        QTest::addColumn<QString>("value"); // XDG_CONFIG_DIRS, or %ProgramData% on Windows; null: unset
        QTest::addColumn<QStringList>("expected");
        if (QSysInfo::productType() == QLatin1String("windows")) {
            QTest::newRow("program data") << "C:/ProgramData" << QStringList{"C:/ProgramData/lg-remote"};
            QTest::newRow("none") << QString() << QStringList();
            QTest::newRow("relative") << "ProgramData" << QStringList();
            return;
        }
        QTest::newRow("unset") << QString() << QStringList{"/etc/xdg/lg-remote"};
        // Set but empty counts as unset, and both give the standard /etc/xdg.
        QTest::newRow("empty") << "" << QStringList{"/etc/xdg/lg-remote"};
        QTest::newRow("one") << "/srv/xdg" << QStringList{"/srv/xdg/lg-remote"};
        QTest::newRow("in order") << "/srv/xdg:/etc/xdg" << QStringList{"/srv/xdg/lg-remote", "/etc/xdg/lg-remote"};
        QTest::newRow("relative ignored") << "xdg:/etc/xdg/" << QStringList{"/etc/xdg/lg-remote"};
        // Empty entries are skipped, and /etc/xdg/ is the same folder as /etc/xdg once its slash
        // is dropped, so one entry remains.
        QTest::newRow("empty entries and repeats") << "::/etc/xdg:/etc/xdg/" << QStringList{"/etc/xdg/lg-remote"};
        // The standard folder stands in for an unset or empty variable only; a variable with
        // nothing but relative paths gives an empty list.
        QTest::newRow("only relative") << "xdg" << QStringList();
    }
    void systemFolders()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        // Answers the Unix and the Windows name alike with the row's value, so one test body
        // serves both systems; for other names it returns a null string, which stands for unset.
        const QStringList folders = SettingsLocation::systemFolders([&](const char *name) {
            return qstrcmp(name, "XDG_CONFIG_DIRS") == 0 || qstrcmp(name, "ProgramData") == 0 ? value : QString();
        });
        QCOMPARE(folders, expected);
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
        // An unusable value falls back to .config under the home, as if the variable were not set.
        QTest::newRow("XDG_CONFIG_HOME relative is ignored") << "conf" << "/home/u" << "/home/u/.config/lg-remote";
        QTest::newRow("XDG_CONFIG_HOME empty is ignored") << "" << "/home/u" << "/home/u/.config/lg-remote";
        QTest::newRow("trailing slash") << "/srv/conf/" << "/home/u" << "/srv/conf/lg-remote";
        QTest::newRow("no home") << QString() << QString() << "";
        // A relative home is refused like a missing one, and the result is empty instead of a path
        // that depends on the current folder.
        QTest::newRow("relative home") << QString() << "home" << "";
        QTest::newRow("no home but XDG_CONFIG_HOME") << "/srv/conf" << QString() << "/srv/conf/lg-remote";
    }
    void userFolder()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // home answers for HOME and LOCALAPPDATA, whichever the system's branch asks for. The
        // Windows rows leave xdg null, so their result comes from home alone.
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
