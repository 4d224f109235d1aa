/*
 * Runs one IRC connection as a message target: Connect opens the socket, whose notices come back
 * through WindowProc, as do the timers. Received chunks go to OnReceive, which joins them into
 * lines for ParseLine. Outgoing text passes through QueueLine into one send queue, which
 * FlushSendQueue empties at once or, with flood protection on, one line per interval. Results
 * reach the owner as posted messages. Connect can be used again on the same object, since it drops
 * the old socket, timers and buffers first.
 */
#include "irc/ircsession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

#include "settings/setting.h"
#include "net/asynctcpsocket.h"
#include "irc/dcc/dcctext.h"
#include "irc/ircparse.h"
#include "jis/jisconv.h"
#include "platform/sjis.h"

namespace {

// Wall-clock time, which can be set back while the program runs; FlushSendQueue allows for that.
std::uint64_t SystemMs()
{
    return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

// Takes the address in host byte order. NI_NAMEREQD makes an address without a name fail instead
// of returning its digits as the name; name is left alone on failure.
bool ReverseLookUp(DWORD address, std::string& name)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof(sa), host, sizeof(host), nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    name = host;
    return true;
}

bool EndsWithCrLf(std::string_view s)
{
    return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0;
}

bool IsUserNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The user name of USER: only letters, digits, '-' and '_' before the at sign.
bool SanitizeUserName(std::string& name)
{
    // False means that nothing stands before the at sign, so no user name can be made. Connect
    // then takes its default.
    if (name.empty() || name[0] == '@')
        return false;
    const std::size_t at = FindChar(name, '@');
    const std::size_t end = at == std::string::npos ? name.size() : at;
    for (std::size_t i = 0; i < end; ++i)
        if (!IsUserNameByte(static_cast<unsigned char>(name[i])))
            name[i] = '_';
    return true;
}

// Where a line for the server has to end: at its first CR, LF or NUL.
std::size_t LineBreakPos(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\r' || s[i] == '\n' || s[i] == '\0')
            return i;
    return s.size();
}

} // namespace

// The ISO-2022-JP decoder leaves text without ESC and NUL as it is.
std::string CIrcSession::DecodeWire(std::string_view text)
{
    if (text.find('\x1B') == std::string_view::npos && text.find('\0') == std::string_view::npos)
        return std::string(text);
    std::string out;
    JisToSjisBuffer(text.data(), text.size(), out);
    return out;
}

// Without an owner the window handle stays null, and the Post methods then drop what they are
// given.
CIrcSession::CIrcSession(CMessageTarget* pOwner, UINT nNotifyMsg)
    : m_hOwner(pOwner ? pOwner->GetSafeHwnd() : nullptr), m_nNotifyMsg(nNotifyMsg),
      m_pDcc(std::make_unique<CDccList>(this))
{
    Reset();
}

CIrcSession::~CIrcSession()
{
    KillAllTimers();
    m_pDcc.reset(); // ends every DCC session while this connection still answers them
    DropSocket();
}

void CIrcSession::DropSocket()
{
    if (!m_pSocket)
        return;
    m_pSocket->Close();
    delete m_pSocket;
    m_pSocket = nullptr;
    // Notices the old socket already posted must not reach the next link; nothing else
    // posts to this window.
    RemovePostedMessages();
}

void CIrcSession::SetSettings(CSetting* pSetting)
{
    // Keeps the pointer, not a copy of the setting, so the setting must live as long as this
    // session may ask for it.
    m_settingsSource = [pSetting] { return pSetting; };
}

std::uint64_t CIrcSession::NowMs() const
{
    return m_clock ? m_clock() : SystemMs();
}

void CIrcSession::SetHostNameResolver(CHostNameResolver resolver, int waitMs)
{
    m_resolver = std::move(resolver);
    m_nHostLookUpWaitMs = waitMs;
}

CSetting* CIrcSession::GetSettings() const
{
    return m_settingsSource ? m_settingsSource() : nullptr;
}

CMessageTarget* CIrcSession::GetOwner() const
{
    return m_hOwner ? CMessageTarget::FromHandle(m_hOwner) : nullptr;
}

bool CIrcSession::FloodProtectionOn() const
{
    // Without a setting there is no pacing, and lines leave as soon as they are whole.
    const CSetting* s = GetSettings();
    return s && s->EventSwitch.bCONNECTUseFloodProtection;
}

// Without a setting nothing is converted in either direction, just as with the SJIS switch on.
bool CIrcSession::ConvertsWire() const
{
    const CSetting* s = GetSettings();
    return s && !s->SJIS;
}

