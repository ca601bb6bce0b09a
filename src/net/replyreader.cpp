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

// Inlined into waitForLine(), its one caller: a fresh reader's first receive
// then costs no further call.
inline void ReplyReader::makeRoom(std::size_t bytes)
{
    const std::size_t pending = m_end - m_begin;
    if (m_begin > 0 && pending + bytes <= m_capacity) {
        // Only a partial line is ever pending here (a receive happens when
        // no LF is buffered), so each byte moves at most once. Most replies
        // find the buffer empty.
        if (pending > 0)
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

// Takes lines out of the buffer with everything a line needs held in locals
// (in registers): the buffer, the read position, the end of the received
// bytes and the limit. The reader itself is touched only around a receive and
// at the end (store()); a failure comes only from waitForLine(), after a
// store. Loads and stores of the reader's members between lines made a reply
// of many short lines up to 30 % slower in some runs than in others, with
// nothing but where the reader and its buffer happened to lie in memory.
struct ReplyReader::Cursor
{
    explicit Cursor(ReplyReader &r)
        : r(r)
        , window(std::size_t(r.m_maxLine) + 1)
    {
        load();
    }

    // Every byte from `begin` to a line's LF has been searched when the line
    // is taken, so the next search starts at `begin` again.
    void store()
    {
        r.m_begin = begin;
        r.m_scan = begin;
    }

    // The next trimmed line; valid until the buffer is touched again. Nearly
    // every line's LF is already buffered, within the limit: that case is
    // kept small enough to be inlined into the reply loop. Otherwise
    // waitForLine() searches again (only the line's own bytes) and receives
    // until the LF is there, or fails, and hands back the LF's position.
    Line nextLine(ByteSource &source)
    {
        const std::size_t size = std::min(end - begin, window);
        const void *lf = size != 0 ? std::memchr(base + begin, '\n', size) : nullptr;
        std::size_t lfPos;
        if (Q_LIKELY(lf != nullptr)) {
            lfPos = std::size_t(static_cast<const char *>(lf) - base);
        } else {
            store();
            lfPos = r.waitForLine(source);
            load();
        }
        const char *start = base + begin;
        const char *stop = base + lfPos;
        begin = lfPos + 1;
        if (stop > start && stop[-1] == '\r')
            --stop;
        while (start < stop && isBlank(*start))
            ++start;
        while (stop > start && isBlank(stop[-1]))
            --stop;
        return {start, std::size_t(stop - start)};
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
    void load()
    {
        base = r.m_data.get();
        begin = r.m_begin;
        end = r.m_end;
    }

    ReplyReader &r;
    const std::size_t window; // the most bytes a search may cover: the limit and its LF
    const char *base;
    std::size_t begin;
    std::size_t end;
};

std::size_t ReplyReader::waitForLine(ByteSource &source)
{
    const std::size_t maxLine = std::size_t(m_maxLine);
    for (;;) {
        const char *base = m_data.get();
        const void *lf = m_scan < m_end ? std::memchr(base + m_scan, '\n', m_end - m_scan) : nullptr;
        if (lf != nullptr) {
            const std::size_t lfPos = std::size_t(static_cast<const char *>(lf) - base);
            m_scan = lfPos;
            if (lfPos - m_begin > maxLine)
                throw EConnectionError(QStringLiteral("Max line length exceeded."));
            return lfPos;
        }
        m_scan = m_end;
        if (m_end - m_begin > maxLine)
            throw EConnectionError(QStringLiteral("Max line length exceeded."));
        if (m_capacity - m_end < ReceiveSize)
            makeRoom(ReceiveSize);
        const std::size_t got = source.receive(m_data.get() + m_end, ReceiveSize);
        m_end += std::min(got, ReceiveSize);
    }
}

QByteArray ReplyReader::readLine(ByteSource &source)
{
    Cursor at(*this);
    const Line line = at.nextLine(source);
    at.store();
    return QByteArray(line.data, qsizetype(line.size));
}

ReplyReader::CodeText ReplyReader::readReplyCode(ByteSource &source)
{
    Cursor at(*this);
    const Line first = at.nextNonEmptyLine(source);
    if (!first.data) {
        at.store();
        return CodeText();
    }

    // The code text: the first four bytes, trimmed, cut to three before a
    // "-". The line is trimmed already, so only blanks at the end of those
    // four bytes are left to cut. Bytes past the code's size are never read.
    CodeText code;
    std::size_t n = first.size;
    if (Q_LIKELY(n >= 4)) {
        std::memcpy(code.bytes, first.data, 4);
        n = 4;
    } else {
        std::memcpy(code.bytes, first.data, n);
    }
    while (isBlank(first.data[n - 1]))
        --n;
    if (n == 4 && first.data[3] == '-')
        n = 3;
    code.size = std::uint8_t(n);
    at.store();
    if (first.size > 3 && first.data[3] == '-') {
        // The closing line repeats the first three bytes with a blank.
        skipToClosingLine(source, {asciiLower(first.data[0]), asciiLower(first.data[1]), asciiLower(first.data[2])});
    }
    return code;
}

void ReplyReader::skipToClosingLine(ByteSource &source, std::array<char, 3> code)
{
    Cursor at(*this);
    for (;;) {
        const Line line = at.nextNonEmptyLine(source);
        if (line.size < 4)
            break;
        // The blank first: it rejects every continuation line at once.
        if (line.data[3] == ' ' && asciiLower(line.data[0]) == code[0] && asciiLower(line.data[1]) == code[1]
            && asciiLower(line.data[2]) == code[2])
            break;
    }
    at.store();
}
