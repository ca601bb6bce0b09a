/*
 * Checks the window's own drawing and mouse handling. The tests cover the rounded outline at
 * several sizes, resizing by dragging each edge and corner, that a tap asks the window manager for
 * no move or resize, that text fits at several desktop fonts, that hovering shows on every button,
 * that all themed controls take the form's styler colours, the order of the form's children, and
 * host text longer than a line edit's usual limit. The helpers render the window into an image
 * pre-filled with a marker colour, compare pixels within a tolerance, find the cursor a point
 * shows, and replay drags to whichever widget lies under the press. cleanup resets the settings
 * file, the application font and the WindowDrag request handler, so changes made by one test do
 * not leak into the next.
 */
#include "formfixture.h"

#include "glowbutton.h"
#include "labels.h"
#include "menuitem.h"
#include "officestyle.h"
#include "smoothbutton.h"
#include "toolbar.h"
#include "toolbarpage.h"
#include "toolbarpager.h"
#include "windowdrag.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// The fill colour for shot(). Any pixel inside the window's shape that still has this colour was
// never painted.
const QColor Unpainted(255, 0, 255);

// The window as it shows on the screen: what lies outside its shape keeps
// the colour the image was filled with.
QImage shot(QWidget &window)
{
    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Unpainted);
    window.render(&image);
    return image;
}

// True when the red, green and blue channels each differ by at most tolerance, so a tolerance of 0
// means an exact match. Alpha is ignored.
bool near(QRgb pixel, const QColor &color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
           && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// The cursor a widget shows: its own, else the nearest ancestor's.
Qt::CursorShape cursorAt(QWidget &window, const QPoint &pos)
{
    // childAt returns the deepest visible child at the point, or null; in that case the window
    // itself is used.
    QWidget *w = window.childAt(pos);
    if (!w)
        w = &window;
    for (; w; w = w->parentWidget()) {
        // WA_SetCursor is set only on widgets given a cursor of their own, so widgets that merely
        // inherit one are passed over. Without any, the arrow is Qt's default.
        if (w->testAttribute(Qt::WA_SetCursor))
            return w->cursor().shape();
    }
    return Qt::ArrowCursor;
}

// A real press, drag and release, sent to whatever lies under the mouse, as
// the window system would; the mouse stays put on the screen while the
// window changes under it.
void dragFrom(QWidget &window, const QPoint &pos, const QPoint &by)
{
    QWidget *target = window.childAt(pos);
    if (!target)
        target = &window;
    // The press point in the target's own coordinates. The destination is fixed on the screen, and
    // each later event maps it back through the target's current position, so it stays put on the
    // screen even after the window has moved or resized.
    const QPoint local = target->mapFrom(&window, pos);
    const QPoint to = target->mapToGlobal(local) + by;
    // QTest sends every event straight to the target, as the implicit mouse grab of a real press
    // would.
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, target->mapFromGlobal(to));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(to));
}