// Returns the link state to that of a new connection. The host, password, local address and
// settings source are kept.
void CIrcSession::Reset()
{
    m_bRegistered = FALSE;
    m_bQuitting = FALSE;
    m_bAway = FALSE;
    DropSocket(); // a socket still held would otherwise be lost with its connection
    // This forgets the timer ids but does not kill the timers, so Connect stops both before it
    // calls Reset.
    m_nKeepAliveTimer = 0;
    m_nFloodTimer = 0;
    std::memset(m_szNick, 0, sizeof(m_szNick));
    m_strUserName.clear();
    m_strFullName.clear();
    m_receiveBuffer.clear();
    m_bDroppingLine = false;
    m_strSendQueue.clear();
    m_bDroppingSend = false;
    m_bQueueFullShown = false;
    m_strOwnNick.clear();
    m_bStatsHeaderShown = FALSE;
    m_strLastNamesChannel.clear();
    // Counts as a send: with flood protection on, a line queued within kFloodPaceMs of the reset
    // waits for the rest of that interval.
    m_nLastSend = NowMs();
}

// Returns 431 for an empty nick, 2 when the socket cannot be created or started, and 0 once the
// attempt is under way. Whether it succeeds arrives later as SOCKN_CONNECTED or
// SOCKN_CONNECT_FAILED. The old link is gone even when 431 is returned.
int CIrcSession::Connect(const std::string& host, int port, const std::string& nick, const std::string& userName,
                         const std::string& fullName, const std::string& password)
{
    DropSocket();
    // the timers of the old link must not fire into the new one
    StopIdleTimer();
    StopFloodTimer();
    Reset();
    if (nick.empty())
        return 431;
    const std::size_t nickLen = SjisCutLength(nick, sizeof(m_szNick) - 1);
    std::memcpy(m_szNick, nick.data(), nickLen);
    m_szNick[nickLen] = '\0';

    std::string user = userName.empty() ? std::string("velorausr") : userName;
    if (!SanitizeUserName(user))
        user = "velorausr";
    const std::size_t at = FindChar(user, '@');
    // The name cannot become empty here, because SanitizeUserName refused one that begins with
    // '@'. Reading user[0] below relies on that.
    if (at != std::string::npos)
        user.erase(at);
    // The first character sets the case of the whole name: "JoeB" becomes "JOEB", while "joeB" and
    // "_JoeB" become "joeb" and "_joeb".
    const bool upper = user[0] >= 'A' && user[0] <= 'Z';
    for (char& c : user) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    m_strUserName = user;
    m_strHost = host;
    m_strFullName = fullName;
    m_strPassword = password;

    CSocksSettings socks;
    if (const CSetting* s = GetSettings()) {
        socks.bUseSocks = s->bUseSocks;
        socks.SocksVersion = s->SocksVersion;
        socks.SocksServer = s->SocksServer;
        socks.SocksPortNum = s->SocksPortNum;
    }
    m_pSocket = new CAsyncTcpSocket(this, WM_SOCKET_NOTIFY, &socks);
    if (m_pSocket->Create(nullptr) != 0) {
        delete m_pSocket;
        m_pSocket = nullptr;
        return 2;
    }
    if (m_pSocket->ConnectHost(host, port) != 0) {
        Disconnect();
        return 2;
    }
    return 0;
}

// Ends the link and throws away unsent lines without telling the owner; OnSocketNotify posts the
// event where one is due.
void CIrcSession::Disconnect()
{
    StopIdleTimer();
    StopFloodTimer();
    if (m_pSocket) {
        m_strSendQueue.clear();
        m_bDroppingSend = false;
        DropSocket();
    }
}

void CIrcSession::SendLine(const std::string& text)
{
    QueueLine(text, ConvertsWire());
}

void CIrcSession::SendLine(const CWireBytes& line)
{
    // These bytes are already in the server's encoding, and converting them again would change
    // them.
    QueueLine(line.bytes, false);
}

std::string CIrcSession::WireOf(const std::string& text) const
{
    return ConvertsWire() ? SjisToJis(text) : text;
}

