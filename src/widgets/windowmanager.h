#pragma once

// Whether a window manager runs that can minimise, restore and stack the
// program's windows. On X11 one runs when it has announced itself the
// standard way (EWMH: the root window's _NET_SUPPORTING_WM_CHECK names a
// window whose own _NET_SUPPORTING_WM_CHECK names itself); the platforms
// that draw windows straight to a screen or to memory (offscreen, eglfs,
// linuxfb, ...) have none; every other desktop platform has one. Asked
// anew on every call: a window manager may start or end at any time.
bool windowManagerRunning();
