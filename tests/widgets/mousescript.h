#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Plays a short script of mouse events on a widget, one letter per event,
// so the tables of button tests read as what the user does:
//   P  left press in the middle        R  left release in the middle
//   D  left double-click press (the second press of a double click)
//   E  left release on the last pixel (width - 1, height - 1)
//   O  left release one pixel right of the widget
//   U  left release one pixel below the widget
//   L  left release one pixel left of the widget
//   p/r  right press/release          m/n  middle press/release
inline void playMouseScript(QWidget *widget, const QString &script)
{
    const QPoint middle = widget->rect().center();
    const int w = widget->width();
    const int h = widget->height();
    for (const QChar c : script) {
        switch (c.toLatin1()) {
        case 'P': QTest::mousePress(widget, Qt::LeftButton, {}, middle); break;
        case 'R': QTest::mouseRelease(widget, Qt::LeftButton, {}, middle); break;
        case 'D': QTest::mouseDClick(widget, Qt::LeftButton, {}, middle); break;
        case 'E': QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(w - 1, h - 1)); break;
        case 'O': QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(w, h / 2)); break;
        case 'U': QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(w / 2, h)); break;
        case 'L': QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(-1, h / 2)); break;
        case 'p': QTest::mousePress(widget, Qt::RightButton, {}, middle); break;
        case 'r': QTest::mouseRelease(widget, Qt::RightButton, {}, middle); break;
        case 'm': QTest::mousePress(widget, Qt::MiddleButton, {}, middle); break;
        case 'n': QTest::mouseRelease(widget, Qt::MiddleButton, {}, middle); break;
        default: QFAIL(qPrintable(QStringLiteral("unknown script letter %1").arg(c)));
        }
    }
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
