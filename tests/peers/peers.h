// Real servers for the tests, started on 127.0.0.1 on free ports in temporary folders and
// stopped when the object goes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

// Polls until a connection to 127.0.0.1:port is accepted, at most timeoutMs.
bool WaitForPort(int port, int timeoutMs);

// A port on 127.0.0.1 that refuses every connection while the object lives: bound and never
// listening, so that no other program can take it meanwhile.
class CClosedPort
{
public:
    CClosedPort();
    ~CClosedPort();
    CClosedPort(const CClosedPort&) = delete;
    CClosedPort& operator=(const CClosedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
// Takes the next whole line (LF-terminated, its CR LF or LF dropped) off what a peer sent;
// false while no whole line is there.
bool TakeLine(QByteArray& buffer, std::string& line);

// One program run with an argument vector in a folder of its own.
class CPeerProcess
{
public:
    CPeerProcess();
    virtual ~CPeerProcess();
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    // Starts the program (working folder = Dir()) and waits until it listens on port itself
    // (port 0: on the port it chose, which Port() then tells); false with Error() set when it
    // cannot start, exits, the port stays shut or another program has the port.
    bool Start(const QString& program, const QStringList& args, int port, int timeoutMs = 5000);
    // Sets the program and arguments for a port, writing what it needs for it; false on failure.
    using PortLaunch = std::function<bool(int port, QString& program, QStringList& args)>;
    // Starts the program on a free port. A free port is only a candidate until the peer has
    // bound it: when another program got it first, the peer starts again on another port.
    bool StartOnFreePort(const PortLaunch& launch, int timeoutMs = 5000);
    void Stop();
    bool IsRunning() const;

    QString Dir() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    int Port() const { return m_port; }
    QString Error() const { return m_error; }
    QString Output() const; // what the program wrote so far (stdout and stderr)
    // Writes a file into Dir(); false on failure.
    bool WriteFile(const QString& name, const QByteArray& content);
    // As root: lets the unprivileged user (nobody) read and write Dir().
    bool GiveDirToNobody();

protected:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    bool m_bPortTaken = false; // the last start failed only because the port was taken
    QString m_error;
    QString m_output;
};

// ngircd, dropped to nobody when run as root. extraConfig is appended to the configuration
// (e.g. "[Channel]\nName = #test\n").
class CNgircdPeer : public CPeerProcess
{
public:
    bool Start(const QString& extraConfig = QString(), const QString& serverName = QStringLiteral("irc.test"));
};

// inspircd: slow to register (about a second) and refuses JOIN before 001. extraConfig is
// appended to the configuration (e.g. "<module name=\"banexception\">").
class CInspircdPeer : public CPeerProcess
{
public:
    bool Start(const QString& extraConfig = QString());
};

// microsocks: SOCKS 5 CONNECT; with a user name it asks for user and password (RFC 1929).
class CMicrosocksPeer : public CPeerProcess
{
public:
    bool Start(const QString& user = QString(), const QString& password = QString());
};

// danted: SOCKS 4 and 5, CONNECT and BIND, no authentication, loopback only.
class CDantePeer : public CPeerProcess
{
public:
    bool Start();
};
