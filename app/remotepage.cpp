#include "app/remotepage.h"

#include "app/networkpanel.h"

#include "remote/channelentry.h"
#include "remote/keytable.h"
#include "remote/picturedecoder.h"
#include "tvlink/commands.h"
#include "tvlink/seriallink.h"
#include "widgets/look.h"
#include "widgets/picturecontrol.h"
#include "widgets/placed.h"
#include "widgets/roundedpanel.h"
#include "widgets/signallight.h"

#include <QKeyEvent>
#include <QLabel>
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

// The remote's key that a frame's text presses ("mc 1 02": "Volume up"); empty when it is none.
QString keyLabelOf(const QByteArray &text)
{
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() == 3 && fields[0] == "mc") {
        const QByteArray code = ' ' + fields[2].toUpper();
        for (const KeyTable::Key &key : KeyTable::kKeys) {
            if (code == QByteArray(key.code.data(), qsizetype(key.code.size())))
                return QString::fromUtf8(key.label.data(), qsizetype(key.label.size()));
        }
    }
    return {};
}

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
        m_remotePicture->setSource([jpeg](qreal devicePixelRatio, const PictureControl::BandSink &sink) {
            // On a scaled screen the picture drawn at twice the resolution, read and checked at its
            // first paint there; where it is damaged, the normal one enlarged.
            if (devicePixelRatio > 1) {
                const QByteArray sharp = PictureDecoder::checkedRemotePicture(PictureDecoder::kSharpScale);
                if (!sharp.isEmpty()) {
                    PictureDecoder::decodeBands(sharp, PictureDecoder::kBandHeight, sink, PictureDecoder::kSharpScale);
                    return;
                }
            }
            PictureDecoder::decodeBands(jpeg, PictureDecoder::kBandHeight, sink);
        });
    }
    connect(m_remotePicture, &PictureControl::pointerMoved, this, &RemotePage::onPointerMoved);
    connect(m_remotePicture, &PictureControl::clicked, this, &RemotePage::onKeyClicked);
    // Each key a tooltip and, for screen readers, a button of its own, in the table's order.
    m_remotePicture->setAccessibleName(QStringLiteral("Remote control"));
    QList<PictureControl::Area> areas;
    for (const KeyTable::Key &key : KeyTable::kKeys) {
        // The pixels strictly between the bounds: exactly those the click's hit test takes.
        areas.append({QRect(QPoint(key.xLow + 1, key.yLow + 1), QPoint(key.xHigh - 1, key.yHigh - 1)),
                      QString::fromUtf8(key.label.data(), qsizetype(key.label.size())),
                      QString::fromUtf8(key.keyboardName.data(), qsizetype(key.keyboardName.size()))});
    }
    m_remotePicture->setAreas(std::move(areas));
    connect(m_remotePicture, &PictureControl::areaPressed, this,
            [this](int index) { pressKey(KeyTable::kKeys[size_t(index)]); });

    // Over the picture, taking none of its clicks.
    m_light = placed(new SignalLight(m_remotePanel), "m_outcomeLight", kLightArea);
    m_light->setAccessibleName(QStringLiteral("Answer of the TV"));
    m_light->answerToolTipsOf(m_remotePicture);
    m_light->raise();

    // The set's power and the last key's outcome without turning to the "Setup" page: light text
    // on the remote's own dark, where no key is; clicks go through to the picture as at the light.
    m_stateLine = placed(new QLabel(m_remotePanel), "m_stateLine", kStateLineArea);
    m_stateLine->setWordWrap(true);
    m_stateLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stateLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stateLine->setAutoFillBackground(true);
    QPalette onDark = m_stateLine->palette();
    onDark.setColor(QPalette::Window, Look::kRemoteDarkColor);
    onDark.setColor(QPalette::WindowText, Look::kRemoteTextColor);
    m_stateLine->setPalette(onDark);
    m_stateLine->hide();
    m_stateLine->raise();
    connect(m_light, &SignalLight::shown, this, &RemotePage::updateStateLine);

    // Below the panel's visible part: never seen, yet visible and enabled, so it takes the keys.
    m_channelDigits = placed(new QLineEdit(m_remotePanel), "m_channelDigits", QRect(16, 740, 17, 21));
    // A channel entry is decimal digits and nothing else: other keys and pasted text are refused
    // while typing, so a tick only ever finds digits.
    m_channelDigits->setValidator(new DigitsValidator(m_channelDigits));
    // It holds the focus while the page is shown, so a screen reader announces it.
    m_channelDigits->setAccessibleName(QStringLiteral("Channel number"));
    m_channelDigits->setAccessibleDescription(QStringLiteral("Digits typed here tune a channel, once a second"));
    // Before the field itself sees them: it would take the arrows, Backspace, + and - as editing.
    m_channelDigits->installEventFilter(this);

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
    // Keys that the focused control leaves alone reach the window: the page takes them there too
    // (the focus may rest on the tab row until the next tick). Installing twice installs once.
    window()->installEventFilter(this);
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
    // Every row is tested, without stopping at the first match (no two keys overlap).
    const KeyTable::Key *hit = nullptr;
    for (const KeyTable::Key &key : KeyTable::kKeys) {
        if (key.contains(m_pointer.x(), m_pointer.y()))
            hit = &key;
    }
    if (hit)
        pressKey(*hit);
    else if (m_network.isClientMode())
        sendToServer(std::nullopt, {}); // the server gets the previous key again
}

