/*
 * Starts real server programs for tests and decides when each one is up. Most peers write a
 * configuration for a candidate port in a launch function; StartOnFreePort calls it and then
 * Start, and repeats both with another port only when the port was taken. Start compares the
 * listening sockets in /proc with those held by the child and its descendants, so it needs Linux
 * and never connects to the server. Stop saves the remaining output, which Output joins with the
 * peer.log file. microsocks skips the port picking and lets the kernel choose.
 */
#include "tests/peers/peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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
    // Runs during static initialisation, so programs started from the tests inherit the longer
    // PATH. The added colons make the search match whole entries only. "/usr/bin" becomes
    // "/usr/bin:/usr/sbin:/sbin", and an empty PATH becomes "/usr/sbin:/sbin".
    QByteArray path = qgetenv("PATH");
    for (const char* dir : {"/usr/sbin", "/sbin"}) {
        if (!(":" + path + ":").contains(QByteArray(":") + dir + ":"))
            path += QByteArray(path.isEmpty() ? "" : ":") + dir;
    }
    qputenv("PATH", path);
    return true;
}();

// As root, the servers run as nobody: the program is started through setpriv.
void DropToNobody(QString& program, QStringList& args)
{
    if (::geteuid() != 0)
        return;
    // The program name moves behind setpriv's options, so program may be overwritten only after
    // this. "ngircd -n" becomes "setpriv --reuid=nobody --regid=nogroup --clear-groups ngircd -n".
    args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                       program} +
           args;
    program = QStringLiteral("setpriv");
}

} // namespace

bool TakeLine(QByteArray& buffer, std::string& line)
{
    const int lf = buffer.indexOf('\n');
    if (lf < 0)
        return false;
    // From "AB\r\nCD" the line is "AB", and "CD" stays in the buffer for the next call. A lone LF
    // gives true with an empty line, so callers must go by the return value.
    line = buffer.left(lf).toStdString();
    buffer.remove(0, lf + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

namespace {

// A port the kernel calls free right now (never the same one twice in a process). Only a
// candidate: another program may bind it before the peer does, which the start then sees.
int CandidatePort()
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
        // insert tells false for a port given before; the loop then asks the kernel again, at most
        // 50 times.
        if (port != 0 && given.insert(port).second)
            return port;
    }
    return 0;
}

// The listening TCP sockets of the machine: (port, socket inode).
std::vector<std::pair<int, quint64>> ListeningSockets()
{
    std::vector<std::pair<int, quint64>> out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        // Files under /proc report size 0, so the end is recognised by an empty read; a blank line
        // would still hold its LF.
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QList<QByteArray> field = line.simplified().split(' ');
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            if (field.size() < 10 || field[3] != "0A")
                continue;
            // State 0A is LISTEN. Address and port are hexadecimal, so "0100007F:1F90" gives port
            // 8080, while the inode is decimal.
            const QByteArray local = field[1];
            const int colon = local.lastIndexOf(':');
            bool portOk = false, inodeOk = false;
            const int port = local.mid(colon + 1).toInt(&portOk, 16);
            const quint64 inode = field[9].toULongLong(&inodeOk);
            if (colon > 0 && portOk && inodeOk)
                out.emplace_back(port, inode);
        }
    }
    return out;
}

// The socket inodes that a process and its descendants hold; false when its descriptors
// cannot be read.
bool ProcessSockets(qint64 pid, std::set<quint64>& inodes)
{
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QDir fds(base + QStringLiteral("/fd"));
    if (!fds.exists())
        return false;
    // A socket's entry is a link such as "socket:[12345]" with no file behind it; QDir lists such
    // links only with the System flag.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        unsigned long long inode = 0;
        if (n > 0 && std::sscanf(target, "socket:[%llu]", &inode) == 1)
            inodes.insert(inode);
    }
    // A server may listen in a forked child. The kernel lists children per thread, so each task
    // folder is read. The result of the recursion is dropped: a child that ended meanwhile does
    // not make the parent's sockets unknown.
    for (const QString& task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(base + QStringLiteral("/task/") + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().simplified().split(' '))
            if (!child.isEmpty())
                ProcessSockets(child.toLongLong(), inodes);
    }
    return true;
}

} // namespace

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

CClosedPort::CClosedPort()
{
    // The socket is bound but listen is not called, so the kernel refuses connections to it. It
    // stays open until the destructor to keep the port reserved; when a step fails, Port() is 0.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
}

CClosedPort::~CClosedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CPeerProcess::CPeerProcess() = default;

CPeerProcess::~CPeerProcess()
{
    // The body runs before the members go, so the program is stopped before m_dir removes its
    // working folder.
    Stop();
}

