// The handler lives in the file manager for weeks: thousands of menus must leave the process's
// handles, GDI and USER objects and memory where they were, and the module free to unload.
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The process's resources. Where the counters answer 0 (Wine), the value of a fresh object
// stands in for a count of handles and GDI objects (slots are reused lowest first, so it
// climbs when objects leak), and the process's own windows for USER objects (freed USER slots
// are reused last-freed first, so a fresh value would not move).
struct TResources {
    UINT_PTR Handles, Gdi, User;
    SIZE_T MemoryKb;
    bool UserCounted; // by the system, not by our windows

    static UINT_PTR FreshHandle() {
        HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ::CloseHandle(event);
        return reinterpret_cast<UINT_PTR>(event) / 4;
    }
    static UINT_PTR FreshGdi() {
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::DeleteDC(dc);
        return LOWORD(reinterpret_cast<UINT_PTR>(dc)) / 4; // the high word counts reuse
    }
    static BOOL CALLBACK CountOwn(HWND window, LPARAM count) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId())
            ++*reinterpret_cast<UINT_PTR*>(count);
        return TRUE;
    }
    static UINT_PTR OwnWindows() {
        UINT_PTR count = 0;
        ::EnumWindows(&CountOwn, reinterpret_cast<LPARAM>(&count));
        for (HWND window = nullptr;
             (window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));)
            CountOwn(window, reinterpret_cast<LPARAM>(&count));
        return count;
    }
    static SIZE_T ResidentKb() {
        FILE* status = _wfopen(L"Z:\\proc\\self\\status", L"r");
        SIZE_T kb = 0;
        char line[256];
        while (status && fgets(line, sizeof(line), status))
            if (strncmp(line, "VmRSS:", 6) == 0)
                kb = strtoull(line + 6, nullptr, 10);
        if (status)
            fclose(status);
        return kb;
    }

    static TResources Now() {
        TResources r{};
        DWORD handles = 0;
        ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
        const DWORD gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
        const DWORD user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
        r.Handles = handles ? handles : FreshHandle();
        r.Gdi = gdi ? gdi : FreshGdi();
        r.User = user ? user : OwnWindows();
        r.UserCounted = user != 0;
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof(memory);
        if (::GetProcessMemoryInfo(::GetCurrentProcess(),
                                   reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                   sizeof(memory)) &&
            memory.PrivateUsage)
            r.MemoryKb = memory.PrivateUsage / 1024;
        else
            r.MemoryKb = ResidentKb();
        return r;
    }
};

void Report(const char* what, const TResources& before, const TResources& after) {
    printf("%s: handles %llu -> %llu, GDI %llu -> %llu, USER %llu -> %llu, memory %llu -> %llu "
           "kB\n",
           what, (unsigned long long)before.Handles, (unsigned long long)after.Handles,
           (unsigned long long)before.Gdi, (unsigned long long)after.Gdi,
           (unsigned long long)before.User, (unsigned long long)after.User,
           (unsigned long long)before.MemoryKb, (unsigned long long)after.MemoryKb);
}

// One leaked object per hundred cycles would still pass none of these.
void ExpectWithinBound(const TResources& before, const TResources& after) {
    EXPECT_LE(after.Handles, before.Handles + 16);
    EXPECT_LE(after.Gdi, before.Gdi + 16);
    EXPECT_LE(after.User, before.User + 16);
    EXPECT_LE(after.MemoryKb, before.MemoryKb + 512);
}

// Closes any "Vesmo" box a failed launch shows, so the loop ends and reports it.
class TBoxCloser {
  public:
    TBoxCloser() { FThread.Reset(::CreateThread(nullptr, 0, &Run, this, 0, nullptr)); }
    ~TBoxCloser() {
        FStop = true;
        ::WaitForSingleObject(FThread.Get(), INFINITE);
    }
    int Closed() const { return FClosed; }

  private:
    static DWORD WINAPI Run(void* param) {
        auto* self = static_cast<TBoxCloser*>(param);
        while (!self->FStop) {
            if (HWND box = ::FindWindowW(L"#32770", L"Vesmo")) {
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                ++self->FClosed;
            }
            ::Sleep(50);
        }
        return 0;
    }
    std::atomic<bool> FStop{false};
    std::atomic<int> FClosed{0};
    TUniqueHandleH FThread;
};

