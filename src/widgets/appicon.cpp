/*
 * Draws the program's emblem with QPainter onto a transparent square pixmap of the asked size, and
 * bundles four sizes into one QIcon so each size is drawn for itself rather than scaled.
 */
#include "appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QPixmap veltranoPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const qreal s = size;
    // Inset by half a pixel so the one-pixel border falls on whole pixels; at 16 pixels the tile
    // spans 0.5 to 15.5.
    const QRectF tile(0.5, 0.5, s - 1, s - 1);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0x4A, 0x8C, 0xE6));
    fill.setColorAt(1, QColor(0x16, 0x47, 0x9E));
    painter.setPen(QPen(QColor(0x0E, 0x30, 0x6E), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, s * 0.22, s * 0.22);

    // Play triangle, a little left of the centre to leave room for the wave.
    QPainterPath play;
    play.moveTo(s * 0.22, s * 0.24);
    play.lineTo(s * 0.58, s * 0.50);
    play.lineTo(s * 0.22, s * 0.76);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(play);

    // The wave: one arc at small sizes, two from 24 pixels up.
    QPen wave(Qt::white);
    // The pen grows with the size but never goes below 1.2: 16 pixels gives 1.2, 48 gives 3.
    wave.setWidthF(std::max(1.2, s / 16.0));
    wave.setCapStyle(Qt::RoundCap);
    painter.setPen(wave);
    painter.setBrush(Qt::NoBrush);
    const int arcs = size >= 24 ? 2 : 1;
    for (int i = 0; i < arcs; ++i) {
        const qreal r = s * (0.14 + 0.11 * i);
        const QPointF c(s * 0.56, s * 0.50);
        // Angles are in sixteenths of a degree, so the arc runs from -50 to +50 degrees and opens
        // to the right.
        painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
    }
    return pixmap;
}

QIcon veltranoIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(veltranoPixmap(size));
    return icon;
}
