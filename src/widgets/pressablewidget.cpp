/*
 * Turns raw mouse events into one held left press with a known end. A left press starts it and
 * calls pressed(), each move records whether the pointer is still over the widget, and the left
 * release ends it and calls released() with that answer. Hover is tracked alongside, and disabling
 * the widget mid-press ends the press through released(false). Subclasses read looksPushed() and
 * isHot() when they paint.
 */
#include "pressablewidget.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

bool insideClientArea(const QWidget *widget, const QMouseEvent *event)
{
    // x from 0 to width - 1, y from 0 to height - 1; a fraction past the
    // last pixel is outside.
    const QPointF p = event->position();
    // Flooring rather than a plain cast matters left of and above the widget: x = -0.5 floors to
    // -1, which is outside, while truncation would give 0, which is inside.
    return widget->rect().contains(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

} // namespace

PressableWidget::PressableWidget(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PressableWidget::press(QMouseEvent *event)
{
    // Accepted for every button, so no press reaches the parent; a second left press while one is
    // held is ignored.
    event->accept();
    if (event->button() != Qt::LeftButton || m_pressed)
        return;
    m_pressed = true;
    m_pressInside = true;
    pressed();
    update();
}

void PressableWidget::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void PressableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (doubleClickIsPress())
        press(event);
    else
        event->accept();
}

void PressableWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const bool inside = insideClientArea(this, event);
    if (inside != m_pressInside) {
        m_pressInside = inside;
        update();
    }
}

void PressableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_pressInside = false;
    update();
    // The state is cleared before released() runs, so a subclass that reacts to it already sees
    // the button unpressed.
    released(insideClientArea(this, event));
}

void PressableWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hot = true;
    update();
}

void PressableWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hot = false;
    update();
}

void PressableWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled button gets no release: drop a held press as if released outside.
        m_hot = false;
        if (m_pressed) {
            m_pressed = false;
            m_pressInside = false;
            released(false);
        }
        update();
    }
}
