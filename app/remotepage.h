#pragma once

#include "tvlink/seriallink.h"
#include "widgets/pagecontrol.h"

#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class NetworkPanel;
class PictureControl;
class QLabel;
class SignalLight;
class QKeyEvent;
class QLineEdit;
class QTimer;
class RoundedPanel;

namespace KeyTable {
struct Key;
}

// The "R.C." tab: a picture of the television's hand remote whose keys send their commands, and
// channel entry from the keyboard.
//
// A click tests the last pointer position over the picture against the key table: in Client mode
// the key's command goes to the relay server, otherwise to the serial link. Digits typed while the
// page is shown land in a field that is never seen; once a second the channel tick sends what
// they make as one tuning command and reports the channel entered. Other keys of the keyboard
// press the remote's keys that the key table gives them (arrows, Enter, +, -, F1..F4, ...).
//
// A light on the picture, where no key is, shows what became of the last key sent here, through the
// relay server, or relayed from the network (waiting, answered, refused, no answer, not sent, and
// through a server that does not report: sent, not confirmed), until the next one.
class RemotePage : public TabPage
{
    Q_OBJECT
public:
    RemotePage(SerialLink &link, std::function<QString()> setId, NetworkPanel &network, QWidget *parent = nullptr);

    // Channel entry stops while another page is in front: keys typed there are that page's.
    void stopChannelEntry();
    // The window is closing: digits typed and not yet sent are dropped, and nothing is sent any more.
    void shutDown();

    // The last pointer position over the picture, in picture pixels: where a click is tested.
    QPoint pointer() const { return m_pointer; }

    void onPointerMoved(int x, int y);
    void onKeyClicked();
    void onChannelTick();

    // Where the light sits on the picture, in picture pixels: in the dark top above the power key's
    // caption, clear of every key.
    static constexpr QRect kLightArea{66, 4, 14, 14};
    // Where the state line sits: in the dark below the last row of keys, over the model number and
    // above the maker's logo, clear of every key.
    static constexpr QRect kStateLineArea{6, 637, 139, 58};

    // What the set last said of its power ("Power: on", "No answer since 07:21:35"; empty: not
    // known), for the state line, which shows it above what became of the last key.
    void showTvPower(const QString &powerLine);
    // Whom the keys reach ("For: All", "For: Left screen (1)"), first in the state line; empty without a
    // roster.
    void showDriven(const QString &driven);

    // Sends one key of the remote: in Client mode to the relay server, otherwise to the serial
    // link. A click, a keyboard key and a screen reader's press all come through here.
    void pressKey(const KeyTable::Key &key);
    // Sends a frame a person asked for: a key pressed here, or one relayed from the network (the
    // server's window shows its clients' keys as its own). The light shows its outcome unless a
    // later one has been asked for meanwhile; `also` gets the outcome as well.
    // `keyName` is what the light's tooltip calls it; empty: named from the frame's text, as a
    // relayed one. `answerTimeout` replaces the link's for this frame.
    SerialLink::FrameId sendAsked(const QByteArray &text, SerialLink::Origin origin, const QString &keyName = {},
                                  SerialLink::OutcomeHandler also = {},
                                  std::optional<std::chrono::milliseconds> answerTimeout = std::nullopt);
    // What the light calls a frame that came from elsewhere: the key's name when it is one of the
    // remote's keys ("mc 1 02", "relayed": "Volume up, relayed"), else its text.
    static QString keyNameOf(const QByteArray &text, const QString &from);

signals:
    // A channel entry was sent; `caption` is the number as typed, without its marker.
    void channelEntered(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onShown();
    // A key in Client mode: `command` (or, for a click beside the keys, the last key's again) goes
    // to the relay server, and the light shows what the server says became of it.
    void sendToServer(const std::optional<QByteArray> &command, const QString &keyName);
    void showOnLight(const FrameOutcome &outcome);
    void updateStateLine();
    // The remote's key that a keyboard key presses here and now; null when it is none of its.
    const KeyTable::Key *remoteKeyFor(const QKeyEvent &event) const;
    // A key pressed while the page is shown; true when it was one of the remote's.
    bool onKeyboardKey(const QKeyEvent &event);

    SerialLink &m_link;
    std::function<QString()> m_setId;
    NetworkPanel &m_network;

    RoundedPanel *m_remotePanel = nullptr;
    PictureControl *m_remotePicture = nullptr;
    QLineEdit *m_channelDigits = nullptr;
    QTimer *m_channelTimer = nullptr;
    // The last pointer position over the picture, in picture pixels; a click is tested here.
    QPoint m_pointer{0, 0};
    bool m_shutDown = false;
    SignalLight *m_light = nullptr;
    // The set's power and the last key's outcome in words, where the keys are.
    QLabel *m_stateLine = nullptr;
    QString m_powerLine;
    QString m_driven;
    // Counts the frames a person asked for, here or through the relay server: the light shows the
    // last one's outcome alone. And that one's key's name.
    quint64 m_lightAsk = 0;
    QString m_lightKey;
    // A held Backspace that began by erasing typed digits goes on erasing, never sends RETURN.
    bool m_erasingDigits = false;
};
