#include "jogwheelmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Positions stay far inside int, so no sum of two of them can overflow.
constexpr long long kPixelBound = 1LL << 30;

// Where the hold counter starts at a press, and restarts when the pointer
// moves on; a long press is reached at ModeChangeDelay hundreds of ticks, so
// with the delay 2 it comes 100 ticks after the press.
constexpr int kHoldStart = 100;
constexpr long double kHoldTicksPerDelay = 100;
// A drag, and the release after it, glide a quarter of the way per tick.
constexpr double kDragGlideSpeed = 4.0;
// A hand never holds the pointer still: moving up to this many pixels from
// where it rested keeps the hold counting toward a long press.
constexpr long long kHoldSlop = 4;
// Released this many pixels or more from the press point, a press is a drag;
// nearer, it is a click or a long press.
constexpr long long kDragSlop = 2;
// Only a press that lasted this long or shorter (in milliseconds) can flick.
constexpr JogWheelModel::Tick kFlickWindowMs = 500;
// PgUp and PgDn move the value this many steps at once.
constexpr int kPageSteps = 10;

int clampPixels(long long pixels)
{
    return static_cast<int>(std::clamp(pixels, -kPixelBound, kPixelBound));
}

// Nearest whole pixel, halves to the even one, saturating; independent of
// the floating-point environment's rounding mode.
int roundHalfEven(long double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<long double>(kPixelBound))
        return static_cast<int>(kPixelBound);
    if (x <= -static_cast<long double>(kPixelBound))
        return static_cast<int>(-kPixelBound);
    const long double whole = std::floor(x);
    const long double fraction = x - whole; // exact for numbers of this size
    long long r = static_cast<long long>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && (r & 1) != 0))
        ++r;
    return clampPixels(r);
}

unsigned bit(JogWheelModel::Mode mode)
{
    return 1u << static_cast<unsigned>(mode);
}

} // namespace

JogWheelModel::JogWheelModel()
{
    setModes({wmContinuous, wmCue, wmAutoCue});
}

void JogWheelModel::setModes(std::initializer_list<Mode> modes)
{
    setModes(std::vector<Mode>(modes));
}

void JogWheelModel::setModes(const std::vector<Mode> &modes)
{
    m_modes = 0;
    for (const Mode mode : modes)
        m_modes |= bit(mode);
}

void JogWheelModel::setStep(double step)
{
    if (std::isfinite(step))
        m_step = step;
}

std::vector<JogWheelModel::Mode> JogWheelModel::modes() const
{
    std::vector<Mode> out;
    for (const Mode mode : {wmContinuous, wmCue, wmAutoCue}) {
        if (hasMode(mode))
            out.push_back(mode);
    }
    return out;
}

bool JogWheelModel::hasMode(Mode mode) const
{
    return (m_modes & bit(mode)) != 0;
}

JogWheelModel::Mode JogWheelModel::nextMode(Mode mode)
{
    switch (mode) {
    case wmContinuous:
        return wmCue;
    case wmCue:
        return wmAutoCue;
    case wmAutoCue:
        break;
    }
    return wmContinuous;
}

int JogWheelModel::limit() const
{
    // Integer divisions as the travel is defined: (W div 2) * A div 100.
    const long long l = static_cast<long long>(m_width / 2) * m_apperture / 100;
    return clampPixels(std::max(l, 0LL));
}

int JogWheelModel::limited(int pixels) const
{
    if (m_mode == wmContinuous)
        return pixels;
    const int l = limit();
    return std::clamp(pixels, -l, l);
}

double JogWheelModel::limitedValue() const
{
    return static_cast<double>(static_cast<long double>(limited(m_position)) * m_step);
}

bool JogWheelModel::assign(long double value)
{
    const double v = static_cast<double>(value);
    if (!std::isfinite(v) || v == m_value)
        return false;
    m_value = v;
    m_position = roundHalfEven(static_cast<long double>(v) / m_step);
    m_target = m_position;
    return true;
}

void JogWheelModel::fire()
{
    // A copy, so a handler that replaces the handler does not pull the
    // running function out from under itself.
    const ChangeHandler handler = m_onChanged;
    if (handler)
        handler(m_value, m_mode);
}

void JogWheelModel::setValue(double value)
{
    if (assign(value))
        fire();
}

void JogWheelModel::press(int x, Tick tick)
{
    m_dragging = true;
    m_pressX = m_lastX = m_restX = x;
    m_pressTick = tick;
    m_hold = kHoldStart;
    m_longPress = false;
    m_flickPending = false;
    // A running glide goes on until the first drag movement.
}

