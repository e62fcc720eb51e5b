// The time fields: overwrite editing through the mask, the text the schedule reads back, and
// leaving a field that is still incomplete.
#include "windowfixture.h"

#include "widgets/errorbox.h"
#include "widgets/timeedit.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/gradientcheckbox.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kInvalid = QStringLiteral("Invalid input value.  Use escape key to abandon changes.");

// Plays a key script: '*' select all, 'H' Home, 'E' End, 'R' Right, '<' Backspace, '#' Delete,
// 'X' cut, 'V' paste; every other character is typed as it is.
void play(QWidget *w, const QString &script)
{
    for (const QChar c : script) {
        switch (c.unicode()) {
        case '*': QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); break;
        case 'H': QTest::keyClick(w, Qt::Key_Home); break;
        case 'E': QTest::keyClick(w, Qt::Key_End); break;
        case 'R': QTest::keyClick(w, Qt::Key_Right); break;
        case '<': QTest::keyClick(w, Qt::Key_Backspace); break;
        case '#': QTest::keyClick(w, Qt::Key_Delete); break;
        case 'X': QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier); break;
        case 'V': QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
        default: QTest::keyClicks(w, QString(c)); break;
        }
    }
}

// A window on its "Setup" page with the first time field focused as by the Tab key.
struct SetupPage
{
    SetupPage()
        : w(f.create())
    {
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            return;
        pages(w)->setActivePage(setupPage(w));
        onTvTime(w)->setFocus(Qt::TabFocusReason);
        ready = QTest::qWaitFor([this] { return onTvTime(w)->hasFocus(); });
    }
    WindowFixture f;
    MainWindow &w;
    bool ready = false;
};

} // namespace

class TestScheduleMask : public QObject
{
    Q_OBJECT

private slots:
    void initial()
    {
        TimeEdit field(u':');
        QCOMPARE(field.maskedText(), QStringLiteral("00:00"));
        QCOMPARE(field.separator(), QChar(u':'));
        QVERIFY(!field.isModified());
    }

    void typing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("beeps");

