#include "app/networkpanel.h"

#include "relay/relayapi.h"
#include "relay/relayloader.h"
#include "relay/relayreply.h"
#include "tvlink/seriallink.h"
#include "widgets/errorbox.h"
#include "widgets/gradientbutton.h"
#include "widgets/placed.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"

#include <QLineEdit>
#include <QPointer>

#include <cstdio>

NetworkPanel::NetworkPanel(SerialLink &link, Options options, QWidget *page)
    : RoundedPanel(page)
    , m_link(link)
    , m_options(std::move(options))
{
    m_networkCheck = placed(new GradientCheckBox(page), "m_networkCheck", QRect(16, 88, 73, 17));
    m_networkCheck->setText(QStringLiteral("Network"));

    setObjectName(QStringLiteral("m_networkPanel"));
    setGeometry(3, 112, 145, 81);
    setColor(QColor(0xD5, 0xA0, 0xA0)); // replaced at start-up from the settings
    hide();
    m_serverRadio = placed(new GradientRadioButton(this), "m_serverRadio", QRect(8, 8, 65, 17));
    m_serverRadio->setText(QStringLiteral("Server"));
    m_clientRadio = placed(new GradientRadioButton(this), "m_clientRadio", QRect(8, 24, 58, 17));
    m_clientRadio->setText(QStringLiteral("Client"));
    m_hostEdit = placed(new QLineEdit(this), "m_hostEdit", QRect(24, 48, 97, 21));
    m_hostEdit->setText(QStringLiteral("127.0.0.1"));
    m_hostEdit->setAccessibleName(QStringLiteral("Server address"));
    m_hostEdit->hide();
    m_networkColorButton = placed(new GradientButton(this), "m_networkColorButton", QRect(80, 16, 49, 17));
    m_networkColorButton->setText(QStringLiteral("Color"));
    m_networkColorButton->setAccessibleName(QStringLiteral("Network colour"));
    m_relayHost = m_hostEdit->text();

    connect(m_networkCheck, &GradientCheckBox::clicked, this, &NetworkPanel::applyNetworkTick);
    connect(m_serverRadio, &GradientRadioButton::selecting, this, &NetworkPanel::onServerClicked);
    connect(m_clientRadio, &GradientRadioButton::selecting, this, &NetworkPanel::onClientClicked);
    connect(m_hostEdit, &QLineEdit::textChanged, this, &NetworkPanel::onAddressChanged);
    // Room in the link's queue: a server that held its connections back reads them again.
    const auto queueShrunk = [this] {
        if (m_relayServer)
            m_relayServer->linkQueueShrunk();
    };
    connect(&m_link, &SerialLink::queueShrunk, this, queueShrunk);
}

QList<QWidget *> NetworkPanel::tabChain() const
{
    return {m_serverRadio, m_clientRadio, m_hostEdit, m_networkColorButton};
}

bool NetworkPanel::isNetworkTicked() const
{
    return m_networkCheck->isChecked();
}

void NetworkPanel::setNetworkTicked(bool ticked)
{
    m_networkCheck->setChecked(ticked);
}

QString NetworkPanel::serverAddress() const
{
    return m_hostEdit->text();
}

void NetworkPanel::setServerAddress(const QString &address)
{
    m_hostEdit->setText(address);
    // Shown from its start, as a restored text should be.
    m_hostEdit->setCursorPosition(0);
}

void NetworkPanel::setRelayAccess(const QString &allow, const QString &bind)
{
    m_relayAllow = allow;
    m_relayBind = bind;
}

bool NetworkPanel::isClientMode() const
{
    return m_clientRadio->isChecked();
}

void NetworkPanel::applyNetworkTick()
{
    if (m_networkCheck->isChecked()) {
        show();
        return;
    }
    hide();
    if (m_relayServer)
        m_relayServer->close();
    m_hostEdit->show();
    emit portFieldNeeded(true);
    // "Server" keeps its mark although nothing listens any more: the user clicks it again to serve.
    m_clientRadio->setChecked(false);
}

void NetworkPanel::shutDown()
{
    m_shutDown = true;
    if (m_relayServer)
        m_relayServer->close();
    m_link.dropPending(SerialLink::Origin::Relay);
}

void NetworkPanel::onServerClicked()
{
    // Without the relay module, or with the port taken, the button keeps its old state and the
    // controls stay as they were. A closing window serves nobody any more.
    if (m_shutDown || !makeServer()) {
        m_serverRadio->refuseSelection();
        return;
    }
    if (!m_relayServer->open()) {
        m_serverRadio->refuseSelection();
        reportError(m_relayServer->errorText());
        return;
    }
    m_hostEdit->hide();
    emit portFieldNeeded(true);
}

void NetworkPanel::onClientClicked()
{
    if (m_relayServer)
        m_relayServer->close();
    m_hostEdit->show();
    emit portFieldNeeded(false);
}

void NetworkPanel::onAddressChanged()
{
    // Kept by the client's own rule (a change of letter case only is no change), so that a client
    // made later takes the host it would have had all along.
    if (!RelayClientApi::sameHost(m_hostEdit->text(), m_relayHost))
        m_relayHost = m_hostEdit->text();
    if (m_relayClient)
        m_relayClient->setHost(m_hostEdit->text());
}

