/*
 * Shows the roster of sets with their states in a table, lets the user edit it and choose whom the
 * remote drives, and feeds the polling that fills the table. Roster edits pass through
 * rosterChanged(), which hands the IDs to the rotation, refills the choosers and redraws. A
 * question goes out over the link or through the relay server, and its outcome returns to the
 * rotation before the table is redrawn. A frame to every set suspends this: onFrameWritten() holds
 * the rotation back, onOutcome() starts a timer, and its timeout either releases the rotation or
 * starts a check, whose end releases it.
 */
#include "app/setswindow.h"

#include "tvlink/answerparser.h"
#include "tvlink/tvinputs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

namespace {

// The order is that of the header labels set in the constructor; kColumns comes last so that it is
// the column count.
enum Column { kName, kId, kPower, kInput, kVolume, kMute, kLastAnswer, kNote, kColumns };

constexpr auto kTimeFormat = "HH:mm:ss";

// The caller builds the text before this decides, so call sites use value_or(): an unknown volume
// makes "0" there and still shows "?".
QString unknownOr(bool known, const QString &text)
{
    return known ? text : QStringLiteral("?");
}

} // namespace

SetsWindow::SetsWindow(SerialLink &link, Context context, QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_link(link)
    , m_context(std::move(context))
    , m_rotation([this](const QByteArray &question) {
        // Decided anew for each question, so a change of mode takes effect with the next one.
        if (isClient()) {
            askServer(question);
            return;
        }
        // This callback is the rotation's only way to its own outcomes: onOutcome() passes over
        // frames of Question origin, so none is counted twice.
        m_link.send(
            question, this,
            [this](const FrameOutcome &o) {
                m_rotation.take(o);
                showStates();
            },
            SerialLink::Origin::Question);
    })
{
    setObjectName(QStringLiteral("m_setsWindow"));
    setWindowTitle(QStringLiteral("Sets"));

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName(QStringLiteral("m_setsTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("Power"), QStringLiteral("Input"),
            QStringLiteral("Volume"), QStringLiteral("Mute"), QStringLiteral("Last answer"), QStringLiteral("Note")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only because the roster is the source: a redraw would overwrite anything
    // typed into them.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column as wide as its words, so that a set's whole row is read without scrolling; the
    // note ("two sets may share this ID") takes what is left.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAccessibleName(QStringLiteral("Sets on the line"));

    m_newId = new QSpinBox(this);
    m_newId->setObjectName(QStringLiteral("m_newSetId"));
    m_newId->setRange(SetRoster::kLowestId, SetRoster::kHighestId);
    m_newId->setAccessibleName(QStringLiteral("New set's ID"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("m_newSetName"));
    m_newName->setMaxLength(SetRoster::kMaxNameLength);
    m_newName->setPlaceholderText(QStringLiteral("Name (optional)"));
    m_newName->setAccessibleName(QStringLiteral("New set's name"));
    m_addButton = new QPushButton(QStringLiteral("Add"), this);
    m_addButton->setObjectName(QStringLiteral("m_addSetButton"));
    m_removeButton = new QPushButton(QStringLiteral("Remove"), this);
    m_removeButton->setObjectName(QStringLiteral("m_removeSetButton"));
    m_driveCombo = new QComboBox(this);
    m_driveCombo->setObjectName(QStringLiteral("m_driveCombo"));
    m_driveCombo->setAccessibleName(QStringLiteral("Drive"));
    m_checkAllButton = new QPushButton(QStringLiteral("Check all"), this);
    m_checkAllButton->setObjectName(QStringLiteral("m_checkAllButton"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_table, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("ID"), this), 1, 0);
    grid->addWidget(m_newId, 1, 1);
    grid->addWidget(m_newName, 1, 2);
    grid->addWidget(m_addButton, 1, 3);
    auto *driveLabel = new QLabel(QStringLiteral("&Drive"), this);
    driveLabel->setBuddy(m_driveCombo);
    grid->addWidget(driveLabel, 2, 0);
    grid->addWidget(m_driveCombo, 2, 1, 1, 2);
    grid->addWidget(m_removeButton, 2, 3);
    grid->addWidget(m_checkAllButton, 3, 3);
    resize(720, 300);

    // Started by onOutcome() when a frame to every set is done, and stopped by onFrameWritten()
    // when another one goes out.
    m_holdBack = new QTimer(this);
    m_holdBack->setSingleShot(true);
    connect(m_holdBack, &QTimer::timeout, this, [this] {
        if (m_shutDown)
            return;
        // With a check due the rotation stays held; startCheck() or the check's last outcome
        // releases it instead.
        if (m_checkDue)
            startCheck();
        else
            m_rotation.setHeldBack(false);
    });
    // As often as "Show TV state" asks a single set: a round of the roster, when the last is done.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(5000);
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        // Client mode without a way to ask the server: isClient() is false, yet the sets are not
        // on this line, so polling the local port would ask the wrong sets.
        const bool elsewhere = m_context.relayClient && m_context.relayClient() && !isClient();
        if (m_context.showingState && m_context.showingState() && !elsewhere && !m_rotation.isBusy())
            checkAll();
    });
    m_pollTimer->start();
    // The check's questions go straight to the link, not through the rotation, which is held back
    // meanwhile.
    m_check = std::make_unique<BroadcastCheck>([this](const QByteArray &question) {
        m_link.send(
            question, this, [this](const FrameOutcome &o) { onCheckOutcome(o); }, SerialLink::Origin::Question);
    });

    connect(m_addButton, &QPushButton::clicked, this, [this] { addSet(m_newId->value(), m_newName->text()); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        // The row is -1 when nothing is current, and rows past the roster are sets merely found on
        // the line. With three roster sets and one found, row 3 has no entry to remove.
        const int row = m_table->currentRow();
        if (row >= 0 && row < m_roster.size())
            removeSet(m_roster.entries()[row].id);
    });
    connect(m_driveCombo, &QComboBox::activated, this, [this](int index) {
        // The "as typed" entry carries no data, so choosing it leaves the Set ID alone; "All"
        // carries 0, which is valid and is driven.
        const QVariant id = m_driveCombo->itemData(index);
        if (id.isValid())
            drive(id.toInt());
    });
    connect(m_checkAllButton, &QPushButton::clicked, this, &SetsWindow::checkAll);
    connect(&m_link, &SerialLink::outcome, this, &SetsWindow::onOutcome);
    connect(&m_link, &SerialLink::unexpectedAnswer, this, &SetsWindow::onUnexpected);
    connect(&m_link, &SerialLink::frameWritten, this, &SetsWindow::onFrameWritten);
    // Reads the Set ID through the context at once, so setId must be callable before the window is
    // constructed.
    rosterChanged();
}

// Replaces the roster and keeps the raw text beside it, so that words the parser ignored are not
// lost from the file unless the user edits the roster. Each ignored word has its own notice key,
// so one does not replace another.
void SetsWindow::setRosterText(const QString &text)
{
    const SetRoster::Parsed parsed = SetRoster::parse(text);
    m_fileText = text;
    m_roster = parsed.roster;
    m_edited = false;
    for (const QString &word : parsed.ignored)
        m_context.notice(QStringLiteral("sets ") + word, word);
    rosterChanged();
}

QString SetsWindow::rosterText() const
{
    return m_edited ? m_roster.text() : m_fileText;
}

void SetsWindow::addSet(int id, const QString &name)
{
    // The roster returns a reason when it refuses. The typed name then stays in its field for
    // another try, and the roster does not count as edited.
    if (const std::optional<QString> why = m_roster.add(id, name)) {
        m_context.notice(QStringLiteral("sets add"), QStringLiteral("Set %1 is not added: %2").arg(id).arg(*why));
        return;
    }
    m_edited = true;
    m_newName->clear();
    rosterChanged();
}

// An ID not in the roster changes nothing. The Set ID field is left as it is, so removing the
// driven set turns drivenText() to its "Set ID" wording.
void SetsWindow::removeSet(int id)
{
    if (m_roster.remove(id)) {
        m_edited = true;
        rosterChanged();
    }
}

void SetsWindow::drive(int id)
{
    // The field is written first, because the choosers and drivenText() read the driven set back
    // from it.
    m_context.setSetId(SetRoster::frameId(id));
    fillDriveChoices();
    emit drivenChanged();
}

void SetsWindow::checkAll()
{
    // The local port matters only when the sets are on it; in Client mode a round starts with the
    // port closed.
    if (m_shutDown || (!isClient() && !m_link.isOpen()))
        return;
    m_rotation.askAll();
}

bool SetsWindow::isClient() const
{
    return m_context.relayClient && m_context.relayClient() && m_context.askServer;
}

void SetsWindow::askServer(const QByteArray &question)
{
    m_context.askServer(question, this, [this, question](const NetworkPanel::ServerReply &reply) {
        if (m_shutDown)
            return;
        // A server that took the question and told nothing back leaves the set's values unknown,
        // as a set that does not answer does; one that cannot be reached tells nothing of the set.
        FrameOutcome outcome{0, question, SerialLink::Origin::Question,
            reply.error.isEmpty() ? FrameOutcome::Kind::NoAnswer : FrameOutcome::Kind::NotSent, {}, {}};
        // The server's own outcome wins over the assumed one. Its text and origin are overwritten
        // so that the rotation sees the question it asked, as with an outcome from the local link.
        if (reply.outcome) {
            outcome = *reply.outcome;
            outcome.text = question;
            outcome.origin = SerialLink::Origin::Question;
        }
        if (!reply.error.isEmpty())
            m_context.notice(QStringLiteral("sets check"),
                QStringLiteral("The server at %1 cannot be reached: %2")
                    .arg(m_context.serverAddress ? m_context.serverAddress() : QString(), reply.error));
        // Taken on failure too, so that the rotation learns the end of each question it handed
        // out.
        m_rotation.take(outcome);
        showStates();
    });
}

// Only one frame is remembered, and a later call replaces it. It must be called before that
// frame's outcome arrives, since onOutcome() compares the ID then.
void SetsWindow::checkAfter(quint64 frameId, const QByteArray &text)
{
    if (m_roster.isEmpty() || !BroadcastCheck::isChecked(text))
        return;
    m_checkFrame = frameId;
    m_checkText = text;
}

void SetsWindow::startCheck()
{
    // Cleared first, so that the next timeout does not start the same check again.
    m_checkDue = false;
    // The rotation stays held while the sets are asked: one question on the line at a time.
    if (!m_check->start(m_checkText, m_roster.ids()))
        m_rotation.setHeldBack(false);
}

void SetsWindow::onCheckOutcome(const FrameOutcome &outcome)
{
    // One answer serves twice: it tells the check whether the set took the value, and the rotation
    // what the set's state now is.
    m_check->take(outcome);
    if (m_rotation.observe(outcome))
        showStates();
    if (m_check->isChecking())
        return;
    const QList<int> missed = m_check->missed();
    QStringList labels;
    for (int id : missed)
        labels << m_roster.label(id);
    const QString what = QString::fromLatin1(m_check->command());
    m_context.notice(QStringLiteral("sets check"),
        missed.isEmpty() ? QStringLiteral("Every set took \"%1\".").arg(what)
                         : QStringLiteral("Not taken by %1: \"%2\".").arg(labels.join(QLatin1String(", ")), what));
    // After shutDown() the result is still told, but the rotation must stay held.
    if (!m_shutDown)
        m_rotation.setHeldBack(false);
}

QString SetsWindow::drivenText() const
{
    if (m_roster.isEmpty())
        return {};
    // An ID that cannot be read is empty, which equals neither 0 nor a roster set, so it falls
    // through to the typed wording at the end.
    const std::optional<int> id = SetRoster::idOfFrameText(m_context.setId());
    if (id == 0)
        return QStringLiteral("For: All");
    // "1" typed reaches set 1 as "01" does.
    if (id && m_roster.find(*id))
        return QStringLiteral("For: ") + m_roster.label(*id);
    return QStringLiteral("For: Set ID %1").arg(m_context.setId());
}

void SetsWindow::shutDown()
{
    // The flag keeps the hold-back timer, checkAll() and late server replies from setting the
    // questions going again.
    m_shutDown = true;
    m_pollTimer->stop();
    m_rotation.setHeldBack(true);
}

void SetsWindow::rosterChanged()
{
    // The rotation gets the new IDs before the redraw, because showStates() looks up each set's
    // state in it.
    m_rotation.setIds(m_roster.ids());
    fillDriveChoices();
    showStates();
    emit drivenChanged();
}

void SetsWindow::fillDriveChoices()
{
    fillChoices(m_driveCombo);
    for (QComboBox *combo : m_choosers)
        fillChoices(combo);
}

void SetsWindow::fillChoices(QComboBox *combo) const
{
    // Clearing and refilling would otherwise signal index changes that no user made.
    const QSignalBlocker quiet(combo);
    combo->clear();
    const std::optional<int> current = SetRoster::idOfFrameText(m_context.setId());
    // A typed Set ID that names no roster set stays what it is.
    combo->addItem(QStringLiteral("Set ID as typed (%1)").arg(m_context.setId()));
    // Index 0 is the "as typed" entry. With sets 1 and 2 in the roster and 2 driven, set 2 is the
    // third item added, so count() - 1 selects index 2; "All" follows at 3.
    int selected = 0;
    for (const SetRoster::Entry &e : m_roster.entries()) {
        combo->addItem(m_roster.label(e.id), e.id);
        if (current == e.id)
            selected = combo->count() - 1;
    }
    combo->addItem(QStringLiteral("All"), 0);
    if (current == 0)
        selected = combo->count() - 1;
    combo->setCurrentIndex(selected);
}

void SetsWindow::attachChooser(QComboBox *combo)
{
    // Kept as a plain pointer and refilled at each change of roster or driven set, so the combo
    // must live as long as such changes can come.
    m_choosers << combo;
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        const QVariant id = combo->itemData(index);
        if (id.isValid())
            drive(id.toInt());
    });
    fillChoices(combo);
}

