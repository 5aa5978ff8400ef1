// Processor time while a properties sheet is open (not a test).
//   PimbrelCpuBench.exe Pimbrel.exe [seconds]
// (1) Pimbrel.exe started on a file: its own processor time over the window, once its sheet is
//     up, whatever way this system shows the sheet.
// (2) The window's watch over a sheet held by a thread of the shell (a "StubWindow32" window),
//     run in this process: this thread's processor time while the watch's timer looks for it.
// (3) Reference, same run: the search run back to back, as an idle handler that always asks to
//     be called again would run it.
#include "Application.h"
#include "BenchClock.h"
#include "Launch.h"
#include "MainForm.h"
#include "WndInfo.h"

#include <cstdio>
#include <string>

namespace {

double CpuSeconds(const FILETIME& kernel, const FILETIME& user) {
    auto value = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return value(kernel) + value(user);
}

double ProcessCpu(HANDLE process) {
    FILETIME created, ended, kernel, user;
    ::GetProcessTimes(process, &created, &ended, &kernel, &user);
    return CpuSeconds(kernel, user);
}

double ThreadCpu() {
    FILETIME created, ended, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    return CpuSeconds(kernel, user);
}

void Print(const char* what, double cpu, double wall) {
    std::printf("%-58s %8.1f ms CPU in %.2f s = %6.2f %% of one core\n", what, cpu * 1000, wall,
                100.0 * cpu / wall);
}

HWND SheetOf(DWORD processId) {
    HWND sheet = FindProcessWindow(processId, L"#32770", L"*");
    return sheet && ::IsWindowVisible(sheet) ? sheet : nullptr;
}

// Handles messages for `seconds`, sleeping while there are none.
void PumpFor(double seconds) {
    double end = SecondsNow() + seconds;
    for (double now = SecondsNow(); now < end; now = SecondsNow()) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>((end - now) * 1000) + 1,
                                    QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

HWND MakeStubWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = KPropertiesWindowClass;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, KPropertiesWindowClass, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                             nullptr, wc.hInstance, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: PimbrelCpuBench Pimbrel.exe [seconds]\n");
        return 2;
    }
    double seconds = argc > 2 ? _wtof(argv[2]) : 5.0;
    Application().Initialize();

    // (1) The real program.
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring file = std::wstring(temp) + L"PimbrelCpuBench.txt";
    HANDLE created =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(created);
    std::wstring commandLine = QuoteArgument(argv[1]) + L" " + QuoteArgument(file);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info)) {
        std::fprintf(stderr, "cannot start %ls\n", argv[1]);
        return 1;
    }
    ::CloseHandle(info.hThread);
    HWND sheet = nullptr;
    for (double end = SecondsNow() + 15; !sheet && SecondsNow() < end; PumpFor(0.05))
        sheet = SheetOf(info.dwProcessId);
    if (!sheet) {
        std::fprintf(stderr, "Pimbrel showed no sheet\n");
        ::TerminateProcess(info.hProcess, 1);
        return 1;
    }
    PumpFor(0.5); // let the sheet settle
    double cpu0 = ProcessCpu(info.hProcess), wall0 = SecondsNow();
    PumpFor(seconds);
    Print("Pimbrel.exe with its sheet open", ProcessCpu(info.hProcess) - cpu0,
          SecondsNow() - wall0);
    ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    bool ended = ::WaitForSingleObject(info.hProcess, 5000) == WAIT_OBJECT_0;
    std::printf("  ... and it %s after the sheet was closed\n", ended ? "ended" : "DID NOT END");
    if (!ended)
        ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hProcess);
    ::DeleteFileW(file.c_str());

    // (2) The watch over a sheet held by the shell's own thread.
    HWND stub = MakeStubWindow();
    {
        TMainForm form({});
        form.Create();
        form.WatchPropertiesWindow();
        cpu0 = ThreadCpu();
        wall0 = SecondsNow();
        PumpFor(seconds);
        Print("watch on its timer (this process)", ThreadCpu() - cpu0, SecondsNow() - wall0);
        ::DestroyWindow(stub);
        double closing = SecondsNow();
        while (!form.Closed() && SecondsNow() - closing < 3)
            PumpFor(0.01);
        std::printf("  ... ended %.0f ms after the sheet's window went\n",
                    (SecondsNow() - closing) * 1000);
    }

    // (3) Reference: the search back to back.
    stub = MakeStubWindow();
    cpu0 = ThreadCpu();
    wall0 = SecondsNow();
    long searches = 0;
    for (double end = wall0 + seconds; SecondsNow() < end; ++searches) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
        FindProcessWindow(::GetCurrentProcessId(), KPropertiesWindowClass, L"*");
    }
    Print("reference: search back to back", ThreadCpu() - cpu0, SecondsNow() - wall0);
    std::printf("  (%ld searches)\n", searches);
    ::DestroyWindow(stub);
    return 0;
}
