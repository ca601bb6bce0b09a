#pragma once

#include "pressablewidget.h"

#include <QString>

// The themed push button and check button of the tool bars.
//
// bsCheck: a left press flips down() at once (and repaints before anything
// else happens); the release inside the button emits clicked() once, the
// release anywhere else emits nothing and puts down() back as it was before
// the press. Every press counts alike, so the second press of a double click
// is a press too. bsButton: pushed while held; the release inside emits
// clicked(). Right and middle buttons do nothing, and the button takes no
// keyboard focus, so no key does anything either.
class GlowButton final : public PressableWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlowButton)

public:
    enum ButtonStyle { bsButton, bsCheck };
    Q_ENUM(ButtonStyle)

    explicit GlowButton(QWidget *parent = nullptr);

    void setButtonStyle(ButtonStyle style);

    // Shown as it stands: no access-key marker is taken out.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The check state. Setting it changes the state and its look only: no
    // click, no signal.
    bool down() const { return m_down; }
    void setDown(bool down);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool doubleClickIsPress() const override { return true; }
    void pressed() override;
    void released(bool inside) override;

private:
    bool looksDown() const;

    ButtonStyle m_style = bsButton;
    QString m_caption;
    bool m_down = false;
    bool m_downBeforePress = false;
};
