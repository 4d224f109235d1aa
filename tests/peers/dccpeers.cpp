/*
 * Supplies both ends of a DCC test: a frame that records events, a host for the DCC list, and
 * partners to talk to. A host's CTCP leaves through its sender hook, which either posts it to a
 * second host in this process or sends it through an IRC server; incoming requests end in the
 * list's OnDccRequest. The weechat peer is a separate process, steered through its fifo and
 * observed through its log files. Helpers for dialogs, message boxes and test files complete the
 * set.
 */
#include "tests/peers/dccpeers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <random>

#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "jis/jisconv.h"
#include "tests/testutil.h"
#include "ui/dcc/dccchatdlg.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"

// ---------------------------------------------------------------------------------------------

int CTestDccFrame::Count(int code) const
{
    int n = 0;
    for (const CEvent& e : events)
        n += e.code == code ? 1 : 0;
    return n;
}

const CTestDccFrame::CEvent* CTestDccFrame::Last(int code) const
{
    // Searches from the newest event back. The result points into the vector, so another recorded
    // event may invalidate it.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->code == code)
            return &*it;
    }
    return nullptr;
}

LRESULT CTestDccFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_IRC_EVENT)
        return 0;
    CEvent e;
    e.code = static_cast<int>(wParam);
    if (e.code == IRCEV_DCC_OFFER) {
        e.pDcc = reinterpret_cast<CDccWnd*>(lParam);
        // Recorded before the callback runs, so onOffer already finds the offer in events.
        events.push_back(e);
        if (onOffer)
            onOffer(e.pDcc);
        return 0;
    }
    // For these codes lParam is a plain C string. They must be sorted out before the branch below,
    // which would treat the pointer as an event object.
    if (e.code == IRCEV_TEXT || e.code == IRCEV_IPHONE_CALL || e.code == IRCEV_NETMEETING_CALL) {
        if (lParam)
            e.text = reinterpret_cast<const char*>(lParam);
    } else if (auto* r = reinterpret_cast<CIrcEvent*>(lParam)) {
        // The strings are copied into the event, so a test can read them after the record is gone.
        // With a null lParam the event is still stored, holding just its code.
        e.nick = r->GetNick();
        e.userHost = r->GetUserHost();
        if (auto* d = dynamic_cast<CDccEventRecord*>(r)) {
            e.file = d->GetFile();
            e.sizeText = d->GetSizeText();
        } else if (auto* m = dynamic_cast<CIrcMessageEvent*>(r)) {
            e.text = m->GetText();
            e.target = m->GetTarget();
        } else if (auto* j = dynamic_cast<CIrcJoinEvent*>(r)) {
            e.target = j->GetChannel();
        } else if (auto* p = dynamic_cast<CIrcPartEvent*>(r)) {
            e.target = p->GetChannel();
        } else if (auto* c = dynamic_cast<CIrcCtcpEvent*>(r)) {
            e.text = c->GetText();
            e.target = c->GetTarget();
        } else if (auto* names = dynamic_cast<CIrcNamesEvent*>(r)) {
            e.text = names->GetNames();
            e.target = names->GetChannel();
        } else if (auto* x = dynamic_cast<CIrcErrorEvent*>(r)) {
            // The numeric code is kept as decimal text, so code 433 becomes "433".
            e.text = std::to_string(x->GetCode());
        }
    }
    events.push_back(e);
    return 0;
}

// ---------------------------------------------------------------------------------------------

CTestDccHost::CTestDccHost(const std::string& n) : nick(n)
{
    options.strSettingName = "test";
    list.SetDialogHost(&dialogs);
}

CDccReceiveDlg* ReceiveDlg(CDccWnd* pDcc)
{
    // Gives null for a null session, for one without this dialog, and for a dialog of another
    // type.
    return pDcc ? dynamic_cast<CDccReceiveDlg*>(pDcc->GetReceiveDialog()) : nullptr;
}

CDccSendDlg* SendDlg(CDccWnd* pDcc)
{
    return pDcc ? dynamic_cast<CDccSendDlg*>(pDcc->GetSendDialog()) : nullptr;
}

CDccChatDlg* ChatDlg(CDccWnd* pDcc)
{
    return pDcc ? dynamic_cast<CDccChatDlg*>(pDcc->GetChatDialog()) : nullptr;
}

CTestDccHost::~CTestDccHost()
{
    // Runs before any member is destroyed, so sessions that end here can still reach the frame,
    // the dialogs and the console.
    list.EndAll();
}

