/*
 * Drives JogWheelModel through scripted mouse, wheel, key and timer input, and compares every
 * change event it reports with expected values, modes and positions. Player turns a
 * space-separated script into calls on the model and records each event through the model's change
 * handler. Each scripts row builds a fresh wheel, sets it up as one of the two main-window wheels,
 * and plays the row's script. Separate tests cover direct assignment and rounding, the travel
 * limit, a full end-to-end drag, a handler that throws mid-sequence, and when the model asks for
 * timer ticks.
 */
#include "jogwheelmodel.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

using Mode = JogWheelModel::Mode;
// Needed so Mode can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(JogWheelModel::Mode)

namespace {

// The two wheels of the main window, as the form sets them up.
void setUpWheel(JogWheelModel &wheel, const QString &kind)
{
    wheel.setWidth(175);
    wheel.setModeChangeDelay(2);
    wheel.setAnimationFactor(1);
    wheel.setGripSpacing(15);
    wheel.setGripSize(10);
    // Any kind other than "tracking" gets the volume setup, so "volume" in the rows only selects
    // this branch.
    if (kind == QLatin1String("tracking")) {
        wheel.setStep(0.5);
        wheel.setApperture(50);
        wheel.setModes({JogWheelModel::wmContinuous, JogWheelModel::wmCue, JogWheelModel::wmAutoCue});
        wheel.setMode(JogWheelModel::wmAutoCue);
    } else {
        wheel.setStep(1);
        wheel.setApperture(100);
        wheel.setModes({JogWheelModel::wmContinuous, JogWheelModel::wmCue});
        wheel.setMode(JogWheelModel::wmCue);
    }
}

// Plays a script of inputs against a wheel and records every change event.
//   p<x>@<tick>   press            m<x>[@tick]  drag movement (button held)
//   h<x>[@tick]   hover over it     ho<x>        hover beside it (off its height)
//   r<x>@<tick>   release           ro<x>@<tick> release beside it
//   t<n>  n timer ticks             t*  ticks until the glide ends
//   w+ / w-  mouse-wheel notch      k:<key> / k:alt+<key>  pgup pgdn left right up down home
//   v<value>  assignment            c   forget the events so far
//   !   the next change handler throws
class Player
{
public:
    // The handler captures this and m_wheel, so the Player must outlive every change the wheel
    // reports while it is installed.
    explicit Player(JogWheelModel &wheel)
        : m_wheel(wheel)
    {
        m_wheel.setOnChanged([this](double value, Mode mode) {
            // The wheel must already hold what it reports.
            if (m_wheel.value() != value || m_wheel.mode() != mode)
                error = QStringLiteral("event differs from the wheel's state");
            // The event is appended before the throw, so a failing event is still recorded; the
            // throwing-handler rows rely on this.
            events.append(value);
            modes.append(mode);
            // std::exchange clears the flag as it reads it, so "!" makes exactly one later event
            // throw.
            if (std::exchange(m_throwNext, false))
                throw std::runtime_error("handler failed");
        });
    }

    // A token that fails to parse stops the script at once and sets error, while a handler
    // exception only counts in throws and lets the remaining tokens run.
    bool play(const QString &script)
    {
        const QStringList tokens = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &token : tokens) {
            try {
                if (!step(token)) {
                    error = QStringLiteral("bad token: ") + token;
                    return false;
                }
            } catch (const std::runtime_error &) {
                ++throws;
            }
        }
        // A mismatch seen by the handler is reported here even though every token parsed.
        return error.isEmpty();
    }

    QList<double> events;
    QList<Mode> modes;
    int throws = 0;
    QString error;

private:
    // Parses "x" or "x@tick"; with no "@tick" the last tick given is reused, so "m100" after
    // "p87@0" moves at tick 0.
    bool coordinates(const QString &text, int &x, JogWheelModel::Tick &tick)
    {
        const QStringList parts = text.split(QLatin1Char('@'));
        bool ok = true;
        x = parts.at(0).toInt(&ok);
        if (ok && parts.size() == 2)
            m_tick = parts.at(1).toLongLong(&ok);
        tick = m_tick;
        // More than one '@' is refused as a bad token.
        return ok && parts.size() <= 2;
    }

