/*
 * Tests JogWheel with mouse, key and wheel events. init builds a 175x25 wheel inside a 200x60
 * window, with step 1 and modes wmContinuous and wmCue, starting in wmCue. Failures go to an
 * ErrorCollector, and the tick source adds 10 ms on every read. Each value the wheel reports
 * passes through OnValueChanged, which checks that the wheel's value and mode already match the
 * arguments, records the value in m_events, and throws EConnectionError once when m_failNext is
 * set. Glides and hold counting run on the wheel's child timer, found by timer(), so most tests
 * wait for it to stop before comparing the recorded values.
 */
#include "jogwheel.h"

#include "errorcollector.h"
#include "exception.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <memory>

namespace {

// Long enough for any glide of these tests on a loaded machine; a tick is
// 15.625 ms, and the longest glide here runs 77 of them.
constexpr int kGlideWaitMs = 30000;

// Stands for the main window: records the keys that the wheel leaves to it.
class Window final : public QWidget
{
public:
    // Keys in order of arrival. A key the wheel does not accept propagates to its parent, which is
    // this window.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses the modifier keys too; they are nobody's concern here.
        if (event->key() != Qt::Key_Alt)
            keys.append(event->key());
    }
};

} // namespace

class TestJogWheel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void drag_firesPerMovementThenGlidesBack();
    void click_givesFocusAndStepsByHalf_data();
    void click_givesFocusAndStepsByHalf();
    void doubleClick_secondPressCountsAsPress();
    void tick_is64thOfASecond();
    void holdShorterThanLongPress_isAClick();
    void longPress_turnsModeThroughTheTimer();
    void lostRelease_endsThePress_data();
    void lostRelease_endsThePress();
    void flick_movesTheGlideOn();
    void keys_onlyPageKeysAndAltArrowsReachTheWheel();
    void mouseWheel_notchesGlide();
    void width_followsResize();
    void handlerFailure_oneMessageAndTheWheelGoesIdle_data();
    void handlerFailure_oneMessageAndTheWheelGoesIdle();
    void setValue_passesHandlerFailureToCaller();
    void painting_followsPositionAndColours();

private:
    // Looks the timer up by object name on each call; the tests use the result directly.
    QTimer *timer() const { return m_wheel->findChild<QTimer *>(QStringLiteral("jogWheelTimer")); }
    // Sends the move synchronously with the held buttons given explicitly, so a move after the
    // release can carry no button.
    void sendMove(const QPoint &pos, Qt::MouseButtons buttons);

    std::unique_ptr<Window> m_window;
    JogWheel *m_wheel = nullptr;
    std::unique_ptr<ErrorCollector> m_errors;
    QList<double> m_events;
    // Fake time in ms, raised by 10 on every read through the tick source, so two reads never
    // return the same value.
    qint64 m_clock = 0;
    // One-shot: the handler clears it before throwing, so only the next report fails.
    bool m_failNext = false;
};

