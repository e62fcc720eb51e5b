#pragma once

#include "app/networkpanel.h"
#include "tvlink/seriallink.h"
#include "tvlink/statequestions.h"

#include <QWidget>

#include <functional>

class GradientButton;
class GradientCheckBox;
class QLabel;
class QTimer;

// What the television says, on the "Setup" page: "Check" beside the port asks the set whether it
// is on and says in plain words what came of it (with the usual causes when nothing came), for the
// page's notice area beside it to show; further down, "Show TV state", which asks every few seconds
// while the window is shown, and the set's power, volume, mute and input as far as what it last
// said still holds (the four labels show StateQuestions::lines() in order). In Client mode the
// questions go to the relay server as frames of their own, and its replies tell what the set behind
// it said. Without that tick nothing goes on the line that the user did not ask for, and its
// questions wait behind every other frame (the link's Question frames).
class TvStatePanel : public QWidget
{
    Q_OBJECT
public:
    struct Context
    {
        std::function<QString()> setId;
        // Keys go to a relay server: the television is not on this PC's line, and the questions go
        // to the server's (askServer), which is at serverAddress.
        std::function<bool()> relayClient;
        std::function<void(const QByteArray &question, const QObject *context, NetworkPanel::ServerReplyHandler handler)>
            askServer;
        std::function<QString()> serverAddress;
        // The port field's text now (it takes effect at the next start).
        std::function<QString()> portText;
        // Several sets on the line are asked in rotation elsewhere: the ticks ask nothing here.
        std::function<bool()> askedElsewhere;
    };

    static constexpr std::chrono::milliseconds kPollInterval{5000};

    // The panel lies on `page`; "Check" is placed on it too, beside the port field.
    TvStatePanel(SerialLink &link, Context context, QWidget *page);

    GradientButton *checkButton() const { return m_checkButton; }
    GradientCheckBox *showStateCheck() const { return m_showStateCheck; }
    // The controls in their tab order, "Check" first (it sits with the port).
    QList<QWidget *> tabChain() const;

    bool isShowingState() const;
    void setShowingState(bool on);
    const TvState &state() const { return m_questions.state(); }
    // The shown line that tells of the set's power ("Power: on", "No answer since 07:21:35");
    // empty while nothing is known of it.
    QString powerLine() const { return m_questions.powerLine(); }

    void onCheckClicked();
    // One round of questions, if the window is shown and the last round is answered.
    void onPollTick();
    // The window is closing: no more questions.
    void shutDown();

signals:
    // What "Check" found, or that it is asking, in a sentence for the user; each replaces the last.
    void checkSays(const QString &text);
    // What the state's lines say changed (and only then: rounds with the same answers are quiet).
    void stateShown();

private:
    // The outcome of a frame that another part of the window sent.
    void onOtherOutcome(const FrameOutcome &outcome);
    void onQuestionOutcome(const FrameOutcome &outcome);
    void onCheckOutcome(const FrameOutcome &outcome);
    void onCheckThroughServer(const NetworkPanel::ServerReply &reply, const QString &server);
    // Sends one of the state's questions: to this PC's line, or in Client mode to the server's.
    void sendQuestion(const QByteArray &question);
    void showState();
    void applyPolling();
    bool windowIsShown() const;

    SerialLink &m_link;
    Context m_context;

    GradientButton *m_checkButton = nullptr;
    GradientCheckBox *m_showStateCheck = nullptr;
    QLabel *m_powerLabel = nullptr;
    QLabel *m_volumeLabel = nullptr;
    QLabel *m_muteLabel = nullptr;
    QLabel *m_inputLabel = nullptr;
    QTimer *m_pollTimer = nullptr;

    StateQuestions m_questions;
    bool m_shutDown = false;
};
