#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// The jog wheel's behaviour, free of widgets, timers and clocks: a strip with
// a floating-point value that the user turns by dragging, clicking, holding,
// the mouse wheel and a few keys. Every input carries the tick count (in
// milliseconds) at which it happened, and the timer arrives as explicit
// timerTick() calls, so the whole behaviour can be replayed exactly.
//
// The one output is the change event. Each input fires it at most once, and
// always as its very last step: the new state is stored before the handler
// runs, so a handler that throws leaves the wheel consistent, and the
// exception leaves the input call unchanged.
class JogWheelModel final
{
public:
    // In the cycle order that a long press walks through.
    enum Mode { wmContinuous, wmCue, wmAutoCue };

    enum class Key { PageUp, PageDown, Left, Right, Up, Down, Other };

    using Tick = std::int64_t;
    using ChangeHandler = std::function<void(double value, Mode mode)>;

    JogWheelModel();

    void setOnChanged(ChangeHandler handler) { m_onChanged = std::move(handler); }

    // Settings; none of them fires the change event.
    void setWidth(int width) { m_width = width; }
    int width() const { return m_width; }
    // Percent of the half width that the cue modes may travel.
    void setApperture(int percent) { m_apperture = percent; }
    int apperture() const { return m_apperture; }
    // A step that is not a finite number is refused: the value would never
    // come to rest at 0, and an auto-cue glide would never end.
    void setStep(double step);
    double step() const { return m_step; }
    // Sets the mode as a form definition does: no value is assigned, nothing fires.
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    void setModes(std::initializer_list<Mode> modes);
    void setModes(const std::vector<Mode> &modes);
    std::vector<Mode> modes() const;
    bool hasMode(Mode mode) const;
    // In hundreds of timer ticks.
    void setModeChangeDelay(double delay) { m_modeChangeDelay = delay; }
    double modeChangeDelay() const { return m_modeChangeDelay; }
    void setAnimationFactor(int factor) { m_animationFactor = factor; }
    int animationFactor() const { return m_animationFactor; }
    void setGripSize(int size) { m_gripSize = size; }
    int gripSize() const { return m_gripSize; }
    void setGripSpacing(int spacing) { m_gripSpacing = spacing; }
    int gripSpacing() const { return m_gripSpacing; }

    // Inputs.

    // Assignment: an equal value (exact comparison) changes nothing. Any
    // other value is kept unlimited, the position and the glide target go to
    // value / step rounded to the nearest pixel (halves to even), and the
    // change event fires. Starts no glide and stops none. A value that is not
    // a finite number is refused and changes nothing.
    void setValue(double value);

    // A mouse button went down at x.
    void press(int x, Tick tick);
    // The pointer moved to x. inside: the pointer is within the wheel's
    // height (for a drag the pointer may be anywhere; the flick only counts
    // movements over the wheel). buttonHeld: any mouse button is down. A
    // movement without a button while a press is still open means its
    // release was lost: the press ends without any of a release's effects.
    void move(int x, bool inside, Tick tick, bool buttonHeld);
    // The button came up at x; inside as for move().
    void release(int x, bool inside, Tick tick);
    // One tick of the wheel's timer. The model counts ticks; how long one
    // lasts in real time is the widget's business.
    void timerTick();
    // One notch of the mouse wheel: away from the user (up) or toward (down).
    void wheelNotch(bool up);
    // Returns whether the wheel takes the key: only PgUp, PgDn and, with
    // Alt, the arrows. The arrows alone belong to the window's focus moves.
    bool key(Key key, bool alt);
    static bool takesKey(Key key, bool alt);
    // Forgets an open press without a release (the button went up somewhere
    // we were not told about). Fires nothing.
    void cancelPress();
    // Stops a running glide where it stands. Fires nothing.
    void stopGlide();

    // State.
    double value() const { return m_value; }
    int position() const { return m_position; }
    // L: the travel either side of the rest point in the cue modes.
    int limit() const;
    // The position held within the travel of the current mode.
    int limitedPosition() const { return limited(m_position); }
    int glideTarget() const { return m_target; }
    bool isDragging() const { return m_dragging; }
    bool isGliding() const { return m_gliding; }
    bool longPressReached() const { return m_longPress; }
    // True while the timer has work to do: a button held or a glide running.
    bool needsTicks() const { return m_dragging || m_gliding; }

    static Mode nextMode(Mode mode);

private:
    int limited(int pixels) const;
    double limitedValue() const;
    // Assignment's state change; returns whether the event must fire.
    bool assign(long double value);
    void fire();

    ChangeHandler m_onChanged;

    // Settings, at the values a freshly placed wheel has.
    int m_width = 0;
    int m_apperture = 100;
    double m_step = 1.0;
    Mode m_mode = wmContinuous;
    unsigned m_modes = 0;
    double m_modeChangeDelay = 2.0;
    int m_animationFactor = 5;
    int m_gripSize = 10;
    int m_gripSpacing = 15;

    double m_value = 0.0;
    int m_position = 0;
    int m_target = 0;
    double m_speed = 0.0;

    int m_pressX = 0;
    int m_lastX = 0;   // where the last drag movement ended
    int m_restX = 0;   // where the hold counter last started counting
    Tick m_pressTick = 0;
    Tick m_releaseTick = 0;
    int m_hold = 0;
    bool m_longPress = false;
    bool m_dragging = false;
    bool m_gliding = false;
    bool m_flickPending = false;
};
