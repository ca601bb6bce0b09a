// What the client exists for, measured side by side in one run:
//  (a) a request's round trip through TcpClient::sendCmd against a bare
//      blocking send/recv loop, both against the same minimal loopback server
//      (one thread, poll, an answer per line, nothing else);
//  (b) the reply reader against a plain memchr line reader fed the same
//      chunks: 1 KiB lines, many short lines, and single lines up to the
//      line limit (and, with the limit raised, up to 16 MiB). Cost per byte
//      and per line must stay flat across sizes, the ratio near 1. Beside
//      it, a plain reader that does the reader's whole job (line limit,
//      trimming, code text): what that job costs beyond the bare loop.
// Ratios matter, not absolute times.
//
// Pinning comes from the CPU set the program is started with: with one CPU
// (taskset -c 3) client and server share it; with two or more (taskset -c
// 2,3) the server runs on the first and the client on the second.

#include "exception.h"
#include "replyreader.h"
#include "tcpclient.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void die(const char *what)
{
    std::perror(what);
    std::exit(1);
}

std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    }
    return cpus;
}

void pinThisThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

// The least a server can do: one thread polls the listener and every
// connection, and answers each received LF with "1" CR LF.
class MinimalServer
{
public:
    explicit MinimalServer(int cpu)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0)
            die("listen");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (::pipe(m_stop) != 0)
            die("pipe");
        m_thread = std::thread([this, cpu] {
            if (cpu >= 0)
                pinThisThread(cpu);
            run();
        });
    }
    ~MinimalServer()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &byte, 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    int port() const { return m_port; }

private:
    void run()
    {
        std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        char buf[65536];
        char answers[3 * 64];
        for (std::size_t i = 0; i < sizeof answers; i += 3)
            std::memcpy(answers + i, "1\r\n", 3);
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int c = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    fds.push_back({c, POLLIN, 0});
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (got <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + std::ptrdiff_t(i));
                    --i;
                    continue;
                }
                std::size_t lines = std::size_t(std::count(buf, buf + got, '\n'));
                while (lines > 0) {
                    const std::size_t n = std::min<std::size_t>(lines, 64);
                    ::send(fds[i].fd, answers, 3 * n, MSG_NOSIGNAL);
                    lines -= n;
                }
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }

    int m_listener = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// The least a program can do per request: one send, recv until LF.
class RawLoop
{
public:
    explicit RawLoop(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(quint16(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0)
            die("raw connect");
    }
    ~RawLoop() { ::close(m_fd); }

    void request(const char *line, std::size_t length)
    {
        if (::send(m_fd, line, length, MSG_NOSIGNAL) != ssize_t(length))
            die("raw send");
        for (;;) {
            const ssize_t got = ::recv(m_fd, m_buf, sizeof m_buf, 0);
            if (got <= 0)
                die("raw recv");
            if (std::memchr(m_buf, '\n', std::size_t(got)))
                return;
        }
    }

private:
    int m_fd = -1;
    char m_buf[256];
};

// Hands out a reply made of `count` copies of one line and a last line, in
// chunks of the reader's receive size. The repeated part comes from a small
// block that stays in cache; what is timed is the reading, not the memory
// behind a huge source.
class PatternSource final : public ByteSource
{
public:
    PatternSource(const QByteArray &line, std::size_t count, const QByteArray &last)
        : m_lineSize(std::size_t(std::max<qsizetype>(line.size(), 1)))
        , m_body(std::size_t(line.size()) * count)
        , m_last(last)
    {
        while (std::size_t(m_block.size()) < ReplyReader::ReceiveSize + m_lineSize)
            m_block += line.isEmpty() ? QByteArray(1, 'x') : line;
    }

    void rewind() { m_pos = 0; }

    // Never inlined: the reader calls it through the interface, and the
    // baseline, in this file, would otherwise have it folded into its loop,
    // as no socket's receive can be.
    [[gnu::noinline]] std::size_t receive(char *into, std::size_t capacity) override
    {
        if (m_pos < m_body) {
            const std::size_t n = std::min(capacity, m_body - m_pos);
            std::memcpy(into, m_block.constData() + m_pos % m_lineSize, n);
            m_pos += n;
            return n;
        }
        const std::size_t at = m_pos - m_body;
        const std::size_t n = std::min(capacity, std::size_t(m_last.size()) - at);
        if (n == 0)
            throw EConnectionError(QStringLiteral("end of input"));
        std::memcpy(into, m_last.constData() + at, n);
        m_pos += n;
        return n;
    }

private:
    std::size_t m_lineSize;
    std::size_t m_body;
    QByteArray m_last;
    QByteArray m_block;
    std::size_t m_pos = 0;
};

// The plain way to read a continued reply: chunks into a buffer, memchr for
// each LF, a partial line moved to the front before the next chunk, and the
// reply's end found by its fourth byte. No trimming, no limit.
class MemchrLineReader
{
public:
    void readReply(ByteSource &source)
    {
        for (;;) {
            const char *line = nullptr;
            std::size_t size = 0;
            nextLine(source, line, size);
            if (size < 4 || line[3] != '-')
                return;
        }
    }