BOOL CTestDccHost::SendDccCtcp(const std::string& to, const std::string& body)
{
    // Recorded before the hook is asked, so sent also lists messages whose sending then fails.
    sent.emplace_back(to, body);
    return sender ? sender(to, body) : TRUE;
}

void CTestDccHost::PostDccText(const std::string& text)
{
    console.push_back(text);
}

BOOL CTestDccHost::GetDccOptions(CDccOptions& o)
{
    // The options are filled in even when hasSetting is FALSE; the return value alone reports that
    // there is no setting.
    o = options;
    return hasSetting;
}

void CTestDccHost::SetDccIgnore()
{
    // Changes the stored options, so the next GetDccOptions hands out both ignore flags set.
    options.bIgnoreSend = TRUE;
    options.bIgnoreChat = TRUE;
}

bool CTestDccHost::HasConsole(const std::string& part) const
{
    for (const std::string& line : console) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void LinkDccHosts(CTestDccHost& a, CTestDccHost& b)
{
    auto link = [](CTestDccHost* from, CTestDccHost* to) {
        // The hook keeps plain pointers to both hosts, so both must live as long as either may
        // send or a posted request is pending.
        from->sender = [from, to](const std::string& nick, const std::string& body) {
            // A message to another nick counts as sent but reaches nobody, as on a network where
            // the sender isn't told.
            if (nick != to->nick)
                return TRUE;
            const std::string sender = from->nick;
            // Delivery waits for the next turn of the event loop, so the receiver never runs
            // inside the sender's call. The strings are captured by copy because the originals may
            // be gone by then.
            QTimer::singleShot(0, [to, sender, body] {
                if (body.rfind("DCC ", 0) == 0)
                    to->list.OnDccRequest(sender, to->nick, body.substr(4), "user@127.0.0.1");
            });
            return TRUE;
        };
    };
    link(&a, &b);
    link(&b, &a);
}

// ---------------------------------------------------------------------------------------------

CMiniIrcClient::CMiniIrcClient(CTestDccHost& host, int port) : m_host(host)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    // Replaces any earlier hook of the host. It refers to this client, so the host must not send
    // once the client is destroyed.
    m_host.sender = [this](const std::string& nick, const std::string& body) {
        // The \x01 bytes around the body mark the PRIVMSG as CTCP; OnReadyRead strips the same
        // pair on arrival.
        SendLine("PRIVMSG " + nick + " :\x01" + body + "\x01");
        return TRUE;
    };
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    m_socket.waitForConnected(3000);
    SendLine("NICK " + host.nick);
    SendLine("USER " + host.nick + " 8 * :test");
}

void CMiniIrcClient::SendLine(const std::string& line)
{
    const std::string wire = line + "\r\n";
    m_socket.write(wire.data(), static_cast<qint64>(wire.size()));
    m_socket.flush();
}

bool CMiniIrcClient::WaitRegistered(int ms)
{
    // The flag is set when the server's 001 reply is read, so a connection that failed shows up
    // here as a timeout.
    return PumpUntil([this] { return m_bRegistered; }, ms);
}

bool CMiniIrcClient::SeesNick(const std::string& nick, int ms)
{
    QElapsedTimer t;
    t.start();
    // Asks again each round, because the nick may sign on later. A round waits up to 300 ms for
    // the reply and then pauses 50 ms; the time is checked between rounds, so the call can run
    // somewhat past ms.
    while (t.elapsed() < ms) {
        // Old replies must go first, or the wait below would end on one of them.
        m_names.clear();
        SendLine("ISON " + nick);
        PumpUntil([this] { return !m_names.empty(); }, 300);
        for (const std::string& n : m_names) {
            if (n.find(nick) != std::string::npos)
                return true;
        }
        PumpUntil([] { return false; }, 50);
    }
    return false;
}

