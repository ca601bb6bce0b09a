/*
 * Tests ReplyReader's reading of lines and replies from byte sources that deliver a stream in
 * pieces of chosen sizes, from one byte up to the whole stream. MemorySource throws EndOfInput
 * when it runs dry, so a test can tell that the reader asked for more bytes instead of returning a
 * reply early. Fixed examples and the line length limit run under every piece size in splits. A
 * randomized test builds streams of blank, single and continued replies and holds the reader's
 * codes against referenceCodes, a whole-stream reading of the same rules.
 */
#include "exception.h"
#include "replyexamples.h"
#include "replyreader.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// Thrown by MemorySource once every byte has been handed out. Tests expect it where the reader
// must still be waiting for input.
struct EndOfInput final : std::exception
{
};

// Hands out a fixed run of bytes in the pieces a split function chooses, the
// way a socket may deliver them; throws once everything is handed out.
class MemorySource final : public ByteSource
{
public:
    MemorySource(QByteArray data, std::function<std::size_t()> split)
        : m_data(std::move(data))
        , m_split(std::move(split))
    {
    }

    // Hands out at most capacity bytes, at most what the split function asks for, and at most what
    // is left. A split of 0 is raised to 1, so each call makes progress. With 10 bytes left, a
    // split of 7 and a capacity of 4096, the call hands out 7 bytes.
    std::size_t receive(char *into, std::size_t capacity) override
    {
        const std::size_t left = std::size_t(m_data.size()) - m_pos;
        if (left == 0)
            throw EndOfInput();
        const std::size_t n = std::min({capacity, std::max<std::size_t>(m_split(), 1), left});
        std::memcpy(into, m_data.constData() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    QByteArray m_data;
    std::function<std::size_t()> m_split;
    // The offset of the next byte to hand out; it never goes past m_data.size().
    std::size_t m_pos = 0;
};

// A split that always asks for the same piece size.
std::function<std::size_t()> fixedSplit(std::size_t n)
{
    return [n] { return n; };
}

// Piece sizes from single bytes up to 1 MiB, which is larger than any stream used here, so the
// last size delivers each stream in one piece.
const std::size_t splits[] = {1, 2, 3, 7, 4096, 1u << 20};

// A plain reading of the reply rules over the whole stream, to hold the
// incremental reader against. Returns the code texts of the complete replies.
QList<QByteArray> referenceCodes(const QByteArray &stream)
{
    QList<QByteArray> lines = stream.split('\n');
    // split leaves a final element after the last LF, possibly empty, holding bytes with no line
    // end; dropping it keeps only lines that have ended.
    lines.removeLast(); // the unterminated rest is no line
    for (QByteArray &line : lines) {
        // Exactly one CR is dropped before the LF. Any other CR is removed by the byte trim that
        // follows.
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype b = 0;
        qsizetype e = line.size();
        // Any byte at or below 0x20 counts as blank at either end, which includes NUL and other
        // control bytes as well as space and tab.
        while (b < e && quint8(line[b]) <= 0x20)
            ++b;
        while (e > b && quint8(line[e - 1]) <= 0x20)
            --e;
        line = line.mid(b, e - b);
    }
    QList<QByteArray> codes;
    qsizetype i = 0;
    // Skips lines that are empty after trimming and returns the next line, or null when none is
    // left.
    auto nextNonEmpty = [&]() -> const QByteArray * {
        while (i < lines.size() && lines[i].isEmpty())
            ++i;
        return i < lines.size() ? &lines[i++] : nullptr;
    };
    for (;;) {
        const QByteArray *first = nextNonEmpty();
        if (!first)
            return codes;
        bool complete = true;
        // A reply continues when its fourth byte is '-'. It ends at a line that starts with the
        // same three bytes and a space, in any letter case, or at any line shorter than four
        // bytes. With the prefix "12", the dash falls at index 2, so "12-..." counts as a
        // single-line reply.
        if (first->size() > 3 && first->at(3) == '-') {
            const QByteArray end = first->left(3).toLower() + ' ';
            for (;;) {
                const QByteArray *line = nextNonEmpty();
                // A continued reply that has not found its closing line yet is not complete, so it
                // is not counted and reading stops there.
                if (!line) {
                    complete = false;
                    break;
                }
                if (line->size() < 4 || line->left(4).toLower() == end)
                    break;
            }
        }
        if (!complete)
            return codes;
        // The code is at most the first four bytes, with blanks trimmed and a dash removed. For
        // example, "250-a" becomes "250-" and then "250", "250 ok" becomes "250", and a line of x
        // bytes becomes "xxxx".
        QByteArray code = first->left(4).trimmed();
        while (!code.isEmpty() && quint8(code.back()) <= 0x20)
            code.chop(1);
        if (code.size() == 4 && code[3] == '-')
            code.chop(1);
        codes.append(code);
    }
}

// Three lines in a hundred take any length up to maxLength; the rest are shorter than 12 bytes.
// The alphabet includes blanks, CR, NUL and bytes above 0x7f. sizeof minus 1 leaves out only the
// terminating NUL, so the NUL inside the string can still be drawn.
QByteArray randomLine(QRandomGenerator &rng, int maxLength)
{
    static const char alphabet[] = "abcXYZ0129-- \t\r\0\x7f\x80\xff";
    const int length = rng.bounded(100) < 3 ? rng.bounded(maxLength + 1) : rng.bounded(12);
    QByteArray line(length, Qt::Uninitialized);
    for (char &c : line)
        c = alphabet[rng.bounded(int(sizeof alphabet - 1))];
    return line;
}

// Builds replies one after another. Before each reply, one or more blank or whitespace-only lines
// appear with chance 1 in 4 each. Line ends are LF one time in four, CR CR LF one time in eight of
// the rest, and CR LF otherwise.
QByteArray randomStream(QRandomGenerator &rng, int replies, int maxLine)
{
    static const char *const prefixes[] = {"250", "abc", "ABC", "1 2", "12", "x"};
    QByteArray s;
    auto end = [&] { s += rng.bounded(4) == 0 ? "\n" : (rng.bounded(8) == 0 ? "\r\r\n" : "\r\n"); };
    for (int r = 0; r < replies; ++r) {
        while (rng.bounded(4) == 0) {
            s += rng.bounded(2) ? QByteArray(" \t") : QByteArray();
            end();
        }
        const char *prefix = prefixes[rng.bounded(6)];
        if (rng.bounded(2)) {
            // A continued reply with some middle lines and a closing line in
            // any letter case.
            s += prefix;
            s += '-';
            s += randomLine(rng, maxLine - 8);
            end();
            for (int m = rng.bounded(5); m > 0; --m) {
                // Two middle lines in three repeat the prefix and dash, and the rest start with
                // bare random text, which may itself end the reply early under the rules of
                // referenceCodes.
                s += rng.bounded(3) ? QByteArray(prefix) + '-' : QByteArray();
                s += randomLine(rng, maxLine - 8);
                end();
            }
            // The closing prefix is lower-cased half the time, so the reader must match the
            // closing line without regard to case.
            QByteArray close(prefix);
            if (rng.bounded(2))
                close = close.toLower();
            s += close + ' ' + randomLine(rng, maxLine - 8);
        } else {
            s += randomLine(rng, maxLine - 2);
        }
        end();
    }
    return s;
}

} // namespace

class TestReplyReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Row-driven tests take their data from the _data slot of the same name.
    void replyExamples_data();
    void replyExamples();
    void lineLengthLimit_data();
    void lineLengthLimit();
    void manyEmptyLinesBeforeReply();
    void readLineTrimsAndDropsOneCr();
    void matchesPlainReadingInAnySplit();
};

