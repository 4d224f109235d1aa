// The daily text log of a window: one file per window and day, opened for each line, with the
// lines that could not be written kept in memory until a retry a minute later.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CSetting;

// Where the log takes its time from: a monotonic tick count for the retries and the wall clock
// for the stamps and file names. Tests set both.
class CLogClock
{
public:
    virtual ~CLogClock() = default;
    virtual std::uint64_t TickCount() const; // milliseconds, monotonic
    virtual std::time_t Now() const;
};

class CChannelLog
{
public:
    // Lines kept while the log cannot be written; the rest are counted and dropped.
    static constexpr std::size_t kMaxPending = 1024 * 1024;
    static constexpr std::uint64_t kRetryMs = 60000;

    explicit CChannelLog(const CLogClock* pClock = nullptr);
    // Pending lines are tried once more (silently).
    ~CChannelLog();
    CChannelLog(const CChannelLog&) = delete;
    CChannelLog& operator=(const CChannelLog&) = delete;

    void SetClock(const CLogClock* pClock);
    const CLogClock& GetClock() const { return *m_pClock; }

    // The log folder of a setting (Shift-JIS): ChannelLogsDir, or logs/ in the user's data folder.
    static std::string GetLogFolder(const CSetting* pSetting);
    // Folder, "\", the escaped window name cut to fit a file name, "\", "%Y%m%d.txt" of t; the
    // window's folder is created when missing.
    static std::string MakeLogFileName(const CSetting* pSetting, const std::string& windowName, std::time_t t);

    // Writes one log line to the file at sjisPath. pConsoleLine receives the console text to
    // show, if any: the open error at the start of a failure episode, the count of dropped lines
    // at its end.
    void Write(const std::string& sjisPath, const std::string& line, std::string* pConsoleLine);

    std::size_t GetPendingSize() const { return m_pending.size(); }
    bool IsFailing() const { return m_bFailing; }
    std::size_t GetDroppedLines() const { return m_nDropped; }
    std::uint64_t GetRetryTime() const { return m_nRetryTime; }

private:
    static bool AppendToFile(const std::string& sjisPath, const std::string& a, const std::string& b);
    void Keep(const std::string& line);

    CLogClock m_defaultClock;
    const CLogClock* m_pClock;
    std::string m_pending;
    std::string m_strLastPath;
    std::size_t m_nDropped = 0;
    bool m_bFailing = false; // from a failed open until a write succeeds
    std::uint64_t m_nRetryTime = 0;
};
