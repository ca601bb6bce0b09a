/*
 * Checks strToInt against text it must accept, each row with its value, and text it must reject
 * with an EConvertError that quotes the text whole. Accepted text is an optional sign, then
 * decimal digits or hex after $, 0x, 0X, x or X, over the full int range.
 */
#include "convert.h"
#include "exception.h"

#include <QtTest>

class TestConvert final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valid_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("plain") << QByteArray("255") << 255;
        QTest::newRow("leading zeros") << QByteArray("007") << 7;
        QTest::newRow("double zero") << QByteArray("00") << 0;
        QTest::newRow("plus") << QByteArray("+12") << 12;
        QTest::newRow("minus") << QByteArray("-1") << -1;
        QTest::newRow("dollar hex") << QByteArray("$FF") << 255;
        QTest::newRow("0x hex") << QByteArray("0xFF") << 255;
        QTest::newRow("0X hex") << QByteArray("0Xff") << 255;
        QTest::newRow("x hex") << QByteArray("xFF") << 255;
        QTest::newRow("X hex") << QByteArray("Xa") << 10;
        // The sign comes before the hex prefix: "-$FF" gives -255.
        QTest::newRow("negated hex") << QByteArray("-$FF") << -255;
        QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
        // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
        QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    }
    void valid()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QCOMPARE(strToInt(text), value);
    }

    // Rejected: anything after the number, a sign or prefix with no digits, a second sign, and
    // 2147483648, one past int max.
    void invalid_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("fraction") << QByteArray("1.5");
        QTest::newRow("trailing word") << QByteArray("1 OK");
        QTest::newRow("exponent") << QByteArray("1e3");
        QTest::newRow("dollar alone") << QByteArray("$");
        QTest::newRow("0x alone") << QByteArray("0x");
        QTest::newRow("sign alone") << QByteArray("+");
        QTest::newRow("letters") << QByteArray("abc");
        QTest::newRow("inner blank") << QByteArray("1 2");
        QTest::newRow("decimal overflow") << QByteArray("2147483648");
        QTest::newRow("high byte") << QByteArray("\xff");
        QTest::newRow("double sign") << QByteArray("--1");
    }
    void invalid()
    {
        QFETCH(QByteArray, text);
        try {
            strToInt(text);
            // Reached only if strToInt returned; an exception of any other type leaves the slot
            // and fails the row.
            QFAIL("no failure");
        } catch (const EConvertError &e) {
            // fromLatin1 turns each byte into one character, so even a high byte shows up in the
            // expected message.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
        }
    }
};

QTEST_MAIN(TestConvert)
#include "tst_convert.moc"
