// A burst of channel traffic into one client: a server of the bench's own registers the client,
// puts it in a channel of 50 members, writes the lines as fast as the client reads them and ends
// with a PING; our program runs in this process (offscreen, the channel window current) and the
// time ends when the last line is in the text control. bench/burst-vs-peers runs the real
// programs side by side.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/veloraapp.h"
#include "bench/benchsize.h"
#include "document/displayline.h"
#include "document/veloradoc.h"
#include "document/viewhint.h"
#include "irc/ircsession.h"
#include "jis/jisconv.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "ui/frame/veloraview.h"

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMembers = 50;
constexpr const char* kChannel = "#test";
constexpr const char* kLastText = "burst-last";
constexpr int kWaitMs = 120000;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The lines of the burst: senders m01..m49 in turn; every third line Japanese (ISO-2022-JP),
// every fifth with colour codes, every seventh with a URL; the last one says kLastText.
std::string MakeBurst(int lines)
{
    const std::string japanese = SjisToJis(Utf8ToSjis("こんにちは、今日はいい天気ですね。テスト行"));
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 80);
    char prefix[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(prefix, sizeof prefix, ":m%02d!u@h.test PRIVMSG %s :", 1 + i % (kMembers - 1), kChannel);
        out += prefix;
        if (i == lines - 1)
            out += kLastText;
        else {
            if (i % 3 == 0)
                out += japanese;
            else
                out += "line " + std::to_string(i) + " of the burst in plain English";
            if (i % 5 == 0)
                out += " \x03" "4red\x03 and \x02" "bold\x02";
            if (i % 7 == 0)
                out += " http://example.org/p/" + std::to_string(i);
        }
        out += "\r\n";
    }
    out += "PING :burst-end\r\n";
    return out;
}

