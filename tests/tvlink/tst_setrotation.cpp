// The sets of a line asked in rotation: one question outstanding at a time (so never two with one
// answer letter and Set ID), nothing beside a frame to every set, and what unasked answers tell.
#include "tvlink/setrotation.h"

#include <QTest>

Q_DECLARE_METATYPE(FrameOutcome::Kind)

namespace {

FrameOutcome outcome(
    const QByteArray &text, FrameOutcome::Kind kind = FrameOutcome::Kind::Answered, const QByteArray &data = "01")
{
    FrameOutcome o;
    o.text = text;
    o.kind = kind;
    o.data = data;
    o.origin = FrameOutcome::Origin::Question;
    return o;
}

// The whole round of sets 5 and 6, in the order they are asked.
QByteArrayList whole()
{
    return {"ka 05 ff", "kf 05 ff", "ke 05 ff", "xb 05 ff", "ka 06 ff", "kf 06 ff", "ke 06 ff", "xb 06 ff"};
}

} // namespace

class TestSetRotation : public QObject
{
    Q_OBJECT

    QTime m_now {12, 0, 0};

private slots:
    void oneQuestionAtATime()
    {
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({1, 10});
        rotation.askAll();
        QCOMPARE(sent, QByteArrayList {"ka 01 ff"});
        // Every outcome lets the next question out, and no other.
        const QByteArrayList expected {
            "ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff", "ka 0a ff", "kf 0a ff", "ke 0a ff", "xb 0a ff"};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(sent.size(), i + 1);
            QCOMPARE(sent.last(), expected[i]);
            QVERIFY(rotation.hasOutstanding());
            rotation.take(outcome(sent.last(), FrameOutcome::Kind::Answered, i == 1 ? "14" : "01"));
        }
        QVERIFY(!rotation.isBusy());
        QCOMPARE(rotation.stateOf(1)->state().volume, 20);
        QVERIFY(!rotation.stateOf(10)->silentSince().has_value());
        QCOMPARE(rotation.lastAnswer(1), m_now);
        QCOMPARE(rotation.lastAnswer(10), m_now);
        QVERIFY(!rotation.stateOf(2));
    }

    // A set answers its power question in standby too, and only that one there: after silence or
    // "standby" the rest of its round is not asked, so such a set costs one question a round, not
    // four. A set that is on, or refuses the question, is heard and asked on.
    void aSilentSetCostsOneQuestion_data()
    {
        QTest::addColumn<FrameOutcome::Kind>("powerOutcome");
        QTest::addColumn<QByteArray>("powerData");
        QTest::addColumn<QByteArrayList>("expected");
        const QByteArrayList powerAlone {"ka 05 ff", "ka 06 ff", "kf 06 ff", "ke 06 ff", "xb 06 ff"};
        QTest::newRow("no answer") << FrameOutcome::Kind::NoAnswer << QByteArray() << powerAlone;
        QTest::newRow("standby") << FrameOutcome::Kind::Answered << QByteArray("00") << powerAlone;
        QTest::newRow("on") << FrameOutcome::Kind::Answered << QByteArray("01") << whole();
        QTest::newRow("refused") << FrameOutcome::Kind::Refused << QByteArray("01") << whole();
    }
    void aSilentSetCostsOneQuestion()
    {
        QFETCH(FrameOutcome::Kind, powerOutcome);
        QFETCH(QByteArray, powerData);
        QFETCH(QByteArrayList, expected);
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({5, 6});
        QVERIFY(rotation.observe(outcome("kf 05 1E", FrameOutcome::Kind::Answered, "1e")));
        rotation.askAll();
        while (rotation.hasOutstanding()) {
            const QByteArray question = sent.last();
            rotation.take(
                question.startsWith("ka 05") ? outcome(question, powerOutcome, powerData) : outcome(question));
        }
        QCOMPARE(sent, expected);
        QVERIFY(!rotation.isBusy());
        const StateQuestions *first = rotation.stateOf(5);
        QCOMPARE(first->silentSince().has_value(), powerOutcome == FrameOutcome::Kind::NoAnswer);
        // What it said before holds only while it is heard and on.
        QCOMPARE(first->state().volume.has_value(), sent.contains("kf 05 ff"));
        if (powerOutcome == FrameOutcome::Kind::NoAnswer)
            QCOMPARE(first->lines(), QStringList {QStringLiteral("No answer since 12:00:00")});
        if (powerData == "00")
            QCOMPARE(first->state().powerOn, false);
        QVERIFY(!rotation.stateOf(6)->silentSince());

        // Back on the next round: asked the whole round again, and heard again.
        sent.clear();
        rotation.askAll();
        while (rotation.hasOutstanding())
            rotation.take(outcome(sent.last()));
        QCOMPARE(sent, whole());
        QVERIFY(!first->silentSince());
        QCOMPARE(first->state().powerOn, true);
    }

    // The tick asks one set's round, the next set at the next tick, never while a round is out.
    void ticksTakeTurns()
    {
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({3, 4});
        rotation.askNextSet();
        rotation.askNextSet(); // busy: nothing more
        QCOMPARE(sent, QByteArrayList {"ka 03 ff"});
        for (int i = 0; i < 4; ++i)
            rotation.take(outcome(sent.last()));
        QCOMPARE(sent.size(), 4);
        rotation.askNextSet();
        QCOMPARE(sent.last(), QByteArray("ka 04 ff"));
    }

    // While a frame to every set waits, nothing goes out; then the queue goes on where it was.
    void heldBackBesideAFrameToEverySet()
    {
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({1, 2});
        rotation.setHeldBack(true);
        rotation.askAll();
        QVERIFY(sent.isEmpty());
        QVERIFY(rotation.isBusy());
        rotation.setHeldBack(false);
        QCOMPARE(sent, QByteArrayList {"ka 01 ff"});
        rotation.setHeldBack(true);
        rotation.take(outcome("ka 01 ff"));
        QCOMPARE(sent.size(), 1);
        rotation.setHeldBack(false);
        QCOMPARE(sent.last(), QByteArray("kf 01 ff"));
        // Dropped from the link's queue for a frame to every set: asked again once the hold ends,
        // and nothing is taken from it meanwhile.
        rotation.setHeldBack(true);
        QVERIFY(!rotation.take(outcome("kf 01 ff", FrameOutcome::Kind::NotSent)));
        QVERIFY(!rotation.stateOf(1)->state().volume);
        QCOMPARE(sent.size(), 2);
        rotation.setHeldBack(false);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.last(), QByteArray("kf 01 ff"));
    }

    // A click's answer tells the set it named; the others learn nothing from it.
    void othersFramesTellTheirSet()
    {
        SetRotation rotation([](const QByteArray &) {}, [this] { return m_now; });
        rotation.setIds({1, 2});
        QVERIFY(rotation.observe(outcome("kf 02 1E", FrameOutcome::Kind::Answered, "1e")));
        QCOMPARE(rotation.stateOf(2)->state().volume, 30);
        QVERIFY(!rotation.stateOf(1)->state().volume);
        QVERIFY(!rotation.observe(outcome("kf 07 1E", FrameOutcome::Kind::Answered, "1e")));
    }

    void unaskedAnswers()
    {
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({1, 2});
        // A set not in the roster: found, once.
        QVERIFY(rotation.unexpectedAnswer("a 05 OK01x", 'a', 5));
        QVERIFY(!rotation.unexpectedAnswer("a 05 OK01x", 'a', 5));
        QCOMPARE(rotation.foundOnLine(), QList<int> {5});
        // Every set's answer to a frame to ID 0 is nobody's: no set is found by it.
        QVERIFY(!rotation.unexpectedAnswer("a 00 OK01x", 'a', 0));
        // The same answer again after the question had its answer: two sets share the ID.
        rotation.askAll();
        rotation.take(outcome("ka 01 ff"));
        QVERIFY(!rotation.mayShareId(1));
        QVERIFY(rotation.unexpectedAnswer("a 01 OK01x", 'a', 1));
        QVERIFY(rotation.mayShareId(1));
        QVERIFY(!rotation.mayShareId(2));
        // Once added to the roster, a found set is a roster set.
        rotation.setIds({1, 2, 5});
        QVERIFY(rotation.foundOnLine().isEmpty());
        QVERIFY(rotation.stateOf(5));
    }

    // Answers that came mixed: to a question or another's frame for one set, two sets may share its
    // ID; to a frame for every set, they are what the line gives.
    void mixedAnswersMarkASharedId_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("question");
        QTest::addColumn<FrameOutcome::Kind>("kind");
        QTest::addColumn<bool>("shared");
        QTest::newRow("question, no answer") << QByteArray("ka 01 ff") << true << FrameOutcome::Kind::NoAnswer << true;
        QTest::newRow("question, answered") << QByteArray("ka 01 ff") << true << FrameOutcome::Kind::Answered << true;
        QTest::newRow("a click") << QByteArray("ka 01 01") << false << FrameOutcome::Kind::Answered << true;
        QTest::newRow("to every set") << QByteArray("ka 00 01") << false << FrameOutcome::Kind::NoAnswer << false;
    }
    void mixedAnswersMarkASharedId()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, question);
        QFETCH(FrameOutcome::Kind, kind);
        QFETCH(bool, shared);
        SetRotation rotation([](const QByteArray &) {}, [this] { return m_now; });
        rotation.setIds({1, 2});
        FrameOutcome mixed = outcome(text, kind);
        mixed.garbled = true;
        if (question) {
            rotation.askAll();
            QCOMPARE(rotation.take(mixed), shared);
        } else {
            mixed.origin = FrameOutcome::Origin::Local;
            QCOMPARE(rotation.observe(mixed), shared);
        }
        QCOMPARE(rotation.mayShareId(1), shared);
        QVERIFY(!rotation.mayShareId(2));
    }

    void rosterChangesDropQuestionsOfSetsThatLeft()
    {
        QByteArrayList sent;
        SetRotation rotation([&](const QByteArray &q) { sent << q; }, [this] { return m_now; });
        rotation.setIds({1, 2});
        rotation.askAll();
        rotation.setIds({1});
        for (int i = 0; i < 4; ++i)
            rotation.take(outcome(sent.last()));
        QCOMPARE(sent.size(), 4);
        for (const QByteArray &q : sent)
            QVERIFY(q.contains(" 01 "));
        QVERIFY(!rotation.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestSetRotation)
#include "tst_setrotation.moc"
