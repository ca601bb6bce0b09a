// Writes one key into an INI file and saves it, and says how it went, so that
// tests can make the save as another user.
//
// usage: ini_write <file> <section> <key> <value>
// Prints "written" or the failure's message.

#include "exception.h"
#include "inifile.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: ini_write <file> <section> <key> <value>\n");
        return 2;
    }
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    try {
        IniFile ini(argv[1]);
        ini.writeString(arg(2), arg(3), arg(4));
        ini.save();
        std::puts("written");
    } catch (const Exception &e) {
        std::puts(e.what());
    }
    return 0;
}
