#pragma once

#include <QByteArray>

#include <vector>

// The television's answers as they come off the line: "[c2] [id] OK[data]x" when it took a frame,
// "[c2] [id] NG[data]x" when it refused it. c2 is the frame's second command letter, id and each
// data byte two hexadecimal digits, the data bytes run together ("a 01 OK000c10x"); an answer ends
// with "x", not with a line end.
//
// Bytes go in as they were read, in pieces of any size; what comes out is each answer, and the
// bytes around answers (line ends some sets put around them, an echo of the frame, a banner,
// noise) as runs of "other" bytes in the order they came. An answer split across reads comes out
// once it is complete. Memory stays bounded whatever arrives: bytes that cannot begin an answer
// leave at once, and no more than one answer's length waits for the rest of it.
class AnswerParser
{
public:
    // The longest answer taken: a channel tuning's data bytes and some to spare. A longer run of
    // hexadecimal digits is no answer.
    static constexpr int kMaxDataDigits = 32;
    static constexpr int kMaxAnswerLength = 7 + kMaxDataDigits + 1;

    struct Answer
    {
        char letter = 0; // the frame's second command letter
        int setId = 0; // read as hexadecimal
        bool ok = false; // OK; false: NG
        QByteArray data; // the hexadecimal digits as sent, without the "x"
        QByteArray raw; // the answer's bytes as they came
    };

    struct Piece
    {
        enum class Kind { Answer, Other };
        Kind kind;
        Answer answer; // for Kind::Answer
        QByteArray bytes; // the bytes of the piece as they came (an answer's raw bytes too)
    };

    // Takes the bytes of one read; returns what they completed, in order.
    std::vector<Piece> feed(const QByteArray &bytes);

    // Other bytes that can only be pieces of answers: they hold the "x" that ends an answer and a
    // letter of "OK" or "NG", which frames (written in lower case), their echoes and line ends
    // never do. Answers of two sets at once, mixed on the line, come out so.
    static bool isBrokenAnswer(const QByteArray &other);

    // Bytes held back as the possible start of an answer.
    qsizetype pending() const { return m_pending.size(); }
    // Gives up on what is held back (it never became an answer): it comes out as other bytes.
    std::vector<Piece> flush();

private:
    enum class Match { Complete, Partial, Fail };
    Match matchAt(qsizetype start, qsizetype &length, Answer &answer) const;

    QByteArray m_pending;
};
