// The remote picture's key map and channel entry.
#include "tlg.h"

#include "picturecontrol.h"
#include "rbradiobutton.h"

#include "remote/channelentry.h"
#include "remote/keytable.h"
#include "remote/picturedecoder.h"
#include "tvlink/commands.h"

#include <QLineEdit>

#include <algorithm>
#include <QValidator>
#include <QScopeGuard>
#include <QTimer>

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

void TLG::setupRemote()
{
    // A damaged picture leaves the page empty; the keys still react where they would be.
    Image1->setPicture(PictureDecoder::checkedRemotePicture());
    // A channel entry is decimal digits and nothing else: other keys and pasted text are refused
    // while typing, so a tick only ever finds digits.
    Edit3->setValidator(new DigitsValidator(Edit3));
}

void TLG::TabSheet1Show(QObject *)
{
    Timer1->stop();
}

void TLG::TabSheet6Show(QObject *)
{
    Timer1->start();
    applyStayOnTop();
}

void TLG::Image1MouseMove(QObject *, Qt::KeyboardModifiers, int X, int Y)
{
    MouseX = X;
    MouseY = Y;
}

void TLG::Image1Click(QObject *)
{
    // The position when the click arrived: a move handled while SendCommand pumps messages cannot
    // turn one click into two keys.
    const int x = MouseX;
    const int y = MouseY;

    if (RbRadioButton2->isChecked()) {
        for (const KeyTable::Key &key : KeyTable::kKeys)
            if (key.contains(x, y))
                PendingCommand = Commands::remoteKey(TvId, QLatin1String(key.code));
        // Also without a key: the client then sends the previous command again.
        activateRelayClient();
        return;
    }
    // Every row is tested, without stopping at the first match.
    for (const KeyTable::Key &key : KeyTable::kKeys)
        if (key.contains(x, y))
            SendCommand(Commands::remoteKey(TvId, QLatin1String(key.code)));
}

void TLG::Timer1Timer(QObject *)
{
    // Keys typed on the page land in Edit3 even after a click moved the focus elsewhere.
    Edit3->setFocus();
    if (m_channelCommitting || Edit3->text().isEmpty())
        return;
    m_channelCommitting = true;
    const auto done = qScopeGuard([this] { m_channelCommitting = false; });
    // A lone marker or a number beyond 32 bits is no channel: it is dropped without a word.
    if (const auto entry = ChannelEntry::parse(Edit3->text())) {
        setWindowTitle(entry->caption);
        SendCommand(Commands::tuneChannel(TvId, entry->channel, entry->marker));
    }
    // Only now: keys typed while the frame was on the line belong to this entry and go with it.
    Edit3->clear();
}
