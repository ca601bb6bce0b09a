#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

#include <functional>

// The credits shown on the "Creator" tool bar. The project has no web site:
// the link opens the README that the build puts beside the program.
namespace Credits {
QString line();
QString lineHint();
QString linkText();
QUrl linkUrl(const QByteArray &programFolder);
QString linkHint();
} // namespace Credits

// A label on a horizontal colour gradient, in the colours of its pager's
// styler; the hint is its tooltip. Its text breaks only where it holds a
// line break.
class GradientLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GradientLabel)

public:
    explicit GradientLabel(QWidget *parent = nullptr);

    void setHint(const QString &hint) { setToolTip(hint); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A one-link rich-text label. A click opens the link it was given, with the
// desktop's own handler for it, and nothing else; the text of the link is
// escaped, never read as markup.
class HtmlLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HtmlLabel)

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit HtmlLabel(QWidget *parent = nullptr);

    void setLink(const QString &text, const QUrl &url);
    static QString linkHtml(const QString &text, const QUrl &url);

    void setHint(const QString &hint) { setToolTip(hint); }

    // Replaces QDesktopServices::openUrl, so tests open nothing.
    void setUrlOpener(UrlOpener opener);

private:
    void openLink(const QString &link);

    QUrl m_url;
    UrlOpener m_opener;
};
