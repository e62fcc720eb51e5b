// The television's answers out of the bytes as they come: the grammar, pieces split across reads,
// what lies around answers, and memory that stays bounded whatever arrives.
#include "tvlink/answerparser.h"

#include <QTest>

namespace {

// The pieces as one line each: "A c 01 OK02x" for an answer, "O <bytes>" for other bytes.
QStringList describe(const std::vector<AnswerParser::Piece> &pieces)
{
    QStringList out;
    for (const AnswerParser::Piece &p : pieces) {
        // Percent-encoding makes control and 8-bit bytes visible, CR as %0D for example, while the
        // blank is exempted so that answers stay readable.
        out << (p.kind == AnswerParser::Piece::Kind::Answer ? QStringLiteral("A ") : QStringLiteral("O "))
                   + QString::fromLatin1(p.bytes.toPercentEncoding(" "));
    }
    return out;
}

} // namespace

class TestAnswerParser : public QObject
{
    Q_OBJECT

private slots:
    void streams_data()
    {
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("one answer") << QByteArrayList{"c 01 OK02x"} << QStringList{"A c 01 OK02x"};
        QTest::newRow("refusal") << QByteArrayList{"a 01 NG01x"} << QStringList{"A a 01 NG01x"};
        QTest::newRow("data bytes run together") << QByteArrayList{"a 01 OK000c10x"} << QStringList{"A a 01 OK000c10x"};
        QTest::newRow("no data") << QByteArrayList{"a 01 OKx"} << QStringList{"A a 01 OKx"};
        QTest::newRow("upper-case hex") << QByteArrayList{"a 0A OK0Cx"} << QStringList{"A a 0A OK0Cx"};
        // Ten reads of one byte each: the state has to survive every boundary in the grammar.
        QTest::newRow("split in every byte")
            << QByteArrayList{"c", " ", "0", "1", " ", "O", "K", "0", "2", "x"} << QStringList{"A c 01 OK02x"};
        QTest::newRow("split before x") << QByteArrayList{"c 01 OK02", "x"} << QStringList{"A c 01 OK02x"};
        QTest::newRow("two answers in one read")
            << QByteArrayList{"c 01 OK02xa 01 OK01x"} << QStringList{"A c 01 OK02x", "A a 01 OK01x"};
        QTest::newRow("CR LF around")
            << QByteArrayList{"\r\nc 01 OK02x\r\n"} << QStringList{"O %0D%0A", "A c 01 OK02x", "O %0D%0A"};
        // The echo contains "c 1 02", which starts like an answer, but a Set ID needs two digits,
        // so the whole echo comes out as other bytes.
        QTest::newRow("echo first")
            << QByteArrayList{"mc 1 02\r", "c 01 OK02x"} << QStringList{"O mc 1 02%0D", "A c 01 OK02x"};
        QTest::newRow("banner") << QByteArrayList{"LG TV ready\r\n"} << QStringList{"O LG TV ready%0D%0A"};
        // The held "a 01 O" could still become an answer until the next "a" arrives where "K" is
        // needed. It is then released as other bytes and the new "a" starts afresh.
        QTest::newRow("half an answer, then a whole one")
            << QByteArrayList{"a 01 O", "a 01 OK01x"} << QStringList{"O a 01 O", "A a 01 OK01x"};
        QTest::newRow("answer inside noise")
            << QByteArrayList{"#$%c 01 OK02x!!"} << QStringList{"O %23%24%25", "A c 01 OK02x", "O %21%21"};
        QTest::newRow("wrong separators") << QByteArrayList{"c  01 OK02x"} << QStringList{"O c  01 OK02x"};
        QTest::newRow("id with one digit") << QByteArrayList{"c 1 OK02x"} << QStringList{"O c 1 OK02x"};
        QTest::newRow("upper-case letter") << QByteArrayList{"C 01 OK02x"} << QStringList{"O C 01 OK02x"};
        QTest::newRow("neither OK nor NG") << QByteArrayList{"c 01 OX02x"} << QStringList{"O c 01 OX02x"};
        QTest::newRow("non-hex data") << QByteArrayList{"c 01 OK0gx"} << QStringList{"O c 01 OK0gx"};
        // The length is given because a plain C string would end at the NUL and leave an empty
        // read.
        QTest::newRow("NUL and 8-bit bytes")
            << QByteArrayList{QByteArray("\x00\xff", 2), "c 01 OK02x"} << QStringList{"O %00%FF", "A c 01 OK02x"};
    }
    void streams()
    {
        QFETCH(QByteArrayList, reads);
        QFETCH(QStringList, pieces);
        AnswerParser parser;
        std::vector<AnswerParser::Piece> got;
        for (const QByteArray &read : reads) {
            for (AnswerParser::Piece &p : parser.feed(read))
                got.push_back(std::move(p));
        }
        // Bytes that might still begin an answer are held back by feed(); without flush() they
        // would be missing from the comparison at the end of the stream.
        for (AnswerParser::Piece &p : parser.flush())
            got.push_back(std::move(p));
        // Neighbouring pieces of other bytes from different reads are still separate pieces; what
        // matters is their bytes in order, so they are joined for the comparison.
        std::vector<AnswerParser::Piece> joined;
        // Only other bytes are joined. Two answers in a row stay two pieces, so an answer wrongly
        // split or merged still shows.
        for (AnswerParser::Piece &p : got) {
            if (!joined.empty() && p.kind == AnswerParser::Piece::Kind::Other
                && joined.back().kind == AnswerParser::Piece::Kind::Other)
                joined.back().bytes += p.bytes;
            else
                joined.push_back(std::move(p));
        }
        QCOMPARE(describe(joined), pieces);
    }

