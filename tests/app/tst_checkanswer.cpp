// Check's answer beside Check, whole: every sentence it can say, on its own and with the other
// notices of the program beside it, lies in the notice area right below Check, inside the window's
// fixed width, and no word of it is cut off. At 100 % by default, "-scale 2" for 200 %.
#include "scaledtest.h"
#include "windowfixture.h"

#include "app/networkpanel.h"
#include "app/tvstatepanel.h"
#include "tvlink/statequestions.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/noticearea.h"
#include "widgets/pagecontrol.h"
#include "widgets/roundedpanel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstring>

namespace {

qreal g_scale = 1;

FrameOutcome outcome(FrameOutcome::Kind kind, const QByteArray &data = {})
{
    return FrameOutcome{1, "ka 1 ff", FrameOutcome::Origin::Local, kind, data, "a 01 OK" + data + 'x'};
}

TvStatePanel *statePanel(MainWindow &w)
{
    return w.findChild<TvStatePanel *>(QStringLiteral("m_tvStatePanel"));
}
NoticeArea *notices(MainWindow &w)
{
    return w.findChild<NoticeArea *>(QStringLiteral("m_notices"));
}

} // namespace

class TestCheckAnswer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        WindowFixture f;
        QCOMPARE(f.create().devicePixelRatioF(), g_scale);
    }

    void wholeBesideCheck_data()
    {
        using K = FrameOutcome::Kind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withOtherNotices");
        QTest::addColumn<bool>("network");
        QStringList texts;
        QStringList names;
        const auto add = [&](const char *name, const QString &text) {
            names << QString::fromLatin1(name);
            texts << text;
        };
        add("asking", QStringLiteral("Asking the TV..."));
        add("on", StateQuestions::outcomeWords(outcome(K::Answered, "01"), QStringLiteral("1")));
        add("standby", StateQuestions::outcomeWords(outcome(K::Answered, "00"), QStringLiteral("1")));
        add("another answer", StateQuestions::outcomeWords(outcome(K::Answered, "05"), QStringLiteral("1")));
        add("refused 00", StateQuestions::outcomeWords(outcome(K::Refused, "00"), QStringLiteral("1")));
        add("refused 01", StateQuestions::outcomeWords(outcome(K::Refused, "01"), QStringLiteral("1")));
        add("refused 02", StateQuestions::outcomeWords(outcome(K::Refused, "02"), QStringLiteral("1")));
        add("refused 03", StateQuestions::outcomeWords(outcome(K::Refused, "03"), QStringLiteral("1")));
        add("no answer, Set ID 1", StateQuestions::outcomeWords(outcome(K::NoAnswer), QStringLiteral("1")));
        add("no answer, Set ID 12", StateQuestions::outcomeWords(outcome(K::NoAnswer), QStringLiteral("12")));
        add("not sent", StateQuestions::outcomeWords(outcome(K::NotSent), QStringLiteral("1")));
        FrameOutcome mixed = outcome(K::NoAnswer);
        mixed.garbled = true;
        add("answers mixed, Set ID 12", StateQuestions::outcomeWords(mixed, QStringLiteral("12")));
        add("answers mixed, Set ID 0", StateQuestions::outcomeWords(mixed, QStringLiteral("00")));
        mixed = outcome(K::Answered, "00");
        mixed.garbled = true;
        add("standby, another answer mixed", StateQuestions::outcomeWords(mixed, QStringLiteral("1")));
        // In Client mode, through a server at the longest IPv4 address.
        add("client: through the server, no answer",
            QStringLiteral("Through the server at 192.168.100.200: %1")
                .arg(StateQuestions::outcomeWords(outcome(K::NoAnswer), QStringLiteral("12"))));
        add("client: server silent",
            QStringLiteral("The server at 192.168.100.200 took the question, but nothing came back: it may be an older "
                           "version that does not report, or have no cable to the TV."));
        add("client: server unreachable",
            QStringLiteral("The server at 192.168.100.200 cannot be reached: Socket error 10061: Connection refused"));
        add("port cannot open", QStringLiteral("The port cannot be opened: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_"
                                               "A50285BI-if00-port0: No such file or directory. The port chosen now "
                                               "is opened at the next start."));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QTest::newRow(qPrintable(names[i])) << texts[i] << false << false;
            QTest::newRow(qPrintable(names[i] + QStringLiteral(", with two other notices"))) << texts[i] << true << false;
        }
        // With "Network" ticked the area opens over the network panel, as a tooltip would.
        QTest::newRow("no answer, Network ticked") << texts[names.indexOf(QStringLiteral("no answer, Set ID 12"))]
                                                   << true << true;
    }

    void wholeBesideCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, withOtherNotices);
        QFETCH(bool, network);
        WindowFixture f;
        MainWindow &w = f.create();
        if (network) {
            networkCheck(w)->setChecked(true);
            networkPanel(w)->applyNetworkTick();
        }
        pages(w)->setActivePage(setupPage(w));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (withOtherNotices) {
            w.showNotice(QStringLiteral("port"), QStringLiteral("The port is gone (No such device). It is opened again "
                                                                "as soon as it is back; keys pressed meanwhile are "
                                                                "not sent."));
            w.showNotice(QStringLiteral("log"), QStringLiteral("The traffic log cannot be written: No space left on "
                                                               "device. It is written again as soon as it can be."));
        }
        // What Check says goes where Check's own words go.
        emit statePanel(w)->checkSays(text);

        NoticeArea *area = notices(w);
        QLabel *label = area->label(QStringLiteral("check"));
        QVERIFY(label);
        QVERIFY(area->isVisible() && label->isVisible());
        // The label may break a long path where the line breaker would not; nothing else differs.
        QCOMPARE(QString(label->text()).remove(QChar(0x200B)), text);
        QCOMPARE(area->text(QStringLiteral("check")), text);
        // Whole to a screen reader and in the tooltip too.
        QCOMPARE(label->accessibleName(), text);
        QCOMPARE(label->toolTip(), text);

        // Every word inside the label: the text wrapped at the label's width needs no more room than
        // the label has.
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10'000),
                                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                               label->text());
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(label->width())
                                .arg(label->height())));
        // The label inside the area, and the area inside the page's panel and so inside the window's
        // fixed width and height.
        QVERIFY(area->rect().contains(label->geometry()));
        const auto *setupPanel = w.findChild<RoundedPanel *>(QStringLiteral("m_setupPanel"));
        QVERIFY(setupPanel->rect().contains(area->geometry()));
        const QRect inWindow(area->mapTo(&w, QPoint(0, 0)), area->size());
        QVERIFY(w.rect().contains(inWindow));
        QCOMPARE(w.size(), MainWindow::kClientSize);

        // Beside Check: the area begins just below it, under the "Network" tick.
        GradientButton *check = statePanel(w)->checkButton();
        const QRect checkInWindow(check->mapTo(&w, QPoint(0, 0)), check->size());
        QVERIFY(inWindow.top() > checkInWindow.bottom());
        QVERIFY(inWindow.top() - checkInWindow.bottom() < 40);
        // Nothing lies over it: what is under its middle is the area itself.
        QWidget *under = setupPanel->childAt(area->geometry().center());
        QVERIFY(under == area || area->isAncestorOf(under));
        if (network)
            QVERIFY(networkPanel(w)->isVisible() && networkPanel(w)->geometry().intersects(area->geometry()));
    }
};

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    return runScaledTest<TestCheckAnswer>(argc, argv, g_scale);
}

#include "tst_checkanswer.moc"
