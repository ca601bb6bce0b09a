/*
 * Drives the form's connect button against the fake player server and checks what the start-up
 * refresh sends and how it reads the replies. Each test builds a ConnectedForm, which points the
 * settings file at the fake server and shows a form that is already connected. A first click on
 * the connect button then disconnects, and a second one connects and refreshes. Before that second
 * click, tests queue replies or have the server drop the connection. They then compare the
 * requests the server received, the collected error messages and the state of the toggles, the
 * tray entries and the volume wheel.
 */
#include "formfixture.h"

#include "glowbutton.h"
#include "smoothbutton.h"
#include "jogwheel.h"
#include "menuitem.h"
#include "tcpclient.h"
#include "toolbarpage.h"
#include "toolbarpager.h"

#include <QLineEdit>
#include <QtTest>

class TestFormConnection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so no row starts with a
    // settings file left by another.
    void cleanup() { removeSettings(); }

    void connectButtonToggles()
    {
        // Volume 50 puts the wheel at 50 at start-up, so the later reconnect finds the wheel
        // already matching and sends no echo.
        ConnectedForm f(false, false, 50);
        TfVeltrano &form = *f.form;
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        f.server.clearReceived();

        // Up: a click disconnects, sends nothing, shows nothing.
        clickConnect(form);
        QVERIFY(!form.IdTCPClient->connected());
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
        QVERIFY(f.server.received().isEmpty());
        QVERIFY(f.errors.messages.isEmpty());

        // Down: a click connects again and refreshes; the wheel already shows
        // volume 50, so no echo goes out.
        clickConnect(form);
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        // Only the three queries of refreshRequests, without its trailing echo.
        QCOMPARE(f.server.requests(), refreshRequests(50).mid(0, 3));
        // The start-up connection and this one.
        QCOMPARE(f.server.connectionCount(), 2);

        // The host box is read at the connect: an edit while connected waits for the next one.
        form.leHost->setText(QStringLiteral("no.such.host.invalid"));
        // This click only disconnects; the edited host is not read yet, so no error appears.
        clickConnect(form);
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
        QVERIFY(f.errors.messages.isEmpty());
        // Now the host box is read, and the lookup fails; the caption stays Connect.
        clickConnect(form);
        QCOMPARE(f.errors.takeAll(), QStringList(QStringLiteral("Socket Error # 11001\nHost not found.")));
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
    }

    void reconnectEchoesOnlyAChangedVolume()
    {
        ConnectedForm f(false, false, 50);
        TfVeltrano &form = *f.form;
        clickConnect(form);
        // The server now reports 51, which differs from the wheel's 50, so the refresh ends with
        // an echo of 51.
        f.server.setPlayerState(false, false, 51);
        f.server.clearReceived();
        clickConnect(form);
        QCOMPARE(f.server.requests(), refreshRequests(51));
    }

    void refreshReadsStates_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("down");
        // Only a reply read as exactly 0, after a leading blank or an empty first line, leaves a
        // toggle up; any other text, 00 and off included, sets it down.
        QTest::newRow("0") << QByteArray("0\r\n") << false;
        QTest::newRow("1") << QByteArray("1\r\n") << true;
        QTest::newRow("00") << QByteArray("00\r\n") << true;
        QTest::newRow("0 OK") << QByteArray("0 OK\r\n") << true;
        QTest::newRow("blank then 0") << QByteArray(" 0\r\n") << false;
        QTest::newRow("off") << QByteArray("off\r\n") << true;
        QTest::newRow("empty line first") << QByteArray("\r\n0\r\n") << false;
    }
    void refreshReadsStates()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, down);
        // Each row starts from the opposite states, so a pass shows the refresh set them.
        ConnectedForm f(!down, !down, 100);
        TfVeltrano &form = *f.form;
        clickConnect(form);
        // One reply answers the repeat query and one answers the shuffle query; the volume query
        // gets the server's own volume.
        f.server.queueReply(reply);
        f.server.queueReply(reply);
        clickConnect(form);
        QVERIFY(f.errors.messages.isEmpty());
        QCOMPARE(form.bRepeat->down(), down);
        QCOMPARE(form.pmRepeat->checkedState(), down);
        QCOMPARE(form.bShuffle->down(), down);
        QCOMPARE(form.pmShuffle->checkedState(), down);
    }

    void refreshReadsVolume_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("echo");
        // The rows fit value = (volume − 127.5) × 175 / 255; for example, 255 gives 127.5 × 175 /
        // 255 = 87.5. Both -1 and 300 pass unclamped, $FF reads as 255, and 12345 becomes 1234 in
        // both the value and the echo.
        QTest::newRow("128") << QByteArray("128\r\n") << 0.3431372549019608 << QByteArray("128");
        QTest::newRow("255 OK") << QByteArray("255 OK\r\n") << 87.5 << QByteArray("255");
        QTest::newRow("12345") << QByteArray("12345\r\n") << 759.3627450980392 << QByteArray("1234");
        QTest::newRow("$FF") << QByteArray("$FF\r\n") << 87.5 << QByteArray("255");
        QTest::newRow("-1") << QByteArray("-1\r\n") << -88.18627450980392 << QByteArray("-1");
        QTest::newRow("300") << QByteArray("300\r\n") << 118.38235294117646 << QByteArray("300");
    }
    void refreshReadsVolume()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, value);
        QFETCH(QByteArray, echo);
        // Volume 0 leaves the wheel away from every row's volume, so the echo, the fourth request,
        // always goes out.
        ConnectedForm f(false, false, 0);
        TfVeltrano &form = *f.form;
        clickConnect(form);
        f.server.clearReceived();
        f.server.queueReply("0\r\n");
        f.server.queueReply("0\r\n");
        f.server.queueReply(reply);
        clickConnect(form);
        QVERIFY2(f.errors.messages.isEmpty(), qPrintable(f.errors.messages.join(QLatin1Char('|'))));
        QCOMPARE(form.JogVolume->value(), value);
        QCOMPARE(f.server.requests().value(3), "CommandUser=" + echo + ",122");
    }

    // Each failure of the refresh leaves set what came before it, closes the
    // connection quietly and lets the next click connect again.
    void refreshFailures_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<int>("closeAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("repeatSet");
        QTest::addColumn<bool>("entriesSet");
        QTest::addColumn<QString>("caption");
        // closeAfter makes the server drop the connection after that many refresh requests. With 1
        // nothing is set; with 2 the repeat button is down but its tray entries are not, so the
        // entries follow only a complete refresh.
        QTest::newRow("volume abc") << QList<QByteArray>{"1\r\n", "1\r\n", "abc\r\n"} << 0
                                    << "'abc' is not a valid integer value." << true << true << "Disconnect";
        QTest::newRow("volume 1.5") << QList<QByteArray>{"1\r\n", "1\r\n", "1.5\r\n"} << 0
                                    << "'1.5' is not a valid integer value." << true << true << "Disconnect";
        QTest::newRow("volume 1 OK") << QList<QByteArray>{"1\r\n", "1\r\n", "1 OK\r\n"} << 0
                                     << "'1 OK' is not a valid integer value." << true << true << "Disconnect";
        QTest::newRow("server gone at repeat") << QList<QByteArray>{} << 1 << "Connection Closed Gracefully."
                                               << false << false << "Connect";
        QTest::newRow("server gone at shuffle") << QList<QByteArray>{"1\r\n"} << 2 << "Connection Closed Gracefully."
                                                << true << false << "Connect";
        // One byte over a 16384-byte line fails before anything is set. The caption stays
        // Disconnect although the connection is closed.
        QTest::newRow("over-long repeat reply") << QList<QByteArray>{QByteArray(16385, 'x') + "\n"} << 0
                                                << "Max line length exceeded." << false << false << "Disconnect";
    }
    void refreshFailures()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, closeAfter);
        QFETCH(QString, message);
        QFETCH(bool, repeatSet);
        QFETCH(bool, entriesSet);
        QFETCH(QString, caption);

        ConnectedForm f(false, false, 0);
        TfVeltrano &form = *f.form;
        clickConnect(form);
        // A failed refresh never moves the wheel, so its value before the click is the expected
        // one.
        const double wheel = form.JogVolume->value();
        for (const QByteArray &r : replies)
            f.server.queueReply(r);
        if (closeAfter)
            f.server.closeAfterRequests(closeAfter);
        clickConnect(form);

        QCOMPARE(f.errors.takeAll(), QStringList(message));
        QVERIFY(!form.IdTCPClient->connected());
        QCOMPARE(form.bConnect->caption(), caption);
        QCOMPARE(form.bRepeat->down(), repeatSet);
        QCOMPARE(form.pmRepeat->checkedState(), entriesSet);
        QCOMPARE(form.pmShuffle->checkedState(), entriesSet);
        QCOMPARE(form.JogVolume->value(), wheel);

        // The next click connects again instead of disconnecting.
        f.server.closeAfterRequests(0);
        clickConnect(form);
        QVERIFY2(f.errors.messages.isEmpty(), qPrintable(f.errors.messages.join(QLatin1Char('|'))));
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        QVERIFY(form.IdTCPClient->connected());
    }

    // A silent server costs the reply bound, then the connection is given up
    // so that a late reply can never answer a later request.
    void silentServerTimesOut()
    {
        ConnectedForm f(false, false, 0);
        TfVeltrano &form = *f.form;
        // A short bound keeps the test quick; the error comes after 300 ms.
        form.IdTCPClient->setReadTimeout(300);
        f.server.setSilent(true);
        // The Play button sends a command and waits for a reply that the silent server never
        // gives.
        QTest::mouseClick(form.AdvSmoothButton2, Qt::LeftButton);
        QCOMPARE(f.errors.takeAll(), QStringList(QStringLiteral("Read timed out.")));
        QVERIFY(!form.IdTCPClient->connected());
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
    }
};

// A full application object is needed because the form is a widget that is shown.
QTEST_MAIN(TestFormConnection)
#include "tst_form_connection.moc"
