#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The object text the program stores for its window, one entry per line:
// the position, then the host box at its place in the tree with the lines
// given for it (its Text property, as the object text writes it).
inline QStringList settingsObjectLines(int left, int top, const QStringList &hostBoxLines)
{
    QStringList lines = {
        QStringLiteral("object fVeltrano: TfVeltrano"),
        QStringLiteral("  Left = %1").arg(left),
        QStringLiteral("  Top = %1").arg(top),
        QStringLiteral("  object AdvToolBarPager1: TAdvToolBarPager"),
        QStringLiteral("    object AdvToolBarPager12: TAdvPage"),
        QStringLiteral("      object AdvToolBar1: TAdvToolBar"),
        QStringLiteral("        object leHost: TAdvEdit"),
    };
    lines += hostBoxLines;
    lines += {QStringLiteral("        end"), QStringLiteral("      end"), QStringLiteral("    end"), QStringLiteral("  end"),
              QStringLiteral("end")};
    return lines;
}

// The settings section exactly as the program writes it, for a plain ASCII
// host (no quote or character that the object text would encode).
inline QByteArray settingsFileBytes(const QString &host, int left = 316, int top = 124)
{
    const QStringList lines = settingsObjectLines(left, top, {QStringLiteral("          Text = '%1'").arg(host)});
    QByteArray out = "[TfVeltrano]\r\n";
    for (int i = 0; i < lines.size(); ++i)
        out += "Line" + QByteArray::number(i) + "='" + lines[i].toLatin1() + "'\r\n";
    return out;
}

// A file's bytes, or "<unreadable>" when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the file hold exactly these bytes. A test cannot go on without its
// file, so a failure ends the run.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
