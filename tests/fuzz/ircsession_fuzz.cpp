// The bytes a server sends to one connection, fed to a connected session as they come from
// its socket. The first byte picks the options: bit 0 the ISO-2022-JP wire, bit 1 flood
// protection, bits 2-4 the chunk size, bits 5-7 how often the rest is fed (1 to 16384 times, at
// most 1 MiB in all). The session's clock stands still, so the paced queue keeps every line it
// is given; the rounds end early once more of them cannot change what is checked. Fed 1024
// times or more under flood protection, the rest meets a queue that lines of our own (a paste
// waiting to go) have filled to 4 KiB short of its cap.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "irc/ircsession.h"
#include "settings/setting.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

// The paced queue sends one line every two seconds; what a server makes it hold stays below
// this (its cap is lower).
constexpr std::size_t kSendQueueBound = 64 * 1024;
constexpr const char* kReceiveFolder = "/fuzz/recv";
constexpr std::uint64_t kClockMs = 1'700'000'000'000;
// Rounds in a row that left the queue as it was before the rest stops being fed. The session's
// own counts (ten pending offers, nine queued lines) are passed well within them.
constexpr int kSteadyRounds = 16;
// Room a flood input finds in the queue: a reply of ten bytes a round reaches the cap within a
// few hundred rounds, not the six thousand an empty queue takes.
constexpr std::size_t kFloodRoom = 4096;

// The line queued last: the input's own, where the queue started with a paste.
std::string_view LastQueuedLine(std::string_view queue)
{
    if (queue.size() >= 2 && queue.substr(queue.size() - 2) == "\r\n")
        queue.remove_suffix(2);
    const std::size_t end = queue.rfind("\r\n");
    return end == std::string_view::npos ? queue : queue.substr(end + 2);
}

void CheckQueueBound(const std::string& queue)
{
    FUZZ_CHECK("session-send-queue-bounded", queue.size() <= kSendQueueBound,
               std::to_string(queue.size()) + " bytes queued, the last \"" + FuzzEscape(LastQueuedLine(queue)) + "\"");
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
    static CFuzzListener listener; // what it accepts is closed again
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
        CFuzzFrame frame("session-text-one-line", kReceiveFolder);
        CIrcSession session(&frame);
        session.SetSettings(&setting);
        // A clock that moved would let a line leave the queue whenever feeding took two
        // seconds, and an input would not do the same twice.
        session.SetClock([] { return kClockMs; });
        if (session.Connect("127.0.0.1", listener.Port(), "me", "user", "Full Name", "") != 0)
            std::abort();
        if ((options & 2) && (options >> 5) >= 5) {
            const std::string paste = "privmsg #fuzz :" + std::string(100, 'x') + "\r\n";
            while (session.GetSendQueue().size() + paste.size() + kFloodRoom <= kMaxSendQueue)
                session.SendLine(CWireBytes(paste));
        }
        // With the clock still, a paced queue only grows and an unpaced one stays empty: once
        // rounds in a row leave it as it was, more of the same bytes add nothing to what is
        // checked. Bytes without an LF are one line that grows round by round until the session
        // cuts it and drops the rest; they are fed until that length is passed twice over.
        const bool hasLf = std::memchr(bytes, '\n', length) != nullptr;
        const std::size_t lineRounds = 2 * (kMaxReceivedLine + 1) / std::max<std::size_t>(length, 1) + 2;
        int steady = 0;
        for (std::size_t r = 0; r < rounds && steady < kSteadyRounds && (hasLf || r < lineRounds); ++r) {
            const std::size_t before = session.GetSendQueue().size();
            for (std::size_t i = 0; i < length; i += chunk)
                session.OnReceive(bytes + i, std::min(chunk, length - i));
            if (options & 2)
                CheckQueueBound(session.GetSendQueue());
            steady = hasLf && session.GetSendQueue().size() == before ? steady + 1 : 0;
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
