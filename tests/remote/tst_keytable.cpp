// The key table as a hit test: exclusive bounds, no shared pixels, codes in the command format; its
// names for the command line and the screen reader, and its keyboard column.
#include "remote/keytable.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Checks the constant table KeyTable::kKeys from the sides its users rely on: hit testing by
// pixel, codes, ids, spoken labels and keyboard keys. Some tests walk the whole table to prove a
// rule for each row, such as no shared pixel or no repeated code; others probe contains(),
// findById() and findByKeyboard() with single values. Both lookups return a pointer into the
// table, or null when nothing matches. The row order matters too, because several tests name keys
// by their index.
class TestKeyTable : public QObject
{
    Q_OBJECT
private slots:
    void boundsAreExclusive_data();
    void boundsAreExclusive();
    void noPixelBelongsToTwoKeys();
    void everyKeyIsOnTheVisiblePart();
    void codesAreSpaceAndTwoUpperHexDigits();
    void idsAreTheCommandLineNames();
    void findById_data();
    void findById();
    void labelsAreDistinctWords();
    void keyboardKeys_data();
    void keyboardKeys();
    void noKeyboardKeyPressesTwoKeys();
};

void TestKeyTable::boundsAreExclusive_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // Digit 1: 11 < x < 36, 402 < y < 425.
    QTest::newRow("left bound") << 11 << 410 << false;
    // With both bounds exclusive, 11 and 36 leave columns 12 to 35, which is 24 columns; rows 403
    // to 424 follow in the same way from 402 and 425.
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
    // Row 0 has to stay digit 1, since the coordinates in the data table are that key's.
    QCOMPARE(KeyTable::kKeys[0].contains(x, y), inside);
}

void TestKeyTable::noPixelBelongsToTwoKeys()
{
    // Both loops start one pixel before the picture and run past its last visible row and column,
    // so they cover each position that everyKeyIsOnTheVisiblePart() allows a key to have.
    for (int y = -1; y < 760; ++y) {
        for (int x = -1; x < 160; ++x) {
            int hits = 0;
            for (const auto &key : KeyTable::kKeys)
                hits += key.contains(x, y) ? 1 : 0;
            // Neighbours may have overlapping bounds without sharing a pixel: a key with xLow 35
            // begins at column 36, while digit 1 with xHigh 36 ends at column 35.
            if (hits > 1)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) lies in %3 keys").arg(x).arg(y).arg(hits)));
        }
    }
}

void TestKeyTable::everyKeyIsOnTheVisiblePart()
{
    // The panel shows picture columns 0..150 and rows 0..728; a key beyond them could not be clicked.
    for (const auto &key : KeyTable::kKeys) {
        // The limits lie one outside the picture because bounds are exclusive: xLow -1 makes
        // column 0 the first one inside, and xHigh 151 makes column 150 the last.
        QVERIFY2(key.xLow >= -1 && key.xHigh <= 151 && key.yLow >= -1 && key.yHigh <= 729,
                 key.name.data());
        // A difference of 2 leaves exactly one pixel, as 11 and 13 leave 12; a difference of 1
        // would leave a key that cannot be hit.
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
        // Two rows with one code would be two buttons sending the same key, so a repeat fails even
        // if its format is right.
        QVERIFY2(!seen.contains(code), key.name.data());
        seen.insert(code);
    }
}

void TestKeyTable::idsAreTheCommandLineNames()
{
    // Scripts call the keys by these names: they are an interface, in the table's order.
    const QStringList expected = QStringLiteral(
        "digit-1 digit-2 digit-3 digit-4 digit-5 digit-6 digit-7 digit-8 digit-9 digit-0 energy-saving power input "
        "tv-radio ratio quick-menu menu guide up down left right ok return info av-mode volume-up volume-down "
        "programme-up programme-down favourite mute list quick-view red green yellow blue text t-option subtitle "
        "simplink").split(u' ');
    QStringList ids;
    for (const auto &key : KeyTable::kKeys)
        ids.append(QLatin1String(key.id.data(), key.id.size()));
    // Comparing whole lists catches a renamed, missing, added or moved key alike. A new key
    // therefore needs its name added at the same place in the expected list.
    QCOMPARE(ids, expected);
}

void TestKeyTable::findById_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("row"); // -1: no key
    QTest::newRow("first") << QByteArray("digit-1") << 0;
    // Rows count from 0 in table order, and the digits run 1 to 9 and then 0, so digit-0 is row 9
    // and not row 0.
    QTest::newRow("digit 0 after 9") << QByteArray("digit-0") << 9;
    QTest::newRow("volume up") << QByteArray("volume-up") << 26;
    QTest::newRow("last") << QByteArray("simplink") << 41;
    QTest::newRow("empty") << QByteArray() << -1;
    // From here on the rows show that the match is exact: whole id, same case, no trimming, and
    // neither the label nor the printed name is searched.
    QTest::newRow("a label, not an id") << QByteArray("Volume up") << -1;
    QTest::newRow("upper case") << QByteArray("POWER") << -1;
    QTest::newRow("trailing space") << QByteArray("power ") << -1;
    QTest::newRow("a prefix") << QByteArray("volume") << -1;
    QTest::newRow("printed name") << QByteArray("VOL +") << -1;
}