void JogWheelModel::move(int x, bool inside, Tick /*tick*/, bool buttonHeld)
{
    if (buttonHeld) {
        if (!m_dragging)
            return;
        const long long moved = static_cast<long long>(x) - m_lastX;
        m_lastX = x;
        m_position = clampPixels(limited(m_position) + moved);
        m_target = limited(m_position);
        m_speed = kDragGlideSpeed;
        m_gliding = false;
        if (!m_longPress && std::llabs(static_cast<long long>(x) - m_restX) > kHoldSlop) {
            m_hold = kHoldStart;
            m_restX = x;
        }
        m_value = limitedValue();
        // Fires also when nothing changed: at the limit, or a move across the wheel.
        fire();
        return;
    }

    if (m_dragging) {
        cancelPress();
        return;
    }
    if (!inside || !m_flickPending)
        return;
    m_flickPending = false;

    // A quick press flings the wheel on toward the side the pointer went.
    const Tick duration = m_releaseTick - m_pressTick;
    if (duration < 1 || duration > kFlickWindowMs)
        return;
    const long long d = std::llabs(static_cast<long long>(x) - m_pressX);
    const long double speed = static_cast<long double>(d) / duration;
    m_speed = static_cast<double>(speed);
    if (speed > 0) {
        const int offset = roundHalfEven(static_cast<long double>(d) * d / duration);
        const long long signedOffset = x > m_pressX ? offset : -static_cast<long long>(offset);
        m_target = clampPixels(limited(m_target) + signedOffset);
    }
}

void JogWheelModel::release(int x, bool inside, Tick tick)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_releaseTick = tick;
    m_flickPending = true;
    const bool longPress = m_longPress;
    m_longPress = false;

    // A glide still moving first settles on the travel, then runs again.
    if (m_gliding)
        m_position = limited(m_position);

    bool changed = false;
    const long long offset = std::llabs(static_cast<long long>(x) - m_pressX);
    if (offset >= kDragSlop) {
        m_speed = kDragGlideSpeed;
        if (m_mode == wmAutoCue)
            m_target = 0;
    } else if (longPress) {
        Mode next = m_mode;
        for (int i = 0; i < 3; ++i) {
            next = nextMode(next);
            if (hasMode(next))
                break;
        }
        if (hasMode(next) && next != m_mode) {
            m_mode = next;
            if (next == wmAutoCue)
                changed = assign(0.0L);
        }
    } else if (inside && x >= 0) {
        // A short click: the left half steps down, the right half up; the
        // column left over by an odd width counts as neither.
        const int half = m_width / 2;
        if (x < half)
            changed = assign(static_cast<long double>(m_value) - m_step);
        else if (x < 2 * half)
            changed = assign(static_cast<long double>(m_value) + m_step);
    }

    if (tick != m_pressTick)
        m_gliding = true;
    if (changed)
        fire();
}

void JogWheelModel::timerTick()
{
    if (m_dragging) {
        if (m_hold < std::numeric_limits<int>::max())
            ++m_hold;
        if (!m_longPress && m_hold >= static_cast<long double>(m_modeChangeDelay) * kHoldTicksPerDelay)
            m_longPress = true;
    }
    if (!m_gliding)
        return;

    const int t = limited(m_target);
    const int b = limited(m_position);
    const double before = m_value;
    if (m_position == t) {
        if (m_mode == wmAutoCue && before != 0.0)
            m_target = 0;
        else
            m_gliding = false;
    } else {
        const long double distance = std::abs(static_cast<long double>(t) - b);
        const long double divisor =
            std::max(std::abs(static_cast<long double>(m_speed)) * m_animationFactor, 1.0L);
        const int by = roundHalfEven(std::max(distance / divisor, 1.0L));
        m_position = clampPixels(m_position < t ? static_cast<long long>(m_position) + by
                                                : static_cast<long long>(m_position) - by);
    }
    m_value = limitedValue();
    fire();
}

void JogWheelModel::wheelNotch(bool up)
{
    m_speed = m_animationFactor;
    m_target = clampPixels(static_cast<long long>(limited(m_target)) + (up ? m_gripSize : -static_cast<long long>(m_gripSize)));
    m_gliding = true;
}

bool JogWheelModel::takesKey(Key key, bool alt)
{
    switch (key) {
    case Key::PageUp:
    case Key::PageDown:
        return true;
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
        return alt;
    case Key::Other:
        break;
    }
    return false;
}

bool JogWheelModel::key(Key key, bool alt)
{
    if (!takesKey(key, alt))
        return false;
    const long double value = m_value;
    const long double step = m_step;
    bool changed = false;
    // The directions look inverted beside a slider's, and are meant so: the
    // keys go along the wheel as through a page, PgDn and Down on (value up),
    // PgUp and Up back, and Left pairs with Down, Right with Up. The people
    // who use the wheels know them this way: do not swap them.
    switch (key) {
    case Key::PageUp:
        changed = assign(value - kPageSteps * step);
        break;
    case Key::PageDown:
        changed = assign(value + kPageSteps * step);
        break;
    case Key::Left:
    case Key::Down:
        changed = assign(value + step);
        break;
    case Key::Up:
    case Key::Right:
        changed = assign(value - step);
        break;
    case Key::Other:
        break;
    }
    if (changed)
        fire();
    return true;
}

void JogWheelModel::cancelPress()
{
    m_dragging = false;
    m_longPress = false;
}

void JogWheelModel::stopGlide()
{
    m_gliding = false;
}
