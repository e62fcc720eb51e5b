// The error box's "dismissed" callbacks belong to a context object, as connections do: a window
// that goes away while its box is open is never called back.
#include "widgets/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>

namespace {

QMessageBox *openBox()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void windowDestroyedUnderItsOpenBox();
    void contextDestroyedWhileTheBoxIsOpen();
};

void TestErrorBox::windowDestroyedUnderItsOpenBox()
{
    auto *window = new QWidget;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    int calls = 0;
    // What a closing window does when its settings cannot be written: it ends once the box is gone.
    ErrorBox::show(QStringLiteral("Unable to write to Tv.ini"), window, window, [&calls, window] {
        ++calls;
        window->close();
    });
    QTRY_VERIFY(openBox());
    QCOMPARE(openBox()->parentWidget(), window);
    // The window goes first (the application quits, say): the box goes with it.
    delete window;
    QTRY_VERIFY(!ErrorBox::isOpen());
    QTest::qWait(20);
    QCOMPARE(calls, 0);
    QVERIFY(!openBox());
}

void TestErrorBox::contextDestroyedWhileTheBoxIsOpen()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *gone = new QObject;
    QObject stays;
    auto held = std::make_shared<int>(0);
    int goneCalls = 0, staysCalls = 0;
    ErrorBox::show(QStringLiteral("first"), &window, gone, [&goneCalls, held] { ++goneCalls; });
    // Raised while the first is open: folded into the box after it, one round of callbacks for both.
    ErrorBox::show(QStringLiteral("second"), &window, &stays, [&staysCalls] { ++staysCalls; });
    QTRY_VERIFY(openBox());
    QCOMPARE(held.use_count(), 2);
    delete gone;
    // Dropped at once, with what it holds, as a connection's functor is.
    QCOMPARE(held.use_count(), 1);

    openBox()->accept();
    QTRY_VERIFY(openBox());
    QCOMPARE(openBox()->text(), QStringLiteral("second."));
    QCOMPARE(staysCalls, 0);
    openBox()->accept();
    QTRY_VERIFY(!ErrorBox::isOpen());
    QTRY_COMPARE(staysCalls, 1);
    QCOMPARE(goneCalls, 0);
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