    // The branch order matters: "ho" and "ro" must be tested before 'h' and 'r', and "t*" before
    // 't', or the longer tokens would be read with a bad coordinate.
    bool step(const QString &token)
    {
        int x = 0;
        JogWheelModel::Tick tick = 0;
        if (token == QLatin1String("!")) {
            m_throwNext = true;
        } else if (token == QLatin1String("c")) {
            events.clear();
            modes.clear();
        } else if (token.startsWith(QLatin1Char('v'))) {
            bool ok = false;
            const double value = token.mid(1).toDouble(&ok);
            if (!ok)
                return false;
            m_wheel.setValue(value);
        } else if (token.startsWith(QLatin1String("ho"))) {
            if (!coordinates(token.mid(2), x, tick))
                return false;
            m_wheel.move(x, false, tick, false);
        } else if (token.startsWith(QLatin1String("ro"))) {
            if (!coordinates(token.mid(2), x, tick))
                return false;
            m_wheel.release(x, false, tick);
        } else if (token.startsWith(QLatin1Char('p'))) {
            if (!coordinates(token.mid(1), x, tick))
                return false;
            m_wheel.press(x, tick);
        } else if (token.startsWith(QLatin1Char('m'))) {
            if (!coordinates(token.mid(1), x, tick))
                return false;
            m_wheel.move(x, true, tick, true);
        } else if (token.startsWith(QLatin1Char('h'))) {
            if (!coordinates(token.mid(1), x, tick))
                return false;
            m_wheel.move(x, true, tick, false);
        } else if (token.startsWith(QLatin1Char('r'))) {
            if (!coordinates(token.mid(1), x, tick))
                return false;
            m_wheel.release(x, true, tick);
        } else if (token == QLatin1String("t*")) {
            // Caps the run at 10000 ticks, so a glide that never ends fails the token instead of
            // hanging the test.
            for (int i = 0; m_wheel.isGliding(); ++i) {
                if (i == 10000)
                    return false;
                m_wheel.timerTick();
            }
        } else if (token.startsWith(QLatin1Char('t'))) {
            bool ok = false;
            const int n = token.mid(1).toInt(&ok);
            if (!ok)
                return false;
            for (int i = 0; i < n; ++i)
                m_wheel.timerTick();
        } else if (token == QLatin1String("w+") || token == QLatin1String("w-")) {
            m_wheel.wheelNotch(token == QLatin1String("w+"));
        } else if (token.startsWith(QLatin1String("k:"))) {
            QString name = token.mid(2);
            const bool alt = name.startsWith(QLatin1String("alt+"));
            if (alt)
                name = name.mid(4);
            using Key = JogWheelModel::Key;
            // Any name outside the list maps to Key::Other.
            const Key key = name == QLatin1String("pgup")    ? Key::PageUp
                          : name == QLatin1String("pgdn")    ? Key::PageDown
                          : name == QLatin1String("left")    ? Key::Left
                          : name == QLatin1String("right")   ? Key::Right
                          : name == QLatin1String("up")      ? Key::Up
                          : name == QLatin1String("down")    ? Key::Down
                                                             : Key::Other;
            // "home" is the only name allowed to reach Key::Other; any other unknown name is a bad
            // token.
            if (key == Key::Other && name != QLatin1String("home"))
                return false;
            // Cross-checks the instance's answer against the static takesKey, so each key row also
            // tests that the two agree.
            const bool taken = m_wheel.key(key, alt);
            if (taken != JogWheelModel::takesKey(key, alt))
                return false;
        } else {
            return false;
        }
        return true;
    }

    JogWheelModel &m_wheel;
    JogWheelModel::Tick m_tick = 0;
    bool m_throwNext = false;
};

