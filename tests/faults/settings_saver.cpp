// Saves the main window's settings over and over, the way the settings
// storage writes them, until it is killed. Says "ready" once the first save
// is complete.
//
// usage: settings_saver <settings file>

#include "exception.h"
#include "inipropstorageman.h"
#include "savetexts.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_saver <settings file>\n");
        return 2;
    }
    IniPropStorageMan manager;
    manager.setIniFileName(argv[1]);
    const QStringList texts[2] = {savedText(false), savedText(true)};
    try {
        for (unsigned long n = 0;; ++n) {
            manager.writeLines(QStringLiteral("TfVeltrano"), texts[n % 2]);
            if (n == 0) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
