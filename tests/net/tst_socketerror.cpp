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
    void errnoMapsToWindowsNumber_data();
    void errnoMapsToWindowsNumber();
    void addrInfoErrorMapsToWindowsNumber_data();
    void addrInfoErrorMapsToWindowsNumber();
    void messageFormsNumberAndText_data();
    void messageFormsNumberAndText();
    void raiseCarriesCodeAndMessage();
    void literalHostNeedsNoLookUp_data();
    void literalHostNeedsNoLookUp();
};

void TestSocketError::errnoMapsToWindowsNumber_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::newRow("ECONNREFUSED") << ECONNREFUSED << 10061;
    QTest::newRow("ETIMEDOUT") << ETIMEDOUT << 10060;
    QTest::newRow("EHOSTUNREACH") << EHOSTUNREACH << 10065;
    QTest::newRow("ENETUNREACH") << ENETUNREACH << 10051;
    QTest::newRow("ECONNRESET") << ECONNRESET << 10054;
    QTest::newRow("ECONNABORTED") << ECONNABORTED << 10053;
    QTest::newRow("EPIPE") << EPIPE << 10058;
    QTest::newRow("EADDRINUSE") << EADDRINUSE << 10048;
    QTest::newRow("EADDRNOTAVAIL") << EADDRNOTAVAIL << 10049;
    QTest::newRow("EINTR") << EINTR << 10004;
    QTest::newRow("EBADF") << EBADF << 10009;
    QTest::newRow("EACCES") << EACCES << 10013;
    QTest::newRow("EFAULT") << EFAULT << 10014;
    QTest::newRow("EINVAL") << EINVAL << 10022;
    QTest::newRow("EMFILE") << EMFILE << 10024;
    QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << 10035;
    QTest::newRow("EINPROGRESS") << EINPROGRESS << 10036;
    QTest::newRow("EALREADY") << EALREADY << 10037;
    QTest::newRow("ENOTSOCK") << ENOTSOCK << 10038;
    QTest::newRow("EMSGSIZE") << EMSGSIZE << 10040;
    QTest::newRow("EAFNOSUPPORT") << EAFNOSUPPORT << 10047;
    QTest::newRow("ENETDOWN") << ENETDOWN << 10050;
    QTest::newRow("ENOBUFS") << ENOBUFS << 10055;
    QTest::newRow("EISCONN") << EISCONN << 10056;
    QTest::newRow("ENOTCONN") << ENOTCONN << 10057;
    QTest::newRow("EHOSTDOWN") << EHOSTDOWN << 10064;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 10063;
    QTest::newRow("ENOTEMPTY") << ENOTEMPTY << 10066;
}

void TestSocketError::errnoMapsToWindowsNumber()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QCOMPARE(SocketError::fromErrno(err), code);
}

void TestSocketError::addrInfoErrorMapsToWindowsNumber_data()
{
    QTest::addColumn<int>("gaiError");
    QTest::addColumn<int>("sysErrno");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown name") << EAI_NONAME << 0 << 11001;
    QTest::newRow("resolver gave up") << EAI_FAIL << 0 << 11001;
    QTest::newRow("resolver busy") << EAI_AGAIN << 0 << 11001;
#ifdef EAI_NODATA
    QTest::newRow("no address") << EAI_NODATA << 0 << 11001;
#endif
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

void TestSocketError::messageFormsNumberAndText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << 10061 << QStringLiteral("Socket Error # 10061\r\nConnection refused.");
    QTest::newRow("timed out") << 10060 << QStringLiteral("Socket Error # 10060\r\nConnection timed out.");
    QTest::newRow("no route") << 10065 << QStringLiteral("Socket Error # 10065\r\nNo route to host.");
    QTest::newRow("unreachable") << 10051 << QStringLiteral("Socket Error # 10051\r\nNetwork is unreachable.");
    QTest::newRow("reset") << 10054 << QStringLiteral("Socket Error # 10054\r\nConnection reset by peer.");
    QTest::newRow("closed") << 10058
                            << QStringLiteral("Socket Error # 10058\r\nCannot send or receive after socket is closed.");
    QTest::newRow("host not found") << 11001 << QStringLiteral("Socket Error # 11001\r\nHost not found.");
    QTest::newRow("would block keeps its blank") << 10035
                                                 << QStringLiteral("Socket Error # 10035\r\nOperation would block. ");
    QTest::newRow("no full stop") << 10066 << QStringLiteral("Socket Error # 10066\r\nDirectory not empty");
    QTest::newRow("splice") << 10059 << QStringLiteral("Socket Error # 10059\r\nToo many references, cannot splice.");
    QTest::newRow("first of the table") << 10004 << QStringLiteral("Socket Error # 10004\r\nInterrupted system call.");
    QTest::newRow("unknown number ends in CR LF") << 10067 << QStringLiteral("Socket Error # 10067\r\n");
    QTest::newRow("plain errno left unmapped") << ENOENT
                                               << QStringLiteral("Socket Error # %1\r\n").arg(ENOENT);
}

void TestSocketError::messageFormsNumberAndText()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QCOMPARE(SocketError::message(code), message);
}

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
    QTest::newRow("non-ASCII digit") << QStringLiteral("1.2.3.\u0664") << QString();
    QTest::newRow("localhost with dot") << QStringLiteral("localhost.") << QString();
    QTest::newRow("long s is no s") << QStringLiteral("localho\u017Ft") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSocketError::literalHostNeedsNoLookUp()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    in_addr out{};
    const bool literal = HostAddress::literal(host, &out);
    QCOMPARE(literal, !address.isEmpty());
    if (literal) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &out, text, sizeof text);
        QCOMPARE(QString::fromLatin1(text), address);
    }
}

QTEST_GUILESS_MAIN(TestSocketError)
#include "tst_socketerror.moc"