    // The next line, its LF left out.
    void nextLine(ByteSource &source, const char *&line, std::size_t &size)
    {
        for (;;) {
            const void *lf = m_scan < m_end ? std::memchr(m_buf.get() + m_scan, '\n', m_end - m_scan) : nullptr;
            if (lf) {
                const std::size_t at = std::size_t(static_cast<const char *>(lf) - m_buf.get());
                line = m_buf.get() + m_begin;
                size = at - m_begin;
                m_begin = m_scan = at + 1;
                return;
            }
            m_scan = m_end;
            if (m_capacity - m_end < ReplyReader::ReceiveSize) {
                const std::size_t pending = m_end - m_begin;
                if (pending + ReplyReader::ReceiveSize > m_capacity) {
                    const std::size_t capacity = std::max(m_capacity * 2, pending + ReplyReader::ReceiveSize);
                    std::unique_ptr<char[]> grown(new char[capacity]);
                    std::memcpy(grown.get(), m_buf.get() + m_begin, pending);
                    m_buf = std::move(grown);
                    m_capacity = capacity;
                } else {
                    std::memmove(m_buf.get(), m_buf.get() + m_begin, pending);
                }
                m_scan -= m_begin;
                m_begin = 0;
                m_end = pending;
            }
            m_end += source.receive(m_buf.get() + m_end, ReplyReader::ReceiveSize);
        }
    }

private:
    std::unique_ptr<char[]> m_buf;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_scan = 0;
};

// The same job as the reply reader, written the plain way: the memchr loop
// above, and for each line the line limit, the trimming, the empty-line
// skip, the code text of the first line and the closing line's match. What
// it costs beyond the memchr reader is what that job costs.
class PlainReplyReader
{
public:
    explicit PlainReplyReader(int maxLine)
        : m_maxLine(std::size_t(maxLine))
    {
    }

    struct Code
    {
        char bytes[4];
        std::size_t size;
    };

    Code readReply(ByteSource &source)
    {
        const QByteArrayView first = nextNonEmptyLine(source);
        QByteArrayView code = trimmed(first.first(std::min<qsizetype>(first.size(), 4)));
        if (code.size() == 4 && code[3] == '-')
            code.chop(1);
        Code result = {{}, std::size_t(code.size())};
        std::memcpy(result.bytes, code.data(), result.size);
        if (first.size() > 3 && first[3] == '-') {
            const char lower[3] = {asciiLower(first[0]), asciiLower(first[1]), asciiLower(first[2])};
            for (;;) {
                const QByteArrayView line = nextNonEmptyLine(source);
                if (line.size() < 4)
                    break;
                if (line[3] == ' ' && asciiLower(line[0]) == lower[0] && asciiLower(line[1]) == lower[1]
                    && asciiLower(line[2]) == lower[2])
                    break;
            }
        }
        return result;
    }

private:
    static char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
    static bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    static QByteArrayView trimmed(QByteArrayView line)
    {
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.sliced(1);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        return line;
    }

    QByteArrayView nextNonEmptyLine(ByteSource &source)
    {
        for (;;) {
            const char *data = nullptr;
            std::size_t size = 0;
            m_lines.nextLine(source, data, size);
            // Checked once the line is there: the lines measured here are
            // never too long, and this is the check each line pays for.
            if (size > m_maxLine)
                throw EConnectionError(QStringLiteral("Max line length exceeded."));
            QByteArrayView line(data, qsizetype(size));
            if (line.endsWith('\r'))
                line.chop(1);
            line = trimmed(line);
            if (!line.isEmpty())
                return line;
        }
    }

