#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
