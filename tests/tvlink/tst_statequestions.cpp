// The questions about the set's state, without any window: a round against a simulated set of each
// kind, what reached the line, what the state became, the next round, and the words for outcomes.
#include "ptypair.h"
#include "simulatedset.h"

#include "tvlink/seriallink.h"
#include "tvlink/statequestions.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;
// Runs rounds of state questions and checks the frames sent, the values learned from the outcomes
// and the text shown for them. Some tests go through a serial link and a pseudo-terminal to a
// simulated set, so they need a running event loop and real timeouts; others hand outcomes to
// StateQuestions directly and control their order. In both, askRound() passes questions to a
// callback, and each outcome returns through take(), which may send one more question. Outcomes of
// frames sent by someone else enter through observe(). The mode is declared as a metatype here so
// that it can be a column of test data.
Q_DECLARE_METATYPE(SimulatedSet::Mode)

namespace {

// The questions on a link to a simulated set, as the window sends them.
struct QuestionsToSet
{
    // Members are built in this order: the simulated set needs the terminal pair at once, and the
    // link must exist before a round makes the callback of questions use it. The callbacks hold
    // this, so the struct has to stay where it was built; its QObject member already rules out
    // copying and moving.
    PtyPair pty;
    SimulatedSet set;
    std::unique_ptr<SerialLink> link;
    QObject context;
    StateQuestions questions;

    explicit QuestionsToSet(SimulatedSet::Mode mode)
        : set(pty, mode)
        , link(std::make_unique<SerialLink>(createSerialPort([this](const QString &) { return pty.slavePath(); })))
        , questions([this](const QByteArray &question) {
            // The outcome goes back into the object that asked, which closes the loop: a refused
            // "xb" makes take() call this same callback again with "kb".
            link->send(question, &context, [this](const FrameOutcome &o) { questions.take(o); },
                       SerialLink::Origin::Question);
        })
    {
        // Short enough for a silent set's round to end soon, long enough for the set's 100 ms.
        link->setAnswerTimeout(400ms);
        // The name does not matter, since the port factory above ignores it and opens the
        // terminal's slave path.
        link->open(QStringLiteral("Com1"));
    }

    // One whole round; false when it never ended.
    bool round()
    {
        // A round that is still running makes askRound() refuse, and then there is nothing of our
        // own to wait for.
        if (!questions.askRound(QStringLiteral("1")))
            return false;
        // Waiting this way keeps events running, without which no answer or timeout would arrive.
        // Four timeouts of 400 ms in a row take 1.6 s, well within the 10 s.
        return QTest::qWaitFor([&] { return !questions.isAsking(); }, 10000);
    }
};

// Puts a whole state into one string, so a failed comparison shows all four values at once. A
// value that is not known prints as "?", which keeps it apart from off or 0.
QString describe(const TvState &s)
{
    const auto value = [](const auto &v, auto text) { return v ? text(*v) : QStringLiteral("?"); };
    // The input code is printed in hexadecimal, as frames carry it: 0x91 reads "91", not 145.
    return QStringLiteral("power %1, volume %2, mute %3, input %4")
        .arg(value(s.powerOn, [](bool on) { return QString::fromLatin1(on ? "on" : "standby"); }),
             value(s.volume, [](int v) { return QString::number(v); }),
             value(s.muted, [](bool on) { return QString::fromLatin1(on ? "on" : "off"); }),
             value(s.input, [](int code) { return QString::number(code, 16); }));
}

// Builds an outcome of the power question by hand. data is the two digits after OK or NG, and
// answer is the full reply, which is needed only where the words quote it.
FrameOutcome outcome(FrameOutcome::Kind kind, const QByteArray &data = {}, const QByteArray &answer = {})
{
    FrameOutcome o;
    o.text = "ka 1 ff";
    o.kind = kind;
    o.data = data;
    o.answer = answer;
    return o;
}

} // namespace

