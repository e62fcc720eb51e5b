#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Decoding the remote picture with libjpeg, and the picture itself (built into the program).
namespace PictureDecoder {

inline constexpr QSize kRemotePictureSize{153, 754};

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
// that stops early leaves the rest unchecked.
QString decodeBands(const QByteArray &jpeg, int bandHeight, const BandSink &sink);

// The bytes of the remote picture as stored in the program.
QByteArray remotePictureFile();

// The remote picture, decoded whole; a null image when the stored file is damaged.
QImage remotePicture();

// The stored remote picture once a full decode has found it clean, else nothing. Checked once, by
// whichever thread asks first; thread-safe.
QByteArray checkedRemotePicture();

} // namespace PictureDecoder
