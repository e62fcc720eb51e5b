// The look's handlers on the whole window: colour buttons, stay on top, icon, first-start colours.
#include "windowfixture.h"

#include "widgets/colordialog.h"
#include "settings/colorvalue.h"
#include "widgets/look.h"
#include "widgets/pagecontrol.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// Counts the events that would show a window being recreated, hidden or shown again.
class WindowEvents : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::Show:
        case QEvent::WinIdChange:
        case QEvent::PlatformSurface:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

bool topmost(MainWindow &w)
{
    return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)
           && (!w.windowHandle() || w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

// The colour chooser that a click opened, or null when none is open.
QColorDialog *openChooser(MainWindow &w)
{
    auto *dialog = w.findChild<ColorDialog *>();
    return dialog ? dialog->openChooser() : nullptr;
}

// Answers the open chooser: OK with `colour`, or Cancel when `colour` is invalid.
void answer(QColorDialog *chooser, const QColor &colour)
{
    if (colour.isValid()) {
        chooser->setCurrentColor(colour);
        chooser->accept();
    } else {
        chooser->reject();
    }
}

QImage pageShot(QWidget *page)
{
    return page->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TstLookWindow : public QObject
{
    Q_OBJECT
public:
    QString configDir; // XDG_CONFIG_HOME of this test run, watched for anything written

private slots:
    void colourButtonRecoloursItsPanel_data();
    void colourButtonRecoloursItsPanel();
    void dialogPreselectsLastConfirmedColour();
    void cancelChangesNothing();
    void customColoursAreNeverWritten();

    void stayOnTopFollowsCheckBox();
    void stayOnTopFromSettingsBeforeFirstShow();

    void iconOnWindowAndApplication();
    void firstStartColoursAndCorners();
    void fontsAndTextColours();
    void ticksInThePageStyle();
};

void TstLookWindow::colourButtonRecoloursItsPanel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("panel");
    QTest::newRow("setup button recolours the setup page") << QStringLiteral("m_setupColorButton") << QStringLiteral("m_setupPanel");
    QTest::newRow("network button recolours the network panel") << QStringLiteral("m_networkColorButton") << QStringLiteral("m_networkPanel");
    QTest::newRow("timer button recolours the timer panel") << QStringLiteral("m_timerColorButton") << QStringLiteral("m_timerPanel");
}

void TstLookWindow::colourButtonRecoloursItsPanel()
{
    QFETCH(QString, button);
    QFETCH(QString, panel);
    WindowFixture fx;
    MainWindow &w = fx.create();
    const QColor chosen(12, 34, 56);
    const auto panels = w.findChildren<RoundedPanel *>();
    QMap<QString, QColor> before;
    for (RoundedPanel *p : panels)
        before[p->objectName()] = p->color();

    w.findChild<GradientButton *>(button)->click();
    // The click has returned with the chooser open: modal for the user, not a loop in the handler.
    QColorDialog *chooser = openChooser(w);
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->windowModality(), Qt::ApplicationModal);
    // Qt's own chooser, never the platform's (which would keep custom colours in its settings).
    QVERIFY(chooser->testOption(QColorDialog::DontUseNativeDialog));
    answer(chooser, chosen);

    for (RoundedPanel *p : panels)
        QCOMPARE(p->color(), p->objectName() == panel ? chosen : before[p->objectName()]);
    // What is saved at close is the new colour, as a stored colour value.
    QCOMPARE(ColorValue::fromRgb(w.findChild<RoundedPanel *>(panel)->color().rgb()), ColorValue::fromRgb(chosen.rgb()));
    QTRY_VERIFY(!openChooser(w));
}

