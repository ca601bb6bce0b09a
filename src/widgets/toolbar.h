#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// A tool bar on a pager page: a framed group of controls with its caption
// centred along its bottom edge. Controls are its children, placed by hand
// with setGeometry; there is no drag grip.
class ToolBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolBar)

public:
    static constexpr int CaptionHeight = 16;

    explicit ToolBar(QWidget *parent = nullptr);

    // The caption as given: "&" marks an access key, "&&" stands for one "&".
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The small indicator at the bottom right corner. It only decorates:
    // clicking it does nothing.
    void setShowOptionIndicator(bool show);

    QRect captionRect() const;
    QRect optionIndicatorRect() const;
    // Where the caption's text goes: the strip, kept clear of the option
    // indicator on both sides so the text stays centred.
    QRect captionTextRect() const;

    // What a caption shows: a single "&" is dropped (it marks the access
    // key), "&&" shows as one "&".
    static QString displayText(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    bool m_showOptionIndicator = false;
};
