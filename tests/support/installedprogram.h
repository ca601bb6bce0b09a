#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QTemporaryDir>

// The built program (VELTRANO_BINARY) copied under `name` into a folder of
// its own, with `settings` as the settings file beside it, as a user would
// install it.
struct InstalledProgram
{
    QTemporaryDir dir;
    QString exe;
    QString iniPath;

    bool install(const QString &name, const QByteArray &settings)
    {
        exe = dir.filePath(name);
        iniPath = dir.filePath(QStringLiteral("Veltrano.ini"));
        QFile ini(iniPath);
        return dir.isValid() && QFile::copy(QStringLiteral(VELTRANO_BINARY), exe) && ini.open(QIODevice::WriteOnly)
               && ini.write(settings) == settings.size();
    }
    QByteArray savedSettings() const
    {
        QFile ini(iniPath);
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }
};