void TstLookWindow::dialogPreselectsLastConfirmedColour()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    const auto round = [&](GradientButton *button, const QColor &colour) {
        button->click();
        QColorDialog *chooser = openChooser(w);
        const QColor preselected = chooser ? chooser->currentColor() : QColor();
        if (chooser)
            answer(chooser, colour);
        if (!QTest::qWaitFor([&] { return !openChooser(w); }))
            return QColor(); // still open: the next comparison fails
        return preselected;
    };
    // Black the first time, though the setup page is pink.
    QCOMPARE(round(setupColorButton(w), QColor(200, 10, 10)), QColor(Qt::black));
    // From another button: the colour confirmed by the first.
    QCOMPARE(round(timerColorButton(w), QColor(10, 200, 10)), QColor(200, 10, 10));
    // Cancelled: the colour confirmed before is still the one remembered.
    QCOMPARE(round(networkColorButton(w), QColor()), QColor(10, 200, 10));
    QCOMPARE(round(networkColorButton(w), QColor()), QColor(10, 200, 10));
    QCOMPARE(setupPanel(w)->color(), QColor(200, 10, 10));
    QCOMPARE(timerPanel(w)->color(), QColor(10, 200, 10));
}

void TstLookWindow::cancelChangesNothing()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    const QColor setupColour = setupPanel(w)->color();
    setupColorButton(w)->click();
    QColorDialog *chooser = openChooser(w);
    QVERIFY(chooser);
    chooser->setCurrentColor(QColor(250, 250, 0)); // moved around, then closed without OK
    chooser->close();
    QTRY_VERIFY(!openChooser(w));
    QCOMPARE(setupPanel(w)->color(), setupColour);
    QCOMPARE(w.findChild<ColorDialog *>()->lastConfirmed(), QColor(Qt::black));
}

void TstLookWindow::customColoursAreNeverWritten()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    for (GradientButton *button : {setupColorButton(w), timerColorButton(w)}) {
        button->click(); // the second a new chooser, destroyed like the first
        QColorDialog *chooser = openChooser(w);
        QVERIFY(chooser);
        // What "Add to Custom Colors" does.
        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
        answer(chooser, QColor(1, 2, 3));
        QTRY_VERIFY(!openChooser(w));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Kept for the run...
    QCOMPARE(QColorDialog::customColor(0), QColor(1, 2, 3));
    // ...and nothing written where Qt keeps them.
    const QStringList written = QDir(configDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
}

void TstLookWindow::stayOnTopFollowsCheckBox()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    QVERIFY(!topmost(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWindow *handle = w.windowHandle();
    const WId id = w.winId();
    const QPoint pos = w.pos();
    WindowEvents events;
    w.installEventFilter(&events);

    stayOnTopCheck(w)->setChecked(true);
    QVERIFY(topmost(w));
    // Changed in place: the same platform window, never hidden, shown or moved.
    QCOMPARE(w.windowHandle(), handle);
    QCOMPARE(w.winId(), id);
    QVERIFY(w.isVisible());
    QCOMPARE(events.count, 0);

    // Switching tabs applies the same rule again: nothing changes.
    pages(w)->setActivePage(setupPage(w));
    pages(w)->setActivePage(remotePage(w));
    QVERIFY(topmost(w));
    QCOMPARE(events.count, 0);

    stayOnTopCheck(w)->setChecked(false);
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.winId(), id);
    QCOMPARE(events.count, 0);
    QCOMPARE(w.pos(), pos);
    // The rest of the window's style is untouched.
    QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    w.removeEventFilter(&events);
}

void TstLookWindow::stayOnTopFromSettingsBeforeFirstShow()
{
    WindowFixture fx("[RC]\r\nLeft=33\r\nTop=44\r\nChB1=1\r\n");
    MainWindow &w = fx.create();
    QVERIFY(stayOnTopCheck(w)->isChecked());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.pos(), QPoint(33, 44));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.pos(), QPoint(33, 44));
}

void TstLookWindow::iconOnWindowAndApplication()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    for (const QIcon &icon : {w.windowIcon(), QApplication::windowIcon()}) {
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
    }
    // The built-in pictures are the installed icon files, pixel for pixel, transparency included.
    for (const int size : {16, 32}) {
        const QImage installed = QImage(QStringLiteral(LG_SOURCE_DIR "/assets/lg-remote-%1.png").arg(size))
                                     .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!installed.isNull());
        const QImage built = w.windowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(built.size(), QSize(size, size));
        // Pixels only: the PNG carries a colour space, the built-in copy none.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (built.pixel(x, y) != installed.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("%1 px icon differs at (%2, %3)").arg(size).arg(x).arg(y)));
            }
        }
    }
}

