/*
 * Runs a Python script as the other side of a DDE conversation, either as a server or as a client
 * of a named service. Both roles report by printing JSON objects, one per line: the server's are
 * gathered as the test goes on, a client's once it has ended. Waits pump the event loop so that
 * this process can answer meanwhile. A private bus, if wanted, must be started before Available is
 * first called, because that result is kept.
 */
#include "tests/peers/ddepeer.h"

#include <QJsonDocument>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

#include "tests/testutil.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString Script()
{
    return QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/ddepeer.py");
}

// The caller owns the unfinished tail in partial and must pass the same buffer each time. Complete
// lines that aren't JSON objects are dropped.
void ReadLines(QByteArray& partial, QList<QJsonObject>& lines, const QByteArray& more)
{
    partial += more;
    int nl;
    while ((nl = partial.indexOf('\n')) >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(partial.left(nl));
        partial.remove(0, nl + 1);
        if (doc.isObject())
            lines.push_back(doc.object());
    }
}

pid_t g_busPid = 0;

void EndPrivateBus()
{
    // The check matters: kill with pid 0 would signal the whole process group of the test.
    if (g_busPid > 0)
        ::kill(g_busPid, SIGTERM);
}

} // namespace

bool StartPrivateSessionBus()
{
    // Runs once per process; later calls return the first result, even if it was a failure.
    static const bool started = [] {
        QProcess p;
        // With --fork the started process exits while the daemon lives on, so waiting for its end
        // doesn't wait for the bus. It prints the address first and the pid second.
        p.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return false;
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        if (lines.size() < 2 || !lines[0].startsWith("unix:"))
            return false;
        g_busPid = static_cast<pid_t>(lines[1].trimmed().toLong());
        // The forked daemon is no child of this process and would outlive it without this handler.
        std::atexit(&EndPrivateBus);
        // Affects just the processes and bus connections started afterwards, so this has to come
        // before the first use of the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
        return true;
    }();
    return started;
}

CDdePeer::CDdePeer() = default;

CDdePeer::~CDdePeer()
{
    Stop();
}

bool CDdePeer::Available()
{
    static const bool ok = [] {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        QProcess p;
        // The import fails with a non-zero exit code if one of the modules the script needs is
        // absent.
        p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbus, dbus.mainloop.glib, gi")});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return ok;
}

bool CDdePeer::StartServer(const QString& service, const QString& topic, const QStringList& options)
{
    Stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(kPython, QStringList{Script(), QStringLiteral("server"), service, topic} + options);
    if (!m_process->waitForStarted(5000))
        return false;
    return PumpUntil([&] {
        const QList<QJsonObject> lines = Lines();
        return !lines.isEmpty() && lines.front().value(QStringLiteral("ready")).toBool();
    }, 10000);
}

QList<QJsonObject> CDdePeer::RunClient(const QString& service, const QStringList& ops, int timeoutMs)
{
    const std::unique_ptr<QProcess> p = StartClient(service, ops);
    return FinishClient(*p, timeoutMs);
}

std::unique_ptr<QProcess> CDdePeer::StartClient(const QString& service, const QStringList& ops)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(kPython, QStringList{Script(), QStringLiteral("client"), service} + ops);
    return p;
}

QList<QJsonObject> CDdePeer::FinishClient(QProcess& client, int timeoutMs)
{
    if (!PumpUntil([&] { return client.state() == QProcess::NotRunning; }, timeoutMs)) {
        // A client that overruns its time is killed, but the lines it printed until then are still
        // returned.
        client.kill();
        client.waitForFinished(2000);
    }
    QList<QJsonObject> lines;
    QByteArray partial;
    ReadLines(partial, lines, client.readAllStandardOutput());
    return lines;
}

void CDdePeer::WhenCalled(const QString& call, std::function<void()> act)
{
    if (!m_process)
        return;
    // Shared by all copies of the slot, so that emptying it once makes the action run a single
    // time.
    auto pending = std::make_shared<std::function<void()>>(std::move(act));
    // The process is the context object, so the connection ends with it. The check runs when
    // output arrives; a call already recorded is noticed at the next output, not immediately.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this, call, pending] {
        if (!*pending)
            return;
        for (const QJsonObject& o : Lines()) {
            if (o.value(QStringLiteral("call")).toString() == call) {
                // Moved out and cleared before it runs, since the action may turn the event loop
                // and enter this slot again.
                const std::function<void()> run = std::move(*pending);
                *pending = nullptr;
                run();
                return;
            }
        }
    });
}

QList<QJsonObject> CDdePeer::Lines()
{
    if (m_process)
        ReadLines(m_partial, m_lines, m_process->readAllStandardOutput());
    return m_lines;
}

bool CDdePeer::WaitForCall(const QString& call, int timeoutMs)
{
    return PumpUntil([&] {
        // Looks through all lines so far, so a call made before the wait began counts too.
        for (const QJsonObject& o : Lines())
            if (o.value(QStringLiteral("call")).toString() == call)
                return true;
        return false;
    }, timeoutMs);
}

void CDdePeer::Stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    // Also removes the WhenCalled connections; lines already gathered can still be read.
    m_process.reset();
}