class LeakTest : public RegisteredHandlerTest {
  protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        FHandler.Reset(); // only the cycles' own handlers live
        for (const wchar_t* tool : {L"Ferrant", L"Cobbet", L"Tamsel"})
            SetToolFolder(tool, FDir.Path().c_str());
        FSelection =
            ShellDataObject({FDir.WriteFile(L"a.txt", "a"), FDir.WriteFile(L"日本.txt", "b")});
        ASSERT_TRUE(FSelection);
    }

    // What the file manager does for one right click that ends without a pick.
    void MenuCycle() {
        ComPtr<IContextMenu> handler = NewHandler();
        ASSERT_TRUE(handler);
        ASSERT_EQ(S_OK, InitializeWith(handler.Get(), FSelection.Get()));
        TMenuHandle menu(::CreatePopupMenu());
        ASSERT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3),
                  handler->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL));
        for (UINT offset = 0; offset < CommandCount; ++offset) {
            wchar_t wide[64];
            char narrow[64];
            ASSERT_EQ(S_OK, handler->GetCommandString(offset, GCS_VERBW, nullptr,
                                                      reinterpret_cast<char*>(wide), 64));
            ASSERT_EQ(S_OK, handler->GetCommandString(offset, GCS_VERBA, nullptr, narrow, 64));
        }
    }

    TTempDir FDir;
    ComPtr<IDataObject> FSelection;
};

} // namespace

TEST_F(LeakTest, TenThousandMenusLeaveNothingBehind) {
    for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
        MenuCycle(); // first-use allocations: caches, string tables, the registry
    const TResources before = TResources::Now();
    // About 20 s on an idle machine; on a loaded one the count is cut at 80 s so the
    // program stays inside its time-out.
    const DWORD start = ::GetTickCount();
    int cycles = 0;
    for (; cycles < 10000 && !HasFatalFailure() && ::GetTickCount() - start < 80000; ++cycles)
        MenuCycle();
    const TResources after = TResources::Now();
    printf("%d menus in %lu ms\n", cycles, ::GetTickCount() - start);
    Report("menus", before, after);
    ExpectWithinBound(before, after);
    FSelection.Reset();
    EXPECT_EQ(S_OK, FModule.CanUnloadNow());
}

// Each launch starts a process and waits for it to end (over a second under Wine), so there
// are ten rather than hundreds.
constexpr int Launches = 10;

TEST_F(LeakTest, LaunchesLeaveNothingBehind) {
    InstallTool(FDir.Path(), L"Ferrant");
    TBoxCloser closer;
    auto launch = [&] {
        ComPtr<IContextMenu> handler = NewHandler();
        ASSERT_EQ(S_OK, InitializeWith(handler.Get(), FSelection.Get()));
        ASSERT_EQ(S_OK, InvokeOffset(handler.Get(), 0));
        TReceived received;
        ASSERT_TRUE(WaitForReceived(FDir.Path(), L"Ferrant", received));
        ::DeleteFileW((FDir / L"Ferrant.received").c_str());
    };
    for (int i = 0; i < 2 && !HasFatalFailure(); ++i)
        launch();
    const TResources before = TResources::Now();
    const DWORD start = ::GetTickCount();
    int launches = 0;
    for (; launches < Launches && !HasFatalFailure(); ++launches)
        launch();
    const TResources after = TResources::Now();
    printf("%d launches in %lu ms\n", launches, ::GetTickCount() - start);
    Report("launches", before, after);
    EXPECT_EQ(0, closer.Closed()) << "a launch failed";
    if (!after.UserCounted) {
        // Wine's DDEML keeps a hidden client window for every DdeConnect that finds no server
        // (the tool is not serving yet), even past DdeUninitialize; only the system's own
        // count tells ours from those.
        printf("USER objects not checked: no system count, and Wine's DDEML leaves a window per "
               "failed connection\n");
        TResources same = after;
        same.User = before.User;
        ExpectWithinBound(before, same);
    } else {
        ExpectWithinBound(before, after);
    }
    FSelection.Reset();
    EXPECT_EQ(S_OK, FModule.CanUnloadNow());
}
