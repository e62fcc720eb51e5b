// Start-up and shut-down of the whole window: settings restored, port opened, frames and file at close.
#include "tlgfixture.h"

#include "app/colorvalue.h"
#include "app/maskedit.h"
#include "app/pagecontrol.h"
#include "app/picturecontrol.h"
#include "app/profilefile.h"
#include "app/rbbutton.h"
#include "app/rbcheckbox.h"
#include "app/rbpanel.h"
#include "app/rbradiobutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray kFirstRunFile = "[RC]\r\n"
                                 "Left=940\r\n"
                                 "Top=50\r\n"
                                 "Ed1=1\r\n"
                                 "CB1=Com1\r\n"
                                 "RbCB=0\r\n"
                                 "P1Color=9478357\r\n"
                                 "P2Color=10526933\r\n"
                                 "P4Color=9478357\r\n"
                                 "IP=127.0.0.1\r\n"
                                 "ChB1=0\r\n";

bool closeWindow(TLG &w)
{
    return w.close();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRun()
    {
        TLGFixture f;
        TLG &w = f.create();
        QCOMPARE(w.pos(), QPoint(940, 50));
        QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
        QCOMPARE(w.TvId, QStringLiteral("1"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("1"));
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("Com1"));
        QCOMPARE(f.openedNames, QStringList{QStringLiteral("Com1")});
        QVERIFY(w.link().isOpen());
        QVERIFY(!w.RbCheckBox1->isChecked());
        QVERIFY(!w.CheckBox1->isChecked());
        QCOMPARE(w.Edit4->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(w.RbPanel2->color(), QColor(0xD5, 0xA0, 0xA0));
        QCOMPARE(w.RbPanel1->color(), QColor(0xD5, 0xA0, 0x90));
        QCOMPARE(w.RbPanel4->color(), QColor(0xD5, 0xA0, 0x90));
        QCOMPARE(w.PageControl1->activePage(), w.TabSheet6);
        QVERIFY(!QFile::exists(f.iniPath())); // nothing is created at start-up

        QVERIFY(closeWindow(w));
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.iniContents(), kFirstRunFile);
        QVERIFY(f.errors.isEmpty());
    }

    void settingsRestored_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty Ed1") << QByteArray("[RC]\r\nEd1=\r\n") << "close" << "km  FF\rkl  FF\r";
        QTest::newRow("Ed1 5") << QByteArray("[RC]\r\nEd1=5\r\n") << "close" << "km 5 FF\rkl 5 FF\r";
        QTest::newRow("P2Color $FF") << QByteArray("[RC]\r\nP2Color=$FF\r\n") << "P2" << "#ff0000";
        QTest::newRow("P2Color 0xFF") << QByteArray("[RC]\r\nP2Color=0xFF\r\n") << "P2" << "#ff0000";
        QTest::newRow("P2Color word") << QByteArray("[RC]\r\nP2Color=red\r\n") << "P2" << "#d5a0a0";
        QTest::newRow("colour with top byte") << QByteArray("[RC]\r\nP1Color=-16777216\r\n") << "P1" << "#000000";
        QTest::newRow("ChB1 yes") << QByteArray("[RC]\r\nChB1=yes\r\n") << "ChB1" << "0";
        QTest::newRow("ChB1 1") << QByteArray("[RC]\r\nChB1=1\r\n") << "ChB1" << "1";
        QTest::newRow("RbCB 1") << QByteArray("[RC]\r\nRbCB=1\r\n") << "RbCB" << "1";
        QTest::newRow("Left -1200") << QByteArray("[RC]\r\nLeft=-1200\r\nTop=30000\r\n") << "pos" << "-1200,30000";
        QTest::newRow("CB1 free text") << QByteArray("[RC]\r\nCB1=/dev/ttyUSB0\r\n") << "port" << "/dev/ttyUSB0";
        QTest::newRow("long CB1 shows its start") << QByteArray("[RC]\r\nCB1=/dev/serial/by-id/usb-FTDI\r\n") << "cursor" << "0";
        QTest::newRow("IP") << QByteArray("[RC]\r\nIP=tv-pc.local\r\n") << "IP" << "tv-pc.local";
        QTest::newRow("garbage file") << QByteArray("\x00\x01\xff[[[]]\n=\n[RC\n", 16) << "close" << "km 1 FF\rkl 1 FF\r";
    }
    void settingsRestored()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        TLGFixture f(ini);
        TLG &w = f.create();
        QString actual;
        if (what == QLatin1String("close")) {
            w.close();
            actual = QString::fromLatin1(f.serialBytes());
        } else if (what == QLatin1String("P1")) {
            actual = w.RbPanel1->color().name();
        } else if (what == QLatin1String("P2")) {
            actual = w.RbPanel2->color().name();
        } else if (what == QLatin1String("ChB1")) {
            actual = w.CheckBox1->isChecked() ? "1" : "0";
        } else if (what == QLatin1String("RbCB")) {
            actual = w.RbCheckBox1->isChecked() ? "1" : "0";
        } else if (what == QLatin1String("pos")) {
            actual = QStringLiteral("%1,%2").arg(w.x()).arg(w.y());
        } else if (what == QLatin1String("port")) {
            actual = f.openedNames.join(u'|');
        } else if (what == QLatin1String("cursor")) {
            actual = QString::number(w.ComboBox1->lineEdit()->cursorPosition());
        } else if (what == QLatin1String("IP")) {
            actual = w.Edit4->text();
        }
        QCOMPARE(actual, expected);
    }

    void setIdTakenFromTheFile()
    {
        TLGFixture f("[RC]\r\nEd1=5\r\n");
        TLG &w = f.create();
        QCOMPARE(w.TvId, QStringLiteral("5"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("5"));
    }

    void setIdFollowsTheField()
    {
        TLGFixture f;
        TLG &w = f.create();
        w.Edit1->setText(QStringLiteral(" 01 "));
        QCOMPARE(w.TvId, QStringLiteral(" 01 "));
        w.TvId = QStringLiteral("stale");
        w.Edit1->setFocus();
        w.Edit1Exit(w.Edit1);
        QCOMPARE(w.TvId, QStringLiteral(" 01 "));
    }

    void changedSettingsSurviveARestart()
    {
        TLGFixture f;
        {
            TLG &w = f.create();
            w.move(123, 456);
            w.Edit1->setText(QStringLiteral("7"));
            w.ComboBox1->setEditText(QStringLiteral("Com3"));
            w.RbCheckBox1->setChecked(true);
            w.Edit4->setText(QStringLiteral("192.0.2.1"));
            w.CheckBox1->setChecked(true);
            w.RbPanel1->setColor(QColor(1, 2, 3));
            w.RbPanel2->setColor(QColor(4, 5, 6));
            w.RbPanel4->setColor(QColor(7, 8, 9));
            QVERIFY(w.close());
        }
        TLGFixture g(f.iniContents());
        TLG &w = g.create();
        QCOMPARE(w.pos(), QPoint(123, 456));
        QCOMPARE(w.TvId, QStringLiteral("7"));
        QCOMPARE(g.openedNames, QStringList{QStringLiteral("Com3")});
        QVERIFY(w.RbCheckBox1->isChecked());
        QCOMPARE(w.Edit4->text(), QStringLiteral("192.0.2.1"));
        QVERIFY(w.CheckBox1->isChecked());
        QCOMPARE(w.RbPanel1->color(), QColor(1, 2, 3));
        QCOMPARE(w.RbPanel2->color(), QColor(4, 5, 6));
        QCOMPARE(w.RbPanel4->color(), QColor(7, 8, 9));
        QCOMPARE(ColorValue::fromColor(w.RbPanel1->color()), 0x030201);
    }

    void rewriteKeepsForeignContent()
    {
        const QByteArray before = "; comment\r\n[Mine]\r\nA=1\r\n[RC]\r\nextra=1\r\nTop=7\r\n";
        TLGFixture f(before);
        QVERIFY(f.create().close());
        const QByteArray after = f.iniContents();
        QVERIFY(after.startsWith("; comment\r\n[Mine]\r\nA=1\r\n[RC]\r\nextra=1\r\nTop=7\r\nLeft=940\r\nEd1=1\r\n"));
        QVERIFY(after.endsWith("ChB1=0\r\n"));
    }

    void unwritableSettingsAreReportedAndTheWindowStillCloses()
    {
        TLGFixture f;
        TLG &w = f.create();
        // The folder vanishes under the running program (root could write any read-only folder).
        w.IniFile = std::make_unique<ProfileFile>(f.dir() + QStringLiteral("/gone/Tv.ini"));
        QVERIFY(w.close());
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.errors, QStringList{QStringLiteral("Unable to write to %1/gone/Tv.ini.").arg(QDir::toNativeSeparators(f.dir()))});
    }

    void closeDuringAFrameKeepsFramesWhole()
    {
        TLGFixture f;
        TLG &w = f.create();
        // A close that arrives while a frame is being written (the pump runs between bytes).
        bool closed = false;
        QTimer::singleShot(0, &w, [&] { closed = w.close(); });
        w.SendCommand(QStringLiteral("mc 1 02"));
        QVERIFY(closed);
        QCOMPARE(f.serialBytes(), QByteArray("mc 1 02\rkm 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.iniContents(), kFirstRunFile);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("RbPanel2") << "RbPanel2" << "TabSheet1" << QRect(1, 1, 149, 727) << "";
        QTest::newRow("Edit1") << "Edit1" << "RbPanel2" << QRect(16, 16, 33, 21) << "1";
        QTest::newRow("Label11") << "Label11" << "RbPanel2" << QRect(56, 24, 11, 13) << "ID";
        QTest::newRow("ComboBox1") << "ComboBox1" << "RbPanel2" << QRect(16, 56, 65, 21) << "Com1";
        QTest::newRow("RbCheckBox1") << "RbCheckBox1" << "RbPanel2" << QRect(16, 88, 73, 17) << "Network";
        QTest::newRow("RbPanel1") << "RbPanel1" << "RbPanel2" << QRect(3, 112, 145, 81) << "";
        QTest::newRow("RbPanel4") << "RbPanel4" << "RbPanel2" << QRect(3, 192, 145, 137) << "Timer";
        QTest::newRow("CheckBox1") << "CheckBox1" << "RbPanel2" << QRect(8, 344, 113, 17) << "Stay on Top";
        QTest::newRow("RbButton1") << "RbButton1" << "RbPanel2" << QRect(56, 704, 49, 17) << "Color";
        QTest::newRow("RbRadioButton1") << "RbRadioButton1" << "RbPanel1" << QRect(8, 8, 65, 17) << "Server";
        QTest::newRow("RbRadioButton2") << "RbRadioButton2" << "RbPanel1" << QRect(8, 24, 58, 17) << "Client";
        QTest::newRow("Edit4") << "Edit4" << "RbPanel1" << QRect(24, 48, 97, 21) << "127.0.0.1";
        QTest::newRow("RbButton2") << "RbButton2" << "RbPanel1" << QRect(80, 16, 49, 17) << "Color";
        QTest::newRow("RbCheckBox2") << "RbCheckBox2" << "RbPanel4" << QRect(16, 24, 57, 17) << "On Tv";
        QTest::newRow("RbCheckBox3") << "RbCheckBox3" << "RbPanel4" << QRect(16, 48, 57, 17) << "Off Tv";
        QTest::newRow("RbCheckBox4") << "RbCheckBox4" << "RbPanel4" << QRect(16, 72, 57, 17) << "Off Pc";
        QTest::newRow("MaskEdit1") << "MaskEdit1" << "RbPanel4" << QRect(88, 24, 37, 21) << "00:00";
        QTest::newRow("MaskEdit2") << "MaskEdit2" << "RbPanel4" << QRect(88, 48, 37, 21) << "00:00";
        QTest::newRow("MaskEdit3") << "MaskEdit3" << "RbPanel4" << QRect(88, 72, 37, 21) << "00:00";
        QTest::newRow("RbButton3") << "RbButton3" << "RbPanel4" << QRect(40, 104, 51, 17) << "Color";
        QTest::newRow("RbPanel3") << "RbPanel3" << "TabSheet6" << QRect(0, 0, 151, 729) << "";
        QTest::newRow("Image1") << "Image1" << "RbPanel3" << QRect(0, 0, 161, 729) << "";
        QTest::newRow("Edit3") << "Edit3" << "RbPanel3" << QRect(16, 740, 17, 21) << "";
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TLGFixture f;
        TLG &w = f.create();
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
        QString actual;
        if (auto *e = qobject_cast<QLineEdit *>(widget))
            actual = e->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(widget))
            actual = b->text();
        else if (auto *l = qobject_cast<QLabel *>(widget))
            actual = l->text();
        else if (auto *c = qobject_cast<QComboBox *>(widget))
            actual = c->currentText();
        else if (auto *p = qobject_cast<RbPanel *>(widget))
            actual = p->caption();
        QCOMPARE(actual, text);
    }

    void windowAndPages()
    {
        TLGFixture f;
        TLG &w = f.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(159, 757));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.PageControl1->geometry(), QRect(0, 0, 159, 757));
        for (QWidget *page : {static_cast<QWidget *>(w.TabSheet1), static_cast<QWidget *>(w.TabSheet6)}) {
            QCOMPARE(page->size(), QSize(151, 729));
            QCOMPARE(page->mapTo(&w, QPoint(0, 0)), QPoint(4, 24));
        }
        QCOMPARE(w.Image1->mapTo(&w, QPoint(0, 0)), QPoint(4, 24));
        QCOMPARE(w.PageControl1->tabBar()->tabText(0), QStringLiteral("      Setup      "));
        QCOMPARE(w.PageControl1->tabBar()->tabText(1), QStringLiteral("        R.C.       "));
        QCOMPARE(w.PageControl1->tabBar()->currentIndex(), 1);
        // Both captions fit the narrow window.
        QVERIFY(w.PageControl1->tabBar()->tabRect(1).right() < w.width());

        QVERIFY(w.RbPanel1->isHidden());
        // "Network" unticked: the address field is made visible inside the hidden panel, so it
        // shows as soon as the panel does.
        QVERIFY(!w.Edit4->isHidden());
        QVERIFY(!w.Edit4->isVisible());
        QVERIFY(!w.ComboBox1->isHidden());
        QVERIFY(!w.RbRadioButton1->isChecked());
        QVERIFY(!w.RbRadioButton2->isChecked());
        QVERIFY(w.Timer1->isActive());
        QCOMPARE(w.Timer1->interval(), 1000);
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(w.Timer2->interval(), 30000);

        // Edit3 is clipped away by its panel, yet it is visible, enabled and takes the focus.
        QVERIFY(w.Edit3->isVisible());
        QVERIFY(w.Edit3->isEnabled());
        QVERIFY(!w.RbPanel3->rect().intersects(w.Edit3->geometry()));
        w.activateWindow();
        w.Edit3->setFocus();
        QTRY_VERIFY(w.Edit3->hasFocus());
    }

    void tabOrder()
    {
        TLGFixture f;
        TLG &w = f.create();
        const QStringList expected = {"ComboBox1", "Edit1", "CheckBox1", "RbCheckBox1", "RbRadioButton1", "RbRadioButton2",
                                      "Edit4", "RbButton2", "RbButton1", "MaskEdit1", "MaskEdit2", "MaskEdit3",
                                      "RbButton3", "RbCheckBox2", "RbCheckBox3", "RbCheckBox4"};
        QWidget *current = w.ComboBox1;
        QStringList order;
        // The chain may pass through internal widgets (the combo box's line edit); keep named controls.
        for (int i = 0; i < 200 && order.size() < expected.size(); ++i) {
            const QString name = current->objectName();
            if (expected.contains(name) && !order.contains(name))
                order.append(name);
            current = current->nextInFocusChain();
        }
        QCOMPARE(order, expected);
    }

    void restoreRaisesOnlyTheDesignedEvents()
    {
        // Equal texts raise nothing; the gradient tick raises nothing; CheckBox1 raises its click.
        TLGFixture f("[RC]\r\nEd1=1\r\nRbCB=1\r\nChB1=1\r\n");
        TLG &w = f.create();
        QVERIFY(w.RbCheckBox1->isChecked());
        QVERIFY(!w.RbPanel1->isHidden());
        QVERIFY(w.Edit4->isHidden()); // hidden at creation; only unticking "Network" shows it
        QCOMPARE(w.TvId, QStringLiteral("1"));
        QVERIFY(w.CheckBox1->isChecked());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
