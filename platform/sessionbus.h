// The session bus as every exported service of the program uses it: only over a local socket,
// and only for callers of our own user.
#pragma once

#include <QDBusConnection>
#include <QString>

// The session bus address; empty when there is none or any of its transports is not unix:
// (another transport could reach other machines).
QString SessionBusAddress();
// Whether the bus name (unique or well-known) belongs to a connection of our own uid.
bool IsOwnBusUser(const QDBusConnection& conn, const QString& name);
