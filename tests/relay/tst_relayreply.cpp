// The server's reply to a relay client: the line for each outcome, and what a client makes of the
// lines it may meet (its own version, another, a broken one, an endless one).
#include "relay/relayreply.h"

#include <QtTest>

namespace {

// Builds an expected or input outcome from the three fields the reply line depends on. The id and
// text keep their defaults, and the empty defaults for data and answer let kinds without a set's
// answer be written with the kind alone.
FrameOutcome outcome(FrameOutcome::Kind kind, const QByteArray &data = {}, const QByteArray &answer = {})
{
    FrameOutcome o;
    o.kind = kind;
    o.data = data;
    o.answer = answer;
    return o;
}

} // namespace

// Lets Reading travel through a test data column; it has to stand at global scope, ahead of the
// first addColumn that uses the type.
Q_DECLARE_METATYPE(RelayReply::Reading)

class TestRelayReply : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name plus _data: that one fills the table,
    // then the slot runs once per row.
    void lineForEachOutcome_data();
    void lineForEachOutcome();
    void readingLines_data();
    void readingLines();
};

void TestRelayReply::lineForEachOutcome_data()
{
    using Kind = FrameOutcome::Kind;
    QTest::addColumn<FrameOutcome>("outcome");
    QTest::addColumn<QByteArray>("line");
    // The data "02" is not written separately: it reaches the line only inside the answer, between
    // OK and the closing x.
    QTest::newRow("answered") << outcome(Kind::Answered, "02", "c 01 OK02x")
                              << QByteArray("LGR1 answered c 01 OK02x\r\n");
    QTest::newRow("answered with a value")
        << outcome(Kind::Answered, "0c", "f 01 OK0cx") << QByteArray("LGR1 answered f 01 OK0cx\r\n");
    QTest::newRow("answered, several data bytes")
        << outcome(Kind::Answered, "000c10", "a 01 OK000c10x") << QByteArray("LGR1 answered a 01 OK000c10x\r\n");
    QTest::newRow("refused") << outcome(Kind::Refused, "01", "c 01 NG01x") << QByteArray("LGR1 refused c 01 NG01x\r\n");
    QTest::newRow("no answer") << outcome(Kind::NoAnswer) << QByteArray("LGR1 no-answer\r\n");
    QTest::newRow("not sent") << outcome(Kind::NotSent) << QByteArray("LGR1 not-sent\r\n");
    // The frame's own text and id are the client's business: the line never carries them.
    FrameOutcome withText = outcome(Kind::Answered, "02", "c 01 OK02x");
    // Both fields are set to values that would be noticed in the output, while the expected line
    // stays that of the plain "answered" row.
    withText.id = 42;
    withText.text = "mc 1 02";
    QTest::newRow("frame text left out") << withText << QByteArray("LGR1 answered c 01 OK02x\r\n");
    // Bytes that could end or break a line are escaped as the traffic log escapes them.
    QTest::newRow("odd bytes escaped") << outcome(Kind::Answered, "02", QByteArray("c 01 OK02x\r\n\\\x01\xff", 15))
                                       << QByteArray("LGR1 answered c 01 OK02x\\r\\n\\\\\\x01\\xFF\r\n");
    // Escaped, each of these bytes takes four characters, so 200 become 800. The line is not cut
    // to fit, as a cut answer could be misread; it falls back to a whole no-answer line.
    QTest::newRow("an answer past the bound says no more than no answer")
        << outcome(Kind::Answered, "02", QByteArray(200, '\x01')) << QByteArray("LGR1 no-answer\r\n");
}

void TestRelayReply::lineForEachOutcome()
{
    // The name must match the column's, and in this function the local hides the helper outcome().
    QFETCH(FrameOutcome, outcome);
    QFETCH(QByteArray, line);
    const QByteArray made = RelayReply::line(outcome);
    QCOMPARE(made, line);
    // The bound counts the text alone; the 2 is for CR LF.
    QVERIFY(made.size() <= RelayReply::kMaxLineBytes + 2);
    // One of each means that no raw line end from the answer got through, which would make the
    // client see two lines.
    QCOMPARE(made.count('\n'), 1);
    QCOMPARE(made.count('\r'), 1);
}