// "16 12 0*3" -> 16, 12, 0, 0, 0
QList<double> values(const QString &text)
{
    // A malformed count such as "5*x" gives 0 from toInt and adds nothing.
    QList<double> out;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('*'));
        const int count = parts.size() == 2 ? parts.at(1).toInt() : 1;
        for (int i = 0; i < count; ++i)
            out.append(parts.at(0).toDouble());
    }
    return out;
}

} // namespace

class TestJogWheelModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scripts_data();
    void scripts();
    void assignment_data();
    void assignment();
    void travel_data();
    void travel();
    void dragEndToEnd_staysWithinTravel();
    void throwingHandler_leavesWheelConsistent_data();
    void throwingHandler_leavesWheelConsistent();
    void ticksNeeded_onlyWhileHeldOrGliding();
};

// events is a space-separated list read by values(); finalPosition is in wheel pixels, which for
// the tracking wheel (step 0.5) is twice the value.
void TestJogWheelModel::scripts_data()
{
    QTest::addColumn<QString>("wheel");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    QTest::addColumn<Mode>("finalMode");
    QTest::addColumn<int>("finalPosition");

    const Mode cont = JogWheelModel::wmContinuous;
    const Mode cue = JogWheelModel::wmCue;
    const Mode autoCue = JogWheelModel::wmAutoCue;

    // Drags and the glide back in auto-cue. A press of more than 500 ms: no flick.
    QTest::newRow("auto-cue glide back from the right limit")
        << "tracking" << autoCue << "p87@0 m130@600 r130@600 h140@610 t*"
        << "21.5 16 12 9 7 5 4 3 2 1.5 1 0.5 0 0" << autoCue << 0;
    // With step 0.5, value -21.5 is position -43, the tracking wheel's limit; the trailing
    // repeated 0 is the glide's arrival after its last move.
    QTest::newRow("auto-cue glide back from the left limit")
        << "tracking" << autoCue << "p87@0 m44@600 r44@600 t*"
        << "-21.5 -16 -12 -9 -7 -5 -4 -3 -2 -1.5 -1 -0.5 0 0" << autoCue << 0;
    // "v87 c" parks the wheel at the limit and clears that event, so only the three drag moves
    // count, and each fires even though the value stays 87.
    QTest::newRow("drag fires at the limit and for a move across")
        << "volume" << cue << "v87 c p87@0 m100 m120 m120"
        << "87 87 87" << cue << 87;
    QTest::newRow("drag starts from the limited position")
        << "volume" << cue << "v120 c p87@0 m86" << "86" << cue << 86;
    // The drag reaches 174 pixels but reports at most the 87 limit; after release, the glide
    // reports 87 on every tick until it ends.
    QTest::newRow("overshoot at release glides back pixel by pixel")
        << "volume" << cue << "p0@0 m50 m100 m150 m174 r174@900 t*"
        << "50 87 87 87 87*25" << cue << 87;
    QTest::newRow("continuous has no limit")
        << "volume" << cont << "p0@0 m174 r174@900 t*" << "174 174" << cont << 174;
    // The drag to 150 gives 63, and moving back to 88 gives 1; the release then lands within the
    // press point's tolerance and counts as a right-half click, so 1 + 1 = 2, followed by the
    // arrival 2.
    QTest::newRow("drag back to the press point is a click")
        << "volume" << cue << "p87@0 m150@100 m88@200 r88@300 t*" << "63 1 2 2" << cue << 2;
    // Press and release share tick 5, so no glide starts and the position stays at 174, beyond the
    // 87 limit.
    QTest::newRow("release within the press tick starts no glide")
        << "volume" << cue << "p0@5 m174 r174@5 t20" << "87" << cue << 174;

    // Short clicks: the assignment, then the glide's arrival.
    QTest::newRow("click right half inside the limit")
        << "volume" << cue << "p120@0 r120@80 t*" << "1 1" << cue << 1;
    // One click moves one step: -0.5 in value, which is -1 in position for a step of 0.5.
    QTest::newRow("click left half, tracking in cue")
        << "tracking" << cue << "p10@0 r10@80 t*" << "-0.5 -0.5" << cue << -1;
    // 87 + 1 = 88 is over the limit, so the glide brings it back to 87 and then reports its
    // arrival.
    QTest::newRow("click beyond the volume limit is pulled back")
        << "volume" << cue << "v87 c p120@0 r120@80 t*" << "88 87 87" << cue << 87;
    // In auto-cue, the click's 0.5 is followed by a glide back to rest at 0.
    QTest::newRow("click right half, tracking at rest in auto-cue")
        << "tracking" << autoCue << "p120@0 r120@80 t*" << "0.5 0.5 0 0" << autoCue << 0;
    QTest::newRow("click left half, tracking at rest in auto-cue")
        << "tracking" << autoCue << "p10@0 r10@80 t*" << "-0.5 -0.5 0 0" << autoCue << 0;
    // Per these rows, columns 87 to 173 click right, 0 to 86 click left, and column 174 does
    // nothing.
    QTest::newRow("first column of the right half")
        << "volume" << cue << "p87@0 r87@80 t*" << "1 1" << cue << 1;
    QTest::newRow("last column of the left half")
        << "volume" << cue << "p86@0 r86@80 t*" << "-1 -1" << cue << -1;
    // The release column decides the half: pressed at 86 (left) but released at 87 (right) gives
    // +1.
    QTest::newRow("released one pixel off the press point")
        << "volume" << cue << "p86@0 r87@80 t*" << "1 1" << cue << 1;
    QTest::newRow("last column changes nothing")
        << "volume" << cue << "p174@0 r174@80 t*" << "0" << cue << 0;
    // "ro" releases off the wheel's height, so no click is applied and the only event is the
    // pre-existing 0 from...
    QTest::newRow("released beside the wheel changes nothing")
        << "volume" << cue << "p120@0 ro120@80 t*" << "0" << cue << 0;
    // x -1 is left of column 0, so the release lands outside the wheel and nothing changes.
    QTest::newRow("released left of the wheel changes nothing")
        << "volume" << cue << "p0@0 r-1@80 t*" << "0" << cue << 0;
    QTest::newRow("click within the press tick: assignment only")
        << "volume" << cue << "p120@5 r120@5 t20" << "1" << cue << 1;

    // Long presses: 100 ticks held turn the mode on release.
    QTest::newRow("long press, tracking off rest in cue -> auto-cue")
        << "tracking" << cue << "v5 c p87@0 t100 r87@1000 t*" << "0 0" << autoCue << 0;
    // The expected mode changes follow the order given to setModes, wrapping around: cue to
    // auto-cue, auto-cue to continuous, continuous to cue.
    QTest::newRow("long press, tracking at rest in auto-cue -> continuous")
        << "tracking" << autoCue << "p87@0 t100 r87@1000 t*" << "0" << cont << 0;
    // The value 5 is kept across the change, and position 10 is 5 / 0.5.
    QTest::newRow("long press, tracking in continuous -> cue")
        << "tracking" << cont << "v5 c p87@0 t100 r87@1000 t*" << "5" << cue << 10;
    QTest::newRow("long press, volume cue -> continuous")
        << "volume" << cue << "v40 c p87@0 t100 r87@1000 t*" << "40" << cont << 40;
    QTest::newRow("long press, volume continuous -> cue")
        << "volume" << cont << "v40 c p87@0 t100 r87@1000 t*" << "40" << cue << 40;
    QTest::newRow("99 ticks are still a click")
        << "tracking" << autoCue << "p120@0 t99 r120@1000 t*" << "0.5 0.5 0 0" << autoCue << 0;
    // 150 ticks is long enough, but the 2-pixel move makes it a drag, so no mode change happens
    // and the value is 2.
    QTest::newRow("held as long but released 2 pixels away is a drag")
        << "volume" << cue << "p87@0 t150 m89@1000 r89@1000 t*" << "2 2" << cue << 2;
    // The move to 92 is 5 pixels and gives 5; back at 87 gives 0. The hold restarts, only 50 ticks
    // are left before release, so the release is a right-half click worth 1.
    QTest::newRow("moving more than 4 pixels restarts the hold")
        << "volume" << cue << "p87@0 t50 m92 t50 m87 t50 r87@1000 t*" << "5 0 1 1" << cue << 1;
    // A 4-pixel move stays within the hold, so 150 ticks in all reach the long press and cue turns
    // to continuous.
    QTest::newRow("moving 4 pixels keeps the hold")
        << "volume" << cue << "p87@0 t50 m91 t50 m87 t50 r87@1000 t*" << "4 0 0" << cont << 0;
    // 100 ticks are reached before moving, so the later drag to 100 and back does not cancel the
    // mode change.
    QTest::newRow("a reached long press survives moving away and back")
        << "volume" << cue << "p87@0 t100 m100 m87 r87@1000 t*" << "13 0 0" << cont << 0;

    // Mouse-wheel notches: GripSize pixels, covered in one tick with AnimationFactor 1.
    QTest::newRow("notch up, cue") << "volume" << cue << "w+ t*" << "10 10" << cue << 10;
    QTest::newRow("notch down, cue") << "volume" << cue << "w- t*" << "-10 -10" << cue << -10;
    QTest::newRow("notch up, continuous") << "volume" << cont << "w+ t*" << "10 10" << cont << 10;
    // Ten pixels at step 0.5 make 5; auto-cue then glides back to rest at 0.
    QTest::newRow("notch up, auto-cue returns to rest")
        << "tracking" << autoCue << "w+ t*" << "5 5 0 0" << autoCue << 0;
    QTest::newRow("notch at the limit") << "tracking" << cue << "v21.5 c w+ t*" << "21.5" << cue << 43;
    QTest::newRow("two notches add up") << "volume" << cue << "w+ w+ t*" << "20 20" << cue << 20;
    // One tick completes the notch at 10; the 1-pixel drag gives 11 and stops the glide, so t5
    // adds no events.
    QTest::newRow("press keeps a glide running, the first movement stops it")
        << "volume" << cue << "w+ p87@0 t1 m88 t5" << "10 11" << cue << 11;
    QTest::newRow("release during a glide settles on the travel first")
        << "volume" << cue << "v120 c w- p87@0 r89@3 t*" << "85 83 81 80 79 78 77 77" << cue << 77;

    // Keys: assignments, unlimited, no glide.
    QTest::newRow("PgDn at the limit goes beyond it")
        << "volume" << cue << "v87 c k:pgdn t20" << "97" << cue << 97;
    // A page key moves 10 pixels, which on the tracking wheel is -5 in value and -10 in position.
    QTest::newRow("PgUp") << "tracking" << autoCue << "k:pgup" << "-5" << autoCue << -10;
    QTest::newRow("Alt+Right lowers") << "volume" << cue << "v87 c k:alt+right" << "86" << cue << 86;
    QTest::newRow("Alt+Up lowers") << "volume" << cue << "k:alt+up" << "-1" << cue << -1;
    QTest::newRow("Alt+Left raises") << "volume" << cue << "k:alt+left" << "1" << cue << 1;
    QTest::newRow("Alt+Down raises") << "tracking" << cue << "k:alt+down" << "0.5" << cue << 1;
    // The key() check inside Player also confirms that takesKey refuses each of these keys.
    QTest::newRow("arrows alone and Home do nothing")
        << "volume" << cue << "k:left k:right k:up k:down k:home k:alt+home" << "" << cue << 0;

    // The flick: the first hover after a quick press moves the glide target.
    QTest::newRow("flick to the right")
        << "volume" << cont << "p87@0 m97@50 r97@100 h107@101 t*" << "10 14 14" << cont << 14;
    QTest::newRow("flick to the left")
        << "volume" << cont << "p87@0 m77@50 r77@100 h67@101 t*" << "-10 -14 -14" << cont << -14;
    QTest::newRow("only the first hover flicks")
        << "volume" << cont << "p87@0 m97@50 r97@100 h107@101 h187@102 t*" << "10 14 14" << cont << 14;
    // 500 ms between press and release still flicks; the next row pins 501 ms as the first press
    // too long to flick.
    QTest::newRow("flick after a press of 500 ms")
        << "volume" << cont << "p87@0 m97@50 r97@500 h107@501 t*" << "10 11 11" << cont << 11;
    QTest::newRow("no flick after a press of 501 ms")
        << "volume" << cont << "p87@0 m97@50 r97@501 h107@502 t*" << "10 10" << cont << 10;
    // Press and release share tick 0, so no glide runs and the later hover has nothing to move.
    QTest::newRow("no flick within the press tick")
        << "volume" << cont << "p87@0 m97 r97@0 h107@1 t20" << "10" << cont << 10;
    // The hover beside the wheel uses up the first hover, so the later h87 does not flick either.
    QTest::newRow("hover beside the wheel does not flick")
        << "volume" << cont << "p87@0 m97@50 r97@100 ho200@101 h87@102 t*" << "10 10" << cont << 10;
    QTest::newRow("flick in cue is held by the limit")
        << "volume" << cue << "v80 c p87@0 m97@50 r97@100 h137@101 t*" << "87*5" << cue << 87;
}

