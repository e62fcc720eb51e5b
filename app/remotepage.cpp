#include "app/remotepage.h"

#include "app/networkpanel.h"

#include "remote/channelentry.h"
#include "remote/keytable.h"
#include "remote/picturedecoder.h"
#include "tvlink/commands.h"
#include "tvlink/seriallink.h"
#include "widgets/picturecontrol.h"
#include "widgets/placed.h"
#include "widgets/roundedpanel.h"
#include "widgets/signallight.h"

#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <optional>

namespace {

// Decimal digits only, typed or pasted.
class DigitsValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        const bool digits = std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digits ? Acceptable : Invalid;
    }
};

} // namespace

RemotePage::RemotePage(SerialLink &link, std::function<QString()> setId, NetworkPanel &network, QWidget *parent)
    : TabPage(parent)
    , m_link(link)
    , m_setId(std::move(setId))
    , m_network(network)
{
    // No inner border: the picture covers the whole panel, so its teal never shows.
    m_remotePanel = placed(new RoundedPanel(this), "m_remotePanel", QRect(0, 0, 151, 729));
    m_remotePanel->setColor(QColor(0x00, 0x80, 0x80));

    m_remotePicture = placed(new PictureControl(m_remotePanel), "m_remotePicture", QRect(0, 0, 161, 729));
    // A damaged picture leaves the page empty; the keys still react where they would be.
    if (const QByteArray jpeg = PictureDecoder::checkedRemotePicture(); !jpeg.isEmpty()) {
        m_remotePicture->setSource([jpeg](const PictureControl::BandSink &sink) {
            PictureDecoder::decodeBands(jpeg, PictureDecoder::kBandHeight, sink);
        });
    }
    connect(m_remotePicture, &PictureControl::pointerMoved, this, &RemotePage::onPointerMoved);
    connect(m_remotePicture, &PictureControl::clicked, this, &RemotePage::onKeyClicked);

    // Over the picture, taking none of its clicks.
    m_light = placed(new SignalLight(m_remotePanel), "m_outcomeLight", kLightArea);
    m_light->setAccessibleName(QStringLiteral("Answer of the TV"));
    m_light->raise();
    connect(&m_link, &SerialLink::outcome, this, &RemotePage::onOutcome);

    // Below the panel's visible part: never seen, yet visible and enabled, so it takes the keys.
    m_channelDigits = placed(new QLineEdit(m_remotePanel), "m_channelDigits", QRect(16, 740, 17, 21));
    // A channel entry is decimal digits and nothing else: other keys and pasted text are refused
    // while typing, so a tick only ever finds digits.
    m_channelDigits->setValidator(new DigitsValidator(m_channelDigits));

    m_channelTimer = new QTimer(this);
    m_channelTimer->setObjectName(QStringLiteral("m_channelTimer"));
    m_channelTimer->setInterval(1000);
    connect(m_channelTimer, &QTimer::timeout, this, &RemotePage::onChannelTick);
    m_channelTimer->start();
    connect(this, &TabPage::shown, this, &RemotePage::onShown);
}

void RemotePage::onShown()
{
    if (!m_shutDown)
        m_channelTimer->start();
}

void RemotePage::shutDown()
{
    m_shutDown = true;
    m_channelTimer->stop();
    m_channelDigits->clear();
}

void RemotePage::stopChannelEntry()
{
    m_channelTimer->stop();
}

void RemotePage::onPointerMoved(int x, int y)
{
    m_pointer = {x, y};
}

void RemotePage::onKeyClicked()
{
    if (m_shutDown)
        return;
    const bool toServer = m_network.isClientMode();
    // Every row is tested, without stopping at the first match (no two keys overlap).
    std::optional<QString> command;
    for (const KeyTable::Key &key : KeyTable::kKeys) {
        if (!key.contains(m_pointer.x(), m_pointer.y()))
            continue;
        command = Commands::remoteKey(m_setId(), QLatin1String(key.code));
        if (!toServer) {
            m_lightFrame = m_link.send(*command);
            m_light->setState(SignalLight::State::Dark);
        }
    }
    // In Client mode also a click beside every key: the server then gets the previous key again.
    if (toServer)
        m_network.sendKeyToServer(command);
}

void RemotePage::onOutcome(const SerialLink::Outcome &outcome)
{
    // The last key's, or a frame relayed from the network after it: the server's window shows its
    // clients' keys as its own.
    const bool relayedLater = outcome.origin == SerialLink::Origin::Relay && outcome.id > m_lightFrame;
    if (outcome.id != m_lightFrame && !relayedLater)
        return;
    m_lightFrame = outcome.id;
    switch (outcome.kind) {
    case SerialLink::Outcome::Kind::Answered:
        m_light->setState(SignalLight::State::Good);
        break;
    case SerialLink::Outcome::Kind::Refused:
        m_light->setState(SignalLight::State::Bad);
        break;
    case SerialLink::Outcome::Kind::NoAnswer:
    case SerialLink::Outcome::Kind::NotSent:
        m_light->setState(SignalLight::State::Dark);
        break;
    }
}

void RemotePage::onChannelTick()
{
    if (m_shutDown)
        return;
    // Keys typed on the page land in the digits field even after a click moved the focus elsewhere.
    m_channelDigits->setFocus();
    if (m_channelDigits->text().isEmpty())
        return;
    // A lone marker or a number beyond 32 bits is no channel: it is dropped without a word.
    if (const auto entry = ChannelEntry::parse(m_channelDigits->text())) {
        emit channelEntered(entry->caption);
        m_link.send(Commands::tuneChannel(m_setId(), entry->channel, entry->marker));
    }
    m_channelDigits->clear();
}
