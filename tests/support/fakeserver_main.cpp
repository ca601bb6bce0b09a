// A stand-alone command server for trying the program by hand and for the
// smoke test: listens, answers like a player, logs every received byte, and
// ends on SIGTERM or SIGINT.
#include "fakeserver.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <pthread.h>

int main(int argc, char **argv)
{
    QString address = FakeServer::testAddress();
    int port = 2266;
    QString logPath;
    bool repeat = false;
    bool shuffle = false;
    int volume = 128;

    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--address") && hasValue) {
            address = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--port") && hasValue) {
            port = QString::fromLocal8Bit(argv[++i]).toInt();
        } else if (arg == QLatin1String("--log") && hasValue) {
            logPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--repeat")) {
            repeat = true;
        } else if (arg == QLatin1String("--shuffle")) {
            shuffle = true;
        } else if (arg == QLatin1String("--volume") && hasValue) {
            volume = QString::fromLocal8Bit(argv[++i]).toInt();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--address A] [--port P] [--log FILE] [--repeat] [--shuffle] [--volume V]\n",
                         argv[0]);
            return 2;
        }
    }

    // Block the ending signals before the server thread starts, so that it
    // inherits the mask and only sigwait below sees them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    FakeServer server;
    server.setPlayerState(repeat, shuffle, volume);
    if (!logPath.isEmpty())
        server.setLogFile(logPath);
    if (port < 0 || port > 65535 || !server.listen(address, quint16(port))) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", address.toLocal8Bit().constData(), port);
        return 1;
    }
    std::printf("listening on %s:%u\n", address.toLocal8Bit().constData(), unsigned(server.port()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&ending, &sig);
    server.close();
    return 0;
}
