// The reply reader fed through a ByteSource, the way the client feeds it from
// the socket, with the bytes cut into pieces chosen by the input itself.
//
// Input: byte 0 picks the line length limit (high bit set: 0..127, else the
// default), bytes 1..7 the sizes of the pieces, used in turn (0: as much as the
// reader asks for); the rest is what the server sends.
//
// Beyond "no crash, no hang", the results must not depend on the pieces: the
// same bytes delivered whole give the same code texts and the same failure,
// and the buffer holds exactly the received bytes not consumed yet.

#include "exception.h"
#include "fuzzcheck.h"
#include "replyreader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t HeaderSize = 8;

class SliceSource final : public ByteSource
{
public:
    SliceSource(const QByteArray &data, const std::uint8_t *pieces, std::size_t pieceCount)
        : m_data(data)
        , m_pieces(pieces)
        , m_pieceCount(pieceCount)
    {
    }

    std::size_t receive(char *into, std::size_t capacity) override
    {
        FUZZ_CHECK(!m_sealed);
        FUZZ_CHECK(capacity > 0);
        const std::size_t left = std::size_t(m_data.size()) - m_at;
        if (left == 0)
            throw EConnectionError(QStringLiteral("Connection Closed Gracefully."));
        std::size_t n = capacity;
        if (m_pieceCount > 0) {
            const std::size_t piece = m_pieces[m_next++ % m_pieceCount];
            if (piece > 0)
                n = std::min(n, piece);
        }
        n = std::min(n, left);
        std::memcpy(into, m_data.constData() + m_at, n);
        m_at += n;
        return n;
    }

    std::size_t consumedFromSource() const { return m_at; }
    // After a line-length failure the reader must fail again from what it
    // holds, without asking for more.
    void seal() { m_sealed = true; }

private:
    const QByteArray &m_data;
    const std::uint8_t *m_pieces;
    std::size_t m_pieceCount;
    std::size_t m_next = 0;
    std::size_t m_at = 0;
    bool m_sealed = false;
};

struct Outcome
{
    QList<QByteArray> codes;
    QString failure;
    QByteArray pending;
};

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

Outcome readAll(const QByteArray &data, int maxLine, const std::uint8_t *pieces, std::size_t pieceCount)
{
    ReplyReader reader;
    if (maxLine >= 0)
        reader.setMaxLineLength(maxLine);
    SliceSource source(data, pieces, pieceCount);
    Outcome out;
    for (;;) {
        try {
            const QByteArray code = reader.readReply(source);
            FUZZ_CHECK(code.size() <= 4);
            FUZZ_CHECK(!code.contains('\n'));
            // Trimmed before the cut of a "xyz-" code, so only its start is
            // sure to be no blank ("ab\r-" gives "ab\r").
            FUZZ_CHECK(code.isEmpty() || !isBlank(code.front()));
            out.codes.append(code);
        } catch (const Exception &e) {
            out.failure = e.message();
            break;
        }
    }
    out.pending = reader.pendingBytes();
    FUZZ_CHECK(out.pending.size() == qsizetype(reader.pendingSize()));
    // The buffer holds exactly the received bytes not consumed yet.
    FUZZ_CHECK(data.left(qsizetype(source.consumedFromSource())).endsWith(out.pending));

    if (out.failure == QLatin1String("Max line length exceeded.")) {
        FUZZ_CHECK(maxLine >= 0 ? out.pending.size() > maxLine : out.pending.size() > ReplyReader::DefaultMaxLineLength);
        source.seal();
        bool failedAgain = false;
        try {
            reader.readReply(source);
        } catch (const EConnectionError &e) {
            failedAgain = e.message() == out.failure;
        }
        FUZZ_CHECK(failedAgain);
        FUZZ_CHECK(reader.pendingBytes() == out.pending);
    } else {
        FUZZ_CHECK(out.failure == QLatin1String("Connection Closed Gracefully."));
        FUZZ_CHECK(source.consumedFromSource() == std::size_t(data.size()));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size < HeaderSize)
        return 0;
    const int maxLine = (bytes[0] & 0x80) ? int(bytes[0] & 0x7f) : -1;
    const QByteArray data(reinterpret_cast<const char *>(bytes + HeaderSize), qsizetype(size - HeaderSize));

    const Outcome split = readAll(data, maxLine, bytes + 1, HeaderSize - 1);
    const Outcome whole = readAll(data, maxLine, nullptr, 0);
    FUZZ_CHECK(split.codes == whole.codes);
    FUZZ_CHECK(split.failure == whole.failure);
    // A line-length failure can come after fewer received bytes when they
    // arrive in small pieces; only a fully read input must leave the same rest.
    if (split.failure == QLatin1String("Connection Closed Gracefully."))
        FUZZ_CHECK(split.pending == whole.pending);
    return 0;
}
