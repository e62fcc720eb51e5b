// The link against a simulated television on a pseudo-terminal: every frame's outcome for each
// kind of set, the bytes written unchanged by reading, questions that wait their turn, and a traffic
// log.
#include "ptypair.h"
#include "simulatedset.h"

#include "tvlink/seriallink.h"
#include "tvlink/trafficlog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Kind = SerialLink::Outcome::Kind;
Q_DECLARE_METATYPE(SimulatedSet::Mode)
Q_DECLARE_METATYPE(FrameOutcome::Origin)

namespace {

struct LinkToSet
{
    PtyPair pty;
    SimulatedSet set;
    std::unique_ptr<SerialLink> link;
    std::map<quint64, SerialLink::Outcome> outcomes;
    QByteArrayList unexpected;

    explicit LinkToSet(SimulatedSet::Mode mode, TrafficLog *log = nullptr)
        : set(pty, mode)
    {
        link = std::make_unique<SerialLink>(createSerialPort([this](const QString &) { return pty.slavePath(); }));
        link->setTrafficLog(log);
        QObject::connect(link.get(), &SerialLink::outcome, link.get(), [this](const SerialLink::Outcome &o) {
            outcomes[o.id] = o;
        });
        QObject::connect(link.get(), &SerialLink::unexpectedAnswer, link.get(), [this](const QByteArray &a) {
            unexpected << a;
        });
        link->open(QStringLiteral("Com1"));
    }

    bool settled(quint64 id) { return QTest::qWaitFor([&] { return outcomes.count(id) > 0; }, 5000); }
};

QString describe(const SerialLink::Outcome &o)
{
    switch (o.kind) {
    case Kind::Answered: return QStringLiteral("answered ") + QString::fromLatin1(o.data);
    case Kind::Refused: return QStringLiteral("refused ") + QString::fromLatin1(o.data);
    case Kind::NoAnswer: return QStringLiteral("no answer");
    case Kind::NotSent: return QStringLiteral("not sent");
    }
    return {};
}

} // namespace