void TestKeyTable::findById()
{
    QFETCH(QByteArray, id);
    QFETCH(int, row);
    const KeyTable::Key *key = KeyTable::findById(std::string_view(id.constData(), size_t(id.size())));
    // The subtraction gives the row only because findById() points into kKeys itself; a pointer to
    // a copy of the key would make it meaningless. Null becomes -1.
    QCOMPARE(key ? int(key - KeyTable::kKeys.data()) : -1, row);
}

void TestKeyTable::labelsAreDistinctWords()
{
    // A screen reader speaks them: words, each key its own, no padding to trip over.
    QSet<QString> seen;
    for (const auto &key : KeyTable::kKeys) {
        const QString label = QString::fromUtf8(key.label.data(), qsizetype(key.label.size()));
        // The empty check has to come first, because label[0] may not be read on an empty string.
        QVERIFY2(!label.isEmpty() && label == label.trimmed() && label[0].isUpper(), key.id.data());
        QVERIFY2(!seen.contains(label), key.id.data());
        seen.insert(label);
    }
}

void TestKeyTable::keyboardKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<QByteArray>("id"); // empty: the keyboard key presses no remote key
    QTest::newRow("Up") << int(Qt::Key_Up) << QByteArray("up");
    QTest::newRow("Down") << int(Qt::Key_Down) << QByteArray("down");
    QTest::newRow("Left") << int(Qt::Key_Left) << QByteArray("left");
    QTest::newRow("Right") << int(Qt::Key_Right) << QByteArray("right");
    // Qt gives the main Return key and the keypad's Enter different codes, and both press ok. The
    // remote's own return key is on Backspace.
    QTest::newRow("Return") << int(Qt::Key_Return) << QByteArray("ok");
    QTest::newRow("Enter") << int(Qt::Key_Enter) << QByteArray("ok");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QByteArray("return");
    QTest::newRow("+") << int(Qt::Key_Plus) << QByteArray("volume-up");
    QTest::newRow("-") << int(Qt::Key_Minus) << QByteArray("volume-down");
    QTest::newRow("volume up media key") << int(Qt::Key_VolumeUp) << QByteArray("volume-up");
    QTest::newRow("volume down media key") << int(Qt::Key_VolumeDown) << QByteArray("volume-down");
    QTest::newRow("mute media key") << int(Qt::Key_VolumeMute) << QByteArray("mute");
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << QByteArray("programme-up");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QByteArray("programme-down");
    QTest::newRow("F1") << int(Qt::Key_F1) << QByteArray("red");
    QTest::newRow("F2") << int(Qt::Key_F2) << QByteArray("green");
    QTest::newRow("F3") << int(Qt::Key_F3) << QByteArray("yellow");
    QTest::newRow("F4") << int(Qt::Key_F4) << QByteArray("blue");
    QTest::newRow("digits tune channels") << int(Qt::Key_1) << QByteArray();
    QTest::newRow("no power key") << int(Qt::Key_PowerOff) << QByteArray();
    QTest::newRow("F5") << int(Qt::Key_F5) << QByteArray();
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QByteArray();
    QTest::newRow("= beside +") << int(Qt::Key_Equal) << QByteArray();
    // 0 fills the unused keyboard slots of the table, so a plain search for it would hit the first
    // key with a free slot. The lookup has to refuse it.
    QTest::newRow("no key code") << 0 << QByteArray();
    QTest::newRow("unknown key") << int(Qt::Key_unknown) << QByteArray();
}

void TestKeyTable::keyboardKeys()
{
    QFETCH(int, qtKey);
    QFETCH(QByteArray, id);
    const KeyTable::Key *key = KeyTable::findByKeyboard(qtKey);
    // A null result turns into an empty id, which is what the rows without a remote key expect.
    QCOMPARE(key ? QByteArray(key->id.data(), qsizetype(key->id.size())) : QByteArray(), id);
}

void TestKeyTable::noKeyboardKeyPressesTwoKeys()
{
    // Power and the digits have none; every key that has one names it for its tooltip.
    QSet<int> seen;
    for (const auto &key : KeyTable::kKeys) {
        // The first slot speaks for the whole key, so a key with a single keyboard code must have
        // it in slot 0, with zeros after it.
        const bool hasKeyboardKey = key.keyboard[0] != 0;
        QCOMPARE(hasKeyboardKey, !key.keyboardName.empty());
        for (const int qtKey : key.keyboard) {
            // Zeros recur across the table; without this skip the second unused slot would count
            // as a duplicate.
            if (qtKey == 0)
                continue;
            // The set spans all rows, so a code may appear once in the entire table. That is what
            // makes the answer of findByKeyboard() independent of row order.
            QVERIFY2(!seen.contains(qtKey), key.id.data());
            seen.insert(qtKey);
        }
    }
    // These lookups are dereferenced directly, so both ids must exist; idsAreTheCommandLineNames()
    // pins them.
    QVERIFY(!KeyTable::findById("power")->keyboard[0]);
    QVERIFY(!KeyTable::findById("digit-5")->keyboard[0]);
}

QTEST_APPLESS_MAIN(TestKeyTable)
#include "tst_keytable.moc"