void SetsWindow::showStates()
{
    const QList<int> found = m_rotation.foundOnLine();
    // Roster sets come first, in roster order, then those found on the line: three and two make
    // five rows. The Remove button relies on this order to turn a row into an entry.
    m_table->setRowCount(int(m_roster.size() + found.size()));
    const auto put = [this](int row, int column, const QString &text) {
        // Existing items are reused, so a redraw does not replace the cells; the table owns the
        // new ones.
        auto *item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            m_table->setItem(row, column, item);
        }
        item->setText(text);
    };
    int row = 0;
    for (const SetRoster::Entry &e : m_roster.entries()) {
        put(row, kName, e.name);
        put(row, kId, QString::number(e.id));
        // Null when the rotation holds no state for the set; the empty state then shows "?" in the
        // four value columns.
        const StateQuestions *q = m_rotation.stateOf(e.id);
        const TvState state = q ? q->state() : TvState {};
        put(row, kPower,
            unknownOr(state.powerOn.has_value(),
                state.powerOn.value_or(false) ? QStringLiteral("on") : QStringLiteral("standby")));
        put(row, kInput, unknownOr(state.input.has_value(), TvInputs::displayNameFor(state.input.value_or(0))));
        put(row, kVolume, unknownOr(state.volume.has_value(), QString::number(state.volume.value_or(0))));
        put(row, kMute,
            unknownOr(
                state.muted.has_value(), state.muted.value_or(false) ? QStringLiteral("on") : QStringLiteral("off")));
        const std::optional<QTime> last = m_rotation.lastAnswer(e.id);
        put(row, kLastAnswer, last ? last->toString(QLatin1String(kTimeFormat)) : QString());
        QString note;
        // A suspected shared ID takes precedence over silence, as there is room for one note.
        if (m_rotation.mayShareId(e.id))
            note = QStringLiteral("two sets may share this ID");
        else if (q && q->silentSince())
            note = QStringLiteral("no answer since %1").arg(q->silentSince()->toString(QLatin1String(kTimeFormat)));
        put(row, kNote, note);
        ++row;
    }
    for (int id : found) {
        put(row, kName, QString());
        put(row, kId, QString::number(id));
        // Blanked explicitly, since this row may have shown a roster set before the last change.
        for (int column : {kPower, kInput, kVolume, kMute, kLastAnswer})
            put(row, column, QString());
        put(row, kNote, QStringLiteral("found on the line"));
        ++row;
    }
}

