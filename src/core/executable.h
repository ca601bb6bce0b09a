#pragma once

#include <QByteArray>

// The running program's full path as the system names it, byte for byte: a
// folder named in any encoding (Latin-1 "caf\xE9", say) is kept as it is, so
// that files beside the program can be opened with it. Where the system does
// not name it (no /proc), the path the program was started by stands in, as
// recorded by recordProgramStart(). Raises Exception when neither tells.
QByteArray executablePath();

// Keeps what the start tells of the program's place: the path it was started
// by (argv[0]) and the working folder of that moment, against which a
// relative one is read. Call it first thing in main(), before anything can
// change the working folder.
void recordProgramStart(const char *argv0);

// The program file that a start by `argv0` from the folder `cwd` ran, with
// every link resolved: `argv0` read against `cwd` when it holds a "/", else
// looked up in `searchPath` (PATH: folders separated by ":", an empty one
// meaning the working folder) as the shell does. Empty when no such file is
// there. All bytes, never decoded.
QByteArray programPathFromStart(const QByteArray &argv0, const QByteArray &cwd, const QByteArray &searchPath);
