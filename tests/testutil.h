// Small helpers shared by the tests.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
