// Where an idle window's CPU time goes: the main window as the program builds it, idling for a
// while, optionally without the caret's blinking or without the channel-entry timer, so that
// run.sh can put each source of wake-ups side by side with the whole.
//   bench_idle_window <seconds> [noblink] [nochanneltimer] [focusonce] [digitsquiet] [trace] [percall] [bare]
// focusonce: the channel-entry tick gives the digits field the focus only when the window's focus
// is elsewhere (the tick's digits handling has nothing to do while idle, so it is left out);
// digitsquiet: the digits field, which is never seen, does not repaint (its caret still blinks);
// trace: also lists how many events of each type reached each object;
// percall: first times the channel-entry tick and its focus call, called back to back;
// bare: no main window, only an empty one with a 1 s timer that does nothing (the floor).
// Prints the focused control and the process's CPU time per minute of idling.
#include "app/mainwindow.h"
#include "app/remotepage.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QLineEdit>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Counts the events that reach each object while idling (with "trace").
class EventCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (counting)
            ++counts[QStringLiteral("%1 %2 \"%3\"")
                         .arg(int(event->type()), 3)
                         .arg(QString::fromLatin1(watched->metaObject()->className()), watched->objectName())];
        return false;
    }
    bool counting = false;
    QMap<QString, int> counts;
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args[1].toInt() : 60;
    if (args.contains(QStringLiteral("noblink")))
        QGuiApplication::styleHints()->setCursorFlashTime(0);

    if (args.contains(QStringLiteral("bare"))) {
        // The floor: an empty window with one timer that does nothing every second, as the
        // channel-entry timer wakes the program.
        QWidget empty;
        empty.resize(MainWindow::kClientSize);
        empty.show();
        QTimer second;
        QObject::connect(&second, &QTimer::timeout, &empty, [] {});
        second.start(1000);
        double start = 0;
        QTimer::singleShot(3000, &empty, [&] { start = cpuMs(); });
        QTimer::singleShot(3000 + seconds * 1000, &empty, [&] {
            std::printf("%.1f ms CPU/min  (empty window, 1 s timer)\n", (cpuMs() - start) * 60.0 / seconds);
            QCoreApplication::quit();
        });
        return QApplication::exec();
    }

    // No power control is given (requests are refused) and no serial device exists.
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("Tv.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[RC]\r\nCB1=/dev/nonexistent\r\n");
    ini.close();
    MainWindowEnvironment env;
    env.exePath = dir.filePath(QStringLiteral("lg-remote"));
    env.deviceMapper = [](const QString &) { return QStringLiteral("/dev/nonexistent"); };
    MainWindow window(env);
    window.show();
    auto *channelTimer = window.findChild<QTimer *>(QStringLiteral("m_channelTimer"));
    auto *channelDigits = window.findChild<QLineEdit *>(QStringLiteral("m_channelDigits"));
    auto *remotePage = window.findChild<RemotePage *>(QStringLiteral("m_remotePage"));
    if (args.contains(QStringLiteral("nochanneltimer")))
        channelTimer->stop();
    if (args.contains(QStringLiteral("focusonce"))) {
        QObject::disconnect(channelTimer, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(channelTimer, &QTimer::timeout, &window, [&window, channelDigits] {
            if (window.focusWidget() != channelDigits)
                channelDigits->setFocus();
        });
    }
    if (args.contains(QStringLiteral("digitsquiet")))
        channelDigits->setUpdatesEnabled(false);

    constexpr int kSettleMs = 3000;
    if (args.contains(QStringLiteral("percall"))) {
        // The cost of one channel-entry tick and of its focus call alone, once the window is up.
        QTimer::singleShot(kSettleMs, &window, [=] {
            constexpr int kCalls = 2000;
            double t = cpuMs();
            for (int i = 0; i < kCalls; ++i)
                remotePage->onChannelTick();
            const double tick = (cpuMs() - t) / kCalls;
            t = cpuMs();
            for (int i = 0; i < kCalls; ++i)
                channelDigits->setFocus();
            const double focus = (cpuMs() - t) / kCalls;
            std::printf("channel tick: %.3f ms per call, digits field setFocus(): %.3f ms per call\n", tick, focus);
        });
    }
    EventCounter counter;
    if (args.contains(QStringLiteral("trace")))
        app.installEventFilter(&counter);
    double start = 0;
    QTimer::singleShot(kSettleMs, &window, [&] {
        start = cpuMs();
        counter.counting = true;
    });
    QTimer::singleShot(kSettleMs + seconds * 1000, &window, [&] {
        const double used = cpuMs() - start;
        const QWidget *focus = QApplication::focusWidget();
        std::printf("%.1f ms CPU/min  (focus: %s)\n", used * 60.0 / seconds,
                    focus ? qPrintable(focus->objectName()) : "none");
        for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it)
            std::printf("  %6d  event %s\n", it.value(), qPrintable(it.key()));
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
