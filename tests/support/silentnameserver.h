#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

// A name server that never answers, as the only name service of this process
// and the programs it starts: a private mount namespace in which our own
// resolv.conf, hosts and nsswitch.conf stand over the system's, the resolver
// pointing at a UDP socket on this process's own loopback address that takes
// queries and answers none. Needs root; start() says why when it cannot.
class SilentNameServer final
{
public:
    // A name that only the name server could answer: the hosts file in
    // force holds nothing but localhost, and nsswitch asks dns alone.
    static QByteArray unknownName() { return QByteArrayLiteral("player.veltrano-test.invalid"); }

    SilentNameServer() = default;
    SilentNameServer(const SilentNameServer &) = delete;
    SilentNameServer &operator=(const SilentNameServer &) = delete;
    ~SilentNameServer()
    {
        for (const QString &target : mounted)
            ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
        if (fd >= 0)
            ::close(fd);
    }

    // Empty on success, else the reason it cannot run here.
    QString start(const QString &address)
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root, for a private mount namespace and the name server's port 53");
        if (!dir.isValid())
            return QStringLiteral("cannot create a temporary folder");

        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(53);
        if (fd < 0 || ::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1
            || ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
            return QStringLiteral("cannot listen on %1 port 53/udp: %2").arg(address, errnoText());

        // Only this process (and what it starts) sees the files below, and
        // nothing mounted here leaks back to the system.
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("unshare(CLONE_NEWNS) failed: %1").arg(errnoText());
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("cannot keep the mounts to this process: %1").arg(errnoText());

        // Two attempts of 30 seconds (the resolver's longest) per look-up.
        const QByteArray resolvConf = "nameserver " + address.toLatin1() + "\noptions timeout:30 attempts:2\n";
        const QByteArray hosts = "127.0.0.1 localhost\n::1 localhost\n";
        QByteArray nsswitch = "hosts: dns\n";
        QFile system(QStringLiteral("/etc/nsswitch.conf"));
        if (system.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : system.readAll().split('\n')) {
                if (!line.trimmed().startsWith("hosts:"))
                    nsswitch += line + '\n';
            }
        }
        for (const auto &[name, content] :
             {std::pair{QStringLiteral("resolv.conf"), resolvConf}, std::pair{QStringLiteral("hosts"), hosts},
              std::pair{QStringLiteral("nsswitch.conf"), nsswitch}}) {
            const QString ours = dir.filePath(name);
            const QString target = QStringLiteral("/etc/") + name;
            QFile file(ours);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return QStringLiteral("cannot write ") + ours;
            file.close();
            if (!QFile::exists(target))
                continue; // nothing there to answer in its place
            if (::mount(QFile::encodeName(ours).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                return QStringLiteral("cannot bind-mount over %1: %2").arg(target, errnoText());
            mounted << target;
        }
        if (!mounted.contains(QStringLiteral("/etc/resolv.conf")))
            return QStringLiteral("no /etc/resolv.conf to stand over");
        return QString();
    }

    // True once a query has come, waiting up to `ms` for the first.
    bool waitForQuery(int ms)
    {
        if (asked)
            return true;
        pollfd p{fd, POLLIN, 0};
        int rc;
        while ((rc = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
        }
        char packet[512];
        asked = rc > 0 && ::recv(fd, packet, sizeof packet, 0) > 0;
        return asked;
    }

private:
    static QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    QTemporaryDir dir;
    QStringList mounted;
    int fd = -1;
    bool asked = false;
};
