#include "jogwheel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Every colour the wheel paints with, in one place.
namespace colors {
QColor defaultStrip(JogWheel::Mode mode)
{
    switch (mode) {
    case JogWheel::wmContinuous:
        return QColor(0x44, 0x4c, 0x5c);
    case JogWheel::wmCue:
        return QColor(0x33, 0x33, 0x33);
    case JogWheel::wmAutoCue:
        break;
    }
    return QColor(0x24, 0x3a, 0x66);
}
QColor defaultIndicator(JogWheel::Mode mode)
{
    switch (mode) {
    case JogWheel::wmContinuous:
        return QColor(0xf0, 0xf0, 0xf0);
    case JogWheel::wmCue:
        return QColor(0xff, 0x8c, 0x00);
    case JogWheel::wmAutoCue:
        break;
    }
    return QColor(0x30, 0xc0, 0xff);
}
const QColor frame(0x20, 0x20, 0x20);
const QColor gripLight(255, 255, 255, 70);
const QColor gripDark(0, 0, 0, 90);
const QColor travel(255, 255, 255, 28);
const QColor focusFrame(255, 255, 255, 200);
} // namespace colors

constexpr qint64 kTickNs = std::chrono::nanoseconds(JogWheel::TickLength).count();
constexpr qint64 kNsPerMs = 1000 * 1000;

constexpr int kNotchDelta = 120;
// No device sends more in one event; keeps a bogus delta from spinning.
constexpr int kMaxNotchesPerEvent = 1000;

int column(qreal x)
{
    // Pixel column under the pointer; far-off positions saturate.
    return static_cast<int>(std::floor(std::clamp<qreal>(x, -1e9, 1e9)));
}

JogWheelModel::Key modelKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        return JogWheelModel::Key::PageUp;
    case Qt::Key_PageDown:
        return JogWheelModel::Key::PageDown;
    case Qt::Key_Left:
        return JogWheelModel::Key::Left;
    case Qt::Key_Right:
        return JogWheelModel::Key::Right;
    case Qt::Key_Up:
        return JogWheelModel::Key::Up;
    case Qt::Key_Down:
        return JogWheelModel::Key::Down;
    default:
        break;
    }
    return JogWheelModel::Key::Other;
}

} // namespace

JogWheel::JogWheel(QWidget *parent)
    : QWidget(parent)
{
    for (const Mode mode : {wmContinuous, wmCue, wmAutoCue})
        m_colors[mode] = {colors::defaultStrip(mode), colors::defaultIndicator(mode)};

    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    // Movements without a button carry the flick.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_clock.start();
    // Armed for one tick at a time (see armTimer): Qt's timers count whole
    // milliseconds, and a tick is not a whole number of them.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("jogWheelTimer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, &JogWheel::onTimer);

    m_model.setWidth(width());
    m_model.setOnChanged([this](double value, Mode mode) {
        if (!OnValueChanged)
            return;
        try {
            OnValueChanged(this, value, mode);
        } catch (...) {
            // One failure, one message: dragging or gliding on would send
            // again into the same failure, under the box that reports it.
            m_model.cancelPress();
            m_model.stopGlide();
            syncTimer();
            throw;
        }
    });
}

JogWheel::~JogWheel()
{
    // No event may reach a half-destroyed widget.
    m_model.setOnChanged({});
}

void JogWheel::setStep(double step)
{
    m_model.setStep(step);
    update();
}

void JogWheel::setApperture(int percent)
{
    m_model.setApperture(percent);
    update();
}

void JogWheel::setModes(std::initializer_list<Mode> modes)
{
    m_model.setModes(modes);
}

void JogWheel::setModes(const QList<Mode> &modes)
{
    m_model.setModes(std::vector<Mode>(modes.cbegin(), modes.cend()));
}

QList<JogWheel::Mode> JogWheel::modes() const
{
    const std::vector<Mode> list = m_model.modes();
    return QList<Mode>(list.cbegin(), list.cend());
}

void JogWheel::setMode(Mode mode)
{
    m_model.setMode(mode);
    update();
}

void JogWheel::setGripSpacing(int spacing)
{
    m_model.setGripSpacing(spacing);
    update();
}

void JogWheel::setGripSize(int size)
{
    m_model.setGripSize(size);
    update();
}

