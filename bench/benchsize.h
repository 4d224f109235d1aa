// The sizes the benchmarks run at: the full ones, or with VELORA_BENCH_SMOKE set the smallest that
// still runs every step (tools/test runs each program so, to see that it runs, not to measure).
#pragma once

#include <cstdlib>

inline bool BenchSmoke()
{
    static const bool smoke = std::getenv("VELORA_BENCH_SMOKE") != nullptr;
    return smoke;
}

inline long BenchSize(long full, long smoke)
{
    return BenchSmoke() ? smoke : full;
}
