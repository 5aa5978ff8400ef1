// Start-up time of windowed programs: start each program given N times (in turns) and measure
// from CreateProcess to (a) WaitForInputIdle's return and (b) its first top-level window
// being visible and answering a message. Prints the median and range of each, in ms, and each
// median as a multiple of the first program's (the reference, e.g. MinimalWindow.exe).
//   StartupBench.exe [-n runs] program.exe [program.exe ...]
#include "BenchClock.h"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TFind {
    DWORD Pid;
    HWND Window;
};

HWND VisibleWindowOf(DWORD pid) {
    TFind find{pid, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<TFind*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == f->Pid && ::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER)) {
                f->Window = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Window;
}

struct TRun {
    double InputIdle = -1, Answering = -1;
};

TRun MeasureOnce(const std::wstring& program) {
    TRun run;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    double start = MillisecondsNow();
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return run;
    if (::WaitForInputIdle(process.hProcess, 20000) == 0)
        run.InputIdle = MillisecondsNow() - start;
    HWND window = nullptr;
    while (MillisecondsNow() - start < 20000) {
        window = VisibleWindowOf(process.dwProcessId);
        DWORD_PTR result = 0;
        if (window && ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) {
            run.Answering = MillisecondsNow() - start;
            break;
        }
        ::Sleep(1);
    }
    if (window)
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
        ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

// Prints the figures; gives the median (-1 without a measurement).
double Report(const wchar_t* what, std::vector<double> values, double reference) {
    std::erase_if(values, [](double v) { return v < 0; });
    if (values.empty()) {
        std::wprintf(L"  %-26ls no measurement\n", what);
        return -1;
    }
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::wprintf(L"  %-26ls median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)", what, median,
                 values.front(), values.back(), n);
    if (reference > 0)
        std::wprintf(L"   %.2fx the first", median / reference);
    std::wprintf(L"\n");
    return median;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 9;
    std::vector<std::wstring> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"-n" && i + 1 < argc)
            runs = std::max(1, _wtoi(argv[++i]));
        else
            programs.emplace_back(argv[i]);
    }
    if (programs.empty()) {
        std::wprintf(L"usage: StartupBench [-n runs] program.exe ...\n");
        return 2;
    }
    // Round robin, so that a busy moment of the machine falls on every program alike.
    std::vector<std::vector<double>> idle(programs.size()), answering(programs.size());
    for (const auto& program : programs)
        MeasureOnce(program); // warm the file cache and the server
    for (int i = 0; i < runs; ++i) {
        for (size_t p = 0; p < programs.size(); ++p) {
            TRun run = MeasureOnce(programs[p]);
            idle[p].push_back(run.InputIdle);
            answering[p].push_back(run.Answering);
        }
    }
    double idleReference = -1, answeringReference = -1;
    for (size_t p = 0; p < programs.size(); ++p) {
        std::wstring name = programs[p].substr(programs[p].find_last_of(L"\\/") + 1);
        std::wprintf(L"%ls\n", name.c_str());
        double idleMedian = Report(L"WaitForInputIdle", idle[p], idleReference);
        double answeringMedian =
            Report(L"window shown and answering", answering[p], answeringReference);
        if (p == 0)
            idleReference = idleMedian, answeringReference = answeringMedian;
    }
    return 0;
}