    std::size_t m_maxLine;
    MemchrLineReader m_lines;
};

// Keeps a result alive, so that the work behind it is not optimised away.
template<typename T>
void keep(const T &value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

struct ReadCost
{
    double reader;   // seconds per reply
    double baseline; // seconds per reply, the memchr reader
    double ratio;    // median of paired ratios to the memchr reader
    double plainRatio; // the same to the plain reader of the same job
};

// A fresh reader per reply, as a new connection would start (its buffer's
// allocation included, on every side); the same chunks for all. Each timed
// sample reads `batch` replies, so that a reply of a few hundred nanoseconds
// is not lost in the clock's own resolution and cost. The sides take turns
// at going first.
ReadCost measureRead(const QByteArray &line, std::size_t count, const QByteArray &last, int maxLine, int reps)
{
    PatternSource source(line, count, last);
    const double bytes = double(line.size()) * double(count) + double(last.size());
    const int batch = int(std::max(1.0, 256.0 * 1024 / bytes));
    const auto timed = [&](auto readOne) {
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < batch; ++k) {
            source.rewind();
            readOne();
        }
        return secondsSince(start) / batch;
    };
    std::vector<double> viaReader;
    std::vector<double> viaBaseline;
    std::vector<double> ratios;
    std::vector<double> plainRatios;
    for (int i = 0; i < reps; ++i) {
        double t[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (turn + i) % 3;
            if (side == 0) {
                t[0] = timed([&] {
                    ReplyReader reader;
                    reader.setMaxLineLength(maxLine);
                    keep(reader.readReplyCode(source));
                });
            } else if (side == 1) {
                t[1] = timed([&] {
                    MemchrLineReader baseline;
                    baseline.readReply(source);
                });
            } else {
                t[2] = timed([&] {
                    PlainReplyReader plain(maxLine);
                    keep(plain.readReply(source));
                });
            }
        }
        viaReader.push_back(t[0]);
        viaBaseline.push_back(t[1]);
        ratios.push_back(t[0] / t[1]);
        plainRatios.push_back(t[0] / t[2]);
    }
    return {median(viaReader), median(viaBaseline), median(ratios), median(plainRatios)};
}

void spread(const char *what, const std::vector<double> &v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("  spread of %-34s max/min %.2f\n", what, *hi / *lo);
}

int repsFor(double bytes)
{
    return int(std::clamp((64.0 * 1024 * 1024) / bytes, 15.0, 301.0)) | 1;
}

void roundTrip()
{
    const std::vector<int> cpus = allowedCpus();
    const int serverCpu = cpus.size() >= 2 ? cpus[0] : -1;
    const int clientCpu = cpus.size() >= 2 ? cpus[1] : -1;
    if (clientCpu >= 0)
        pinThisThread(clientCpu);
    if (cpus.size() == 1)
        std::printf("Client and server share CPU %d\n", cpus[0]);
    else if (cpus.size() >= 2)
        std::printf("Server on CPU %d, client on CPU %d\n", serverCpu, clientCpu);

    MinimalServer server(serverCpu);
    TcpClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server.port());
    client.setReadTimeout(5000);
    try {
        client.connect(100);
    } catch (const Exception &e) {
        std::fprintf(stderr, "connect: %s\n", e.what());
        std::exit(1);
    }
    RawLoop raw(server.port());

    // Short rounds alternate between the two, and each pair gives one
    // ratio, so that the load of the machine drifting during the run hits
    // both sides alike.
    const char line[] = "Command=40045\r\n";
    const int perRound = 500;
    const int rounds = 101;
    for (int i = 0; i < 2000; ++i) {
        client.sendCmd("Command=40045");
        raw.request(line, sizeof line - 1);
    }
    std::vector<double> viaClient;
    std::vector<double> viaRaw;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double c = 0;
        double w = 0;
        for (int side = 0; side < 2; ++side) {
            const Clock::time_point start = Clock::now();
            if ((side == 0) == (r % 2 == 0)) {
                for (int i = 0; i < perRound; ++i)
                    client.sendCmd("Command=40045");
                c = secondsSince(start) / perRound;
            } else {
                for (int i = 0; i < perRound; ++i)
                    raw.request(line, sizeof line - 1);
                w = secondsSince(start) / perRound;
            }
        }
        viaClient.push_back(c);
        viaRaw.push_back(w);
        ratios.push_back(c / w);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("Round trip on loopback (%d paired rounds of %d requests each)\n", rounds, perRound);
    std::printf("  TcpClient::sendCmd        %8.2f us (median)\n", median(viaClient) * 1e6);
    std::printf("  bare send/recv loop       %8.2f us (median)\n", median(viaRaw) * 1e6);
    std::printf("  ratio client / bare       %8.3f (median of paired rounds; quartiles %.3f .. %.3f)\n\n",
                median(ratios), sorted[sorted.size() / 4], sorted[sorted.size() * 3 / 4]);
}

