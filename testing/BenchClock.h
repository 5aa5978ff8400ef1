// The clock of the benchmark programs: the performance counter, as seconds or milliseconds.
#pragma once

#include <windows.h>

inline double SecondsNow() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

inline double MillisecondsNow() {
    return 1000.0 * SecondsNow();
}
