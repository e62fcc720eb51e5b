// The network relay's controls and sockets.
//
// Server mode: every read on a connection of ServerSocket1 becomes one frame on this PC's serial
// link. Client mode: a click on the remote picture opens one connection of ClientSocket1 that
// carries the key's command text to the server named in Edit4.
//
// The sockets come from the relay module, loaded the first time the user asks for the server or
// clicks a key in Client mode: until then there is nothing to close and no host to set but ours.
#include "tlg.h"

#include "errorbox.h"
#include "rbcheckbox.h"
#include "rbpanel.h"
#include "rbradiobutton.h"
#include "relayloader.h"

#include "relay/relayapi.h"

#include <QComboBox>
#include <QLineEdit>

void TLG::setupRelay()
{
    m_relayHost = Edit4->text();
    // Room in the link's queue: a server that held its connections back reads them again.
    connect(m_link.get(), &SerialLink::queueShrunk, this, [this] {
        if (ServerSocket1)
            ServerSocket1->linkQueueShrunk();
    });
}

RelayFactory *TLG::relayFactory()
{
    if (m_relayFactory)
        return m_relayFactory;
    QString error;
    m_relayFactory = RelayLoader::load(RelayLoader::candidates(m_env.relayModule, m_env.exePath), error);
    if (!m_relayFactory)
        ErrorBox::show(QStringLiteral("The network relay is not available: %1").arg(error), this);
    return m_relayFactory;
}

bool TLG::makeServerSocket()
{
    if (ServerSocket1)
        return true;
    RelayFactory *factory = relayFactory();
    if (!factory)
        return false;
    RelayServerApi::Events events;
    events.clientRead = [this](RelayConnection &connection) { ServerSocket1ClientRead(ServerSocket1, &connection); };
    // Arrives from the event loop, so the modal box never runs inside a socket's own call.
    events.clientError = [this](const QString &text) { ErrorBox::show(text, this); };
    ServerSocket1 = factory->createServer(m_env.relayPort, [this] { return m_link->queuedBytes(); }, std::move(events), this);
    ServerSocket1->setObjectName(QStringLiteral("ServerSocket1"));
    return true;
}

bool TLG::makeClientSocket()
{
    if (ClientSocket1)
        return true;
    RelayFactory *factory = relayFactory();
    if (!factory)
        return false;
    RelayClientApi::Events events;
    events.connected = [this](RelayConnection &connection, const QByteArray &text) {
        ClientSocket1Connect(ClientSocket1, &connection, text);
    };
    events.failed = [this](const QString &text) { ErrorBox::show(text, this); };
    ClientSocket1 = factory->createClient(m_env.relayPort, std::move(events), this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setHost(m_relayHost);
    return true;
}

void TLG::RbCheckBox1Click(QObject *)
{
    if (RbCheckBox1->isChecked()) {
        RbPanel1->show();
        return;
    }
    RbPanel1->hide();
    if (ServerSocket1)
        ServerSocket1->close();
    Edit4->show();
    ComboBox1->show();
    // "Server" keeps its mark although nothing listens any more: the user clicks it again to serve.
    RbRadioButton2->setChecked(false);
}

void TLG::RbRadioButton1Click(QObject *Sender)
{
    // Without the relay module, or with the port taken, the button keeps its old state and the
    // controls stay as they were.
    auto reject = [Sender] {
        if (auto *button = qobject_cast<RbRadioButton *>(Sender))
            button->rejectClick();
    };
    if (!makeServerSocket()) {
        reject();
        return;
    }
    if (!ServerSocket1->open()) {
        reject();
        ErrorBox::show(ServerSocket1->errorText(), this);
        return;
    }
    Edit4->hide();
    ComboBox1->show();
}

void TLG::RbRadioButton2Click(QObject *)
{
    if (ServerSocket1)
        ServerSocket1->close();
    Edit4->show();
    ComboBox1->hide();
}

void TLG::Edit4Change(QObject *)
{
    // Kept by the client's own rule (a change of letter case only is no change), so that a client
    // made later takes the host it would have had all along.
    if (!RelayClientApi::sameHost(Edit4->text(), m_relayHost))
        m_relayHost = Edit4->text();
    if (ClientSocket1)
        ClientSocket1->setHost(Edit4->text());
}

void TLG::activateRelayClient()
{
    if (!makeClientSocket())
        return;
    // The text is taken now: a later click may change PendingCommand before this connection stands.
    ClientSocket1->open(PendingCommand.toLocal8Bit());
}

void TLG::ClientSocket1Connect(QObject *, RelayConnection *Socket, const QByteArray &Text)
{
    Socket->send(Text);
    Socket->close();
}

void TLG::ServerSocket1ClientRead(QObject *, RelayConnection *Socket)
{
    // Copied out before the frame is written: writing runs the message pump, and the connection
    // may close or the server stop meanwhile. The bytes go to the link untranslated (NUL, 8-bit).
    const QByteArray text = Socket->readAll();
    m_link->SendCommand(text);
}
