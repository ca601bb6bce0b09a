#pragma once

#include <QPoint>

#include <optional>

class QByteArray;
class QWidget;

// Whether a window manager runs that can minimise, restore and stack the
// program's windows. On X11 one runs when it has announced itself the
// standard way (EWMH: the root window's _NET_SUPPORTING_WM_CHECK names a
// window whose own _NET_SUPPORTING_WM_CHECK names itself); the platforms
// that draw windows straight to a screen or to memory (offscreen, eglfs,
// linuxfb, ...) have none; every other desktop platform has one. Asked
// anew on every call: a window manager may start or end at any time.
bool windowManagerRunning();

// Where the window system has a top-level window's own area (its frame not
// included), asked of the X server at the call; nothing where Qt does not run
// on X11 or the window has no native window yet. Qt's own record of it can
// be wrong: it takes the place of a moved window when it handles the X event,
// and a window manager may by then have put the window into a frame that it
// has not yet placed, and then place the frame without a word to the window.
std::optional<QPoint> windowSystemPosition(const QWidget *window);

// Whether a native event delivered to a window (QWidget::nativeEvent) says
// that the window system has just shown it (an X11 MapNotify): a window
// manager shows a window once it has framed and placed it.
bool isMapNotification(const QByteArray &eventType, const void *message, const QWidget *window);
