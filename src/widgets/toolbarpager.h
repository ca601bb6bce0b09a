#pragma once

#include "officestyle.h"
#include "toolbarpage.h"
#include "windowdrag.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QMenu;
class QPainter;

// The ribbon-like pager that fills the window: a caption bar of its own with
// the caption and the close, maximise and minimise buttons, a row of tabs,
// and below them the active page.
//
// The caption bar stands in for the missing system caption: a left drag from
// a free part of it moves the window (a press and release without movement
// is a click and moves nothing, see WindowDrag), a right press opens a small
// system menu whose "Close" closes the window, a double click does nothing.
//
// The close button closes the window itself (window()->close(), exactly like
// the system menu's Close) after emitting closeButtonClicked(); the owner
// must not close the window again in reply to that signal. The minimise
// button only emits minButtonClicked(): what it means is the owner's choice.
//
// Resizing the window at its edges is the window's business (ToolBarForm),
// also where the pager reaches them.
//
// Folding: when the pager gets narrower than FoldWidth it folds up to its
// caption bar; when it gets wider than FoldWidth it unfolds to its former
// height; a width of exactly FoldWidth changes nothing. While folded the
// pager keeps its own height at CaptionHeight: an owner that resizes it should
// change only the width (a new height given while folded is remembered as the
// height to unfold to).
class ToolBarPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolBarPager)

public:
    enum CaptionButton { cbNone = -1, cbClose, cbMaximize, cbMinimize };
    Q_ENUM(CaptionButton)

    static constexpr int CaptionHeight = 27;
    static constexpr int TabRowBottom = 53;
    static constexpr int CaptionButtonSize = 16;
    static constexpr int FoldWidth = 300;
    static constexpr int MinCaptionLeft = 100;

    explicit ToolBarPager(QWidget *parent = nullptr);
    ~ToolBarPager() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Takes the page as a child, placed below the tab row. The first page
    // added becomes the active one. Returns the page.
    ToolBarPage *addPage(ToolBarPage *page);
    QList<ToolBarPage *> pages() const;
    ToolBarPage *activePage() const { return m_activePage; }
    void setActivePage(ToolBarPage *page);

    // The styler the pager takes its colours from; without one it is drawn
    // in the blue Office 2007 preset.
    OfficeStyler *toolBarStyler() const { return m_styler; }
    void setToolBarStyler(OfficeStyler *styler);
    const OfficeStyler::Colors &colors() const;

    bool isFolded() const { return m_folded; }

    // Where things are, in the pager's coordinates.
    QRect captionButtonRect(CaptionButton button) const;
    bool isCaptionButtonEnabled(CaptionButton button) const;
    QRect captionTextRect() const;
    QRect tabRect(int index) const;
    QRect pageRect() const;

    // The menu a right press on the caption bar opens.
    QMenu *systemMenu() const { return m_systemMenu; }

    // Whether a press on the caption bar is still held for a move.
    bool isMoving() const { return m_move.isActive(); }

Q_SIGNALS:
    void minButtonClicked();
    void closeButtonClicked();
    void activePageChanged(ToolBarPage *page);
    void foldedChanged(bool folded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<ToolBarPage *> livePages() const;
    CaptionButton captionButtonAt(const QPoint &pos) const;
    int tabAt(const QPoint &pos) const;
    void layoutPages();
    void applyFolding();
    void activateCaptionButton(CaptionButton button);
    void setHot(CaptionButton button, int tab);
    void paintCaptionButton(QPainter &painter, const OfficeStyler::Colors &colors, CaptionButton button) const;

    QString m_caption;
    QList<QPointer<ToolBarPage>> m_pages;
    QPointer<ToolBarPage> m_activePage;
    QPointer<OfficeStyler> m_styler;
    QMenu *m_systemMenu = nullptr;

    CaptionButton m_hotButton = cbNone;
    CaptionButton m_pressedButton = cbNone;
    int m_hotTab = -1;

    WindowDrag m_move;
    QPoint m_moveWindowStart;

    bool m_folded = false;
    bool m_applyingFold = false;
    int m_unfoldedHeight = 0;
};
