// The key table as a hit test: exclusive bounds, no shared pixels, codes in the command format.
#include "remote/keytable.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestKeyTable : public QObject
{
    Q_OBJECT
private slots:
    void boundsAreExclusive_data();
    void boundsAreExclusive();
    void noPixelBelongsToTwoKeys();
    void everyKeyIsOnTheVisiblePart();
    void codesAreSpaceAndTwoUpperHexDigits();
};

void TestKeyTable::boundsAreExclusive_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // Digit 1: 11 < x < 36, 402 < y < 425.
    QTest::newRow("left bound") << 11 << 410 << false;
    QTest::newRow("first column in") << 12 << 410 << true;
    QTest::newRow("last column in") << 35 << 410 << true;
    QTest::newRow("right bound") << 36 << 410 << false;
    QTest::newRow("top bound") << 20 << 402 << false;
    QTest::newRow("first row in") << 20 << 403 << true;
    QTest::newRow("last row in") << 20 << 424 << true;
    QTest::newRow("bottom bound") << 20 << 425 << false;
    QTest::newRow("negative") << -20 << -410 << false;
    QTest::newRow("huge") << 2147483647 << 2147483647 << false;
}

void TestKeyTable::boundsAreExclusive()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    QCOMPARE(KeyTable::kKeys[0].contains(x, y), inside);
}

void TestKeyTable::noPixelBelongsToTwoKeys()
{
    for (int y = -1; y < 760; ++y) {
        for (int x = -1; x < 160; ++x) {
            int hits = 0;
            for (const auto &key : KeyTable::kKeys)
                hits += key.contains(x, y) ? 1 : 0;
            if (hits > 1)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) lies in %3 keys").arg(x).arg(y).arg(hits)));
        }
    }
}

void TestKeyTable::everyKeyIsOnTheVisiblePart()
{
    // The panel shows picture columns 0..150 and rows 0..728; a key beyond them could not be clicked.
    for (const auto &key : KeyTable::kKeys) {
        QVERIFY2(key.xLow >= -1 && key.xHigh <= 151 && key.yLow >= -1 && key.yHigh <= 729,
                 key.name.data());
        QVERIFY2(key.xHigh - key.xLow >= 2 && key.yHigh - key.yLow >= 2, key.name.data());
    }
}

void TestKeyTable::codesAreSpaceAndTwoUpperHexDigits()
{
    static const QRegularExpression format(QStringLiteral("^ [0-9A-F]{2}$"));
    QSet<QString> seen;
    for (const auto &key : KeyTable::kKeys) {
        const QString code = QString::fromLatin1(key.code.data(), key.code.size());
        QVERIFY2(format.match(code).hasMatch(), key.name.data());
        QVERIFY2(!seen.contains(code), key.name.data());
        seen.insert(code);
    }
}

QTEST_APPLESS_MAIN(TestKeyTable)
#include "tst_keytable.moc"
