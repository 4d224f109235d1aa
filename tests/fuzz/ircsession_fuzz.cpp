// The bytes a server sends to one connection, fed to a connected session as they come from
// its socket. The first byte picks the options: bit 0 the ISO-2022-JP wire, bit 1 flood
// protection, bits 2-4 the chunk size, bits 5-7 how often the rest is fed (1 to 16384 times, at
// most 1 MiB in all).
#include <arpa/inet.h>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "settings/setting.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

// The paced queue sends one line every two seconds; what a server makes it hold stays below
// this (its cap is lower).
constexpr std::size_t kSendQueueBound = 64 * 1024;
constexpr const char* kReceiveFolder = "/fuzz/recv";

// Stands as the frame: checks and frees every record.
class CFuzzFrame : public CMessageTarget
{
protected:
    LRESULT WindowProc(UINT msg, WPARAM code, LPARAM lParam) override
    {
        if (msg != WM_IRC_EVENT)
            return 0;
        if (code == IRCEV_TEXT && lParam) {
            const std::string text(reinterpret_cast<const char*>(lParam));
            // A console line ends in CR LF and holds no other line end.
            const std::string body = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0
                                         ? text.substr(0, text.size() - 2)
                                         : text;
            FUZZ_CHECK("session-text-one-line", body.find_first_of("\r\n") == std::string::npos,
                       "posted text \"" + FuzzEscape(text) + "\"");
        } else if (code == IRCEV_DCC_OFFER && lParam) {
            const auto* pDcc = reinterpret_cast<const CDccWnd*>(lParam);
            FuzzCheckReceivePath(kReceiveFolder, pDcc->GetFilePath());
        }
        DeleteEventParam(code, lParam);
        return 0;
    }
};

// A listener on 127.0.0.1 for the sessions to connect to; what it accepts is closed again.
class CListener
{
public:
    CListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        m_port = ntohs(a.sin_port);
    }
    int Port() const { return m_port; }
    void Drain()
    {
        for (int c; (c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            ::close(c);
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

void CheckQueueBound(const std::string& queue)
{
    FUZZ_CHECK("session-send-queue-bounded", queue.size() <= kSendQueueBound,
               std::to_string(queue.size()) + " bytes queued, the first \"" +
                   FuzzEscape(queue.substr(0, queue.find("\r\n"))) + "\"");
}

// The queue holds whole lines, each ending in its one CR LF.
void CheckQueuedLines(const std::string& queue)
{
    std::size_t start = 0;
    while (start < queue.size()) {
        std::size_t end = queue.find("\r\n", start);
        if (end == std::string::npos)
            end = queue.size();
        const std::string_view line(queue.data() + start, end - start);
        FUZZ_CHECK("session-sent-line-whole", line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                   "queued line \"" + FuzzEscape(line) + "\"");
        start = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzApp();
    static CListener listener;
    if (size < 1)
        return 0;
    const unsigned options = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const std::size_t chunk = std::size_t(1) << (((options >> 2) & 7) * 2); // 1, 4, ... 16384
    const std::size_t rounds = std::max<std::size_t>(1, std::min<std::size_t>(std::size_t(1) << ((options >> 5) * 2),
                                                                          (1u << 20) / std::max<std::size_t>(length, 1)));

    CSetting setting;
    setting.Name = "fuzz";
    setting.SJIS = (options & 1) ? 0 : 1;
    setting.EventSwitch.bCONNECTUseFloodProtection = (options & 2) ? 1 : 0;
    setting.DCCReceiveDir = kReceiveFolder;
    {
        CFuzzFrame frame;
        CIrcSession session(&frame);
        session.SetSettings(&setting);
        if (session.Connect("127.0.0.1", listener.Port(), "me", "user", "Full Name", "") != 0)
            std::abort();
        for (std::size_t r = 0; r < rounds; ++r) {
            for (std::size_t i = 0; i < length; i += chunk)
                session.OnReceive(bytes + i, std::min(chunk, length - i));
            if (options & 2)
                CheckQueueBound(session.GetSendQueue());
        }
        CheckQueuedLines(session.GetSendQueue());
        // Deliver what was posted: the frame checks and frees each record.
        QCoreApplication::sendPostedEvents();
        session.Disconnect();
        QCoreApplication::sendPostedEvents();
    }
    FuzzCloseWindows();
    listener.Drain();
    return 0;
}