// A listener of the peer's process tree on the port (on any port when it is 0) is success. Only a
// port held by someone else sets m_bPortTaken, on which StartOnFreePort decides about another try;
// an ended program or the timeout is a plain failure.
bool CPeerProcess::Start(const QString& program, const QStringList& args, int port, int timeoutMs)
{
    // Stop comes before the clearing: it appends the old program's last output to m_output, and an
    // old "Address already in use" left there would fail this start.
    Stop();
    // What an earlier run wrote (a port in use) says nothing about this one.
    m_output.clear();
    m_error.clear();
    m_bPortTaken = false;
    m_port = port;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (port < 0) {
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
    // Up when the port listens in the peer itself: a listener of another program on it (the
    // peer could not bind it) is no start, however soon it answers.
    const qint64 pid = m_process->processId();
    QElapsedTimer t;
    t.start();
    for (;;) {
        // The listeners first: one that listens now was made before the peer's descriptors
        // are read, so a listener of the peer is never taken for another program's.
        const std::vector<std::pair<int, quint64>> listening = ListeningSockets();
        std::set<quint64> ours;
        const bool known = ProcessSockets(pid, ours);
        bool foreign = false;
        for (const auto& [p, inode] : listening) {
            if (ours.count(inode) && (port == 0 || p == port)) {
                m_port = p;
                return true;
            }
            // Judged only after the whole loop: the peer's own socket may come later in the list,
            // as when another program listens on the same port number at another address.
            foreign = foreign || (known && p == port);
        }
        const bool running = m_process->state() == QProcess::Running;
        // Each peer says so in its own words, all with the C library's text.
        if (foreign || Output().contains(QLatin1String("Address already in use"))) {
            m_bPortTaken = true;
            m_error = program + QStringLiteral(": port %1 is taken: ").arg(port) + Output();
            Stop();
            return false;
        }
        if (!running || t.elapsed() > timeoutMs) {
            m_error = program + QStringLiteral(" did not listen on port %1: ").arg(port) + Output();
            Stop();
            return false;
        }
        // Output or the end of the program cuts the pause short.
        m_process->waitForReadyRead(5);
    }
}

// The launch runs anew for each try, because the configuration it writes names the port. Another
// port helps only when the last one was taken, so other failures end the loop at once. timeoutMs
// counts per try, not for all 20.
bool CPeerProcess::StartOnFreePort(const PortLaunch& launch, int timeoutMs)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = CandidatePort();
        QString program;
        QStringList args;
        if (!launch(port, program, args)) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("cannot prepare the peer for port %1").arg(port);
            return false;
        }
        if (Start(program, args, port, timeoutMs))
            return true;
        if (!m_bPortTaken)
            return false;
    }
    return false;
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
    // Unread output would go with the QProcess, so it is saved first and Output() still tells it
    // after a stop.
    m_output += QString::fromLocal8Bit(m_process->readAll());
    m_process.reset();
}

bool CPeerProcess::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// Joins what Stop saved, what the current process has written and peer.log, in that order. peek
// leaves the data in place, so repeated calls and the later readAll in Stop still see it. The log
// matters for danted, whose messages go there, including the one Start searches for.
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
    // Truncate drops what an earlier try wrote. The flush below brings out write errors that the
    // buffer would hide, such as a full disk.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size() && f.flush();
}

// Hands over the folder itself, not the files in it. QTemporaryDir opens it to its owner alone, so
// without this a server running as nobody could not enter it. When not root there is nothing to do
// and the result is true.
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
    if (!GiveDirToNobody()) {
        m_error = QStringLiteral("cannot give the folder to nobody");
        return false;
    }
    return StartOnFreePort([&](int port, QString& program, QStringList& args) {
        // extraConfig is joined after the arg() calls, so a percent sign in it is not taken for a
        // placeholder.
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
        if (!WriteFile(QStringLiteral("inspircd.conf"), conf.toUtf8()))
            return false;
        program = QStringLiteral("inspircd");
        // --nofork keeps the server in the process that was started, the one state() watches and
        // Stop() ends.
        args = QStringList{QStringLiteral("--nofork"), QStringLiteral("--config=") + FilePath(QStringLiteral("inspircd.conf"))};
        DropToNobody(program, args);
        return true;
    });
}

bool CNgircdPeer::Start(const QString& extraConfig, const QString& serverName)
{
    if (!GiveDirToNobody()) {
        m_error = QStringLiteral("cannot give the folder to nobody");
        return false;
    }
    return StartOnFreePort([&](int port, QString& program, QStringList& args) {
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
        if (!WriteFile(QStringLiteral("ngircd.conf"), conf.toUtf8())) {
            m_error = QStringLiteral("cannot write the ngircd configuration");
            return false;
        }
        // As root the file belongs to root while the server reads it as nobody. Read access for
        // others is set outright (0644), so that it does not hinge on the umask.
        QFile::setPermissions(FilePath(QStringLiteral("ngircd.conf")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                  QFileDevice::ReadGroup);
        program = QStringLiteral("ngircd");
        args = QStringList{QStringLiteral("-n"), QStringLiteral("-f"), FilePath(QStringLiteral("ngircd.conf"))};
        DropToNobody(program, args);
        return true;
    });
}

bool CMicrosocksPeer::Start(const QString& user, const QString& password)
{
    // It binds port 0 as asked: the kernel's choice cannot be taken by anyone else.
    QStringList args{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("0")};
    // An empty user leaves the password out too. Each value is an argument of its own, so blanks
    // in a password need no quoting.
    if (!user.isEmpty())
        args << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    // Port 0 makes Start accept whichever port the peer listens on and store it in m_port.
    return CPeerProcess::Start(QStringLiteral("microsocks"), args, 0);
}

bool CDantePeer::Start()
{
    return StartOnFreePort([&](int port, QString& program, QStringList& args) {
        // logoutput has to be the peer.log that Output() reads. danted takes the first rule that
        // matches, so the pass rule stands before the block of everything else; bindreply admits
        // the incoming connection of a BIND.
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
        // The log of a failed try would still say the address is in use.
        QFile::remove(FilePath(QStringLiteral("peer.log")));
        if (!WriteFile(QStringLiteral("danted.conf"), conf.toUtf8())) {
            m_error = QStringLiteral("cannot write the danted configuration");
            return false;
        }
        program = QStringLiteral("danted");
        args = QStringList{QStringLiteral("-f"), FilePath(QStringLiteral("danted.conf")), QStringLiteral("-p"),
                           FilePath(QStringLiteral("danted.pid"))};
        return true;
    });
}
