#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Decoding the remote picture with libjpeg, and the picture itself (built into the program).
namespace PictureDecoder {

inline constexpr QSize kRemotePictureSize{153, 754};
// The remote is also stored drawn at twice the resolution (306 x 1508), for screens that show more
// than one pixel per logical pixel; the window stays 153 x 754 logical pixels either way.
inline constexpr int kSharpScale = 2;

struct Result
{
    QImage image; // RGB888; null when decoding failed
    QString error;

    bool ok() const { return !image.isNull(); }
};

// Decodes a JPEG file held in memory. Anything libjpeg finds wrong, including the warnings it would
// otherwise decode past (a truncated file, corrupt entropy data), gives an error and a null image.
// Never exits the process, never prints.
Result decode(const QByteArray &jpeg);

// Receives a picture a band of rows at a time, top to bottom: `band` (RGB32) holds the picture's
// rows from `top` on and is valid only during the call. Returning false stops the decoding.
using BandSink = std::function<bool(int top, const QImage &band)>;

// Rows per band where the program decodes band by band: about 15 KiB of pixels for the remote.
inline constexpr int kBandHeight = 32;

// Decodes like decode(), holding no more than one band of pixels at a time. Returns the error, or
// an empty text when every row came through clean; bands already delivered stay delivered. A sink
// that stops early leaves the rest unchecked. The bands carry `pixelRatio` as their device pixel
// ratio: a painter draws a band of a picture drawn at twice the resolution at half its pixel size.
QString decodeBands(const QByteArray &jpeg, int bandHeight, const BandSink &sink, qreal pixelRatio = 1);

// The bytes of the remote picture as stored in the program: `scale` 1, or kSharpScale for the
// sharper one. Any other scale: nothing.
QByteArray remotePictureFile(int scale = 1);

// The remote picture, decoded whole; a null image when the stored file is damaged.
QImage remotePicture(int scale = 1);

// The stored remote picture once a full decode has found it clean, else nothing. Each scale is
// checked once, by whichever thread first asks for it (the sharper one only where it is shown);
// thread-safe.
QByteArray checkedRemotePicture(int scale = 1);

} // namespace PictureDecoder
