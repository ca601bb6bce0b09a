#pragma once

// The end of the desktop session (SIGTERM, SIGINT, SIGHUP), seen two ways:
// a descriptor that the event loop watches, and a wake-up for a socket call
// that blocks the user-interface thread, so that a slow or silent server can
// never hold the program past the end of the session.
namespace SessionEnd {

// Installs the signal handlers (once) and returns the read end of a pipe that
// receives a byte per signal; -1 when the pipe cannot be made.
int install();

// Ends the session from within the program (the desktop's session manager
// asks for it), just as a signal does: the descriptor receives a byte and a
// waiting socket call wakes up. Needs install() first.
void end();

// True once the session has ended (a signal, or end()); it stays true.
bool ended();

// Marks `fd` as the socket a blocking call is about to wait on: a signal from
// now on shuts it down, which wakes the call. False, with nothing marked, when
// the session has already ended: then do not wait at all.
bool beginWait(int fd);
// Unmarks it; after this no signal touches the socket, so it may be closed.
void endWait();

} // namespace SessionEnd