void SetsWindow::onOutcome(const FrameOutcome &outcome)
{
    // Frames to every set end here and never reach the rotation, as their answers belong to no
    // single set.
    if (BroadcastCheck::isToEveryone(outcome.text)) {
        // Late answers to it are spent on it for as long again.
        if (m_checkFrame == outcome.id) {
            // Forgotten once matched, so one frame starts at most one check; a frame that was not
            // sent starts none.
            m_checkFrame.reset();
            m_checkDue = outcome.kind != FrameOutcome::Kind::NotSent;
        }
        m_holdBack->start(m_link.answerTimeout());
        return;
    }
    if (outcome.origin != SerialLink::Origin::Question && m_rotation.observe(outcome))
        showStates();
}

void SetsWindow::onUnexpected(const QByteArray &answer)
{
    // A fresh parser for each call, so an incomplete piece does not run into the next answer.
    AnswerParser parser;
    for (const AnswerParser::Piece &piece : parser.feed(answer)) {
        if (piece.kind == AnswerParser::Piece::Kind::Answer
            && m_rotation.unexpectedAnswer(answer, piece.answer.letter, piece.answer.setId))
            showStates();
    }
}

void SetsWindow::onFrameWritten(quint64, const QByteArray &text)
{
    if (BroadcastCheck::isToEveryone(text)) {
        // A timer left from an earlier frame to every set would release the rotation while this
        // one still waits. With two in a row, only the second one's outcome starts the countdown
        // that counts.
        m_holdBack->stop();
        m_rotation.setHeldBack(true);
        // A question queued behind it would go out while it waits: it comes back, asked again later.
        if (m_rotation.hasOutstanding())
            m_link.dropPending(SerialLink::Origin::Question);
    }
}