// setMode overrides the default mode chosen by setUpWheel; the Player is created afterwards, so
// setup changes are not recorded.
void TestJogWheelModel::scripts()
{
    QFETCH(QString, wheel);
    QFETCH(Mode, mode);
    QFETCH(QString, script);
    QFETCH(QString, events);
    QFETCH(Mode, finalMode);
    QFETCH(int, finalPosition);

    JogWheelModel model;
    setUpWheel(model, wheel);
    model.setMode(mode);
    Player player(model);
    QVERIFY2(player.play(script), qPrintable(player.error));

    QCOMPARE(player.events, values(events));
    QCOMPARE(model.mode(), finalMode);
    QCOMPARE(model.position(), finalPosition);
    // Every row has to end at rest, which is why each script that starts a glide ends in "t*".
    QVERIFY(!model.isGliding());
}

void TestJogWheelModel::assignment_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<double>("finalValue");
    QTest::addColumn<int>("position");

    const double nan = std::nan("");
    // Expected positions are value / step rounded half to even: 2.5 goes to 2 and 3.5 goes to 4.
    QTest::newRow("equal value does nothing") << 1.0 << 5.0 << 5.0 << false << 5.0 << 5;
    QTest::newRow("negative zero equals zero") << 1.0 << 0.0 << -0.0 << false << 0.0 << 0;
    QTest::newRow("half rounds to even, down") << 1.0 << 0.0 << 2.5 << true << 2.5 << 2;
    QTest::newRow("half rounds to even, up") << 1.0 << 0.0 << 3.5 << true << 3.5 << 4;
    QTest::newRow("negative half") << 1.0 << 0.0 << -2.5 << true << -2.5 << -2;
    // 0.25 / 0.5 = 0.5 rounds to 0, and 0.75 / 0.5 = 1.5 rounds to 2.
    QTest::newRow("quarter on a half step") << 0.5 << 0.0 << 0.25 << true << 0.25 << 0;
    QTest::newRow("three quarters on a half step") << 0.5 << 0.0 << 0.75 << true << 0.75 << 2;
    QTest::newRow("a volume's value, unlimited")
        << 1.0 << 0.0 << 118.38235294117646 << true << 118.38235294117646 << 118;
    // An assignment is not held to the travel limit: 6774.56 rounds to position 6775.
    QTest::newRow("far beyond the travel") << 1.0 << 0.0 << 6774.558823529412 << true << 6774.558823529412 << 6775;
    // A refused value fires nothing, and the start value 3 stays.
    QTest::newRow("not a number is refused") << 1.0 << 3.0 << nan << false << 3.0 << 3;
    QTest::newRow("infinity is refused") << 1.0 << 3.0 << qInf() << false << 3.0 << 3;
    // The value is kept as given, but the position is capped at 1 << 30 (1073741824).
    QTest::newRow("huge value keeps the position in range") << 1.0 << 0.0 << 1e300 << true << 1e300 << (1 << 30);
}

