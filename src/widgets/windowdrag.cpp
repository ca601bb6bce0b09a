#include "windowdrag.h"

#include <QWindow>

namespace {

bool askWindowManager(QWindow *window, Qt::Edges edges)
{
    if (!window)
        return false;
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

WindowDrag::Request &requestHandler()
{
    static WindowDrag::Request handler;
    return handler;
}

} // namespace

void WindowDrag::setRequestHandler(Request handler)
{
    requestHandler() = std::move(handler);
}

void WindowDrag::press(const QPoint &globalPos, Qt::Edges edges)
{
    m_state = Pending;
    m_edges = edges;
    m_pressGlobal = globalPos;
    m_current = globalPos;
}

bool WindowDrag::move(QWindow *window, const QPoint &globalPos, Qt::MouseButtons buttons)
{
    if (m_state == Idle)
        return false;
    if (!(buttons & Qt::LeftButton)) {
        // The release went elsewhere (the window manager had the drag, or
        // a grab took it): the drag is over.
        m_state = Idle;
        return false;
    }
    m_current = globalPos;
    switch (m_state) {
    case Pending: {
        if (globalPos == m_pressGlobal)
            return false;
        const Request &handler = requestHandler();
        const bool taken = handler ? handler(window, m_edges) : askWindowManager(window, m_edges);
        m_state = taken ? Handed : Following;
        return !taken;
    }
    case Following:
        return true;
    case Handed:
    case Idle:
        break;
    }
    return false;
}
