#include "toolbarform.h"
#include "windowmanager.h"

#include <QApplication>
#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Elsewhere (the offscreen platform, say) a window mask only draws a warning,
// and the window stays a rectangle with the outline inside its corners.
bool windowSystemShapesWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows")
           || platform == QLatin1String("cocoa");
}

// The shift that brings [start, start + length) within [areaStart,
// areaStart + areaLength), or its start to areaStart when it is longer.
qint64 shiftInto(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength)
{
    if (length > areaLength || start < areaStart)
        return areaStart - start;
    if (start + length > areaStart + areaLength)
        return areaStart + areaLength - (start + length);
    return 0;
}

} // namespace

// Drawn over everything else in the window, and never in the way of the mouse.
class ToolBarForm::Outline final : public QWidget
{
public:
    explicit Outline(ToolBarForm *form)
        : QWidget(form)
        , m_form(form)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(m_form->outlineColor(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ToolBarForm::outlinePath(size()));
    }

private:
    ToolBarForm *m_form;
};

ToolBarForm::ToolBarForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_outline = new Outline(this);
    setMinimumSize(MinimumWidth, MinimumHeight);
    // Presses at the edges must be seen before whatever control lies there
    // takes them, and hovering must be seen over controls that do not track
    // the mouse: only the application's filter sees both.
    qApp->installEventFilter(this);
}

ToolBarForm::~ToolBarForm()
{
    qApp->removeEventFilter(this);
}

ToolBarPager *ToolBarForm::toolBarPager() const
{
    return findChild<ToolBarPager *>(QString(), Qt::FindDirectChildrenOnly);
}

QColor ToolBarForm::outlineColor() const
{
    const ToolBarPager *pager = toolBarPager();
    return pager ? pager->colors().captionText : OfficeStyler::colorsOf(OfficeStyler::bsOffice2007Luna).captionText;
}

QColor ToolBarForm::backgroundColor() const
{
    // The colour the pager ends in below its pages, so a window taller than
    // the pager, or one with the pager folded, carries on seamlessly.
    const ToolBarPager *pager = toolBarPager();
    return pager ? pager->colors().captionBarBottom
                 : OfficeStyler::colorsOf(OfficeStyler::bsOffice2007Luna).captionBarBottom;
}

QPainterPath ToolBarForm::outlinePath(const QSize &size)
{
    // Centred on the outermost pixels, so that straight stretches are crisp.
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), OutlineRadius, OutlineRadius);
    return path;
}

Qt::Edges ToolBarForm::resizeEdgesAt(const QPoint &pos) const
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    if (!rect().contains(pos))
        return {};
    const int w = width();
    const int h = height();
    Qt::Edges edges;
    if (pos.x() < EdgeMargin)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= w - EdgeMargin)
        edges |= Qt::RightEdge;
    if (pos.y() < EdgeMargin)
        edges |= Qt::TopEdge;
    else if (pos.y() >= h - EdgeMargin)
        edges |= Qt::BottomEdge;
    if (!edges)
        return {};
    // Within a corner zone a press takes both edges of that corner.
    const bool nearLeft = pos.x() < CornerZone;
    const bool nearRight = pos.x() >= w - CornerZone;
    const bool nearTop = pos.y() < CornerZone;
    const bool nearBottom = pos.y() >= h - CornerZone;
    if ((nearLeft || nearRight) && (nearTop || nearBottom)) {
        edges = {};
        edges |= nearLeft ? Qt::LeftEdge : Qt::RightEdge;
        edges |= nearTop ? Qt::TopEdge : Qt::BottomEdge;
    }
    return edges;
}

bool ToolBarForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return false;
    return handleMouse(widget, static_cast<QMouseEvent *>(event));
}

bool ToolBarForm::handleMouse(QWidget *receiver, QMouseEvent *event)
{
    const QPointF local = event->position();
    const QPoint pos = receiver->mapTo(this, QPoint(static_cast<int>(std::floor(local.x())),
                                                    static_cast<int>(std::floor(local.y()))));
    const QPoint global = event->globalPosition().toPoint();

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton)
            return false;
        const Qt::Edges edges = resizeEdgesAt(pos);
        if (!edges)
            return false;
        // The resize starts once the pointer moves with the button held.
        m_resize.press(global, edges, event->timestamp());
        m_startGeometry = geometry();
        return true;
    }
    case QEvent::MouseMove:
        if (m_resize.isActive()) {
            // The window follows the pointer from here, unless the window
            // system has taken the resize over (see WindowDrag).
            if (m_resize.move(windowHandle(), global, event->buttons()))
                resizeFollowing(m_resize.delta());
            if (m_resize.isActive())
                return true;
        }
        if (event->buttons() == Qt::NoButton)
            showResizeCursor(resizeEdgesAt(pos));
        return false;
    case QEvent::MouseButtonRelease:
        if (m_resize.isActive() && event->button() == Qt::LeftButton) {
            if (m_resize.release(global))
                resizeFollowing(m_resize.delta());
            showResizeCursor(resizeEdgesAt(pos));
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ToolBarForm::resizeFollowing(const QPoint &d)
{
    const Qt::Edges edges = m_resize.edges();
    const int minW = std::max(minimumWidth(), 1);
    const int minH = std::max(minimumHeight(), 1);
    QRect g = m_startGeometry;
    if (edges & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() - minW + 1));
    if (edges & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() + minW - 1));
    if (edges & Qt::TopEdge)
        g.setTop(std::min(g.top() + d.y(), g.bottom() - minH + 1));
    if (edges & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() + minH - 1));
    setGeometry(g);
}

