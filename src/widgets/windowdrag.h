#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

class QWindow;

// A left-button drag that moves or resizes a window by the pointer's travel
// since the press.
//
// Where the program can place its own window (X11, with or without a window
// manager, and every other platform but Wayland), the drag follows the
// program's own mouse events: the window system sends every movement and the
// release to the window that took the press, so the drag ends with the
// button, whatever the timing of press, movement and release, and the point
// the user grabbed stays under the pointer (the geometry at the press plus
// the pointer's travel, both from global positions). Handing the drag to the
// window manager instead races with the release: one that reaches the
// server before the window manager has taken the pointer leaves the window
// following a pointer with no button held, and the window manager starts
// from where the pointer is when it takes over, not where it was pressed.
//
// On X11 the drag ends at the first release that the X server reports after
// the press, taken from the X events themselves as they come: where a window
// manager grabs clicks (to focus the window on a click) and lets them go
// on, a quick tap may be reported twice, the second time at the place the
// pointer has gone since, and Qt then delivers a movement there with the
// button still down, before that second release.
//
// Where the program cannot place its window (Wayland), the drag is handed to
// the compositor once the pointer has moved with the button still held; a
// press and release without movement between them stay a click.
class WindowDrag final
{
public:
    // Hands the drag to the window system: a move (no edges) or a resize
    // (the edges given); true when it has taken over.
    using Request = std::function<bool(QWindow *window, Qt::Edges edges)>;

    // Where hand-overs go; by default to the window system through Qt, where
    // the program cannot place its window. With a handler set, every drag is
    // handed to it (tests see them here). An empty function restores the
    // default.
    static void setRequestHandler(Request handler);

    WindowDrag();

    bool isActive() const { return m_state != Idle; }
    Qt::Edges edges() const { return m_edges; }

    // A left press at globalPos at the window system's time timestamp (the
    // event's): a move when edges is empty, else a resize.
    void press(const QPoint &globalPos, Qt::Edges edges = {}, quint64 timestamp = 0);
    // A pointer move. Returns true when the caller makes the window follow
    // the pointer; delta() then says by how much.
    bool move(QWindow *window, const QPoint &globalPos, Qt::MouseButtons buttons);
    // The left button's release at globalPos ends the drag. Returns true when
    // the caller makes the window follow the pointer a last time, to delta().
    bool release(const QPoint &globalPos);
    // Ends the drag where it stands.
    void cancel() { m_state = Idle; }

    QPoint delta() const { return m_current - m_pressGlobal; }

private:
    enum State { Idle, Pending, Following, Handed };

    // Where the window system has seen the left button go up since the
    // press, if it has.
    bool releasedSincePress(QPoint *globalPos) const;

    State m_state = Idle;
    quint64 m_pressTime = 0;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QPoint m_current;
};
