// The time fields: overwrite editing through the mask, the text the schedule reads back, and
// leaving a field that is still incomplete.
#include "support/tlgfixture.h"

#include "app/errorbox.h"
#include "app/maskedit.h"
#include "app/pagecontrol.h"
#include "app/picturecontrol.h"
#include "app/rbcheckbox.h"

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
        w.PageControl1->setActivePage(w.TabSheet1);
        w.MaskEdit1->setFocus(Qt::TabFocusReason);
        ready = QTest::qWaitFor([this] { return w.MaskEdit1->hasFocus(); });
    }
    TLGFixture f;
    TLG &w;
    bool ready = false;
};

} // namespace

class TestScheduleMask : public QObject
{
    Q_OBJECT

private slots:
    void initial()
    {
        MaskEdit field;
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
        auto *field = new MaskEdit(&form);
        (new QVBoxLayout(&form))->addWidget(field);
        form.show();
        QSignalSpy beeped(field, &MaskEdit::beeped);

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
        MaskEdit field;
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
        TLG &w = page.w;
        QSignalSpy beeped(w.MaskEdit1, &MaskEdit::beeped);

        play(w.MaskEdit1, "*#1");
        QCOMPARE(w.MaskEdit1->text(), QStringLiteral("1_:__"));
        if (how == "tab")
            QTest::keyClick(w.MaskEdit1, Qt::Key_Tab);
        else if (how == "click")
            QTest::mouseClick(w.MaskEdit3, Qt::LeftButton);
        else
            QTest::keyClick(w.MaskEdit1, Qt::Key_Return);

        QTRY_COMPARE(page.f.errors, QStringList{kInvalid});
        QTRY_VERIFY(w.MaskEdit1->hasFocus());
        QCOMPARE(beeped.size(), 1);
        QCOMPARE(w.MaskEdit1->text(), QStringLiteral("1_:__"));
        // Reported once: the field that briefly had the focus does not complain in turn.
        QTest::qWait(50);
        QCOMPARE(page.f.errors.size(), 1);
        QVERIFY(w.MaskEdit1->hasFocus());

        // Typing goes on at the first empty required position.
        play(w.MaskEdit1, "5");
        QCOMPARE(w.MaskEdit1->text(), QStringLiteral("15:__"));
        // Escape gives back the text the field had when it was entered, not when the focus came back.
        QTest::keyClick(w.MaskEdit1, Qt::Key_Escape);
        QCOMPARE(w.MaskEdit1->maskedText(), QStringLiteral("00:00"));
        QTest::keyClick(w.MaskEdit1, Qt::Key_Tab);
        QTRY_VERIFY(w.MaskEdit2->hasFocus());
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
        TLG &w = page.w;
        w.MaskEdit2->setFocus(Qt::TabFocusReason);
        w.MaskEdit1->setMaskedText(before);
        w.MaskEdit1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.MaskEdit1->hasFocus());
        for (const QChar c : script) {
            if (c == u'\x1b')
                QTest::keyClick(w.MaskEdit1, Qt::Key_Escape);
            else
                play(w.MaskEdit1, QString(c));
        }
        QTest::keyClick(w.MaskEdit1, Qt::Key_Tab);
        QTRY_VERIFY(w.MaskEdit2->hasFocus());
        QTest::qWait(20);
        QVERIFY(w.MaskEdit2->hasFocus());
        QCOMPARE(page.f.errors, QStringList{});
        QCOMPARE(w.MaskEdit1->maskedText(), read);
    }

    // Switching to "R.C." hides the field: nothing to take the focus back to, and the focus moving
    // around on the other page must not bring the complaint back.
    void switchingPageIsNotLeaving()
    {
        SetupPage page;
        QVERIFY(page.ready);
        TLG &w = page.w;
        play(w.MaskEdit1, "*#1");
        w.PageControl1->setActivePage(w.TabSheet6);
        QTRY_VERIFY(!w.MaskEdit1->isVisible());
        for (int i = 0; i < 3; ++i) {
            w.Edit3->setFocus();
            w.Image1->setFocus();
            QTest::qWait(10);
        }
        QVERIFY(!w.MaskEdit1->hasFocus());
        QCOMPARE(page.f.errors, QStringList{});
        QCOMPARE(w.MaskEdit1->maskedText(), QStringLiteral("1 :  "));
    }

    // What is typed is what the tick compares: the blank tens never match, the full time does.
    void typedTimesReachTheSchedule()
    {
        SetupPage page;
        QVERIFY(page.ready);
        TLG &w = page.w;
        play(w.MaskEdit1, "*#R730");
        QTest::keyClick(w.MaskEdit1, Qt::Key_Tab);
        QTRY_VERIFY(w.MaskEdit2->hasFocus());
        play(w.MaskEdit2, "0730");
        QTest::keyClick(w.MaskEdit2, Qt::Key_Tab);
        QTRY_VERIFY(w.MaskEdit3->hasFocus());
        QCOMPARE(w.MaskEdit1->maskedText(), QStringLiteral(" 7:30"));
        QCOMPARE(w.MaskEdit2->maskedText(), QStringLiteral("07:30"));
        w.RbCheckBox2->setChecked(true);
        w.RbCheckBox3->setChecked(true);
        page.f.clock = QDateTime(QDate(2026, 5, 1), QTime(7, 30, 12));
        w.Timer2Timer(w.Timer2);
        QCOMPARE(page.f.serialBytes(), QByteArray("ka 1 00\r"));
        QVERIFY(w.RbCheckBox2->isChecked());
        QVERIFY(!w.RbCheckBox3->isChecked());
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
