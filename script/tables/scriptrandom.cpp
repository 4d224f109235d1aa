#include "script/tables/scriptrandom.h"

#include <utility>

int CScriptRandom::Next()
{
    // The linear congruence of the runtime library scripts were first written against.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}

long long CScriptRandom::Scale(long long lo, long long hi, int r)
{
    if (lo > hi)
        std::swap(lo, hi);
    const __int128 span = static_cast<__int128>(hi) - lo + 1;
    const __int128 value = static_cast<__int128>(lo) + span * r / kScriptRandMax;
    return value > hi ? hi : static_cast<long long>(value);
}
