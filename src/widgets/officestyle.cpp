/*
 * Supplies the colour sets that the office-styled widgets paint with. OfficeStyle::luna() builds
 * one palette once and returns references to it; OfficeStyler::colorsOf() maps a style to a
 * palette, and colorsFor() takes the palette of the nearest enclosing ToolBarPager, so a widget
 * follows the pager it sits in. setStyle() stores the style and signals only a real change.
 */
#include "officestyle.h"

#include "toolbarpager.h"

const OfficeStyle::Colors &OfficeStyle::luna()
{
    // A function-local static, built once on the first call, so every caller gets a reference to
    // the same object, which stays valid until the program exits.
    static const Colors colors = {
        /* captionBarTop */ QColor(0xE4, 0xEE, 0xFB),
        /* captionBarBottom */ QColor(0xC9, 0xDB, 0xF2),
        /* captionText */ QColor(0x15, 0x42, 0x8B),
        /* captionButtonHot */ {QColor(0xFF, 0xF7, 0xD9), QColor(0xFF, 0xD8, 0x6C), QColor(0xDB, 0xCE, 0x99)},
        /* captionButtonDown */ {QColor(0xFB, 0xC0, 0x7E), QColor(0xF8, 0x9C, 0x3E), QColor(0xC2, 0x9B, 0x5E)},
        /* captionGlyph */ QColor(0x35, 0x4F, 0x7B),
        /* captionGlyphDisabled */ QColor(0xA0, 0xB2, 0xCC),

        /* tabActive */ {QColor(0xFF, 0xFF, 0xFF), QColor(0xDB, 0xE6, 0xF4), QColor(0x8D, 0xB2, 0xE3)},
        /* tabHot */ {QColor(0xF3, 0xF8, 0xFF), QColor(0xD9, 0xE7, 0xF9), QColor(0xB0, 0xCA, 0xEB)},
        /* tabText */ QColor(0x15, 0x42, 0x8B),

        /* pageBackgroundTop */ QColor(0xDB, 0xE6, 0xF4),
        /* pageBackgroundBottom */ QColor(0xC7, 0xD9, 0xF0),
        /* pageBorder */ QColor(0x8D, 0xB2, 0xE3),

        /* toolBarBackgroundTop */ QColor(0xE7, 0xEF, 0xF9),
        /* toolBarBackgroundBottom */ QColor(0xD0, 0xDF, 0xF3),
        /* toolBarBorder */ QColor(0xA7, 0xC3, 0xE6),
        /* toolBarCaptionBackground */ QColor(0xC2, 0xD6, 0xEF),
        /* toolBarCaptionText */ QColor(0x15, 0x42, 0x8B),

        /* glowNormal */ {QColor(0xF2, 0xF7, 0xFD), QColor(0xD5, 0xE4, 0xF7), QColor(0xA7, 0xC3, 0xE6)},
        /* glowHot */ {QColor(0xFF, 0xF9, 0xDD), QColor(0xFF, 0xD7, 0x67), QColor(0xDB, 0xCE, 0x99)},
        /* glowDown */ {QColor(0xFD, 0xD5, 0xA6), QColor(0xFB, 0xB1, 0x6A), QColor(0xC2, 0xA2, 0x78)},
        /* glowDownHot */ {QColor(0xFB, 0xB1, 0x6A), QColor(0xF9, 0x8F, 0x3A), QColor(0xAE, 0x86, 0x54)},
        /* glowText */ QColor(0x15, 0x42, 0x8B),
        /* glowTextDisabled */ QColor(0x8D, 0x9D, 0xB5),

        /* smoothButtonFace */ QColor(0xDA, 0xEA, 0xFD),
    };
    return colors;
}

OfficeStyler::OfficeStyler(QObject *parent)
    : QObject(parent)
{
}

const OfficeStyler::Colors &OfficeStyler::colorsOf(Style style)
{
    switch (style) {
    case bsOffice2007Luna:
        break;
    }
    // Every style value, whether the switch lists it or not, ends here with the Luna palette.
    return OfficeStyle::luna();
}

const OfficeStyler::Colors &OfficeStyler::colorsFor(const QWidget *control)
{
    // Walks from the control itself up through its parents, so the innermost ToolBarPager wins
    // over an outer one; a null control skips the loop.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (const auto *pager = qobject_cast<const ToolBarPager *>(w))
            return pager->colors();
    }
    // Outside any pager, or with no control, widgets get the Luna default.
    return colorsOf(bsOffice2007Luna);
}

void OfficeStyler::setStyle(Style style)
{
    // Setting the same style again emits nothing, so listeners do not repaint for a change that
    // did not happen.
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT styleChanged();
}
