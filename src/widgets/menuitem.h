#pragma once

#include <QAction>
#include <QPointer>

// An entry of the tray menu linked to an action. It shows the action's text
// (and follows its changes, its enabled and visible state too); choosing it
// triggers the action once, so the action's handlers see the action as the
// sender.
//
// Its check mark belongs to the program: setCheckedState() is the only thing
// that changes it. Choosing the entry leaves the mark as it was.
// A plain separator entry is a MenuItem with setSeparator(true) and no link.
class MenuItem final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuItem)

public:
    explicit MenuItem(QObject *parent = nullptr);

    QAction *linkedAction() const { return m_linked; }
    void setLinkedAction(QAction *action);

    // Shows (or clears) the check mark; the first call makes the entry carry one.
    bool checkedState() const { return m_checkedState; }
    void setCheckedState(bool checked);

private:
    void followLinked();
    void onTriggered();

    QPointer<QAction> m_linked;
    QMetaObject::Connection m_linkedChanged;
    bool m_checkedState = false;
};
