#pragma once

#include "Main.h"
#include "errorcollector.h"
#include "fakeserver.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <memory>

// Each form test binary lives in a folder of its own, so the settings file
// beside it belongs to that test alone.
inline QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Veltrano.ini");
}

inline void removeSettings()
{
    QFile::remove(settingsPath());
}

inline void writeRawSettings(const QByteArray &bytes)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the settings file");
    file.write(bytes);
}

// A settings file as the program writes it, for a plain ASCII host.
inline void writeSettings(const QString &host, int left = 316, int top = 124)
{
    writeRawSettings(settingsFileBytes(host, left, top));
}

inline QByteArray readSettings()
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The requests that the start-up refresh sends for a given volume, the echo included.
inline QList<QByteArray> refreshRequests(int volume)
{
    return {"CommandUser=0,251", "CommandUser=0,250", "CommandUser=-666,122",
            "CommandUser=" + QByteArray::number(volume) + ",122"};
}

// A started form connected to a fresh fake server, its start-up traffic cleared.
struct ConnectedForm
{
    ErrorCollector errors;
    FakeServer server;
    std::unique_ptr<TfVeltrano> form;

    explicit ConnectedForm(bool repeat = false, bool shuffle = false, int volume = 100)
    {
        server.setPlayerState(repeat, shuffle, volume);
        if (!server.listen())
            qFatal("fake server cannot listen");
        writeSettings(FakeServer::testAddress());
        form = std::make_unique<TfVeltrano>();
        form->show();
    }
    ~ConnectedForm()
    {
        form.reset();
        removeSettings();
    }
};