void TestJogWheelModel::assignment()
{
    QFETCH(double, step);
    QFETCH(double, start);
    QFETCH(double, value);
    QFETCH(bool, fires);
    QFETCH(double, finalValue);
    QFETCH(int, position);

    JogWheelModel model;
    setUpWheel(model, QStringLiteral("volume"));
    model.setStep(step);
    // Steps that are no number are refused, so the glide always comes to rest.
    model.setStep(std::nan(""));
    model.setStep(qInf());
    // Both non-finite steps are refused, so the step set just before is kept.
    QCOMPARE(model.step(), step);
    // The start value is assigned before the Player exists, so only the assignment under test is
    // recorded.
    model.setValue(start);
    Player player(model);
    model.setValue(value);

    QCOMPARE(player.events.size(), fires ? 1 : 0);
    if (fires)
        QCOMPARE(player.events.constFirst(), finalValue);
    QCOMPARE(model.value(), finalValue);
    QCOMPARE(model.position(), position);
    // Assignment moves the glide target along with the position, so nothing is left to glide
    // toward.
    QCOMPARE(model.glideTarget(), position);
    QVERIFY(!model.isGliding());
}

void TestJogWheelModel::travel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("apperture");
    QTest::addColumn<int>("limit");

    // These limits fit half the width (175 or 174 gives 87), scaled by apperture as a percentage
    // (87 × 50% gives 43); no width or a negative apperture gives 0.
    QTest::newRow("tracking wheel") << 175 << 50 << 43;
    QTest::newRow("volume wheel") << 175 << 100 << 87;
    QTest::newRow("even width") << 174 << 100 << 87;
    QTest::newRow("no width") << 0 << 100 << 0;
    QTest::newRow("negative apperture") << 175 << -20 << 0;
}

