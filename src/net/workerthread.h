#pragma once

#include "exception.h"

#include <QString>

#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

// Starts a short-lived worker of the client, or fails with the message a
// connect gives when the system cannot start one.
template<typename Function, typename... Args>
std::thread startWorkerThread(Function &&function, Args &&...args)
{
    try {
        return std::thread(std::forward<Function>(function), std::forward<Args>(args)...);
    } catch (const std::system_error &e) {
        throw EConnectionError(
            QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(std::strerror(e.code().value()))));
    }
}