class TestStateQuestions : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the frames of two rounds in a row, because what the first round learns can
    // change what the second one asks.
    void roundAgainstASet_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<bool>("powerOn");
        QTest::addColumn<QByteArrayList>("firstRound");
        QTest::addColumn<QByteArrayList>("nextRound");
        QTest::addColumn<QString>("state");
        using M = SimulatedSet::Mode;
        const QByteArrayList four{"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff"};
        // Once "xb" has been refused, later rounds ask "kb" in its place, so they are back to four
        // questions.
        const QByteArrayList older{"ka 1 ff", "kf 1 ff", "ke 1 ff", "kb 1 ff"};
        QTest::newRow("answers all four")
            << M::Answers << true << four << four << "power on, volume 23, mute on, input 91";
        // Questions left unanswered in standby are still asked in the next round; only a refusal
        // of "xb" changes the list.
        QTest::newRow("standby answers power only")
            << M::Standby << false << four << four << "power standby, volume ?, mute ?, input ?";
        QTest::newRow("older set: xb refused, kb answered")
            << M::OlderInputs << true << four + QByteArrayList{"kb 1 ff"} << older
            << "power on, volume 23, mute on, input 91";
        QTest::newRow("silent") << M::Silent << true << four << four << "power ?, volume ?, mute ?, input ?";
        // The refusal of "kb" does not lead back to "xb": the next round asks "kb" again.
        QTest::newRow("refuses everything")
            << M::Refuses << true << four + QByteArrayList{"kb 1 ff"} << older << "power ?, volume ?, mute ?, input ?";
    }
    void roundAgainstASet()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(bool, powerOn);
        QFETCH(QByteArrayList, firstRound);
        QFETCH(QByteArrayList, nextRound);
        QFETCH(QString, state);
        QuestionsToSet q(mode);
        q.set.powerOn = powerOn;
        q.set.volume = 23;
        q.set.muted = true;
        q.set.input = 0x91;

        QVERIFY(q.round());
        QCOMPARE(q.set.frames(), firstRound);
        QCOMPARE(describe(q.questions.state()), state);
        // Five frames in the first round mean that "kb" followed a refused "xb", which is exactly
        // when the older question must be remembered.
        QCOMPARE(q.questions.asksOlderInput(), firstRound.size() == 5);

        // A changed volume shows that the second round really read the set again and did not just
        // keep the earlier value.
        q.set.volume = 24;
        QVERIFY(q.round());
        // The simulated set keeps the frames of both rounds in one list, so those of the first are
        // cut off.
        QCOMPARE(q.set.frames().mid(firstRound.size()), nextRound);
        // In rows where the volume is "?" there is nothing to replace, and the same state is
        // expected again.
        QCOMPARE(describe(q.questions.state()), state.replace(QLatin1String("volume 23"), QLatin1String("volume 24")));
    }

    // A round at a time: while one question still waits, a new round sends nothing.
    void oneRoundAtATime()
    {
        // A silent set keeps the round open until its timeouts have passed, so the second call is
        // sure to meet a round in progress.
        QuestionsToSet q(SimulatedSet::Mode::Silent);
        QVERIFY(q.questions.askRound(QStringLiteral("1")));
        QVERIFY(q.questions.isAsking());
        QVERIFY(!q.questions.askRound(QStringLiteral("1")));
        QTRY_VERIFY_WITH_TIMEOUT(!q.questions.isAsking(), 10000);
        // Still four frames, so the refused call queued nothing for later.
        QCOMPARE(q.set.frames().size(), 4);
        QVERIFY(q.questions.askRound(QStringLiteral("1")));
        QTRY_COMPARE(q.set.frames().size(), 8);
    }

    // Questions asked through something that takes a batch and answers later (the hand-over to a
    // window): outcomes come back in any order, and a refused "xb" brings "kb".
    void outcomesInAnyOrder()
    {
        QByteArrayList sent;
        // No link here: questions are only recorded, and the four of a round are handed over at
        // once without waiting for answers. Any queueing is up to the receiver.
        StateQuestions questions([&](const QByteArray &q) { sent << q; });
        QVERIFY(questions.askRound(QStringLiteral("01")));
        QCOMPARE(sent, (QByteArrayList{"ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff"}));
        // Returns what take() reports. In the steps below that is true when a value was learned,
        // and false for a refusal or for a missing answer to a value that was unknown anyway.
        const auto answer = [&](const QByteArray &text, FrameOutcome::Kind kind, const QByteArray &data) {
            FrameOutcome o;
            o.text = text;
            o.kind = kind;
            o.data = data;
            return questions.take(o);
        };
        // The last question is refused while the other three are still out, and "kb" must go out
        // from within this call.
        QVERIFY(!answer("xb 01 ff", FrameOutcome::Kind::Refused, "01"));
        QCOMPARE(sent.last(), QByteArray("kb 01 ff"));
        QVERIFY(answer("ka 01 ff", FrameOutcome::Kind::Answered, "01"));
        QVERIFY(answer("kf 01 ff", FrameOutcome::Kind::Answered, "0a"));
        QVERIFY(!answer("ke 01 ff", FrameOutcome::Kind::NoAnswer, {}));
        // Four of the five questions are settled, but the added "kb" keeps the round open.
        QVERIFY(questions.isAsking());
        QVERIFY(answer("kb 01 ff", FrameOutcome::Kind::Answered, "20"));
        QVERIFY(!questions.isAsking());
        // Data is hexadecimal, so the volume answer "0a" is 10. The mute question got no answer
        // and stays unknown.
        QCOMPARE(describe(questions.state()), QStringLiteral("power on, volume 10, mute ?, input 20"));
        // What a command that set a value was answered tells as much.
        FrameOutcome volume;
        // This frame sets a value instead of asking for one, and no round is running. The volume
        // comes from the answer's data: 1e is 30.
        volume.text = "kf 01 1E";
        volume.kind = FrameOutcome::Kind::Answered;
        volume.data = "1e";
        QVERIFY(questions.observe(volume));
        QCOMPARE(questions.state().volume, 30);
    }

    // What is shown holds: a value whose question goes unanswered turns unknown within the round,
    // a set that says nothing at all shows since when, and a set heard again shows its values.
    void linesOverRounds()
    {
        QuestionsToSet q(SimulatedSet::Mode::Answers);
        QTime now(12, 0, 5);
        // Replaces the questions built by the struct with ones that take the time from now. The
        // clock is captured by reference, so each later assignment to now is what the next round
        // sees.
        q.questions = StateQuestions(
            [&](const QByteArray &question) {
                q.link->send(question, &q.context, [&](const FrameOutcome &o) { q.questions.take(o); },
                             SerialLink::Origin::Question);
            },
            [&] { return now; });
        q.set.volume = 23;
        // Nothing is shown before the first question, not even unknown values.
        QCOMPARE(q.questions.lines(), QStringList{});

        QVERIFY(q.round());
        QCOMPARE(q.questions.lines(), (QStringList{"Power: on", "Volume: 23", "Mute: off", "Input: HDMI 1"}));

        q.set.mode = SimulatedSet::Mode::Standby;
        q.set.powerOn = false;
        // The power answer in this round is the last thing heard before the set falls silent, so
        // 12:00:10 is the time expected below.
        now = QTime(12, 0, 10);
        QVERIFY(q.round());
        QCOMPARE(q.questions.lines(),
                 (QStringList{"Power: standby", "Volume: unknown", "Mute: unknown", "Input: unknown"}));

        q.set.mode = SimulatedSet::Mode::Silent;
        now = QTime(12, 0, 15);
        QVERIFY(q.round());
        // The time is that of the last answer, not 12:00:15 when the silent round was asked, and
        // this single line takes the place of the four values.
        QCOMPARE(q.questions.lines(), QStringList{"No answer since 12:00:10"});
        QCOMPARE(q.questions.state(), TvState{});
        now = QTime(12, 0, 20);
        QVERIFY(q.round());
        // Another silent round must not move the time forward.
        QCOMPARE(q.questions.silentSince(), QTime(12, 0, 10));

        q.set.mode = SimulatedSet::Mode::Answers;
        q.set.powerOn = true;
        QVERIFY(q.round());
        QCOMPARE(q.questions.lines(), (QStringList{"Power: on", "Volume: 23", "Mute: off", "Input: HDMI 1"}));

        // A refusal is still a reply: the values become unknown, but the set does not count as
        // silent.
        q.set.mode = SimulatedSet::Mode::Refuses;
        QVERIFY(q.round());
        QCOMPARE(q.questions.lines(),
                 (QStringList{"Power: unknown", "Volume: unknown", "Mute: unknown", "Input: unknown"}));
        QVERIFY(!q.questions.silentSince());
    }

    // A set never heard: since the first question. A check alone (the power question, sent by
    // someone else) shows the power and nothing it did not ask.
    void neverHeardAndCheckAlone()
    {
        // With no answer to count from, the time of the first question is used. The outcomes are
        // handed in directly, so no time passes and no link is needed.
        QTime now(8, 30, 0);
        StateQuestions questions([](const QByteArray &) {}, [&] { return now; });
        questions.askRound(QStringLiteral("1"));
        FrameOutcome o;
        o.kind = FrameOutcome::Kind::NoAnswer;
        // The ID appears as it was given to askRound(): "1" makes "ka 1 ff", while "01" makes "ka
        // 01 ff".
        for (const QByteArray text : {"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff"}) {
            o.text = text;
            questions.take(o);
        }
        QCOMPARE(questions.lines(), QStringList{"No answer since 08:30:00"});

        // This object never asks a round and only observes, so its lines are limited to the power.
        StateQuestions checked([](const QByteArray &) {});
        o.text = "ka 1 ff";
        o.kind = FrameOutcome::Kind::Answered;
        o.data = "01";
        QVERIFY(checked.observe(o));
        QCOMPARE(checked.lines(), QStringList{"Power: on"});
        // The data from the previous step is still "01" here, and an outcome without an answer
        // must not be read by it. The known power turns unknown, which counts as a change, so
        // observe() returns true.
        o.kind = FrameOutcome::Kind::NoAnswer;
        QVERIFY(checked.observe(o));
        QCOMPARE(checked.lines(), QStringList{"Power: unknown"});
    }

    // The words depend on the kind of outcome, then on its data, and for a missing answer also on
    // the Set ID that was used.
    void outcomeWords_data()
    {
        QTest::addColumn<FrameOutcome>("outcome");
        QTest::addColumn<QString>("setId");
        QTest::addColumn<QString>("words");
        using K = FrameOutcome::Kind;
        const QString hint = QStringLiteral(" A refusal means that the cable, the RS-232C setting and the Set ID are right.");
        const QString silence = QStringLiteral("No answer from the TV. Check that the cable is a null-modem cable, that "
                                               "RS-232C control is on in the TV's menu, and that the Set ID is the TV's.");
        // The same three checks in another order: with an ID other than 1, the ID itself is named
        // first.
        const QString silenceSetIdFirst = QStringLiteral("No answer from the TV. Check that the Set ID is the TV's, that "
                                                         "the cable is a null-modem cable, and that RS-232C control is on "
                                                         "in the TV's menu.");
        QTest::newRow("on") << outcome(K::Answered, "01") << "1" << "The TV answers: it is on.";
        QTest::newRow("standby") << outcome(K::Answered, "00") << "1" << "The TV answers: it is in standby.";
        // Data that is neither on nor standby is not interpreted; the full reply is quoted
        // instead.
        QTest::newRow("something else") << outcome(K::Answered, "07", "a 01 OK07x") << "1"
                                        << "The TV answers \"a 01 OK07x\".";
        QTest::newRow("refused 01") << outcome(K::Refused, "01") << "1"
                                    << "The TV refused the question (NG 01): the set does not know this command." + hint;
        QTest::newRow("refused 02") << outcome(K::Refused, "02") << "1"
                                    << "The TV refused the question (NG 02): this set does not support it." + hint;
        QTest::newRow("refused 03") << outcome(K::Refused, "03") << "1"
                                    << "The TV refused the question (NG 03): busy, try again in a moment." + hint;
        QTest::newRow("refused 00, a newer set") << outcome(K::Refused, "00") << "5"
                                                 << "The TV refused the question (NG 00): the set did not take it." + hint;
        // A code without words of its own gets the same general text as 00, with the code still
        // shown in brackets.
        QTest::newRow("refused, unknown code") << outcome(K::Refused, "7f") << "1"
                                               << "The TV refused the question (NG 7f): the set did not take it." + hint;
        QTest::newRow("no answer, Set ID 1") << outcome(K::NoAnswer) << "1" << silence;
        // The ID is judged by its value, so "01" gets the same advice as "1".
        QTest::newRow("no answer, Set ID 01") << outcome(K::NoAnswer) << "01" << silence;
        QTest::newRow("no answer, Set ID 5") << outcome(K::NoAnswer) << "5" << silenceSetIdFirst;
        QTest::newRow("no answer, Set ID 10") << outcome(K::NoAnswer) << "10" << silenceSetIdFirst;
        QTest::newRow("no answer, Set ID 0") << outcome(K::NoAnswer) << "0" << silenceSetIdFirst;
        QTest::newRow("not sent") << outcome(K::NotSent) << "1" << "The question could not be sent: the port takes nothing.";
    }
    // The fetched variable hides the helper function of the same name within this method.
    // outcomeWords() is static, so no round has to run first.
    void outcomeWords()
    {
        QFETCH(FrameOutcome, outcome);
        QFETCH(QString, setId);
        QFETCH(QString, words);
        QCOMPARE(StateQuestions::outcomeWords(outcome, setId), words);
    }
};

QTEST_MAIN(TestStateQuestions)
#include "tst_statequestions.moc"
