/*
 * Paints a tool bar: a rounded gradient body, a caption strip along its bottom edge and an
 * optional corner indicator, all in the colours of the pager's preset read at each paint. The
 * geometry helpers derive from the current size, so the strip, the indicator and the text area
 * follow every resize. The setters repaint only the strip.
 */
#include "toolbar.h"

#include "officestyle.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ToolBar::ToolBar(QWidget *parent)
    : QWidget(parent)
{
}

void ToolBar::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // Only the strip repaints, because the caption is drawn nowhere else.
    update(captionRect());
}

void ToolBar::setShowOptionIndicator(bool show)
{
    if (show == m_showOptionIndicator)
        return;
    m_showOptionIndicator = show;
    update(captionRect());
}

QRect ToolBar::captionRect() const
{
    // Example: a bar 200 by 80 gives a strip at (1, 63), 198 wide and 16 high, one pixel inside
    // the frame on the left, right and bottom.
    return QRect(1, height() - CaptionHeight - 1, width() - 2, CaptionHeight);
}

QRect ToolBar::optionIndicatorRect() const
{
    if (!m_showOptionIndicator)
        return {};
    const QRect caption = captionRect();
    // With that strip, right() is 198, so the indicator spans x 186 to 196 and y 66 to 76.
    return QRect(caption.right() - 12, caption.top() + 3, 11, caption.height() - 5);
}

QRect ToolBar::captionTextRect() const
{
    const QRect caption = captionRect();
    if (!m_showOptionIndicator)
        return caption.adjusted(2, 0, -2, 0);
    // Continuing the example, clear is 198 - 186 + 3 = 15, trimmed from both sides so the centred
    // text is not pulled left of the strip's centre.
    const int clear = caption.right() - optionIndicatorRect().left() + 3;
    return caption.adjusted(clear, 0, -clear, 0);
}

QString ToolBar::displayText(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) {
            out.append(caption.at(i));
            continue;
        }
        // A lone "&", including a trailing one, is dropped, and "&&" yields one "&" and skips its
        // partner. For example, "a&&&b" shows "a&b".
        if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
            out.append(QLatin1Char('&'));
            ++i;
        }
    }
    return out;
}

void ToolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const OfficeStyler::Colors &colors = OfficeStyler::colorsFor(this);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, colors.toolBarBackgroundTop);
    fill.setColorAt(1, colors.toolBarBackgroundBottom);
    painter.setPen(colors.toolBarBorder);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, 3, 3);

    // Caption strip along the bottom edge, rounded like the frame below.
    const QRectF strip = QRectF(captionRect());
    QPainterPath stripPath;
    stripPath.addRoundedRect(strip, 2, 2);
    painter.fillPath(stripPath, colors.toolBarCaptionBackground);

    painter.setPen(colors.toolBarCaptionText);
    painter.drawText(captionTextRect(), Qt::AlignCenter | Qt::TextSingleLine, displayText(m_caption));

    if (m_showOptionIndicator) {
        const QRectF r = QRectF(optionIndicatorRect());
        painter.setPen(QPen(colors.toolBarCaptionText, 1));
        painter.setBrush(colors.toolBarCaptionText);
        // A small corner arrow pointing down-right.
        const QPointF c = r.center();
        // The two strokes form a bracket along the top and left edges; the filled triangle in the
        // bottom-right corner and the diagonal from the centre toward it make the arrow.
        painter.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.right() - 2, r.top() + 1));
        painter.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.left() + 1, r.bottom() - 2));
        QPainterPath arrow;
        arrow.moveTo(r.right(), r.bottom());
        arrow.lineTo(r.right() - 4, r.bottom());
        arrow.lineTo(r.right(), r.bottom() - 4);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        painter.drawLine(QPointF(c.x() - 1, c.y() - 1), QPointF(r.right() - 1, r.bottom() - 1));
    }
}

void ToolBar::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the bar itself, the option indicator included, do nothing;
    // they stop here rather than reach the page or the pager.
    event->accept();
}
