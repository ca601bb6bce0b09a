#include "officestyle.h"

QColor OfficeStyle::captionBarTop() { return QColor(0xE4, 0xEE, 0xFB); }
QColor OfficeStyle::captionBarBottom() { return QColor(0xC9, 0xDB, 0xF2); }
QColor OfficeStyle::captionText() { return QColor(0x15, 0x42, 0x8B); }
OfficeStyle::Face OfficeStyle::captionButtonHot() { return {QColor(0xFF, 0xF7, 0xD9), QColor(0xFF, 0xD8, 0x6C), QColor(0xDB, 0xCE, 0x99)}; }
OfficeStyle::Face OfficeStyle::captionButtonDown() { return {QColor(0xFB, 0xC0, 0x7E), QColor(0xF8, 0x9C, 0x3E), QColor(0xC2, 0x9B, 0x5E)}; }
QColor OfficeStyle::captionGlyph() { return QColor(0x35, 0x4F, 0x7B); }
QColor OfficeStyle::captionGlyphDisabled() { return QColor(0xA0, 0xB2, 0xCC); }

OfficeStyle::Face OfficeStyle::tabActive() { return {QColor(0xFF, 0xFF, 0xFF), QColor(0xDB, 0xE6, 0xF4), QColor(0x8D, 0xB2, 0xE3)}; }
OfficeStyle::Face OfficeStyle::tabHot() { return {QColor(0xF3, 0xF8, 0xFF), QColor(0xD9, 0xE7, 0xF9), QColor(0xB0, 0xCA, 0xEB)}; }
QColor OfficeStyle::tabText() { return QColor(0x15, 0x42, 0x8B); }

QColor OfficeStyle::pageBackgroundTop() { return QColor(0xDB, 0xE6, 0xF4); }
QColor OfficeStyle::pageBackgroundBottom() { return QColor(0xC7, 0xD9, 0xF0); }
QColor OfficeStyle::pageBorder() { return QColor(0x8D, 0xB2, 0xE3); }

QColor OfficeStyle::toolBarBackgroundTop() { return QColor(0xE7, 0xEF, 0xF9); }
QColor OfficeStyle::toolBarBackgroundBottom() { return QColor(0xD0, 0xDF, 0xF3); }
QColor OfficeStyle::toolBarBorder() { return QColor(0xA7, 0xC3, 0xE6); }
QColor OfficeStyle::toolBarCaptionBackground() { return QColor(0xC2, 0xD6, 0xEF); }
QColor OfficeStyle::toolBarCaptionText() { return QColor(0x15, 0x42, 0x8B); }

OfficeStyle::Face OfficeStyle::glowNormal() { return {QColor(0xF2, 0xF7, 0xFD), QColor(0xD5, 0xE4, 0xF7), QColor(0xA7, 0xC3, 0xE6)}; }
OfficeStyle::Face OfficeStyle::glowHot() { return {QColor(0xFF, 0xF9, 0xDD), QColor(0xFF, 0xD7, 0x67), QColor(0xDB, 0xCE, 0x99)}; }
OfficeStyle::Face OfficeStyle::glowDown() { return {QColor(0xFD, 0xD5, 0xA6), QColor(0xFB, 0xB1, 0x6A), QColor(0xC2, 0xA2, 0x78)}; }
OfficeStyle::Face OfficeStyle::glowDownHot() { return {QColor(0xFB, 0xB1, 0x6A), QColor(0xF9, 0x8F, 0x3A), QColor(0xAE, 0x86, 0x54)}; }
QColor OfficeStyle::glowText() { return QColor(0x15, 0x42, 0x8B); }
QColor OfficeStyle::glowTextDisabled() { return QColor(0x8D, 0x9D, 0xB5); }

OfficeStyler::OfficeStyler(QObject *parent)
    : QObject(parent)
{
}

OfficeStyler::Colors OfficeStyler::colorsOf(Style style)
{
    switch (style) {
    case bsOffice2007Luna:
        break;
    }
    return {OfficeStyle::captionBarTop(),     OfficeStyle::captionBarBottom(),   OfficeStyle::captionText(),
            OfficeStyle::captionButtonHot(),  OfficeStyle::captionButtonDown(),  OfficeStyle::captionGlyph(),
            OfficeStyle::captionGlyphDisabled(), OfficeStyle::tabActive(),       OfficeStyle::tabHot(),
            OfficeStyle::tabText(),           OfficeStyle::pageBackgroundTop(),  OfficeStyle::pageBackgroundBottom(),
            OfficeStyle::pageBorder()};
}

void OfficeStyler::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT styleChanged();
}