        QTest::newRow("typing over a full selection") << "*0730" << "07:30" << "07:30" << 0;
        QTest::newRow("only 7 and 30 with the tens blank") << "*#R730" << "_7:30" << " 7:30" << 0;
        QTest::newRow("tens cleared, then 7 and 30") << "H#R730" << "_7:30" << " 7:30" << 0;
        QTest::newRow("typing fills from the left") << "*730" << "73:0_" << "73:0 " << 0;
        QTest::newRow("cursor jumps over the separator") << "H1234" << "12:34" << "12:34" << 0;
        QTest::newRow("any digits, 99:99") << "*9999" << "99:99" << "99:99" << 0;
        QTest::newRow("overwrite, not insert") << "HR5" << "05:00" << "05:00" << 0;
        QTest::newRow("letters and signs refused") << "Ha-7 " << "70:00" << "70:00" << 3;
        QTest::newRow("separator typed moves past it") << "H7:3" << "70:30" << "70:30" << 0;
        QTest::newRow("backspace clears to blank") << "E<" << "00:0_" << "00:0 " << 0;
        QTest::newRow("backspace jumps over the separator") << "HRRR<" << "0_:00" << "0 :00" << 0;
        QTest::newRow("delete leaves the rest in place") << "HR#" << "0_:00" << "0 :00" << 0;
        QTest::newRow("backspace on a selection") << "*<" << "__:__" << "  :  " << 0;
        QTest::newRow("nothing after the last position") << "E5" << "00:00" << "00:00" << 1;
        QTest::newRow("cut blanks the selection") << "*X" << "__:__" << "  :  " << 0;
        QTest::newRow("paste is typed") << "*V" << "12:45" << "12:45" << 0;
    }
    void typing()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        QFETCH(int, beeps);

        QApplication::clipboard()->setText(QStringLiteral("12:45"));
        QWidget form;
        auto *field = new TimeEdit(u':', &form);
        (new QVBoxLayout(&form))->addWidget(field);
        form.show();
        QSignalSpy beeped(field, &TimeEdit::beeped);

        play(field, script);

        QCOMPARE(field->text(), shown);
        QCOMPARE(field->maskedText(), read);
        QCOMPARE(beeped.size(), beeps);
    }

    // Text set from code goes through the mask as well.
    void setFromCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("complete") << "07:30" << "07:30";
        QTest::newRow("blank tens") << " 7:30" << " 7:30";
        QTest::newRow("short text lines up on the right") << "7:30" << " 7:30";
        QTest::newRow("other separator") << "07.30" << "07:30";
        QTest::newRow("letters become blanks") << "a7:3b" << " 7:3 ";
        QTest::newRow("too long") << "123:456" << "23:45";
        QTest::newRow("no separator") << "0730" << "07:30";
        QTest::newRow("empty") << "" << "  :  ";
    }
    void setFromCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        TimeEdit field(u':');
        field.setText(text);
        QCOMPARE(field.maskedText(), read);
        field.setMaskedText(text);
        QCOMPARE(field.maskedText(), read);
        QVERIFY(!field.isModified());
    }

    void leavingIncomplete_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tab") << "tab";
        QTest::newRow("click on another field") << "click";
        QTest::newRow("enter") << "enter";
    }
    void leavingIncomplete()
    {
        QFETCH(QString, how);
        SetupPage page;
        QVERIFY(page.ready);
        MainWindow &w = page.w;
        QSignalSpy beeped(onTvTime(w), &TimeEdit::beeped);

        play(onTvTime(w), "*#1");
        QCOMPARE(onTvTime(w)->text(), QStringLiteral("1_:__"));
        if (how == "tab")
            QTest::keyClick(onTvTime(w), Qt::Key_Tab);
        else if (how == "click")
            QTest::mouseClick(offPcTime(w), Qt::LeftButton);
        else
            QTest::keyClick(onTvTime(w), Qt::Key_Return);

        QTRY_COMPARE(page.f.errors, QStringList{kInvalid});
        QTRY_VERIFY(onTvTime(w)->hasFocus());
        QCOMPARE(beeped.size(), 1);
        QCOMPARE(onTvTime(w)->text(), QStringLiteral("1_:__"));
        // Reported once: the field that briefly had the focus does not complain in turn.
        QTest::qWait(50);
        QCOMPARE(page.f.errors.size(), 1);
        QVERIFY(onTvTime(w)->hasFocus());

        // Typing goes on at the first empty required position.
        play(onTvTime(w), "5");
        QCOMPARE(onTvTime(w)->text(), QStringLiteral("15:__"));
        // Escape gives back the text the field had when it was entered, not when the focus came back.
        QTest::keyClick(onTvTime(w), Qt::Key_Escape);
        QCOMPARE(onTvTime(w)->maskedText(), QStringLiteral("00:00"));
        QTest::keyClick(onTvTime(w), Qt::Key_Tab);
        QTRY_VERIFY(offTvTime(w)->hasFocus());
        QCOMPARE(page.f.errors.size(), 1);
    }

    // Only a change since the field was entered is checked; a complete change passes.
    void leavingWithoutComplaint_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("read");
        QTest::newRow("unchanged") << "00:00" << "" << "00:00";
        QTest::newRow("complete change") << "00:00" << "*2215" << "22:15";
        QTest::newRow("tens left blank is complete") << "00:00" << "H#" << " 0:00";
        QTest::newRow("incomplete from code, unchanged") << "7:3" << "" << " 7:3 ";
        QTest::newRow("moving the cursor is no change") << "7:3" << "HRE" << " 7:3 ";
        QTest::newRow("changed and put back by Escape") << "00:00" << "*1\x1b" << "00:00";
    }
    void leavingWithoutComplaint()
    {
        QFETCH(QString, before);
        QFETCH(QString, script);
        QFETCH(QString, read);
        SetupPage page;
        QVERIFY(page.ready);
        MainWindow &w = page.w;
        offTvTime(w)->setFocus(Qt::TabFocusReason);
        onTvTime(w)->setMaskedText(before);
        onTvTime(w)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(onTvTime(w)->hasFocus());
        for (const QChar c : script) {
            if (c == u'\x1b')
                QTest::keyClick(onTvTime(w), Qt::Key_Escape);
            else
                play(onTvTime(w), QString(c));
        }
        QTest::keyClick(onTvTime(w), Qt::Key_Tab);
        QTRY_VERIFY(offTvTime(w)->hasFocus());
        QTest::qWait(20);
        QVERIFY(offTvTime(w)->hasFocus());
        QCOMPARE(page.f.errors, QStringList{});
        QCOMPARE(onTvTime(w)->maskedText(), read);
    }

    // Switching to "R.C." hides the field: nothing to take the focus back to, and the focus moving
    // around on the other page must not bring the complaint back.
    void switchingPageIsNotLeaving()
    {
        SetupPage page;
        QVERIFY(page.ready);
        MainWindow &w = page.w;
        play(onTvTime(w), "*#1");
        pages(w)->setActivePage(remotePage(w));
        QTRY_VERIFY(!onTvTime(w)->isVisible());
        for (int i = 0; i < 3; ++i) {
            channelDigits(w)->setFocus();
            remotePicture(w)->setFocus();
            QTest::qWait(10);
        }
        QVERIFY(!onTvTime(w)->hasFocus());
        QCOMPARE(page.f.errors, QStringList{});
        QCOMPARE(onTvTime(w)->maskedText(), QStringLiteral("1 :  "));
    }

    // What is typed is what the tick compares: the blank tens never match, the full time does.
    void typedTimesReachTheSchedule()
    {
        SetupPage page;
        QVERIFY(page.ready);
        MainWindow &w = page.w;
        play(onTvTime(w), "*#R730");
        QTest::keyClick(onTvTime(w), Qt::Key_Tab);
        QTRY_VERIFY(offTvTime(w)->hasFocus());
        play(offTvTime(w), "0730");
        QTest::keyClick(offTvTime(w), Qt::Key_Tab);
        QTRY_VERIFY(offPcTime(w)->hasFocus());
        QCOMPARE(onTvTime(w)->maskedText(), QStringLiteral(" 7:30"));
        QCOMPARE(offTvTime(w)->maskedText(), QStringLiteral("07:30"));
        onTvCheck(w)->setChecked(true);
        offTvCheck(w)->setChecked(true);
        page.f.clock = QDateTime(QDate(2026, 5, 1), QTime(7, 30, 12));
        timerPanel(w)->onScheduleTick();
        QCOMPARE(page.f.serialBytes(), QByteArray("ka 1 00\r"));
        QVERIFY(onTvCheck(w)->isChecked());
        QVERIFY(!offTvCheck(w)->isChecked());
        QVERIFY(page.f.errors.isEmpty());
    }
};

// The key scripts type ":" as the separator; the separator comes from the system locale, which
// is pinned to one that uses it before anything reads it.
int main(int argc, char *argv[])
{
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    TestScheduleMask test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_schedulemask.moc"
