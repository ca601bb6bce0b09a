/*
 * Draws a window's own caption bar, tab row and page frame, and turns mouse input on them into
 * caption-button clicks, tab switches, a system menu and window moves driven by WindowDrag. The
 * geometry helpers captionButtonRect, tabRect and pageRect serve both painting and hit testing, so
 * a layout change made there keeps both in step. Pages are held through QPointer and read through
 * livePages(), so tab indices count only pages still alive. Each resize passes through
 * applyFolding(), which shrinks the pager to CaptionHeight below FoldWidth and restores the
 * remembered height above it, before the pages are laid out again.
 */
#include "toolbarpager.h"

#include "officestyle.h"
#include "toolbarpage.h"

#include <QAction>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CaptionButtonTop = 4;
constexpr int CaptionButtonRightMargin = 6;
constexpr int CaptionButtonGap = 2;
constexpr int TabLeft = 6;
constexpr int TabTop = 30;
constexpr int TabGap = 2;
constexpr int TabPadding = 12;
constexpr int PageMarginLeft = 4;
constexpr int PageMarginRight = 4;
constexpr int PageMarginBottom = 5;

// Rounds the fractional position down, so 15.7 hits pixel 15 and -0.5 hits -1 rather than 0,
// matching the integer rects used for hit tests.
QPoint flooredPos(const QMouseEvent *event)
{
    const QPointF p = event->position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// Fills a rounded rect with the face's vertical gradient and outlines it in its border colour; the
// painter keeps that pen and brush afterwards.
void fillFace(QPainter &painter, const QRectF &rect, const OfficeStyle::Face &face, qreal radius)
{
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, face.top);
    fill.setColorAt(1, face.bottom);
    painter.setPen(face.border);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

ToolBarPager::ToolBarPager(QWidget *parent)
    : QWidget(parent)
    , m_systemMenu(new QMenu(this))
{
    // Move events then arrive with no button held, which the hover highlight in mouseMoveEvent
    // relies on.
    setMouseTracking(true);
    // Lets Qt skip erasing the background, because paintEvent fills both the band and everything
    // below it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    QAction *close = m_systemMenu->addAction(QStringLiteral("Close"));
    // Closes the top-level window holding the pager, not only the pager.
    connect(close, &QAction::triggered, this, [this] { window()->close(); });
}

ToolBarPager::~ToolBarPager() = default;

void ToolBarPager::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // Only the caption bar strip is repainted, since the caption text is drawn nowhere else.
    update(0, 0, width(), CaptionHeight);
}

ToolBarPage *ToolBarPager::addPage(ToolBarPage *page)
{
    // A null page or one already added comes back unchanged, so a second add neither duplicates
    // its tab nor connects the signal twice.
    if (!page || m_pages.contains(page))
        return page;
    page->setParent(this);
    m_pages.append(page);
    // A new caption changes tab widths and the positions of all later tabs, so the whole pager is
    // repainted.
    connect(page, &ToolBarPage::captionChanged, this, [this] { update(); });
    // Gives the new page the current page rect at once; later resizes move it through resizeEvent.
    layoutPages();
    // setActivePage shows the first page; every later one is hidden here so only the active page
    // is visible.
    if (!m_activePage)
        setActivePage(page);
    else
        page->hide();
    update();
    return page;
}

// Pages destroyed since they were added are skipped, so indices used by tabRect, tabAt and
// paintEvent shift down when a page dies.
QList<ToolBarPage *> ToolBarPager::livePages() const
{
    QList<ToolBarPage *> out;
    for (const QPointer<ToolBarPage> &page : m_pages) {
        if (page)
            out.append(page.data());
    }
    return out;
}

QList<ToolBarPage *> ToolBarPager::pages() const
{
    return livePages();
}

void ToolBarPager::setActivePage(ToolBarPage *page)
{
    // Null, the current page and pages never added are ignored, so activePageChanged fires only on
    // a real switch.
    if (!page || page == m_activePage || !m_pages.contains(page))
        return;
    m_activePage = page;
    for (ToolBarPage *p : livePages())
        p->setVisible(p == page);
    update();
    Q_EMIT activePageChanged(page);
}

void ToolBarPager::setToolBarStyler(OfficeStyler *styler)
{
    if (styler == m_styler)
        return;
    if (m_styler)
        disconnect(m_styler, nullptr, this, nullptr);
    m_styler = styler;
    if (styler)
        connect(styler, &OfficeStyler::styleChanged, this, [this] { update(); });
    update();
}

