#include "jogwheel.h"

#include "errorcollector.h"
#include "exception.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

namespace {

// A glide or a held press lasts a number of the wheel's timer ticks; how
// long a tick takes is up to the timer and to a loaded machine: wait well
// beyond it.
constexpr int TickWaitMs = 20000;

// Stands for the main window: records the keys that the wheel leaves to it.
class Window final : public QWidget
{
public:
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
    void longPress_turnsModeThroughTheTimer();
    void flick_movesTheGlideOn();
    void keys_onlyPageKeysAndAltArrowsReachTheWheel();
    void mouseWheel_notchesGlide();
    void width_followsResize();
    void handlerFailure_endsInErrorBoxAndWheelGoesOn();
    void setValue_passesHandlerFailureToCaller();
    void painting_followsPositionAndColours();

private:
    QTimer *timer() const { return m_wheel->findChild<QTimer *>(QStringLiteral("jogWheelTimer")); }
    void sendMove(const QPoint &pos, Qt::MouseButtons buttons);

    std::unique_ptr<Window> m_window;
    JogWheel *m_wheel = nullptr;
    std::unique_ptr<ErrorCollector> m_errors;
    QList<double> m_events;
    qint64 m_clock = 0;
    bool m_failNext = false;
};

void TestJogWheel::init()
{
    m_errors = std::make_unique<ErrorCollector>();
    m_window = std::make_unique<Window>();
    m_window->resize(200, 60);
    m_wheel = new JogWheel(m_window.get());
    // The volume wheel of the main window.
    m_wheel->setGeometry(2, 27, 175, 25);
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
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QVERIFY(timer()->isActive()); // counting the hold
    QTest::mouseMove(m_wheel, QPoint(97, 12));
    QTest::mouseMove(m_wheel, QPoint(107, 30)); // below the wheel still drags
    QTest::mouseMove(m_wheel, QPoint(250, 12)); // held at the limit, fires anyway
    QCOMPARE(m_events, QList<double>({10, 20, 87}));
    QCOMPARE(m_wheel->position(), 163);

    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(250, 12));
    // The overshoot glides back one pixel per tick, then arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!m_wheel->model().isGliding(), TickWaitMs);
    QCOMPARE(m_events.size(), 3 + 76 + 1);
    QCOMPARE(m_events.constLast(), 87.0);
    QCOMPARE(m_wheel->position(), 87);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QVERIFY(m_errors->messages.isEmpty());
}

void TestJogWheel::click_givesFocusAndStepsByHalf_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QList<double>>("events");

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
    QVERIFY(m_wheel->hasFocus());
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, events);
}

void TestJogWheel::doubleClick_secondPressCountsAsPress()
{
    // What a platform delivers: press, release, double-click press, release.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTest::mouseDClick(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(120, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, QList<double>({1, 2, 2}));
}

void TestJogWheel::longPress_turnsModeThroughTheTimer()
{
    m_wheel->setValue(40);
    m_events.clear();
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QTRY_VERIFY_WITH_TIMEOUT(m_wheel->model().longPressReached(), TickWaitMs);
    QVERIFY(m_events.isEmpty()); // a held press fires nothing
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(88, 12));
    QCOMPARE(m_wheel->mode(), JogWheel::wmContinuous);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, QList<double>({40}));
}

void TestJogWheel::flick_movesTheGlideOn()
{
    m_wheel->setMode(JogWheel::wmContinuous);
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    QTest::mouseMove(m_wheel, QPoint(97, 12));
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(97, 12));
    // Pressed for 20 ms; the pointer then goes on 10 px: 20 px from the press.
    sendMove(QPoint(107, 12), Qt::NoButton);
    QCOMPARE(m_wheel->model().glideTarget(), 10 + 20);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events.constLast(), 30.0);
}

void TestJogWheel::keys_onlyPageKeysAndAltArrowsReachTheWheel()
{
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(174, 12)); // focus, no change
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    m_events.clear();

    QTest::keyClick(m_wheel, Qt::Key_PageDown);
    QTest::keyClick(m_wheel, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(m_wheel, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(m_wheel, Qt::Key_PageUp);
    QCOMPARE(m_events, QList<double>({10, 9, 10, 0}));
    QVERIFY(m_window->keys.isEmpty());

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
        QWheelEvent event(pos, m_wheel->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_wheel, &event);
    };
    turn(120);
    QVERIFY(timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, QList<double>({10, 10}));

    // Half notches add up; turning back starts afresh.
    m_events.clear();
    turn(60);
    turn(-60);
    QVERIFY(!timer()->isActive());
    turn(-60);
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, QList<double>({0, 0}));
}

void TestJogWheel::width_followsResize()
{
    m_wheel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_wheel->resize(100, 25);
    QCOMPARE(m_wheel->model().width(), 100);
    QCOMPARE(m_wheel->model().limit(), 50);
    // The halves follow: 50 is now the right half.
    QTest::mouseClick(m_wheel, Qt::LeftButton, {}, QPoint(50, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_events, QList<double>({1, 1}));
}

void TestJogWheel::handlerFailure_endsInErrorBoxAndWheelGoesOn()
{
    QTest::mousePress(m_wheel, Qt::LeftButton, {}, QPoint(87, 12));
    m_failNext = true;
    QTest::mouseMove(m_wheel, QPoint(97, 12));
    QCOMPARE(m_errors->takeAll(), QStringList({QStringLiteral("Connection Closed Gracefully.")}));
    QCOMPARE(m_wheel->value(), 10.0);

    QTest::mouseMove(m_wheel, QPoint(107, 12));
    QTest::mouseRelease(m_wheel, Qt::LeftButton, {}, QPoint(107, 12));
    // A failure inside a glide tick: the glide still ends and the timer stops.
    m_failNext = true;
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), TickWaitMs);
    QCOMPARE(m_errors->takeAll(), QStringList({QStringLiteral("Connection Closed Gracefully.")}));
    QCOMPARE(m_events, QList<double>({10, 20, 20}));

    QTest::keyClick(m_wheel, Qt::Key_PageDown);
    QCOMPARE(m_events.constLast(), 30.0);
    QVERIFY(m_errors->messages.isEmpty());
}

void TestJogWheel::setValue_passesHandlerFailureToCaller()
{
    m_failNext = true;
    QVERIFY_THROWS_EXCEPTION(EConnectionError, m_wheel->setValue(-87.5));
    QCOMPARE(m_wheel->value(), -87.5);
    QCOMPARE(m_wheel->position(), -88);
    QVERIFY(m_errors->messages.isEmpty());
    QVERIFY(!timer()->isActive());

    m_wheel->setValue(-87.5); // the same value: nothing
    QCOMPARE(m_events, QList<double>({-87.5}));
}

void TestJogWheel::painting_followsPositionAndColours()
{
    const QImage rest = m_wheel->grab().toImage();
    m_wheel->setValue(3);
    const QImage moved = m_wheel->grab().toImage();
    QVERIFY(rest != moved);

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