// Accepts a line in pieces: "privmsg #a :" followed by "hi\r\n" queues one line. Until the piece
// with CR LF arrives, the begun line stays in the queue, since FlushSendQueue sends whole lines
// only.
void CIrcSession::QueueLine(const std::string& text, bool encode)
{
    if (!m_pSocket)
        return;
    // A line ends only with its final CR LF: whatever a caller passes, the first CR, LF or NUL
    // before it ends the text, so no peer text can start a command of its own.
    const bool whole = EndsWithCrLf(text);
    std::string_view body(text.data(), whole ? text.size() - 2 : text.size());
    body = body.substr(0, LineBreakPos(body));
    if (m_bDroppingSend) {
        // the pieces after a refused first piece would make a line of their own
        m_bDroppingSend = !whole;
        return;
    }
    // Room is checked at the start of a line only. A begun line is always completed, even past the
    // limit, because stopping midway would join its start to the next line. The size tested is
    // that before encoding.
    if ((m_strSendQueue.empty() || EndsWithCrLf(m_strSendQueue)) && !HasRoomFor(body.size())) {
        m_bDroppingSend = !whole;
        // Shown once per jam: FlushSendQueue clears the flag when no whole line is left.
        if (!m_bQueueFullShown) {
            m_bQueueFullShown = true;
            PostText("*** The send queue is full: lines to the server are dropped\r\n");
        }
        return;
    }
    if (encode) {
        std::string wire = SjisToJis(std::string(body));
        // The cut is repeated on the converted bytes, as these are what the server reads.
        wire.resize(LineBreakPos(wire));
        m_strSendQueue += wire;
    } else {
        m_strSendQueue.append(body.data(), body.size());
    }
    if (whole)
        m_strSendQueue += "\r\n";
    FlushSendQueue();
}

bool CIrcSession::HasRoomFor(std::size_t lineBytes) const
{
    // The 2 stands for the CR LF that will close the line.
    return m_strSendQueue.size() + lineBytes + 2 <= kMaxSendQueue;
}

// The queue holds converted bytes, so line must be in wire form too. With "ping a\r\nping ab\r\n"
// queued, "ping a" is found at the start and "ping ab" by its frame, but "ping" is not found.
bool CIrcSession::IsLineQueued(std::string_view line) const
{
    line = line.substr(0, LineBreakPos(line));
    const std::string_view q = m_strSendQueue;
    // Lines hold no CR or LF of their own, so a CR LF on either side marks a whole line.
    if (q.size() >= line.size() + 2 && q.substr(0, line.size()) == line && q.substr(line.size(), 2) == "\r\n")
        return true;
    std::string framed;
    framed.reserve(line.size() + 4);
    framed.append("\r\n").append(line).append("\r\n");
    return q.find(framed) != std::string_view::npos;
}

// For "a\r\nb\r\n" the matches are at 1 and 4, which gives 2. A last line still without its CR LF
// is not counted.
int CIrcSession::CountQueuedLines() const
{
    // counted from the second byte on, each search one byte after the previous match
    int n = 0;
    std::size_t pos = 1;
    while (pos < m_strSendQueue.size()) {
        const std::size_t f = m_strSendQueue.find("\r\n", pos);
        if (f == std::string::npos)
            break;
        ++n;
        pos = f + 1;
    }
    return n;
}

// With pacing, a call sends at most one line and leaves the rest to the flood timer; otherwise it
// loops until no whole line is left. It may be called at any time, also with an empty queue.
void CIrcSession::FlushSendQueue()
{
    if (!m_pSocket)
        return;
    const bool paced = FloodProtectionOn();
    if (paced) {
        // The subtraction is unsigned: with the clock at 1000 and the last send at 1500 it wraps
        // to a huge number, which is not below kFloodPaceMs.
        const std::uint64_t since = NowMs() - m_nLastSend; // a clock gone back sends at once
        if (since < kFloodPaceMs) {
            // A timer already running is kept, so that new lines do not keep pushing the next send
            // back.
            if (!m_nFloodTimer)
                m_nFloodTimer = SetTimer(TIMER_FLOOD, static_cast<UINT>(kFloodPaceMs - since));
            return;
        }
    }
    for (;;) {
        const std::size_t end = m_strSendQueue.find("\r\n");
        if (end == std::string::npos) {
            m_bQueueFullShown = false;
            StartIdleTimer();
            return;
        }
        // For "abc\r\n" end is 3 and 5 bytes are sent, the CR LF among them.
        m_pSocket->Send(static_cast<int>(end + 2), m_strSendQueue.data());
        m_nLastSend = NowMs();
        m_strSendQueue.erase(0, end + 2);
        if (paced)
            break;
    }
    if (m_strSendQueue.find("\r\n") != std::string::npos) {
        if (!m_nFloodTimer)
            m_nFloodTimer = SetTimer(TIMER_FLOOD, kFloodPaceMs);
    } else {
        m_bQueueFullShown = false;
        StartIdleTimer();
    }
}

