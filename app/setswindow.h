#pragma once

#include "app/networkpanel.h"
#include "tvlink/broadcastcheck.h"
#include "tvlink/seriallink.h"
#include "tvlink/setroster.h"
#include "tvlink/setrotation.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

// The sets on the line, in a small window of their own beside "LG" (the 159 px window has no room
// for a table): the roster to edit, whom the remote drives (one set, or every set at once), and
// each set's state, asked in rotation by SetRotation. Choosing a set writes its ID into the Set ID
// field, so every other part of the window uses it as it uses a typed ID.
//
// Its questions are the link's Question frames, one at a time, and none while a frame to every set
// (Set ID 0) waits for its answers. In Client mode they go to the sets behind the relay server
// instead, one relayed question at a time, each answered by the server's reply.
class SetsWindow : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        // The Set ID field's text, and writing it as a user's typing would.
        std::function<QString()> setId;
        std::function<void(const QString &)> setSetId;
        // A sentence for the notice area; the same key again replaces it.
        std::function<void(const QString &key, const QString &text)> notice;
        // "Show TV state" is ticked and the window is shown: the roster is asked in rotation.
        std::function<bool()> showingState;
        // Keys go to a relay server: the sets are not on this PC's line.
        std::function<bool()> relayClient;
        // In Client mode, a question asked of the sets behind the server, and its reply.
        std::function<void(const QByteArray &question, const QObject *context, NetworkPanel::ServerReplyHandler)>
            askServer;
        // The server's address as the client uses it, for the words.
        std::function<QString()> serverAddress;
    };

    SetsWindow(SerialLink &link, Context context, QWidget *parent);

    // The roster as Tv.ini holds it; bad entries are told once as notices and left out. Until the
    // roster is edited here, rosterText() gives the file's text back unchanged.
    void setRosterText(const QString &text);
    QString rosterText() const;
    bool isRosterEdited() const { return m_edited; }
    const SetRoster &roster() const { return m_roster; }
    const SetRotation &rotation() const { return m_rotation; }

    // Adds or removes a set as the controls would.
    void addSet(int id, const QString &name);
    void removeSet(int id);
    // Whom the remote drives: a roster set's menu number, 0 for every set at once.
    void drive(int id);
    void checkAll();
    // A frame this window sent on its own (the schedule's): when it goes to every set and sets a
    // value, each roster set is asked afterwards whether it took it, and the notice area says
    // which did not.
    void checkAfter(quint64 frameId, const QByteArray &text);
    // Another control that chooses whom the remote drives (the R.C. page's): filled and kept as
    // this window's own.
    void attachChooser(QComboBox *combo);
    // Whom the remote drives, for a person: "All", "Left screen (1)", or the typed Set ID; empty
    // without a roster.
    QString drivenText() const;
    // The window is closing: no more questions.
    void shutDown();

signals:
    // The roster or whom the remote drives changed.
    void drivenChanged();

private:
    // In Client mode with a server to ask: the sets are asked through it.
    bool isClient() const;
    void askServer(const QByteArray &question);
    void rosterChanged();
    void startCheck();
    void onCheckOutcome(const FrameOutcome &outcome);
    void fillDriveChoices();
    void fillChoices(QComboBox *combo) const;
    void showStates();
    void onOutcome(const FrameOutcome &outcome);
    void onUnexpected(const QByteArray &answer);
    void onFrameWritten(quint64 id, const QByteArray &text);

    SerialLink &m_link;
    Context m_context;
    SetRoster m_roster;
    QString m_fileText;
    bool m_edited = false;
    bool m_shutDown = false;
    SetRotation m_rotation;
    // While a frame to every set waits (and as long again), nothing is asked.
    QTimer *m_holdBack = nullptr;
    QTimer *m_pollTimer = nullptr;
    // The frame to every set whose outcome starts a check, and the check.
    std::optional<quint64> m_checkFrame;
    QByteArray m_checkText;
    bool m_checkDue = false;
    std::unique_ptr<BroadcastCheck> m_check;

    QTableWidget *m_table = nullptr;
    QSpinBox *m_newId = nullptr;
    QLineEdit *m_newName = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QComboBox *m_driveCombo = nullptr;
    QList<QComboBox *> m_choosers;
    QPushButton *m_checkAllButton = nullptr;
};
