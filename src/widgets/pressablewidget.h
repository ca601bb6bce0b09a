#pragma once

#include <QWidget>

// What both kinds of tool-bar button share: a left press that is held until
// its release, knowing whether the mouse is still over the button, and the
// hot (hovered) look. Only the left button counts; the others are swallowed.
class PressableWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PressableWidget)

public:
    bool isHot() const { return m_hot; }
    bool isPressed() const { return m_pressed; }

protected:
    explicit PressableWidget(QWidget *parent = nullptr);

    // Pushed look: held, with the mouse over the button.
    bool looksPushed() const { return m_pressed && m_pressInside; }

    // Whether the second press of a double click counts as a press.
    virtual bool doubleClickIsPress() const = 0;
    // A left press began (not while one is held).
    virtual void pressed() {}
    // The held press ended: released over the button, or elsewhere (or lost,
    // when the button was disabled under it).
    virtual void released(bool inside) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void press(QMouseEvent *event);

    bool m_hot = false;
    bool m_pressed = false;     // the left button went down on us and is still held
    bool m_pressInside = false; // ...and the mouse is over us now
};