// Leaves a running timer alone, so sending does not postpone the keep-alive ping. Received data
// does, because OnSocketNotify stops the timer first.
void CIrcSession::StartIdleTimer()
{
    if (!m_nKeepAliveTimer)
        m_nKeepAliveTimer = SetTimer(TIMER_KEEPALIVE, kKeepAliveMs);
}

void CIrcSession::StopIdleTimer()
{
    if (m_nKeepAliveTimer)
        KillTimer(TIMER_KEEPALIVE);
    m_nKeepAliveTimer = 0;
}

void CIrcSession::StopFloodTimer()
{
    if (m_nFloodTimer)
        KillTimer(TIMER_FLOOD);
    // The zero id is what lets FlushSendQueue set the timer again.
    m_nFloodTimer = 0;
}

void CIrcSession::GetLocalAddressText(std::string& text) const
{
    text = DccDottedAddress(m_dwLocalAddress);
}

// Gives an empty text when there is no socket, the address has no name, or the wait runs out.
void CIrcSession::GetLocalHostName(std::string& text) const
{
    text.clear();
    if (!m_pSocket)
        return;
    // The reverse look-up may wait on a name server: it runs on its own thread and the UI
    // thread waits for it a bounded time only.
    struct LookUp
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::string name;
    };
    // Shared by both threads, because the look-up may end after this method has returned; the last
    // holder frees it.
    auto state = std::make_shared<LookUp>();
    const DWORD address = m_dwLocalAddress;
    // The thread gets copies of the resolver and the address and so never touches the session,
    // which may be destroyed before it ends.
    CHostNameResolver resolve = m_resolver ? m_resolver : CHostNameResolver(ReverseLookUp);
    std::thread([state, address, resolve] {
        std::string name;
        // Runs without the lock; holding it would keep the waiting thread from returning on time.
        const bool ok = resolve(address, name);
        std::lock_guard<std::mutex> g(state->lock);
        if (ok)
            state->name = name;
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(state->lock);
    // The test of finished covers a look-up that ends before the wait begins, as well as wake-ups
    // without a notice.
    if (state->done.wait_for(g, std::chrono::milliseconds(m_nHostLookUpWaitMs), [&] { return state->finished; }))
        text = state->name;
}

std::string CIrcSession::ConvertWire(std::string_view text) const
{
    if (!ConvertsWire())
        return std::string(text);
    return DecodeWire(text);
}

void CIrcSession::AliasToDisplay(std::string& channel)
{
    if (const CSetting* s = GetSettings())
        s->ToDisplayChannelName(channel);
}

void CIrcSession::DisplayToAlias(std::string& channel) const
{
    if (const CSetting* s = GetSettings())
        s->ResolveChannelAlias(channel);
}

// The record belongs to this call: it passes to the message or, without an owner, is freed on
// return.
void CIrcSession::PostEvent(WPARAM code, std::unique_ptr<CIrcEvent> record)
{
    if (m_hOwner)
        ::PostMessage(m_hOwner, m_nNotifyMsg, code, std::move(record));
}

void CIrcSession::PostListItem(std::unique_ptr<CIrcStringArray> row)
{
    if (m_hOwner)
        ::PostMessage(m_hOwner, m_nNotifyMsg, IRCEV_LIST_ITEM, std::move(row));
}

void CIrcSession::PostText(const std::string& text)
{
    if (m_hOwner)
        ::PostMessage(m_hOwner, m_nNotifyMsg, IRCEV_TEXT, NewEventText(text));
}

void CIrcSession::PostReplyText(const std::string& channel, const std::string& rawChannel, const std::string& text)
{
    // The record takes the raw name first and the converted one last, unlike the parameters here.
    PostEvent(IRCEV_REPLY_TEXT, std::make_unique<CIrcReplyTextEvent>(rawChannel, text, channel));
}

LRESULT CIrcSession::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SOCKET_NOTIFY) {
        OnSocketNotify(wParam, lParam);
        return 0;
    }
    if (msg == WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    return CMessageTarget::WindowProc(msg, wParam, lParam);
}

