#pragma once

#include "exception.h"

#include <QString>

#include <functional>

// The message of the failure that `f` raises; "" when it raises none.
inline QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}
