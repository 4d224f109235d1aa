#include "platform/sessionbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <unistd.h>

QString SessionBusAddress()
{
    QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    if (address.isEmpty()) {
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
            address = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    }
    if (address.isEmpty())
        return QString();
    for (const QString& part : address.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("unix:")))
            return QString();
    return address;
}

// Unique names are never reused on a bus, so each is asked for once.
bool IsOwnBusUser(const QDBusConnection& conn, const QString& name)
{
    static std::mutex m;
    static std::map<QString, bool> known; // per connection: names repeat across buses
    if (name.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = known.find(conn.name() + QLatin1Char('|') + name);
        if (it != known.end())
            return it->second;
    }
    QDBusConnectionInterface* bus = conn.interface();
    if (!bus)
        return false;
    const QDBusReply<uint> uid = bus->serviceUid(name);
    const bool own = uid.isValid() && uid.value() == ::getuid();
    if (name.startsWith(QLatin1Char(':'))) {
        std::lock_guard<std::mutex> lock(m);
        known[conn.name() + QLatin1Char('|') + name] = own;
    }
    return own;
}

bool RefuseWrongArguments(const QDBusConnection& conn, const QDBusMessage& call, const char* in)
{
    const QString expected = QLatin1String(in);
    if (call.signature() == expected)
        return false;
    conn.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                    QStringLiteral("%1 takes (%2)").arg(call.member(), expected)));
    return true;
}
