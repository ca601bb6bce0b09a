#pragma once

#include "jogwheelmodel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>

// The jog wheel control: a thin widget around JogWheelModel. It turns mouse,
// wheel and key events and its own timer into the model's inputs and paints
// the strip; the behaviour lives in the model.
//
// No exception leaves a Qt entry point: what a change handler raises there
// goes to the failure handler (the window hands it to its error box; without
// one it is dropped), and the wheel keeps working. setValue() from code is
// not guarded: its caller gets the exception.
//
// A change handler that throws also ends the wheel's press and glide: the
// wheel stays where it stands, with its value and mode, and goes idle rather
// than sending again into the same failure.
//
// A press ends without a release's effects once the wheel can no longer
// receive its release: at once when the wheel is hidden (or its window
// minimised), and at the next tick when a modal window or a popup opened,
// another widget took the mouse, or the button went up elsewhere.
class JogWheel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JogWheel)

public:
    using Mode = JogWheelModel::Mode;
    static constexpr Mode wmContinuous = JogWheelModel::wmContinuous;
    static constexpr Mode wmCue = JogWheelModel::wmCue;
    static constexpr Mode wmAutoCue = JogWheelModel::wmAutoCue;

    // Milliseconds of a monotonic clock; replaceable so tests can pin it.
    using TickSource = std::function<qint64()>;
    // Takes what a change handler raised under a Qt event, once the wheel
    // has stopped; it must not raise itself.
    using FailureHandler = std::function<void(std::exception_ptr)>;

    // One tick of the wheel's timer in real time: 64 ticks a second, the
    // granularity the wheel's timings were made for. A long press (100
    // ticks) takes about 1.6 s, and a glide moves slowly enough to be seen.
    // The timer runs only while a button is held or a glide runs.
    static constexpr std::chrono::microseconds TickLength{15625};

    explicit JogWheel(QWidget *parent = nullptr);
    ~JogWheel() override;

    void setStep(double step);
    double step() const { return m_model.step(); }
    void setApperture(int percent);
    int apperture() const { return m_model.apperture(); }
    void setModes(std::initializer_list<Mode> modes);
    void setModes(const QList<Mode> &modes);
    QList<Mode> modes() const;
    // As a form definition sets it: assigns nothing and fires nothing.
    void setMode(Mode mode);
    Mode mode() const { return m_model.mode(); }
    void setModeChangeDelay(double delay) { m_model.setModeChangeDelay(delay); }
    double modeChangeDelay() const { return m_model.modeChangeDelay(); }
    void setAnimationFactor(int factor) { m_model.setAnimationFactor(factor); }
    int animationFactor() const { return m_model.animationFactor(); }
    void setGripSpacing(int spacing);
    int gripSpacing() const { return m_model.gripSpacing(); }
    void setGripSize(int size);
    int gripSize() const { return m_model.gripSize(); }
    // The strip's colour and the indicator's colour in a mode; an invalid
    // colour keeps that mode's default.
    void setModeColors(Mode mode, const QColor &color, const QColor &indicator);
    QColor modeColor(Mode mode) const;
    QColor modeIndicatorColor(Mode mode) const;

    double value() const { return m_model.value(); }
    // Fires OnValueChanged when the value differs; its exceptions reach the caller.
    void setValue(double value);
    int position() const { return m_model.position(); }
    const JogWheelModel &model() const { return m_model; }

    void setTickSource(TickSource source);
    void setFailureHandler(FailureHandler handler);

    QSize sizeHint() const override;

    std::function<void(JogWheel *Sender, double Value, JogWheel::Mode CurrentMode)> OnValueChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct ModeColors
    {
        QColor color;
        QColor indicator;
    };
    // What the painting depends on, to repaint only when it changed.
    struct Look
    {
        int position;
        Mode mode;
        bool longPress;
        bool operator==(const Look &other) const
        {
            return position == other.position && mode == other.mode && longPress == other.longPress;
        }
    };

    template<typename F>
    void guardedInput(F &&input);
    Look look() const;
    void afterInput(const Look &before);
    void syncTimer();
    void armTimer();
    void onTimer();
    bool canStillBeReleased() const;
    qint64 tick() const;
    void pressAt(QMouseEvent *event);
    bool insideVertically(const QPointF &pos) const;

    JogWheelModel m_model;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    // When the next tick is due, in nanoseconds of m_clock.
    qint64 m_nextTickNs = 0;
    TickSource m_tickSource;
    FailureHandler m_onFailure;
    std::array<ModeColors, 3> m_colors;
    int m_wheelRemainder = 0;
};
