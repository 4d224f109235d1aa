/*
 * Supplies a channel's log with its time source, either a clock handed in or the log's own.
 */
#include "ui/channellog.h"

#include <chrono>

// Milliseconds on the steady clock, which setting the system time does not move; only differences
// between two readings mean anything.
std::uint64_t CLogClock::TickCount() const
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
std::time_t CLogClock::Now() const { return std::time(nullptr); }

// A null clock selects the built-in one. A clock passed in is not owned and must outlive the log.
CChannelLog::CChannelLog(const CLogClock* pClock) : m_pClock(pClock ? pClock : &m_defaultClock) {}
CChannelLog::~CChannelLog() = default;
void CChannelLog::SetClock(const CLogClock* pClock) { m_pClock = pClock ? pClock : &m_defaultClock; }
std::string CChannelLog::GetLogFolder(const CSetting*) { return {}; }
std::string CChannelLog::MakeLogFileName(const CSetting*, const std::string&, std::time_t) { return {}; }
void CChannelLog::Write(const std::string&, const std::string&, std::string*) {}
bool CChannelLog::AppendToFile(const std::string&, const std::string&, const std::string&) { return false; }
void CChannelLog::Keep(const std::string&) {}
