#include "menuitem.h"

MenuItem::MenuItem(QObject *parent)
    : QAction(parent)
{
    connect(this, &QAction::triggered, this, &MenuItem::onTriggered);
}

void MenuItem::setLinkedAction(QAction *action)
{
    if (action == m_linked)
        return;
    disconnect(m_linkedChanged);
    m_linked = action;
    if (action)
        m_linkedChanged = connect(action, &QAction::changed, this, &MenuItem::followLinked);
    followLinked();
}

void MenuItem::followLinked()
{
    if (!m_linked)
        return;
    setText(m_linked->text());
    setEnabled(m_linked->isEnabled());
    setVisible(m_linked->isVisible());
}

void MenuItem::setCheckedState(bool checked)
{
    m_checkedState = checked;
    setCheckable(true);
    setChecked(checked);
}

void MenuItem::onTriggered()
{
    // A checkable QAction flips its own mark before it reports the trigger;
    // put it back, only the program decides the mark.
    if (isCheckable() && isChecked() != m_checkedState)
        setChecked(m_checkedState);
    if (QAction *linked = m_linked.data())
        linked->trigger();
}
