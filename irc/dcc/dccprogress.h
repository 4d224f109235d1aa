// The progress, rate and remaining-time logic of the DCC transfer dialogs, kept apart from the
// widgets so that it runs (and is tested) without a display. Sizes and positions are 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/wintypes.h"

// A time stamp of whole seconds and milliseconds.
struct CDccTime
{
    std::int64_t nSeconds = 0;
    int nMilliseconds = 0;
};

// Milliseconds from earlier to later, as an unsigned 32-bit number.
DWORD ElapsedMilliseconds(const CDccTime& earlier, const CDccTime& later);

// The clock of the dialogs; tests replace it (an empty function restores the system clock).
CDccTime DccNow();
void SetDccClock(std::function<CDccTime()> clock);

// "%d.%02d Kbytes/Sec", then the remaining time when done differs from size.
std::string FormatDccRate(std::uint64_t rate, std::uint64_t done, std::uint64_t size);

class CDccProgressModel
{
public:
    struct CStep
    {
        bool bDone = false;           // done >= size
        int nPercent = 0;             // 0-100, the bar
        bool bPercentChanged = false; // the text and caption are refreshed only then
        std::string strProgress;      // "%llu/%llu(%d%%)" or "Done"; only when the percent changed
        bool bRateShown = false;      // the rate static is refreshed only then
        std::string strRate;
    };

    void ResetProgress(); // start time, last percent and resume position back to 0
    void Start();         // start of the transfer: the clock of the rate display
    void SetResumePosition(std::uint64_t position) { m_nResumePosition = position; }
    std::uint64_t GetResumePosition() const { return m_nResumePosition; }
    int GetLastPercent() const { return m_nLastPercent; }

    // One progress report: done bytes (received or acknowledged) against the size.
    CStep Update(std::uint64_t done, std::uint64_t size);
    // The rate rule alone; FALSE when nothing is to be shown now.
    BOOL UpdateRate(std::uint64_t done, std::uint64_t size, std::string& text);

private:
    std::uint64_t m_nResumePosition = 0;
    int m_nLastPercent = 0;
    CDccTime m_tStart;
    CDccTime m_tLastRate;
};
