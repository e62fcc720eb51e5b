#include "settings/settings.h"

#include "settings/profilefile.h"

namespace {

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

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Settings Settings::read(const ProfileFile &file)
{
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
    return r;
}

bool Settings::write(ProfileFile &file) const
{
    return file.writeEntries(kSection, {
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
                                       });
}