void ToolBarForm::showResizeCursor(Qt::Edges edges)
{
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void ToolBarForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void ToolBarForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (ToolBarPager *pager = toolBarPager())
        pager->resize(width(), pager->height());
    m_outline->setGeometry(rect());
    if (windowSystemShapesWindows())
        setMask(shape());
}

QRegion ToolBarForm::shape() const
{
    QPainterPath path;
    // Half a pixel beyond the outline's own path, so its antialiased edge stays.
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())).adjusted(-0.5, -0.5, 0.5, 0.5), OutlineRadius + 0.5,
                        OutlineRadius + 0.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ToolBarForm::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // The outline stays on top of every control added later.
    if (event->added() && m_outline && event->child() != m_outline && event->child()->isWidgetType())
        m_outline->raise();
}

void ToolBarForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & ~Qt::WindowActive) != Qt::WindowNoState) {
        m_resize.cancel();
        showResizeCursor({});
    }
}

QRect ToolBarForm::captionBarRect() const
{
    const ToolBarPager *pager = toolBarPager();
    if (!pager)
        return QRect(0, 0, width(), ToolBarPager::CaptionHeight);
    return QRect(pager->pos(), QSize(pager->width(), ToolBarPager::CaptionHeight));
}

QRect ToolBarForm::captionGripRect() const
{
    QRect grip = captionBarRect();
    if (const ToolBarPager *pager = toolBarPager())
        grip.setRight(pager->pos().x() + pager->captionButtonRect(ToolBarPager::cbMinimize).left() - 1);
    return grip.isEmpty() ? captionBarRect() : grip;
}

QPoint ToolBarForm::reachablePosition(const QPoint &pos, const QRect &captionBar, const QRect &grip,
                                      const QList<QRect> &areas)
{
    const QRect held = grip.translated(pos);
    for (const QRect &area : areas) {
        const QRect piece = held & area;
        if (!piece.isEmpty() && piece.width() >= std::min({GripWidth, grip.width(), area.width()})
            && piece.height() >= std::min({GripHeight, grip.height(), area.height()}))
            return pos;
    }
    // 64-bit: a far position and a far area may lie more than an int apart.
    std::optional<QPoint> best;
    qint64 bestDistance = 0;
    const qint64 left = qint64(pos.x()) + captionBar.x();
    const qint64 top = qint64(pos.y()) + captionBar.y();
    for (const QRect &area : areas) {
        if (area.isEmpty())
            continue;
        const qint64 dx = shiftInto(left, captionBar.width(), area.x(), area.width());
        const qint64 dy = shiftInto(top, captionBar.height(), area.y(), area.height());
        const qint64 distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = QPoint(static_cast<int>(pos.x() + dx), static_cast<int>(pos.y() + dy));
            bestDistance = distance;
        }
    }
    return best.value_or(pos);
}

void ToolBarForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window system showing the window again (after a minimise, say)
    // places nothing; a maximised window has no caption bar to lose.
    if (event->spontaneous() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const QPoint target = reachablePosition(pos(), captionBarRect(), captionGripRect(), areas);
    if (target != pos())
        move(target);
}

void ToolBarForm::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_resize.isActive())
        showResizeCursor({});
}

bool ToolBarForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Qt handles the event after this, and what it learnt of the window's
    // place before reaches the window only after the events at hand: the
    // check waits for both.
    if (isMapNotification(eventType, message, this))
        QTimer::singleShot(0, this, &ToolBarForm::takeWindowSystemPosition);
    return QWidget::nativeEvent(eventType, message, result);
}

void ToolBarForm::takeWindowSystemPosition()
{
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const std::optional<QPoint> actual = windowSystemPosition(this);
    if (!actual || *actual == geometry().topLeft())
        return;
    // A move to where the window already stands changes nothing on the
    // screen; Qt records it, and the window manager confirms it.
    move(*actual - (geometry().topLeft() - pos()));
}
