#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

class QPainter;

// A small light that says what became of the last key a person sent: nothing sent yet, on its way,
// answered, refused, no answer, not sent, or (through a server that does not report back) sent but
// not confirmed. It keeps showing that until the next key, and its tooltip (also its accessible
// description) names the key and the time.
//
// Each look differs from the others by its shape and mark as well as by its colour, so that it
// reads without colour too, and none is a plain red dot: beside a television's remote that would
// read as the set's own standby lamp.
//
// It takes no clicks and no focus: what lies under it is used as if it were not there. Drawn as a
// shape, so it is sharp at any scale.
class SignalLight : public QWidget
{
    Q_OBJECT
public:
    enum class State {
        Idle,         // no key sent yet: a quiet ring
        Waiting,      // sent, the answer awaited: a dashed ring round a dot
        Answered,     // a green disc with a check mark
        Refused,      // an orange diamond with a cross
        NoAnswer,     // a ring with a bar across its middle
        NotSent,      // a ring struck through
        NotConfirmed, // a green ring with a check mark, not filled
    };

    explicit SignalLight(QWidget *parent = nullptr);

    State state() const { return m_state; }
    QString keyName() const { return m_keyName; }
    QDateTime when() const { return m_when; }
    // Shows `state` for the key a person knows as `keyName` ("Volume up"), as of `when`.
    void setState(State state, const QString &keyName, const QDateTime &when = QDateTime::currentDateTime());

    // What the light says in words, as its tooltip has it.
    QString description() const;
    // The same in a few words, for a line beside other news ("Volume up: answered, 07:21:35");
    // empty before the first key.
    QString summary() const;
    // The light takes no mouse events, so a tooltip asked at its place is asked of the widget under
    // it: the light answers those of `under` that fall on it.
    void answerToolTipsOf(QWidget *under);
    // A look drawn into `area`, as the light draws itself.
    static void paintLook(QPainter &painter, const QRectF &area, State state);

signals:
    void stateChanged(SignalLight::State state);
    // Every setState(), also a new key with the same look: what description() says may differ.
    void shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    State m_state = State::Idle;
    QString m_keyName;
    QDateTime m_when;
};
