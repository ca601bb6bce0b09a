#pragma once

#include <QString>
#include <QWidget>

// One page of the tool-bar pager. Its caption is the text of its tab; the
// tool bars on it are its children, placed by hand.
class ToolBarPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolBarPage)

public:
    explicit ToolBarPage(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

Q_SIGNALS:
    void captionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