void TestJogWheel::init()
{
    m_errors = std::make_unique<ErrorCollector>();
    m_window = std::make_unique<Window>();
    m_window->resize(200, 60);
    // A child of the window, so deleting the window in cleanup deletes the wheel.
    m_wheel = new JogWheel(m_window.get());
    m_wheel->setFailureHandler(ErrorCollector::report);
    // The volume wheel of the main window.
    m_wheel->setGeometry(2, 27, 175, 25);
    // At width 175 the tests use 87 both as the press point of a middle drag and as the value a
    // drag is held at.
    m_wheel->setMaximumSize(175, 25);
    m_wheel->setStep(1);
    m_wheel->setApperture(100);
    m_wheel->setModes({JogWheel::wmContinuous, JogWheel::wmCue});
    m_wheel->setMode(JogWheel::wmCue);
    m_wheel->setModeChangeDelay(2);
    m_wheel->setAnimationFactor(1);
    m_wheel->setGripSpacing(15);
    m_wheel->setGripSize(10);
    // Each look at the clock is 10 ms later: press and release never share a tick.
    m_clock = 0;
    m_wheel->setTickSource([this] { return m_clock += 10; });
    m_events.clear();
    m_failNext = false;
    // The comparisons prove that value and mode are set before the handler runs. A failing
    // QCOMPARE only leaves the lambda, but the test function still fails.
    m_wheel->OnValueChanged = [this](JogWheel *sender, double value, JogWheel::Mode mode) {
        QCOMPARE(sender, m_wheel);
        QCOMPARE(sender->value(), value);
        QCOMPARE(sender->mode(), mode);
        m_events.append(value);
        if (std::exchange(m_failNext, false))
            throw EConnectionError(QStringLiteral("Connection Closed Gracefully."));
    };
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestJogWheel::cleanup()
{
    // Deleting the window deletes the wheel. m_wheel is then cleared so no later test sees a stale
    // pointer.
    m_window.reset();
    m_wheel = nullptr;
    m_errors.reset();
}

void TestJogWheel::sendMove(const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, m_wheel->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(m_wheel, &move);
}

void TestJogWheel::drag_firesPerMovementThenGlidesBack()
{
    QVERIFY(!timer()->isActive());
    // The press is at 87. Each move reports its offset from the press: 97 gives 10 and 107 gives
    // 20.
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QVERIFY(timer()->isActive()); // counting the hold
    QTest::mouseMove(m_wheel, QPoint(97, 12));
    QTest::mouseMove(m_wheel, QPoint(107, 30)); // below the wheel still drags
    QTest::mouseMove(m_wheel, QPoint(250, 12)); // held at the limit, fires anyway
    // At 250 the offset is 163, and position follows it, but the value is held at the limit of 87
    // and that 87 is still reported.
    QCOMPARE(m_events, QList<double>({10, 20, 87}));
    QCOMPARE(m_wheel->position(), 163);

    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(250, 12));
    // The overshoot glides back one pixel per tick, then arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!m_wheel->model().isGliding(), kGlideWaitMs);
    // The glide covers 163 - 87 = 76 one-pixel ticks with one report each, then gives one arrival
    // report, after the three drag reports.
    QCOMPARE(m_events.size(), 3 + 76 + 1);
    QCOMPARE(m_events.constLast(), 87.0);
    QCOMPARE(m_wheel->position(), 87);
    // The glide can end before the timer stops, so the stop is awaited on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QVERIFY(m_errors->messages.isEmpty());
}

void TestJogWheel::click_givesFocusAndStepsByHalf_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QList<double>>("events");

    // With step 1, a left-half click steps to -1 and a right-half click steps to 1, each reported
    // twice. A click on the last column, 174, reports 0 once.
    QTest::newRow("left half") << 10 << QList<double>({-1, -1});
    QTest::newRow("right half") << 87 << QList<double>({1, 1});
    QTest::newRow("last column") << 174 << QList<double>({0});
}

void TestJogWheel::click_givesFocusAndStepsByHalf()
{
    QFETCH(int, x);
    QFETCH(QList<double>, events);

    QVERIFY(!m_wheel->hasFocus());
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(x, 12));
    // A click takes focus although the wheel had none. The glide the click starts is awaited
    // before the values are compared.
    QVERIFY(m_wheel->hasFocus());
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_events, events);
}

void TestJogWheel::doubleClick_secondPressCountsAsPress()
{
    // What a platform delivers: press, release, double-click press, release.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTest::mouseDClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    // The first click reports 1. The double-click press then steps on to 2, and 2 is reported
    // twice.
    QCOMPARE(m_events, QList<double>({1, 2, 2}));
}

void TestJogWheel::tick_is64thOfASecond()
{
    QCOMPARE(JogWheel::TickLength, std::chrono::microseconds(15625));
    // Integer division of durations: 1 s / 15625 µs is exactly 64.
    QCOMPARE(std::chrono::seconds(1) / JogWheel::TickLength, 64);
}

