#pragma once

#include <QString>

#include <optional>

class ProfileFile;
struct SettingsLocation;

// The settings that Tv.ini carries from one run to the next, in section "RC": the ten of every copy
// of the program, and the "Show TV state" tick and the sets on the line, which older copies do not
// know and leave alone.
// Two more keys are the user's to write, never the program's: who may use the relay server and
// where it listens. A save keeps them as they are, as it keeps every line it does not own.
//
// The key names are those of the file (older copies of the program wrote the same file), so they
// say little: the members here say what each value is.
struct Settings
{
    static inline const QString kFileName = QStringLiteral("Tv.ini");
    static inline const QString kSection = QStringLiteral("RC");

    int left = 940;                            // "Left": the window's left edge, screen pixels
    int top = 50;                              // "Top": the window's top edge
    QString setId = QStringLiteral("1");       // "Ed1": the television's Set ID, as typed
    QString port = QStringLiteral("Com1");     // "CB1": the serial port's name
    bool network = false;                      // "RbCB": the "Network" tick
    qint32 networkColor = 9478357;             // "P1Color": the network panel, #D5A090
    qint32 setupColor = 10526933;              // "P2Color": the "Setup" page, #D5A0A0
    qint32 timerColor = 9478357;               // "P4Color": the "Timer" panel, #D5A090
    QString serverAddress = QStringLiteral("127.0.0.1"); // "IP": the relay server's address
    bool stayOnTop = false;                    // "ChB1": the "Stay on Top" tick
    // "ShowState": the "Show TV state" tick. None: the file has no such key and nobody ticked the
    // box, so none is written: a file stays as older copies wrote it until the tick is used.
    std::optional<bool> showState;
    // "Sets": the sets on the line (SetRoster's text form), as the file holds it, bad entries and
    // all, so that a save changes nothing the user did not change. None: no such key, none written.
    std::optional<QString> sets;
    // "RelayAllow": the addresses and CIDR ranges allowed to use the relay server, comma-separated,
    // or "*" for any (read by PeerAllowList); empty or missing: the household defaults. Read only.
    QString relayAllow;
    // "RelayBind": the one local address the relay server listens on; empty or missing: every
    // interface. Read only.
    QString relayBind;

    // Each key as the file holds it, the default where it is missing or cannot be read.
    static Settings read(const ProfileFile &file);
    // All keys in the file's order, in one rewrite; false when the file could not be written, and
    // then it is as it was.
    bool write(ProfileFile &file) const;

    // Reads from the location's file (the defaults where there is none).
    static Settings load(const SettingsLocation &location);
    // Writes to the location's file, making the user's folder for it when needed, or to its
    // fallback when that cannot be written. False when neither could be.
    bool save(const SettingsLocation &location) const;
};
