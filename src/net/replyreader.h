#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Where the reply reader gets more bytes from: the socket in the client, a
// slice of memory in tests, benchmarks and fuzzers.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Stores at least one and at most `capacity` bytes at `into` and returns
    // how many. When no more bytes can come it throws instead of returning 0.
    virtual std::size_t receive(char *into, std::size_t capacity) = 0;
};

// The input buffer of a line-protocol connection and the reading of lines and
// replies out of it. Bytes beyond the current reply stay for the next read.
//
// Consuming takes bytes from the front by moving a read offset; the remaining
// bytes are moved to the start only when room is needed for a receive, so a
// long run of short lines costs time linear in its size. While a line is
// received, the LF search resumes where the last one ended, so no byte is
// searched more than twice.
class ReplyReader final
{
public:
    static constexpr int DefaultMaxLineLength = 16384;
    static constexpr std::size_t ReceiveSize = 32768;
    // Consecutive empty lines skipped before a reply counts as one empty line.
    static constexpr std::int64_t MaxSkippedEmptyLines = 2147483647;

    ReplyReader() = default;
    ReplyReader(const ReplyReader &) = delete;
    ReplyReader &operator=(const ReplyReader &) = delete;

    void setMaxLineLength(int bytes) { m_maxLine = bytes > 0 ? bytes : 0; }
    int maxLineLength() const { return m_maxLine; }

    // Drops every buffered byte.
    void clear();

    // Bytes received but not yet consumed.
    std::size_t pendingSize() const { return m_end - m_begin; }
    QByteArray pendingBytes() const;

    // Reads one line: LF removed, one CR before it removed, then bytes
    // 0x00..0x20 trimmed from both ends. Throws EConnectionError
    // "Max line length exceeded." when more than maxLineLength() bytes stand
    // before the LF (the bytes then stay buffered); failures of the source
    // pass through.
    QByteArray readLine(ByteSource &source);

    // A reply's code text held in place, so that reading a reply allocates
    // nothing once the buffer has grown.
    struct CodeText
    {
        char bytes[4] = {};
        std::uint8_t size = 0;
        QByteArray toByteArray() const { return QByteArray(bytes, size); }
    };

    // Reads one reply (empty lines skipped, continued "xyz-" replies followed
    // to their "xyz " line) and returns its code text: the first four bytes
    // of its first line, trimmed, and cut to three when the fourth is "-".
    CodeText readReplyCode(ByteSource &source);
    QByteArray readReply(ByteSource &source) { return readReplyCode(source).toByteArray(); }

private:
    struct Line
    {
        const char *data;
        std::size_t size;
    };

    struct Cursor;
    // Receives until an LF is buffered and returns its position, or fails
    // when the line grows too long.
    std::size_t waitForLine(ByteSource &source);
    // Reads the lines of a continued reply up to its closing line, which
    // starts with `code` (lower case) and a blank. Apart from the first
    // line's road, so that a reply of one line costs a small frame.
    void skipToClosingLine(ByteSource &source, std::array<char, 3> code);
    // Moves the pending bytes to the front or grows the buffer, so that
    // `bytes` more fit after them.
    void makeRoom(std::size_t bytes);

    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0; // first unconsumed byte
    std::size_t m_end = 0;   // one past the last received byte
    std::size_t m_scan = 0;  // where the next LF search starts
    int m_maxLine = DefaultMaxLineLength;
};
