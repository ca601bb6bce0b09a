/*
 * Stores a caption that signals only on a real change, and paints its whole area with a
 * top-to-bottom gradient in the page colours that OfficeStyler reports for this widget.
 */
#include "toolbarpage.h"

#include "officestyle.h"

#include <QLinearGradient>
#include <QPainter>

ToolBarPage::ToolBarPage(QWidget *parent)
    : QWidget(parent)
{
}

void ToolBarPage::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
}

void ToolBarPage::paintEvent(QPaintEvent *)
{
    const OfficeStyler::Colors &colors = OfficeStyler::colorsFor(this);
    QPainter painter(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, colors.pageBackgroundTop);
    fill.setColorAt(1, colors.pageBackgroundBottom);
    painter.fillRect(rect(), fill);
}
