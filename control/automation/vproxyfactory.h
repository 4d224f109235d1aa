// The automation server on the session bus: the bus name org.velora.Application, the factory
// object /Application whose CreateObject makes one CVProxy at /Application/Proxy/<n>, the
// members of each object by name, and its events as signals to the object's sinks.
//
// Sinks: the creator is one from the start (cookie 1). Another client of ours calls
// Advise() -> u on the object to become one and gets its cookie (a name that is a sink already
// gets its own cookie again); Unadvise(u cookie) ends that sink, and a cookie the object does not
// hold is the error org.velora.Application.Error.NoConnection. Each event goes to every sink in
// the order they came, as a signal addressed to the sink's unique name; a sink whose name leaves
// the bus is dropped.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/automation/vproxy.h"
#include "platform/sessionbus.h"
#include "platform/wintypes.h"
#include "prefs/settinglistwatcher.h"

class QDBusMessage;
class QDBusServiceWatcher;
class CVProxyBusObject;

inline constexpr const char kAutomationService[] = "org.velora.Application";
inline constexpr const char kAutomationInterface[] = "org.velora.Application";
inline constexpr const char kAutomationEventInterface[] = "org.velora.ApplicationEvents";
inline constexpr const char kAutomationPath[] = "/Application";
// The error of the array check; its text is kTypeMismatchText.
inline constexpr const char kAutomationTypeMismatchError[] = "org.velora.Application.Error.Code1002";

class CVProxyFactory : public QObject, public CVProxyEventSink, public CSettingListWatcher
{
    Q_OBJECT
public:
    explicit CVProxyFactory(CAutomationHost* pHost);
    ~CVProxyFactory() override;
    CVProxyFactory(const CVProxyFactory&) = delete;
    CVProxyFactory& operator=(const CVProxyFactory&) = delete;

    // Owns the bus name on the session bus; FALSE when there is no unix: session bus or the
    // name is taken.
    BOOL Register();
    // Ends every object (final release) and gives the name back.
    void Revoke();
    BOOL IsRegistered() const { return m_bRegistered; }
    int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
    // How many callers' uids are remembered (each until it leaves the bus).
    std::size_t GetKnownCallerCount() const { return m_pCallers ? m_pCallers->Size() : 0; }

    // Settings added to or deleted from the list reach every live object.
    void OnSettingAdded(CSetting* pSetting) override;
    void OnSettingRemoved(CSetting* pSetting) override;

    void SendEvent(CVProxy* pProxy, const char* name, const QVariantList& args) override;

    // Serves one call (on the user-interface thread).
    void Serve(const QDBusMessage& message);

private slots:
    // The bus went: no creator can be reached any more, so every object goes, and the host
    // learns that none is left.
    void OnBusDisconnected();

private:
    struct Sink
    {
        quint32 cookie;
        QString name;
    };

    struct Object
    {
        std::unique_ptr<CVProxy> proxy;
        QString creator;
        // In the order they came; the creator's first.
        std::vector<Sink> sinks;
        quint32 nNextCookie = 1;
        // Calls of the object still running (a member may run a nested loop); a release meanwhile
        // waits for them.
        int nBusy = 0;
        bool bReleased = false;
    };

    void Release(quint64 n);
    void ReleaseAll();
    // A name left the bus: the objects it created end, and it is no sink any more.
    void OnClientGone(const QString& name);
    // A name the bus says is no longer there is handled as gone (it never says so again).
    void CheckStillThere(const QString& name);
    // Stops watching a name that no object was created by or sends to.
    void Unwatch(const QString& name);
    QString PathOf(quint64 n) const;

    CAutomationHost* m_pHost;
    BOOL m_bRegistered = FALSE;
    QString m_connName;
    QDBusConnection m_conn{QString()};
    std::unique_ptr<CVProxyBusObject> m_pObject;
    std::unique_ptr<QDBusServiceWatcher> m_pWatcher;
    std::unique_ptr<CBusCallerCache> m_pCallers;
    std::map<quint64, Object> m_objects;
    quint64 m_nNext = 0;
};

// The activation file in $XDG_DATA_HOME/dbus-1/services (where the session bus looks) that
// starts the program (its path in Shift-JIS) for automation without a window. FALSE when it
// could not be written.
BOOL WriteAutomationServiceFile(const std::string& programPath);
// The path of that file.
std::string AutomationServiceFilePath();
