/*
 * Implements the themed tool-bar button. PressableWidget reports presses and releases through
 * pressed and released, which keep m_down and the saved m_downBeforePress so that a release
 * outside the button can undo a check press. paintEvent picks one of four theme faces from the
 * down and hot states, then draws the body, the glow and the caption.
 */
#include "glowbutton.h"

#include "officestyle.h"

#include <QLinearGradient>
#include <QPainter>


GlowButton::GlowButton(QWidget *parent)
    : PressableWidget(parent)
{
}

void GlowButton::setButtonStyle(ButtonStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void GlowButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The caption sets the size hint, so layouts must ask for it again.
    updateGeometry();
    update();
}

void GlowButton::setDown(bool down)
{
    // What the program sets also wins over a press that is still held.
    m_downBeforePress = down;
    if (down == m_down)
        return;
    m_down = down;
    update();
}

QSize GlowButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_caption) + 16, metrics.height() + 10);
}

void GlowButton::pressed()
{
    m_downBeforePress = m_down;
    if (m_style == bsCheck)
        m_down = !m_down;
    // Show the new state now: a click handler may hold the thread for a while.
    repaint();
}

void GlowButton::released(bool inside)
{
    // Only a check button changes m_down on press, so for bsButton this puts back the value it
    // already held.
    if (!inside)
        m_down = m_downBeforePress;
    update();
    if (inside)
        Q_EMIT clicked();
}

bool GlowButton::looksDown() const
{
    if (m_style == bsCheck)
        return m_down;
    return looksPushed();
}

void GlowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const bool down = looksDown();
    const bool hot = isHot() && isEnabled();
    const OfficeStyler::Colors &colors = OfficeStyler::colorsFor(this);
    OfficeStyle::Face face = colors.glowNormal;
    if (down && hot)
        face = colors.glowDownHot;
    else if (down)
        face = colors.glowDown;
    else if (hot)
        face = colors.glowHot;

    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, face.top);
    // The top stays flat to just before the middle, then steps to a slightly lighter bottom
    // colour, giving a two-tone face.
    fill.setColorAt(0.45, face.top);
    fill.setColorAt(0.5, face.bottom.lighter(104));
    fill.setColorAt(1, face.bottom);
    painter.setPen(face.border);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, 3, 3);

    // The glow: a soft highlight along the upper half while hot or down.
    if (hot || down) {
        QLinearGradient glow(r.topLeft(), QPointF(r.left(), r.center().y()));
        glow.setColorAt(0, QColor(255, 255, 255, 150));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        // Cuts off the lower half and insets by a pixel, so the highlight stays inside the border.
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -r.height() / 2), 2, 2);
    }

    painter.setPen(isEnabled() ? colors.glowText : colors.glowTextDisabled);
    // The caption shifts down one pixel while down, so the press looks sunk.
    const QRect textRect = down ? rect().translated(0, 1) : rect();
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}
