/*
 * Maps Settings to the keys of one profile section and back. load() fills a Settings from the
 * location's read path through read(); save() passes the candidate paths to write() in turn until
 * one accepts the entries. Both directions use the key names below, so a value is found again
 * under the name it was saved with.
 */
#include "settings/settings.h"

#include "settings/profilefile.h"
#include "settings/settingslocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// These names are part of the file format: after a change to one, values saved under the old name
// are no longer found.
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kSetId = QStringLiteral("Ed1");
const QString kPort = QStringLiteral("CB1");
const QString kNetwork = QStringLiteral("RbCB");
const QString kNetworkColor = QStringLiteral("P1Color");
const QString kSetupColor = QStringLiteral("P2Color");
const QString kTimerColor = QStringLiteral("P4Color");
const QString kServerAddress = QStringLiteral("IP");
const QString kStayOnTop = QStringLiteral("ChB1");
const QString kShowState = QStringLiteral("ShowState");
const QString kSets = QStringLiteral("Sets");
const QString kRelayAllow = QStringLiteral("RelayAllow");
const QString kRelayBind = QStringLiteral("RelayBind");

// The same text as ProfileFile::writeBool() stores, needed as a string because write() collects
// its entries first.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Settings Settings::read(const ProfileFile &file)
{
    // The defaults come from a fresh Settings: a missing key, or a number that does not parse,
    // gives the value found there.
    const Settings d;
    const QString &s = kSection;
    Settings r;
    r.left = file.readInteger(s, kLeft, d.left);
    r.top = file.readInteger(s, kTop, d.top);
    r.setId = file.readString(s, kSetId, d.setId);
    r.port = file.readString(s, kPort, d.port);
    r.network = file.readBool(s, kNetwork, d.network);
    r.networkColor = file.readInteger(s, kNetworkColor, d.networkColor);
    r.setupColor = file.readInteger(s, kSetupColor, d.setupColor);
    r.timerColor = file.readInteger(s, kTimerColor, d.timerColor);
    r.serverAddress = file.readString(s, kServerAddress, d.serverAddress);
    r.stayOnTop = file.readBool(s, kStayOnTop, d.stayOnTop);
    // Stays unset when the key is absent, which write() relies on to leave the key out. A key that
    // is present but malformed gives false, not unset.
    if (file.hasKey(s, kShowState))
        r.showState = file.readBool(s, kShowState, false);
    if (file.hasKey(s, kSets))
        r.sets = file.readString(s, kSets, QString());
    // These two are read but are not among write()'s entries, so a save leaves their lines in the
    // file as they are.
    r.relayAllow = file.readString(s, kRelayAllow, QString());
    r.relayBind = file.readString(s, kRelayBind, QString());
    return r;
}

bool Settings::write(ProfileFile &file) const
{
    QList<ProfileFile::Entry> entries = {
        {kLeft, QString::number(left)},
        {kTop, QString::number(top)},
        {kSetId, setId},
        {kPort, port},
        {kNetwork, flag(network)},
        {kNetworkColor, QString::number(networkColor)},
        {kSetupColor, QString::number(setupColor)},
        {kTimerColor, QString::number(timerColor)},
        {kServerAddress, serverAddress},
        {kStayOnTop, flag(stayOnTop)},
    };
    // An unset value adds no entry, but it does not remove a key that the file already has.
    if (showState)
        entries.append({kShowState, flag(*showState)});
    if (sets)
        entries.append({kSets, *sets});
    return file.writeEntries(kSection, entries);
}

Settings Settings::load(const SettingsLocation &location)
{
    if (location.readPath.isEmpty())
        return Settings();
    return read(ProfileFile(location.readPath));
}

bool Settings::save(const SettingsLocation &location) const
{
    // The fallback is tried only when the first path is empty or its write fails, so one save
    // stores the settings in at most one file.
    for (const QString &path : {location.writePath, location.fallbackPath}) {
        if (path.isEmpty())
            continue;
        // The user's folder is made on the first save; the program's own folder is always there.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A folder that could not be made shows up as a failed write, and the loop moves on.
        ProfileFile file(path);
        if (write(file))
            return true;
    }
    return false;
}
