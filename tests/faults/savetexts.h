#pragma once

#include "objecttext.h"

#include <QString>
#include <QStringList>

// Two object texts as the settings storage writes them for the main window:
// a short host (13 lines) and a long one (15 lines), so that a mixture of the
// two can never pass for either.
inline QStringList savedText(bool longHost)
{
    ObjectTextWriter writer;
    writer.beginObject(QStringLiteral("fVeltrano"), QStringLiteral("TfVeltrano"));
    writer.writeInteger(QStringLiteral("Left"), longHost ? -40 : 316);
    writer.writeInteger(QStringLiteral("Top"), longHost ? 700 : 124);
    writer.beginObject(QStringLiteral("AdvToolBarPager1"), QStringLiteral("TAdvToolBarPager"));
    writer.beginObject(QStringLiteral("AdvToolBarPager12"), QStringLiteral("TAdvPage"));
    writer.beginObject(QStringLiteral("AdvToolBar1"), QStringLiteral("TAdvToolBar"));
    writer.beginObject(QStringLiteral("leHost"), QStringLiteral("TAdvEdit"));
    writer.writeString(QStringLiteral("Text"),
                       longHost ? QStringLiteral("player-%1.example").arg(QString(60, QLatin1Char('x')))
                                : QStringLiteral("127.0.0.1"));
    for (int level = 0; level < 5; ++level)
        writer.endObject();
    return writer.lines();
}
