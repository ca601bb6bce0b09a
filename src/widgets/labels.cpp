#include "labels.h"

#include "officestyle.h"

#include <QDesktopServices>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace Credits {

QString line()
{
    return QStringLiteral("Veltrano \u2014 a remote control\nfor your media player");
}

QString lineHint()
{
    return QStringLiteral("Veltrano drives your media player over the network");
}

QString linkText()
{
    return QStringLiteral("About Veltrano");
}

QUrl linkUrl(const QByteArray &programFolder)
{
    // Percent-encoded from the folder's bytes: a name that is not UTF-8
    // ("caf\xE9") stays exact in the address, where text would lose it.
    return QUrl::fromEncoded("file://" + (programFolder + "/README.md").toPercentEncoding("/"), QUrl::StrictMode);
}

QString linkHint()
{
    return QStringLiteral("Opens the README beside the program");
}

} // namespace Credits

GradientLabel::GradientLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    // Wrapping would leave a word alone on a line; the text carries its own break.
    setWordWrap(false);
}

void GradientLabel::paintEvent(QPaintEvent *)
{
    const OfficeStyler::Colors &colors = OfficeStyler::colorsFor(this);
    QPainter painter(this);
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, colors.toolBarBackgroundTop);
    fill.setColorAt(1, colors.captionBarBottom);
    painter.fillRect(rect(), fill);
    // The text as QLabel draws a plain one, in the styler's caption colour
    // rather than the palette's.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colors.captionText);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), pal,
                          isEnabled(), text(), foregroundRole());
}

HtmlLabel::HtmlLabel(QWidget *parent)
    : QLabel(parent)
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignCenter);
    connect(this, &QLabel::linkActivated, this, &HtmlLabel::openLink);
}

QString HtmlLabel::linkHtml(const QString &text, const QUrl &url)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

void HtmlLabel::setLink(const QString &text, const QUrl &url)
{
    m_url = url;
    setText(linkHtml(text, url));
}

void HtmlLabel::setUrlOpener(UrlOpener opener)
{
    m_opener = std::move(opener);
}

void HtmlLabel::openLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url != m_url)
        return;
    if (m_opener)
        m_opener(url);
}