void TestReplyReader::replyExamples_data()
{
    // The rows come from the helper shared with the TCP client test, so both readers are held to
    // the same examples.
    addReplyExampleRows();
}

void TestReplyReader::replyExamples()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, next);
    for (std::size_t split : splits) {
        ReplyReader reader;
        // A "next" reply follows each example, and the second read must return it. This shows that
        // the first read stopped exactly at the end of its reply, whatever the piece size.
        MemorySource source(raw + "next\r\n", fixedSplit(split));
        QCOMPARE(reader.readReply(source), code);
        QCOMPARE(reader.readReply(source), next);
    }
}

// The limit is 16384 bytes and the CR counts toward it. 16384 bytes before a bare LF fit, 16383
// bytes followed by CR LF fit, but 16384 bytes followed by CR LF do not. The last row fails before
// any LF arrives.
void TestReplyReader::lineLengthLimit_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("fits");

    const QByteArray max(16384, 'x');
    QTest::newRow("16384 before LF") << max + "\n" << true;
    QTest::newRow("16383 and CR LF") << max.left(16383) + "\r\n" << true;
    QTest::newRow("16384 and CR LF") << max + "\r\n" << false;
    QTest::newRow("16385 before LF") << max + "x\n" << false;
    QTest::newRow("16385 and no LF yet") << max + "x" << false;
}

