#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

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

// The bytes of the remote picture as stored in the program.
QByteArray remotePictureFile();

// The remote picture, decoded once and shared; a null image when the stored file is damaged.
// Thread-safe.
QImage remotePicture();

} // namespace PictureDecoder