enum Zone { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Where in the window a user grabs each edge and corner.
QPoint grabPoint(Zone zone, const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    switch (zone) {
    case Left: return {0, h / 2};
    case Right: return {w - 1, h / 2};
    case Top: return {w / 2, 0};
    case Bottom: return {w / 2, h - 1};
    // The corner points sit a few pixels in from the very corner, because the rounded corners
    // leave the corner pixel outside the window's shape, as outline() checks.
    case TopLeft: return {2, 12};
    case TopRight: return {w - 12, 1};
    case BottomLeft: return {10, h - 2};
    case BottomRight: return {w - 2, h - 10};
    }
    // Reached only for a value outside the enum.
    return {};
}

// What dragging a zone by d does to the window's left, top, right and bottom.
QRect change(Zone zone, const QPoint &d)
{
    // The result is not a geometry but four deltas: left and top in its top-left, right and bottom
    // in its bottom-right. For example, TopLeft dragged by (-10, -12) gives left -10, top -12,
    // right 0 and bottom 0, so the window grows 10 to the left and 12 upwards.
    const bool left = zone == Left || zone == TopLeft || zone == BottomLeft;
    const bool right = zone == Right || zone == TopRight || zone == BottomRight;
    const bool top = zone == Top || zone == TopLeft || zone == TopRight;
    const bool bottom = zone == Bottom || zone == BottomLeft || zone == BottomRight;
    return QRect(QPoint(left ? d.x() : 0, top ? d.y() : 0), QPoint(right ? d.x() : 0, bottom ? d.y() : 0));
}

QRect applied(const QRect &g, const QRect &c)
{
    // Adds the deltas to the window's edges. Going through bottomRight keeps QRect's inclusive
    // right and bottom; for example, a right delta of 30 on a width of 450 gives 480.
    return QRect(g.topLeft() + c.topLeft(), g.bottomRight() + c.bottomRight());
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject
{
public:
    // Keyed by the watched widget; value() reads a widget that never painted as 0.
    QHash<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // Hands the event on unfiltered, so the paint still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestFormWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        removeSettings();
        // Undoes the application font that textFits sets and the request handler that
        // tapStartsNoMoveOrResize installs.
        QApplication::setFont(QFont());
        WindowDrag::setRequestHandler({});
    }

    void outline_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as built") << QSize(450, 137);
        QTest::newRow("taller than the pager") << QSize(450, 260);
        QTest::newRow("folded") << QSize(251, 137);
        QTest::newRow("folded, taller") << QSize(120, 300);
        QTest::newRow("smallest") << QSize(ToolBarForm::MinimumWidth, ToolBarForm::MinimumHeight);
        QTest::newRow("wide and low") << QSize(900, 60);
    }
    void outline()
    {
        QFETCH(QSize, size);
        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(size);
        QCOMPARE(form.size(), size);
        // Starting from the window as built, the pager is folded exactly when the new width is
        // below FoldWidth.
        QCOMPARE(form.AdvToolBarPager1->isFolded(), size.width() < ToolBarPager::FoldWidth);

        // The outline takes the caption text colour of the pager's styler.
        QCOMPARE(form.AdvToolBarPager1->toolBarStyler(), form.AdvToolBarOfficeStyler1);
        const QColor outline = form.AdvToolBarOfficeStyler1->colors().captionText;
        QCOMPARE(form.outlineColor(), outline);

        const QImage image = shot(form);
        const int w = size.width();
        const int h = size.height();

        // Straight stretches: one crisp line along every edge.
        QList<QPoint> edges{QPoint(w / 2, 0), QPoint(w / 2, h - 1)};
        // The side edges are checked only when a straight stretch remains between the two corner
        // arcs, which needs a height above twice the radius plus two pixels; the 60-pixel-high row
        // may not have one.
        if (h > 2 * ToolBarForm::OutlineRadius + 2)
            edges << QPoint(0, h / 2) << QPoint(w - 1, h / 2);
        for (const QPoint &p : edges)
            QVERIFY2(near(image.pixel(p), outline, 0), qPrintable(QStringLiteral("edge at %1,%2").arg(p.x()).arg(p.y())));
        // Rounded corners: the very corner is no part of the window, the
        // curve runs through the middle of the corner, inside it is painted.
        const QRegion shape = form.shape();
        // The radius is clamped to half of each side, so a tiny window gets a smaller arc instead
        // of overlapping ones.
        const qreal r = std::min<qreal>({ToolBarForm::OutlineRadius, (w - 1) / 2.0, (h - 1) / 2.0});
        // How far along each axis from the corner the arc crosses the 45-degree diagonal, rounded
        // to the nearest pixel: r minus r over root 2. For r = 8 that is floor(0.5 + 2.34) = 2.
        const int onCurve = static_cast<int>(std::floor(0.5 + r - r / std::sqrt(2.0)));
        // Half that distance from the arc's centre, so the point lies inside the curve: for r = 8,
        // floor(0.5 + 8 - 2.83) = 5.
        const int inside = static_cast<int>(std::floor(0.5 + r - r / std::sqrt(2.0) / 2));
        for (const QPoint &corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
            // Points inwards from each of the four corners.
            const QPoint sign(corner.x() ? -1 : 1, corner.y() ? -1 : 1);
            const QString where = QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y());
            QVERIFY2(!shape.contains(corner), qPrintable(where));
            const QPoint curve = corner + QPoint(onCurve * sign.x(), onCurve * sign.y());
            bool lineThere = false;
            // The 3 by 3 neighbourhood allows a pixel of rounding, and a tolerance of 70 allows
            // antialiased blending of the line.
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint p = curve + QPoint(dx, dy);
                    lineThere = lineThere || (shape.contains(p) && near(image.pixel(p), outline, 70));
                }
            }
            QVERIFY2(lineThere, qPrintable(where));
            const QPoint in = corner + QPoint(inside * sign.x(), inside * sign.y());
            // Inside the curve, the pixel is part of the window and painted with something other
            // than the outline colour.
            QVERIFY2(shape.contains(in) && !near(image.pixel(in), outline, 70), qPrintable(where));
        }
        // Nothing within the window's shape is left unpainted.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (shape.contains(QPoint(x, y)) && near(image.pixel(x, y), Unpainted, 0))
                    QFAIL(qPrintable(QStringLiteral("unpainted at %1,%2").arg(x).arg(y)));
            }
        }
        // Below a folded or short pager the window's own background shows.
        const int pagerBottom = form.AdvToolBarPager1->geometry().bottom();
        // Checked only when more than 10 pixels lie below the pager; the sample is taken midway
        // between the pager's bottom and the window's bottom.
        if (h - pagerBottom > 10)
            QVERIFY(near(image.pixel(w / 2, (pagerBottom + h) / 2), form.backgroundColor(), 0));
    }

    void resizeByMouse_data()
    {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<int>("zone");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QRect>("expected"); // the change to left, top, right, bottom; empty: as dragged

        const QSize open(450, 137);
        const QSize folded(251, 137);
        struct Row
        {
            const char *name;
            Zone zone;
            QPoint drag;
            Qt::CursorShape cursor;
        };
        // Each place is added twice below, once from the open size and once from the folded size.
        const Row rows[] = {
            {"left edge", Left, QPoint(-20, 9), Qt::SizeHorCursor},
            {"right edge", Right, QPoint(30, -5), Qt::SizeHorCursor},
            {"top edge", Top, QPoint(7, -15), Qt::SizeVerCursor},
            {"bottom edge", Bottom, QPoint(-3, 61), Qt::SizeVerCursor},
            {"top-left corner", TopLeft, QPoint(-10, -12), Qt::SizeFDiagCursor},
            {"top-right corner", TopRight, QPoint(14, -6), Qt::SizeBDiagCursor},
            {"bottom-left corner", BottomLeft, QPoint(-8, 25), Qt::SizeBDiagCursor},
            {"bottom-right corner", BottomRight, QPoint(40, 30), Qt::SizeFDiagCursor},
        };
        for (const Row &row : rows) {
            QTest::addRow("open, %s", row.name) << open << int(row.zone) << row.drag << int(row.cursor) << QRect();
            QTest::addRow("folded, %s", row.name) << folded << int(row.zone) << row.drag << int(row.cursor) << QRect();
        }
        // 450 minus 200 leaves 250 wide; the fold check in the test follows from the resulting
        // width.
        QTest::newRow("open, right edge folds it") << open << int(Right) << QPoint(-200, 0) << int(Qt::SizeHorCursor)
                                                   << QRect();
        QTest::newRow("folded, right edge opens it") << folded << int(Right) << QPoint(100, 0)
                                                     << int(Qt::SizeHorCursor) << QRect();
        // Dragging right by -600 would leave -150 wide. Instead the right edge moves only by
        // MinimumWidth - 450, so the width stops at MinimumWidth.
        QTest::newRow("never narrower than the smallest") << open << int(Right) << QPoint(-600, 0)
                                                          << int(Qt::SizeHorCursor)
                                                          << QRect(QPoint(0, 0), QPoint(ToolBarForm::MinimumWidth - 450, 0));
        // The top moves down only by 137 - MinimumHeight, so the height stops at MinimumHeight
        // instead of following the 300-pixel drag.
        QTest::newRow("never lower than the caption bar") << folded << int(Top) << QPoint(0, 300)
                                                          << int(Qt::SizeVerCursor)
                                                          << QRect(QPoint(0, 137 - ToolBarForm::MinimumHeight), QPoint(0, 0));
    }
    void resizeByMouse()
    {
        QFETCH(QSize, start);
        QFETCH(int, zone);
        QFETCH(QPoint, drag);
        QFETCH(int, cursor);
        QFETCH(QRect, expected);

        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(start);
        const QRect before = form.geometry();
        const bool foldedBefore = form.AdvToolBarPager1->isFolded();

        // The cursor shows what a press there does.
        const QPoint at = grabPoint(Zone(zone), start);
        // Moving onto whatever lies under the point lets that widget set the cursor for the zone.
        QWidget *under = form.childAt(at) ? form.childAt(at) : &form;
        QTest::mouseMove(under, under->mapFrom(&form, at));
        QCOMPARE(int(cursorAt(form, at)), cursor);

        dragFrom(form, at, drag);
        // QRect() is null, which marks a row whose window changes exactly as dragged.
        const QRect c = expected.isNull() ? change(Zone(zone), drag) : expected;
        const QRect after = applied(before, c);
        QCOMPARE(form.geometry(), after);
        // Narrower than FoldWidth always folds. Exactly FoldWidth keeps whatever state the pager
        // had before, so the boundary width does not flip it.
        QCOMPARE(form.AdvToolBarPager1->isFolded(), after.width() < ToolBarPager::FoldWidth
                                                        || (foldedBefore && after.width() == ToolBarPager::FoldWidth));
        QCOMPARE(form.AdvToolBarPager1->width(), after.width());

        // And back again, from the same zone where the window now has it.
        const QPoint back(before.left() - after.left() + before.right() - after.right(),
                          before.top() - after.top() + before.bottom() - after.bottom());
        // The grab point is taken again from the new size, because the edges have moved.
        dragFrom(form, grabPoint(Zone(zone), after.size()), back);
        QCOMPARE(form.geometry(), before);
        QCOMPARE(form.AdvToolBarPager1->isFolded(), foldedBefore);
        // A folded pager shrinks to its caption bar; an open one fills the original 137 pixels.
        QCOMPARE(form.AdvToolBarPager1->height(), foldedBefore ? ToolBarPager::CaptionHeight : 137);

        // Away from the edges the cursor is the plain one again.
        QTest::mouseMove(form.AdvToolBarPager1, QPoint(60, 12));
        QCOMPARE(int(cursorAt(form, QPoint(60, 12))), int(Qt::ArrowCursor));
    }

    // A tap (a press and release without movement) at an edge, in a corner or
    // on the caption bar is a click: the window manager is asked for no move
    // or resize, so none can be left running. A drag asks once, at its first
    // movement, for what lies under the press.
    void tapStartsNoMoveOrResize_data()
    {
        QTest::addColumn<int>("zone"); // -1: the caption bar's free part
        QTest::addColumn<bool>("drag");
        // The edges the window manager must be asked for on a drag; the empty set for the caption
        // bar stands for a move.
        QTest::addColumn<int>("edges");
        const struct
        {
            const char *name;
            int zone;
            Qt::Edges edges;
        } places[] = {
            {"left edge", Left, Qt::LeftEdge},
            {"bottom edge", Bottom, Qt::BottomEdge},
            {"top-right corner", TopRight, Qt::TopEdge | Qt::RightEdge},
            {"caption bar", -1, {}},
        };
        for (const auto &place : places) {
            QTest::addRow("tap, %s", place.name) << place.zone << false << int(place.edges);
            QTest::addRow("drag, %s", place.name) << place.zone << true << int(place.edges);
        }
    }
    void tapStartsNoMoveOrResize()
    {
        QFETCH(int, zone);
        QFETCH(bool, drag);
        QFETCH(int, edges);

        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<Qt::Edges> asked;
        // The window manager takes every drag it is asked for.
        WindowDrag::setRequestHandler([&](QWindow *window, Qt::Edges e) {
            asked.append(e);
            return window == form.windowHandle();
        });
        const QRect before = form.geometry();
        const QPoint at = zone < 0 ? QPoint(60, 12) : grabPoint(Zone(zone), before.size());
        QWidget *target = form.childAt(at) ? form.childAt(at) : &form;
        const QPoint local = target->mapFrom(&form, at);
        const QPoint to = drag ? local + QPoint(5, 3) : local;
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        if (drag)
            QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
        // A tap asks for nothing. A drag asks exactly once, with the edges of the zone pressed.
        QCOMPARE(asked, drag ? QList<Qt::Edges>{Qt::Edges(edges)} : QList<Qt::Edges>{});

        // With the button up, nothing follows the pointer and nothing more is asked.
        QTest::mouseMove(target, to + QPoint(20, 10));
        QTest::mouseMove(target, to - QPoint(10, 20));
        QCOMPARE(form.geometry(), before);
        QCOMPARE(asked.size(), drag ? 1 : 0);
        QVERIFY(!form.AdvToolBarPager1->isMoving());
    }

    void textFits_data()
    {
        QTest::addColumn<QFont>("desktopFont");
        // 9 to 11 points at 96 and at 120 dots per inch.
        for (int points : {9, 10, 11}) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(points);
            QTest::addRow("%d pt", points) << font;
            // The pixel size replaces the point size with the height that many points have at 120
            // dots per inch: 10 pt gives lround(16.67) = 17 pixels.
            font.setPixelSize(std::lround(points * 120.0 / 72.0));
            QTest::addRow("%d pt at 120 dpi", points) << font;
        }
    }
    void textFits()
    {
        QFETCH(QFont, desktopFont);
        QApplication::setFont(desktopFont);
        ErrorCollector errors;
        TfVeltrano form;

        for (const ToolBar *bar : form.findChildren<ToolBar *>()) {
            const QFontMetrics metrics(bar->font());
            // The display form of the caption is measured, since that is the text that gets drawn.
            const QString text = ToolBar::displayText(bar->caption());
            QVERIFY2(metrics.horizontalAdvance(text) <= bar->captionTextRect().width(), qPrintable(text));
            QVERIFY2(metrics.height() <= bar->captionRect().height(), qPrintable(text));
            QVERIFY(!bar->captionTextRect().intersects(bar->optionIndicatorRect()));
        }
        // Buttons keep some air around their captions.
        for (const SmoothButton *button : form.findChildren<SmoothButton *>())
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->caption()));
        for (const GlowButton *button : form.findChildren<GlowButton *>())
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->caption()));
        // The longer caption shown while connected must fit the same button.
        form.bConnect->setCaption(QStringLiteral("Disconnect"));
        QVERIFY(form.bConnect->sizeHint().width() <= form.bConnect->width());
        // The line edit is at least 4 pixels taller than its text.
        QVERIFY(QFontMetrics(form.leHost->font()).height() + 4 <= form.leHost->height());
        // The credits line breaks where it is written to, never on its own.
        QVERIFY(!form.GradientLabel1->wordWrap());
        const QStringList lines = form.GradientLabel1->text().split(QLatin1Char('\n'));
        const QFontMetrics labelMetrics(form.GradientLabel1->font());
        for (const QString &line : lines)
            QVERIFY2(labelMetrics.horizontalAdvance(line) <= form.GradientLabel1->width() - 8, qPrintable(line));
        QVERIFY(labelMetrics.lineSpacing() * lines.size() <= form.GradientLabel1->height());
        QVERIFY(form.HTMLabel1->sizeHint().width() <= form.HTMLabel1->width());
        // The rich-text label may fall short of its preferred height by up to 2 pixels.
        QVERIFY(form.HTMLabel1->sizeHint().height() <= form.HTMLabel1->height() + 2);
        // The caption shows whole.
        QFont bold = form.AdvToolBarPager1->font();
        bold.setBold(true);
        // The caption's area is exactly the bold text's width, so the caption is neither cut nor
        // elided.
        QCOMPARE(form.AdvToolBarPager1->captionTextRect().width(),
                 QFontMetrics(bold).horizontalAdvance(form.AdvToolBarPager1->caption()));
    }

    void hoverShowsOnEveryButton()
    {
        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // How much a button's face changes, on average per channel, when the mouse comes over it.
        const auto hoverChange = [&form](PressableWidget *button) {
            // Moving to a neutral point on the caption bar first makes sure the button is grabbed
            // at rest, not hot.
            QTest::mouseMove(form.AdvToolBarPager1, QPoint(60, 12));
            const QImage rest = button->grab().toImage();
            QTest::mouseMove(button, button->rect().center());
            // -1 makes the checks below fail for a button that never turned hot.
            if (!button->isHot())
                return -1.0;
            const QImage hot = button->grab().toImage();
            double sum = 0;
            for (int y = 0; y < rest.height(); ++y) {
                for (int x = 0; x < rest.width(); ++x) {
                    const QRgb a = rest.pixel(x, y);
                    const QRgb b = hot.pixel(x, y);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            }
            // The mean absolute difference per channel and pixel, from 0 to 255. Both images come
            // from the same button, so their sizes match.
            return sum / (3.0 * rest.width() * rest.height());
        };
        // Starts at the largest possible mean, so the first glow button sets it.
        double weakestGlow = 255;
        for (GlowButton *button : {form.bRepeat, form.bShuffle})
            weakestGlow = std::min(weakestGlow, hoverChange(button));
        QVERIFY(weakestGlow > 10);
        for (SmoothButton *button : form.findChildren<SmoothButton *>()) {
            const double change = hoverChange(button);
            // Every smooth button must change at least three quarters as much as the weaker of the
            // two glow buttons.
            QVERIFY2(change >= weakestGlow * 0.75,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(button->caption()).arg(change).arg(weakestGlow)));
        }
    }

    // One styler styles the whole window: every themed control paints with
    // the colours of the form's styler, and a change of its preset repaints
    // every control shown.
    void everyControlTakesTheStylersColours()
    {
        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QList<QWidget *> controls;
        for (QWidget *w : form.findChildren<QWidget *>()) {
            if (qobject_cast<ToolBarPage *>(w) || qobject_cast<ToolBar *>(w) || qobject_cast<PressableWidget *>(w)
                || qobject_cast<GradientLabel *>(w))
                controls.append(w);
        }
        // Two pages, five tool bars, three glow and five smooth buttons, the label.
        QCOMPARE(controls.size(), 2 + 5 + 3 + 5 + 1);
        PaintCounter counter;
        for (QWidget *w : controls) {
            // The colours are compared by address, so each control must use the styler's own
            // colour set, not a copy of it.
            QCOMPARE(&OfficeStyler::colorsFor(w), &form.AdvToolBarOfficeStyler1->colors());
            w->installEventFilter(&counter);
        }

        // Whatever was due is painted now; only the change may paint again.
        form.repaint();
        counter.paints.clear();
        // Emitting the signal directly stands for a change of preset. QTRY waits because the
        // repaints may be queued; hidden controls, such as those on the page not shown, are
        // skipped.
        Q_EMIT form.AdvToolBarOfficeStyler1->styleChanged();
        for (QWidget *w : controls) {
            if (w->isVisible())
                QTRY_VERIFY2(counter.paints.value(w) > 0, qPrintable(w->objectName()));
        }
    }

    void childrenInTheFormsOrder()
    {
        ErrorCollector errors;
        TfVeltrano form;
        const auto names = [](const QObject *parent) {
            QStringList out;
            for (const QObject *child : parent->children()) {
                // The same qt_ filter as namedParent, so only the form's own components are
                // listed. children() keeps the order in which they were added.
                if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
                    out.append(child->objectName());
            }
            return out;
        };
        QCOMPARE(names(&form), QStringList({"AdvToolBarPager1", "PropStorageEh1", "IniPropStorageManEh1",
                                            "AdvToolBarOfficeStyler1", "RxTrayIcon1", "TrayPopupMenu", "ActionList1"}));
        QCOMPARE(names(form.AdvToolBarPager1), QStringList({"Controls", "AdvToolBarPager12"}));
        QCOMPARE(names(form.Controls), QStringList({"AdvToolBar2", "AdvToolBar3", "AdvToolBar4"}));
        QCOMPARE(names(form.AdvToolBar2), QStringList({"JogVolume", "JogTracking"}));
        QCOMPARE(names(form.AdvToolBar3), QStringList({"AdvSmoothButton1", "AdvSmoothButton2", "AdvSmoothButton3",
                                                       "AdvSmoothButton4", "AdvSmoothButton5"}));
        QCOMPARE(names(form.AdvToolBarPager12), QStringList({"AdvToolBar1", "AdvToolBar5"}));
        QCOMPARE(names(form.AdvToolBar1), QStringList({"leHost", "bConnect"}));
        QCOMPARE(names(form.ActionList1), QStringList({"aPlay", "aPause", "aStop", "aPrevoius", "aNext", "aShowHide",
                                                       "aRepeat", "aShuffle", "aExit"}));
        // References made after every component exists still hold.
        QCOMPARE(form.AdvSmoothButton3->action(), form.aPause);
        QCOMPARE(form.Exit1->text(), QStringLiteral("E&xit"));
    }

    void hostOfAnyLength()
    {
        ErrorCollector errors;
        TfVeltrano form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Clicks the second tab, so the page holding leHost is shown and the line edit can take
        // focus.
        QTest::mouseClick(form.AdvToolBarPager1, Qt::LeftButton, {}, form.AdvToolBarPager1->tabRect(1).center());

        // Stored and then typed beyond a line edit's usual 32,767 characters.
        const QString stored = QString(32766, QLatin1Char('h')) + QStringLiteral(".example");
        form.leHost->setText(stored);
        QCOMPARE(form.leHost->text(), stored);
        form.leHost->setFocus();
        QTRY_VERIFY(form.leHost->hasFocus());
        // Moves the cursor to the end without selecting, so the typed text is appended to the host
        // and does not replace it.
        form.leHost->end(false);
        QTest::keyClicks(form.leHost, QStringLiteral(".org"));
        QCOMPARE(form.leHost->text(), stored + QStringLiteral(".org"));
    }
};

// QTEST_MAIN creates the QApplication these widget tests need and runs each private slot as a
// test.
QTEST_MAIN(TestFormWindow)
#include "tst_form_window.moc"
