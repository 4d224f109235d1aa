/*
 * Finds a session bus address made only of unix: transports and tells whether a name on the bus
 * runs under this process's uid. Both checks of a name end in AskOwnUser: IsOwnBusUser puts the
 * question afresh, while CBusCallerCache first looks in m_known. The bus's NameOwnerChanged signal
 * is what removes remembered names again. RefuseWrongArguments stands apart: it compares a call's
 * signature and sends the error reply itself.
 */
#include "platform/sessionbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <optional>
#include <unistd.h>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kNameOwnerChanged = QStringLiteral("NameOwnerChanged");

// The bus's answer whether the name is a connection of our own uid; none when it has no owner
// (any more) or the bus did not answer.
std::optional<bool> AskOwnUser(const QDBusConnection& conn, const QString& name)
{
    // A missing interface, an empty name and a failed reply all become the same "unknown", which
    // the callers turn into false.
    QDBusConnectionInterface* bus = conn.interface();
    if (name.isEmpty() || !bus)
        return std::nullopt;
    const QDBusReply<uint> uid = bus->serviceUid(name);
    if (!uid.isValid())
        return std::nullopt;
    return uid.value() == ::getuid();
}

} // namespace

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
    // The address may list several transports separated by ";" and a client may try each, so one
    // other entry rejects the whole list: "unix:path=/a;tcp:host=b" gives an empty result.
    for (const QString& part : address.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("unix:")))
            return QString();
    return address;
}

bool IsOwnBusUser(const QDBusConnection& conn, const QString& name)
{
    return AskOwnUser(conn, name).value_or(false);
}

CBusCallerCache::CBusCallerCache(const QDBusConnection& conn) : m_conn(conn)
{
    m_conn.connect(kBusService, kBusPath, kBusService, kNameOwnerChanged, this,
                   SLOT(OnNameOwnerChanged(QString,QString,QString)));
}

CBusCallerCache::~CBusCallerCache()
{
    m_conn.disconnect(kBusService, kBusPath, kBusService, kNameOwnerChanged, this,
                      SLOT(OnNameOwnerChanged(QString,QString,QString)));
}

bool CBusCallerCache::IsOwnUser(const QString& name)
{
    if (name.isEmpty())
        return false;
    const auto it = m_known.find(name);
    if (it != m_known.end())
        return it->second;
    // Set before the question and cleared after it, so that OnNameOwnerChanged can flag this very
    // name if it leaves in between; its erase alone would find nothing to remove yet.
    m_asking = name;
    m_bAskedGone = false;
    const std::optional<bool> own = AskOwnUser(m_conn, name);
    m_asking.clear();
    // A name that has gone (or no answer) is not kept: nothing would ever drop it again. Only
    // unique names are kept: a well-known one may change hands.
    if (own && name.startsWith(QLatin1Char(':')) && !m_bAskedGone)
        m_known.emplace(name, *own);
    return own.value_or(false);
}

void CBusCallerCache::OnNameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    // An owner still present means the name appeared or changed hands; only an empty new owner
    // means it is gone.
    if (!newOwner.isEmpty())
        return;
    m_known.erase(name);
    if (name == m_asking)
        m_bAskedGone = true;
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