void JogWheel::setModeColors(Mode mode, const QColor &color, const QColor &indicator)
{
    m_colors[mode].color = color.isValid() ? color : colors::defaultStrip(mode);
    m_colors[mode].indicator = indicator.isValid() ? indicator : colors::defaultIndicator(mode);
    update();
}

QColor JogWheel::modeColor(Mode mode) const
{
    return m_colors[mode].color;
}

QColor JogWheel::modeIndicatorColor(Mode mode) const
{
    return m_colors[mode].indicator;
}

void JogWheel::setValue(double value)
{
    // The caller gets the handler's exception, but the wheel still shows
    // what it now holds.
    struct AfterInput
    {
        JogWheel *wheel;
        Look before;
        ~AfterInput() { wheel->afterInput(before); }
    } after{this, look()};
    m_model.setWidth(width());
    m_model.setValue(value);
}

void JogWheel::setTickSource(TickSource source)
{
    m_tickSource = std::move(source);
}

void JogWheel::setFailureHandler(FailureHandler handler)
{
    m_onFailure = std::move(handler);
}

QSize JogWheel::sizeHint() const
{
    return QSize(175, 25);
}

qint64 JogWheel::tick() const
{
    return m_tickSource ? m_tickSource() : m_clock.elapsed();
}

template<typename F>
void JogWheel::guardedInput(F &&input)
{
    const Look before = look();
    try {
        m_model.setWidth(width());
        input();
    } catch (...) {
        // Nothing may unwind through Qt's frames. The wheel has already
        // stopped (see the change callback) when the failure is handed on.
        if (m_onFailure)
            m_onFailure(std::current_exception());
    }
    afterInput(before);
}

JogWheel::Look JogWheel::look() const
{
    return {m_model.limitedPosition(), m_model.mode(), m_model.longPressReached()};
}

void JogWheel::afterInput(const Look &before)
{
    syncTimer();
    if (!(look() == before))
        update();
}

void JogWheel::syncTimer()
{
    // Ticks only while a button is held or a glide runs: no idle wake-ups.
    if (m_model.needsTicks()) {
        if (!m_timer->isActive()) {
            m_nextTickNs = m_clock.nsecsElapsed() + kTickNs;
            armTimer();
        }
    } else if (m_timer->isActive()) {
        m_timer->stop();
    }
}

void JogWheel::armTimer()
{
    // Each tick aims at its own slot of a 15.625 ms grid, so the rounding to
    // whole milliseconds never adds up. A wheel that fell behind (a slow
    // request held the thread) starts a fresh grid instead of catching up
    // with a burst of ticks.
    const qint64 now = m_clock.nsecsElapsed();
    if (m_nextTickNs <= now)
        m_nextTickNs = now + kTickNs;
    const qint64 waitMs = (m_nextTickNs - now + kNsPerMs - 1) / kNsPerMs;
    m_timer->start(static_cast<int>(waitMs));
}

void JogWheel::onTimer()
{
    // Armed for the next slot before the tick runs: the tick may wait for a
    // reply, and stops the timer itself when nothing is left to do.
    m_nextTickNs += kTickNs;
    armTimer();
    guardedInput([this] {
        if (m_model.isDragging() && !canStillBeReleased())
            m_model.cancelPress();
        m_model.timerTick();
    });
}

bool JogWheel::canStillBeReleased() const
{
    // Qt follows the buttons wherever they are released.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        return false;
    // Whatever opened in front of us takes the release: a modal window, a
    // popup, or a widget that grabbed the mouse.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window())
        return false;
    const QWidget *popup = QApplication::activePopupWidget();
    if (popup && popup != window())
        return false;
    const QWidget *grabber = QWidget::mouseGrabber();
    return !grabber || grabber == this;
}

bool JogWheel::insideVertically(const QPointF &pos) const
{
    return pos.y() >= 0 && pos.y() < height();
}

void JogWheel::resizeEvent(QResizeEvent *event)
{
    m_model.setWidth(width());
    QWidget::resizeEvent(event);
}

void JogWheel::pressAt(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int x = column(event->position().x());
    const qint64 now = tick();
    guardedInput([&] { m_model.press(x, now); });
    event->accept();
}

void JogWheel::mousePressEvent(QMouseEvent *event)
{
    pressAt(event);
}

