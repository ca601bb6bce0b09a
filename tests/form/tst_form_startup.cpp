/*
 * Checks that the TfVeltrano form is built with the components, geometry, captions, actions and
 * tray menu it was designed with, and how its start-up behaves in four cases: with no settings
 * file, with settings naming a listening fake server, with settings naming an address where nobody
 * listens, and with an unreadable settings file. The last test checks what closing and then
 * destroying a connected form saves and sends. Each test creates its own ErrorCollector before the
 * form, so every error message raised while the form is built or torn down is caught and can be
 * compared. cleanup removes the settings file after each test, so no test sees a file left by
 * another.
 */
#include "formfixture.h"

#include "glowbutton.h"
#include "jogwheel.h"
#include "menuitem.h"
#include "smoothbutton.h"
#include "tcpclient.h"
#include "toolbar.h"
#include "toolbarpage.h"
#include "toolbarpager.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace {

// The nearest ancestor that carries a component name.
QString namedParent(const QObject *object)
{
    // Walks up the parent chain. It skips objects with no name and objects named with the qt_
    // prefix that Qt gives its internal children, so unnamed container widgets between two
    // components do not count.
    for (QObject *p = object->parent(); p; p = p->parent()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return p->objectName();
    }
    // Empty when no named ancestor exists, as for the form itself.
    return {};
}

} // namespace