class TestAnswers : public QObject
{
    Q_OBJECT

private slots:
    void outcomePerFrame_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<QStringList>("outcomes"); // for: key, power question, volume question
        using M = SimulatedSet::Mode;
        QTest::newRow("answers") << M::Answers << QStringList{"answered 02", "answered 01", "answered 0a"};
        QTest::newRow("standby") << M::Standby << QStringList{"no answer", "answered 01", "no answer"};
        QTest::newRow("silent") << M::Silent << QStringList{"no answer", "no answer", "no answer"};
        QTest::newRow("refuses") << M::Refuses << QStringList{"refused 01", "refused 01", "refused 01"};
        QTest::newRow("echo with CR LF") << M::EchoCrLf << QStringList{"answered 02", "answered 01", "answered 0a"};
        QTest::newRow("too late") << M::Late << QStringList{"no answer", "no answer", "no answer"};
        QTest::newRow("babbling") << M::Babbling << QStringList{"answered 02", "answered 01", "answered 0a"};
        QTest::newRow("another set ID") << M::OtherSetId << QStringList{"no answer", "no answer", "no answer"};
    }
    void outcomePerFrame()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(QStringList, outcomes);
        LinkToSet l(mode);
        const quint64 ids[] = {l.link->send(QByteArray("mc 1 02")), l.link->send(QByteArray("ka 1 ff")),
                               l.link->send(QByteArray("kf 1 ff"))};
        QStringList got;
        for (const quint64 id : ids) {
            QVERIFY(l.settled(id));
            got << describe(l.outcomes[id]);
        }
        QCOMPARE(got, outcomes);
        // What the set got is exactly what was sent: reading changes nothing that is written.
        QCOMPARE(l.set.frames(), (QByteArrayList{"mc 1 02", "ka 1 ff", "kf 1 ff"}));
        if (mode == SimulatedSet::Mode::Late) {
            // The answers that came too late are pinned on nobody.
            QTRY_COMPARE_WITH_TIMEOUT(l.unexpected.size(), 3, 5000);
        }
        if (mode == SimulatedSet::Mode::OtherSetId)
            QTRY_COMPARE(l.unexpected.size(), 3);
    }

    void outcomeCarriesTheAnswer()
    {
        LinkToSet l(SimulatedSet::Mode::Answers);
        const auto id = l.link->send(QByteArray("ma 1 00 0C 10"));
        QVERIFY(l.settled(id));
        const SerialLink::Outcome o = l.outcomes[id];
        QCOMPARE(o.kind, Kind::Answered);
        QCOMPARE(o.text, QByteArray("ma 1 00 0C 10"));
        QCOMPARE(o.answer, QByteArray("a 01 OK000c10x"));
        QCOMPARE(o.origin, SerialLink::Origin::Local);
    }

    // A slow set's answer still counts when it comes within the bound, even after later frames.
    void slowAnswerWithinTheBound()
    {
        LinkToSet l(SimulatedSet::Mode::Answers);
        l.set.answerDelay = 600ms;
        const auto first = l.link->send(QByteArray("mc 1 02"));
        const auto second = l.link->send(QByteArray("mc 1 02"));
        QVERIFY(l.settled(first) && l.settled(second));
        QCOMPARE(l.outcomes[first].kind, Kind::Answered);
        QCOMPARE(l.outcomes[second].kind, Kind::Answered);
    }

    // Questions go out only when nothing else waits, and never while a frame with their answer
    // letter is waiting for its answer: "ma" and "ka" are both answered "a".
    void questionsWaitTheirTurn()
    {
        LinkToSet l(SimulatedSet::Mode::Answers);
        l.set.answerDelay = 300ms;
        const auto channel = l.link->send(QByteArray("ma 1 00 0C 10"));
        // Asked while the channel frame waits for its answer, before a key that comes after it.
        const auto question = l.link->send(QByteArray("ka 1 ff"), SerialLink::Origin::Question);
        const auto key = l.link->send(QByteArray("mc 1 02"));
        QVERIFY(l.settled(question) && l.settled(channel) && l.settled(key));
        QCOMPARE(l.set.frames(), (QByteArrayList{"ma 1 00 0C 10", "mc 1 02", "ka 1 ff"}));
        QCOMPARE(l.outcomes[question].kind, Kind::Answered);
        QCOMPARE(l.outcomes[question].data, QByteArray("01"));
        QCOMPARE(l.outcomes[channel].data, QByteArray("000c10"));
        // The question went out only after the channel's answer had come.
        QVERIFY(l.set.answersSent() >= 2);
    }

    // A question never goes out while a frame waits whose answer could not be told from its: one
    // with its letter and Set ID, or one to every set (Set ID 0), whoever sent either. Frames that
    // set a value, and questions to another set, are not held.
    void questionsNeverBesideAnAnswerLikeTheirs_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<SerialLink::Origin>("firstOrigin");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<SerialLink::Origin>("secondOrigin");
        QTest::addColumn<bool>("held");
        using O = SerialLink::Origin;
        QTest::newRow("window's question, then the command line's") << QByteArray("ka 01 ff") << O::Question
                                                                    << QByteArray("ka 01 ff") << O::Local << true;
        QTest::newRow("command line's question, then the window's") << QByteArray("ka 01 ff") << O::Local
                                                                    << QByteArray("ka 01 ff") << O::Question << true;
        QTest::newRow("to every set, then a question") << QByteArray("ka 00 01") << O::Local
                                                       << QByteArray("kf 01 ff") << O::Question << true;
        QTest::newRow("to every set, then a relay client's question") << QByteArray("ka 00 01") << O::Local
                                                                      << QByteArray("kf 01 ff") << O::Relay << true;
        QTest::newRow("another set's question") << QByteArray("ka 01 ff") << O::Question
                                                << QByteArray("ka 02 ff") << O::Local << false;
        QTest::newRow("a click beside a question") << QByteArray("ka 01 ff") << O::Question
                                                   << QByteArray("ka 01 01") << O::Local << false;
    }
    void questionsNeverBesideAnAnswerLikeTheirs()
    {
        QFETCH(QByteArray, first);
        QFETCH(SerialLink::Origin, firstOrigin);
        QFETCH(QByteArray, second);
        QFETCH(SerialLink::Origin, secondOrigin);
        QFETCH(bool, held);
        LinkToSet l(SimulatedSet::Mode::Silent);
        QList<quint64> events; // frames written, and the first frame's outcome as 0
        quint64 firstId = 0;
        QObject::connect(l.link.get(), &SerialLink::frameWritten, l.link.get(), [&](quint64 id) { events << id; });
        QObject::connect(l.link.get(), &SerialLink::outcome, l.link.get(), [&](const SerialLink::Outcome &o) {
            if (o.id == firstId)
                events << 0;
        });
        firstId = l.link->send(first, firstOrigin);
        // The window's questions wait behind every other frame: the second is sent once the first
        // is on the line, so that the order seen is the hold's, not the queues'.
        QVERIFY(QTest::qWaitFor([&] { return events.contains(firstId); }, 2000));
        const auto secondId = l.link->send(second, secondOrigin);
        QVERIFY(QTest::qWaitFor([&] { return l.outcomes.count(firstId) > 0 && l.outcomes.count(secondId) > 0; }, 8000));
        QCOMPARE(events, held ? (QList<quint64>{firstId, 0, secondId}) : (QList<quint64>{firstId, secondId, 0}));
    }

    void questionsCanBeDropped()
    {
        LinkToSet l(SimulatedSet::Mode::Silent);
        l.link->send(QByteArray("ka 1 00")); // keeps "a" awaited for a second
        const auto question = l.link->send(QByteArray("ka 1 ff"), SerialLink::Origin::Question);
        QTest::qWait(100);
        l.link->dropPending(SerialLink::Origin::Question);
        QTRY_VERIFY(l.settled(question));
        QCOMPARE(l.outcomes[question].kind, Kind::NotSent);
        QTest::qWait(1200);
        QCOMPARE(l.set.frames(), QByteArrayList{"ka 1 00"});
    }

    // The log has each frame and each answer, with the time, and escapes what is not printable.
    void trafficLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.log"));
        TrafficLog log(path);
        QVERIFY(log.isOpen());
        {
            LinkToSet l(SimulatedSet::Mode::EchoCrLf, &log);
            QVERIFY(l.settled(l.link->send(QByteArray("mc 1 02"))));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArrayList lines = f.readAll().split('\n');
        QByteArrayList rest;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            // 2026-12-17T07:21:35.123+01:00 > ...
            QVERIFY2(line.size() > 30 && line[10] == 'T' && line[19] == '.', line.constData());
            rest << line.mid(line.indexOf(' ') + 1);
        }
        // The port's opening comes first, for support: which device, and that it worked.
        QVERIFY2(!rest.isEmpty() && rest.front().startsWith("# port ") && rest.front().endsWith(" opened"),
                 rest.value(0).constData());
        rest.removeFirst();
        QCOMPARE(rest, (QByteArrayList{"> mc 1 02\\r", "< mc 1 02\\r\\r\\n", "< c 01 OK02x", "< \\r\\n"}));
    }

    void trafficLogRollsOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.log"));
        TrafficLog log(path);
        const QByteArray burst(3000, 'z');
        for (int i = 0; i < 1000; ++i)
            log.write(TrafficLog::Direction::Received, burst);
        QVERIFY(QFileInfo(path).size() <= TrafficLog::kMaxBytes);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() <= TrafficLog::kMaxBytes);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() > TrafficLog::kMaxBytes / 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAnswers)
#include "tst_answers.moc"
