// The hand-over's words, as both ends read them: requests of this and other versions, the window's
// first word, and how long a command line waits for a window that has taken its frames.
#include "handover/handover.h"

#include <QTest>

using namespace std::chrono_literals;
// QFETCH and addColumn need these types known to the meta-type system; without the declarations
// the data tables below do not compile.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(Handover::Reply::Kind)

class TestHandover : public QObject
{
    Q_OBJECT

private slots:
    // Encodes a request and decodes the line again, with two frames so that their number and order
    // are checked too, not just the text of one.
    void requestRoundTrip()
    {
        const Handover::Request request{QStringLiteral("/dev/ttyUSB0"), 1500ms, {"ka 1 01", "mc 1 02"}};
        const QByteArray line = Handover::encode(request);
        // Pins the start of the line as well, which a round trip alone would not: an encoder and a
        // decoder that changed together would still agree with each other.
        QVERIFY(line.startsWith("LGR" + QByteArray::number(Handover::kVersion) + ' '));
        const auto decoded = Handover::decodeRequest(line);
        QVERIFY(decoded);
        QCOMPARE(decoded->port, request.port);
        QCOMPARE(decoded->timeout, request.timeout);
        QCOMPARE(decoded->frames, request.frames);
    }

    // Each row gives a line and two separate answers: the version read from it, and whether
    // decodeRequest() takes the whole request.
    void requestVersion_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<int>>("version");
        QTest::addColumn<bool>("taken"); // decodeRequest() takes it
        // The same remainder follows every LGR tag, so in those rows the version part alone
        // decides the outcome.
        const QByteArray rest = " 2f6465762f7474795330 1000 6b612031203031\n";
        QTest::newRow("this version") << "LGR" + QByteArray::number(Handover::kVersion) + rest
                                      << std::optional<int>(Handover::kVersion) << true;
        // A request can be refused and still tell its version. This row and the next expect the
        // number together with a refusal, one from below kVersion and one from above.
        QTest::newRow("the first version") << "LGR1" + rest << std::optional<int>(1) << false;
        QTest::newRow("a later version") << "LGR" + QByteArray::number(Handover::kVersion + 1) + rest
                                         << std::optional<int>(Handover::kVersion + 1) << false;
        QTest::newRow("no number") << "LGR" + rest << std::optional<int>() << false;
        QTest::newRow("a sign") << "LGR-2" + rest << std::optional<int>() << false;
        // Twenty digits do not fit an int, and the row expects no version at all rather than a
        // wrapped or clipped number.
        QTest::newRow("a huge number") << "LGR99999999999999999999" + rest << std::optional<int>() << false;
        QTest::newRow("garbage") << QByteArray("hello there\n") << std::optional<int>() << false;
    }
    void requestVersion()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<int>, version);
        QFETCH(bool, taken);
        QCOMPARE(Handover::requestVersion(line), version);
        QCOMPARE(Handover::decodeRequest(line).has_value(), taken);
    }

    // In the rows marked not valid, kind and number are only fillers, since reply() returns before
    // it compares them.
    void reply_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Handover::Reply::Kind>("kind");
        QTest::addColumn<int>("number"); // ahead in ms, or the version
        QTest::newRow("accepted") << Handover::accepted(1234ms) << true << Handover::Reply::Kind::Accepted << 1234;
        QTest::newRow("accepted, nothing ahead") << Handover::accepted(0ms) << true << Handover::Reply::Kind::Accepted << 0;
        // Ten minutes are 600000 ms, yet the number expected back is kCeiling. The row goes
        // through accepted() and decodeReply() together, so it holds whichever of the two does the
        // capping.
        QTest::newRow("accepted, more than the ceiling ahead")
            << Handover::accepted(10min) << true << Handover::Reply::Kind::Accepted << int(Handover::kCeiling.count());
        QTest::newRow("declined") << Handover::declined("port") << true << Handover::Reply::Kind::Declined << 0;
        QTest::newRow("another version") << Handover::otherVersion() << true << Handover::Reply::Kind::OtherVersion
                                         << Handover::kVersion;
        // An OK without a time is not a valid reply here, so an answer in that older form is not
        // mistaken for an acceptance with nothing ahead.
        QTest::newRow("the first version's OK") << QByteArray("OK\n") << false << Handover::Reply::Kind::Accepted << 0;
        QTest::newRow("a negative time") << QByteArray("OK -5\n") << false << Handover::Reply::Kind::Accepted << 0;
        QTest::newRow("no line end") << QByteArray("OK 5") << false << Handover::Reply::Kind::Accepted << 0;
        QTest::newRow("a bare NO") << QByteArray("NO\n") << false << Handover::Reply::Kind::Declined << 0;
        QTest::newRow("garbage") << QByteArray("hello\n") << false << Handover::Reply::Kind::Declined << 0;
    }
    void reply()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(Handover::Reply::Kind, kind);
        QFETCH(int, number);
        const auto reply = Handover::decodeReply(line);
        QCOMPARE(reply.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(reply->kind, kind);
        // The kind decides what number stands for: the time ahead for Accepted, the version for
        // OtherVersion, nothing for Declined, whose reason is compared instead.
        if (kind == Handover::Reply::Kind::Accepted)
            QCOMPARE(int(reply->ahead.count()), number);
        if (kind == Handover::Reply::Kind::OtherVersion)
            QCOMPARE(reply->version, number);
        if (kind == Handover::Reply::Kind::Declined)
            QCOMPARE(reply->reason, QByteArray("port"));
    }

    // The wait covers what is ahead, each frame's line time and answer time-out, and the window's
    // own moment; never more than the ceiling.
    void outcomeWait()
    {
        const Handover::Request one{QStringLiteral("p"), 1000ms, {"ka 1 01"}};
        const auto wait = Handover::outcomeWait(one, 500ms);
        // With 500 ms ahead and a 1000 ms time-out the wait is at least 1500 ms plus the grace.
        // The upper bound leaves 100 ms for the one frame's time on the line.
        QVERIFY(wait >= 500ms + 1000ms + Handover::kWindowGrace);
        QVERIFY(wait <= 500ms + 1000ms + Handover::kWindowGrace + 100ms);
        const Handover::Request four{QStringLiteral("p"), 1000ms, {"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff"}};
        // Three more frames add three time-outs of 1000 ms. The comparison is strict because their
        // line time has to come on top.
        QVERIFY(Handover::outcomeWait(four, 0ms) > Handover::outcomeWait(one, 0ms) + 3000ms);
        // The ceiling is reached from both sides: here by a time-out of ten minutes with nothing
        // ahead, and below by an hour ahead of an ordinary request.
        const Handover::Request slow{QStringLiteral("p"), 600000ms, {"ka 1 01"}};
        QCOMPARE(Handover::outcomeWait(slow, 0ms), Handover::kCeiling);
        QCOMPARE(Handover::outcomeWait(one, 1h), Handover::kCeiling);
    }

    // Every process of the user finds the same place, whatever its environment.
    void nameIgnoresTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR; null: unset
        QTest::newRow("set") << QByteArray("/run/user/1000");
        QTest::newRow("different") << QByteArray("/tmp/elsewhere");
        QTest::newRow("relative") << QByteArray("relative/dir");
        QTest::newRow("unset") << QByteArray();
    }
    void nameIgnoresTheEnvironment()
    {
        QFETCH(QByteArray, runtime);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // Taken before the variable is touched, so each row compares the name under its own value
        // with the name under the value found on entry.
        const QString before = Handover::serverName();
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        // The variable is written again before the checks, because a failing QVERIFY returns at
        // once and would leave this row's value in place for the next.
        const QString name = Handover::serverName();
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY(!name.isEmpty());
        QCOMPARE(name, before);
    }
};

QTEST_GUILESS_MAIN(TestHandover)
#include "tst_handover.moc"
