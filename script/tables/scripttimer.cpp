// Script timers.
#include "script/tables/scripttimer.h"

#include <QPointer>
#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"


// Tries HH:MM:00 today, then tomorrow, and takes the first that is not past. At 23:50:00 a call
// for 00:10 rejects today's and returns 1200 for tomorrow's; a call at exactly HH:MM:00 returns 0.
long long SecondsUntilTimeOfDay(std::time_t now, int hour, int minute)
{
    std::tm local{};
    localtime_r(&now, &local);
    for (int day = 0; day < 2; ++day) {
        std::tm at = local;
        at.tm_mday += day;
        at.tm_hour = hour;
        at.tm_min = minute;
        at.tm_sec = 0;
        // A negative flag has mktime work out whether DST applies at that time, rather than keep
        // the flag that applies now.
        at.tm_isdst = -1;
        const std::time_t when = std::mktime(&at);
        if (when != static_cast<std::time_t>(-1) && when >= now)
            return static_cast<long long>(when - now);
    }
    return 86400;
}

CScriptTimerWnd::CScriptTimerWnd(CScriptHost* document, QObject* parent)
    : CMessageTarget(parent), m_pDocument(document)
{
}

CScriptTimerWnd::~CScriptTimerWnd() = default;

BOOL CScriptTimerWnd::CreateHidden()
{
    // The target exists from construction and never shows; it only needs its document.
    return m_pDocument ? TRUE : FALSE;
}

LRESULT CScriptTimerWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CMessageTarget::WindowProc(msg, wParam, lParam);
}

BOOL CScriptTimerWnd::Arm(UINT_PTR id, long long milliseconds)
{
    // Out-of-range delays as a Windows timer takes them: the platform raises short ones to its
    // minimum, a negative one counts as 0.
    const UINT delay = static_cast<UINT>(std::clamp<long long>(milliseconds, 0, 0x7FFFFFFF));
    // m_armed follows the window timer: a delay is recorded only once SetTimer succeeds, and a
    // refused one drops the record of an earlier arming.
    if (!SetTimer(id, delay)) {
        m_armed.erase(id);
        return FALSE;
    }
    m_armed[id] = delay;
    return TRUE;
}

void CScriptTimerWnd::Disarm(UINT_PTR id)
{
    KillTimer(id);
    m_armed.erase(id);
}

UINT CScriptTimerWnd::GetArmedDelay(UINT_PTR id) const
{
    const auto it = m_armed.find(id);
    return it == m_armed.end() || !HasTimer(id) ? 0 : it->second;
}

long long CScriptTimerWnd::IntervalDelay(const Entry& entry)
{
    // Widened before multiplying: an interval of 3000000 at 1000 ms a unit is 3000000000, too
    // large for an int, and Arm then cuts it to 2147483647.
    return static_cast<long long>(entry.interval) * GetTimeUnit(entry.service);
}

BOOL CScriptTimerWnd::StartEntry(Entry entry, long long firstDelay)
{
    int index;
    const int number = TimerNumberFromId(entry.service, entry.id);
    // A service has at most one timer of a number, so a new one replaces the old. The old one is
    // gone even if arming then fails.
    if (FindTimer(number, index, entry.service))
        RemoveTimerAt(index);
    const UINT_PTR id = entry.id;
    m_entries.push_back(std::move(entry));
    if (!Arm(id, firstDelay)) {
        m_entries.pop_back();
        return FALSE;
    }
    return TRUE;
}

BOOL CScriptTimerWnd::SetIntervalTimer(int number, int runs, int interval, const std::string& commandText,
                                       const CStringArray& tokens, const std::string& service)
{
    if (number < 0 || number > kMaxScriptTimerNumber)
        return FALSE;
    Entry entry{MakeTimerId(service, number), runs, interval, commandText, "0", service, tokens};
    const long long delay = IntervalDelay(entry);
    return StartEntry(std::move(entry), delay);
}

// Only the first wait aims at the time of day. OnTimer re-arms with the interval, so the later
// runs follow at that distance.
BOOL CScriptTimerWnd::SetTimeOfDayTimer(int number, int runs, int interval, const std::string& commandText,
                                        const CStringArray& tokens, int hour, int minute, const std::string& service)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || number < 0 || number > kMaxScriptTimerNumber)
        return FALSE;
    char start[16];
    std::snprintf(start, sizeof start, "%02d:%02d", hour, minute);
    Entry entry{MakeTimerId(service, number), runs, interval, commandText, start, service, tokens};
    // The wait for the time of day is in seconds whatever the service's unit; the unit only
    // scales the interval of the later runs.
    const std::time_t now = m_pClock ? m_pClock->Now() : std::time(nullptr);
    return StartEntry(std::move(entry), SecondsUntilTimeOfDay(now, hour, minute) * 1000);
}

BOOL CScriptTimerWnd::KillTimerByNumber(int number, const std::string& service)
{
    int index;
    if (!FindTimer(number, index, service))
        return FALSE;
    return RemoveTimerAt(index);
}

// Not const, as making the id gives a service seen for the first time its index, even when no
// timer is found.
BOOL CScriptTimerWnd::FindTimer(int number, int& index, const std::string& service)
{
    index = -1;
    if (number < 0 || number > kMaxScriptTimerNumber)
        return FALSE;
    return FindTimerId(MakeTimerId(service, number), index);
}

