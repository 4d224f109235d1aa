// The session bus as every exported service of the program uses it: only over a local socket,
// and only for callers of our own user.
#pragma once

#include <QDBusConnection>
#include <QString>

class QDBusMessage;

// The session bus address; empty when there is none or any of its transports is not unix:
// (another transport could reach other machines).
QString SessionBusAddress();
// Whether the bus name (unique or well-known) belongs to a connection of our own uid.
bool IsOwnBusUser(const QDBusConnection& conn, const QString& name);

// Answers a call whose arguments are not of the member's types (in: the member's D-Bus input
// signature) with org.freedesktop.DBus.Error.InvalidArgs, before anything reads them; false,
// with nothing sent, when they are of those types.
bool RefuseWrongArguments(const QDBusConnection& conn, const QDBusMessage& call, const char* in);
