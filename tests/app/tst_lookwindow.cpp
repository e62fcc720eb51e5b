// The look's handlers on the whole window: colour buttons, stay on top, icon, first-start colours.
#include "tlgfixture.h"

#include "app/colordialog.h"
#include "app/colorvalue.h"
#include "app/look.h"
#include "app/pagecontrol.h"
#include "app/rbbutton.h"
#include "app/rbcheckbox.h"
#include "app/rbpanel.h"
#include "app/rbradiobutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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

bool topmost(TLG &w)
{
    return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)
           && (!w.windowHandle() || w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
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
    void cleanup();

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
};

void TstLookWindow::cleanup()
{
    ColorDialog::setExecHook({});
}

void TstLookWindow::colourButtonRecoloursItsPanel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("panel");
    QTest::newRow("RbButton1 recolours RbPanel2") << QStringLiteral("RbButton1") << QStringLiteral("RbPanel2");
    QTest::newRow("RbButton2 recolours RbPanel1") << QStringLiteral("RbButton2") << QStringLiteral("RbPanel1");
    QTest::newRow("RbButton3 recolours RbPanel4") << QStringLiteral("RbButton3") << QStringLiteral("RbPanel4");
}

void TstLookWindow::colourButtonRecoloursItsPanel()
{
    QFETCH(QString, button);
    QFETCH(QString, panel);
    TLGFixture fx;
    TLG &w = fx.create();
    const QColor chosen(12, 34, 56);
    ColorDialog::setExecHook([&](QColorDialog &dialog) {
        dialog.setCurrentColor(chosen);
        return true;
    });
    const auto panels = w.findChildren<RbPanel *>();
    QMap<QString, QColor> before;
    for (RbPanel *p : panels)
        before[p->objectName()] = p->color();

    w.findChild<RbButton *>(button)->click();

    for (RbPanel *p : panels)
        QCOMPARE(p->color(), p->objectName() == panel ? chosen : before[p->objectName()]);
    // What is saved at close is the new colour, as a stored colour value.
    QCOMPARE(ColorValue::fromColor(w.findChild<RbPanel *>(panel)->color()), ColorValue::fromColor(chosen));
}

void TstLookWindow::dialogPreselectsLastConfirmedColour()
{
    TLGFixture fx;
    TLG &w = fx.create();
    QList<QColor> preselected;
    QColor answer;
    ColorDialog::setExecHook([&](QColorDialog &dialog) {
        preselected << dialog.currentColor();
        // Qt's own chooser, never the platform's (which would keep custom colours in its settings).
        if (!dialog.testOption(QColorDialog::DontUseNativeDialog))
            return false;
        if (!answer.isValid())
            return false;
        dialog.setCurrentColor(answer);
        return true;
    });
    answer = QColor(200, 10, 10);
    w.RbButton1->click(); // black the first time, though RbPanel2 is pink
    answer = QColor(10, 200, 10);
    w.RbButton3->click(); // from another button: the colour confirmed by RbButton1
    answer = QColor();
    w.RbButton2->click(); // cancelled: RbButton3's choice is remembered
    QCOMPARE(preselected, (QList<QColor>{Qt::black, QColor(200, 10, 10), QColor(10, 200, 10)}));
    QCOMPARE(w.RbPanel2->color(), QColor(200, 10, 10));
    QCOMPARE(w.RbPanel4->color(), QColor(10, 200, 10));
}

void TstLookWindow::cancelChangesNothing()
{
    TLGFixture fx;
    TLG &w = fx.create();
    const QColor panel2 = w.RbPanel2->color();
    w.ColorDialog1->setColor(QColor(1, 2, 3));
    ColorDialog::setExecHook([](QColorDialog &dialog) {
        dialog.setCurrentColor(QColor(250, 250, 0)); // moved around, then cancelled
        return false;
    });
    w.RbButton1->click();
    QCOMPARE(w.RbPanel2->color(), panel2);
    QCOMPARE(w.ColorDialog1->Color(), QColor(1, 2, 3));
}

