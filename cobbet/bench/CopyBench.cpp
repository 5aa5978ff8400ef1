// Prints what Cobbet's contents copy of one large text file costs: the time from the click to
// the text on the clipboard, the process's peak memory beside the size of the decoded text,
// and the longest moment the window did not answer; beside a bare read of the same file and
// the former way (the whole file decoded, split into lines and joined), measured in the same
// run.
//   copy_bench.exe [megabytes]        (default 200)
#include "BenchClock.h"
#include "MainForm.h"

#include "Application.h"
#include "Clipboard.h"
#include "CodePage.h"
#include "CopyText.h"
#include "Handles.h"
#include "StringList.h"
#include "StatusTextHook.h"

#include <psapi.h>

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The process's memory in kB: its working set now, or its peak. (Under Wine these are the
// Unix process's own VmRSS and VmHWM; a file under Z:\proc\self would be the server's.)
long long WorkingSetKb(bool peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return static_cast<long long>(peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) /
           1024;
}

double Megabytes(long long kb) {
    return kb / 1024.0;
}

std::wstring MakeFile(unsigned megabytes, unsigned long long& lines) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring path =
        std::wstring(temp) + L"copy_bench_" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    TFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const unsigned long long size = static_cast<unsigned long long>(megabytes) << 20;
    std::string chunk;
    unsigned long long written = 0;
    lines = 0;
    while (written < size) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            chunk += "line " + std::to_string(lines++) +
                     ": the quick brown fox jumps over the lazy dog, 0123456789\r\n";
        }
        DWORD done = 0;
        ::WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr);
        written += done;
    }
    return path;
}

// Reads the file in chunks of 1 MB; `whole` keeps them all.
unsigned long long ReadChunks(const std::wstring& path, std::string* whole = nullptr) {
    TFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string buffer(1u << 20, '\0');
    DWORD read = 0;
    unsigned long long total = 0;
    while (
        ::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) &&
        read) {
        total += read;
        if (whole)
            whole->append(buffer, 0, read);
    }
    return total;
}

