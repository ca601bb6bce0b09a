#pragma once

#include "toolbarpager.h"
#include "windowdrag.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

// A top-level window without a system frame, filled from its top by a
// tool-bar pager. It gives the window what a frame would give it:
//
// - its own background, and over everything in it an outline with corners
//   rounded by OutlineRadius pixels in the caption text colour of the pager's
//   styler, so the window's edge shows on any desktop and at any size, the
//   pager folded or the window taller than the pager;
// - its rounded shape: the corners outside the outline are no part of it;
// - resizing with the mouse in the normal state: a left drag from within
//   EdgeMargin pixels of an edge moves that edge, from within a CornerZone by
//   CornerZone square at a corner both of its edges, wherever in the window
//   the press lands (a press there is the window's, not the control's, and
//   one without movement before its release resizes nothing, see
//   WindowDrag); the cursor shows what a press there would do. The window
//   never gets smaller than MinimumWidth by MinimumHeight, where the pager's
//   caption bar with its buttons and a free part to move it by still shows;
// - a caption bar within reach: a window shown where no screen's available
//   area holds enough of its caption bar's free part to take hold of (a
//   GripWidth by GripHeight piece) is moved the least distance that puts its
//   whole caption bar on the nearest screen's available area. Where the bar
//   can be reached, the window stays exactly where it was put;
// - a true record of its place: once the window system has shown the window
//   (a window manager has framed and placed it), the window takes its
//   position from the window system where Qt's record differs, so what is
//   saved, and what a drag starts from, is where the window stands.
//
// The pager's width follows the window's.
class ToolBarForm : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolBarForm)

public:
    static constexpr int OutlineRadius = 18;
    static constexpr int EdgeMargin = 4;
    static constexpr int CornerZone = 20;
    static constexpr int MinimumWidth = 100;
    static constexpr int MinimumHeight = ToolBarPager::CaptionHeight;
    static constexpr int GripWidth = 40;
    static constexpr int GripHeight = 10;

    explicit ToolBarForm(QWidget *parent = nullptr);
    ~ToolBarForm() override;

    // The pager on the window: its first direct child of that class.
    ToolBarPager *toolBarPager() const;
    QColor outlineColor() const;
    QColor backgroundColor() const;

    // The window edges a left press at pos (window coordinates) moves; none
    // outside the normal state.
    Qt::Edges resizeEdgesAt(const QPoint &pos) const;

    // The window's outline for a given size, as it is stroked (a line one pixel wide).
    static QPainterPath outlinePath(const QSize &size);
    // What of the window the window system shows: the rounded rectangle
    // around the outline. Applied where the window system can shape windows.
    QRegion shape() const;

    // Where a window at pos goes so that its caption bar can be reached on
    // one of the areas: pos itself when some area holds a GripWidth by
    // GripHeight piece of grip (or all of grip or of the area, whichever is
    // smaller); otherwise pos moved the least distance that puts captionBar
    // wholly within the nearest area (its left part, when it is wider).
    // captionBar and grip are in window coordinates, pos and areas on the screen.
    static QPoint reachablePosition(const QPoint &pos, const QRect &captionBar, const QRect &grip,
                                    const QList<QRect> &areas);
    // The caption bar and its free part, where a press moves the window.
    QRect captionBarRect() const;
    QRect captionGripRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    class Outline;

    bool handleMouse(QWidget *receiver, QMouseEvent *event);
    void resizeFollowing(const QPoint &d);
    void showResizeCursor(Qt::Edges edges);
    void takeWindowSystemPosition();

    Outline *m_outline = nullptr;
    WindowDrag m_resize;
    Qt::Edges m_cursorEdges;
    QRect m_startGeometry;
};
