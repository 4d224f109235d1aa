// Small helpers shared by the tests.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// Runs the event loop until pred() holds or the time is up; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

// Runs the event loop until what was posted before the call has been delivered: posted events
// come in the order they were posted, so a marker posted now comes after all of them.
inline bool PumpPosted(int timeoutMs = 5000)
{
    bool delivered = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return PumpUntil([&] { return delivered; }, timeoutMs);
}

// Runs the event loop for a fixed time.
inline void PumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
}

// A fresh user folder for the test: VELORA_HOME points at it while the object lives.
class ScopedVeloraHome
{
public:
    ScopedVeloraHome() : m_old(qgetenv("VELORA_HOME")), m_had(qEnvironmentVariableIsSet("VELORA_HOME"))
    {
        qputenv("VELORA_HOME", m_dir.path().toUtf8());
    }
    ~ScopedVeloraHome()
    {
        if (m_had)
            qputenv("VELORA_HOME", m_old);
        else
            qunsetenv("VELORA_HOME");
    }
    QString path() const { return m_dir.path(); }
    std::string str() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had;
};

// A test that needs something installed (a peer program, a fixture): under CI a missing one
// fails, elsewhere it skips naming the Debian package to install.
#define REQUIRE_INSTALLED(present, what, package)                                                 \
    do {                                                                                         \
        if (!(present)) {                                                                        \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                FAIL() << what << " is missing (install the Debian package " << package << ")"; \
            GTEST_SKIP() << what << " is missing; install the Debian package " << package;       \
        }                                                                                        \
    } while (0)

#define REQUIRE_PROGRAM(program, package)                                                          \
    REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral(program)).isEmpty() ||       \
                          QFile::exists(QStringLiteral(program)),                                 \
                      program, package)

// A child of a test: this test program started again with VELORA_TEST_CHILD naming a function
// registered with VELORA_TEST_CHILD(name) runs that function instead of the tests and exits
// with what it returns.
inline constexpr const char* kTestChildVariable = "VELORA_TEST_CHILD";
using TestChildFunction = int (*)();
bool RegisterTestChild(const char* name, TestChildFunction function);
#define VELORA_TEST_CHILD(name)                                                                \
    int name##TestChild();                                                                     \
    [[maybe_unused]] const bool name##TestChildRegistered = RegisterTestChild(#name, &name##TestChild); \
    int name##TestChild()

// Starts the child function `name` with the test's environment and the extra variables.
inline void StartTestChild(QProcess& process, const char* name, const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    env.insert(QString::fromLatin1(kTestChildVariable), QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
}

// Reads the child's standard output until it writes that line; false when it ends first or
// timeoutMs passed.
inline bool WaitForChildLine(QProcess& process, const QByteArray& line, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        while (process.canReadLine())
            if (process.readLine().trimmed() == line)
                return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(200);
    }
    return false;
}

// Runs the child function `name` to its end: its standard output, or "timeout".
inline QString RunTestChild(const char* name, const QProcessEnvironment& extra = {}, int timeoutMs = 60000)
{
    QProcess p;
    StartTestChild(p, name, extra);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("timeout");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