BOOL CScriptTimerWnd::FindTimerId(UINT_PTR id, int& index) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) {
            index = static_cast<int>(i);
            return TRUE;
        }
    index = -1;
    return FALSE;
}

std::string CScriptTimerWnd::FormatTimerLine(int index, const std::string& number)
{
    const Entry& e = m_entries[static_cast<std::size_t>(index)];
    // With a unit of 500 and an interval of 3 this is 1.5. Working in double keeps a large product
    // from overflowing an int.
    const std::string seconds = FormatScriptReal(static_cast<double>(GetTimeUnit(e.service)) * e.interval * 0.001);
    const std::string runs = FormatScriptInteger(e.runs);
    if (e.startTime != "0")
        return FormatString(IDS_TIMER_LINE_AT, {number, e.startTime, runs, seconds, e.commandText, e.service});
    return FormatString(IDS_TIMER_LINE, {number, runs, seconds, e.commandText, e.service});
}

void CScriptTimerWnd::ListTimers(CStringList& lines)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        const int number = TimerNumberFromId(e.service, e.id);
        lines.push_back(FormatTimerLine(static_cast<int>(i), FormatScriptInteger(number)));
    }
}

void CScriptTimerWnd::RemoveAllTimers()
{
    // Their window timers go too: a service numbered afresh may reuse an id, and a stale
    // timer would fire the new one early.
    for (const Entry& e : m_entries)
        Disarm(e.id);
    m_entries.clear();
    // Units go back to the default and indexes start again from 0. The indexes can be dropped only
    // with no entry left, as the ids of entries are read back through them.
    m_units.clear();
    m_indexes.clear();
}

BOOL CScriptTimerWnd::RemoveTimerAt(int index)
{
    if (index < 0 || index >= GetTimerCount())
        return FALSE;
    Disarm(m_entries[static_cast<std::size_t>(index)].id);
    m_entries.erase(m_entries.begin() + index);
    return TRUE;
}

void CScriptTimerWnd::RemoveServiceTimers(const std::string& service)
{
    // Backwards, because RemoveTimerAt moves the later entries down one place; going up would skip
    // the one after each removal.
    for (int i = GetTimerCount() - 1; i >= 0; --i)
        if (SjisCompareNoCase(m_entries[static_cast<std::size_t>(i)].service, service) == 0)
            RemoveTimerAt(i);
}

int CScriptTimerWnd::GetTimeUnit(const std::string& service)
{
    const auto [it, added] = m_units.emplace(SjisToLowerAscii(service), kDefaultTimeUnit);
    return it->second;
}

void CScriptTimerWnd::SetTimeUnit(const std::string& service, int milliseconds)
{
    // IntervalDelay reads the unit anew at each arming, so a running timer keeps its present wait
    // and changes pace from its next tick.
    m_units[SjisToLowerAscii(service)] = milliseconds;
}

int CScriptTimerWnd::GetServiceIndex(const std::string& service)
{
    // The size is taken before the insertion, so the first service gets 0 and the second 1. An
    // index must stay fixed while the service has entries, since their ids contain it.
    const auto [it, added] = m_indexes.emplace(SjisToLowerAscii(service), static_cast<int>(m_indexes.size()));
    return it->second;
}

UINT_PTR CScriptTimerWnd::MakeTimerId(const std::string& service, int number)
{
    // Number 5 of the service with index 1 gets 5 + 1 * 1024 = 1029. Numbers end at 1000, below
    // 1024, so the ranges of two services cannot meet.
    return static_cast<UINT_PTR>(number) + static_cast<UINT_PTR>(GetServiceIndex(service)) * kTimerIdsPerService;
}

int CScriptTimerWnd::TimerNumberFromId(const std::string& service, UINT_PTR id)
{
    return static_cast<int>(id - static_cast<UINT_PTR>(GetServiceIndex(service)) * kTimerIdsPerService);
}

void CScriptTimerWnd::OnTimer(UINT_PTR id)
{
    // A window timer repeats until it is killed. Killing it first makes each arming good for one
    // tick, and leaves none behind for an id without an entry.
    Disarm(id);
    int index;
    if (!FindTimerId(id, index))
        return;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (m_running.count(id)) {
        // Its last command is still under way (a dialog, a long run): this tick waits.
        Arm(id, IntervalDelay(entry));
        return;
    }
    // Copies: the entry may go now, or while the command runs.
    const CStringArray tokens = entry.tokens;
    const std::string service = entry.service;
    // With runs at 3 the command runs three times, the entry going just before the last; 0 or less
    // still runs once. Re-arming comes before the command, so the interval counts from tick to
    // tick.
    if (--entry.runs <= 0) {
        m_entries.erase(m_entries.begin() + index);
    } else if (!Arm(id, IntervalDelay(entry))) {
        return;
    }
    if (!m_pDocument || tokens.empty())
        return;
    // Tokens "/msg", "#a" and "hi" give the line /msg "$0" "$1" and the arguments "#a" and "hi",
    // so the text of an argument is not part of the line.
    std::string line = tokens[0];
    CStringArray args(tokens.begin() + 1, tokens.end());
    for (std::size_t i = 0; i < args.size(); ++i)
        line += " \"$" + std::to_string(i) + "\"";
    // The command may destroy this object; the guarded pointer is null then, and m_running must
    // not be touched.
    const QPointer<CScriptTimerWnd> alive(this);
    m_running.insert(id);
    m_pDocument->ExecuteCommandEx(line, args, service);
    if (alive)
        m_running.erase(id);
}
