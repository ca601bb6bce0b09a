/*
 * Checks how system errors and address look-up errors map to Windows Sockets numbers, and the
 * "Socket Error # n" CR LF message built from a number. It also checks the exception that
 * raiseErrno throws, and which host strings HostAddress::literal takes as an IPv4 address without
 * asking the resolver. Each case is a data row run through one comparing slot, and no network is
 * used.
 */
#include "exception.h"
#include "hostaddress.h"
#include "socketerror.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>

class TestSocketError final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errnoGivesItsMessage_data();
    void errnoGivesItsMessage();
    void windowsNumberWithoutTextEndsInCrLf();
    void addrInfoErrorMapsToWindowsNumber_data();
    void addrInfoErrorMapsToWindowsNumber();
    void raiseCarriesCodeAndMessage();
    void literalHostNeedsNoLookUp_data();
    void literalHostNeedsNoLookUp();
};

// What the user reads for a system error: the Windows Sockets number and text.
void TestSocketError::errnoGivesItsMessage_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Each row gives an errno, the number it must map to, and the full message for that number.
    QTest::newRow("refused") << ECONNREFUSED << 10061 << QStringLiteral("Socket Error # 10061\r\nConnection refused.");
    QTest::newRow("timed out") << ETIMEDOUT << 10060 << QStringLiteral("Socket Error # 10060\r\nConnection timed out.");
    // EPIPE maps to 10058, the number for a socket that is already closed, not to a number of its
    // own.
    QTest::newRow("broken pipe reads as closed")
        << EPIPE << 10058 << QStringLiteral("Socket Error # 10058\r\nCannot send or receive after socket is closed.");
    // Message texts are kept exactly as they are, so this one keeps its trailing blank and the
    // next row has no full stop.
    QTest::newRow("would block keeps its blank")
        << EWOULDBLOCK << 10035 << QStringLiteral("Socket Error # 10035\r\nOperation would block. ");
    QTest::newRow("no full stop") << ENOTEMPTY << 10066 << QStringLiteral("Socket Error # 10066\r\nDirectory not empty");
    // No Windows Sockets counterpart: the errno and the system's own text.
    QTest::newRow("unmapped errno") << EPROTO << EPROTO
                                    << QStringLiteral("Socket Error # %1\r\nProtocol error").arg(EPROTO);
}

void TestSocketError::errnoGivesItsMessage()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The number and the message are checked separately, so a wrong number with the right text
    // cannot pass.
    QCOMPARE(SocketError::fromErrno(err), code);
    QCOMPARE(SocketError::message(SocketError::fromErrno(err)), message);
}

void TestSocketError::windowsNumberWithoutTextEndsInCrLf()
{
    // A number that has no text still gets the header and the CR LF.
    QCOMPARE(SocketError::message(10067), QStringLiteral("Socket Error # 10067\r\n"));
}

void TestSocketError::addrInfoErrorMapsToWindowsNumber_data()
{
    QTest::addColumn<int>("gaiError");
    QTest::addColumn<int>("sysErrno");
    QTest::addColumn<int>("code");
    // Each name-resolution failure in the first rows maps to 11001, the same number as "Host not
    // found.".
    QTest::newRow("unknown name") << EAI_NONAME << 0 << 11001;
    QTest::newRow("resolver gave up") << EAI_FAIL << 0 << 11001;
    QTest::newRow("resolver busy") << EAI_AGAIN << 0 << 11001;
#ifdef EAI_NODATA
    QTest::newRow("no address") << EAI_NODATA << 0 << 11001;
#endif
    // For EAI_SYSTEM, the errno passed alongside decides the number, here 10061 from ECONNREFUSED.
    QTest::newRow("system error") << EAI_SYSTEM << ECONNREFUSED << 10061;
    QTest::newRow("out of memory") << EAI_MEMORY << 0 << 10055;
}

void TestSocketError::addrInfoErrorMapsToWindowsNumber()
{
    QFETCH(int, gaiError);
    QFETCH(int, sysErrno);
    QFETCH(int, code);
    QCOMPARE(SocketError::fromAddrInfo(gaiError, sysErrno), code);
}

// The exception must carry both the mapped number and the full message text.
void TestSocketError::raiseCarriesCodeAndMessage()
{
    try {
        SocketError::raiseErrno(ECONNREFUSED);
        QFAIL("no exception");
    } catch (const ESocketError &e) {
        QCOMPARE(e.code(), 10061);
        QCOMPARE(e.message(), QStringLiteral("Socket Error # 10061\r\nConnection refused."));
    }
}

// Only four decimal parts of 0 to 255 count as a literal address, with nothing around them.
// Leading zeros stay decimal, so "010" is 10, which differs from inet_aton, where a leading 0
// means octal. "localhost" counts in any ASCII case. Anything else must go to the resolver.
void TestSocketError::literalHostNeedsNoLookUp_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address"); // "" when the resolver must be asked

    QTest::newRow("dotted") << QStringLiteral("10.0.0.5") << QStringLiteral("10.0.0.5");
    QTest::newRow("edges") << QStringLiteral("0.255.0.255") << QStringLiteral("0.255.0.255");
    QTest::newRow("leading zeros stay decimal") << QStringLiteral("010.001.0.09") << QStringLiteral("10.1.0.9");
    QTest::newRow("localhost") << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    QTest::newRow("LocalHost") << QStringLiteral("LocalHost") << QStringLiteral("127.0.0.1");
    QTest::newRow("LOCALHOST") << QStringLiteral("LOCALHOST") << QStringLiteral("127.0.0.1");
    QTest::newRow("three parts") << QStringLiteral("10.0.0") << QString();
    QTest::newRow("part above 255") << QStringLiteral("300.1.1.1") << QString();
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << QString();
    QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << QString();
    QTest::newRow("empty part") << QStringLiteral("1..3.4") << QString();
    QTest::newRow("blank around") << QStringLiteral(" 1.2.3.4") << QString();
    QTest::newRow("sign") << QStringLiteral("+1.2.3.4") << QString();
    QTest::newRow("hexadecimal") << QStringLiteral("0x7f.0.0.1") << QString();
    QTest::newRow("huge part") << QStringLiteral("99999999999.0.0.1") << QString();
    // U+0664 is a digit outside ASCII; only ASCII digits count.
    QTest::newRow("non-ASCII digit") << QStringLiteral("1.2.3.\u0664") << QString();
    QTest::newRow("localhost with dot") << QStringLiteral("localhost.") << QString();
    // U+017F folds to "s" under Unicode case folding, so the comparison with "localhost" must stay
    // within ASCII case.
    QTest::newRow("long s is no s") << QStringLiteral("localho\u017Ft") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSocketError::literalHostNeedsNoLookUp()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    // Zeroed, so a wrong answer cannot depend on leftover stack contents.
    in_addr out{};
    const bool literal = HostAddress::literal(host, &out);
    // An empty expected address stands for "not a literal"; out is read back only when the call
    // accepted the host.
    QCOMPARE(literal, !address.isEmpty());
    if (literal) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &out, text, sizeof text);
        QCOMPARE(QString::fromLatin1(text), address);
    }
}

QTEST_GUILESS_MAIN(TestSocketError)
#include "tst_socketerror.moc"