class TestFormStartup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, so a settings file written by one test
    // never reaches the next.
    void cleanup() { removeSettings(); }

    // Each row gives a component's name, the nearest named ancestor expected, and its geometry in
    // the coordinates of its direct parent widget, which need not be the named one.
    void components_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("AdvToolBar2") << "AdvToolBar2" << "Controls" << QRect(3, 3, 181, 73);
        QTest::newRow("JogTracking") << "JogTracking" << "AdvToolBar2" << QRect(2, 2, 175, 25);
        QTest::newRow("JogVolume") << "JogVolume" << "AdvToolBar2" << QRect(2, 27, 175, 25);
        QTest::newRow("AdvToolBar3") << "AdvToolBar3" << "Controls" << QRect(187, 3, 182, 73);
        QTest::newRow("AdvSmoothButton1") << "AdvSmoothButton1" << "AdvToolBar3" << QRect(6, 28, 87, 25);
        QTest::newRow("AdvSmoothButton2") << "AdvSmoothButton2" << "AdvToolBar3" << QRect(5, 2, 57, 25);
        QTest::newRow("AdvSmoothButton3") << "AdvSmoothButton3" << "AdvToolBar3" << QRect(65, 2, 53, 24);
        QTest::newRow("AdvSmoothButton4") << "AdvSmoothButton4" << "AdvToolBar3" << QRect(119, 1, 57, 25);
        QTest::newRow("AdvSmoothButton5") << "AdvSmoothButton5" << "AdvToolBar3" << QRect(96, 27, 81, 25);
        QTest::newRow("AdvToolBar4") << "AdvToolBar4" << "Controls" << QRect(372, 3, 65, 73);
        QTest::newRow("bRepeat") << "bRepeat" << "AdvToolBar4" << QRect(2, 2, 59, 27);
        QTest::newRow("bShuffle") << "bShuffle" << "AdvToolBar4" << QRect(2, 29, 59, 27);
        QTest::newRow("AdvToolBar1") << "AdvToolBar1" << "AdvToolBarPager12" << QRect(3, 3, 122, 73);
        QTest::newRow("leHost") << "leHost" << "AdvToolBar1" << QRect(5, 4, 111, 21);
        QTest::newRow("bConnect") << "bConnect" << "AdvToolBar1" << QRect(4, 27, 113, 26);
        QTest::newRow("AdvToolBar5") << "AdvToolBar5" << "AdvToolBarPager12" << QRect(128, 3, 285, 73);
        QTest::newRow("GradientLabel1") << "GradientLabel1" << "AdvToolBar5" << QRect(8, 4, 273, 33);
        QTest::newRow("HTMLabel1") << "HTMLabel1" << "AdvToolBar5" << QRect(72, 40, 133, 17);
        QTest::newRow("Controls") << "Controls" << "AdvToolBarPager1" << QRect(4, 53, 442, 79);
        QTest::newRow("AdvToolBarPager1") << "AdvToolBarPager1" << "fVeltrano" << QRect(0, 0, 450, 137);
    }
    void components()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        ErrorCollector errors;
        TfVeltrano form;
        // findChild searches the whole subtree by object name; QVERIFY2 prints the name that was
        // not found.
        auto *widget = form.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(namedParent(widget), parent);
        QCOMPARE(widget->geometry(), geometry);
    }

    void captionsAndHints()
    {
        ErrorCollector errors;
        TfVeltrano form;
        QCOMPARE(form.objectName(), QStringLiteral("fVeltrano"));
        QCOMPARE(form.AdvToolBarPager1->caption(), QStringLiteral("Veltrano"));
        QCOMPARE(form.Controls->caption(), QStringLiteral("Controls"));
        QCOMPARE(form.AdvToolBarPager12->caption(), QStringLiteral("Settings"));
        QCOMPARE(form.AdvToolBar1->caption(), QStringLiteral("Winamp Host"));
        // caption() returns the stored text with its doubled ampersand, not the form that is
        // drawn.
        QCOMPARE(form.AdvToolBar2->caption(), QStringLiteral("Tracking && Volume"));
        QCOMPARE(form.AdvToolBar3->caption(), QStringLiteral("Controls"));
        QCOMPARE(form.AdvToolBar4->caption(), QStringLiteral("Playlist"));
        QCOMPARE(form.AdvToolBar5->caption(), QStringLiteral("Creator"));
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
        QCOMPARE(form.bRepeat->caption(), QStringLiteral("Repeat"));
        QCOMPARE(form.bShuffle->caption(), QStringLiteral("Shuffle"));
        QCOMPARE(form.leHost->toolTip(), QStringLiteral("Host name or IP"));
        QCOMPARE(form.JogVolume->toolTip(), QStringLiteral("Volume"));
        QCOMPARE(form.JogTracking->toolTip(), QStringLiteral("Tracking"));
        QCOMPARE(form.JogVolume->step(), 1.0);
        QCOMPARE(form.JogVolume->apperture(), 100);
        QCOMPARE(form.JogVolume->mode(), JogWheel::wmCue);
        QCOMPARE(form.JogTracking->step(), 0.5);
        QCOMPARE(form.JogTracking->apperture(), 50);
        QCOMPARE(form.JogTracking->mode(), JogWheel::wmAutoCue);
        QCOMPARE(form.JogVolume->value(), 0.0);
        QCOMPARE(form.JogTracking->value(), 0.0);
        // Both glow buttons start up, matching the unchecked tray entries checked at the end of
        // the next test.
        QVERIFY(!form.bRepeat->down());
        QVERIFY(!form.bShuffle->down());
    }

    void actionsAndTrayMenu()
    {
        ErrorCollector errors;
        TfVeltrano form;
        // The three lists run in parallel: action i must have caption i and category i. Captions
        // are compared exactly as the form stores them.
        const QList<QAction *> actions = {form.aPlay, form.aPause, form.aStop, form.aPrevoius, form.aNext,
                                          form.aShowHide, form.aRepeat, form.aShuffle, form.aExit};
        const QStringList captions = {"Play", "Pause", "Stop", "Prevoius", "Next", "Show/Hide", "Repeat", "Shuffle",
                                      "E&xit"};
        const QStringList categories = {"Player", "Player", "Player", "Player", "Player", "App", "Song", "Song", "App"};
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->text(), captions[i]);
            QCOMPARE(actions[i]->property("category").toString(), categories[i]);
            // None of the actions carries a shortcut.
            QVERIFY(actions[i]->shortcut().isEmpty());
        }

        const QList<QAction *> entries = form.TrayPopupMenu->actions();
        // An empty string in shown marks an entry that must be a separator; a separator's text is
        // not compared.
        const QStringList names = {"Play1", "PAuse1", "Stop1", "Previous1", "Next1", "N1",
                                   "pmRepeat", "pmShuffle", "N2", "ShowHide1", "Exit1"};
        const QStringList shown = {"Play", "Pause", "Stop", "Prevoius", "Next", "",
                                   "Repeat", "Shuffle", "", "Show/Hide", "E&xit"};
        // Checked before the loop, so the loop cannot index past the expected lists.
        QCOMPARE(entries.size(), names.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i]->objectName(), names[i]);
            QCOMPARE(entries[i]->isSeparator(), shown[i].isEmpty());
            if (!shown[i].isEmpty())
                QCOMPARE(entries[i]->text(), shown[i]);
        }
        QVERIFY(!form.pmRepeat->checkedState());
        QVERIFY(!form.pmShuffle->checkedState());
    }

    void firstRunWithoutSettings()
    {
        // cleanup runs only after a test, so the file is removed here as well, in case one was
        // left before this test ran.
        removeSettings();
        ErrorCollector errors;
        {
            TfVeltrano form;
            // The empty host goes to the resolver and fails; the window still opens.
            QCOMPARE(errors.messages.size(), 1);
            QVERIFY2(errors.messages[0].startsWith(QLatin1String("Socket Error # ")), qPrintable(errors.messages[0]));
            form.show();
            // The design-time position, which is also the Left and Top written to the file on
            // shut-down.
            QCOMPARE(form.pos(), QPoint(316, 124));
            QCOMPARE(form.AdvToolBarPager1->activePage(), form.Controls);
            QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
            // The port is set even though the start-up connect failed.
            QVERIFY(!form.IdTCPClient->connected());
            QCOMPARE(form.IdTCPClient->port(), 2266);
        }
        // The shut-down creates the file with the empty host.
        // The 13 lines of the object text, the empty host as two quotes.
        QCOMPARE(readSettings(), QByteArray("[TfVeltrano]\r\n"
                                            "Line0='object fVeltrano: TfVeltrano'\r\n"
                                            "Line1='  Left = 316'\r\n"
                                            "Line2='  Top = 124'\r\n"
                                            "Line3='  object AdvToolBarPager1: TAdvToolBarPager'\r\n"
                                            "Line4='    object AdvToolBarPager12: TAdvPage'\r\n"
                                            "Line5='      object AdvToolBar1: TAdvToolBar'\r\n"
                                            "Line6='        object leHost: TAdvEdit'\r\n"
                                            "Line7='          Text = '''\r\n"
                                            "Line8='        end'\r\n"
                                            "Line9='      end'\r\n"
                                            "Line10='    end'\r\n"
                                            "Line11='  end'\r\n"
                                            "Line12='end'\r\n"));
    }

    void startupConnectsAndRefreshes()
    {
        // The asserts below show the player state this reports: repeat down, shuffle up. The third
        // value also goes into the expected refresh requests.
        FakeServer server;
        server.setPlayerState(true, false, 128);
        QVERIFY(server.listen());
        // Stores the server's address as the host and 200, 150 as the window position that is
        // checked after show.
        writeSettings(FakeServer::testAddress(), 200, 150);
        ErrorCollector errors;
        TfVeltrano form;
        // The messages are joined with '|' so that every one of them shows in the failure text.
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('|'))));
        QCOMPARE(form.leHost->text(), FakeServer::testAddress());
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        QVERIFY(form.IdTCPClient->connected());
        // All of it happened before the window was first shown.
        QVERIFY(!form.isVisible());
        // The form sends exactly the refresh sequence during construction, with nothing before or
        // after it.
        QCOMPARE(server.requests(), refreshRequests(128));
        QVERIFY(form.bRepeat->down());
        QVERIFY(form.pmRepeat->checkedState());
        QVERIFY(!form.bShuffle->down());
        QVERIFY(!form.pmShuffle->checkedState());
        // QCOMPARE compares doubles with a fuzzy comparison, not bit for bit.
        QCOMPARE(form.JogVolume->value(), 0.3431372549019608);
        form.show();
        QCOMPARE(form.pos(), QPoint(200, 150));
    }

    void refusedConnectStillOpensWindow()
    {
        // Nobody listens on this address: the connect is refused.
        writeSettings(FakeServer::testAddress());
        ErrorCollector errors;
        TfVeltrano form;
        // The socket error number and its text reach the user as one message.
        QCOMPARE(errors.messages, QStringList(QStringLiteral("Socket Error # 10061\nConnection refused.")));
        // value(0) yields an empty string instead of failing when no title was recorded. The
        // expected title is the application name, which QTEST_MAIN takes from the test executable.
        QCOMPARE(errors.titles.value(0), QStringLiteral("tst_form_startup"));
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Connect"));
        form.show();
        QVERIFY(form.isVisible());
    }

    // A settings file that cannot be read stops the start-up connect, but the
    // port is already set, so the Connect button works for the rest of the run.
    void unreadableSettingsLeaveConnectWorking()
    {
        FakeServer server;
        server.setPlayerState(false, false, 10);
        QVERIFY(server.listen());
        // The section exists, but Line0 is not object text, so reading it fails.
        writeRawSettings("[TfVeltrano]\r\nLine0='garbage'\r\n");
        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        // takeAll returns the messages and clears them, so the check after the click sees only
        // errors raised by the click.
        QCOMPARE(errors.takeAll(), QStringList(QStringLiteral("Invalid stream format.")));
        // No connection reached the server at all.
        QCOMPARE(server.connectionCount(), 0);
        QCOMPARE(form.IdTCPClient->port(), 2266);

        form.leHost->setText(FakeServer::testAddress());
        clickConnect(form);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('|'))));
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        // The refresh after the button's connect is the same sequence the start-up sends, built
        // from the volume the server reports.
        QCOMPARE(server.requests(), refreshRequests(10));
    }

    void closeSavesAndShutsDownQuietly()
    {
        // Provides a fake server, an error collector and a form that is already connected; the
        // form is held through a pointer that reset() destroys.
        ConnectedForm f;
        QVERIFY(f.errors.messages.isEmpty());
        f.form->move(40, 60);
        f.form->leHost->setText(QStringLiteral("typed.example"));
        f.form->close();
        QVERIFY(f.form->isVisible()); // the window goes away with the shut-down, not at the close
        // The settings are written at the close, while the form still exists.
        const QByteArray ini = readSettings();
        QVERIFY(ini.contains("Line1='  Left = 40'"));
        QVERIFY(ini.contains("Line2='  Top = 60'"));
        QVERIFY(ini.contains("Text = 'typed.example'"));

        // Destroyed while connected: nothing more is sent and the caption is not touched.
        QString captionAtDestroy;
        // Replaces the disconnect handler with one that leaves a mark, so any disconnect event
        // fired during destruction would show.
        f.form->IdTCPClient->onDisconnected = [&] { captionAtDestroy = QStringLiteral("event"); };
        // The request count before destruction, so any request sent while the form is destroyed
        // would raise it.
        const int before = f.server.requests().size();
        f.form.reset();
        QVERIFY(captionAtDestroy.isEmpty());
        QCOMPARE(f.server.requests().size(), before);
        QVERIFY(f.errors.messages.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestFormStartup)
#include "tst_form_startup.moc"
