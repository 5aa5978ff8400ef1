// The handler lives in the file manager for weeks: thousands of menus must leave the process's
// handles, GDI and USER objects and memory where they were, and the module free to unload.
#include "ShellExt.h"
#include "ShellExtTestSupport.h"
#include "ResourceCounters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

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
