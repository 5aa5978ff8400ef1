/*
 * Takes snapshots of what the process holds and compares two of them against fixed margins. When
 * the system reports 0 for a count, Now falls back on the helpers here: the value of an object
 * just made and freed, the number of the process's own windows, or resident memory read from the
 * proc status file through drive Z:. Take one snapshot before the work and one after, then pass
 * both to Report and ExpectWithinBound.
 */
#include "ResourceCounters.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>

namespace {

UINT_PTR FreshHandle() {
    HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::CloseHandle(event);
    // The handle is closed before its value is used, so only the value serves, divided by 4 so
    // that it climbs by about one per slot taken.
    return reinterpret_cast<UINT_PTR>(event) / 4;
}

UINT_PTR FreshGdi() {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::DeleteDC(dc);
    return LOWORD(reinterpret_cast<UINT_PTR>(dc)) / 4; // the high word counts reuse
}

BOOL CALLBACK CountOwn(HWND window, LPARAM count) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId())
        ++*reinterpret_cast<UINT_PTR*>(count);
    return TRUE;
}

UINT_PTR OwnWindows() {
    UINT_PTR count = 0;
    ::EnumWindows(&CountOwn, reinterpret_cast<LPARAM>(&count));
    // EnumWindows leaves out message-only windows, so those are walked as children of HWND_MESSAGE
    // and counted too.
    for (HWND window = nullptr; (window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));)
        CountOwn(window, reinterpret_cast<LPARAM>(&count));
    return count;
}

SIZE_T ResidentKb() {
    FILE* status = _wfopen(L"Z:\\proc\\self\\status", L"r");
    SIZE_T kb = 0;
    char line[256];
    // Keeps the number after the last "VmRSS:" line; when the file cannot be opened the result
    // stays 0.
    while (status && fgets(line, sizeof(line), status))
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = strtoull(line + 6, nullptr, 10);
    if (status)
        fclose(status);
    return kb;
}

} // namespace

TResources TResources::Now() {
    TResources r{};
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    const DWORD gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    r.Handles = handles ? handles : FreshHandle();
    r.Gdi = gdi ? gdi : FreshGdi();
    r.User = user ? user : OwnWindows();
    // Tells whether User came from the system or from the count of the process's windows.
    r.UserCounted = user != 0;
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    // Private usage is taken first; when the call fails or reports 0, resident memory stands in.
    if (::GetProcessMemoryInfo(::GetCurrentProcess(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof(memory)) &&
        memory.PrivateUsage)
        r.MemoryKb = memory.PrivateUsage / 1024;
    else
        r.MemoryKb = ResidentKb();
    return r;
}

void Report(const char* what, const TResources& before, const TResources& after) {
    printf("%s: handles %llu -> %llu, GDI %llu -> %llu, USER %llu -> %llu, memory %llu -> %llu "
           "kB\n",
           what, (unsigned long long)before.Handles, (unsigned long long)after.Handles,
           (unsigned long long)before.Gdi, (unsigned long long)after.Gdi,
           (unsigned long long)before.User, (unsigned long long)after.User,
           (unsigned long long)before.MemoryKb, (unsigned long long)after.MemoryKb);
}

void ExpectWithinBound(const TResources& before, const TResources& after) {
    // The margins are 16 objects of each kind and 512 kB of memory over the earlier snapshot.
    EXPECT_LE(after.Handles, before.Handles + 16);
    EXPECT_LE(after.Gdi, before.Gdi + 16);
    EXPECT_LE(after.User, before.User + 16);
    EXPECT_LE(after.MemoryKb, before.MemoryKb + 512);
}
