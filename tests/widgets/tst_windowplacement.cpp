// A saved window position is kept while the window can be reached, else moved to the primary screen.
#include "widgets/windowplacement.h"

#include <QTest>

// Each row pairs a saved position and a list of screens with the position that must come back.
// reachable_data() fills the table, and Qt Test then runs reachable() once per row, fetching the
// columns by name. The window size, 159 x 757, and the preferred place, (940, 50), are fixed in
// the call, so the expected values depend on both.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void reachable_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("expected");
        const QRect primary(0, 0, 1920, 1080);
        const QRect left(-1280, 0, 1280, 1024); // a monitor to the left of the primary
        const QList<QRect> one{primary};
        const QList<QRect> two{primary, left};
        QTest::newRow("on the primary") << QPoint(940, 50) << one << QPoint(940, 50);
        QTest::newRow("on the screen to the left") << QPoint(-1000, 200) << two << QPoint(-1000, 200);
        QTest::newRow("left screen unplugged") << QPoint(-1000, 200) << one << QPoint(940, 50);
        QTest::newRow("far below every screen") << QPoint(10, 30000) << two << QPoint(940, 50);
        // A left edge at 1880 leaves columns 1880 to 1919 on the screen, exactly 40. One pixel
        // further right leaves 39, and the next row expects the preferred place instead.
        QTest::newRow("40 pixels of the top strip showing") << QPoint(1880, 100) << one << QPoint(1880, 100);
        QTest::newRow("39 pixels showing") << QPoint(1881, 100) << one << QPoint(940, 50);
        QTest::newRow("40 rows showing at the bottom") << QPoint(100, 1040) << one << QPoint(100, 1040);
        QTest::newRow("title above the screen") << QPoint(100, -1) << one << QPoint(940, 50);
        QTest::newRow("across the gap between two screens") << QPoint(-60, 0) << two << QPoint(-60, 0);
        // A primary too small for the preferred place: as far as it goes, still whole.
        QTest::newRow("small primary") << QPoint(5000, 5000) << QList<QRect>{QRect(0, 0, 800, 600)} << QPoint(641, 0);
        // The first screen listed counts as the primary. The preferred x of 940 lies left of it
        // and is raised to 1920; y is capped at 768 - 757 = 11.
        QTest::newRow("primary not at the origin") << QPoint(-5000, 0) << QList<QRect>{QRect(1920, 0, 1024, 768), primary}
                                                   << QPoint(1920, 11);
        QTest::newRow("no screen known") << QPoint(-5000, 0) << QList<QRect>{} << QPoint(-5000, 0);
    }
    void reachable()
    {
        QFETCH(QPoint, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::reachable(saved, QSize(159, 757), screens, QPoint(940, 50)), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
