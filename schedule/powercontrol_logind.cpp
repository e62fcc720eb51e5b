// Power-off through systemd-logind on the system D-Bus.
#include "powercontrol_logind.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include <unistd.h>

namespace {

// Waits up to kCallTimeoutMs for the answer. A failure, a timeout included, comes back as a
// message of error type, which accepted() sorts out.
QDBusMessage call(QDBusConnection &bus, const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments)
{
    QDBusMessage request = QDBusMessage::createMethodCall(LogindPowerControl::kService, path, interface, method);
    request.setArguments(arguments);
    // Block without running the event loop: the schedule's tick must not be re-entered meanwhile.
    return bus.call(request, QDBus::Block, LogindPowerControl::kCallTimeoutMs);
}

bool accepted(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool callManager(QDBusConnection &bus, const QString &method)
{
    // Tells logind not to ask the user for authentication: without the permission the call is
    // refused at once.
    constexpr bool kInteractive = false;
    return accepted(call(bus, LogindPowerControl::kManagerPath, LogindPowerControl::kManagerInterface, method,
                         {QVariant(kInteractive)}));
}

// Two steps: the manager names the session this process belongs to, then that session object is
// told to terminate. A process outside a session gets an error reply, hence false.
bool terminateOwnSession(QDBusConnection &bus)
{
    const QDBusMessage found = call(bus, LogindPowerControl::kManagerPath, LogindPowerControl::kManagerInterface,
                                    QStringLiteral("GetSessionByPID"),
                                    {QVariant::fromValue(static_cast<quint32>(::getpid()))});
    if (!accepted(found) || found.arguments().isEmpty())
        return false;
    const QString session = found.arguments().constFirst().value<QDBusObjectPath>().path();
    if (session.isEmpty())
        return false;
    return accepted(call(bus, session, LogindPowerControl::kSessionInterface, QStringLiteral("Terminate"), {}));
}

} // namespace

// The bus is fetched only when exitWindows() runs the lambda, not here.
LogindPowerControl::LogindPowerControl()
    : m_bus([] { return QDBusConnection::systemBus(); })
{
}

LogindPowerControl::LogindPowerControl(const QDBusConnection &bus)
    : m_bus([bus] { return bus; })
{
}

bool LogindPowerControl::exitWindows(quint32 flags)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return false;
    // The order decides when several bits are set: kForce | kPowerOff is 12 and powers off. kForce
    // itself is not looked at.
    if (flags & ExitFlags::kPowerOff)
        return callManager(bus, QStringLiteral("PowerOff"));
    if (flags & ExitFlags::kReboot)
        return callManager(bus, QStringLiteral("Reboot"));
    if (flags & ExitFlags::kShutdown)
        return callManager(bus, QStringLiteral("PowerOff"));
    // kLogOff is 0 and has no bit to test, so it is what remains; kForce alone (4) ends up here
    // too.
    return terminateOwnSession(bus);
}

std::unique_ptr<PowerControl> createPlatformPowerControl()
{
    return std::make_unique<LogindPowerControl>();
}