void TestJogWheel::holdShorterThanLongPress_isAClick()
{
    // Held for 20 ticks of the real timer, a fifth of a long press.
    constexpr int heldTicks = 20;
    int ticks = 0;
    bool released = false;
    QElapsedTimer held;
    held.start();
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    // Counts timeouts of the wheel's own timer and releases from inside the 20th. Using m_wheel as
    // the context ties the connection to the wheel's lifetime.
    QObject::connect(timer(), &QTimer::timeout, m_wheel, [&] {
        if (++ticks == heldTicks) {
            QVERIFY(!m_wheel->model().longPressReached());
            QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
            released = true;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(released, kGlideWaitMs);
    // Ticks are real time: twenty of them never come sooner (each may round
    // up to the next millisecond, never down).
    QVERIFY2(held.elapsed() >= 312, qPrintable(QString::number(held.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_wheel->mode(), JogWheel::wmCue);
    // A short hold stays a click. The mode is unchanged, and a right-half click from 0 reports 1
    // twice.
    QCOMPARE(m_events, QList<double>({1, 1}));
}

void TestJogWheel::longPress_turnsModeThroughTheTimer()
{
    // setValue reports 40 itself, so the list is cleared before the press.
    m_wheel->setValue(40);
    m_events.clear();
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QTRY_VERIFY_WITH_TIMEOUT(m_wheel->model().longPressReached(), kGlideWaitMs);
    QVERIFY(m_events.isEmpty()); // a held press fires nothing
    // The release comes one pixel right of the press point. The long press turns the mode to
    // wmContinuous, and the only report is the unchanged value 40.
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(88, 12));
    QCOMPARE(m_wheel->mode(), JogWheel::wmContinuous);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_events, QList<double>({40}));
}

void TestJogWheel::lostRelease_endsThePress_data()
{
    QTest::addColumn<QString>("loss");
    // Each row ends the press a different way before any release reaches the wheel.
    for (const char *loss : {"modal dialog", "window hidden", "window minimised", "popup", "mouse grabbed elsewhere",
                             "released elsewhere"})
        QTest::newRow(loss) << QString::fromLatin1(loss);
}

// The press ends as soon as its release can no longer reach the wheel, with
// none of a release's effects: no click, no mode change, no glide, and the
// timer stops.
void TestJogWheel::lostRelease_endsThePress()
{
    QFETCH(QString, loss);
    m_wheel->setValue(40);
    m_events.clear();
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QVERIFY(timer()->isActive());
    // Idle means no drag is in progress and the timer has stopped.
    const auto idle = [this] { return !m_wheel->model().isDragging() && !timer()->isActive(); };
    // Where the hand lets go: beside the wheel, in the test window.
    const auto releaseElsewhere = [this] {
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(190, 5));
    };

    if (loss == QLatin1String("modal dialog")) {
        QDialog dialog(m_window.get());
        bool idleUnderDialog = false;
        // The zero-delay timer fires inside dialog.exec()'s own loop, so the wheel is checked
        // while the modal dialog blocks the window. accept() then ends exec().
        QTimer::singleShot(0, &dialog, [&] {
            idleUnderDialog = QTest::qWaitFor(idle, kGlideWaitMs);
            QTest::mouseRelease(&dialog, Qt::LeftButton);
            dialog.accept();
        });
        dialog.exec();
        QVERIFY(idleUnderDialog);
    } else if (loss == QLatin1String("window hidden")) {
        m_window->hide();
        // Checked without any wait: hiding must end the press synchronously.
        QVERIFY(idle());
        m_window->show();
        releaseElsewhere();
    } else if (loss == QLatin1String("window minimised")) {
        m_window->showMinimized();
        QVERIFY(idle());
        m_window->showNormal();
        releaseElsewhere();
    } else if (loss == QLatin1String("popup")) {
        QMenu menu;
        menu.addAction(QStringLiteral("entry"));
        menu.popup(m_window->mapToGlobal(QPoint(10, 10)));
        // Polled: in this case the press may end only after the event loop has run.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kGlideWaitMs);
        menu.close();
        releaseElsewhere();
    } else if (loss == QLatin1String("mouse grabbed elsewhere")) {
        m_window->grabMouse();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kGlideWaitMs);
        m_window->releaseMouse();
        releaseElsewhere();
    } else {
        releaseElsewhere();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kGlideWaitMs);
    }

    QVERIFY(m_events.isEmpty());
    QCOMPARE(m_wheel->value(), 40.0);
    QCOMPARE(m_wheel->mode(), JogWheel::wmCue);
    QVERIFY(!m_wheel->model().isGliding());
    QVERIFY(!m_wheel->model().longPressReached());
    // The wheel is ready for the next press.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    // A fresh right-half click from 40 reports 41 twice, just as a click from 0 reports 1 twice.
    QCOMPARE(m_events, QList<double>({41, 41}));
    QVERIFY(m_errors->messages.isEmpty());
}

