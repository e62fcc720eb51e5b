#pragma once

#include <QTimer>
#include <QWidget>

// A small round light, like the one on a hand remote that flashes as a key is sent: lit in one
// colour for "it worked", in another for "it was refused", dark otherwise. A lit light goes dark by
// itself after a moment. It takes no clicks and no focus: what lies under it is used as if it were
// not there. Drawn as a shape, so it is sharp at any scale.
class SignalLight : public QWidget
{
    Q_OBJECT
public:
    enum class State { Dark, Good, Bad };

    explicit SignalLight(QWidget *parent = nullptr);

    State state() const { return m_state; }
    // Lit lights go dark again after Look::kLightShownMs.
    void setState(State state);

signals:
    void stateChanged(SignalLight::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state = State::Dark;
    QTimer m_darken;
};
