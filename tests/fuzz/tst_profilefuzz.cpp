// The settings file's fuzz invariants on the kept inputs: the seed corpus, and every input that
// once broke an invariant (tests/fuzz/regressions), so that no fault the fuzzer found comes back.
#include "profileinvariants.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestProfileFuzz : public QObject
{
    Q_OBJECT

private slots:
    void keptInputs_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *folder : {"corpus", "regressions"}) {
            const QDir dir(QStringLiteral(LG_SOURCE_DIR "/tests/fuzz/") + QLatin1String(folder));
            for (const QString &name : dir.entryList(QDir::Files))
                QTest::newRow(qPrintable(QLatin1String(folder) + u'/' + name)) << dir.filePath(name);
        }
    }
    void keptInputs()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString failure = ProfileInvariants::check(f.readAll());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestProfileFuzz)
#include "tst_profilefuzz.moc"
