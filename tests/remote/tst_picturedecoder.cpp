// The remote picture: how it is stored, what it shows, and decoding damaged JPEG data.
#include "remote/keytable.h"
#include "remote/picturedecoder.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>

namespace {

// The fields start at zero, so a file in which no frame header is found gives marker 0 and fails
// the comparison with 0xC0.
struct FrameHeader
{
    int marker = 0; // 0xC0 baseline, 0xC2 progressive, ...
    int precision = 0;
    int height = 0;
    int width = 0;
    int components = 0;
};

// The start-of-frame segment of a JPEG file, read by hand so the test does not trust the decoder.
FrameHeader frameHeader(const QByteArray &jpeg)
{
    // Reading past the end gives 0, so a header that is cut short yields zeros instead of an
    // access out of range.
    const auto byte = [&](qsizetype i) { return i < jpeg.size() ? static_cast<uchar>(jpeg[i]) : 0; };
    // The two-byte start marker is skipped unchecked; storedAsBaselineEightBitColour() tests it
    // separately.
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && byte(i) == 0xFF) {
        const int marker = byte(i + 1);
        // The big-endian length counts its own two bytes but not the marker's, hence the step of 2
        // + length: with bytes 00 10 at i = 2, the next segment starts at 2 + 2 + 16 = 20.
        const int length = byte(i + 2) << 8 | byte(i + 3);
        // 0xC4, 0xC8 and 0xCC lie in the same range but start no frame: they are the Huffman
        // tables, a reserved code and the arithmetic coding conditions.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {marker, byte(i + 4), byte(i + 5) << 8 | byte(i + 6), byte(i + 7) << 8 | byte(i + 8), byte(i + 9)};
        i += 2 + length;
    }
    return {};
}

// Offset of the first byte after the start-of-scan header: where the entropy-coded data begins.
qsizetype scanData(const QByteArray &jpeg)
{
    // The scan header's length includes its own two bytes. With three components it is 6 + 2 x 3 =
    // 12, so the data begins 14 bytes after the marker's offset. Without a marker the result is
    // -1.
    const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    return sos < 0 ? -1 : sos + 2 + (static_cast<uchar>(jpeg[sos + 2]) << 8 | static_cast<uchar>(jpeg[sos + 3]));
}

// Averages a 3 x 3 square, so that one noisy pixel does not decide a comparison. The point must
// lie at least one pixel inside the image, as pixel() needs valid coordinates.
QRgb meanAround(const QImage &image, int x, int y)
{
    int r = 0, g = 0, b = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb c = image.pixel(x + dx, y + dy);
            r += qRed(c), g += qGreen(c), b += qBlue(c);
        }
    return qRgb(r / 9, g / 9, b / 9);
}

// The largest difference in one channel, not the sum: (10, 10, 10) and (50, 12, 10) are 40 apart.
// Alpha is ignored.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row that the partner adds.
class TestPictureDecoder : public QObject
{
    Q_OBJECT
private slots:
    void storedAsBaselineEightBitColour_data();
    void storedAsBaselineEightBitColour();
    void sharperPictureIsTheSameDrawing();
    void bandsCarryTheirPixelRatio();
    void onlyTheTwoScalesAreStored();
    void decodesToItsNaturalSize();
    void everyKeyStandsOutFromTheBody();
    void damagedDataGivesAnError_data();
    void damagedDataGivesAnError();
    void bandsMakeUpTheWholePicture_data();
    void bandsMakeUpTheWholePicture();
    void stoppingEarlyEndsTheBands();
    void damagedDataFailsTheCheck_data();
    void damagedDataFailsTheCheck();

private:
    // Loaded once, when the test object is made, and only read afterwards; the damaged variants
    // are built from a separate copy.
    QByteArray m_file = PictureDecoder::remotePictureFile();
};

void TestPictureDecoder::storedAsBaselineEightBitColour_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("normal") << 1;
    QTest::newRow("twice the resolution") << PictureDecoder::kSharpScale;
}

