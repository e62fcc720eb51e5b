// The error box's "dismissed" callbacks belong to a context object, as connections do: a window
// that goes away while its box is open is never called back.
#include "widgets/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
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
    void twentyThousandErrorsWhileOpen_data();
    void twentyThousandErrorsWhileOpen();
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

void TestErrorBox::twentyThousandErrorsWhileOpen_data()
{
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QStringList>("expected"); // the box after the open one
    QTest::newRow("one peer over and over") << 1 << QStringList{"Connection reset by peer (10054) (20000 times)"};
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("Connection reset by peer 10.0.0.%1 (10054)").arg(i);
    QStringList someTwice = twenty;
    for (QString &line : someTwice)
        line += QStringLiteral(" (2 times)");
    twenty << QStringLiteral("... and 19980 more errors");
    QTest::newRow("a new peer each time") << 20000 << twenty;
    QTest::newRow("ten thousand peers twice") << 10000 << (someTwice << QStringLiteral("... and 19960 more errors"));
}

// A relay peer that connects and resets while nobody is at the screen: the open box keeps twenty
// texts and a count, not every text.
void TestErrorBox::twentyThousandErrorsWhileOpen()
{
    QFETCH(int, distinct);
    QFETCH(QStringList, expected);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ErrorBox::show(QStringLiteral("first"), &window);
    QTRY_VERIFY(openBox());
    qsizetype largest = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString text = distinct == 1 ? QStringLiteral("Connection reset by peer (10054)")
                                           : QStringLiteral("Connection reset by peer 10.0.0.%1 (10054)").arg(i % distinct);
        ErrorBox::show(text, &window);
        if (i % 1000 == 999)
            largest = std::max(largest, ErrorBox::waitingText().size());
    }
    QCOMPARE(ErrorBox::waitingText().split(u'\n'), expected);
    // Flat: the same few lines after a thousand errors as after twenty thousand.
    QVERIFY2(largest <= expected.join(u'\n').size(), qPrintable(QString::number(largest)));
    openBox()->accept();
    QTRY_COMPARE(openBox() ? openBox()->text() : QString(), expected.join(u'\n'));
    QCOMPARE(ErrorBox::waitingText(), QString());
    openBox()->accept();
    QTRY_VERIFY(!ErrorBox::isOpen());
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
