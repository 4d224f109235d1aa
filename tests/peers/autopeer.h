// The Python automation client (tests/peers/autopeer.py): it creates an object of our
// automation server, calls its members and keeps every event signal, while the test's event
// loop turns (the server is this process).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CAutoPeer
{
public:
    CAutoPeer() = default;
    ~CAutoPeer();
    CAutoPeer(const CAutoPeer&) = delete;
    CAutoPeer& operator=(const CAutoPeer&) = delete;

    // Starts the client (as program, before the script: e.g. setpriv to run as another user);
    // false when it did not come up.
    bool Start(const QStringList& prefix = {}, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // One request; its answer, or an empty object when none came within the time.
    QJsonObject Ask(QJsonObject request, int timeoutMs = 10000);
    QJsonObject Create(int timeoutMs = 10000) { return Ask({{"op", "create"}}, timeoutMs); }
    // Takes the object another client created; its members and events are ours from then on.
    bool Attach(const QString& path) { return Ask({{"op", "attach"}, {"path", path}}).value(QStringLiteral("ok")).toBool(); }
    // The client's unique name on the bus.
    QString BusName() { return Ask({{"op", "name"}}).value(QStringLiteral("name")).toString(); }
    // The answer's out values; an error answer gives an empty array.
    QJsonArray Call(const QString& member, const QString& sig, const QJsonArray& args = {}, int timeoutMs = 10000);
    bool Set(const QString& prop, int value);
    // The signals so far, and a bounded wait for one whose name and first arguments match.
    QList<QJsonObject> Signals();
    bool WaitForSignal(const QString& name, const std::function<bool(const QJsonArray&)>& match, int timeoutMs = 5000);
    // Kills the client without a word.
    void Kill();
    // Ends the client by closing its input (a bus started around it ends with it), at most
    // timeoutMs, else kills it.
    void Close(int timeoutMs = 5000);
    qint64 Pid() const { return m_process ? m_process->processId() : 0; }

private:
    void Read();
    std::unique_ptr<QProcess> m_process;
    QByteArray m_partial;
    QList<QJsonObject> m_answers;
    QList<QJsonObject> m_signals;
    int m_nId = 0;
};
