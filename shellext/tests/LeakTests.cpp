// The handler lives in the file manager for weeks: thousands of menus must leave the process's
// handles, GDI and USER objects and memory where they were, and the module free to unload.
#include "ExplorerCommand.h"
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

// Each launch starts a process and waits for it to end (over a second under Wine), so there
// are ten rather than hundreds.
constexpr int Launches = 10;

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

    // What the Windows 11 file manager does for one right click: the entry's state, texts and
    // icon, each sub-command's, and the selection's paths as an invocation reads them.
    void CommandCycle() {
        ComPtr<IExplorerCommand> command = NewCommand();
        ASSERT_TRUE(command);
        ComPtr<IObjectWithSite> withSite;
        ASSERT_EQ(S_OK, command.As(&withSite));
        ASSERT_EQ(S_OK, withSite->SetSite(FItems.Get()));
        EXPECT_EQ(ECS_ENABLED, State(command.Get()));
        Texts(command.Get(), false);
        ComPtr<IEnumExplorerCommand> subs, copy;
        ASSERT_EQ(S_OK, command->EnumSubCommands(&subs));
        IExplorerCommand* sub[CommandCount + 1] = {};
        ULONG fetched = 0;
        ASSERT_EQ(S_FALSE, subs->Next(CommandCount + 1, sub, &fetched));
        ASSERT_EQ(CommandCount, fetched);
        for (ULONG i = 0; i < fetched; ++i) {
            EXPECT_EQ(ECS_ENABLED, State(sub[i]));
            Texts(sub[i], true);
            sub[i]->Release();
        }
        ASSERT_EQ(S_OK, subs->Reset());
        ASSERT_EQ(S_OK, subs->Clone(&copy));
        ASSERT_EQ(S_OK, copy->Skip(1));
        std::vector<std::wstring> paths;
        ASSERT_EQ(S_OK, ItemPaths(FItems.Get(), paths));
        ASSERT_EQ(2u, paths.size());
        withSite->SetSite(nullptr);
    }
    EXPCMDSTATE State(IExplorerCommand* command) {
        EXPCMDSTATE state = ECS_DISABLED;
        EXPECT_EQ(S_OK, command->GetState(FItems.Get(), FALSE, &state));
        return state;
    }
    void Texts(IExplorerCommand* command, bool hasToolTip) {
        LPWSTR text = nullptr;
        EXPECT_EQ(S_OK, command->GetTitle(FItems.Get(), &text));
        ::CoTaskMemFree(text);
        EXPECT_EQ(S_OK, command->GetIcon(FItems.Get(), &text));
        ::CoTaskMemFree(text);
        EXPECT_EQ(hasToolTip ? S_OK : E_NOTIMPL, command->GetToolTip(FItems.Get(), &text));
        ::CoTaskMemFree(text);
        EXPCMDFLAGS flags = 0;
        GUID name{};
        EXPECT_EQ(S_OK, command->GetFlags(&flags));
        EXPECT_EQ(S_OK, command->GetCanonicalName(&name));
    }

    // Launches Ferrant by 'invoke' a few times; nothing may grow, and the module must be free
    // to unload afterwards.
    template <typename F> void ExpectLaunchesLeaveNothing(F&& invoke) {
        InstallTool(FDir.Path(), L"Ferrant");
        TBoxCloser closer;
        auto launch = [&] {
            invoke();
            TReceived received;
            ASSERT_TRUE(WaitForReceived(FDir.Path(), L"Ferrant", received));
            ::DeleteFileW((FDir / L"Ferrant.received").c_str());
            // The Windows 11 menu hands over on a thread of its own: until it has ended.
            ASSERT_TRUE(PumpUntil([&] { return FModule.CanUnloadNow() == S_OK; }, 10000));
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
            // Wine's DDEML keeps a hidden client window for every DdeConnect that finds no
            // server (the tool is not serving yet), even past DdeUninitialize; only the
            // system's own count tells ours from those.
            printf("USER objects not checked: no system count, and Wine's DDEML leaves a window "
                   "per failed connection\n");
            TResources same = after;
            same.User = before.User;
            ExpectWithinBound(before, same);
        } else {
            ExpectWithinBound(before, after);
        }
        FSelection.Reset();
        FItems.Reset();
        EXPECT_EQ(S_OK, FModule.CanUnloadNow());
    }

    TTempDir FDir;
    ComPtr<IDataObject> FSelection;
    ComPtr<IShellItemArray> FItems =
        ShellItems({FDir.WriteFile(L"c.txt", "c"), FDir.WriteFile(L"日本語.txt", "d")});
};

// Runs 'cycle' until 10,000 have run or 80 s have passed (on a loaded machine), after 200
// first-use ones (caches, string tables, the registry); checks nothing grew.
template <typename F> void ExpectNoGrowth(const char* what, F&& cycle) {
    for (int i = 0; i < 200 && !::testing::Test::HasFatalFailure(); ++i)
        cycle();
    const TResources before = TResources::Now();
    const DWORD start = ::GetTickCount();
    int cycles = 0;
    for (;
         cycles < 10000 && !::testing::Test::HasFatalFailure() && ::GetTickCount() - start < 80000;
         ++cycles)
        cycle();
    const TResources after = TResources::Now();
    printf("%d %s in %lu ms\n", cycles, what, ::GetTickCount() - start);
    Report(what, before, after);
    ExpectWithinBound(before, after);
}

} // namespace

TEST_F(LeakTest, TenThousandMenusLeaveNothingBehind) {
    // About 20 s on an idle machine.
    ExpectNoGrowth("menus", [&] { MenuCycle(); });
    FSelection.Reset();
    EXPECT_EQ(S_OK, FModule.CanUnloadNow());
}

TEST_F(LeakTest, TenThousandWindows11MenusLeaveNothingBehind) {
    ASSERT_TRUE(FItems);
    ExpectNoGrowth("Windows 11 menus", [&] { CommandCycle(); });
    FSelection.Reset();
    FItems.Reset();
    EXPECT_EQ(S_OK, FModule.CanUnloadNow());
}

TEST_F(LeakTest, LaunchesLeaveNothingBehind) {
    ExpectLaunchesLeaveNothing([&] {
        ComPtr<IContextMenu> handler = NewHandler();
        ASSERT_EQ(S_OK, InitializeWith(handler.Get(), FSelection.Get()));
        ASSERT_EQ(S_OK, InvokeOffset(handler.Get(), 0));
    });
}

TEST_F(LeakTest, Windows11InvocationsLeaveNothingBehind) {
    ExpectLaunchesLeaveNothing([&] {
        ComPtr<IEnumExplorerCommand> subs;
        ComPtr<IExplorerCommand> ferrant;
        ASSERT_EQ(S_OK, NewCommand()->EnumSubCommands(&subs));
        ASSERT_EQ(S_OK, subs->Next(1, &ferrant, nullptr));
        ASSERT_EQ(S_OK, ferrant->Invoke(FItems.Get(), nullptr));
    });
}
