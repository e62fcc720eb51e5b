#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTest>

#include <cstdlib>
#include <cstring>

// Runs a whole widget test at one scale, as a screen scaled by the system: "-scale 2" on the
// command line for 200 %. The scale must be set before the application exists, so the test's own
// main() hands over here; `scale` keeps the value for the test to compare with.
template<typename Test>
int runScaledTest(int argc, char *argv[], qreal &scale)
{
    QList<char *> args(argv, argv + argc);
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (std::strcmp(args[i], "-scale") == 0) {
            scale = std::atof(args[i + 1]);
            args.remove(i, 2);
            break;
        }
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    int count = int(args.size());
    QApplication app(count, args.data());
    Test test;
    return QTest::qExec(&test, count, args.data());
}
