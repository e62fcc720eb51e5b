// Which frame an answer belongs to: letter, Set ID, data and order, the time-out, late answers,
// Set ID 0, and answers that fit nothing.
#include "tvlink/answermatcher.h"

#include <QTest>

using namespace std::chrono_literals;

// Runs scripted frames and answers through AnswerMatcher and compares its results with the
// expected ones as text. Each data row is a small timeline: matching() turns its steps into
// frameWritten(), answerArrived() and expire() calls on one matcher, so what an earlier step left
// waiting decides what a later one yields. Times are computed from one start point and passed in,
// so no test sleeps. letterAwaited() instead calls the matcher directly, to follow one letter from
// the writing of its frame until it is free again.
class TestAnswerMatcher : public QObject
{
    Q_OBJECT

private slots:
    // Each step is "<ms> write <id> <frame text>", "<ms> answer <answer>" or "<ms> expire"; each
    // result is "<id> answered|refused|no answer" or "unexpected <answer>", in the order they came.
    void matching_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("answered") << QStringList{"0 write 1 mc 1 02", "200 answer c 01 OK02x"}
                                  << QStringList{"1 answered"};
        QTest::newRow("refused") << QStringList{"0 write 1 mc 1 02", "200 answer c 01 NG01x"}
                                 << QStringList{"1 refused"};
        // The bound is inclusive: at exactly 1000 ms the frame is given up.
        QTest::newRow("no answer") << QStringList{"0 write 1 mc 1 02", "999 expire", "1000 expire"}
                                   << QStringList{"1 no answer"};
        QTest::newRow("question answered with its value")
            << QStringList{"0 write 1 ka 1 ff", "150 answer a 01 OK01x"} << QStringList{"1 answered"};
        // An answer carries the second letter of the command, so "ka" and "ma" both wait for "a".
        // The question takes the first answer, whatever its value; "000c10" then fits "00 0C 10"
        // with the blanks left out and case ignored.
        QTest::newRow("same letter, by order")
            << QStringList{"0 write 1 ka 1 ff", "60 write 2 ma 1 00 0C 10", "200 answer a 01 OK01x",
                           "260 answer a 01 OK000c10x"}
            << QStringList{"1 answered", "2 answered"};
        // Data goes before order: 03 settles frame 2 although frame 1 is older and still waiting,
        // and 02 then settles frame 1.
        QTest::newRow("same letter, the data tells which")
            << QStringList{"0 write 1 mc 1 02", "60 write 2 mc 1 03", "200 answer c 01 OK03x", "210 answer c 01 OK02x"}
            << QStringList{"2 answered", "1 answered"};
        QTest::newRow("set ID read as hex") << QStringList{"0 write 1 mc 01 02", "100 answer c 01 OK02x"}
                                            << QStringList{"1 answered"};
        QTest::newRow("set ID 10 is hex 10") << QStringList{"0 write 1 mc 10 02", "100 answer c 10 OK02x"}
                                             << QStringList{"1 answered"};
        QTest::newRow("another set ID is not ours")
            << QStringList{"0 write 1 mc 1 02", "100 answer c 02 OK02x", "1000 expire"}
            << QStringList{"unexpected c 02 OK02x", "1 no answer"};
        // An answer that does not fit is reported and uses up nothing: the frame goes on waiting
        // and ends at its own time-out.
        QTest::newRow("other data is not ours")
            << QStringList{"0 write 1 kf 1 10", "100 answer f 01 OK11x", "1000 expire"}
            << QStringList{"unexpected f 01 OK11x", "1 no answer"};
        QTest::newRow("unasked") << QStringList{"0 answer a 01 OK01x"} << QStringList{"unexpected a 01 OK01x"};
        // Frame 1 has ended at 1000 ms but can still claim a late answer, so the one at 1300 ms is
        // taken as its own and reported as unexpected. Crediting it to the identical frame 2 would
        // confirm a command the set may not have taken yet.
        QTest::newRow("late answer goes to nobody, not to the next frame")
            << QStringList{"0 write 1 mc 1 02", "1000 expire", "1100 write 2 mc 1 02", "1300 answer c 01 OK02x",
                           "1400 answer c 01 OK02x"}
            << QStringList{"1 no answer", "unexpected c 01 OK02x", "2 answered"};
        // The answer at 400 ms would fit frame 2 as well, but set 1 may only now be answering the
        // frame to Set ID 0, so it is not credited. Frame 2 has no result here because the steps
        // end before its time-out.
        QTest::newRow("set ID 0: the first answer, the others fit nothing")
            << QStringList{"0 write 1 ka 0 ff", "100 answer a 01 OK01x", "120 answer a 02 OK00x",
                           "300 write 2 ka 1 ff", "400 answer a 01 OK01x"}
            << QStringList{"1 answered", "unexpected a 02 OK00x", "unexpected a 01 OK01x"};
        QTest::newRow("set ID 0, nobody answers") << QStringList{"0 write 1 ka 0 ff", "1000 expire"}
                                                   << QStringList{"1 no answer"};
        QTest::newRow("free text is matched by its letter")
            << QStringList{"0 write 1 mc 1 02mc 1 03", "100 answer c 01 NG01x"} << QStringList{"1 refused"};
        // The two blanks after "ka" are deliberate: the field between them is the empty Set ID.
        QTest::newRow("empty Set ID fits any")
            << QStringList{"0 write 1 ka  01", "100 answer a 01 OK01x"} << QStringList{"1 answered"};
        // The frame text is empty here. Such a frame still gets its outcome at the time-out, so a
        // written frame does not vanish without a result.
        QTest::newRow("a frame without letters waits for nothing")
            << QStringList{"0 write 1 ", "100 answer a 01 OK01x", "1000 expire"}
            << QStringList{"unexpected a 01 OK01x", "1 no answer"};
    }
    void matching()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, results);
        AnswerMatcher matcher(1000ms);
        const auto start = AnswerMatcher::Clock::now();
        QStringList got;
        // Appends to the list in the order the matcher returns results, which makes the final
        // comparison check order too.
        const auto take = [&](const std::vector<AnswerMatcher::Result> &rs) {
            for (const AnswerMatcher::Result &r : rs) {
                // A result holds either an unexpected answer or a frame's outcome, so the outcome
                // is not read in this case.
                if (r.unexpected) {
                    got << QStringLiteral("unexpected ") + QString::fromLatin1(r.answer.raw);
                    continue;
                }
                switch (r.outcome.kind) {
                case FrameOutcome::Kind::Answered: got << QStringLiteral("%1 answered").arg(r.outcome.id); break;
                case FrameOutcome::Kind::Refused: got << QStringLiteral("%1 refused").arg(r.outcome.id); break;
                case FrameOutcome::Kind::NoAnswer: got << QStringLiteral("%1 no answer").arg(r.outcome.id); break;
                case FrameOutcome::Kind::NotSent: got << QStringLiteral("%1 not sent").arg(r.outcome.id); break;
                }
            }
        };
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            const auto when = start + std::chrono::milliseconds(words[0].toInt());
            if (words[1] == QLatin1String("write")) {
                // The frame text is everything from the fourth field on, blanks included: "60
                // write 2 ma 1 00 0C 10" yields "ma 1 00 0C 10".
                matcher.frameWritten(words[2].toULongLong(), step.section(QLatin1Char(' '), 3).toLatin1(), when);
            } else if (words[1] == QLatin1String("answer")) {
                // A new parser for each answer keeps bytes of an earlier step out of this one. The
                // size check must come before pieces[0] is used.
                AnswerParser parser;
                const auto pieces = parser.feed(step.section(QLatin1Char(' '), 2).toLatin1());
                QCOMPARE(pieces.size(), size_t(1));
                take(matcher.answerArrived(pieces[0].answer, when));
            } else {
                take(matcher.expire(when));
            }
        }
        QCOMPARE(got, results);
    }

    // Questions wait while a frame with their letter may still be answered, a late answer's time
    // included, and not after.
    void letterAwaited()
    {
        AnswerMatcher matcher(1000ms);
        const auto t0 = AnswerMatcher::Clock::now();
        matcher.frameWritten(1, "ma 1 00 0C 10", t0);
        QVERIFY(matcher.isAwaited('a'));
        QVERIFY(!matcher.isAwaited('f'));
        QCOMPARE(matcher.waiting(), 1);
        QCOMPARE(*matcher.nextDeadline(), t0 + 1000ms);
        // Giving up on the frame ends the waiting but not the claim on its letter: "a" stays
        // awaited for a second time-out, until 2000 ms, so that a late answer is not mistaken for
        // the reply to a new question.
        matcher.expire(t0 + 1000ms);
        QCOMPARE(matcher.waiting(), 0);
        QVERIFY(matcher.isAwaited('a'));
        matcher.expire(t0 + 2000ms);
        QVERIFY(!matcher.isAwaited('a'));
        QVERIFY(!matcher.nextDeadline());
    }
};

QTEST_GUILESS_MAIN(TestAnswerMatcher)
#include "tst_answermatcher.moc"
