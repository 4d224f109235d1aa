#include "tests/peers/peers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The servers live in sbin folders, which an unprivileged user's PATH may lack.
const bool g_sbinOnPath = [] {
    QByteArray path = qgetenv("PATH");
    for (const char* dir : {"/usr/sbin", "/sbin"}) {
        if (!(":" + path + ":").contains(QByteArray(":") + dir + ":"))
            path += QByteArray(path.isEmpty() ? "" : ":") + dir;
    }
    qputenv("PATH", path);
    return true;
}();

} // namespace

bool TakeLine(QByteArray& buffer, std::string& line)
{
    const int lf = buffer.indexOf('\n');
    if (lf < 0)
        return false;
    line = buffer.left(lf).toStdString();
    buffer.remove(0, lf + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int FindFreePort()
{
    static std::mutex lock;
    static std::set<int> given;
    std::lock_guard<std::mutex> guard(lock);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        if (port != 0 && given.insert(port).second)
            return port;
    }
    return 0;
}

bool WaitForPort(int port, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            sockaddr_in a = Loopback(port);
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok)
                return true;
        }
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

CPeerProcess::CPeerProcess() = default;

CPeerProcess::~CPeerProcess()
{
    Stop();
}

bool CPeerProcess::Start(const QString& program, const QStringList& args, int port, int timeoutMs)
{
    Stop();
    m_error.clear();
    m_port = port;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (port <= 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(args);
    m_process->setWorkingDirectory(m_dir.path());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start();
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = program + QStringLiteral(": ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (!WaitForPort(port, 20)) {
        if (m_process->state() != QProcess::Running || t.elapsed() > timeoutMs) {
            m_error = program + QStringLiteral(" did not open port %1: ").arg(port) + Output();
            Stop();
            return false;
        }
    }
    return true;
}

void CPeerProcess::Stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    m_output += QString::fromLocal8Bit(m_process->readAll());
    m_process.reset();
}

bool CPeerProcess::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString CPeerProcess::Output() const
{
    QString out = m_output;
    if (m_process)
        out += QString::fromLocal8Bit(m_process->peek(1 << 20));
    QFile log(m_dir.filePath(QStringLiteral("peer.log")));
    if (log.open(QIODevice::ReadOnly))
        out += QString::fromLocal8Bit(log.readAll());
    return out;
}

bool CPeerProcess::WriteFile(const QString& name, const QByteArray& content)
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size() && f.flush();
}

bool CPeerProcess::GiveDirToNobody()
{
    if (::geteuid() != 0)
        return true;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw)
        return false;
    const QByteArray path = QFile::encodeName(m_dir.path());
    return ::chown(path.constData(), pw->pw_uid, pw->pw_gid) == 0;
}

bool CInspircdPeer::Start(const QString& extraConfig)
{
    const int port = FindFreePort();
    const QString conf =
        QStringLiteral("<server name=\"irc.insp\" description=\"Velora test\" network=\"VeloraTest\">\n"
                       "<admin name=\"a\" nick=\"a\" email=\"a@example.com\">\n"
                       "<bind address=\"127.0.0.1\" port=\"%1\" type=\"clients\">\n"
                       "<connect name=\"main\" allow=\"*\" fakelag=\"no\" resolvehostnames=\"no\" useident=\"no\" "
                       "timeout=\"20\" localmax=\"100\" globalmax=\"100\" maxchans=\"20\" limit=\"100\">\n"
                       "<dns server=\"127.0.0.2\" timeout=\"1\">\n"
                       "<performance nouserdns=\"yes\">\n"
                       "<pid file=\"%2\">\n")
            .arg(port)
            .arg(FilePath(QStringLiteral("inspircd.pid"))) +
        extraConfig;
    if (!WriteFile(QStringLiteral("inspircd.conf"), conf.toUtf8()) || !GiveDirToNobody())
        return false;
    QStringList args{QStringLiteral("--nofork"), QStringLiteral("--config=") + FilePath(QStringLiteral("inspircd.conf"))};
    if (::geteuid() == 0)
        return CPeerProcess::Start(QStringLiteral("setpriv"),
                                   QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                               QStringLiteral("--clear-groups"), QStringLiteral("inspircd")} + args,
                                   port);
    return CPeerProcess::Start(QStringLiteral("inspircd"), args, port);
}

bool CNgircdPeer::Start(const QString& extraConfig, const QString& serverName)
{
    const int port = FindFreePort();
    const QString conf = QStringLiteral("[Global]\n"
                                        "Name = %1\n"
                                        "Info = Velora test server\n"
                                        "Listen = 127.0.0.1\n"
                                        "Ports = %2\n"
                                        "PidFile = %3\n"
                                        "MotdPhrase = Velora test\n"
                                        "[Limits]\n"
                                        "MaxConnectionsIP = 0\n"
                                        "MaxJoins = 0\n"
                                        "MaxNickLength = 30\n"
                                        "MaxPenaltyTime = 0\n"
                                        "PingTimeout = 120\n"
                                        "PongTimeout = 20\n"
                                        "[Options]\n"
                                        "DNS = no\n"
                                        "Ident = no\n"
                                        "PAM = no\n")
                             .arg(serverName)
                             .arg(port)
                             .arg(FilePath(QStringLiteral("ngircd.pid"))) +
                         extraConfig;
    if (!WriteFile(QStringLiteral("ngircd.conf"), conf.toUtf8()) || !GiveDirToNobody()) {
        m_error = QStringLiteral("cannot write the ngircd configuration");
        return false;
    }
    QFile::setPermissions(FilePath(QStringLiteral("ngircd.conf")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                              QFileDevice::ReadGroup);
    QStringList args{QStringLiteral("-n"), QStringLiteral("-f"), FilePath(QStringLiteral("ngircd.conf"))};
    if (::geteuid() == 0) {
        args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), QStringLiteral("ngircd")} +
               args;
        return CPeerProcess::Start(QStringLiteral("setpriv"), args, port);
    }
    return CPeerProcess::Start(QStringLiteral("ngircd"), args, port);
}

bool CMicrosocksPeer::Start(const QString& user, const QString& password)
{
    const int port = FindFreePort();
    QStringList args{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)};
    if (!user.isEmpty())
        args << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    return CPeerProcess::Start(QStringLiteral("microsocks"), args, port);
}

bool CDantePeer::Start()
{
    const int port = FindFreePort();
    const QString conf = QStringLiteral("logoutput: %1\n"
                                        "internal: 127.0.0.1 port = %2\n"
                                        "external: 127.0.0.1\n"
                                        "clientmethod: none\n"
                                        "socksmethod: none\n"
                                        "user.unprivileged: nobody\n"
                                        "client pass {\n"
                                        "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                                        "}\n"
                                        "socks pass {\n"
                                        "  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                                        "  command: connect bind bindreply\n"
                                        "}\n"
                                        "socks block {\n"
                                        "  from: 0.0.0.0/0 to: 0.0.0.0/0\n"
                                        "}\n")
                             .arg(FilePath(QStringLiteral("peer.log")))
                             .arg(port);
    if (!WriteFile(QStringLiteral("danted.conf"), conf.toUtf8())) {
        m_error = QStringLiteral("cannot write the danted configuration");
        return false;
    }
    return CPeerProcess::Start(QStringLiteral("danted"),
                               {QStringLiteral("-f"), FilePath(QStringLiteral("danted.conf")), QStringLiteral("-p"),
                                FilePath(QStringLiteral("danted.pid"))},
                               port);
}
