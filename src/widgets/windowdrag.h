#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

class QWindow;

// A left-button drag that moves or resizes a window.
//
// The window manager is asked to take the drag over only once the pointer
// has moved with the button still held. Asked on the press itself, it would
// take a tap (a press and release in the same instant, as a touchpad sends
// them) for the start of a drag whose release it has missed, and leave the
// window following the pointer with no button held. A press and release
// without movement between them stay a click.
//
// Where the window manager declines, the drag follows the pointer itself:
// delta() is the way the pointer has gone since the press.
class WindowDrag final
{
public:
    // Asks the window manager to move (no edges) or resize (the edges given)
    // the window from where the pointer now is; true when it has taken over.
    using Request = std::function<bool(QWindow *window, Qt::Edges edges)>;

    // Where requests go; by default to the window manager through Qt. Tests
    // see them here. An empty function restores the default.
    static void setRequestHandler(Request handler);

    bool isPending() const { return m_state == Pending; }
    bool isFollowing() const { return m_state == Following; }
    bool isActive() const { return m_state != Idle; }
    Qt::Edges edges() const { return m_edges; }

    // A left press at globalPos: a move when edges is empty, else a resize.
    void press(const QPoint &globalPos, Qt::Edges edges = {});
    // A pointer move. Returns true when the caller follows the pointer itself
    // (the window manager declined); delta() then says by how much.
    bool move(QWindow *window, const QPoint &globalPos, Qt::MouseButtons buttons);
    void release() { m_state = Idle; }

    QPoint delta() const { return m_current - m_pressGlobal; }

private:
    enum State { Idle, Pending, Following, Handed };

    State m_state = Idle;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QPoint m_current;
};