void TestRelayReply::readingLines_data()
{
    using Kind = FrameOutcome::Kind;
    using RelayReply::Reading;
    QTest::addColumn<QByteArray>("line"); // without its CR LF
    QTest::addColumn<RelayReply::Reading>("reading");
    QTest::addColumn<FrameOutcome>("outcome"); // for Reading::Read

    // Round trip: what the server writes, the client reads back as the same outcome.
    for (const FrameOutcome &o :
        {outcome(Kind::Answered, "02", "c 01 OK02x"), outcome(Kind::Answered, "01", "a 01 OK01x"),
            outcome(Kind::Answered, "000c10", "a 0A OK000c10x"), outcome(Kind::Refused, "01", "c 01 NG01x"),
            outcome(Kind::Refused, "00", "b 07 NG00x"), outcome(Kind::NoAnswer), outcome(Kind::NotSent)}) {
        QByteArray line = RelayReply::line(o);
        // parse() takes the line without its CR LF, so the two bytes that line() adds come off
        // first.
        line.chop(2);
        QTest::newRow(("round trip: " + line).constData()) << line << Reading::Read << o;
    }
    // \x78 is the letter x, the answer's required last byte, so the row passes only if escapes are
    // undone before the answer's form is checked.
    QTest::newRow("escaped hex in small letters")
        << QByteArray("LGR1 answered c 01 OK02\\x78") << Reading::Read << outcome(Kind::Answered, "02", "c 01 OK02x");

    // A placeholder for rows that are not Reading::Read; readingLines() returns before it would
    // compare it.
    const FrameOutcome none;
    QTest::newRow("another version") << QByteArray("LGR2 answered c 01 OK02x") << Reading::OtherVersion << none;
    // The version is read as a whole number: 12 is another version, not version 1 with a 2 after
    // it. The words behind it are not judged.
    QTest::newRow("another version, words unknown") << QByteArray("LGR12 took-it") << Reading::OtherVersion << none;
    QTest::newRow("another version alone") << QByteArray("LGR0") << Reading::OtherVersion << none;
    QTest::newRow("empty") << QByteArray() << Reading::Malformed << none;
    // Unlike LGR0 above, the known version needs an outcome word after it.
    QTest::newRow("version alone") << QByteArray("LGR1") << Reading::Malformed << none;
    QTest::newRow("version and a space") << QByteArray("LGR1 ") << Reading::Malformed << none;
    QTest::newRow("small letters") << QByteArray("lgr1 no-answer") << Reading::Malformed << none;
    QTest::newRow("no version number") << QByteArray("LGR no-answer") << Reading::Malformed << none;
    QTest::newRow("version with a letter") << QByteArray("LGR1a no-answer") << Reading::Malformed << none;
    QTest::newRow("two spaces") << QByteArray("LGR1  no-answer") << Reading::Malformed << none;
    QTest::newRow("unknown word") << QByteArray("LGR1 maybe") << Reading::Malformed << none;
    QTest::newRow("no answer with bytes after")
        << QByteArray("LGR1 no-answer c 01 OK02x") << Reading::Malformed << none;
    QTest::newRow("not sent with a space after") << QByteArray("LGR1 not-sent ") << Reading::Malformed << none;
    QTest::newRow("answered without the answer") << QByteArray("LGR1 answered") << Reading::Malformed << none;
    QTest::newRow("answered, empty answer") << QByteArray("LGR1 answered ") << Reading::Malformed << none;
    // The word and the answer must agree: answered goes with OK, refused with NG.
    QTest::newRow("answered but NG") << QByteArray("LGR1 answered c 01 NG01x") << Reading::Malformed << none;
    QTest::newRow("refused but OK") << QByteArray("LGR1 refused c 01 OK02x") << Reading::Malformed << none;
    QTest::newRow("answer without its x") << QByteArray("LGR1 answered c 01 OK02") << Reading::Malformed << none;
    QTest::newRow("answer with bytes after") << QByteArray("LGR1 answered c 01 OK02x ") << Reading::Malformed << none;
    QTest::newRow("answer with bytes before") << QByteArray("LGR1 answered  c 01 OK02x") << Reading::Malformed << none;
    QTest::newRow("two answers") << QByteArray("LGR1 answered c 01 OK02xc 01 OK02x") << Reading::Malformed << none;
    QTest::newRow("answer not escaped") << QByteArray("LGR1 answered c 01 OK02x\x01") << Reading::Malformed << none;
    QTest::newRow("unknown escape") << QByteArray("LGR1 answered c 01 OK02\\q") << Reading::Malformed << none;
    QTest::newRow("cut escape") << QByteArray("LGR1 answered c 01 OK02x\\") << Reading::Malformed << none;
    // An escape needs both hex digits; here the line ends after one.
    QTest::newRow("cut hex escape") << QByteArray("LGR1 answered c 01 OK02\\x7") << Reading::Malformed << none;
    QTest::newRow("bad hex escape") << QByteArray("LGR1 answered c 01 OK02\\xg8") << Reading::Malformed << none;
    QTest::newRow("a line end inside") << QByteArray("LGR1 no-answer\r") << Reading::Malformed << none;

    // "LGR1 answered " is 14 bytes, so the filler brings the line to exactly kMaxLineBytes. It
    // passes the length check and fails only as an answer; one more byte makes it TooLong.
    const QByteArray atBound = "LGR1 answered " + QByteArray(RelayReply::kMaxLineBytes - 14, 'a');
    QTest::newRow("at the bound, but no answer") << atBound << Reading::Malformed << none;
    QTest::newRow("one past the bound") << atBound + 'a' << Reading::TooLong << none;
    QTest::newRow("far past the bound") << QByteArray(64 * 1024, 'L') << Reading::TooLong << none;
    // The first 14 bytes alone would read as no answer, so length has to be judged before content.
    QTest::newRow("past the bound, a good line in front")
        << "LGR1 no-answer" + QByteArray(RelayReply::kMaxLineBytes, ' ') << Reading::TooLong << none;
}

void TestRelayReply::readingLines()
{
    QFETCH(QByteArray, line);
    QFETCH(RelayReply::Reading, reading);
    QFETCH(FrameOutcome, outcome);
    const RelayReply::Parsed parsed = RelayReply::parse(line);
    QCOMPARE(parsed.reading, reading);
    if (reading != RelayReply::Reading::Read)
        return;
    // Kind, data and answer are compared, but not id and text, which the line does not carry.
    QCOMPARE(parsed.outcome.kind, outcome.kind);
    QCOMPARE(parsed.outcome.data, outcome.data);
    QCOMPARE(parsed.outcome.answer, outcome.answer);
}

// No application object is created, which suffices while the tests only turn bytes into outcomes
// and back; one that needs an event loop would need another main macro.
QTEST_APPLESS_MAIN(TestRelayReply)
#include "tst_relayreply.moc"
