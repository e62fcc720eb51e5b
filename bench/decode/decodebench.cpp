// Decoding the remote picture: the built-in JPEG read from the resource and decoded with libjpeg
// into a QImage (PictureDecoder::remotePicture()). The program does this work once at start-up to
// check the picture, and again, band by band, whenever the picture is painted.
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
    return median <= 5.0 ? 0 : 3;
}