// Asks the window for an answer every 20 ms from another thread, as the system does before it
// calls a window "not responding"; keeps the longest wait while the window was shown.
struct TWatch {
    HWND Window;
    std::atomic<bool> Stop{false};
    double LongestMs = 0;
    static DWORD WINAPI Run(void* param) {
        auto* watch = static_cast<TWatch*>(param);
        while (!watch->Stop) {
            double start = MillisecondsNow();
            bool shown = ::IsWindowVisible(watch->Window) != FALSE;
            DWORD_PTR result = 0;
            BOOL answered =
                ::SendMessageTimeoutW(watch->Window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
            // A window that went meanwhile was not seen waiting.
            if (shown && ::IsWindowVisible(watch->Window))
                watch->LongestMs = std::max(watch->LongestMs, MillisecondsNow() - start);
            if (!answered)
                break;
            ::Sleep(20);
        }
        return 0;
    }
};

// When the copy's progress (in the status bar) first reached each third: the detection of the
// encoding, the counting pass and the writing pass end there.
struct TPhases {
    double Start;
    double Reached[4] = {-1, -1, -1, -1}; // 0 %, 33 %, 66 %, last text
    TStatusTextHook Hook;
    TPhases(HWND statusBar, double start)
        : Start(start), Hook(statusBar, [this](const std::wstring& text) { Record(text); }) {}
    void Record(const std::wstring& text) {
        size_t digits = text.find_first_of(L"0123456789");
        if (digits == std::wstring::npos)
            return;
        int percent = _wtoi(text.c_str() + digits);
        double now = SecondsNow() - Start;
        for (int third = 0; third < 3; ++third)
            if (percent >= third * 33 && Reached[third] < 0)
                Reached[third] = now;
        Reached[3] = now;
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    Application().Initialize();
    const unsigned megabytes = argc > 1 ? static_cast<unsigned>(std::max(1, _wtoi(argv[1]))) : 200;
    unsigned long long lines = 0;
    std::wstring path = MakeFile(megabytes, lines);
    std::printf("%u MB of text in %llu lines\n", megabytes, lines);
    double bareStart = SecondsNow();
    const double bare = ReadChunks(path) ? SecondsNow() - bareStart : -1;
    std::printf("  reference, a bare read of the file: %.3f s\n", bare);
    std::fflush(stdout);

    const long long baseKb = WorkingSetKb(false);
    std::wstring copied;
    // What the system's clipboard takes for a text of that size alone, in the same run.
    auto clipboardSeconds = [](size_t characters) {
        TGlobalMem block(::GlobalAlloc(GMEM_MOVEABLE, (characters + 1) * sizeof(wchar_t)));
        {
            TGlobalLock<wchar_t> text(block.Get());
            std::fill_n(text.Get(), characters, L'x');
            text.Get()[characters] = L'\0';
        }
        double start = SecondsNow();
        SetClipboardBlock(nullptr, std::move(block));
        return SecondsNow() - start;
    };
    {
        TMainForm form(nullptr, {path});
        form.Create();
        form.Show();
        form.LinesAct->Execute();
        Application().RunUntil([] { return false; }, 300);
        TWatch watch{form.Handle()};
        TUniqueHandleH watcher(::CreateThread(nullptr, 0, &TWatch::Run, &watch, 0, nullptr));
        double start = SecondsNow();
        TPhases phases(form.StatusBar->Handle(), start);
        ::PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(100, BN_CLICKED),
                       reinterpret_cast<LPARAM>(form.ActionToolBar->Handle()));
        Application().RunUntil([&] { return form.Closed(); }, 3600000);
        double spent = SecondsNow() - start;
        watch.Stop = true;
        ::WaitForSingleObject(watcher.Get(), 60000);
        // Before the clipboard is read back: that makes a copy of its own.
        const long long peakKb = WorkingSetKb(true);
        copied = GetClipboardText();
        const double textMb = copied.size() * sizeof(wchar_t) / 1048576.0;
        std::printf("  Cobbet's contents copy: %.3f s (%.1fx the bare read); %.0f MB of text on "
                    "the clipboard\n",
                    spent, bare > 0 ? spent / bare : -1, textMb);
        std::printf("    peak memory %.0f MB above the %.0f MB before (%.2fx the text); the window "
                    "answered within %.0f ms at every ask while it was shown\n",
                    Megabytes(peakKb - baseKb), Megabytes(baseKb),
                    textMb > 0 ? Megabytes(peakKb - baseKb) / textMb : -1, watch.LongestMs);
        std::printf("    detection of the encoding %.3f s, counting %.3f s, writing %.3f s, the "
                    "clipboard and the close (the window hidden) %.3f s\n",
                    phases.Reached[1] - phases.Reached[0], phases.Reached[2] - phases.Reached[1],
                    phases.Reached[3] - phases.Reached[2], spent - phases.Reached[3]);
        std::printf("    the clipboard's own taking of a text of that size (one call): %.3f s\n",
                    clipboardSeconds(copied.size()));
        std::fflush(stdout);
    }
    {
        // The former way in the same run: decoded whole, split into lines, joined, copied.
        copied.clear();
        copied.shrink_to_fit();
        double start = SecondsNow();
        std::wstring text = BuildContentsText({path}, inNone, [](const std::wstring& file) {
            std::string bytes;
            ReadChunks(file, &bytes);
            int codePage =
                DetectCodePage(0, 0, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
            return SplitLines(EncodingForCodePage(codePage)->Decode(bytes));
        });
        SetClipboardText(nullptr, text);
        double spent = SecondsNow() - start;
        std::printf(
            "  the former whole-file way: %.3f s, the window frozen throughout; peak memory "
            "%.0f MB above the start\n",
            spent, Megabytes(WorkingSetKb(true) - baseKb));
    }
    ::DeleteFileW(path.c_str());
    return 0;
}