// Reads lines off a blocking socket.
class CLineReader
{
public:
    explicit CLineReader(int fd) : m_fd(fd) {}
    bool Next(std::string& line)
    {
        for (;;) {
            const std::size_t lf = m_buf.find('\n');
            if (lf != std::string::npos) {
                line.assign(m_buf, 0, lf);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_buf.erase(0, lf + 1);
                return true;
            }
            char b[4096];
            const ssize_t n = ::recv(m_fd, b, sizeof b, 0);
            if (n <= 0)
                return false;
            m_buf.append(b, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd;
    std::string m_buf;
};

bool SendAll(int fd, const std::string& data)
{
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// The bench's server: one client, one channel; the burst starts when the client has joined.
class CBurstServer
{
public:
    explicit CBurstServer(const std::string& burst) : m_burst(burst)
    {
        m_lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_lfd, 4) != 0 ||
            ::getsockname(m_lfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(m_lfd);
            m_lfd = -1;
            return;
        }
        m_port = ntohs(a.sin_port);
        timeval tv{60, 0}; // a client that never comes does not hold the bench for ever
        ::setsockopt(m_lfd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_thread = std::thread([this] { Run(); });
    }
    ~CBurstServer()
    {
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_lfd >= 0)
            ::close(m_lfd);
    }
    int Port() const { return m_port; }
    bool Joined() const { return m_bJoined; }
    bool Done() const { return m_bDone; }
    Clock::time_point Start() const { return m_t0; }
    // From the first burst byte to the PONG of the last PING; -1 when there was none.
    double Seconds() const { return m_seconds; }

private:
    void Run()
    {
        m_fd = ::accept4(m_lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_fd < 0) {
            m_bDone = true;
            return;
        }
        timeval tv{120, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        CLineReader reader(m_fd);
        std::string line, nick;
        bool user = false, welcomed = false, sent = false;
        const bool trace = qEnvironmentVariableIsSet("BURST_TRACE");
        while (reader.Next(line)) {
            if (trace)
                std::fprintf(stderr, "server got: %s\n", line.c_str());
            std::string word = line.substr(0, line.find(' '));
            for (char& ch : word) // commands are case-insensitive
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
            if (word == "NICK")
                nick = rest.substr(rest[0] == ':' ? 1 : 0);
            else if (word == "USER")
                user = true;
            else if (word == "CAP" && rest.rfind("LS", 0) == 0)
                SendAll(m_fd, ":irc.test CAP * LS :\r\n");
            else if (word == "PING")
                SendAll(m_fd, ":irc.test PONG irc.test " + rest + "\r\n");
            else if (word == "PONG" && sent && rest.find("burst-end") != std::string::npos) {
                m_seconds = ::Seconds(m_t0, Clock::now());
                break;
            } else if (word == "JOIN" && welcomed && !sent) {
                std::string names = ":irc.test 353 " + nick + " = " + kChannel + " :@" + nick;
                for (int i = 1; i < kMembers; ++i) {
                    char m[8];
                    std::snprintf(m, sizeof m, " m%02d", i);
                    names += m;
                }
                SendAll(m_fd, ":" + nick + "!u@h.test JOIN :" + kChannel + "\r\n" + names + "\r\n:irc.test 366 " +
                                  nick + " " + kChannel + " :End of NAMES list\r\n");
                m_bJoined = true;
                m_t0 = Clock::now();
                sent = true;
                if (!SendAll(m_fd, m_burst))
                    break;
            }
            if (!welcomed && user && !nick.empty()) {
                welcomed = true;
                SendAll(m_fd, ":irc.test 001 " + nick + " :Welcome " + nick + "\r\n:irc.test 002 " + nick +
                                  " :Your host is irc.test\r\n:irc.test 003 " + nick + " :created today\r\n" +
                                  ":irc.test 004 " + nick + " irc.test burst-1 io ovimnstlkb\r\n" +
                                  ":irc.test 005 " + nick +
                                  " CHANTYPES=# PREFIX=(ov)@+ CHANMODES=b,k,l,imnst NETWORK=Burst :are supported\r\n" +
                                  ":irc.test 422 " + nick + " :MOTD File is missing\r\n");
            }
        }
        m_bDone = true;
    }

    std::string m_burst;
    int m_lfd = -1;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_bJoined{false};
    std::atomic<bool> m_bDone{false};
    Clock::time_point m_t0;
    double m_seconds = -1;
};

bool PumpUntilDone(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Sees the last line of the burst arrive in the current window: the frame's views are called
// before this one, so by then the line is in the text control.
class CLastLineWatch : public CDocView
{
public:
    void OnUpdate(const CViewHint& hint) override
    {
        if (hint.Code() != VH_ADD_LINE || !hint.Get<VH_ADD_LINE>())
            return;
        ++m_nLines;
        const auto* line = hint.Get<VH_ADD_LINE>();
        if (line->GetText().find(kLastText) != std::string::npos) {
            m_end = Clock::now();
            m_bSeen = true;
        }
    }
    bool m_bSeen = false;
    long m_nLines = 0;
    Clock::time_point m_end;
};

class CBenchApp : public CVeloraApp
{
public:
    explicit CBenchApp(int port) : m_nPort(port) {}

protected:
    void LoadSettings() override
    {
        CVeloraApp::LoadSettings();
        auto* s = new CSetting;
        s->Name = "burst";
        s->AutoConnectOnBoot = 0;
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        s->HostName = "127.0.0.1";
        s->Port = m_nPort;
        s->Nick = "velora";
        s->RealName = "Burst Bench";
        if (!m_settingList.Add(s))
            delete s;
    }

private:
    int m_nPort;
};

// Ours, in this process: the seconds from the first line to the last one shown, -1 when the
// burst did not end.
double RunOurs(const std::string& burst)
{
    double seconds = -1;
    QTemporaryDir home;
    qputenv("VELORA_HOME", home.path().toUtf8());
    CBurstServer server(burst);
    CBenchApp app(server.Port());
    if (server.Port() <= 0 || !app.InitInstance({QStringLiteral("-nowizard")}) || app.m_frameList.empty())
        return seconds;
    CVeloraView* frame = app.m_frameList.front();
    frame->resize(800, 600);
    frame->show();
    CVeloraDoc* doc = frame->GetActiveDocument();
    CLastLineWatch watch;
    doc->AddView(&watch);
    frame->Connect();
    if (!PumpUntilDone([&] { return doc->GetSession() && doc->GetSession()->IsRegistered(); }, 10000)) {
        std::fprintf(stderr, "ours: not registered\n");
        doc->RemoveView(&watch);
        return seconds;
    }
    doc->JoinChannels(kChannel, "");
    if (PumpUntilDone([&] { return watch.m_bSeen; }, kWaitMs))
        seconds = Seconds(server.Start(), watch.m_end);
    else
        std::fprintf(stderr, "ours: joined %d, %ld lines seen\n", server.Joined() ? 1 : 0, watch.m_nLines);
    doc->RemoveView(&watch);
    app.ExitInstance();
    return seconds;
}

// The setting the real program connects with in bench/burst-vs-peers, stored in the hive of
// $VELORA_HOME: the same as CBenchApp's, from the defaults, joining the channel itself.
int WriteSetting(int port)
{
    CSettingList list;
    list.Load();
    auto* s = new CSetting;
    s->CopyAsNew(list.DefaultSetting);
    s->Name = "burst";
    s->EventSwitch.bCONNECTUseFloodProtection = 0;
    s->HostName = "127.0.0.1";
    s->Port = port;
    s->Nick = "velora";
    s->RealName = "Burst Bench";
    s->AutoJoinChannel = kChannel;
    s->Changed = 1;
    if (!list.Add(s)) {
        delete s;
        return 1;
    }
    return list.SaveAll() ? 0 : 1;
}

void BM_BurstIntoChannelWindow(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string burst = MakeBurst(lines);
    for (auto _ : state) {
        const double seconds = RunOurs(burst);
        if (seconds <= 0) {
            state.SkipWithError("the burst did not end");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_BurstIntoChannelWindow)
    ->Arg(BenchSize(20000, 200))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // burst_bench --write-setting PORT: the real program's setting for bench/burst-vs-peers.
    if (argc == 3 && std::strcmp(argv[1], "--write-setting") == 0)
        return WriteSetting(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