void RemotePage::pressKey(const KeyTable::Key &key)
{
    if (m_shutDown)
        return;
    const QByteArray command = Commands::remoteKey(m_setId(), QByteArray(key.code.data(), qsizetype(key.code.size())));
    if (m_network.isClientMode()) {
        sendToServer(command, QString::fromUtf8(key.label.data(), qsizetype(key.label.size())));
        return;
    }
    sendAsked(command, SerialLink::Origin::Local, QString::fromUtf8(key.label.data(), qsizetype(key.label.size())));
}

QString RemotePage::keyNameOf(const QByteArray &text, const QString &from)
{
    if (const QString label = keyLabelOf(text); !label.isEmpty())
        return QStringLiteral("%1, %2").arg(label, from);
    return QStringLiteral("\"%1\", %2").arg(QString::fromLatin1(text), from);
}

SerialLink::FrameId RemotePage::sendAsked(const QByteArray &text, SerialLink::Origin origin, const QString &keyName,
                                          SerialLink::OutcomeHandler also,
                                          std::optional<std::chrono::milliseconds> answerTimeout)
{
    const quint64 ask = ++m_lightAsk;
    const auto handler = [this, ask, also = std::move(also)](const FrameOutcome &outcome) {
        // Only the last frame asked for: an earlier one's answer would tell of a key no longer
        // pressed.
        if (ask == m_lightAsk)
            showOnLight(outcome);
        if (also)
            also(outcome);
    };
    const SerialLink::FrameId id = m_link.send(text, this, handler, origin, answerTimeout);
    m_lightKey = keyName.isEmpty() ? keyNameOf(text, QStringLiteral("relayed")) : keyName;
    m_light->setState(SignalLight::State::Waiting, m_lightKey);
    return id;
}

void RemotePage::sendToServer(const std::optional<QByteArray> &command, const QString &keyName)
{
    const QByteArray text = command ? *command : m_network.pendingCommand();
    // A connection that carries nothing (a click beside the keys before any key) sends no key.
    if (text.isEmpty()) {
        m_network.sendKeyToServer(command);
        return;
    }
    const quint64 ask = ++m_lightAsk;
    m_network.sendKeyToServer(command, this, [this, ask](const NetworkPanel::ServerReply &reply) {
        if (ask != m_lightAsk)
            return;
        // The server took it and told nothing back: an older server, which never reports.
        if (reply.outcome)
            showOnLight(*reply.outcome);
        else
            m_light->setState(SignalLight::State::NotConfirmed, m_lightKey);
    });
    if (!keyName.isEmpty())
        m_lightKey = keyName;
    else if (const QString label = keyLabelOf(text); !label.isEmpty())
        m_lightKey = label;
    else
        m_lightKey = QStringLiteral("\"%1\"").arg(QString::fromLatin1(text));
    m_light->setState(SignalLight::State::Waiting, m_lightKey);
}

bool RemotePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_channelDigits && watched != window())
        return TabPage::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride && remoteKeyFor(*static_cast<QKeyEvent *>(event))) {
        // The key is the remote's: no shortcut takes it, and the field does not weigh it as an
        // editing key first.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && onKeyboardKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return TabPage::eventFilter(watched, event);
}

const KeyTable::Key *RemotePage::remoteKeyFor(const QKeyEvent &event) const
{
    // Keys on the "Setup" page belong to its fields; combinations with Ctrl, Alt or the logo key
    // are shortcuts of the window or the desktop. Shift is how "+" is typed on many keyboards.
    if (!isVisibleTo(window()) || event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return nullptr;
    return KeyTable::findByKeyboard(event.key());
}

bool RemotePage::onKeyboardKey(const QKeyEvent &event)
{
    const KeyTable::Key *key = remoteKeyFor(event);
    if (!key)
        return false;
    if (event.key() == Qt::Key_Backspace) {
        // As in any text field: Backspace takes back a typed digit before it means RETURN.
        if (!event.isAutoRepeat())
            m_erasingDigits = !m_channelDigits->text().isEmpty();
        if (m_erasingDigits) {
            m_channelDigits->end(false);
            m_channelDigits->backspace();
            return true;
        }
    }
    // Each press, held keys' repeats included, queues one frame: the link sends them in turn.
    pressKey(*key);
    return true;
}

void RemotePage::showOnLight(const FrameOutcome &outcome)
{
    switch (outcome.kind) {
    case FrameOutcome::Kind::Answered:
        m_light->setState(SignalLight::State::Answered, m_lightKey);
        break;
    case FrameOutcome::Kind::Refused:
        m_light->setState(SignalLight::State::Refused, m_lightKey);
        break;
    case FrameOutcome::Kind::NoAnswer:
        m_light->setState(SignalLight::State::NoAnswer, m_lightKey);
        break;
    case FrameOutcome::Kind::NotSent:
        m_light->setState(SignalLight::State::NotSent, m_lightKey);
        break;
    }
}

void RemotePage::showTvPower(const QString &powerLine)
{
    m_powerLine = powerLine;
    updateStateLine();
}

void RemotePage::showDriven(const QString &driven)
{
    m_driven = driven;
    updateStateLine();
}

void RemotePage::updateStateLine()
{
    QStringList lines;
    if (!m_driven.isEmpty())
        lines << m_driven;
    if (!m_powerLine.isEmpty())
        lines << m_powerLine;
    if (const QString last = m_light->summary(); !last.isEmpty())
        lines << last;
    const QString text = lines.join(QLatin1Char('\n'));
    // Only a change is told: the same words again would be read out again.
    if (text == m_stateLine->text())
        return;
    m_stateLine->setText(text);
    m_stateLine->setVisible(!text.isEmpty());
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
