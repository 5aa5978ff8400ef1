// Start-up time of the tools against the smallest windowed program with the same manifest,
// measured in turns in one run, so that a busy moment of the machine falls on all alike.
// For each program: from CreateProcess to (a) WaitForInputIdle's return and (b) its first
// top-level window being visible and answering a message. Prints the medians and the ratio
// to the reference.
//   StartupBench.exe [-n runs] [program.exe ...]
// Without programs: every tool in ..\dist beside this program (each *.exe with a
// MinimalWindow_<name>.exe here, built from the tool's manifest) against that reference; a
// program named on the command line without one is measured against MinimalWindow.exe. Two
// builds of a tool (say an older one in another folder) can be measured in the same run: each
// is shown with its folder's name.
#include "BenchClock.h"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

double Median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return v < 0; });
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::wstring FileName(const std::wstring& path) {
    return path.substr(path.find_last_of(L"\\/") + 1);
}

std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> ProgramsIn(const std::wstring& folder) {
    std::vector<std::wstring> programs;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.exe").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return programs;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            programs.push_back(folder + L"\\" + data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(programs.begin(), programs.end());
    return programs;
}

// The minimal window with the program's manifest, else the plain one; empty when neither.
std::wstring ReferenceFor(const std::wstring& program, const std::wstring& benchFolder) {
    std::wstring name = FileName(program);
    name = name.substr(0, name.find_last_of(L'.'));
    for (const std::wstring& candidate :
         {benchFolder + L"\\MinimalWindow_" + name + L".exe", benchFolder + L"\\MinimalWindow.exe"})
        if (FileExists(candidate))
            return candidate;
    return {};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 15;
    std::vector<std::wstring> tools;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"-n" && i + 1 < argc)
            runs = std::max(1, _wtoi(argv[++i]));
        else
            tools.emplace_back(argv[i]);
    }
    wchar_t self[MAX_PATH + 1] = L"";
    ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    const std::wstring benchFolder = FolderOf(self);
    if (tools.empty()) {
        // The tools are the programs whose manifest made a reference (not the installer).
        for (const std::wstring& program : ProgramsIn(FolderOf(benchFolder) + L"\\dist")) {
            std::wstring name = FileName(program);
            name = name.substr(0, name.find_last_of(L'.'));
            if (FileExists(benchFolder + L"\\MinimalWindow_" + name + L".exe"))
                tools.push_back(program);
        }
    }
    if (tools.empty()) {
        std::wprintf(L"usage: StartupBench [-n runs] [program.exe ...]\n");
        return 2;
    }

    // Every program once per round: the tools and each reference they need.
    std::vector<std::wstring> programs;
    std::map<std::wstring, size_t> indexOf;
    auto add = [&](const std::wstring& program) {
        auto [place, added] = indexOf.try_emplace(program, programs.size());
        if (added)
            programs.push_back(program);
        return place->second;
    };
    std::vector<std::pair<size_t, size_t>> pairs; // tool, reference (or itself when none)
    for (const std::wstring& tool : tools) {
        size_t toolIndex = add(tool);
        std::wstring reference = ReferenceFor(tool, benchFolder);
        pairs.emplace_back(toolIndex, reference.empty() ? toolIndex : add(reference));
    }

    for (const auto& program : programs)
        MeasureOnce(program); // warm the file cache and the server
    // Each round starts one program further on, so that no program always comes first after
    // the same one: a busy machine's rhythm falls on all alike.
    std::vector<std::vector<TRun>> measured(programs.size(), std::vector<TRun>(runs));
    for (int round = 0; round < runs; ++round)
        for (size_t k = 0; k < programs.size(); ++k) {
            size_t p = (k + static_cast<size_t>(round)) % programs.size();
            measured[p][static_cast<size_t>(round)] = MeasureOnce(programs[p]);
        }

    auto column = [&](size_t p, double TRun::*field) {
        std::vector<double> values;
        for (const TRun& run : measured[p])
            values.push_back(run.*field);
        return values;
    };
    // The ratio of the medians, and the median of the ratios within each round.
    auto ratios = [&](size_t tool, size_t reference, double TRun::*field) {
        double toolMedian = Median(column(tool, field));
        double referenceMedian = Median(column(reference, field));
        std::vector<double> perRound;
        for (size_t i = 0; i < measured[tool].size(); ++i) {
            double t = measured[tool][i].*field, r = measured[reference][i].*field;
            if (t >= 0 && r > 0)
                perRound.push_back(t / r);
        }
        return std::pair{referenceMedian > 0 && toolMedian >= 0 ? toolMedian / referenceMedian : -1,
                         Median(perRound)};
    };

    std::wprintf(L"%d rounds; medians in ms; ratio = tool / its reference (of the medians, and "
                 L"the median of each round's ratio)\n",
                 runs);
    std::wprintf(L"%-22ls %-28ls %9ls %9ls %7ls %7ls %9ls %9ls %7ls %7ls\n", L"program",
                 L"reference", L"idle", L"ref idle", L"ratio", L"rounds", L"shown", L"ref shown",
                 L"ratio", L"rounds");
    // A program's name, with its folder's when another one measured has the same name.
    auto label = [&](size_t p) {
        std::wstring name = FileName(programs[p]);
        for (size_t other = 0; other < programs.size(); ++other)
            if (other != p && FileName(programs[other]) == name)
                return FileName(FolderOf(programs[p])) + L"\\" + name;
        return name;
    };
    for (const auto& [tool, reference] : pairs) {
        auto [idleRatio, idleRounds] = ratios(tool, reference, &TRun::InputIdle);
        auto [shownRatio, shownRounds] = ratios(tool, reference, &TRun::Answering);
        std::wprintf(
            L"%-22ls %-28ls %9.1f %9.1f %7.2f %7.2f %9.1f %9.1f %7.2f %7.2f\n", label(tool).c_str(),
            reference == tool ? L"(none)" : FileName(programs[reference]).c_str(),
            Median(column(tool, &TRun::InputIdle)), Median(column(reference, &TRun::InputIdle)),
            idleRatio, idleRounds, Median(column(tool, &TRun::Answering)),
            Median(column(reference, &TRun::Answering)), shownRatio, shownRounds);
    }
    return 0;
}