// Buttons go right to left by index. With width 400, right is 394: close spans x 378 to 393,
// maximise 360 to 375, minimise 342 to 357, all 16 px high from y 4.
QRect ToolBarPager::captionButtonRect(CaptionButton button) const
{
    if (button == cbNone)
        return {};
    // From the right: close, maximise, minimise.
    const int index = button == cbClose ? 0 : button == cbMaximize ? 1 : 2;
    const int right = width() - CaptionButtonRightMargin;
    const int left = right - CaptionButtonSize - index * (CaptionButtonSize + CaptionButtonGap);
    return QRect(left, CaptionButtonTop, CaptionButtonSize, CaptionButtonSize);
}

bool ToolBarPager::isCaptionButtonEnabled(CaptionButton button) const
{
    // Maximise is drawn but never enabled, so it is never highlighted, pressed or activated.
    return button == cbClose || button == cbMinimize;
}

// Centres the bold caption in the full width but not left of MinCaptionLeft, and stops 4 px before
// minimise. With width 400 and text 80 px wide: left is max(100, 160) = 160, right is 338, width
// min(80, 178) = 80. Width never goes below zero.
QRect ToolBarPager::captionTextRect() const
{
    QFont font = this->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(m_caption);
    const int left = std::max(MinCaptionLeft, (width() - textWidth) / 2);
    const int right = captionButtonRect(cbMinimize).left() - 4;
    return QRect(left, 0, std::max(0, std::min(textWidth, right - left)), CaptionHeight);
}

// Each tab is its caption plus 12 px on both sides, with 2 px between tabs. Captions 40 and 60 px
// wide give tab 0 at x 6, 64 wide, and tab 1 at x 72, 84 wide, both 23 high. An out-of-range index
// gives an empty rect that contains no point.
QRect ToolBarPager::tabRect(int index) const
{
    const QList<ToolBarPage *> pages = livePages();
    if (index < 0 || index >= pages.size())
        return {};
    const QFontMetrics metrics(font());
    int left = TabLeft;
    for (int i = 0; i < index; ++i)
        left += metrics.horizontalAdvance(pages.at(i)->caption()) + 2 * TabPadding + TabGap;
    const int w = metrics.horizontalAdvance(pages.at(index)->caption()) + 2 * TabPadding;
    return QRect(left, TabTop, w, TabRowBottom - TabTop);
}

QRect ToolBarPager::pageRect() const
{
    // Pages keep their unfolded size while folded; the pager just cuts them off.
    const int h = (m_folded ? m_unfoldedHeight : height()) - TabRowBottom - PageMarginBottom;
    return QRect(PageMarginLeft, TabRowBottom, std::max(0, width() - PageMarginLeft - PageMarginRight), std::max(0, h));
}

ToolBarPager::CaptionButton ToolBarPager::captionButtonAt(const QPoint &pos) const
{
    for (CaptionButton b : {cbClose, cbMaximize, cbMinimize}) {
        if (captionButtonRect(b).contains(pos))
            return b;
    }
    return cbNone;
}

int ToolBarPager::tabAt(const QPoint &pos) const
{
    const int count = static_cast<int>(livePages().size());
    for (int i = 0; i < count; ++i) {
        if (tabRect(i).contains(pos))
            return i;
    }
    return -1;
}

// Every page gets the same rect, hidden ones included, so switching tabs needs no new layout.
void ToolBarPager::layoutPages()
{
    const QRect r = pageRect();
    for (ToolBarPage *page : livePages())
        page->setGeometry(r);
}

void ToolBarPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Folding runs first because it may change the height that layoutPages then uses.
    applyFolding();
    layoutPages();
}

void ToolBarPager::applyFolding()
{
    // The resize() below can deliver a resizeEvent that calls back in here; the flag makes that
    // inner pass do nothing.
    if (m_applyingFold)
        return;
    const int w = width();
    bool changed = false;
    int targetHeight = height();
    // Example: unfolded at 200 high, the width drops to 250, so 200 is kept, the pager folds to 27
    // high and foldedChanged(true) follows; a width of 320 later unfolds it back to 200.
    if (!m_folded) {
        if (w < FoldWidth) {
            m_unfoldedHeight = height();
            m_folded = true;
            targetHeight = CaptionHeight;
            changed = true;
        }
    } else if (w > FoldWidth) {
        m_folded = false;
        targetHeight = m_unfoldedHeight;
        changed = true;
    } else if (height() != CaptionHeight) {
        // Someone gave a new height while folded: keep it for the unfold.
        m_unfoldedHeight = height();
        targetHeight = CaptionHeight;
    }
    // Resizes only when the height must change, so a pager already at its target height sends no
    // further resize.
    if (targetHeight != height()) {
        m_applyingFold = true;
        resize(w, targetHeight);
        m_applyingFold = false;
    }
    // Emitted after the resize, so receivers already see the new height.
    if (changed)
        Q_EMIT foldedChanged(m_folded);
}