void JogWheel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    pressAt(event);
}

void JogWheel::mouseMoveEvent(QMouseEvent *event)
{
    const int x = column(event->position().x());
    const bool inside = insideVertically(event->position());
    const bool buttonHeld = event->buttons() != Qt::NoButton;
    const qint64 now = tick();
    guardedInput([&] { m_model.move(x, inside, now, buttonHeld); });
    event->accept();
}

void JogWheel::mouseReleaseEvent(QMouseEvent *event)
{
    const int x = column(event->position().x());
    const bool inside = insideVertically(event->position());
    const qint64 now = tick();
    guardedInput([&] { m_model.release(x, inside, now); });
    event->accept();
}

void JogWheel::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Fine-grained wheels send parts of a notch; a turn back starts afresh.
    if ((delta > 0) != (m_wheelRemainder > 0))
        m_wheelRemainder = 0;
    const long long total = static_cast<long long>(m_wheelRemainder) + delta;
    const long long notches = std::clamp<long long>(total / kNotchDelta, -kMaxNotchesPerEvent, kMaxNotchesPerEvent);
    m_wheelRemainder = static_cast<int>(total % kNotchDelta);
    if (notches != 0) {
        guardedInput([&] {
            for (long long i = 0; i < std::llabs(notches); ++i)
                m_model.wheelNotch(notches > 0);
        });
    }
    event->accept();
}

void JogWheel::keyPressEvent(QKeyEvent *event)
{
    const JogWheelModel::Key key = modelKey(event->key());
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if (!JogWheelModel::takesKey(key, alt)) {
        // The arrows alone move the focus between the wheels: leave them to the window.
        event->ignore();
        return;
    }
    event->accept();
    guardedInput([&] { m_model.key(key, alt); });
}

void JogWheel::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void JogWheel::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void JogWheel::hideEvent(QHideEvent *event)
{
    // Hidden (its window too, minimised included), the wheel gets no release.
    if (m_model.isDragging()) {
        const Look before = look();
        m_model.cancelPress();
        afterInput(before);
    }
    QWidget::hideEvent(event);
}

void JogWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const ModeColors &mc = m_colors[m_model.mode()];
    const bool longPress = m_model.longPressReached();

    // The strip: a rounded body lit from above; a reached long press lights it up.
    const QColor base = longPress ? mc.color.lighter(160) : mc.color;
    QLinearGradient body(area.topLeft(), area.bottomLeft());
    body.setColorAt(0.0, base.lighter(140));
    body.setColorAt(0.5, base);
    body.setColorAt(1.0, base.darker(150));
    painter.fillRect(rect(), palette().window());
    QPainterPath outline;
    outline.addRoundedRect(area, 3, 3);
    painter.fillPath(outline, body);
    painter.setClipPath(outline);

    // The travel of the cue modes, centred on the rest point.
    const int centre = width() / 2;
    const int position = m_model.limitedPosition();
    if (m_model.mode() != wmContinuous) {
        const int l = m_model.limit();
        painter.fillRect(QRectF(centre - l, area.top(), 2.0 * l + 1, area.height()), colors::travel);
    }

    // Grip marks that travel with the position.
    const int spacing = m_model.gripSpacing();
    const int size = m_model.gripSize();
    if (spacing > 0 && size > 0) {
        int offset = position % spacing;
        if (offset < 0)
            offset += spacing;
        const qreal top = area.top() + 3;
        const qreal bottom = area.bottom() - 3;
        for (int x = offset - spacing; x < width(); x += spacing) {
            QLinearGradient grip(QPointF(x, 0), QPointF(x + size, 0));
            grip.setColorAt(0.0, colors::gripLight);
            grip.setColorAt(1.0, colors::gripDark);
            painter.fillRect(QRectF(x, top, size, bottom - top), grip);
        }
    }

    // The indicator: where the wheel stands against its rest point.
    const int marker = m_model.mode() == wmContinuous ? centre : centre + position;
    painter.fillRect(QRectF(marker - 1, area.top(), 3, area.height()), mc.indicator);

    painter.setClipping(false);
    painter.setPen(QPen(longPress ? mc.indicator : colors::frame, longPress ? 2.0 : 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    if (hasFocus()) {
        QPen pen(colors::focusFrame, 1.0, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), 2, 2);
    }
}
