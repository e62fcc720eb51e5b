// Decoding the remote picture: the built-in JPEG read from the resource and decoded with libjpeg
// into a QImage (PictureDecoder::remotePicture()). The program does this work once at start-up to
// check the picture, and again, band by band, whenever the picture is painted. Then the same for the
// picture drawn at twice the resolution, which only scaled screens decode.
// The first run is reported on its own (cold caches), then the median of the runs that follow.
//
//   <build>/bench/bench_decode [runs=200]
#include "remote/picturedecoder.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    const auto measure = [] {
        const auto t0 = Clock::now();
        const QImage image = PictureDecoder::remotePicture();
        const auto t1 = Clock::now();
        if (image.size() != PictureDecoder::kRemotePictureSize)
            std::fprintf(stderr, "picture did not decode\n");
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };

    const double first = measure();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(measure());
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("remote picture 153x754: resource + libjpeg decode into a QImage\n");
    std::printf("  first %.3f ms   median %.3f ms over %d runs   min %.3f ms   max %.3f ms   (goal: median <= 5 ms)\n",
                first, median, runs, ms.front(), ms.back());

    // The picture at twice the resolution costs nothing at 100 %: it is neither read nor checked
    // there. On a scaled screen its check comes once, at the first paint, and each paint of the
    // whole page decodes it band by band.
    const QByteArray sharp = PictureDecoder::remotePictureFile(PictureDecoder::kSharpScale);
    const auto paintDecode = [&sharp] {
        const auto t0 = Clock::now();
        int rows = 0;
        PictureDecoder::decodeBands(sharp, PictureDecoder::kBandHeight,
                                    [&rows](int, const QImage &band) {
                                        rows += band.height();
                                        return true;
                                    },
                                    PictureDecoder::kSharpScale);
        if (rows != PictureDecoder::kRemotePictureSize.height() * PictureDecoder::kSharpScale)
            std::fprintf(stderr, "2x picture did not decode\n");
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    std::vector<double> sharpMs;
    for (int i = 0; i < runs; ++i)
        sharpMs.push_back(paintDecode());
    std::sort(sharpMs.begin(), sharpMs.end());
    std::printf("remote picture 306x1508 (200 %% and other scaled screens): libjpeg decode band by band, as painted\n");
    const double sharpMedian = sharpMs[sharpMs.size() / 2];
    std::printf("  median %.3f ms over %d runs   min %.3f ms   max %.3f ms   (%.1f times the 153x754 decode)\n",
                sharpMedian, runs, sharpMs.front(), sharpMs.back(), sharpMedian / median);
    return median <= 5.0 ? 0 : 3;
}
