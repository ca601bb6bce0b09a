#pragma once

#include <QByteArray>
#include <QtTest>

// The reply rules as a table, shared by the reader's own test and the test
// over a real connection. Each reply is followed by "next" CR LF; the last
// column is the code text of the reply read after it.
inline void addReplyExampleRows()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("next");

    const QByteArray n("next");
    QTest::newRow("1") << QByteArray("1\r\n") << QByteArray("1") << n;
    QTest::newRow("255") << QByteArray("255\r\n") << QByteArray("255") << n;
    QTest::newRow("12345") << QByteArray("12345\r\n") << QByteArray("1234") << n;
    QTest::newRow("bare LF") << QByteArray("ok\n") << QByteArray("ok") << n;
    QTest::newRow("empty line first") << QByteArray("\r\n0\r\n") << QByteArray("0") << n;
    QTest::newRow("blanks around") << QByteArray("  7  \r\n") << QByteArray("7") << n;
    QTest::newRow("inner blank kept") << QByteArray("12 x\r\n") << QByteArray("12 x") << n;
    QTest::newRow("blank at the cut") << QByteArray("12  5\r\n") << QByteArray("12") << n;
    QTest::newRow("two CRs") << QByteArray("0\r\r\n") << QByteArray("0") << n;
    QTest::newRow("continued") << QByteArray("250-a\r\n250-b\r\n250 c\r\n") << QByteArray("250") << n;
    QTest::newRow("continued ends short") << QByteArray("123-x\r\nab\r\n") << QByteArray("123") << n;
    QTest::newRow("dash as fourth only") << QByteArray("12-x\r\n7\r\n") << QByteArray("12-x") << QByteArray("7");
    // Beyond the table: the rules on their edges.
    QTest::newRow("control bytes trimmed") << QByteArray("\x01\t 9 \0\r\n", 8) << QByteArray("9") << n;
    QTest::newRow("high bytes kept") << QByteArray("\x7f\x80\xff\r\n") << QByteArray("\x7f\x80\xff") << n;
    QTest::newRow("closing line any case") << QByteArray("abC-1\r\nABc 2\r\n") << QByteArray("abC") << n;
    QTest::newRow("empty lines inside continued") << QByteArray("250-a\r\n\r\n \r\n250-b\r\n250 c\r\n")
                                                  << QByteArray("250") << n;
    QTest::newRow("other code does not close") << QByteArray("250-a\r\n251 b\r\n250 c\r\n") << QByteArray("250")
                                               << n;
    QTest::newRow("three bytes then dash") << QByteArray("250-\r\n250 x\r\n") << QByteArray("250") << n;
}