void ToolBarPager::setHot(CaptionButton button, int tab)
{
    if (button == m_hotButton && tab == m_hotTab)
        return;
    m_hotButton = button;
    m_hotTab = tab;
    // Both hover targets lie above TabRowBottom, so only that band is repainted.
    update(0, 0, width(), TabRowBottom);
}

void ToolBarPager::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = flooredPos(event);
    // Every button is accepted, so no press reaches the parent window.
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (pos.y() < CaptionHeight)
            m_systemMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    // Caption buttons are tested before the free caption bar, so a press on the disabled maximise
    // button is swallowed and starts no move.
    const CaptionButton button = captionButtonAt(pos);
    if (button != cbNone) {
        if (isCaptionButtonEnabled(button)) {
            m_pressedButton = button;
            update(captionButtonRect(button));
        }
        return;
    }
    if (pos.y() < CaptionHeight) {
        // The move starts once the pointer moves with the button held.
        m_move.press(event->globalPosition().toPoint(), {}, event->timestamp());
        // The window's position at press is kept; each later placement adds the drag's offset to
        // it.
        m_moveWindowStart = window()->pos();
        return;
    }
    // Tabs lie below CaptionHeight, so only presses past the caption bar reach this test.
    const int tab = tabAt(pos);
    if (tab >= 0)
        setActivePage(livePages().at(tab));
}

void ToolBarPager::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = flooredPos(event);
    if (m_move.isActive()) {
        // The window follows the pointer from here, unless the window
        // system has taken the move over (see WindowDrag).
        if (m_move.move(window()->windowHandle(), event->globalPosition().toPoint(), event->buttons()))
            window()->move(m_moveWindowStart + m_move.delta());
        // If the drag ended during this call, the event falls through to refresh the hover state.
        if (m_move.isActive())
            return;
    }
    const CaptionButton button = captionButtonAt(pos);
    // A disabled button under the pointer gets no highlight; tabAt gives -1 off the tabs.
    setHot(isCaptionButtonEnabled(button) ? button : cbNone, tabAt(pos));
}

void ToolBarPager::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A drag the program followed gets its last placement here, even when no move event came after
    // the pointer's final movement.
    if (m_move.release(event->globalPosition().toPoint()))
        window()->move(m_moveWindowStart + m_move.delta());
    const CaptionButton pressed = m_pressedButton;
    if (pressed == cbNone)
        return;
    m_pressedButton = cbNone;
    // The press highlight is cleared before activation; releasing outside the pressed button
    // cancels the click.
    update(captionButtonRect(pressed));
    if (captionButtonRect(pressed).contains(flooredPos(event)))
        activateCaptionButton(pressed);
}

void ToolBarPager::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Neither maximises nor does anything else on the caption bar.
    event->accept();
}

void ToolBarPager::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Clears the highlight so none stays when the pointer leaves.
    setHot(cbNone, -1);
}

void ToolBarPager::activateCaptionButton(CaptionButton button)
{
    switch (button) {
    case cbMinimize:
        Q_EMIT minButtonClicked();
        break;
    case cbClose: {
        // A receiver of closeButtonClicked may destroy the pager; the QPointer shows whether this
        // is still alive before window() is used.
        const QPointer<ToolBarPager> self(this);
        Q_EMIT closeButtonClicked();
        if (self)
            window()->close();
        break;
    }
    case cbMaximize:
    case cbNone:
        break;
    }
}

const OfficeStyler::Colors &ToolBarPager::colors() const
{
    // Also falls back to the Luna preset once a styler has been destroyed, since m_styler is a
    // QPointer.
    return m_styler ? m_styler->colors() : OfficeStyler::colorsOf(OfficeStyler::bsOffice2007Luna);
}

