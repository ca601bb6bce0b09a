#pragma once

#include "xsession.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

// The main() of a test that needs a real window system: its own X server
// (and window manager) first, since the application connects to it once,
// when it is made. `current` points at the session while the tests run.
template<typename Test>
int runUnderXSession(XSession::WindowManager windowManager, XSession *&current, int argc, char **argv)
{
    XSession x;
    if (!x.start(windowManager)) {
        std::fprintf(stderr, "%s\n", qPrintable(x.errorString()));
        return 1;
    }
    x.exportEnvironment();
    current = &x;
    int result = 0;
    {
        QApplication app(argc, argv);
        Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    current = nullptr;
    return result;
}