QByteArray NetworkPanel::sendKeyToServer(const std::optional<QByteArray> &command, const QObject *context,
                                         ServerReplyHandler handler)
{
    if (command)
        m_pendingCommand = *command;
    // The text is taken now: a later click may change the pending command before this connection
    // stands, and that click has a connection of its own.
    openToServer(m_pendingCommand, context, std::move(handler), true);
    return m_pendingCommand;
}

void NetworkPanel::askServer(const QByteArray &text, const QObject *context, ServerReplyHandler handler)
{
    openToServer(text, context, std::move(handler), false);
}

QString NetworkPanel::serverInUse() const
{
    return m_relayHost.isEmpty() ? QString::fromLatin1(RelayClientApi::kFallbackAddress) : m_relayHost;
}

void NetworkPanel::openToServer(const QByteArray &text, const QObject *context, ServerReplyHandler handler,
                                bool boxOnFailure)
{
    const QPointer<const QObject> receiver(context);
    const bool heard = context && handler;
    if (!makeClient(boxOnFailure)) {
        // Told later, as an attempt's end is: a caller never finds its handler run inside its call.
        if (heard) {
            QMetaObject::invokeMethod(
                this,
                [receiver, handler = std::move(handler),
                 reply = ServerReply{FrameOutcome::notSent(0, text, SerialLink::Origin::Relay), m_relayUnavailable}] {
                    if (receiver)
                        handler(reply);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_relayClient->open(text, [this, text, receiver, heard, handler = std::move(handler),
                               boxOnFailure](const RelayClientApi::Result &result) {
        ServerReply reply;
        switch (result.kind) {
        case RelayClientApi::Result::Kind::Replied: {
            const RelayReply::Parsed parsed = RelayReply::parse(result.line);
            // A line of another version, or one that cannot be read, says no more than silence.
            if (parsed.reading == RelayReply::Reading::Read) {
                reply.outcome = parsed.outcome;
                reply.outcome->text = text;
                reply.outcome->origin = SerialLink::Origin::Relay;
            }
            break;
        }
        case RelayClientApi::Result::Kind::Silent:
            break;
        case RelayClientApi::Result::Kind::Failed:
            reply.outcome = FrameOutcome::notSent(0, text, SerialLink::Origin::Relay);
            reply.error = result.error;
            if (boxOnFailure)
                reportError(result.error);
            break;
        }
        if (heard && receiver)
            handler(reply);
    });
}

void NetworkPanel::onServerRead(RelayConnection &connection)
{
    // The bytes go to the link untranslated (NUL, 8-bit), as one frame; its outcome goes back to
    // the client as one line. The server may be gone by then, and the connection with it.
    const QByteArray text = connection.read();
    const quint64 frame = connection.frameNumber();
    const QPointer<RelayServerApi> server(m_relayServer);
    auto reply = [server, frame](const FrameOutcome &outcome) {
        if (server)
            server->reply(frame, RelayReply::line(outcome));
    };
    if (m_options.sendRelayed)
        m_options.sendRelayed(text, std::move(reply));
    else
        m_link.send(text, this, std::move(reply), SerialLink::Origin::Relay);
}

void NetworkPanel::reportError(const QString &text)
{
    ErrorBox::show(text, window());
}

RelayFactory *NetworkPanel::relayFactory(bool boxOnFailure)
{
    if (m_relayFactory)
        return m_relayFactory;
    QString error;
    m_relayFactory = RelayLoader::load(RelayLoader::candidates(m_options.module, m_options.exePath), error);
    if (!m_relayFactory) {
        m_relayUnavailable = QStringLiteral("The network relay is not available: %1").arg(error);
        if (boxOnFailure)
            reportError(m_relayUnavailable);
    }
    return m_relayFactory;
}

bool NetworkPanel::makeServer()
{
    if (m_relayServer)
        return true;
    RelayFactory *factory = relayFactory();
    if (!factory)
        return false;
    RelayServerApi::Events events;
    events.clientRead = [this](RelayConnection &connection) { onServerRead(connection); };
    events.clientError = [this](const QString &text) { reportError(text); };
    events.notice = [this](const QString &text) {
        // A line for whoever started the program from a terminal or reads a service's journal.
        std::fprintf(stderr, "lg-remote: %s\n", qPrintable(text));
        emit relayNotice(text);
    };
    m_relayServer = factory->createServer(m_options.port, [this] { return m_link.queuedLineTime(); },
        {m_relayAllow, m_relayBind}, std::move(events), this);
    m_relayServer->setObjectName(QStringLiteral("m_relayServer"));
    m_relayServer->setAnswerTimeout(m_link.answerTimeout());
    return true;
}

bool NetworkPanel::makeClient(bool boxOnFailure)
{
    if (m_relayClient)
        return true;
    RelayFactory *factory = relayFactory(boxOnFailure);
    if (!factory)
        return false;
    m_relayClient = factory->createClient(m_options.port, this);
    m_relayClient->setObjectName(QStringLiteral("m_relayClient"));
    m_relayClient->setHost(m_relayHost);
    // The server's set has as long to answer as ours would.
    m_relayClient->setAnswerTimeout(m_link.answerTimeout());
    return true;
}
