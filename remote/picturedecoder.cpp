#include "picturedecoder.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>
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

// Where decoded rows go, in the target's pixel layout. begin() is told the picture's size and may
// refuse it; row() gives the memory for one row; rowDone() is called once that row is written and
// returns false to stop.
class RowTarget
{
public:
    virtual J_COLOR_SPACE layout() const = 0;
    virtual int bytesPerPixel() const = 0;
    virtual bool begin(int width, int height) = 0;
    virtual unsigned char *row(int y) = 0;
    virtual bool rowDone(int y) = 0;

protected:
    ~RowTarget() = default;
};

// Everything with a destructor lives in the caller or behind the target: a longjmp back into this
// function skips no C++ object (libjpeg jumps only from its own calls, never from the target's),
// and cinfo and target are reached only through pointers that do not change.
bool runDecoder(jpeg_decompress_struct *cinfo, ErrorManager *err, const unsigned char *data,
                unsigned long size, RowTarget *target)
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
    cinfo->out_color_space = target->layout();
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != target->bytesPerPixel()
        || !target->begin(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height))) {
        std::snprintf(err->message, sizeof err->message, "Picture of %ux%u pixels cannot be held",
                      cinfo->output_width, cinfo->output_height);
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        JSAMPROW row = target->row(y);
        jpeg_read_scanlines(cinfo, &row, 1);
        if (!target->rowDone(y)) {
            // Stopped by the receiver: what it took was fine so far, the rest goes unchecked.
            const bool clean = err->pub.num_warnings == 0;
            jpeg_destroy_decompress(cinfo);
            return clean;
        }
    }
    jpeg_finish_decompress(cinfo);
    const bool clean = err->pub.num_warnings == 0;
    jpeg_destroy_decompress(cinfo);
    return clean;
}

QString run(const QByteArray &jpeg, RowTarget &target)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    const bool ok = runDecoder(&cinfo, &err, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), &target);
    if (ok)
        return {};
    return err.message[0] ? QString::fromLocal8Bit(err.message) : QStringLiteral("Damaged picture");
}

class WholeImage final : public RowTarget
{
public:
    QImage image;

    J_COLOR_SPACE layout() const override { return JCS_RGB; }
    int bytesPerPixel() const override { return 3; }
    bool begin(int width, int height) override
    {
        image = QImage(width, height, QImage::Format_RGB888);
        return !image.isNull();
    }
    unsigned char *row(int y) override { return image.scanLine(y); }
    bool rowDone(int) override { return true; }
};

class Bands final : public RowTarget
{
public:
    Bands(int bandHeight, const BandSink &sink, qreal pixelRatio)
        : m_bandHeight(std::max(1, bandHeight))
        , m_sink(sink)
        , m_pixelRatio(pixelRatio)
    {
    }

    // Straight into the layout of Format_RGB32, which a painter copies without converting: bands
    // are decoded at every paint.
    J_COLOR_SPACE layout() const override
    {
        return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
    int bytesPerPixel() const override { return 4; }
    bool begin(int width, int height) override
    {
        m_height = height;
        m_band = QImage(width, std::min(m_bandHeight, height), QImage::Format_RGB32);
        m_band.setDevicePixelRatio(m_pixelRatio);
        return !m_band.isNull();
    }
    unsigned char *row(int y) override { return m_band.scanLine(y % m_bandHeight); }
    bool rowDone(int y) override
    {
        const int inBand = y % m_bandHeight + 1;
        if (inBand < m_bandHeight && y + 1 < m_height)
            return true;
        const int top = y + 1 - inBand;
        // The last band may be shorter: the receiver gets a view of its rows only.
        if (inBand == m_band.height())
            return m_sink(top, m_band);
        QImage last(m_band.constBits(), m_band.width(), inBand, m_band.bytesPerLine(), QImage::Format_RGB32);
        last.setDevicePixelRatio(m_pixelRatio);
        return m_sink(top, last);
    }

private:
    int m_bandHeight;
    const BandSink &m_sink;
    qreal m_pixelRatio;
    int m_height = 0;
    QImage m_band;
};

} // namespace

Result decode(const QByteArray &jpeg)
{
    WholeImage target;
    const QString error = run(jpeg, target);
    if (!error.isEmpty())
        return {QImage(), error};
    return {target.image, QString()};
}

QString decodeBands(const QByteArray &jpeg, int bandHeight, const BandSink &sink, qreal pixelRatio)
{
    Bands target(bandHeight, sink, pixelRatio);
    return run(jpeg, target);
}

QByteArray remotePictureFile(int scale)
{
    if (scale != 1 && scale != kSharpScale)
        return {};
    QFile file(scale == 1 ? QStringLiteral(":/remote/remote.jpg") : QStringLiteral(":/remote/remote@2x.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage remotePicture(int scale)
{
    return decode(remotePictureFile(scale)).image;
}

namespace {

QByteArray checked(int scale)
{
    const QByteArray file = remotePictureFile(scale);
    const QString error = decodeBands(file, kBandHeight, [](int, const QImage &) { return true; });
    return error.isEmpty() ? file : QByteArray();
}

} // namespace

QByteArray checkedRemotePicture(int scale)
{
    // Each checked once, by whichever thread asks first (the program asks for the normal one on its
    // start-up thread, for the sharper one at its first paint on a scaled screen); a local static
    // is initialised exactly once, other threads waiting for it.
    if (scale == kSharpScale) {
        static const QByteArray sharp = checked(kSharpScale);
        return sharp;
    }
    static const QByteArray normal = checked(1);
    return scale == 1 ? normal : QByteArray();
}

} // namespace PictureDecoder