void CIrcSession::OnSocketNotify(WPARAM code, LPARAM)
{
    switch (code) {
    // Errors and a normal close end alike. The socket is dropped before the event is posted, so
    // the owner finds the link already down when it handles it.
    case SOCKN_SEND_ERROR:
    case SOCKN_RECEIVE_ERROR:
    case SOCKN_CLOSED:
        if (!m_pSocket)
            return; // a late notice of a link already ended
        StopIdleTimer();
        Disconnect();
        PostEvent(IRCEV_DISCONNECTED, nullptr);
        break;
    case SOCKN_RECEIVED: {
        if (!m_pSocket)
            return;
        // Stop and start together restart the interval: the ping falls due after kKeepAliveMs
        // without received data.
        StopIdleTimer();
        StartIdleTimer();
        // A local copy of the bytes, which stays valid even if handling a line drops the socket.
        const std::vector<char> chunk = m_pSocket->GetReceived();
        if (chunk.empty())
            return;
        OnReceive(chunk.data(), chunk.size());
        break;
    }
    case SOCKN_CONNECTED:
        if (m_pSocket)
            OnLinkUp();
        break;
    case SOCKN_CONNECT_FAILED:
        if (!m_pSocket)
            return;
        Disconnect();
        PostEvent(IRCEV_CONNECT_FAILED, nullptr);
        break;
    default:
        break;
    }
}

// Sends the login lines in the order IRC asks for, with the password before nick and user. They go
// through the send queue, so flood protection spaces them out too.
void CIrcSession::OnLinkUp()
{
    SOCKADDR_IN local{};
    if (m_pSocket->GetSockName(&local) == 0)
        m_dwLocalAddress = ntohl(local.sin_addr.s_addr);
    if (!m_strPassword.empty())
        SendLine("pass " + m_strPassword + "\r\n");
    SendLine(std::string("nick ") + m_szNick + "\r\n");
    SendLine("user " + m_strUserName + " 8 * :" + (m_strFullName.empty() ? std::string("a VELORA addict") : m_strFullName) +
             "\r\n");
    // Set once the login lines are handed to the queue, without waiting for the server's answer.
    m_bRegistered = TRUE;
    PostEvent(IRCEV_REGISTERED, nullptr);
}

void CIrcSession::OnTimer(UINT_PTR id)
{
    if (id == TIMER_FLOOD) {
        // Must come before the flush, which sets a timer for remaining lines only while
        // m_nFloodTimer is 0.
        StopFloodTimer();
        FlushSendQueue();
    } else if (id == TIMER_KEEPALIVE) {
        StopIdleTimer();
        // Flushing the ping starts the idle timer again. While the own nick is empty nothing is
        // sent, and the timer stays off until the next send or receipt.
        if (!m_strOwnNick.empty())
            SendLine("ping " + m_strOwnNick + "\r\n");
    }
}

// Chunks may break anywhere. "PING :a\r" is buffered; when "\nNOTI" follows, the LF completes it,
// the CR is stripped, "PING :a" is parsed and "NOTI" waits for its own LF.
void CIrcSession::OnReceive(const char* data, std::size_t length)
{
    if (!data || length == 0)
        return;
    std::size_t i = 0;
    while (i < length) {
        const void* lf = std::memchr(data + i, '\n', length - i);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : length;
        if (m_bDroppingLine) {
            // the tail of an over-long line, up to its LF
            if (!lf)
                return;
            m_bDroppingLine = false;
            i = end + 1;
            continue;
        }
        if (!lf) {
            m_receiveBuffer.append(data + i, length - i);
            // Without this limit a peer that sends no LF could make the buffer grow without end.
            // The first kMaxReceivedLine bytes are parsed at once and the rest is skipped up to
            // the LF.
            if (m_receiveBuffer.size() > kMaxReceivedLine) {
                // The text leaves the member before ParseLine runs, so that handling the line may
                // reset the session without freeing the bytes being parsed.
                std::string head = std::move(m_receiveBuffer);
                m_receiveBuffer.clear();
                head.resize(kMaxReceivedLine);
                m_bDroppingLine = true;
                ParseLine(head.data(), head.size());
            }
            return;
        }
        const char* line;
        std::size_t lineLen;
        if (m_receiveBuffer.empty()) {
            line = data + i;
            lineLen = end - i;
        } else {
            m_receiveBuffer.append(data + i, end - i);
            line = m_receiveBuffer.data();
            lineLen = m_receiveBuffer.size();
        }
        // A line cut here keeps its last bytes as they are; trailing CRs are removed only from
        // lines within the limit.
        if (lineLen > kMaxReceivedLine)
            lineLen = kMaxReceivedLine;
        else
            while (lineLen > 0 && line[lineLen - 1] == '\r')
                --lineLen;
        // An empty buffer means that line still points into data, as buffered text was joined
        // above and is never empty. In the other case lineLen stays valid for the moved string,
        // while line is not used again.
        if (m_receiveBuffer.empty()) {
            ParseLine(line, lineLen);
        } else {
            const std::string whole = std::move(m_receiveBuffer);
            m_receiveBuffer.clear();
            ParseLine(whole.data(), lineLen);
        }
        i = end + 1;
    }
}
