// The scripts' random numbers: one generator per document, 0 to 32767 as the runtime's rand
// gives them, seeded from the clock when the document is made and by /srand.
#pragma once

#include <cstdint>

inline constexpr int kScriptRandMax = 32767;

class CScriptRandom
{
public:
    void Seed(unsigned int seed) { m_state = seed; }
    // 0 to kScriptRandMax.
    int Next();
    // A whole number from lo to hi (either order): lo + ((hi - lo + 1) * r) / 32767 without
    // overflow, a value past hi taken back to hi.
    static long long Scale(long long lo, long long hi, int r);
    long long Between(long long lo, long long hi) { return Scale(lo, hi, Next()); }

private:
    std::uint32_t m_state = 1;
};
