#include "formfixture.h"

#include "glowbutton.h"
#include "inifile.h"
#include "jogwheel.h"
#include "menuitem.h"
#include "playerprotocol.h"
#include "propstorage.h"
#include "smoothbutton.h"
#include "tcpclient.h"
#include "toolbarpage.h"
#include "toolbarpager.h"
#include "trayicon.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

namespace {

// Long enough for any glide of these tests on a loaded machine (a tick is
// 15.625 ms).
constexpr int kGlideWaitMs = 30000;

QTimer *timerOf(JogWheel *wheel)
{
    return wheel->findChild<QTimer *>(QStringLiteral("jogWheelTimer"));
}

bool idle(JogWheel *wheel)
{
    return !wheel->model().isDragging() && !wheel->model().isGliding() && !timerOf(wheel)->isActive();
}

} // namespace

class TestFormControls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { removeSettings(); }

    void transportButtonsAndEntries_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Previous") << "AdvSmoothButton1" << "Previous1" << QByteArray("Command=40044");
        QTest::newRow("Play") << "AdvSmoothButton2" << "Play1" << QByteArray("Command=40045");
        QTest::newRow("Pause") << "AdvSmoothButton3" << "PAuse1" << QByteArray("Command=40046");
        QTest::newRow("Stop") << "AdvSmoothButton4" << "Stop1" << QByteArray("Command=40047");
        QTest::newRow("Next") << "AdvSmoothButton5" << "Next1" << QByteArray("Command=40048");
    }
    void transportButtonsAndEntries()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(QByteArray, line);
        ConnectedForm f;
        auto *b = f.form->findChild<SmoothButton *>(button);
        auto *e = f.form->findChild<MenuItem *>(entry);
        QVERIFY(b && e);
        f.server.clearReceived();

        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f.server.received(), line + "\r\n");
        // A double click (press, release, double-click press, release) is one click;
        // a right click and a key are none.
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
        QTest::mouseDClick(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
        QTest::mouseClick(b, Qt::RightButton);
        QTest::keyClick(b, Qt::Key_Space);
        QTest::keyClick(f.form.get(), Qt::Key_Return);
        // A press released outside the button sends nothing.
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 5, 2));
        e->trigger();
        QCOMPARE(f.server.requests(), QList<QByteArray>({line, line, line}));
        QVERIFY(f.errors.messages.isEmpty());

        // Down: nothing goes out and nothing is said.
        f.form->IdTCPClient->disconnect();
        f.server.clearReceived();
        QTest::mouseClick(b, Qt::LeftButton);
        e->trigger();
        QVERIFY(f.server.received().isEmpty());
        QVERIFY(f.errors.messages.isEmpty());
    }

    void previousReadsDifferentlyOnButtonAndEntry()
    {
        ErrorCollector errors;
        TfVeltrano form;
        QCOMPARE(form.Previous1->text(), QStringLiteral("Prevoius"));
        QCOMPARE(form.AdvSmoothButton1->objectName(), QStringLiteral("AdvSmoothButton1"));
    }

    void toggleRoads()
    {
        ConnectedForm f(false, false, 100);
        TfVeltrano &form = *f.form;
        f.server.clearReceived();

        // Button road: the press flips the button, the entry follows.
        QTest::mouseClick(form.bRepeat, Qt::LeftButton);
        QVERIFY(form.bRepeat->down());
        QVERIFY(form.pmRepeat->checkedState());
        QTest::mouseClick(form.bRepeat, Qt::LeftButton);
        QVERIFY(!form.bRepeat->down());
        QVERIFY(!form.pmRepeat->checkedState());

        // Tray road: the handler flips the button.
        form.pmShuffle->trigger();
        QVERIFY(form.bShuffle->down());
        QVERIFY(form.pmShuffle->checkedState());
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40022", "Command=40022", "Command=40023"}));

        // Five quick clicks: five commands, and the opposite state.
        f.server.clearReceived();
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(form.bShuffle, Qt::LeftButton);
        QCOMPARE(f.server.requests().size(), 5);
        QVERIFY(!form.bShuffle->down());
        QVERIFY(!form.pmShuffle->checkedState());

        // A press released outside, right and middle clicks change nothing and send nothing.
        f.server.clearReceived();
        for (bool startDown : {false, true}) {
            form.bRepeat->setDown(startDown);
            form.pmRepeat->setCheckedState(startDown);
            QTest::mousePress(form.bRepeat, Qt::LeftButton);
            QTest::mouseRelease(form.bRepeat, Qt::LeftButton, {}, QPoint(-3, -3));
            QTest::mouseClick(form.bRepeat, Qt::RightButton);
            QTest::mouseClick(form.bRepeat, Qt::MiddleButton);
            QCOMPARE(form.bRepeat->down(), startDown);
            QCOMPARE(form.pmRepeat->checkedState(), startDown);
        }
        QVERIFY(f.server.received().isEmpty());
        QVERIFY(f.errors.messages.isEmpty());
    }

    void toggleWhileDisconnectedStillToggles()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        form.IdTCPClient->disconnect();
        f.server.clearReceived();
        QTest::mouseClick(form.bRepeat, Qt::LeftButton);
        form.pmRepeat->trigger();
        form.pmRepeat->trigger();
        QVERIFY(form.bRepeat->down());
        QVERIFY(form.pmRepeat->checkedState());
        QVERIFY(f.server.received().isEmpty());
    }

    void failedToggleLeavesButtonAndEntryApart()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        f.server.closeAfterRequests(1);
        QTest::mouseClick(form.bRepeat, Qt::LeftButton);
        QCOMPARE(f.errors.takeAll(), QStringList(QStringLiteral("Connection Closed Gracefully.")));
        QVERIFY(form.bRepeat->down());
        QVERIFY(!form.pmRepeat->checkedState());
        // The next toggle brings them together again.
        QTest::mouseClick(form.bRepeat, Qt::LeftButton);
        QCOMPARE(form.bRepeat->down(), form.pmRepeat->checkedState());
    }

    void senderThatIsNoComponentFails()
    {
        ConnectedForm f;
        f.server.clearReceived();
        Application::guard([&] { f.form->aRepeatExecute(nullptr); });
        QCOMPARE(f.errors.takeAll(), QStringList(QStringLiteral("Invalid class typecast.")));
        // The command had gone out before the cast failed.
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40022"}));
        QVERIFY(!f.form->bRepeat->down());
    }

    void trackingWheelSendsBySide_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("0") << 0.0 << QByteArray("Command=40144");
        QTest::newRow("0.5") << 0.5 << QByteArray("Command=40148");
        QTest::newRow("-0.5") << -0.5 << QByteArray("Command=40144");
    }
    void trackingWheelSendsBySide()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, line);
        ConnectedForm f;
        f.server.clearReceived();
        f.form->JogTrackingValueChanged(f.form->JogTracking, value, JogWheel::wmAutoCue);
        QCOMPARE(f.server.requests(), QList<QByteArray>({line}));
    }

    void volumeWheelSendsItsVolume()
    {
        ConnectedForm f(false, false, 100);
        f.server.clearReceived();
        const QList<double> values = {-89, -88, -87, 0, 1, 87, 88, 100};
        for (double v : values)
            f.form->JogVolume->setValue(v);
        QCOMPARE(f.server.requests(),
                 QList<QByteArray>({"CommandUser=-2,122", "CommandUser=0,122", "CommandUser=0,122",
                                    "CommandUser=127,122", "CommandUser=128,122", "CommandUser=254,122",
                                    "CommandUser=255,122", "CommandUser=273,122"}));
    }

    void everyVolumeEchoesUnchanged()
    {
        ConnectedForm f(false, false, 0);
        TfVeltrano &form = *f.form;
        for (int v = 1; v <= 255; ++v) {
            f.server.clearReceived();
            f.form->JogVolume->setValue(PlayerProtocol::volumeToWheelValue(v, form.JogVolume->width(),
                                                                      form.JogVolume->apperture()));
            QCOMPARE(f.server.requests(), QList<QByteArray>({"CommandUser=" + QByteArray::number(v) + ",122"}));
        }
    }

    void wheelsDriveThePlayerWithTheMouse()
    {
        ConnectedForm f(false, false, 0); // volume 0: the wheel stands at -87.5
        TfVeltrano &form = *f.form;
        f.server.clearReceived();
        // A short click on the right half of the volume wheel: value + 1, then the glide's arrival.
        QTest::mousePress(form.JogVolume, Qt::LeftButton, {}, QPoint(150, 12));
        f.ticks += 20; // a hand's click: the release falls on a later tick
        QTest::mouseRelease(form.JogVolume, Qt::LeftButton, {}, QPoint(150, 12));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, kGlideWaitMs);
        QCOMPARE(f.server.requests().value(0), QByteArray("CommandUser=1,122"));

        // PgDn on the focused wheel: ten steps up.
        f.server.clearReceived();
        form.JogVolume->setFocus();
        QTest::keyClick(form.JogVolume, Qt::Key_PageDown);
        QCOMPARE(f.server.requests().value(0).left(12), QByteArray("CommandUser="));

        // Tracking: a click on the left half steps backward.
        f.server.clearReceived();
        QTest::mousePress(form.JogTracking, Qt::LeftButton, {}, QPoint(20, 12));
        f.ticks += 20;
        QTest::mouseRelease(form.JogTracking, Qt::LeftButton, {}, QPoint(20, 12));
        QTRY_VERIFY_WITH_TIMEOUT(!f.server.requests().isEmpty(), kGlideWaitMs);
        QCOMPARE(f.server.requests().value(0), QByteArray("Command=40144"));

        // Dragging the tracking wheel to the right steps forward on every movement.
        QTRY_VERIFY_WITH_TIMEOUT(!form.JogTracking->model().isGliding(), kGlideWaitMs);
        f.server.clearReceived();
        QTest::mousePress(form.JogTracking, Qt::LeftButton, {}, QPoint(87, 12));
        for (int x = 92; x <= 112; x += 5)
            QTest::mouseMove(form.JogTracking, QPoint(x, 12));
        QCOMPARE(f.server.requests(), QList<QByteArray>(5, "Command=40148"));
        // Released a moment later, it glides back to its rest point.
        f.ticks += 20;
        QTest::mouseRelease(form.JogTracking, Qt::LeftButton, {}, QPoint(112, 12));
        QTRY_COMPARE_WITH_TIMEOUT(form.JogTracking->value(), 0.0, kGlideWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!form.JogTracking->model().isGliding(), kGlideWaitMs);

        // PgUp on the focused tracking wheel: ten steps down, one backward step sent.
        f.server.clearReceived();
        form.JogTracking->setFocus();
        const double before = form.JogTracking->value();
        QTest::keyClick(form.JogTracking, Qt::Key_PageUp);
        QCOMPARE(form.JogTracking->value(), before - 5);
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40144"}));
        QVERIFY(f.errors.messages.isEmpty());
    }

    // Dragging the volume wheel from end to end in its cue mode: one volume
    // per handled movement, never above 254; the arrow keys only move the
    // focus, Alt with Right lowers the volume by one step.
    void volumeWheelDragAndKeys()
    {
        ConnectedForm f(false, false, 0);
        TfVeltrano &form = *f.form;
        f.server.clearReceived();
        QTest::mousePress(form.JogVolume, Qt::LeftButton, {}, QPoint(0, 12));
        int moves = 0;
        for (int x = 5; x <= 174; x += 5, ++moves)
            QTest::mouseMove(form.JogVolume, QPoint(x, 12));
        QTest::mouseMove(form.JogVolume, QPoint(174, 12));
        QTest::mouseMove(form.JogVolume, QPoint(230, 12)); // beyond the end: held at the limit
        moves += 2;
        f.ticks += 20;
        QTest::mouseRelease(form.JogVolume, Qt::LeftButton, {}, QPoint(174, 12));
        QTRY_VERIFY_WITH_TIMEOUT(!form.JogVolume->model().isGliding(), kGlideWaitMs);
        const QList<QByteArray> sent = f.server.requests();
        QVERIFY(sent.size() >= moves);
        int highest = -1;
        for (const QByteArray &line : sent) {
            QVERIFY(line.startsWith("CommandUser=") && line.endsWith(",122"));
            highest = std::max(highest, line.mid(12, line.size() - 16).toInt());
        }
        QCOMPARE(highest, 254);

        const double before = form.JogVolume->value();
        f.server.clearReceived();
        QCOMPARE(QApplication::focusWidget(), form.JogVolume);
        QTest::keyClick(form.JogVolume, Qt::Key_Down);
        QTest::keyClick(form.JogVolume, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(form.JogVolume->value(), before - 1);
        QCOMPARE(f.server.requests(), QList<QByteArray>({"CommandUser=" +
            QByteArray::number(PlayerProtocol::wheelValueToVolume(before - 1, 175, 100)) + ",122"}));
        QVERIFY(f.errors.messages.isEmpty());
    }

    // The arrow keys alone, delivered to the window as a keyboard delivers
    // them, move the focus to the other wheel and send nothing; the wheels'
    // own keys then go to the wheel that has the focus.
    void arrowKeysMoveTheFocusBetweenTheWheels()
    {
        ConnectedForm f(false, false, 100);
        TfVeltrano &form = *f.form;
        QWindow *window = form.windowHandle();
        const double volume = form.JogVolume->value();
        f.server.clearReceived();

        for (JogWheel *start : {form.JogVolume, form.JogTracking}) {
            JogWheel *other = start == form.JogVolume ? form.JogTracking : form.JogVolume;
            for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
                start->setFocus(Qt::MouseFocusReason);
                QCOMPARE(QApplication::focusWidget(), start);
                QTest::keyClick(window, key);
                QVERIFY2(other->hasFocus(), qPrintable(start->objectName() + QLatin1Char(' ') + QString::number(key)));
                QTest::keyClick(window, key);
                QVERIFY(start->hasFocus());
            }
        }
        QVERIFY(f.server.received().isEmpty());
        QCOMPARE(form.JogVolume->value(), volume);
        QCOMPARE(form.JogTracking->value(), 0.0);

        // From the volume wheel, Up and then PgDn step the tracking forward.
        form.JogVolume->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_PageDown);
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40148"}));
        QCOMPARE(form.JogTracking->value(), 5.0);
        QCOMPARE(form.JogVolume->value(), volume);
        // Alt with an arrow stays with the focused wheel.
        QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
        QVERIFY(form.JogTracking->hasFocus());
        QCOMPARE(form.JogTracking->value(), 4.5);
        QVERIFY(f.errors.messages.isEmpty());
    }

    // The server closes the connection on the first request of a drag: the
    // error box opens while the button is down and takes its release. After
    // OK the wheel is idle, its timer stopped, and it works again.
    void failureInADragUnderTheModalBox_leavesTheWheelIdle()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        JogWheel *wheel = form.JogTracking;
        f.server.clearReceived();
        f.server.closeAfterRequests(1);

        QStringList shown;
        bool idleUnderTheBox = false;
        // A real modal box; the hand lets go on it, then presses OK.
        Application::setErrorBox([&](const QString &title, const QString &text) {
            shown.append(text);
            QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, &form);
            QTimer::singleShot(0, &box, [&] {
                idleUnderTheBox = idle(wheel) && QApplication::activeModalWidget() == &box;
                QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            });
            box.exec();
        });

        QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(87, 12));
        QVERIFY(timerOf(wheel)->isActive());
        QTest::mouseMove(wheel, QPoint(97, 12));
        QCOMPARE(shown, QStringList(QStringLiteral("Connection Closed Gracefully.")));
        QVERIFY(idleUnderTheBox);
        QVERIFY(idle(wheel));
        QVERIFY(!wheel->model().longPressReached());
        // It keeps what the failing event carried.
        QCOMPARE(wheel->value(), 5.0);
        QCOMPARE(wheel->position(), 10);
        QCOMPARE(wheel->mode(), JogWheel::wmAutoCue);
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40148"}));

        // Connected again, a click on the wheel steps the player.
        Application::guard([&] { form.bConnectClick(form.bConnect); });
        QVERIFY(form.IdTCPClient->connected());
        f.server.clearReceived();
        QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(120, 12));
        f.ticks += 20;
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(120, 12));
        QTRY_VERIFY_WITH_TIMEOUT(idle(wheel), kGlideWaitMs);
        QCOMPARE(wheel->value(), 0.0);
        QCOMPARE(f.server.requests().value(0), QByteArray("Command=40148"));
        QCOMPARE(shown.size(), 1);
    }

    // Replies that fail while the connection stays up (a line over the
    // limit): one click or one drag gives one message, and the wheel stops.
    void failingRepliesGiveOneMessage_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("click") << false;
        QTest::newRow("drag") << true;
    }
    void failingRepliesGiveOneMessage()
    {
        QFETCH(bool, drag);
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        JogWheel *wheel = form.JogTracking;
        f.server.clearReceived();
        f.server.queueReply(QByteArray(16385, 'x') + "\r\n");

        QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(120, 12));
        if (drag) {
            QTest::mouseMove(wheel, QPoint(130, 12));
            QTest::mouseMove(wheel, QPoint(140, 12));
        }
        f.ticks += 20;
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(drag ? 140 : 120, 12));
        QCOMPARE(f.errors.takeAll(), QStringList(QStringLiteral("Max line length exceeded.")));
        QVERIFY(idle(wheel));
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40148"}));
        QCOMPARE(wheel->value(), drag ? 5.0 : 0.5);
        QCOMPARE(wheel->mode(), JogWheel::wmAutoCue);
        QVERIFY(form.IdTCPClient->connected());
    }

    // A window that the desktop minimised counts as hidden: the tray click
    // and Show/Hide bring it back in its normal state, in front, at its
    // stored position.
    void showHideFromMinimised_data()
    {
        QTest::addColumn<bool>("viaTray");
        QTest::newRow("tray click") << true;
        QTest::newRow("Show/Hide entry") << false;
    }
    void showHideFromMinimised()
    {
        QFETCH(bool, viaTray);
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        const auto showHide = [&] {
            if (viaTray)
                form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
            else
                form.ShowHide1->trigger();
        };
        form.move(10, 10);
        form.showMinimized();
        QVERIFY(form.isMinimized());
        QVERIFY(form.isVisible());

        showHide();
        QVERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
        QCOMPARE(form.windowState(), Qt::WindowNoState);
        QVERIFY(form.JogTracking->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.pos(), QPoint(316, 124));

        // Shown, the next one hides it.
        showHide();
        QVERIFY(!form.isVisible());
        QVERIFY(f.errors.messages.isEmpty());
    }

    // With a notification area the minimise button hides the window to the
    // tray icon, and Show/Hide and the tray click bring it back. Without
    // one, and with no window manager (as here, offscreen) that could
    // minimise it, the window stays as it is, and still resizes. (Where a
    // window manager runs, the window manager tests see it minimise.)
    void minimiseButton_data()
    {
        QTest::addColumn<bool>("notificationArea");
        QTest::addColumn<bool>("viaTray");
        QTest::newRow("notification area, back by tray click") << true << true;
        QTest::newRow("notification area, back by Show/Hide") << true << false;
        QTest::newRow("no notification area, no window manager") << false << false;
    }
    void minimiseButton()
    {
        QFETCH(bool, notificationArea);
        QFETCH(bool, viaTray);
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        form.RxTrayIcon1->setAreaProbe([&] { return notificationArea; });
        const QRect before = form.geometry();

        QTest::mouseClick(form.AdvToolBarPager1, Qt::LeftButton, {},
                          form.AdvToolBarPager1->captionButtonRect(ToolBarPager::cbMinimize).center());
        if (!notificationArea) {
            QVERIFY(form.isVisible());
            QCOMPARE(form.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
            QCOMPARE(form.geometry(), before);
            // The right edge still resizes.
            const QPoint edge(form.width() - 2, form.height() / 2);
            QWidget *target = form.childAt(edge) ? form.childAt(edge) : &form;
            const QPoint local = target->mapFrom(&form, edge);
            QTest::mousePress(target, Qt::LeftButton, {}, local);
            QTest::mouseMove(target, local + QPoint(30, 0));
            QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(30, 0));
            QCOMPARE(form.geometry(), before.adjusted(0, 0, 30, 0));
            QVERIFY(f.errors.messages.isEmpty());
            return;
        }
        QVERIFY(!form.isVisible());

        if (viaTray)
            form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
        else
            form.ShowHide1->trigger();
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(f.errors.messages.isEmpty());
    }

    void showHideFromEveryRoad()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        // A desktop with a notification area, where the minimise button hides.
        form.RxTrayIcon1->setAreaProbe([] { return true; });
        QVERIFY(form.isVisible());
        form.move(10, 10);
        form.leHost->setText(QStringLiteral("typed"));

        QTest::mouseClick(form.AdvToolBarPager1, Qt::LeftButton, {}, QPoint(450 - 6 - 16 - 2 - 16 - 2 - 8, 12));
        QVERIFY(!form.isVisible());
        // Shown again through the tray: stored position and host come back.
        form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
        QVERIFY(form.isVisible());
        QCOMPARE(form.pos(), QPoint(316, 124));
        QCOMPARE(form.leHost->text(), FakeServer::testAddress());

        form.ShowHide1->trigger();
        QVERIFY(!form.isVisible());
        // A double click toggles once (its first click); the middle button nothing.
        form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
        form.RxTrayIcon1->handleActivation(QSystemTrayIcon::DoubleClick);
        QVERIFY(form.isVisible());
        form.RxTrayIcon1->handleActivation(QSystemTrayIcon::MiddleClick);
        form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Context);
        QVERIFY(form.isVisible());

        // Tray entries work while hidden.
        form.ShowHide1->trigger();
        f.server.clearReceived();
        form.pmRepeat->trigger();
        form.Play1->trigger();
        QVERIFY(form.bRepeat->down());
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40022", "Command=40045"}));
        QVERIFY(!form.isVisible());
    }

    // The shut-down saves twice after Exit (the storage's destroy hook and
    // FormDestroy) and once after a close (the close query saved already).
    void shutDownSavesAsOften_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<int>("saves");
        QTest::newRow("exit") << true << 2;
        QTest::newRow("close") << false << 1;
    }
    void shutDownSavesAsOften()
    {
        QFETCH(bool, viaExit);
        QFETCH(int, saves);
        ConnectedForm f;
        int writes = 0;
        IniFile::setBeforeRenameHook([&](const QString &) { ++writes; });
        f.form->PropStorageEh1->SaveProps();
        const int perSave = writes;
        QVERIFY(perSave > 0);
        f.form->PropStorageEh1->LoadProps(); // as after the last show: nothing saved since
        if (viaExit)
            f.form->Exit1->trigger();
        else
            f.form->close();
        writes = 0;
        f.form.reset();
        IniFile::setBeforeRenameHook({});
        QCOMPARE(writes, saves * perSave);
    }

    void exitWhileHiddenWritesSettings()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        form.move(77, 88);
        form.ShowHide1->trigger();
        QVERIFY(!form.isVisible());
        form.Exit1->trigger();
        QVERIFY(!form.isVisible());
        removeSettings();
        f.form.reset();
        // Written during the shut-down, with where the window stood when hidden.
        const QByteArray ini = readSettings();
        QVERIFY(ini.contains("Line1='  Left = 77'"));
        QVERIFY(ini.contains("Line2='  Top = 88'"));
        QVERIFY(f.errors.messages.isEmpty());
    }
};

QTEST_MAIN(TestFormControls)
#include "tst_form_controls.moc"
