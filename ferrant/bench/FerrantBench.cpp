// Figures for Ferrant with 100,000 sources (or the count given as argument): the DDE hand-over
// until the grid shows them, the working set it adds per source, a full repaint of the window, and
// the sorted intake. Each beside a reference measured in the same run. Run it by hand on a display:
//   build/wine-run build/bench/ferrant_bench.exe
#include "../../tamsel/tests/DdeClient.h"
#include "BenchClock.h"
#include "MainForm.h"

#include "Application.h"
#include "Errors.h"
#include "Handles.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int SourceCount = 100000;

// The working set in bytes: the Unix process's resident size under Wine (where the system's
// counters answer nothing useful), else the system's figure.
double WorkingSet() {
    TFileHandle file(::CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    if (file) {
        char text[4096] = {};
        DWORD read = 0;
        ::ReadFile(file.Get(), text, sizeof(text) - 1, &read, nullptr);
        if (std::getenv("BENCH_DEBUG"))
            std::printf("[read %lu bytes]\n", read);
        if (const char* line = std::strstr(text, "VmRSS:"))
            return 1024.0 * std::atof(line + 6);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.WorkingSetSize);
}

struct TSendJob {
    std::wstring Topic;
    std::wstring Text;
    bool Acknowledged = false;
};

DWORD WINAPI SendHandOver(void* param) {
    auto* job = static_cast<TSendJob*>(param);
    TDdeTestClient client(L"FerrantBench", job->Topic, 10000);
    job->Acknowledged = client.ExecuteAnsi(job->Text, 600000);
    return 0;
}

// Hands the text over on the topic and serves it until the client is through and `done`.
double HandOver(const std::wstring& topic, const std::wstring& text,
                const std::function<bool()>& done, bool& acknowledged) {
    TSendJob job{topic, text};
    double start = SecondsNow();
    TUniqueHandleH thread(::CreateThread(nullptr, 0, &SendHandOver, &job, 0, nullptr));
    Application().RunUntil(
        [&] {
            // A refused hand-over ends the wait too.
            return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0 &&
                   (!job.Acknowledged || done());
        },
        600000);
    double seconds = SecondsNow() - start;
    acknowledged = job.Acknowledged;
    return seconds;
}

double MeanRepaintMs(HWND window, int times) {
    double start = MillisecondsNow();
    for (int i = 0; i < times; ++i)
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return (MillisecondsNow() - start) / times;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Application().Initialize();
    if (argc > 1)
        SourceCount = std::max(1, _wtoi(argv[1]));
    TDdeServer server(L"FerrantBench");
    Application().SetDdeServer(&server);

    std::vector<std::wstring> paths;
    std::wstring text;
    for (int i = 0; i < SourceCount; ++i) {
        paths.push_back(Format(L"C:\\ベンチ\\フォルダ%03d\\ファイル名_%06d.txt", i % 500, i));
        text += paths.back() + L"\r\n";
    }
    std::printf("%d sources, %zu characters handed over (working set now %.1f MB)\n", SourceCount,
                text.size(), WorkingSet() / 1048576.0);

    // Reference: the same hand-over to a topic that only counts the lines it receives.
    int received = 0;
    TDdeServerConv counter(server, L"CountConv", [&](TDdeServerConv&, const TStringList& lines) {
        received = lines.Count();
    });
    bool ack = false;
    double reference = HandOver(
        L"CountConv", text, [&] { return received == SourceCount; }, ack);
    std::printf("hand-over until shown:  reference %.3f s (DDE and line split alone, %d lines, "
                "acknowledged %s)\n",
                reference, received, ack ? "yes" : "no");

    // Reference for memory: the paths held as plain strings, once.
    double before = WorkingSet();
    std::vector<std::wstring> held(paths.begin(), paths.end());
    double heldBytes = WorkingSet() - before;

    TMainForm form({.Dde = &server, .SettingsFile = L"Z:\\tmp\\ferrant_bench.ini"});
    form.Create();
    form.Show();
    Application().RunUntil([] { return false; }, 300);
    double emptyRepaint = MeanRepaintMs(form.Handle(), 20);

    before = WorkingSet();
    double start = SecondsNow();
    HandOver(
        L"DdeServerConv", text,
        [&] {
            return form.NameGrid->RowCount() == SourceCount &&
                   form.NameGrid->Cells(1, SourceCount - 1) == FileNamePart(paths.back());
        },
        ack);
    ::UpdateWindow(form.Handle());
    double seconds = SecondsNow() - start;
    double grown = WorkingSet() - before;
    std::printf("                        Ferrant   %.3f s (%d rows, acknowledged %s)\n", seconds,
                form.NameGrid->RowCount(), ack ? "yes" : "no");
    std::printf("working set per source: reference %.0f bytes (the path as a string), Ferrant "
                "%.0f bytes\n",
                heldBytes / SourceCount, grown / SourceCount);
    std::printf("full repaint:           reference %.2f ms (no sources), with %d: %.2f ms\n",
                emptyRepaint, SourceCount, MeanRepaintMs(form.Handle(), 20));

    // The sorted intake (command line and drops): reference an ordinal sort of the same list.
    std::vector<std::wstring> shuffled = paths;
    std::reverse(shuffled.begin(), shuffled.end());
    std::vector<std::wstring> ordinal = shuffled;
    start = SecondsNow();
    std::sort(ordinal.begin(), ordinal.end());
    double ordinalSeconds = SecondsNow() - start;
    start = SecondsNow();
    std::vector<std::wstring> sorted = SortedUnique(shuffled);
    std::printf("sorted intake:          reference %.3f s (ordinal sort), Ferrant %.3f s "
                "(locale, case-blind, %zu kept)\n",
                ordinalSeconds, SecondsNow() - start, sorted.size());
    std::fflush(stdout);
    form.Close();
    Application().SetDdeServer(nullptr);
    return 0;
}