void CMiniIrcClient::OnReadyRead()
{
    m_buffer += m_socket.readAll();
    for (std::string line; TakeLine(m_buffer, line);) {
        std::string prefix;
        // Splits off the optional source: ":bob!u@h PRIVMSG me :hi" gives the prefix "bob!u@h" and
        // leaves "PRIVMSG me :hi". A line with a prefix and nothing else leaves an empty command,
        // which matches no branch.
        if (!line.empty() && line[0] == ':') {
            const std::size_t sp = line.find(' ');
            prefix = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
            line = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        }
        const std::size_t sp = line.find(' ');
        const std::string command = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        if (command == "PING") {
            // The server's token goes back unchanged; a server drops clients that leave its PING
            // unanswered.
            SendLine("PONG " + rest);
        } else if (command == "001") {
            m_bRegistered = true;
        } else if (command == "303") {
            const std::size_t colon = rest.find(':');
            // An entry is added even when nobody is online. That makes m_names non-empty, so
            // SeesNick can tell an empty reply from none and needn't wait out its 300 ms.
            m_names.push_back(colon == std::string::npos ? std::string() : rest.substr(colon + 1) + " ");
        } else if (command == "PRIVMSG") {
            const std::size_t colon = rest.find(" :");
            if (colon == std::string::npos)
                continue;
            const std::string target = rest.substr(0, colon);
            std::string text = rest.substr(colon + 2);
            const std::size_t bang = prefix.find('!');
            // Without a "!" the position is npos, so the whole prefix becomes the nick and
            // userHost stays empty.
            const std::string nick = prefix.substr(0, bang);
            const std::string userHost = bang == std::string::npos ? std::string() : prefix.substr(bang + 1);
            if (text.size() >= 2 && text.front() == '\x01') {
                // Takes the text between the markers: with "DCC CHAT" inside, the closing one is
                // at index 9 and 8 characters are kept. If the closing marker is missing, the
                // search finds the first at 0 and everything after it is taken.
                text = text.substr(1, text.rfind('\x01') == 0 ? std::string::npos : text.rfind('\x01') - 1);
                // The list expects the request without its leading "DCC ". CTCP of other kinds is
                // dropped and doesn't appear in messages.
                if (text.rfind("DCC ", 0) == 0)
                    m_host.list.OnDccRequest(nick, target, text.substr(4), userHost);
            } else {
                // Only plain text goes through JisToSjis; a DCC request is handed on with its
                // bytes as received.
                messages.emplace_back(nick, JisToSjis(text));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

bool CWeechatPeer::HasFifoPlugin()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    // The plugin is looked for below each architecture directory, such as
    // /usr/lib/x86_64-linux-gnu.
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(lib.filePath(arch + QStringLiteral("/weechat/plugins/fifo.so"))))
            return true;
    }
    return false;
}

bool CWeechatPeer::Start(int ircPort, const QString& nick)
{
    Stop();
    m_nick = nick;
    // The directories are made before the launch, since the settings below point weechat at them.
    QDir(Dir()).mkpath(QStringLiteral("in"));
    QDir(Dir()).mkpath(QStringLiteral("logs"));
    const QString fifo = FilePath(QStringLiteral("fifo"));
    // These run in order as one command line joined with ";", so a path or nick must not contain
    // one. The connect comes last, so that the options and the server definition are in place by
    // then. The server name "lo" is also part of the buffer names used by Command and ChatLine.
    const QStringList sets{
        QStringLiteral("/set xfer.network.own_ip 127.0.0.1"),
        QStringLiteral("/set xfer.file.auto_accept_files on"),
        QStringLiteral("/set xfer.file.auto_accept_chats on"),
        QStringLiteral("/set xfer.file.auto_resume on"),
        QStringLiteral("/set xfer.file.convert_spaces off"), // names with blanks go out quoted
        QStringLiteral("/set xfer.file.download_path %1").arg(InDir()),
        QStringLiteral("/set fifo.file.path %1").arg(fifo),
        QStringLiteral("/set logger.file.path %1").arg(FilePath(QStringLiteral("logs"))),
        QStringLiteral("/set logger.file.flush_delay 0"),
        QStringLiteral("/set charset.decode.irc iso-2022-jp"),
        QStringLiteral("/set charset.encode.irc iso-2022-jp"),
        QStringLiteral("/server add lo 127.0.0.1/%1 -nicks=%2 -autojoin=#test").arg(ircPort).arg(nick),
        QStringLiteral("/connect lo"),
    };
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral("weechat-headless"));
    m_process->setArguments({QStringLiteral("--dir"), FilePath(QStringLiteral("home")), QStringLiteral("-P"),
                             QStringLiteral("irc,xfer,fifo,logger,charset"), QStringLiteral("--stdout"),
                             QStringLiteral("-r"), sets.join(QLatin1Char(';'))});
    m_process->setWorkingDirectory(Dir());
    // Without a UTF-8 locale weechat logs every non-ASCII character it received as "?".
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        // The error text has to be read before the process object is released.
        m_error = QStringLiteral("weechat-headless: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // The fifo appears once the plugin has loaded, so commands can be written from here on. It
    // says nothing about the IRC connection, which may still be in progress.
    if (!PumpUntil([&] { return QFile::exists(fifo); }, 5000)) {
        m_error = QStringLiteral("weechat made no fifo: ") + Output();
        return false;
    }
    return true;
}

bool CWeechatPeer::Command(const QString& command)
{
    QFile f(FilePath(QStringLiteral("fifo")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray line = (QStringLiteral("irc.server.lo *") + command + QLatin1Char('\n')).toUtf8();
    // True means the whole line was written, not that weechat has carried it out.
    return f.write(line) == line.size();
}

bool CWeechatPeer::ChatLine(const QString& nick, const QString& text)
{
    QFile f(FilePath(QStringLiteral("fifo")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Addresses the chat's own buffer, so the nick must be the one weechat uses for this chat.
    const QByteArray line = (QStringLiteral("xfer.irc_dcc.lo.") + nick + QLatin1Char(' ') + QLatin1Char('*') + text +
                             QLatin1Char('\n'))
                                .toUtf8();
    return f.write(line) == line.size();
}

QString CWeechatPeer::ChatLog(const QString& nick) const
{
    QString all;
    // Joins every log file whose path contains both "xfer" and the nick. The files come in
    // directory order, not by time.
    QDirIterator it(FilePath(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QStringLiteral("xfer")) || !path.contains(nick))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

QString CWeechatPeer::CoreLog() const
{
    QFile f(FilePath(QStringLiteral("logs/core.weechat.weechatlog")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ---------------------------------------------------------------------------------------------

void AnswerOverwrite(int result)
{
    // Looks for the question every 10 ms until it is there; the bound only ends a poll for a
    // question that never comes (a loaded machine may take seconds to show it).
    auto* poll = new QTimer;
    QElapsedTimer since;
    since.start();
    // Call this before the question opens: the function returns at once, and the timer then fires
    // inside the modal dialog's own event loop.
    QObject::connect(poll, &QTimer::timeout, [poll, since, result] {
        bool done = since.hasExpired(60000);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<COverwriteDlg*>(w); d && d->isVisible()) {
                d->done(result);
                done = true;
                break;
            }
        }
        if (done) {
            poll->stop();
            // Deleted later because the timer is still emitting the signal that runs this code.
            poll->deleteLater();
        }
    });
    poll->start(10);
}

QMessageBox* FindMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

bool WriteRandomFile(const QString& path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The generator's sequence is fixed by the C++ standard, so equal size and seed give an equal
    // file on each run.
    std::mt19937 rng(seed);
    QByteArray block(1 << 16, '\0');
    qint64 left = size;
    while (left > 0) {
        const int n = static_cast<int>(std::min<qint64>(left, block.size()));
        // Each 32-bit number fills four bytes, lowest first. The inner bound cuts the last one
        // short: for 6 bytes the second number supplies just bytes 4 and 5.
        for (int i = 0; i < n; i += 4) {
            const quint32 v = rng();
            for (int k = 0; k < 4 && i + k < n; ++k)
                block[i + k] = static_cast<char>(v >> (8 * k));
        }
        if (f.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

quint64 FileChecksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The size is mixed in because zero words add nothing below; without it, files differing only
    // in trailing zeros would match. An empty file yields this constant, which differs from the 0
    // for an unreadable one.
    quint64 sum = 0x9E3779B97F4A7C15ull ^ static_cast<quint64>(f.size());
    // 131072 words of 8 bytes, so the file is read 1 MiB at a time.
    std::vector<quint64> block(1 << 17);
    quint64 index = 0;
    for (;;) {
        const qint64 n = f.read(reinterpret_cast<char*>(block.data()), static_cast<qint64>(block.size() * 8));
        if (n <= 0)
            break;
        const std::size_t words = static_cast<std::size_t>((n + 7) / 8);
        // Clears the rest of the last word, which would otherwise hold bytes of an earlier block.
        // For n = 13 there are 2 words and 3 bytes to clear.
        if (n % 8)
            std::memset(reinterpret_cast<char*>(block.data()) + n, 0, static_cast<std::size_t>(8 - n % 8));
        for (std::size_t i = 0; i < words; ++i, ++index) {
            const quint64 v = block[i];
            // Zero words are skipped but still advance the index, which keeps counting across
            // blocks. Since it enters each term, moving a word to another place changes the sum.
            if (v != 0)
                sum += (v ^ (index * 0xBF58476D1CE4E5B9ull)) * 0x94D049BB133111EBull;
        }
    }
    return sum;
}
