#pragma once

#include <QByteArray>

// The running program's full path as the system names it, byte for byte: a
// folder named in any encoding (Latin-1 "caf\xE9", say) is kept as it is, so
// that files beside the program can be opened with it. Raises Exception when
// the system cannot tell.
QByteArray executablePath();