void TestJogWheel::flick_movesTheGlideOn()
{
    // The flick is tested in wmContinuous; init starts the wheel in wmCue.
    m_wheel->setMode(JogWheel::wmContinuous);
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QTest::mouseMove(m_wheel, QPoint(97, 12));
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(97, 12));
    // Pressed for 20 ms; the pointer then goes on 10 px: 20 px from the press.
    sendMove(QPoint(107, 12), Qt::NoButton);
    // The target is 30: the 10 already dragged plus the 20 px the pointer now stands from the
    // press. The glide's last report is that 30.
    QCOMPARE(m_wheel->model().glideTarget(), 10 + 20);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_events.constLast(), 30.0);
}

void TestJogWheel::keys_onlyPageKeysAndAltArrowsReachTheWheel()
{
    // A last-column click gives focus and reports 0, so the key reports start from 0.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(174, 12)); // focus, no change
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    m_events.clear();

    QTest::keyClick(m_wheel, Qt::Key_PageDown);
    QTest::keyClick(m_wheel, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(m_wheel, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(m_wheel, Qt::Key_PageUp);
    // From 0: PageDown goes to 10, Alt+Right down to 9, Alt+Left back to 10, and PageUp to 0.
    QCOMPARE(m_events, QList<double>({10, 9, 10, 0}));
    QVERIFY(m_window->keys.isEmpty());

    // Plain arrows, Home and End are left to the window and report nothing, so the count stays at
    // 4.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(m_wheel, key);
    QCOMPARE(m_window->keys,
             QList<int>({Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End}));
    QCOMPARE(m_events.size(), 4);
    QVERIFY(!timer()->isActive()); // keys start no glide
}

void TestJogWheel::mouseWheel_notchesGlide()
{
    const QPoint pos(87, 12);
    auto turn = [&](int delta) {
        // A vertical angle delta of 120 is one notch of a standard mouse wheel.
        QWheelEvent event(pos, m_wheel->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_wheel, &event);
    };
    turn(120);
    QVERIFY(timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    // One notch from 0 glides to 10, and 10 is reported twice.
    QCOMPARE(m_events, QList<double>({10, 10}));

    // Half notches add up; turning back starts afresh.
    m_events.clear();
    turn(60);
    turn(-60);
    QVERIFY(!timer()->isActive());
    // +60 then -60 starts afresh at -60 instead of cancelling, so no glide starts. The next -60
    // completes a notch down, taking the value from 10 back to 0.
    turn(-60);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_events, QList<double>({0, 0}));
}

void TestJogWheel::width_followsResize()
{
    m_wheel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_wheel->resize(100, 25);
    // Checked straight after resize(), with no event loop run.
    QCOMPARE(m_wheel->model().width(), 100);
    QCOMPARE(m_wheel->model().limit(), 50);
    // The halves follow: 50 is now the right half.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(50, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), kGlideWaitMs);
    QCOMPARE(m_events, QList<double>({1, 1}));
}

void TestJogWheel::handlerFailure_oneMessageAndTheWheelGoesIdle_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QList<double>>("events");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("reported");
    // Without the failure: drag 10, 20 (release: glide 20); click 1, 1; notch 10, 10.
    QTest::newRow("drag movement") << "drag" << QList<double>({10}) << 10 << true;
    QTest::newRow("click") << "click" << QList<double>({1}) << 1 << true;
    QTest::newRow("glide tick") << "notch" << QList<double>({10}) << 10 << true;
    // Without a failure handler the failure goes nowhere, but the wheel stops all the same.
    QTest::newRow("drag movement, no handler") << "drag" << QList<double>({10}) << 10 << false;
    QTest::newRow("glide tick, no handler") << "notch" << QList<double>({10}) << 10 << false;
}

// A failing change handler is reported once, and the wheel stops where it
// stands: the rest of the drag, the release and the glide send nothing more.
void TestJogWheel::handlerFailure_oneMessageAndTheWheelGoesIdle()
{
    QFETCH(QString, failing);
    QFETCH(QList<double>, events);
    QFETCH(int, position);
    QFETCH(bool, reported);

    if (!reported)
        m_wheel->setFailureHandler({});
    // Only the first report fails: the 10 of the first move in a drag, the 1 in a click, and the
    // first tick's 10 in a notch glide.
    m_failNext = true;
    if (failing == QLatin1String("drag")) {
        QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
        QTest::mouseMove(m_wheel, QPoint(97, 12));
        // Checked right after the failing move: the timer counting the hold has already stopped.
        QVERIFY(!timer()->isActive());
        // This move and the release must now report nothing and leave the position at 10.
        QTest::mouseMove(m_wheel, QPoint(107, 12));
        QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(107, 12));
    } else if (failing == QLatin1String("click")) {
        QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    } else {
        const QPoint pos(87, 12);
        QWheelEvent notch(pos, m_wheel->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_wheel, &notch);
        // Waits for the first glide tick, which is the one that throws.
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 1, kGlideWaitMs);
    }
    QVERIFY(!timer()->isActive());
    QVERIFY(!m_wheel->model().isDragging());
    QVERIFY(!m_wheel->model().isGliding());
    QCOMPARE(m_errors->takeAll(),
             reported ? QStringList({QStringLiteral("Connection Closed Gracefully.")}) : QStringList());
    QCOMPARE(m_events, events);
    // The value stays at the last report, the one that failed.
    QCOMPARE(m_wheel->value(), events.constLast());
    QCOMPARE(m_wheel->position(), position);
    QCOMPARE(m_wheel->mode(), JogWheel::wmCue);

    // Still usable.
    m_wheel->setFocus();
    QTest::keyClick(m_wheel, Qt::Key_PageDown);
    // PageDown still adds 10 to the value where the wheel stopped.
    QCOMPARE(m_events.constLast(), events.constLast() + 10);
    QVERIFY(m_errors->messages.isEmpty());
}