void ToolBarPager::paintCaptionButton(QPainter &painter, const OfficeStyler::Colors &colors, CaptionButton button) const
{
    const QRect r = captionButtonRect(button);
    const bool enabled = isCaptionButtonEnabled(button);
    // Pressed wins over hot. The half-pixel inset puts the 1 px outline on pixel centres.
    if (enabled && button == m_pressedButton)
        fillFace(painter, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), colors.captionButtonDown, 2);
    else if (enabled && button == m_hotButton)
        fillFace(painter, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), colors.captionButtonHot, 2);

    QPen pen(enabled ? colors.captionGlyph : colors.captionGlyphDisabled);
    pen.setWidthF(1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 16 px button at x 378 gives a 7 px glyph box from 382.5 to 389.5.
    const QRectF g = QRectF(r).adjusted(4.5, 4.5, -4.5, -4.5);
    switch (button) {
    case cbClose:
        painter.drawLine(g.topLeft(), g.bottomRight());
        painter.drawLine(g.topRight(), g.bottomLeft());
        break;
    case cbMaximize:
        painter.drawRect(g);
        // A second line one pixel under the top draws the thick title bar of the maximise glyph.
        painter.drawLine(g.topLeft() + QPointF(0, 1), g.topRight() + QPointF(0, 1));
        break;
    case cbMinimize:
        painter.drawLine(QPointF(g.left(), g.bottom()), g.bottomRight());
        break;
    case cbNone:
        break;
    }
}

void ToolBarPager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const OfficeStyler::Colors &colors = this->colors();

    QLinearGradient band(0, 0, 0, TabRowBottom);
    band.setColorAt(0, colors.captionBarTop);
    band.setColorAt(1, colors.captionBarBottom);
    painter.fillRect(QRect(0, 0, width(), TabRowBottom), band);

    // The end point stays at least one pixel below the start, so the gradient still has length
    // when folding makes the height 27.
    QLinearGradient pageFill(0, TabRowBottom, 0, std::max(height(), TabRowBottom + 1));
    pageFill.setColorAt(0, colors.pageBackgroundTop);
    pageFill.setColorAt(1, colors.pageBackgroundBottom);
    // Below the tab row the fill is flat in the band's bottom colour; the gradient appears only
    // inside the page frame.
    painter.fillRect(QRect(0, TabRowBottom, width(), height() - TabRowBottom), colors.captionBarBottom);

    // Page frame, just around where the pages sit.
    const QRect page = pageRect();
    // Grown one pixel up and left; with the pen's extra pixel on the right and bottom, the outline
    // falls one pixel outside the page on every side. Antialiasing is off so it stays on whole
    // pixels.
    const QRect frame = page.adjusted(-1, -1, 0, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(colors.pageBorder);
    painter.setBrush(pageFill);
    painter.drawRect(frame);

    painter.setRenderHint(QPainter::Antialiasing, true);

    // Caption.
    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(colors.captionText);
    // captionTextRect already holds the centring and the width limit, so the text is aligned left
    // inside it.
    painter.drawText(captionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);

    for (CaptionButton b : {cbClose, cbMaximize, cbMinimize})
        paintCaptionButton(painter, colors, b);

    // Tabs: the active one opens into the page below it.
    painter.setFont(font());
    const QList<ToolBarPage *> pages = livePages();
    for (int i = 0; i < pages.size(); ++i) {
        // Inset half a pixel on three sides but extended half a pixel at the bottom, so the
        // outline reaches the page frame's top line.
        const QRectF r = QRectF(tabRect(i)).adjusted(0.5, 0.5, -0.5, 0.5);
        const bool active = pages.at(i) == m_activePage;
        if (active || i == m_hotTab) {
            const OfficeStyle::Face face = active ? colors.tabActive : colors.tabHot;
            QPainterPath path;
            // The path stays open at the bottom and rounds its top corners by 3 px; with no bottom
            // edge the active tab opens into the page.
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + 3);
            path.quadTo(r.topLeft(), QPointF(r.left() + 3, r.top()));
            path.lineTo(r.right() - 3, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 3));
            path.lineTo(r.bottomRight());
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, face.top);
            // The active tab's gradient ends in the page's top colour, so tab and page meet
            // without a visible seam.
            fill.setColorAt(1, active ? colors.pageBackgroundTop : face.bottom);
            painter.fillPath(path, fill);
            painter.setPen(face.border);
            painter.drawPath(path);
        }
        // Every tab's caption is drawn, whether or not it has a face behind it.
        painter.setPen(colors.tabText);
        painter.drawText(tabRect(i), Qt::AlignCenter | Qt::TextSingleLine, pages.at(i)->caption());
    }
}