void TstLookWindow::firstStartColoursAndCorners()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    const QImage setup = pageShot(setupPage(w));
    const QColor face = w.palette().color(QPalette::Button);
    QCOMPARE(setup.pixelColor(1 + 120, 1 + 100), QColor(0xD5, 0xA0, 0xA0)); // the setup page
    const QPoint p4 = QPoint(1, 1) + timerPanel(w)->pos();
    QCOMPARE(setup.pixelColor(p4 + QPoint(135, 60)), QColor(0xD5, 0xA0, 0x90));
    QCOMPARE(setup.pixelColor(p4), face);
    QCOMPARE(setup.pixelColor(p4 + QPoint(144, 136)), face);
    // The network panel, once shown, has the button face at its corners too.
    networkPanel(w)->show();
    const QImage shown = pageShot(setupPage(w));
    const QPoint p1 = QPoint(1, 1) + networkPanel(w)->pos();
    QCOMPARE(shown.pixelColor(p1), face);
    QCOMPARE(shown.pixelColor(p1 + QPoint(144, 0)), face);
    QCOMPARE(shown.pixelColor(p1 + QPoint(60, 70)), QColor(0xD5, 0xA0, 0x90));
    QCOMPARE(remotePanel(w)->color(), Look::kTeal);
    // Both tab captions fit the window.
    const QTabBar *tabs = pages(w)->tabBar();
    QVERIFY(tabs->tabRect(1).right() < tabs->width());
}

void TstLookWindow::fontsAndTextColours()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    for (RoundedPanel *panel : w.findChildren<RoundedPanel *>())
        QCOMPARE(panel->font().pixelSize(), Look::kFontPixelSize);
    const QList<QWidget *> onPanels = {setIdLabel(w), stayOnTopCheck(w), networkCheck(w), setupColorButton(w), serverRadio(w),
                                       onTvCheck(w), setIdEdit(w), portCombo(w)};
    for (QWidget *c : onPanels) {
        QCOMPARE(c->font().family(), setupPanel(w)->font().family());
        QCOMPARE(c->palette().color(QPalette::WindowText), Look::kFontColor);
        QVERIFY(!c->autoFillBackground());
    }
    QCOMPARE(setIdEdit(w)->palette().color(QPalette::Text), Look::kFontColor);
    // Edit boxes and the combo box keep the system window colour behind their text.
    QCOMPARE(setIdEdit(w)->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(portCombo(w)->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // The tab captions use the window's font.
    QCOMPARE(pages(w)->tabBar()->font(), w.font());
}

// Every tick of the Setup page but "Stay on Top" (a standard check box, as it always was) is drawn
// as the page's gradient tick, the newer ones included.
void TstLookWindow::ticksInThePageStyle()
{
    WindowFixture fx;
    MainWindow &w = fx.create();
    QStringList plain;
    for (QAbstractButton *tick : w.findChildren<QAbstractButton *>()) {
        if (tick->isCheckable() && !qobject_cast<QRadioButton *>(tick) && !qobject_cast<GradientRadioButton *>(tick)
            && !qobject_cast<GradientCheckBox *>(tick) && tick != stayOnTopCheck(w))
            plain << tick->objectName();
    }
    QCOMPARE(plain, QStringList());
    QVERIFY(qobject_cast<GradientCheckBox *>(w.findChild<QWidget *>(QStringLiteral("m_showStateCheck"))));
}

int main(int argc, char **argv)
{
    // Before anything of Qt reads its settings paths: whatever the colour chooser might save would
    // land here, where the test looks for it.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TstLookWindow test;
    test.configDir = config.path();
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookwindow.moc"
