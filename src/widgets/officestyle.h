#pragma once

#include <QColor>
#include <QObject>

class QWidget;

// The blue Office 2007 look in one table. Every themed control paints with
// the colours of a preset like it, taken through the styler of its pager
// (OfficeStyler::colorsFor), so the look changes here and nowhere else.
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

    struct Colors
    {
        // The pager's caption bar (and the tab row below it); the window's
        // outline takes the caption text colour.
        QColor captionBarTop;
        QColor captionBarBottom;
        QColor captionText;
        Face captionButtonHot;
        Face captionButtonDown;
        QColor captionGlyph;
        QColor captionGlyphDisabled;

        // The tabs over the pages.
        Face tabActive;
        Face tabHot;
        QColor tabText;

        // The page area below the tabs.
        QColor pageBackgroundTop;
        QColor pageBackgroundBottom;
        QColor pageBorder;

        // Tool bars.
        QColor toolBarBackgroundTop;
        QColor toolBarBackgroundBottom;
        QColor toolBarBorder;
        QColor toolBarCaptionBackground;
        QColor toolBarCaptionText;

        // Glow buttons: at rest, under the mouse, down, and down under the mouse.
        Face glowNormal;
        Face glowHot;
        Face glowDown;
        Face glowDownHot;
        QColor glowText;
        QColor glowTextDisabled;

        // Smooth buttons: their face (the bevel is each button's own).
        QColor smoothButtonFace;
    };

    // The blue Office 2007 preset.
    static const Colors &luna();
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

    using Colors = OfficeStyle::Colors;

    explicit OfficeStyler(QObject *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);

    const Colors &colors() const { return colorsOf(m_style); }
    // A preset's colours; also what a pager without a styler is drawn with.
    static const Colors &colorsOf(Style style);
    // The colours a control paints with, read at each paint: those of the
    // pager it sits on (its styler's, or the default preset's when it has
    // none), so that the form's styler styles the whole window and a change
    // of its preset, which repaints the pager, repaints every control on it.
    // Off any pager, the default preset's.
    static const Colors &colorsFor(const QWidget *control);

Q_SIGNALS:
    void styleChanged();

private:
    Style m_style = bsOffice2007Luna;
};
