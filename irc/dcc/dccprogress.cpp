/*
 * Turns running byte counts into what a transfer dialog shows: a percentage, a progress text, a
 * rate and a remaining time. Update handles one report and passes it to UpdateRate, which decides
 * whether a new rate is due and has FormatDccRate word it. Time comes from DccNow, so a replaced
 * clock drives the rate logic too. Start must run before the first report, as rates are measured
 * from its time stamp.
 */
#include "irc/dcc/dccprogress.h"

#include <QDateTime>
#include <cinttypes>
#include <cstdio>

namespace {

std::function<CDccTime()>& Clock()
{
    static std::function<CDccTime()> clock;
    return clock;
}

} // namespace

DWORD ElapsedMilliseconds(const CDccTime& earlier, const CDccTime& later)
{
    const std::int64_t ms = (later.nSeconds - earlier.nSeconds) * 1000 + later.nMilliseconds - earlier.nMilliseconds;
    return static_cast<DWORD>(ms);
}

CDccTime DccNow()
{
    if (Clock())
        return Clock()();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return CDccTime{ms / 1000, static_cast<int>(ms % 1000)};
}

void SetDccClock(std::function<CDccTime()> clock)
{
    Clock() = std::move(clock);
}

std::string FormatDccRate(std::uint64_t rate, std::uint64_t done, std::uint64_t size)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%" PRIu64 ".%02d Kbytes/Sec", rate / 1000, static_cast<int>((rate % 1000) / 10));
    std::string text = buf;
    if (done < size && rate != 0) {
        // Rounds past the whole seconds: 5000 bytes left at 2000 per second give 2 + 1 = 3.
        const std::uint64_t t = (size - done) / rate + 1;
        if (t < 60)
            std::snprintf(buf, sizeof buf, "   %" PRIu64 " Seconds", t);
        else
            std::snprintf(buf, sizeof buf, "   %" PRIu64 " Minutes and %" PRIu64 " Seconds", t / 60, t % 60);
        text += buf;
    }
    return text;
}

void CDccProgressModel::ResetProgress()
{
    m_tStart = CDccTime{};
    m_nLastPercent = 0;
    m_nResumePosition = 0;
}

void CDccProgressModel::Start()
{
    m_tStart = m_tLastRate = DccNow();
}

CDccProgressModel::CStep CDccProgressModel::Update(std::uint64_t done, std::uint64_t size)
{
    CStep step;
    if (done < size) {
        step.nPercent = static_cast<int>(static_cast<double>(done) / static_cast<double>(size) * 100.0);
        step.bPercentChanged = step.nPercent != m_nLastPercent;
        // The text is shown only when the percentage moves; a transfer updates every chunk.
        if (step.bPercentChanged) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%" PRIu64 "/%" PRIu64 "(%d%%)", done, size, step.nPercent);
            step.strProgress = buf;
        }
    } else {
        step.bDone = true;
        step.nPercent = 100;
        step.strProgress = "Done";
        step.bPercentChanged = true;
    }
    m_nLastPercent = step.nPercent;
    step.bRateShown = UpdateRate(done, size, step.strRate) != FALSE;
    return step;
}

BOOL CDccProgressModel::UpdateRate(std::uint64_t done, std::uint64_t size, std::string& text)
{
    const CDccTime now = DccNow();
    DWORD e = ElapsedMilliseconds(m_tStart, now);
    // While bytes are outstanding, no rate appears in the first 500 ms nor within 1000 ms of the
    // last one; a finished transfer skips both waits.
    if (done < size && (e <= 500 || ElapsedMilliseconds(m_tLastRate, now) <= 1000))
        return FALSE;
    // Keeps the divisor below from becoming 0 when a transfer ends early.
    if (e < 500)
        e = 500;
    m_tLastRate = now;
    // Bytes per second over whole half-seconds.
    const std::uint64_t moved = done > m_nResumePosition ? done - m_nResumePosition : 0;
    // 30000 bytes in 1700 ms: 1700 / 500 = 3 half-seconds, and 2 * 30000 / 3 = 20000.
    const std::uint64_t rate = 2 * moved / (e / 500);
    if (rate == 0)
        return FALSE;
    text = FormatDccRate(rate, done, size);
    return TRUE;
}
