// The Python DDE peer (tests/peers/ddepeer.py) on the test run's session bus.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A session bus of this test process alone (a dbus-daemon ended at exit), so that tests running
// at the same time never meet each other's services. False when none could be started.
bool StartPrivateSessionBus();

#define REQUIRE_SESSION_BUS() REQUIRE_INSTALLED(StartPrivateSessionBus(), "dbus-daemon", "dbus-daemon")
#define REQUIRE_DDE_PEER()                                                                          \
    do {                                                                                            \
        REQUIRE_SESSION_BUS();                                                                      \
        REQUIRE_INSTALLED(CDdePeer::Available(), "python3 with dbus-python", "python3-dbus python3-gi"); \
    } while (0)

class CDdePeer
{
public:
    CDdePeer();
    ~CDdePeer();
    CDdePeer(const CDdePeer&) = delete;
    CDdePeer& operator=(const CDdePeer&) = delete;

    // Python with dbus-python and a session bus to talk on.
    static bool Available();
    // Serves the topic under the service until the object goes; false when it did not come up.
    bool StartServer(const QString& service, const QString& topic, const QStringList& options = {});
    // Runs a client to its end while this thread's event loop turns (it may be talking to us).
    static QList<QJsonObject> RunClient(const QString& service, const QStringList& ops, int timeoutMs = 15000);
    // Starts a client and returns at once; its answers come from FinishClient.
    static std::unique_ptr<QProcess> StartClient(const QString& service, const QStringList& ops);
    static QList<QJsonObject> FinishClient(QProcess& client, int timeoutMs = 15000);

    // Runs act once, from whatever event loop turns when the server reports its first call
    // of that name (a nested loop of this process included).
    void WhenCalled(const QString& call, std::function<void()> act);

    // The server's lines so far, and a bounded wait for the first call of that name.
    QList<QJsonObject> Lines();
    bool WaitForCall(const QString& call, int timeoutMs = 5000);
    void Stop();

private:
    std::unique_ptr<QProcess> m_process;
    QList<QJsonObject> m_lines;
    QByteArray m_partial;
};