void TestJogWheelModel::travel()
{
    QFETCH(int, width);
    QFETCH(int, apperture);
    QFETCH(int, limit);

    JogWheelModel model;
    setUpWheel(model, QStringLiteral("volume"));
    model.setWidth(width);
    model.setApperture(apperture);
    QCOMPARE(model.limit(), limit);

    // A long drag to either side stops at the limit, whatever the width.
    Player player(model);
    // Moves far past either edge report exactly +limit and then -limit.
    QVERIFY(player.play(QStringLiteral("p0@0 m1000 m-2000")));
    QCOMPARE(player.events, QList<double>({double(limit), double(-limit)}));
}

// Each move fires once; the turn at 174 shows that a drag counts from the clamped position: 87 -
// 174 = -87 at column 0.
void TestJogWheelModel::dragEndToEnd_staysWithinTravel()
{
    JogWheelModel model;
    setUpWheel(model, QStringLiteral("volume"));
    Player player(model);
    model.press(0, 0);
    for (int x = 1; x <= 174; ++x)
        model.move(x, true, x, true);
    // Ticks 227 to 400 keep rising after the rightward pass, which ended at tick 174.
    for (int x = 173; x >= 0; --x)
        model.move(x, true, 400 - x, true);
    QVERIFY(player.error.isEmpty());
    QCOMPARE(player.events.size(), 174 * 2);
    QCOMPARE(*std::max_element(player.events.cbegin(), player.events.cend()), 87.0);
    QCOMPARE(*std::min_element(player.events.cbegin(), player.events.cend()), -87.0);
    // Every value on the way is visited: one per pixel of travel.
    QList<double> distinct = player.events;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // 175 distinct values: -87 to 87 in whole steps.
    QCOMPARE(distinct.size(), 175);
}