    void answerFields()
    {
        AnswerParser parser;
        // The ID is read as hexadecimal, so "0a" becomes 10. The data is what stands between NG
        // and the closing x, and raw keeps the answer as it came, x included.
        const auto pieces = parser.feed("a 0a NG03x");
        QCOMPARE(pieces.size(), size_t(1));
        const AnswerParser::Answer &a = pieces[0].answer;
        QCOMPARE(a.letter, 'a');
        QCOMPARE(a.setId, 10);
        QVERIFY(!a.ok);
        QCOMPARE(a.data, QByteArray("03"));
        QCOMPARE(a.raw, QByteArray("a 0a NG03x"));
    }

    // Answers of two sets at once, mixed, are told from what else comes around answers.
    void brokenAnswers_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("broken");
        QTest::newRow("two answers byte by byte") << QByteArray("aa  0011  OOKK0011xx") << true;
        QTest::newRow("taken and refused mixed") << QByteArray("aa  0011  ONKG0011xx") << true;
        QTest::newRow("the rest of an answer") << QByteArray("K01x") << true;
        QTest::newRow("the start of an answer alone") << QByteArray("a 01 O") << false;
        QTest::newRow("line ends") << QByteArray("\r\n") << false;
        QTest::newRow("echo of a frame with x") << QByteArray("xb 01 ff\r") << false;
        QTest::newRow("banner") << QByteArray("LG TV ready\r\n") << false;
    }
    void brokenAnswers()
    {
        QFETCH(QByteArray, other);
        QFETCH(bool, broken);
        QCOMPARE(AnswerParser::isBrokenAnswer(other), broken);
        // Whatever the parser makes of them, they never become an answer.
        AnswerParser parser;
        std::vector<AnswerParser::Piece> pieces = parser.feed(other);
        for (AnswerParser::Piece &p : parser.flush())
            pieces.push_back(std::move(p));
        for (const AnswerParser::Piece &p : pieces)
            QCOMPARE(p.kind, AnswerParser::Piece::Kind::Other);
    }

    // A set that never ends its line, or babbles, leaves at most one answer's length held back,
    // and every byte comes out once.
    void endlessInputStaysBounded_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        // One chunk is 5007 bytes, and any number of hex digits is valid data so far; only a
        // length limit makes the parser let go of them.
        QTest::newRow("hex digits without x") << QByteArray("a 01 OK") + QByteArray(5000, '0');
        QTest::newRow("letters and blanks") << QByteArray("a b c d e f ").repeated(400);
        QTest::newRow("the start of answers") << QByteArray("c 01 O").repeated(800);
    }
    void endlessInputStaysBounded()
    {
        QFETCH(QByteArray, chunk);
        AnswerParser parser;
        qsizetype out = 0;
        // The same parser takes all 200 chunks, about a million bytes, so what is held from one
        // chunk meets the start of the next.
        for (int i = 0; i < 200; ++i) {
            for (const AnswerParser::Piece &p : parser.feed(chunk))
                out += p.bytes.size();
            // Checked after every chunk, since a look at the end alone could miss growth in
            // between.
            QVERIFY(parser.pending() <= AnswerParser::kMaxAnswerLength);
        }
        // Bytes handed out plus bytes still held must equal the bytes fed in, so a lost or doubled
        // byte shows up here.
        QCOMPARE(out + parser.pending(), chunk.size() * 200);
        // An answer after it all still comes out whole.
        bool found = false;
        // The carriage return cuts off whatever is still held. Without it the "c", itself a hex
        // digit, could be read as more data of the unfinished answer.
        for (const AnswerParser::Piece &p : parser.feed("\rc 01 OK02x"))
            found = found || p.kind == AnswerParser::Piece::Kind::Answer;
        QVERIFY(found);
    }
};

QTEST_GUILESS_MAIN(TestAnswerParser)
#include "tst_answerparser.moc"
