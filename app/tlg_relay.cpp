// The network relay's controls and sockets.
//
// Server mode: every read on a connection of ServerSocket1 becomes one frame on this PC's serial
// link. Client mode: a click on the remote picture opens one connection of ClientSocket1 that
// carries the key's command text to the server named in Edit4.
#include "tlg.h"

#include "errorbox.h"
#include "rbcheckbox.h"
#include "rbpanel.h"
#include "rbradiobutton.h"

#include "relay/relayclient.h"
#include "relay/relayserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTcpSocket>

void TLG::setupRelay()
{
    ServerSocket1 = new RelayServer(*m_link, m_env.relayPort, this);
    ServerSocket1->setObjectName(QStringLiteral("ServerSocket1"));
    ClientSocket1 = new RelayClient(m_env.relayPort, this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setHost(Edit4->text());

    connect(ServerSocket1, &RelayServer::clientRead, this,
            [this](QTcpSocket *connection) { ServerSocket1ClientRead(ServerSocket1, connection); });
    connect(ClientSocket1, &RelayClient::connected, this, [this](QTcpSocket *connection, const QByteArray &text) {
        ClientSocket1Connect(ClientSocket1, connection, text);
    });
    // Both arrive from the event loop, so the modal box never runs inside a socket's own call.
    connect(ServerSocket1, &RelayServer::clientError, this, [this](const QString &text) { ErrorBox::show(text, this); });
    connect(ClientSocket1, &RelayClient::failed, this, [this](const QString &text) { ErrorBox::show(text, this); });
}

void TLG::RbCheckBox1Click(QObject *)
{
    if (RbCheckBox1->isChecked()) {
        RbPanel1->show();
        return;
    }
    RbPanel1->hide();
    ServerSocket1->close();
    Edit4->show();
    ComboBox1->show();
    // "Server" keeps its mark although nothing listens any more: the user clicks it again to serve.
    RbRadioButton2->setChecked(false);
}

void TLG::RbRadioButton1Click(QObject *Sender)
{
    if (!ServerSocket1->open()) {
        // The port is taken: the button keeps its old state and the controls stay as they were.
        if (auto *button = qobject_cast<RbRadioButton *>(Sender))
            button->rejectClick();
        ErrorBox::show(ServerSocket1->errorText(), this);
        return;
    }
    Edit4->hide();
    ComboBox1->show();
}

void TLG::RbRadioButton2Click(QObject *)
{
    ServerSocket1->close();
    Edit4->show();
    ComboBox1->hide();
}

void TLG::Edit4Change(QObject *)
{
    ClientSocket1->setHost(Edit4->text());
}

void TLG::activateRelayClient()
{
    // The text is taken now: a later click may change PendingCommand before this connection stands.
    ClientSocket1->open(PendingCommand.toLocal8Bit());
}

void TLG::ClientSocket1Connect(QObject *, QTcpSocket *Socket, const QByteArray &Text)
{
    ClientSocket1->send(Socket, Text);
    ClientSocket1->close(Socket);
}

void TLG::ServerSocket1ClientRead(QObject *, QTcpSocket *Socket)
{
    // Copied out before the frame is written: writing runs the message pump, and the connection
    // may close or the server stop meanwhile. The bytes go to the link untranslated (NUL, 8-bit).
    const QByteArray text = Socket->readAll();
    m_link->SendCommand(text);
}
