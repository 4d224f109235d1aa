/*
 * Builds the path of a window's log file and appends lines to it, riding out times when the file
 * cannot be written. A caller takes the path from MakeLogFileName and hands it to Write, which
 * appends at once or passes the line to Keep. The failing flag and the retry time decide between
 * the two, and a successful append clears the kept text and the drop count. Paths stay Shift-JIS
 * until the system call, where SjisPathToLocal converts them.
 */
#include "ui/views/channellog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>

#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// The longest prefix of an escaped name whose UTF-8 form is a valid file name length.
std::string CutToNameMax(const std::string& name)
{
    // Whole characters are measured by their UTF-8 size, so a lead byte is not parted from its
    // trail. With a NAME_MAX of 255, kanji of two bytes here and three in UTF-8 fit 85 times, and
    // 170 bytes are returned.
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t len = SjisCharLen(name, i);
        const std::size_t utf8 = SjisToUtf8(std::string_view(name).substr(i, len)).size();
        if (bytes + utf8 > NAME_MAX)
            break;
        bytes += utf8;
        i += len;
    }
    return name.substr(0, i);
}

} // namespace

std::uint64_t CLogClock::TickCount() const
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::time_t CLogClock::Now() const
{
    return std::time(nullptr);
}

// The clock is borrowed: it has to outlive the log or be replaced through SetClock.
CChannelLog::CChannelLog(const CLogClock* pClock) : m_pClock(pClock ? pClock : &m_defaultClock) {}

CChannelLog::~CChannelLog()
{
    if (!m_pending.empty() && !m_strLastPath.empty())
        AppendToFile(m_strLastPath, m_pending, std::string());
}

void CChannelLog::SetClock(const CLogClock* pClock)
{
    m_pClock = pClock ? pClock : &m_defaultClock;
}

std::string CChannelLog::GetLogFolder(const CSetting* pSetting)
{
    const std::string dir = pSetting ? pSetting->ChannelLogsDir : std::string();
    if (!dir.empty())
        return ResolveProgramPath(dir);
    // The default is the program's own folder: made when missing, unlike one the user names.
    const std::string folder = GetDataFolder() + "/logs";
    MakeUserFolder(SjisPathToLocal(folder));
    return folder;
}

std::string CChannelLog::MakeLogFileName(const CSetting* pSetting, const std::string& windowName, std::time_t t)
{
    std::string escaped;
    EscapeFileName(windowName, escaped);
    // The result of mkdir is ignored, since the folder usually exists already; a real failure
    // shows up when the file is opened.
    const std::string folder = GetLogFolder(pSetting) + "\\" + CutToNameMax(escaped);
    ::mkdir(SjisPathToLocal(folder).c_str(), 0700);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    const std::size_t n = std::strftime(date, sizeof date, "%Y%m%d", &local);
    return folder + "\\" + std::string(date, n) + ".txt";
}

bool CChannelLog::AppendToFile(const std::string& sjisPath, const std::string& a, const std::string& b)
{
    const int fd = ::open(SjisPathToLocal(sjisPath).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = WriteAllBytes(fd, a) == 0 && WriteAllBytes(fd, b) == 0;
    // The descriptor is closed even after a failed write, and an error reported only by close
    // counts as a failure too.
    return ::close(fd) == 0 && ok;
}

void CChannelLog::Keep(const std::string& line)
{
    // A line is kept whole or not at all. With 10 bytes of room left, a 12-byte line is dropped
    // and counted, yet a later 8-byte one is still kept.
    if (m_pending.size() + line.size() > kMaxPending) {
        ++m_nDropped;
        return;
    }
    m_pending += line;
}

void CChannelLog::Write(const std::string& sjisPath, const std::string& line, std::string* pConsoleLine)
{
    m_strLastPath = sjisPath;
    const std::uint64_t now = m_pClock->TickCount();
    // After a failure at tick 100000 the file is not touched before tick 160000.
    if (m_bFailing && now < m_nRetryTime) {
        Keep(line);
        return;
    }
    if (AppendToFile(sjisPath, m_pending, line)) {
        if (m_nDropped != 0 && pConsoleLine)
            *pConsoleLine = FormatString(IDS_LOG_LINES_DROPPED, {sjisPath, std::to_string(m_nDropped)});
        m_pending.clear();
        m_nDropped = 0;
        m_bFailing = false;
        return;
    }
    Keep(line);
    m_nRetryTime = now + kRetryMs;
    // Tested before the flag is set below, so only the first failure of an episode produces a
    // message.
    if (!m_bFailing && pConsoleLine)
        *pConsoleLine = FormatString(IDS_LOG_OPEN_FAILED, {sjisPath});
    m_bFailing = true;
}
