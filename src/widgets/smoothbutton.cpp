/*
 * Draws the rounded button and ties it to an action. setAction keeps one connection to the
 * action's changed signal and mirrors only its enabled state, and a release over the button
 * triggers the action. Painting reads the colours through colorsFor at each paint, so the face
 * follows the pager's preset unless setColor gave a valid colour.
 */
#include "smoothbutton.h"

#include "officestyle.h"

#include <QAction>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>


SmoothButton::SmoothButton(QWidget *parent)
    : PressableWidget(parent)
{
}

void SmoothButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateGeometry();
    update();
}

void SmoothButton::setBevelColor(const QColor &color)
{
    if (color == m_bevelColor)
        return;
    m_bevelColor = color;
    update();
}

void SmoothButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SmoothButton::setAction(QAction *action)
{
    if (action == m_action)
        return;
    // Dropping the old connection first keeps a former action's changes from setting this button's
    // enabled state.
    disconnect(m_actionChanged);
    m_action = action;
    if (action)
        m_actionChanged = connect(action, &QAction::changed, this, &SmoothButton::followAction);
    // Run at once so the enabled state matches the new action; with no action the button is
    // enabled.
    followAction();
}

void SmoothButton::followAction()
{
    // m_action is a QPointer, so once the action is deleted it reads null and the button becomes
    // enabled.
    setEnabled(!m_action || m_action->isEnabled());
}

QSize SmoothButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a caption 60 pixels wide in a font 16 pixels high hints 80 by 26.
    return QSize(metrics.horizontalAdvance(m_caption) + 20, metrics.height() + 10);
}

void SmoothButton::released(bool inside)
{
    if (inside && m_action)
        m_action->trigger();
}

void SmoothButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const bool pushed = looksPushed();
    // Example: an 80 by 26 button gives a radius of 10.4, so its short ends are nearly round.
    const qreal radius = std::min(height(), width()) / 2.5;
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // Bevel: a ring in the bevel colour around the face.
    QLinearGradient bevel(outer.topLeft(), outer.bottomLeft());
    bevel.setColorAt(0, m_bevelColor.lighter(115));
    bevel.setColorAt(1, m_bevelColor.darker(125));
    painter.setPen(QPen(m_bevelColor.darker(160), 1));
    painter.setBrush(bevel);
    painter.drawRoundedRect(outer, radius, radius);

    const OfficeStyler::Colors &colors = OfficeStyler::colorsFor(this);
    QColor face = m_color.isValid() ? m_color : colors.smoothButtonFace;
    // Disabled wins over pushed, so a disabled button is only darkened by ten percent.
    if (!isEnabled())
        face = face.darker(110);
    else if (pushed)
        face = face.darker(118);
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    if (isHot() && isEnabled() && !pushed) {
        // Under the mouse the face lights up in the same glow as every other button.
        const OfficeStyle::Face &hot = colors.glowHot;
        fill.setColorAt(0, hot.top);
        fill.setColorAt(0.5, hot.bottom.lighter(108));
        fill.setColorAt(1, hot.bottom);
    } else {
        // A pushed face reverses the gradient, darker at the top and lighter at the bottom, to
        // look sunken.
        fill.setColorAt(0, pushed ? face.darker(108) : face.lighter(112));
        fill.setColorAt(0.5, face);
        fill.setColorAt(1, pushed ? face.lighter(106) : face.darker(108));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The floor of 1 keeps the inner corners rounded when the button is small.
    const qreal innerRadius = std::max<qreal>(1, radius - 2);
    painter.drawRoundedRect(inner, innerRadius, innerRadius);

    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::WindowText));
    // The caption shifts one pixel down and right while pushed.
    const QRect textRect = pushed ? rect().translated(1, 1) : rect();
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}
