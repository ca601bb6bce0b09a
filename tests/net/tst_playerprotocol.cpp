/*
 * Checks the PlayerProtocol helpers as plain functions, with no server. It compares request lines
 * byte for byte, tests which state texts count as on, and converts between volumes and wheel
 * values in both directions, including a round trip over every volume from 0 to 255. Each data
 * function supplies rows that the slot of the same name fetches and compares.
 */
#include "playerprotocol.h"

#include <QtTest>

// The player protocol without a server: the request lines byte for byte and
// the volume scale on the volume wheel's own size (175 pixels, 100 %).
class TestPlayerProtocol final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestLines_data()
    {
        // The line as the protocol builds it, turned into bytes so that the comparison is exact.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected");
        using namespace PlayerProtocol;
        // A plain command is written as "Command=" followed by its number, with no line end; the
        // line end is added when the request is sent.
        QTest::newRow("play") << commandLine(cmdPlay).toByteArray() << QByteArray("Command=40045");
        QTest::newRow("track forward") << commandLine(cmdTrackForward).toByteArray() << QByteArray("Command=40148");
        // A query line puts the value first and the query number second, so this row would fail if
        // the two were swapped.
        QTest::newRow("volume asked: the value first")
            << queryLine(queryVolume, volumeAsk).toByteArray() << QByteArray("CommandUser=-666,122");
        QTest::newRow("repeat asked") << queryLine(queryRepeat, 0).toByteArray() << QByteArray("CommandUser=0,251");
        QTest::newRow("volume set") << queryLine(queryVolume, 200).toByteArray() << QByteArray("CommandUser=200,122");
        // Both fields at INT_MIN must print in full with their sign, which shows that neither
        // field is clamped or cut short.
        QTest::newRow("widest numbers")
            << queryLine(std::numeric_limits<int>::min(), std::numeric_limits<int>::min()).toByteArray()
            << QByteArray("CommandUser=-2147483648,-2147483648");
    }
    void requestLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        QCOMPARE(line, expected);
    }

    // Only the exact text "0" reads as off. "00" and an empty text both read as on, so the check
    // compares the bytes rather than parsing a number.
    void onlyZeroIsOff_data()
    {
        QTest::addColumn<QByteArray>("codeText");
        QTest::addColumn<bool>("on");
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("00") << QByteArray("00") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void onlyZeroIsOff()
    {
        QFETCH(QByteArray, codeText);
        QFETCH(bool, on);
        QCOMPARE(PlayerProtocol::isOn(codeText), on);
    }

    // The expected values fit (volume − 127.5) × 175 / 255. For example, 1 gives −126.5 × 175 /
    // 255 ≈ −86.81, and 255 gives +87.5. Rows outside 0..255 check that the scale keeps its slope
    // there instead of clamping.
    void volumeScale_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("value");
        QTest::newRow("0") << 0 << -87.5;
        QTest::newRow("1") << 1 << -86.81372549019608;
        QTest::newRow("127") << 127 << -0.3431372549019608;
        QTest::newRow("128") << 128 << 0.3431372549019608;
        QTest::newRow("254") << 254 << 86.81372549019608;
        QTest::newRow("255") << 255 << 87.5;
        QTest::newRow("-1") << -1 << -88.18627450980392;
        QTest::newRow("300") << 300 << 118.38235294117646;
        QTest::newRow("-255") << -255 << -262.5;
        QTest::newRow("1234") << 1234 << 759.3627450980392;
        QTest::newRow("9999") << 9999 << 6774.558823529412;
    }
    void volumeScale()
    {
        QFETCH(int, volume);
        QFETCH(double, value);
        QCOMPARE(PlayerProtocol::volumeToWheelValue(volume, 175, 100), value);
    }

    // The expected volumes fit value × 255 / 175 + 127.5, cut toward zero. For example, −88 gives
    // about −0.73 and so 0, 0 gives 127.5 and so 127, and 88 gives about 255.73 and so 255.
    void wheelToVolume_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("volume");
        QTest::newRow("-89") << -89.0 << -2;
        QTest::newRow("-88") << -88.0 << 0;
        QTest::newRow("-87") << -87.0 << 0;
        QTest::newRow("0") << 0.0 << 127;
        QTest::newRow("1") << 1.0 << 128;
        QTest::newRow("87") << 87.0 << 254;
        QTest::newRow("88") << 88.0 << 255;
        QTest::newRow("97") << 97.0 << 268;
        QTest::newRow("100") << 100.0 << 273;
    }
    void wheelToVolume()
    {
        QFETCH(double, value);
        QFETCH(int, volume);
        QCOMPARE(PlayerProtocol::wheelValueToVolume(value, 175, 100), volume);
    }

    // Converting each volume to a wheel value and back must give the same volume. A conversion
    // back that cut toward zero with no allowance could lose one step wherever the floating-point
    // product lands just under the whole number.
    void everyVolumeComesBack()
    {
        for (int v = 0; v <= 255; ++v)
            QCOMPARE(PlayerProtocol::wheelValueToVolume(PlayerProtocol::volumeToWheelValue(v, 175, 100), 175, 100), v);
    }
};

QTEST_GUILESS_MAIN(TestPlayerProtocol)
#include "tst_playerprotocol.moc"
