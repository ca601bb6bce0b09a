// What the client exists for, measured side by side in one run:
//  (a) a request's round trip through TcpClient::sendCmd against a minimal
//      raw-socket send/recv loop, both on the same loopback fake server;
//  (b) reading large replies (1 KiB .. 16 MiB, as continuation lines) and
//      replies of many lines (10 .. 1,000,000): cost per byte and per line
//      must stay flat across sizes, over the socket and in the reader alone.
// Ratios matter, not absolute times.

#include "exception.h"
#include "fakeserver.h"
#include "replyreader.h"
#include "tcpclient.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The least a program can do per request: one send, recv until LF.
class RawLoop
{
public:
    explicit RawLoop(const FakeServer &server)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(server.port());
        ::inet_pton(AF_INET, server.address().toLatin1().constData(), &peer.sin_addr);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
            std::perror("raw connect");
            std::exit(1);
        }
    }
    ~RawLoop() { ::close(m_fd); }

    void request(const char *line, std::size_t length)
    {
        if (::send(m_fd, line, length, MSG_NOSIGNAL) != ssize_t(length)) {
            std::perror("raw send");
            std::exit(1);
        }
        for (;;) {
            const ssize_t got = ::recv(m_fd, m_buf, sizeof m_buf, 0);
            if (got <= 0) {
                std::perror("raw recv");
                std::exit(1);
            }
            if (std::memchr(m_buf, '\n', std::size_t(got)))
                return;
        }
    }

    // Sends the request and reads exactly `bytes` bytes of reply.
    void request(const char *line, std::size_t length, std::size_t bytes)
    {
        if (::send(m_fd, line, length, MSG_NOSIGNAL) != ssize_t(length)) {
            std::perror("raw send");
            std::exit(1);
        }
        while (bytes > 0) {
            const ssize_t got = ::recv(m_fd, m_big, std::min(bytes, sizeof m_big), 0);
            if (got <= 0) {
                std::perror("raw recv");
                std::exit(1);
            }
            bytes -= std::size_t(got);
        }
    }

private:
    int m_fd = -1;
    char m_buf[256];
    char m_big[32768];
};

// Hands the reader a reply made of `count` copies of one line and a last
// line, in receives of the reader's own size, from a small block that stays
// in cache: what is timed is the reader, not the memory behind a huge source.
class PatternSource final : public ByteSource
{
public:
    PatternSource(const QByteArray &line, std::size_t count, const QByteArray &last)
        : m_lineSize(std::size_t(line.size()))
        , m_body(m_lineSize * count)
        , m_last(last)
    {
        while (std::size_t(m_block.size()) < ReplyReader::ReceiveSize + m_lineSize)
            m_block += line;
    }

    std::size_t receive(char *into, std::size_t capacity) override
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

struct Reply
{
    QByteArray line; // repeated
    std::size_t count;
    QByteArray last;
    QByteArray whole;
};

// A continued reply of about `bytes` bytes in lines of `lineBytes`.
Reply continuedReply(std::size_t bytes, std::size_t lineBytes)
{
    Reply r;
    r.line = "250-" + QByteArray(qsizetype(lineBytes - 6), 'x') + "\r\n";
    r.last = "250 end\r\n";
    r.count = std::max<std::size_t>(bytes / lineBytes, 1);
    r.whole = r.line.repeated(qsizetype(r.count)) + r.last;
    return r;
}

Reply manyLines(int lines)
{
    Reply r;
    r.line = "250-x\r\n";
    r.last = "250 x\r\n";
    r.count = std::size_t(lines - 1);
    r.whole = r.line.repeated(qsizetype(r.count)) + r.last;
    return r;
}

struct Cost
{
    double client; // seconds per reply through TcpClient::sendCmd
    double raw;    // seconds per reply through the raw loop
    double ratio;  // client / raw, median of paired runs
    double reader; // seconds per reply, reader alone
};

Cost measureReply(TcpClient &client, RawLoop &raw, FakeServer &server, const Reply &reply, int reps)
{
    const char line[] = "Command=40045\r\n";
    std::vector<double> viaClient;
    std::vector<double> viaRaw;
    std::vector<double> ratios;
    for (int i = 0; i < reps; ++i) {
        server.queueReply(reply.whole);
        Clock::time_point start = Clock::now();
        client.sendCmd("Command=40045");
        viaClient.push_back(secondsSince(start));
        if (client.textCode() != "250") {
            std::fprintf(stderr, "unexpected code text\n");
            std::exit(1);
        }
        server.queueReply(reply.whole);
        start = Clock::now();
        raw.request(line, sizeof line - 1, std::size_t(reply.whole.size()));
        viaRaw.push_back(secondsSince(start));
        ratios.push_back(viaClient.back() / viaRaw.back());
    }
    std::vector<double> alone;
    ReplyReader reader;
    for (int i = 0; i < reps; ++i) {
        PatternSource source(reply.line, reply.count, reply.last);
        reader.clear();
        const Clock::time_point start = Clock::now();
        reader.readReply(source);
        alone.push_back(secondsSince(start));
    }
    return {median(viaClient), median(viaRaw), median(ratios), median(alone)};
}

void spread(const char *what, const std::vector<double> &v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("  spread of %-32s max/min %.2f\n", what, *hi / *lo);
}

} // namespace

