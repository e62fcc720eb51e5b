#pragma once

#include "tvlink/frameoutcome.h"
#include "tvlink/seriallink.h"
#include "widgets/roundedpanel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class GradientButton;
class GradientCheckBox;
class GradientRadioButton;
class QLineEdit;
class RelayClientApi;
class RelayConnection;
class RelayFactory;
class RelayServerApi;

// The network relay's controls: the "Network" tick (on the page, above the panel), and on the
// panel "Server", "Client" and the server's address.
//
// Server mode: every read on a connection of the relay server becomes one frame on this PC's
// serial link, and its outcome goes back on that connection (RelayReply). Client mode: a click on
// the remote picture opens one connection to the server named in the address field, which carries
// the key's command text and brings back what became of it. Neither mode is saved.
//
// The sockets come from the relay module, loaded the first time the user chooses Server or clicks a
// key in Client mode: a program that never relays does not carry the network library.
class NetworkPanel : public RoundedPanel
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 port = 8899;
        // The module's file; empty: beside `exePath`, then where it is installed.
        QString module;
        QString exePath;
        // How a relayed frame is sent: as a key a person asked for (the window's light shows it).
        // `reply` is to hear its outcome, which goes back to the client.
        std::function<void(const QByteArray &text, SerialLink::OutcomeHandler reply)> sendRelayed;
    };

    // What became of a frame sent to the server: its outcome on the server's line; none when the
    // server took it and said nothing back that could be read (an older server); `error`, for a
    // server that could not be reached or take the frame, the words for the user (the outcome is
    // then "not sent").
    struct ServerReply
    {
        std::optional<FrameOutcome> outcome;
        QString error;
    };
    using ServerReplyHandler = std::function<void(const ServerReply &reply)>;

    // The panel and the "Network" tick are placed on `page`.
    NetworkPanel(SerialLink &link, Options options, QWidget *page);

    GradientCheckBox *networkCheck() const { return m_networkCheck; }
    GradientButton *colorButton() const { return m_networkColorButton; }
    // The panel's controls in their tab order.
    QList<QWidget *> tabChain() const;

    bool isNetworkTicked() const;
    // Restores the tick without its click event; applyNetworkTick() then brings the panel in line.
    void setNetworkTicked(bool ticked);
    QString serverAddress() const;
    void setServerAddress(const QString &address);

    // Who may use the relay server and where it listens: the settings' RelayAllow and RelayBind, as
    // written (empty: the defaults). Taken when the server is made, at the first "Server".
    void setRelayAccess(const QString &allow, const QString &bind);

    // Key clicks go to the relay server instead of the serial link.
    bool isClientMode() const;
    // A key click in Client mode: `command` (when the click hit a key) becomes the text to send,
    // then one connection carries the text to send, whatever it is now (empty before any key), and
    // `handler` hears what became of it, unless `context` has gone. A failure is shown in a box.
    // Returns the text sent.
    QByteArray sendKeyToServer(const std::optional<QByteArray> &command, const QObject *context = nullptr,
                               ServerReplyHandler handler = {});
    QByteArray pendingCommand() const { return m_pendingCommand; }
    // A question for the set behind the server (Check, the state): one connection carries `text`,
    // which does not become the text a click beside the keys sends again. A failure is told to
    // `handler` alone, never in a box: the state's questions come every few seconds.
    void askServer(const QByteArray &text, const QObject *context, ServerReplyHandler handler);
    // The server that Client mode reaches, as the user knows it: the address field, or the address
    // taken when it is empty.
    QString serverInUse() const;

    // The window is closing: no more connections, no more reads, and relay frames that have not
    // started are dropped, so the closing frames follow at once. "Server" cannot start it again.
    void shutDown();

    // Shows or hides the panel as the tick says; unticked also stops the relay and leaves Client.
    void applyNetworkTick();
    void onServerClicked();
    void onClientClicked();
    void onAddressChanged();

signals:
    // The port field is of use (not in Client mode, where keys go to the server).
    void portFieldNeeded(bool needed);
    // News of the relay for the user that asks nothing (a refused peer, a setting ignored): each
    // said once, and also written as one line to the standard error. Never a box.
    void relayNotice(const QString &text);

private:
    // Loads the relay module at the first call; a module that cannot be loaded is shown in a box
    // unless told otherwise, and looked for again at the next call.
    RelayFactory *relayFactory(bool boxOnFailure = true);
    bool makeServer();
    bool makeClient(bool boxOnFailure = true);
    void onServerRead(RelayConnection &connection);
    void openToServer(const QByteArray &text, const QObject *context, ServerReplyHandler handler, bool boxOnFailure);
    void reportError(const QString &text);

    SerialLink &m_link;
    Options m_options;

    GradientCheckBox *m_networkCheck = nullptr;
    GradientRadioButton *m_serverRadio = nullptr;
    GradientRadioButton *m_clientRadio = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    GradientButton *m_networkColorButton = nullptr;

    RelayFactory *m_relayFactory = nullptr;
    // Why the relay module could not be loaded, once it was looked for.
    QString m_relayUnavailable;
    RelayServerApi *m_relayServer = nullptr;
    RelayClientApi *m_relayClient = nullptr;
    QString m_relayAllow;
    QString m_relayBind;
    // The server's address as the client is to take it, kept until the client is made.
    QString m_relayHost;
    // The text the next connection carries: the last key clicked in Client mode.
    QByteArray m_pendingCommand;
    bool m_shutDown = false;
};
