#pragma once

#include "application.h"

#include <QStringList>

#include <exception>

// Collects what would have gone to the modal error box, so tests never block.
class ErrorCollector final
{
public:
    ErrorCollector()
    {
        Application::setErrorBox([this](const QString &title, const QString &text) {
            titles.append(title);
            messages.append(text);
        });
    }
    ~ErrorCollector() { Application::setErrorBox({}); }
    ErrorCollector(const ErrorCollector &) = delete;
    ErrorCollector &operator=(const ErrorCollector &) = delete;

    // What the window hands its wheels and its settings storage: a failure
    // they caught goes through the exception boundary to the (collected) box.
    static void report(std::exception_ptr failure)
    {
        Application::guard([&failure] { std::rethrow_exception(failure); });
    }

    QStringList takeAll()
    {
        QStringList out = messages;
        messages.clear();
        titles.clear();
        return out;
    }

    QStringList titles;
    QStringList messages;
};
