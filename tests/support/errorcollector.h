#pragma once

#include "application.h"

#include <QStringList>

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