int main()
{
    const Clock::time_point begin = Clock::now();
    FakeServer server;
    if (!server.listen(FakeServer::testAddress(), 0)) {
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(FakeServer::testAddress()));
        return 1;
    }

    TcpClient client;
    client.setHost(server.address());
    client.setPort(server.port());
    client.setReadTimeout(5000);
    client.setReplyTimeLimit(0);
    try {
        client.connect(100);
    } catch (const Exception &e) {
        std::fprintf(stderr, "connect: %s\n", e.what());
        return 1;
    }
    RawLoop raw(server);

    // (a) round trip. Short rounds alternate between the two, and each pair
    // gives one ratio, so that the load of the machine drifting during the
    // run hits both sides alike.
    const char line[] = "Command=40045\r\n";
    const int perRound = 200;
    const int rounds = 61;
    for (int i = 0; i < 500; ++i) {
        client.sendCmd("Command=40045");
        raw.request(line, sizeof line - 1);
    }
    std::vector<double> viaClient;
    std::vector<double> viaRaw;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        // Swap the order every round so that neither side always goes first.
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
    const double clientRt = median(viaClient);
    const double rawRt = median(viaRaw);
    std::printf("Round trip on loopback (%d paired rounds of %d requests each)\n", rounds, perRound);
    std::printf("  TcpClient::sendCmd        %8.1f us (median)\n", clientRt * 1e6);
    std::printf("  raw send/recv loop        %8.1f us (median)\n", rawRt * 1e6);
    std::printf("  ratio client / raw        %8.3f (median of paired rounds)\n\n", median(ratios));

    // (b) large replies. Per byte: the time beyond one plain round trip.
    std::printf("Large replies (continuation lines of 1 KiB)\n");
    std::printf("  %9s %5s %12s %12s %12s %14s %14s\n", "size", "reps", "client ns/B", "raw ns/B", "client/raw",
                "(c-raw) ns/B", "reader ns/B");
    std::vector<double> clientPerByte;
    std::vector<double> rawPerByte;
    std::vector<double> readerPerByte;
    for (std::size_t size = 1024; size <= (16u << 20); size *= 4) {
        const Reply reply = continuedReply(size, 1024);
        const int reps = int(std::clamp<std::size_t>((256u << 20) / size, 15, 300));
        const Cost c = measureReply(client, raw, server, reply, reps);
        const double bytes = double(reply.whole.size());
        std::printf("  %7zu K %5d %12.3f %12.3f %12.3f %14.3f %14.3f\n", size / 1024, reps,
                    std::max(c.client - clientRt, 0.0) / bytes * 1e9, std::max(c.raw - rawRt, 0.0) / bytes * 1e9,
                    c.ratio, (c.client - c.raw) / bytes * 1e9, c.reader / bytes * 1e9);
        // Where the reply's own cost dominates the round trip's noise.
        if (size >= (1u << 20)) {
            clientPerByte.push_back(std::max(c.client - clientRt, 1e-12) / bytes);
            rawPerByte.push_back(std::max(c.raw - rawRt, 1e-12) / bytes);
        }
        if (size >= (64u << 10))
            readerPerByte.push_back(c.reader / bytes);
    }
    spread("client ns/B, 1 MiB .. 16 MiB", clientPerByte);
    spread("raw ns/B, 1 MiB .. 16 MiB", rawPerByte);
    spread("reader ns/B, 64 KiB .. 16 MiB", readerPerByte);
    std::printf("\n");

    // (b) many lines.
    std::printf("Many-line replies (7-byte continuation lines)\n");
    std::printf("  %9s %5s %12s %12s %12s %14s %14s\n", "lines", "reps", "client ns/ln", "raw ns/ln", "client/raw",
                "(c-raw) ns/ln", "reader ns/ln");
    std::vector<double> clientPerLine;
    std::vector<double> readerPerLine;
    for (int lines = 10; lines <= 1000000; lines *= 10) {
        const Reply reply = manyLines(lines);
        const int reps = std::clamp(20000000 / lines, 15, 300);
        const Cost c = measureReply(client, raw, server, reply, reps);
        std::printf("  %9d %5d %12.2f %12.2f %12.3f %14.2f %14.2f\n", lines, reps,
                    std::max(c.client - clientRt, 0.0) / lines * 1e9, std::max(c.raw - rawRt, 0.0) / lines * 1e9,
                    c.ratio, (c.client - c.raw) / lines * 1e9, c.reader / lines * 1e9);
        if (lines >= 10000)
            clientPerLine.push_back(std::max(c.client - c.raw, 1e-12) / lines);
        if (lines >= 1000)
            readerPerLine.push_back(c.reader / lines);
    }
    spread("(c-raw) ns/line, 10^4 .. 10^6", clientPerLine);
    spread("reader ns/line, 10^3 .. 10^6", readerPerLine);
    std::printf("\nFlat means a spread near 1: quadratic work would grow the per-byte cost with\n"
                "the size, 256-fold from 64 KiB to 16 MiB and 1000-fold from 10^3 to 10^6 lines.\n");
    std::printf("\nTotal run %.1f s\n", secondsSince(begin));
    return 0;
}
