#pragma once

#include "pressablewidget.h"

#include <QColor>
#include <QPointer>
#include <QString>

class QAction;

// The rounded transport button. It runs its action: a left press and a
// release over the same button trigger the action once. The second press of
// a double click is no click, a release elsewhere does nothing, the right
// and middle buttons do nothing, and it takes no keyboard focus.
//
// Its face always shows its own caption, never the action's text; it only
// follows the action's enabled state.
class SmoothButton final : public PressableWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmoothButton)

public:
    explicit SmoothButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    void setBevelColor(const QColor &color);

    // The face colour; an invalid colour takes the styler's.
    void setColor(const QColor &color);

    QAction *action() const { return m_action; }
    void setAction(QAction *action);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The second press of a double click is no click.
    bool doubleClickIsPress() const override { return false; }
    void released(bool inside) override;

private:
    void followAction();

    QString m_caption;
    QColor m_bevelColor = Qt::white;
    QColor m_color;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_actionChanged;
};