void replyReading()
{
    std::printf("Reply reader against a plain memchr line reader, same 32 KiB chunks; the last\n"
                "column against a plain reader of the same job (limit, trimming, code text)\n");
    std::printf("  %-30s %6s %12s %12s %12s %10s\n", "reply", "reps", "reader", "memchr", "ratio", "same job");

    std::vector<double> perByte;
    for (std::size_t size = 1024; size <= (16u << 20); size *= 4) {
        const QByteArray line = "250-" + QByteArray(1024 - 6, 'x') + "\r\n";
        const std::size_t count = size / 1024 - 1;
        const QByteArray last = "250 " + QByteArray(1024 - 6, 'x') + "\r\n";
        const double bytes = double(size);
        const ReadCost c = measureRead(line, count, last, ReplyReader::DefaultMaxLineLength, repsFor(bytes));
        char what[64];
        std::snprintf(what, sizeof what, "%zu KiB in 1 KiB lines", size / 1024);
        std::printf("  %-30s %6d %9.3f ns/B %9.3f ns/B %12.3f %10.3f\n", what, repsFor(bytes), c.reader / bytes * 1e9,
                    c.baseline / bytes * 1e9, c.ratio, c.plainRatio);
        if (size >= (64u << 10))
            perByte.push_back(c.reader / bytes);
    }
    spread("reader ns/B, 64 KiB .. 16 MiB", perByte);

    std::vector<double> perLine;
    for (int lines = 1000; lines <= 1000000; lines *= 10) {
        const double bytes = 7.0 * lines;
        const ReadCost c = measureRead("250-x\r\n", std::size_t(lines - 1), "250 x\r\n",
                                       ReplyReader::DefaultMaxLineLength, repsFor(bytes));
        char what[64];
        std::snprintf(what, sizeof what, "%d lines of 7 bytes", lines);
        std::printf("  %-30s %6d %8.2f ns/ln %8.2f ns/ln %12.3f %10.3f\n", what, repsFor(bytes), c.reader / lines * 1e9,
                    c.baseline / lines * 1e9, c.ratio, c.plainRatio);
        perLine.push_back(c.reader / lines);
    }
    spread("reader ns/line, 10^3 .. 10^6", perLine);

    std::vector<double> longLine;
    const auto single = [&](std::size_t size, int maxLine) {
        const QByteArray last = "250 " + QByteArray(qsizetype(size - 6), 'x') + "\r\n";
        const double bytes = double(size);
        const ReadCost c = measureRead(QByteArray(), 0, last, maxLine, repsFor(bytes));
        char what[64];
        std::snprintf(what, sizeof what, "one line of %zu KiB%s", size / 1024,
                      maxLine > ReplyReader::DefaultMaxLineLength ? " (raised)" : "");
        std::printf("  %-30s %6d %9.3f ns/B %9.3f ns/B %12.3f %10.3f\n", what, repsFor(bytes), c.reader / bytes * 1e9,
                    c.baseline / bytes * 1e9, c.ratio, c.plainRatio);
        if (size >= (64u << 10))
            longLine.push_back(c.reader / bytes);
    };
    // Up to the limit: a line of 16384 bytes before its LF passes.
    for (std::size_t size = 1024; size <= 16384; size *= 4)
        single(size, ReplyReader::DefaultMaxLineLength);
    single(16385, ReplyReader::DefaultMaxLineLength);
    for (std::size_t size = 64u << 10; size <= (16u << 20); size *= 4)
        single(size, 16 << 20);
    spread("reader ns/B, one line 64 KiB .. 16 MiB", longLine);
    std::printf("\nFlat means a spread near 1: quadratic work would grow the per-byte cost with\n"
                "the size, 256-fold from 64 KiB to 16 MiB and 1000-fold from 10^3 to 10^6 lines.\n");
}

} // namespace

// With an argument, "roundtrip" or "read", runs that half alone.
int main(int argc, char **argv)
{
    const Clock::time_point begin = Clock::now();
    const bool all = argc < 2;
    if (all || std::strcmp(argv[1], "roundtrip") == 0)
        roundTrip();
    if (all || std::strcmp(argv[1], "read") == 0)
        replyReading();
    std::printf("\nTotal run %.1f s\n", secondsSince(begin));
    return 0;
}
