#include "picturedecoder.h"

#include <QFile>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <jpeglib.h>

namespace PictureDecoder {

namespace {

// libjpeg's own error manager prints and calls exit(); ours jumps back to the decoder instead.
struct ErrorManager
{
    jpeg_error_mgr pub; // first, so that libjpeg's pointer to it is also a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings mean the data is damaged (libjpeg pads a truncated file with grey and goes on); they are
// counted and the first one kept, so decode() can refuse the picture. Trace messages are dropped.
void emitMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel >= 0)
        return;
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (cinfo->err->num_warnings++ == 0)
        (*cinfo->err->format_message)(cinfo, err->message);
}

void outputMessage(j_common_ptr) {}

// Everything with a destructor lives in the caller: a longjmp back into this function skips no
// C++ object, and the objects it writes after setjmp (*out, cinfo) are reached only through
// pointers that do not change.
bool runDecoder(jpeg_decompress_struct *cinfo, ErrorManager *err, const unsigned char *data,
                unsigned long size, QImage *out)
{
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = errorExit;
    err->pub.emit_message = emitMessage;
    err->pub.output_message = outputMessage;
    err->message[0] = '\0';
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    *out = QImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                  QImage::Format_RGB888);
    if (out->isNull() || cinfo->output_components != 3) {
        std::snprintf(err->message, sizeof err->message, "Picture of %ux%u pixels cannot be held",
                      cinfo->output_width, cinfo->output_height);
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    const bool clean = err->pub.num_warnings == 0;
    jpeg_destroy_decompress(cinfo);
    return clean;
}

} // namespace

Result decode(const QByteArray &jpeg)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    QImage image;
    const bool ok = runDecoder(&cinfo, &err, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), &image);
    if (!ok)
        return {QImage(), QString::fromLocal8Bit(err.message)};
    return {image, QString()};
}

QByteArray remotePictureFile()
{
    QFile file(QStringLiteral(":/remote/remote.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage remotePicture()
{
    // Decoded once, by whichever thread asks first: the program asks on its start-up thread, and
    // the window then shares those pixels. A local static is initialised exactly once, the other
    // threads waiting for it.
    static const QImage picture = decode(remotePictureFile()).image;
    return picture;
}

} // namespace PictureDecoder