void TestReplyReader::lineLengthLimit()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, fits);
    for (std::size_t split : splits) {
        ReplyReader reader;
        MemorySource source(raw, fixedSplit(split));
        if (fits) {
            // The line is all x, so its code is its first four bytes.
            QCOMPARE(reader.readReply(source), QByteArray("xxxx"));
            continue;
        }
        // Fails without waiting for more bytes, keeps the bytes, and so
        // fails the same way for the next reply too.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                reader.readReply(source);
                QFAIL("an over-long line was accepted");
            } catch (const EConnectionError &e) {
                QCOMPARE(e.message(), QStringLiteral("Max line length exceeded."));
            }
            // The pending bytes are more than the limit and are a prefix of the input, which shows
            // the reader kept what it read rather than dropping it.
            QVERIFY(reader.pendingSize() > 16384);
            QVERIFY(raw.startsWith(reader.pendingBytes()));
        }
    }

    // After a fresh start the reader takes lines again.
    ReplyReader reader;
    // One piece holds the whole input, so the over-long line fails on the first read.
    MemorySource first(raw, fixedSplit(1u << 20));
    if (!fits)
        QVERIFY_THROWS_EXCEPTION(EConnectionError, reader.readReply(first));
    // clear drops the kept bytes; without it, the next read would fail on the old line again.
    reader.clear();
    MemorySource second("5\r\n", fixedSplit(1));
    QCOMPARE(reader.readReply(second), QByteArray("5"));
}

// Two million bytes of empty lines must be skipped without being kept, so nothing is pending once
// the reply is read.
void TestReplyReader::manyEmptyLinesBeforeReply()
{
    QByteArray raw;
    for (int i = 0; i < 1000000; ++i)
        raw += "\r\n";
    raw += " \t\r\n5\r\n";
    ReplyReader reader;
    MemorySource source(raw, fixedSplit(32768));
    QCOMPARE(reader.readReply(source), QByteArray("5"));
    QCOMPARE(reader.pendingSize(), std::size_t(0));
}

void TestReplyReader::readLineTrimsAndDropsOneCr()
{
    ReplyReader reader;
    // " a b \r\r\n" loses one CR and is then trimmed to "a b". The empty line comes back empty.
    // "last" has no LF, so reading it hits the end of the input and the bytes stay pending.
    MemorySource source(QByteArray(" a b \r\r\n\r\nlast"), fixedSplit(2));
    QCOMPARE(reader.readLine(source), QByteArray("a b"));
    QCOMPARE(reader.readLine(source), QByteArray());
    QVERIFY_THROWS_EXCEPTION(EndOfInput, reader.readLine(source));
    QCOMPARE(reader.pendingBytes(), QByteArray("last"));
}

void TestReplyReader::matchesPlainReadingInAnySplit()
{
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QRandomGenerator rng(seed);
        // Every third seed uses a 64-byte limit and the others use the default, so both short and
        // long random lines are tried.
        const int maxLine = seed % 3 == 0 ? 64 : ReplyReader::DefaultMaxLineLength;
        const QByteArray stream = randomStream(rng, 40, maxLine);
        const QList<QByteArray> expected = referenceCodes(stream);

        ReplyReader reader;
        reader.setMaxLineLength(maxLine);
        // The splitter has its own seed, so the pieces do not change the stream that the same seed
        // builds.
        QRandomGenerator splitter(seed * 7919);
        // Odd seeds use pieces of 1 to 8 bytes and even seeds use pieces of up to 70000 bytes;
        // splitter.bounded(widest) + 1 never gives 0.
        const int widest = seed % 2 ? 8 : 70000;
        MemorySource source(stream, [&] { return std::size_t(splitter.bounded(widest) + 1); });
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QByteArray code = reader.readReply(source);
            // The codes are shown in hex in the message, because they may hold control bytes or
            // high bytes.
            if (code != expected[i])
                QFAIL(qPrintable(QStringLiteral("seed %1, reply %2: got \"%3\", expected \"%4\"")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(QString::fromLatin1(code.toHex()), QString::fromLatin1(expected[i].toHex()))));
        }
        // Whatever is left is no complete reply.
        QVERIFY_THROWS_EXCEPTION(EndOfInput, reader.readReply(source));
    }
}

QTEST_GUILESS_MAIN(TestReplyReader)
#include "tst_replyreader.moc"
