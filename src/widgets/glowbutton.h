#pragma once

#include <QString>
#include <QWidget>

// The themed push button and check button of the tool bars.
//
// bsCheck: a left press flips down() at once (and repaints before anything
// else happens); the release inside the button emits clicked() once, the
// release anywhere else emits nothing and puts down() back as it was before
// the press. Every press counts alike, so the second press of a double click
// is a press too. bsButton: pushed while held; the release inside emits
// clicked(). Right and middle buttons do nothing, and the button takes no
// keyboard focus, so no key does anything either.
class GlowButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlowButton)

public:
    enum ButtonStyle { bsButton, bsCheck };
    Q_ENUM(ButtonStyle)

    explicit GlowButton(QWidget *parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(ButtonStyle style);

    // Shown as it stands: no access-key marker is taken out.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The check state. Setting it changes the state and its look only: no
    // click, no signal.
    bool down() const { return m_down; }
    void setDown(bool down);

    bool isHot() const { return m_hot; }
    bool isPressed() const { return m_pressed; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void press(QMouseEvent *event);
    bool looksDown() const;

    ButtonStyle m_style = bsButton;
    QString m_caption;
    bool m_down = false;
    bool m_hot = false;
    bool m_pressed = false;       // the left button went down on us and is still held
    bool m_pressInside = false;   // ...and the mouse is over us now
    bool m_downBeforePress = false;
};
