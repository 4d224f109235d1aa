// The session bus as every exported service of the program uses it: only over a local socket,
// and only for callers of our own user.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstddef>
#include <map>

class QDBusMessage;

// The session bus address; empty when there is none or any of its transports is not unix:
// (another transport could reach other machines).
QString SessionBusAddress();
// Whether the bus name (unique or well-known) belongs to a connection of our own uid; asks the
// bus each time.
bool IsOwnBusUser(const QDBusConnection& conn, const QString& name);

// Whose the callers of one connection's exported objects are: each unique name is asked of the
// bus once (unique names are never reused) and forgotten when it leaves the bus, so that
// short-lived callers leave nothing behind. Used on the thread that made it.
class CBusCallerCache : public QObject
{
    Q_OBJECT
public:
    explicit CBusCallerCache(const QDBusConnection& conn);
    ~CBusCallerCache() override;
    CBusCallerCache(const CBusCallerCache&) = delete;
    CBusCallerCache& operator=(const CBusCallerCache&) = delete;

    // Whether the caller belongs to a connection of our own uid.
    bool IsOwnUser(const QString& name);
    // How many callers are remembered.
    std::size_t Size() const { return m_known.size(); }

private slots:
    void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    QDBusConnection m_conn;
    std::map<QString, bool> m_known;
    // The name being asked about, and whether it left meanwhile.
    QString m_asking;
    bool m_bAskedGone = false;
};

// Answers a call whose arguments are not of the member's types (in: the member's D-Bus input
// signature) with org.freedesktop.DBus.Error.InvalidArgs, before anything reads them; false,
// with nothing sent, when they are of those types.
bool RefuseWrongArguments(const QDBusConnection& conn, const QDBusMessage& call, const char* in);