void TstLookWindow::customColoursAreNeverWritten()
{
    TLGFixture fx;
    TLG &w = fx.create();
    ColorDialog::setExecHook([](QColorDialog &dialog) {
        // What "Add to Custom Colors" does.
        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
        dialog.setCurrentColor(QColor(1, 2, 3));
        return true;
    });
    w.RbButton1->click();
    w.RbButton3->click(); // a second dialog, destroyed like the first
    // Kept for the run...
    QCOMPARE(QColorDialog::customColor(0), QColor(1, 2, 3));
    // ...and nothing written where Qt keeps them.
    const QStringList written = QDir(configDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
}

void TstLookWindow::stayOnTopFollowsCheckBox()
{
    TLGFixture fx;
    TLG &w = fx.create();
    QVERIFY(!topmost(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWindow *handle = w.windowHandle();
    const WId id = w.winId();
    const QPoint pos = w.pos();
    WindowEvents events;
    w.installEventFilter(&events);

    w.CheckBox1->setChecked(true);
    QVERIFY(topmost(w));
    // Changed in place: the same platform window, never hidden, shown or moved.
    QCOMPARE(w.windowHandle(), handle);
    QCOMPARE(w.winId(), id);
    QVERIFY(w.isVisible());
    QCOMPARE(events.count, 0);

    // Switching tabs applies the same rule again: nothing changes.
    w.PageControl1->setActivePage(w.TabSheet1);
    w.PageControl1->setActivePage(w.TabSheet6);
    QVERIFY(topmost(w));
    QCOMPARE(events.count, 0);

    w.CheckBox1->setChecked(false);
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
    TLGFixture fx("[RC]\r\nLeft=33\r\nTop=44\r\nChB1=1\r\n");
    TLG &w = fx.create();
    QVERIFY(w.CheckBox1->isChecked());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.pos(), QPoint(33, 44));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.pos(), QPoint(33, 44));
}

void TstLookWindow::iconOnWindowAndApplication()
{
    TLGFixture fx;
    TLG &w = fx.create();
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
    TLGFixture fx;
    TLG &w = fx.create();
    const QImage setup = pageShot(w.TabSheet1);
    const QColor face = w.palette().color(QPalette::Button);
    QCOMPARE(setup.pixelColor(1 + 120, 1 + 60), QColor(0xD5, 0xA0, 0xA0)); // RbPanel2
    const QPoint p4 = QPoint(1, 1) + w.RbPanel4->pos();
    QCOMPARE(setup.pixelColor(p4 + QPoint(135, 60)), QColor(0xD5, 0xA0, 0x90));
    QCOMPARE(setup.pixelColor(p4), face);
    QCOMPARE(setup.pixelColor(p4 + QPoint(144, 136)), face);
    // The network panel, once shown, has the button face at its corners too.
    w.RbPanel1->show();
    const QImage shown = pageShot(w.TabSheet1);
    const QPoint p1 = QPoint(1, 1) + w.RbPanel1->pos();
    QCOMPARE(shown.pixelColor(p1), face);
    QCOMPARE(shown.pixelColor(p1 + QPoint(144, 0)), face);
    QCOMPARE(shown.pixelColor(p1 + QPoint(60, 70)), QColor(0xD5, 0xA0, 0x90));
    QCOMPARE(w.RbPanel3->color(), Look::kTeal);
    // Both tab captions fit the window.
    const QTabBar *tabs = w.PageControl1->tabBar();
    QVERIFY(tabs->tabRect(1).right() < tabs->width());
}

void TstLookWindow::fontsAndTextColours()
{
    TLGFixture fx;
    TLG &w = fx.create();
    for (RbPanel *panel : w.findChildren<RbPanel *>())
        QCOMPARE(panel->font().pixelSize(), Look::kFontPixelSize);
    const QList<QWidget *> onPanels = {w.Label11, w.CheckBox1, w.RbCheckBox1, w.RbButton1, w.RbRadioButton1,
                                       w.RbCheckBox2, w.Edit1, w.ComboBox1};
    for (QWidget *c : onPanels) {
        QCOMPARE(c->font().family(), w.RbPanel2->font().family());
        QCOMPARE(c->palette().color(QPalette::WindowText), Look::kFontColor);
        QVERIFY(!c->autoFillBackground());
    }
    QCOMPARE(w.Edit1->palette().color(QPalette::Text), Look::kFontColor);
    // Edit boxes and the combo box keep the system window colour behind their text.
    QCOMPARE(w.Edit1->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(w.ComboBox1->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // The tab captions use the window's font.
    QCOMPARE(w.PageControl1->tabBar()->font(), w.font());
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