void TestJogWheelModel::throwingHandler_leavesWheelConsistent_data()
{
    QTest::addColumn<QString>("wheel");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    QTest::addColumn<Mode>("finalMode");

    const Mode cue = JogWheelModel::wmCue;
    const Mode autoCue = JogWheelModel::wmAutoCue;
    // The failing event is recorded before it throws; the rest follows as usual.
    QTest::newRow("drag movement") << "volume" << cue << "p87@0 m97 ! m107 r107@200 t*" << "10 20 20" << cue;
    QTest::newRow("click assignment") << "volume" << cue << "p120@0 ! r120@80 t*" << "1 1" << cue;
    // The throw hits the first tick of the first "t*" and aborts that loop; the second "t*"
    // finishes the glide, so the events match an uninterrupted run.
    QTest::newRow("glide tick")
        << "tracking" << autoCue << "p87@0 m130@600 r130@600 t2 ! t* t*"
        << "21.5 16 12 9 7 5 4 3 2 1.5 1 0.5 0 0" << autoCue;
    // The release switches to auto-cue and reports 0, which throws; the glide's arrival at 0
    // follows.
    QTest::newRow("entering auto-cue")
        << "tracking" << cue << "v3 c p87@0 t100 ! r87@1000 t*" << "0 0" << autoCue;
    // The first PgDn assigns 10 and throws; the second still adds 10 to reach 20.
    QTest::newRow("key") << "volume" << cue << "! k:pgdn k:pgdn" << "10 20" << cue;
}

