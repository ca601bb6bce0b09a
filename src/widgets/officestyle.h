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

    // The window's rounded outline takes the caption text colour.
    static QColor outline();
};

// The form's tool-bar styler. It names the preset the pager and its tool bars
// are drawn with; the colours of that preset live in OfficeStyle.
class OfficeStyler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfficeStyler)

public:
    enum Style { bsOffice2007Luna };
    Q_ENUM(Style)

    explicit OfficeStyler(QObject *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);

Q_SIGNALS:
    void styleChanged();

private:
    Style m_style = bsOffice2007Luna;
};
