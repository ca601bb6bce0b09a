#include "replyreader.h"

#include "exception.h"

#include <algorithm>
#include <cstring>

namespace {

inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

ReplyReader::ReplyReader() = default;
ReplyReader::~ReplyReader() = default;

void ReplyReader::setMaxLineLength(int bytes)
{
    m_maxLine = std::max(bytes, 0);
}

void ReplyReader::clear()
{
    m_begin = m_end = m_scan = 0;
    // A huge line once seen need not pin its memory for the next connection.
    if (m_capacity > 4 * (ReceiveSize + std::size_t(m_maxLine))) {
        m_data.reset();
        m_capacity = 0;
    }
}

QByteArray ReplyReader::pendingBytes() const
{
    return QByteArray(m_data.get() + m_begin, qsizetype(m_end - m_begin));
}

void ReplyReader::makeRoom(std::size_t bytes)
{
    if (m_capacity - m_end >= bytes)
        return;
    const std::size_t pending = m_end - m_begin;
    if (m_begin > 0 && pending + bytes <= m_capacity) {
        // Only a partial line is ever pending here (a receive happens when
        // no LF is buffered), so each byte moves at most once.
        std::memmove(m_data.get(), m_data.get() + m_begin, pending);
    } else {
        const std::size_t capacity = std::max(m_capacity * 2, pending + bytes);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (pending > 0)
            std::memcpy(grown.get(), m_data.get() + m_begin, pending);
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    m_scan -= m_begin;
    m_begin = 0;
    m_end = pending;
}

void ReplyReader::receiveMore(ByteSource &source)
{
    makeRoom(ReceiveSize);
    const std::size_t got = source.receive(m_data.get() + m_end, ReceiveSize);
    m_end += std::min(got, ReceiveSize);
}

// Takes lines out of the buffer with the read positions held in locals (in
// registers), and hands them back to the reader only around a receive and at
// the end (store()); a failure comes only from the receive, after a store.
// Kept in the reader's members, a store and a reload per line made a reply of
// many short lines up to two thirds slower in some runs than in others, with
// nothing but where the reader and its buffer happened to lie in memory.
struct ReplyReader::Cursor
{
    explicit Cursor(ReplyReader &r)
        : r(r)
        , begin(r.m_begin)
        , scan(r.m_scan)
    {
    }

    void store()
    {
        r.m_begin = begin;
        r.m_scan = scan;
    }

    // The next trimmed line; valid until the buffer is touched again. Nearly
    // every line's LF is already buffered: that case is kept small enough to
    // be inlined into the reply loop. Otherwise the reader receives (or
    // fails) with the positions handed back to it; nothing else takes the
    // cursor's address, so its positions can stay in registers.
    Line nextLine(ByteSource &source)
    {
        for (;;) {
            const char *base = r.m_data.get();
            const std::size_t end = r.m_end;
            const void *lf = scan < end ? std::memchr(base + scan, '\n', end - scan) : nullptr;
            if (Q_LIKELY(lf != nullptr)) {
                const std::size_t lfPos = std::size_t(static_cast<const char *>(lf) - base);
                if (Q_LIKELY(lfPos - begin <= std::size_t(r.m_maxLine))) {
                    const char *start = base + begin;
                    const char *stop = base + lfPos;
                    begin = scan = lfPos + 1;
                    if (stop > start && stop[-1] == '\r')
                        --stop;
                    while (start < stop && isBlank(*start))
                        ++start;
                    while (stop > start && isBlank(stop[-1]))
                        --stop;
                    return {start, std::size_t(stop - start)};
                }
            } else {
                scan = end;
            }
            // The LF is found next time round at once.
            store();
            scan = r.waitForLine(source);
            begin = r.m_begin;
        }
    }

    // The next line that is not empty; {nullptr, 0} after too many empty ones.
    Line nextNonEmptyLine(ByteSource &source)
    {
        for (std::int64_t skipped = 0;; ++skipped) {
            const Line line = nextLine(source);
            if (line.size > 0)
                return line;
            if (skipped + 1 >= MaxSkippedEmptyLines)
                return {nullptr, 0};
        }
    }

private:
    ReplyReader &r;
    std::size_t begin;
    std::size_t scan;
};

std::size_t ReplyReader::waitForLine(ByteSource &source)
{
    const std::size_t maxLine = std::size_t(m_maxLine);
    for (;;) {
        const char *base = m_data.get();
        const void *lf = m_scan < m_end ? std::memchr(base + m_scan, '\n', m_end - m_scan) : nullptr;
        if (lf != nullptr) {
            const std::size_t lfPos = std::size_t(static_cast<const char *>(lf) - base);
            if (lfPos - m_begin > maxLine) {
                m_scan = lfPos;
                throw EConnectionError(QStringLiteral("Max line length exceeded."));
            }
            m_scan = lfPos;
            return lfPos;
        }
        m_scan = m_end;
        if (m_end - m_begin > maxLine)
            throw EConnectionError(QStringLiteral("Max line length exceeded."));
        receiveMore(source);
    }
}

QByteArray ReplyReader::readLine(ByteSource &source)
{
    Cursor at(*this);
    const Line line = at.nextLine(source);
    at.store();
    return QByteArray(line.data, qsizetype(line.size));
}

ReplyReader::CodeText ReplyReader::codeText(const char *line, std::size_t length)
{
    std::size_t n = std::min<std::size_t>(length, 4);
    std::size_t start = 0;
    while (start < n && isBlank(line[start]))
        ++start;
    while (n > start && isBlank(line[n - 1]))
        --n;
    if (n - start == 4 && line[start + 3] == '-')
        --n;
    CodeText code;
    code.size = std::uint8_t(n - start);
    std::memcpy(code.bytes, line + start, code.size);
    return code;
}

ReplyReader::CodeText ReplyReader::readReplyCode(ByteSource &source)
{
    Cursor at(*this);
    const Line first = at.nextNonEmptyLine(source);
    if (!first.data) {
        at.store();
        return CodeText();
    }

    // The line is trimmed, so only blanks inside its first four bytes are
    // left to cut: codeText() for a line that starts with no blank, without
    // its general loops and copy.
    CodeText code;
    std::size_t n = std::min<std::size_t>(first.size, 4);
    while (isBlank(first.data[n - 1]))
        --n;
    if (n == 4 && first.data[3] == '-')
        n = 3;
    code.size = std::uint8_t(n);
    for (std::size_t i = 0; i < 4; ++i)
        code.bytes[i] = i < n ? first.data[i] : '\0';
    if (first.size > 3 && first.data[3] == '-') {
        // The closing line repeats the first three bytes with a blank.
        const char end[4] = {asciiLower(first.data[0]), asciiLower(first.data[1]),
                             asciiLower(first.data[2]), ' '};
        for (;;) {
            const Line line = at.nextNonEmptyLine(source);
            if (line.size < 4)
                break;
            // The blank first: it rejects every continuation line at once.
            if (line.data[3] == ' ' && asciiLower(line.data[0]) == end[0] && asciiLower(line.data[1]) == end[1]
                && asciiLower(line.data[2]) == end[2])
                break;
        }
    }
    at.store();
    return code;
}
