// The check after a command to every set: which commands are checked, one question at a time with
// each set's own ID, and which sets did not take it.
#include "tvlink/broadcastcheck.h"

#include <QTest>

namespace {

// Plays the link's part for BroadcastCheck: a callback collects the questions it sends, and the
// tests hand back made-up outcomes through take(). start() sends the first question at once, and
// each accepted outcome leads to the next question or ends the check. An outcome is tied to its
// question by the frame text, so the texts built here must equal the question sent. missed() and
// results() are read once the last set is settled.
FrameOutcome answered(const QByteArray &text, const QByteArray &data)
{
    FrameOutcome o;
    o.text = text;
    o.kind = FrameOutcome::Kind::Answered;
    o.data = data;
    return o;
}

// For outcomes other than a plain answer. The data stays empty unless given, as with NoAnswer; a
// refusal can carry its code.
FrameOutcome ended(const QByteArray &text, FrameOutcome::Kind kind, const QByteArray &data = {})
{
    FrameOutcome o;
    o.text = text;
    o.kind = kind;
    o.data = data;
    return o;
}

} // namespace

class TestBroadcastCheck : public QObject
{
    Q_OBJECT

private slots:
    void isChecked_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("checked");
        QTest::newRow("power on") << QByteArray("ka 00 01") << true;
        QTest::newRow("volume") << QByteArray("kf 00 1E") << true;
        QTest::newRow("mute") << QByteArray("ke 00 00") << true;
        QTest::newRow("input") << QByteArray("xb 00 90") << true;
        // The Set ID counts by its value, not its spelling, so "0" addresses all sets just as "00"
        // does.
        QTest::newRow("typed as 0") << QByteArray("ka 0 00") << true;
        QTest::newRow("a remote key") << QByteArray("mc 00 02") << false;
        // The data ff asks for the present value and sets nothing, so there is nothing to verify
        // afterwards.
        QTest::newRow("a question") << QByteArray("ka 00 ff") << false;
        QTest::newRow("one set") << QByteArray("ka 01 01") << false;
        QTest::newRow("the closing frames") << QByteArray("km 00 FF") << false;
        QTest::newRow("no data") << QByteArray("ka 00") << false;
        QTest::newRow("not hexadecimal") << QByteArray("ka 00 zz") << false;
        QTest::newRow("ID not hexadecimal") << QByteArray("ka x 01") << false;
    }
    void isChecked()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, checked);
        QCOMPARE(BroadcastCheck::isChecked(frame), checked);
    }

    // One question out at a time, in the roster's order, with the set's own ID as two lower-case hex
    // digits; a set took it when it answers the value that was sent.
    void asksEachSetInTurn()
    {
        QByteArrayList sent;
        BroadcastCheck check([&](const QByteArray &q) { sent << q; });
        // The roster is deliberately unsorted, to show that its order is kept, and 10 shows that
        // IDs are written in hex, as 0a.
        QVERIFY(check.start("kf 00 1E", {1, 10, 3, 4}));
        QCOMPARE(sent, QByteArrayList {"kf 01 ff"});
        QVERIFY(!check.start("ka 00 01", {1})); // one check at a time
        // A refused outcome changes nothing: set 1's question is still open and is settled by the
        // next line.
        QVERIFY(!check.take(answered("kf 02 ff", "1e"))); // not its question
        // The command said 1E and the set answers 1e: the values are compared without regard to
        // case.
        QVERIFY(check.take(answered("kf 01 ff", "1e")));
        QCOMPARE(sent.last(), QByteArray("kf 0a ff"));
        // An answer alone is not enough. Set 10 reports 14 instead of 1e, so it counts as missed,
        // just like the silent set 3 and the refusing set 4.
        QVERIFY(check.take(answered("kf 0a ff", "14")));
        QCOMPARE(sent.last(), QByteArray("kf 03 ff"));
        QVERIFY(check.take(ended("kf 03 ff", FrameOutcome::Kind::NoAnswer)));
        QVERIFY(check.take(ended("kf 04 ff", FrameOutcome::Kind::Refused, "01")));
        QVERIFY(!check.isChecking());
        QCOMPARE(sent.size(), 4);
        QCOMPARE(check.missed(), (QList<int> {10, 3, 4}));
        // Results cover every set asked, including the one that took the command, in roster order;
        // index 2 is therefore set 3.
        QCOMPARE(check.results().size(), size_t(4));
        QVERIFY(check.results()[0].took);
        QCOMPARE(check.results()[2].outcome.kind, FrameOutcome::Kind::NoAnswer);
    }

    void questionForEachCommand_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("power") << QByteArray("ka 00 00") << QByteArray("ka 05 ff") << QByteArray("00");
        // For mute, 00 is a real value and not a missing one, so an answer of 00 confirms the
        // command.
        QTest::newRow("mute: 00 mutes") << QByteArray("ke 00 00") << QByteArray("ke 05 ff") << QByteArray("00");
        QTest::newRow("input, upper case") << QByteArray("xb 00 A0") << QByteArray("xb 05 ff") << QByteArray("a0");
    }
    void questionForEachCommand()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, question);
        QFETCH(QByteArray, answer);
        QByteArrayList sent;
        BroadcastCheck check([&](const QByteArray &q) { sent << q; });
        // With a single set in the roster, one accepted answer completes the check, and an empty
        // missed() means the value matched.
        QVERIFY(check.start(frame, {5}));
        QCOMPARE(sent, QByteArrayList {question});
        QVERIFY(check.take(answered(question, answer)));
        QVERIFY(check.missed().isEmpty());
    }

    void nothingToCheck()
    {
        QByteArrayList sent;
        BroadcastCheck check([&](const QByteArray &q) { sent << q; });
        // start() returns false for an empty roster as well as for a command that is not checked.
        // In both cases no question goes out and no check is left running, so no outcome needs to
        // be waited for.
        QVERIFY(!check.start("ka 00 01", {}));
        QVERIFY(!check.start("mc 00 02", {1}));
        QVERIFY(sent.isEmpty());
        QVERIFY(!check.isChecking());
    }
};

QTEST_GUILESS_MAIN(TestBroadcastCheck)
#include "tst_broadcastcheck.moc"