void TestJogWheel::setValue_passesHandlerFailureToCaller()
{
    m_failNext = true;
    // From setValue, the handler's exception reaches the caller instead of the failure handler,
    // and the value is stored all the same.
    QVERIFY_THROWS_EXCEPTION(EConnectionError, m_wheel->setValue(-87.5));
    QCOMPARE(m_wheel->value(), -87.5);
    // The position is -88 for the value -87.5.
    QCOMPARE(m_wheel->position(), -88);
    QVERIFY(m_errors->messages.isEmpty());
    QVERIFY(!timer()->isActive());

    m_wheel->setValue(-87.5); // the same value: nothing
    // Only the first call reported; the repeat sent no report at all.
    QCOMPARE(m_events, QList<double>({-87.5}));
}

void TestJogWheel::painting_followsPositionAndColours()
{
    const QImage rest = m_wheel->grab().toImage();
    m_wheel->setValue(3);
    const QImage moved = m_wheel->grab().toImage();
    QVERIFY(rest != moved);

    // An invalid second colour leaves the indicator colour at its default, read from a freshly
    // made JogWheel.
    m_wheel->setModeColors(JogWheel::wmCue, QColor(Qt::green), QColor());
    QCOMPARE(m_wheel->modeColor(JogWheel::wmCue), QColor(Qt::green));
    const QColor defaultIndicator = JogWheel().modeIndicatorColor(JogWheel::wmCue);
    QCOMPARE(m_wheel->modeIndicatorColor(JogWheel::wmCue), defaultIndicator);
    QVERIFY(m_wheel->grab().toImage() != moved);

    // Nothing odd in the settings may hang or break the painting.
    m_wheel->setGripSpacing(0);
    m_wheel->setGripSize(-3);
    m_wheel->setApperture(-50);
    QVERIFY(!m_wheel->grab().isNull());
}

QTEST_MAIN(TestJogWheel)
#include "tst_jogwheel.moc"