void TestJogWheelModel::throwingHandler_leavesWheelConsistent()
{
    QFETCH(QString, wheel);
    QFETCH(Mode, mode);
    QFETCH(QString, script);
    QFETCH(QString, events);
    QFETCH(Mode, finalMode);

    JogWheelModel model;
    setUpWheel(model, wheel);
    model.setMode(mode);
    Player player(model);
    QVERIFY2(player.play(script), qPrintable(player.error));
    // Exactly one "!" per row, so exactly one exception must have been caught.
    QCOMPARE(player.throws, 1);
    QCOMPARE(player.events, values(events));
    QCOMPARE(model.mode(), finalMode);
    // The wheel's final value must match the last reported event, even after the throw.
    QCOMPARE(model.value(), player.events.constLast());
    QVERIFY(!model.isGliding());
}

void TestJogWheelModel::ticksNeeded_onlyWhileHeldOrGliding()
{
    JogWheelModel model;
    setUpWheel(model, QStringLiteral("volume"));
    // A wheel at rest with no press needs no timer.
    QVERIFY(!model.needsTicks());
    model.press(10, 0);
    // A press needs ticks so a long press can be counted.
    QVERIFY(model.needsTicks());
    model.release(10, true, 0); // same tick: no glide
    QVERIFY(!model.needsTicks());

    model.press(10, 0);
    model.release(10, true, 50);
    // Release at tick 50 after a press at 0 starts a glide; one tick completes it, since
    // AnimationFactor is 1.
    QVERIFY(model.needsTicks());
    model.timerTick();
    QVERIFY(!model.needsTicks());

    // A release that never arrived: the next plain movement ends the press quietly.
    model.press(10, 100);
    model.move(40, true, 150, false);
    QVERIFY(!model.needsTicks());
    // -2 comes from the two earlier left-half clicks; the plain movement adds no change of its
    // own.
    QCOMPARE(model.value(), -2.0);
}

// Not QTEST_APPLESS_MAIN: it passes its variadic macro no argument, which
// clang reports under -Wpedantic. An idle QCoreApplication costs nothing.
QTEST_GUILESS_MAIN(TestJogWheelModel)
#include "tst_jogwheelmodel.moc"
