// What the process holds, for leak checks: handles, GDI and USER objects and memory.
#pragma once

#include <windows.h>

// Where the counters answer 0 (Wine), the value of a fresh object stands in for a count of
// handles and GDI objects (slots are reused lowest first, so it climbs when objects leak), and
// the process's own windows for USER objects (freed USER slots are reused last-freed first, so a
// fresh value would not move).
struct TResources {
    UINT_PTR Handles, Gdi, User;
    SIZE_T MemoryKb;
    bool UserCounted; // by the system, not by our windows

    static TResources Now();
};

void Report(const char* what, const TResources& before, const TResources& after);
// One leaked object per hundred cycles would still pass none of these.
void ExpectWithinBound(const TResources& before, const TResources& after);
