#pragma once

#include <QColor>
#include <QObject>

// The blue Office 2007 look in one place. Every themed control paints with
// these colours, so the look changes here and nowhere else.
class OfficeStyle final
{
public:
    OfficeStyle() = delete;

    // A vertical gradient with its outline: what a glow button or a tab face needs.
    struct Face
    {
        QColor top;
        QColor bottom;
        QColor border;
    };

    // The pager's caption bar (and the tab row below it).
    static QColor captionBarTop();
    static QColor captionBarBottom();
    static QColor captionText();
    static Face captionButtonHot();
    static Face captionButtonDown();
    static QColor captionGlyph();
    static QColor captionGlyphDisabled();

    // The tabs over the pages.
    static Face tabActive();
    static Face tabHot();
    static QColor tabText();

    // The page area below the tabs.
    static QColor pageBackgroundTop();
    static QColor pageBackgroundBottom();
    static QColor pageBorder();

    // Tool bars.
    static QColor toolBarBackgroundTop();
    static QColor toolBarBackgroundBottom();
    static QColor toolBarBorder();
    static QColor toolBarCaptionBackground();
    static QColor toolBarCaptionText();

    // Glow buttons: at rest, under the mouse, down, and down under the mouse.
    static Face glowNormal();
    static Face glowHot();
    static Face glowDown();
    static Face glowDownHot();
    static QColor glowText();
    static QColor glowTextDisabled();
};

// The form's tool-bar styler. It names the preset that the pager it is given
// to draws with, and hands out that preset's colours; the window around the
// pager takes its outline from the styler's caption text colour.
class OfficeStyler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfficeStyler)

public:
    enum Style { bsOffice2007Luna };
    Q_ENUM(Style)

    // What a pager and the window around it are drawn with.
    struct Colors
    {
        QColor captionBarTop;
        QColor captionBarBottom;
        QColor captionText;
        OfficeStyle::Face captionButtonHot;
        OfficeStyle::Face captionButtonDown;
        QColor captionGlyph;
        QColor captionGlyphDisabled;
        OfficeStyle::Face tabActive;
        OfficeStyle::Face tabHot;
        QColor tabText;
        QColor pageBackgroundTop;
        QColor pageBackgroundBottom;
        QColor pageBorder;
    };

    explicit OfficeStyler(QObject *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);

    Colors colors() const { return colorsOf(m_style); }
    // A preset's colours; also what a pager without a styler is drawn with.
    static Colors colorsOf(Style style);

Q_SIGNALS:
    void styleChanged();

private:
    Style m_style = bsOffice2007Luna;
};
