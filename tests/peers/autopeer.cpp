/*
 * Talks to a Python child process over its standard streams, one JSON object per line in each
 * direction. Read sorts what arrives into answers and signals, and Ask gives each request a fresh
 * id and picks out the answer that carries it. The waits pump the event loop, so this process can
 * serve the child while it waits for it. Start must come first; without a process, Ask returns an
 * empty object at once.
 */
#include "tests/peers/autopeer.h"

#include <QJsonDocument>

#include "tests/testutil.h"

CAutoPeer::~CAutoPeer()
{
    Close();
}

bool CAutoPeer::Start(const QStringList& prefix, const QProcessEnvironment& env)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setProcessEnvironment(env);
    QStringList args = prefix;
    args << QStringLiteral("/usr/bin/python3") << QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/autopeer.py");
    // With an empty prefix the program is python3 itself; with a prefix, its first word is the
    // program and python3 and the script become its arguments.
    const QString program = args.takeFirst();
    m_process->start(program, args);
    if (!m_process->waitForStarted(5000))
        return false;
    // An early exit of the child also ends the wait, so the state is checked again afterwards to
    // turn that case into false.
    return PumpUntil([&] {
        Read();
        for (const QJsonObject& o : m_answers)
            if (o.value(QStringLiteral("ready")).toBool())
                return true;
        return m_process->state() == QProcess::NotRunning;
    }, 10000) && m_process->state() == QProcess::Running;
}

void CAutoPeer::Read()
{
    if (!m_process)
        return;
    m_partial += m_process->readAllStandardOutput();
    int nl;
    // Output can arrive cut anywhere; bytes after the last newline stay in m_partial until the
    // next read completes them.
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
        if (!doc.isObject())
            continue;
        if (doc.object().contains(QStringLiteral("signal")))
            m_signals.push_back(doc.object());
        else
            m_answers.push_back(doc.object());
    }
}

QJsonObject CAutoPeer::Ask(QJsonObject request, int timeoutMs)
{
    if (!m_process)
        return {};
    // Ids start at 1 because a line without an id reads as 0 and must not match.
    const int id = ++m_nId;
    request.insert(QStringLiteral("id"), id);
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject answer;
    PumpUntil([&] {
        Read();
        for (const QJsonObject& o : m_answers)
            if (o.value(QStringLiteral("id")).toInt() == id) {
                answer = o;
                return true;
            }
        return m_process->state() == QProcess::NotRunning;
    }, timeoutMs);
    return answer;
}

QJsonArray CAutoPeer::Call(const QString& member, const QString& sig, const QJsonArray& args, int timeoutMs)
{
    const QJsonObject a = Ask({{"op", "call"}, {"member", member}, {"sig", sig}, {"args", args}}, timeoutMs);
    return a.value(QStringLiteral("out")).toArray();
}

bool CAutoPeer::Set(const QString& prop, int value)
{
    const QJsonObject a = Ask({{"op", "set"}, {"prop", prop}, {"value", value}});
    if (!a.value(QStringLiteral("ok")).toBool())
        qWarning("set %s: %s", qPrintable(prop), QJsonDocument(a).toJson().constData());
    return a.value(QStringLiteral("ok")).toBool();
}

QList<QJsonObject> CAutoPeer::Signals()
{
    Read();
    return m_signals;
}

bool CAutoPeer::WaitForSignal(const QString& name, const std::function<bool(const QJsonArray&)>& match, int timeoutMs)
{
    return PumpUntil([&] {
        // Each poll scans the whole history, so a signal that came before this call also matches.
        for (const QJsonObject& s : Signals())
            if (s.value(QStringLiteral("signal")).toString() == name && match(s.value(QStringLiteral("args")).toArray()))
                return true;
        return false;
    }, timeoutMs);
}

void CAutoPeer::Kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(3000);
    m_process.reset();
}

void CAutoPeer::Close(int timeoutMs)
{
    if (!m_process)
        return;
    m_process->closeWriteChannel();
    PumpUntil([&] { return m_process->state() == QProcess::NotRunning; }, timeoutMs);
    // Also needed after a normal exit, since Kill releases the process object.
    Kill();
}
