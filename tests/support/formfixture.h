#pragma once

#include "Main.h"
#include "errorcollector.h"
#include "fakeserver.h"
#include "glowbutton.h"
#include "jogwheel.h"
#include "settingsfile.h"
#include "toolbarpager.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTest>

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

// Clicks Connect (or Disconnect) as the user does: on its settings page.
inline void clickConnect(TfVeltrano &form)
{
    form.AdvToolBarPager1->setActivePage(form.AdvToolBarPager12);
    QTest::mouseClick(form.bConnect, Qt::LeftButton);
}

// A started form connected to a fresh fake server, shown and active as the
// user's window is when they click it.
struct ConnectedForm
{
    ErrorCollector errors;
    FakeServer server;
    std::unique_ptr<TfVeltrano> form;
    // The wheels' clock (their tick count), moved only by the test: whether
    // a press and its release fall in the same tick must not be left to the
    // machine's speed. Glides still run on the wheels' real timer.
    qint64 ticks = 1000;

    explicit ConnectedForm(bool repeat = false, bool shuffle = false, int volume = 100)
    {
        server.setPlayerState(repeat, shuffle, volume);
        if (!server.listen())
            qFatal("fake server cannot listen");
        writeSettings(FakeServer::testAddress());
        form = std::make_unique<TfVeltrano>();
        for (JogWheel *wheel : {form->JogTracking, form->JogVolume})
            wheel->setTickSource([this] { return ticks; });
        form->show();
        // Activation comes from the platform after the show, some time later:
        // until then a click cannot give a wheel the keyboard focus, and a
        // late activation would repaint and move the focus mid-test. A failed
        // wait fails the running test (QVERIFY returns from the constructor).
        form->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(form.get()), "the form's window never became active");
    }
    ~ConnectedForm()
    {
        form.reset();
        removeSettings();
    }
};
