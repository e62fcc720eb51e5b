// Repaint cost of the whole window: each round grabs both tab pages (QWidget::grab paints the page
// and every control on it into a pixmap, as an expose of the whole window would), and the median
// round is reported. The window is a WindowFixture, shown on the offscreen platform, with the network
// panel visible so that every control is painted.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_paint [rounds=500] [folder to save the two grabs in]
#include "windowfixture.h"
#include "../stats.h"

#include "widgets/pagecontrol.h"
#include "widgets/roundedpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    WindowFixture fixture;
    MainWindow &w = fixture.create();
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    networkPanel(w)->show();
    hostEdit(w)->show();
    const QList<QWidget *> pages = {setupPage(w), remotePage(w)};

    // Warm-up: glyph caches, cached panel and gradient pixmaps, as after the first expose.
    for (int i = 0; i < 20; ++i) {
        for (QWidget *page : pages)
            page->grab();
    }

    std::vector<double> perRound, perPage[2];
    perRound.reserve(rounds);
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        double round = 0;
        for (int p = 0; p < 2; ++p) {
            timer.start();
            const QPixmap shot = pages[p]->grab();
            const double ms = timer.nsecsElapsed() / 1e6;
            perPage[p].push_back(ms);
            round += ms;
            Q_UNUSED(shot);
        }
        perRound.push_back(round);
    }

    if (argc > 2) {
        pages[0]->grab().save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/setup.png"));
        pages[1]->grab().save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/rc.png"));
    }
    std::printf("paint: %d rounds, both pages grabbed per round\n", rounds);
    std::printf("  whole window  median %.3f ms   p90 %.3f ms   min %.3f ms\n", percentile(perRound, 0.5),
                percentile(perRound, 0.9), percentile(perRound, 0.0));
    std::printf("  Setup page    median %.3f ms\n", percentile(perPage[0], 0.5));
    std::printf("  R.C. page     median %.3f ms\n", percentile(perPage[1], 0.5));
    std::printf("  goal: whole window median <= 2 ms\n");
    return 0;
}