void TestPictureDecoder::storedAsBaselineEightBitColour()
{
    QFETCH(int, scale);
    const QByteArray file = PictureDecoder::remotePictureFile(scale);
    QVERIFY(file.startsWith(QByteArray("\xFF\xD8", 2)));
    const FrameHeader h = frameHeader(file);
    // Only 0xC0 passes: frameHeader() also reports progressive and other frame types, which then
    // fail here.
    QCOMPARE(h.marker, 0xC0);
    QCOMPARE(h.precision, 8);
    QCOMPARE(h.components, 3);
    QCOMPARE(QSize(h.width, h.height), PictureDecoder::kRemotePictureSize * scale);
    // The checked accessor must accept the stored file and hand back the very same bytes.
    QCOMPARE(PictureDecoder::checkedRemotePicture(scale), file);
}

void TestPictureDecoder::sharperPictureIsTheSameDrawing()
{
    // The same remote, keys where the key table has them: reduced to the normal size it is the
    // normal picture but for the finer detail, and every key stands out at its doubled place.
    const QImage normal = PictureDecoder::remotePicture().convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to one pixel format before their pixels are compared.
    const QImage sharp = PictureDecoder::remotePicture(PictureDecoder::kSharpScale).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(sharp.size(), normal.size() * PictureDecoder::kSharpScale);
    // The sizes were just found to be exact multiples, so ignoring the aspect ratio distorts
    // nothing. Smooth scaling blends neighbouring pixels, which evens out the finer detail.
    const QImage reduced = sharp.scaled(normal.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            sum += distance(normal.pixel(x, y), reduced.pixel(x, y));
    const double mean = sum / (normal.width() * normal.height());
    // The mean is on the 0 to 255 scale of distance(). Averaging over the whole picture tolerates
    // large differences at single edges, but not a shifted or different drawing.
    QVERIFY2(mean < 6, qPrintable(QString::number(mean)));
    // The bare spot that everyKeyStandsOutFromTheBody() uses, (50, 434), with both coordinates
    // doubled.
    const QRgb body = meanAround(sharp, 100, 868);
    QVERIFY2(qGray(body) < 48, "the body is not black there");
    for (const auto &key : KeyTable::kKeys) {
        // The centre at normal size is (low + high) / 2, so at double size it is just the sum.
        // This also avoids rounding: 40 and 61 give 101, not 2 x 50.
        const QRgb centre = meanAround(sharp, key.xLow + key.xHigh, key.yLow + key.yHigh);
        QVERIFY2(distance(centre, body) >= 40, key.id.data());
    }
}

void TestPictureDecoder::bandsCarryTheirPixelRatio()
{
    // Its last band is shorter (1508 = 47 x 32 + 4): it carries the ratio too.
    const QByteArray sharp = PictureDecoder::remotePictureFile(PictureDecoder::kSharpScale);
    QList<qreal> ratios;
    int rows = 0;
    const QString error = PictureDecoder::decodeBands(sharp, PictureDecoder::kBandHeight,
                                                      [&](int, const QImage &band) {
                                                          ratios.append(band.devicePixelRatio());
                                                          rows += band.height();
                                                          return true;
                                                      },
                                                      PictureDecoder::kSharpScale);
    QVERIFY(error.isEmpty());
    // height() counts stored pixels whatever the pixel ratio is, so the sum is the full 1508 rows
    // and not 754.
    QCOMPARE(rows, 1508);
    // Comparing with a list of 48 equal values checks the number of bands and the ratio of each
    // one together.
    QCOMPARE(ratios, QList<qreal>(48, qreal(PictureDecoder::kSharpScale)));
}

void TestPictureDecoder::onlyTheTwoScalesAreStored()
{
    // An unknown scale must give empty data, not the nearest stored picture.
    for (const int scale : {0, 3, -1}) {
        QVERIFY(PictureDecoder::remotePictureFile(scale).isEmpty());
        QVERIFY(PictureDecoder::checkedRemotePicture(scale).isEmpty());
    }
}

void TestPictureDecoder::decodesToItsNaturalSize()
{
    const PictureDecoder::Result result = PictureDecoder::decode(m_file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.image.size(), PictureDecoder::kRemotePictureSize);
    // Guards against a decode that keeps the brightness but loses the colour.
    QVERIFY(!result.image.isGrayscale());
}

void TestPictureDecoder::everyKeyStandsOutFromTheBody()
{
    const QImage image = PictureDecoder::remotePicture();
    QVERIFY(!image.isNull());
    // Bare black body between the first two digit rows.
    const QRgb body = meanAround(image, 50, 434);
    QVERIFY2(qGray(body) < 48, "the body is not black there");
    for (const auto &key : KeyTable::kKeys) {
        const int x = (key.xLow + key.xHigh) / 2;
        const int y = (key.yLow + key.yHigh) / 2;
        const QRgb centre = meanAround(image, x, y);
        // A difference of 40 in a single channel is enough, so a coloured key may be as dark as
        // the body in the other two.
        QVERIFY2(distance(centre, body) >= 40,
                 qPrintable(QStringLiteral("key %1 at (%2, %3) looks like the body")
                                .arg(QLatin1String(key.name.data(), key.name.size()))
                                .arg(x)
                                .arg(y)));
    }
}

// Each damaged row changes its own copy of the file, so damage does not add up from row to row.
// damagedDataFailsTheCheck_data() reuses the whole table.
void TestPictureDecoder::damagedDataGivesAnError_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray file = PictureDecoder::remotePictureFile();
    const qsizetype scan = scanData(file);
    // The offsets below build on scan, so the table is not filled when no scan is found.
    QVERIFY(scan > 0);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("start marker only") << file.left(2);
    QTest::newRow("cut in the tables") << file.left(100);
    QTest::newRow("headers without scan data") << file.left(scan);
    // Half of the entropy-coded data remains, so the headers are intact and the damage shows only
    // once decoding is under way.
    QTest::newRow("cut in the scan data") << file.left(scan + (file.size() - scan) / 2);
    // Even with all the scan data present, a file without its end marker has to be refused.
    QTest::newRow("end marker missing") << file.left(file.size() - 2);

    QByteArray precision = file;
    const qsizetype sof = file.indexOf(QByteArray("\xFF\xC0", 2));
    // Marker and length take two bytes each, so the precision is at offset 4, the height at 5 and
    // 6, and the width at 7 and 8.
    precision[sof + 4] = 12;
    QTest::newRow("12-bit precision claimed") << precision;

    QByteArray zeroWidth = file;
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;
    QTest::newRow("zero width") << zeroWidth;

    QByteArray huffman = file;
    const qsizetype dht = file.indexOf(QByteArray("\xFF\xC4", 2));
    // The 16 code counts follow the marker, the length and one byte of table class and number. Set
    // to 255 each, they claim 4080 codes, where a table can have no more than 256.
    for (qsizetype i = dht + 5; i < dht + 21; ++i)
        huffman[i] = char(0xFF); // code counts far beyond what 16 bits can hold
    QTest::newRow("bogus Huffman table") << huffman;

    QByteArray markers = file;
    // Writes 30 markers back to back. As i / 2 grows by one each step, their numbers run through 0
    // to 7 in turn.
    for (qsizetype i = scan + 200; i < scan + 260; i += 2) {
        markers[i] = char(0xFF);
        markers[i + 1] = char(0xD0 + (i / 2) % 8);
    }
    QTest::newRow("restart markers in the scan") << markers;

    QByteArray flipped = file;
    // The fixed seed makes every run flip the same bits, so a failure can be repeated.
    QRandomGenerator flips(4711);
    for (int n = 0; n < 40; ++n) {
        // The bound keeps the last two bytes, the end marker, out of reach: the highest index is
        // size - 3.
        const qsizetype i = scan + flips.bounded(file.size() - scan - 2);
        // Leaves 0xFF and the byte after it alone, so existing markers and stuffed bytes survive.
        // Such a pick is dropped, so there may be fewer than 40 flips.
        if (static_cast<uchar>(flipped[i]) != 0xFF && static_cast<uchar>(flipped[i - 1]) != 0xFF)
            flipped[i] = char(flipped[i] ^ (1 << flips.bounded(8)));
    }
    QTest::newRow("bits flipped in the scan") << flipped;

    QByteArray noise(20000, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    // The same noise again, but now the first two bytes alone cannot give it away.
    QTest::newRow("random bytes after a start marker") << (QByteArray("\xFF\xD8", 2) + noise);

    // A valid image in another format: only JPEG data may be accepted.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    QTest::newRow("png file") << png;
}

void TestPictureDecoder::damagedDataGivesAnError()
{
    QFETCH(QByteArray, data);
    const PictureDecoder::Result result = PictureDecoder::decode(data);
    QVERIFY(!result.ok());
    // A failed decode hands out no partial picture, not even when the data broke off halfway
    // through the scan.
    QVERIFY(result.image.isNull());
    QVERIFY(!result.error.isEmpty());
}

void TestPictureDecoder::bandsMakeUpTheWholePicture_data()
{
    QTest::addColumn<int>("bandHeight");
    QTest::newRow("one row") << 1;
    QTest::newRow("uneven last band") << 7; // 754 = 107 x 7 + 5
    QTest::newRow("the program's") << PictureDecoder::kBandHeight;
    QTest::newRow("the whole height") << PictureDecoder::kRemotePictureSize.height();
    // 1000 is more than the 754 rows there are, so a single band has to cover just those.
    QTest::newRow("taller than the picture") << 1000;
}

void TestPictureDecoder::bandsMakeUpTheWholePicture()
{
    QFETCH(int, bandHeight);
    const QImage whole = PictureDecoder::decode(m_file).image.convertToFormat(QImage::Format_RGB32);
    QImage joined(whole.size(), QImage::Format_RGB32);
    // Magenta marks rows that no band has filled, so a gap shows up in the final comparison.
    joined.fill(Qt::magenta);
    int next = 0;
    // Returning false ends the decoding without an error, as stoppingEarlyEndsTheBands() shows. A
    // band refused midway is therefore noticed because next stays short of the full height.
    const QString error = PictureDecoder::decodeBands(m_file, bandHeight, [&](int top, const QImage &band) {
        // In order, without gaps or overlaps, each band as tall as asked but the last.
        if (top != next || band.width() != whole.width() || band.format() != QImage::Format_RGB32)
            return false;
        next = top + band.height();
        // Copying line by line keeps the result independent of how each image pads its lines; the
        // 4 is the size of an RGB32 pixel.
        for (int y = 0; y < band.height(); ++y)
            std::memcpy(joined.scanLine(top + y), band.constScanLine(y), size_t(band.width()) * 4);
        return true;
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(next, whole.height());
    QCOMPARE(joined, whole);
}

void TestPictureDecoder::stoppingEarlyEndsTheBands()
{
    int calls = 0;
    // The callback answers true, true, false. Bands of 10 rows would make 76 calls for 754 rows,
    // so a count of 3 proves the stop, and stopping by choice is no error.
    const QString error = PictureDecoder::decodeBands(m_file, 10, [&](int, const QImage &) { return ++calls < 3; });
    QVERIFY(error.isEmpty());
    QCOMPARE(calls, 3);
}

void TestPictureDecoder::damagedDataFailsTheCheck_data()
{
    damagedDataGivesAnError_data();
}

void TestPictureDecoder::damagedDataFailsTheCheck()
{
    // Band by band, damage is found as in a whole decode, also where rows were delivered first.
    QFETCH(QByteArray, data);
    // The callback accepts every band, because an early stop would end without an error and hide
    // damage further on.
    const QString error = PictureDecoder::decodeBands(data, PictureDecoder::kBandHeight, [](int, const QImage &) { return true; });
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
