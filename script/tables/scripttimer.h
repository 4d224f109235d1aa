// The script timers of a document: numbered per service, run a command a number of times at
// an interval (or first at a time of day), through one hidden message target whose one-shot
// window timers are re-armed by hand.
#pragma once

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CScriptHost;

// Where the timers read the time; tests set their own.
class CScriptClock
{
public:
    virtual ~CScriptClock() = default;
    virtual std::time_t Now() const { return std::time(nullptr); }
};

// The highest timer number; ids of a service are number + index * kTimerIdsPerService.
inline constexpr int kMaxScriptTimerNumber = 1000;
inline constexpr int kTimerIdsPerService = 1024;
inline constexpr int kDefaultTimeUnit = 1000;

// Seconds from now to the next HH:MM:00 in local time (today, else tomorrow); counted by the
// calendar, so a day with a DST change is not taken as 86400 seconds.
long long SecondsUntilTimeOfDay(std::time_t now, int hour, int minute);

class CScriptTimerWnd : public CMessageTarget
{
    Q_OBJECT
public:
    CScriptTimerWnd(CScriptHost* document, QObject* parent);
    ~CScriptTimerWnd() override;

    BOOL CreateHidden();
    // Not owned; null: the system clock.
    void SetClock(const CScriptClock* clock) { m_pClock = clock; }

    BOOL SetIntervalTimer(int number, int runs, int interval, const std::string& commandText,
                          const CStringArray& tokens, const std::string& service);
    BOOL SetTimeOfDayTimer(int number, int runs, int interval, const std::string& commandText,
                           const CStringArray& tokens, int hour, int minute, const std::string& service);
    BOOL KillTimerByNumber(int number, const std::string& service);
    BOOL FindTimer(int number, int& index, const std::string& service);
    BOOL FindTimerId(UINT_PTR id, int& index) const;
    void ListTimers(CStringList& lines);
    // The line of one entry; number as it is to be shown.
    std::string FormatTimerLine(int index, const std::string& number);
    void RemoveAllTimers();
    BOOL RemoveTimerAt(int index);
    // Stops every timer of the service (its script is unloaded).
    void RemoveServiceTimers(const std::string& service);

    int GetTimeUnit(const std::string& service);
    void SetTimeUnit(const std::string& service, int milliseconds);
    UINT_PTR MakeTimerId(const std::string& service, int number);
    int TimerNumberFromId(const std::string& service, UINT_PTR id);
    int GetServiceIndex(const std::string& service);

    void OnTimer(UINT_PTR id);

    int GetTimerCount() const { return static_cast<int>(m_entries.size()); }
    // The delay the window timer of the id was last armed with; 0 when it is not armed.
    UINT GetArmedDelay(UINT_PTR id) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct Entry
    {
        UINT_PTR id = 0;
        int runs = 0;
        int interval = 0;
        std::string commandText;
        std::string startTime; // "HH:MM", or "0" for an interval timer
        std::string service;
        CStringArray tokens;
    };

    BOOL Arm(UINT_PTR id, long long milliseconds);
    void Disarm(UINT_PTR id);
    BOOL StartEntry(Entry entry, long long firstDelay);
    long long IntervalDelay(const Entry& entry);

    CScriptHost* m_pDocument;
    const CScriptClock* m_pClock = nullptr;
    std::vector<Entry> m_entries;                // in start order
    std::map<std::string, int> m_units;          // lower-case service -> ms per unit
    std::map<std::string, int> m_indexes;        // lower-case service -> index
    std::map<UINT_PTR, UINT> m_armed;            // window timer id -> delay
    std::set<UINT_PTR> m_running;                // ids whose command is under way
};
