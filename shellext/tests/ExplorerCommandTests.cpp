// The Windows 11 menu's command driven as that file manager drives it: created from the module's
// class factory, given its site, asked for its state, texts, icons and sub-commands for a
// selection of shell items, and invoked.
#include "ExplorerCommand.h"
#include "HandOver.h"
#include "ShellExt.h"
#include "ShellExtRes.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

namespace {

// Indexed by command offset, in the same order as Tools and Descriptions, so offset 1 means the
// second entry of all three; titles and tool tips are compared with these strings exactly.
const wchar_t* const Captions[] = {L"フォルダに送る(&F)", L"クリップボードに送る(&C)",
                                   L"日時と属性"};
const wchar_t* const Descriptions[] = {L"選択した項目を別の場所に送ります",
                                       L"選択した項目をクリップボードに送ります",
                                       L"選択した項目の日時と属性を変更します"};
// Each offset's tool name goes both to SetToolFolder and to InstallTool, and it is also the file
// name whose "<name>.received" WaitForReceived reads back.
const wchar_t* const Tools[] = {L"Ferrant", L"Cobbet", L"Tamsel"};
// Each icon location is loaded at these four sizes, and EachCommandCarriesItsToolsIcon uses the
// count of sizes as the stride into its flat images vector.
constexpr int IconSizes[] = {16, 24, 32, 48};

// The strings that GetTitle, GetToolTip and GetIcon hand back are freed with CoTaskMemFree when
// Text's unique_ptr goes out of scope.
struct TCoTaskFree {
    void operator()(void* memory) const { ::CoTaskMemFree(memory); }
};

// A string result of the command: the text, or "<hr>" for a failure, which must leave null.
template <typename F> std::wstring Text(F&& call) {
    // Starts as the non-null value 1, so a failing call that leaves the out pointer untouched is
    // caught and reported as "<not null>".
    LPWSTR text = reinterpret_cast<LPWSTR>(1);
    const HRESULT result = call(&text);
    // Only a successful result is owned, because on failure text may still hold the value 1, which
    // must never reach CoTaskMemFree.
    const std::unique_ptr<wchar_t, TCoTaskFree> owner(SUCCEEDED(result) ? text : nullptr);
    // The HRESULT prints as signed decimal: E_INVALIDARG (0x80070057) gives "<-2147024809>".
    if (FAILED(result))
        return text ? L"<not null>" : L"<" + std::to_wstring(result) + L">";
    // Success with a null string gives "<null>", so an expectation shows the fault instead of
    // building a wstring from a null pointer.
    return text ? text : L"<null>";
}

// What a command shows for a selection.
struct TShown {
    // Starts at zero, which equals ECS_ENABLED, so a GetState that fails without writing would
    // look enabled; the S_OK expectation in Show is what catches that case.
    EXPCMDSTATE State = 0;
    EXPCMDFLAGS Flags = 0;
    std::wstring Title, ToolTip, Icon;
};

// GetState is asked with FALSE for fOkToBeSlow, the fast path. A failing query is reported by its
// own expectation, but Show still returns what it got, so the caller's checks also run.
TShown Show(IExplorerCommand* command, IShellItemArray* items) {
    TShown shown;
    EXPECT_EQ(S_OK, command->GetState(items, FALSE, &shown.State));
    EXPECT_EQ(S_OK, command->GetFlags(&shown.Flags));
    shown.Title = Text([&](LPWSTR* text) { return command->GetTitle(items, text); });
    shown.ToolTip = Text([&](LPWSTR* text) { return command->GetToolTip(items, text); });
    shown.Icon = Text([&](LPWSTR* text) { return command->GetIcon(items, text); });
    return shown;
}

// Every sub-command the command enumerates, in order.
std::vector<ComPtr<IExplorerCommand>> SubCommands(IExplorerCommand* command) {
    // Stays empty when EnumSubCommands fails, so a failed enumeration and a command with no
    // sub-commands look the same to the callers' emptiness checks.
    std::vector<ComPtr<IExplorerCommand>> commands;
    ComPtr<IEnumExplorerCommand> enumerator;
    if (FAILED(command->EnumSubCommands(&enumerator)))
        return commands;
    for (;;) {
        ComPtr<IExplorerCommand> next;
        ULONG fetched = 0;
        // The loop ends at S_FALSE, at any error, or when S_OK comes with nothing fetched.
        if (enumerator->Next(1, &next, &fetched) != S_OK || fetched != 1)
            break;
        commands.push_back(next);
    }
    return commands;
}

HWND FindVesmoBox() {
    // Only a visible window of the dialog class with exactly this title counts, so a box that has
    // been hidden reads as gone.
    HWND box = ::FindWindowW(L"#32770", L"Vesmo");
    return box && ::IsWindowVisible(box) ? box : nullptr;
}

class ExplorerCommandTest : public RegisteredHandlerTest {
  protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        FCommand = NewCommand();
        ASSERT_TRUE(FCommand);
    }
    // All CommandCount tools first get a null folder and then only the listed ones get
    // FToolFolder, so a row never inherits tools enabled by an earlier row; Enable({0, 2}) leaves
    // offset 1 without a folder.
    void Enable(const std::vector<UINT>& offsets) {
        for (UINT offset = 0; offset < CommandCount; ++offset)
            SetToolFolder(Tools[offset], nullptr);
        for (UINT offset : offsets)
            SetToolFolder(Tools[offset], FToolFolder.c_str());
    }
    std::wstring IconOf(UINT iconId) const {
        // Shell icon-location form with a negative resource id: iconId 7 gives RegisteredModule()
        // followed by ",-7".
        return RegisteredModule() + L",-" + std::to_wstring(iconId);
    }
    // Invokes; gives the text of the box it showed, if any.
    std::wstring Invoke(IExplorerCommand* command, IShellItemArray* items, DWORD boxMs = 15000) {
        // Starts as a failure code, so if ObserveMessageBox never runs the call, the expectation
        // below fails instead of passing.
        HRESULT result = E_UNEXPECTED;
        std::wstring box =
            ObserveMessageBox([&] { result = command->Invoke(items, nullptr); }, boxMs);
        // A failed launch still returns S_OK; the caller checks the returned box text instead.
        EXPECT_EQ(S_OK, result) << "the launch reports its own failures";
        // The worker shows it: gone once the worker has seen it closed.
        EXPECT_TRUE(PumpUntil([] { return !FindVesmoBox(); }));
        return box;
    }

    TTempDir FDir;
    // Initialised from FDir, so FDir must stay declared above this field; members are built in
    // declaration order, and swapping the two would call MakeDir on a TTempDir that is not yet
    // constructed.
    std::wstring FToolFolder = FDir.MakeDir(L"tools");
    ComPtr<IExplorerCommand> FCommand;
};

} // namespace

TEST_F(ExplorerCommandTest, EntryFollowsTheEnabledToolsForEverySelection) {
    const std::wstring file = FDir.WriteFile(L"items\\a.txt", "a");
    const std::wstring folder = FDir.MakeDir(L"items\\フォルダ");
    struct TSelection {
        const char* Name;
        ComPtr<IShellItemArray> Items;
    } selections[] = {
        {"file", ShellItems({file})},
        {"folder", ShellItems({folder})},
        {"mixed", ShellItems({file, folder})},
        {"nothing", PathItems({})},
        {"no array", nullptr},
    };
    // Only the first three must be non-null; "nothing" is an empty array and "no array" is null on
    // purpose.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(selections[i].Items) << selections[i].Name;

    // Each row lists its enabled offsets in ascending order, which is also the order the
    // sub-commands are checked in, because subs[i] is compared against enabled[i].
    const std::vector<std::vector<UINT>> rows = {{}, {0}, {1}, {2}, {0, 2}, {0, 1, 2}};
    for (const std::vector<UINT>& enabled : rows) {
        Enable(enabled);
        for (const TSelection& selection : selections) {
            // For row {0, 2} and the mixed selection this reads "mixed with 2 tools, the first 0".
            const std::string name = selection.Name + std::string(" with ") +
                                     std::to_string(enabled.size()) + " tools, the first " +
                                     (enabled.empty() ? "-" : std::to_string(enabled[0]));
            // A fresh command for each case, so nothing an earlier query left in a command can
            // affect the next one.
            ComPtr<IExplorerCommand> command = NewCommand();
            const TShown shown = Show(command.Get(), selection.Items.Get());
            // Shown only with at least one enabled tool and a non-empty array: row {}, the
            // "nothing" selection and the null array each expect ECS_HIDDEN.
            const bool visible =
                !enabled.empty() && selection.Items && std::string(selection.Name) != "nothing";
            EXPECT_EQ(visible ? ECS_ENABLED : ECS_HIDDEN, shown.State) << name;
            if (!visible)
                continue;
            std::vector<ComPtr<IExplorerCommand>> subs = SubCommands(command.Get());
            if (enabled.size() == 1) {
                // The one command itself, at the top.
                const UINT offset = enabled[0];
                EXPECT_EQ(ECF_DEFAULT, shown.Flags) << name;
                EXPECT_EQ(Captions[offset], shown.Title) << name;
                EXPECT_EQ(Descriptions[offset], shown.ToolTip) << name;
                EXPECT_EQ(IconOf(CommandAt(offset).Icon), shown.Icon) << name;
                EXPECT_TRUE(subs.empty()) << name;
                continue;
            }
            EXPECT_EQ(ECF_HASSUBCOMMANDS, shown.Flags) << name;
            EXPECT_EQ(L"Vesmo", shown.Title) << name;
            EXPECT_EQ(IconOf(IDI_VESMO), shown.Icon) << name;
            // Asserted, not expected, so the loop below cannot index past the end of subs.
            ASSERT_EQ(enabled.size(), subs.size()) << name;
            for (size_t i = 0; i < subs.size(); ++i) {
                const UINT offset = enabled[i];
                const TShown sub = Show(subs[i].Get(), selection.Items.Get());
                EXPECT_EQ(ECS_ENABLED, sub.State) << name;
                EXPECT_EQ(ECF_DEFAULT, sub.Flags) << name;
                EXPECT_EQ(Captions[offset], sub.Title) << name;
                EXPECT_EQ(Descriptions[offset], sub.ToolTip) << name;
                EXPECT_EQ(IconOf(CommandAt(offset).Icon), sub.Icon) << name;
                EXPECT_TRUE(SubCommands(subs[i].Get()).empty()) << name;
            }
        }
    }
}

TEST_F(ExplorerCommandTest, EachCommandCarriesItsToolsIcon) {
    Enable({0, 1, 2});
    std::vector<ComPtr<IExplorerCommand>> subs = SubCommands(FCommand.Get());
    ASSERT_EQ(3u, subs.size());
    std::vector<std::wstring> locations = {
        Text([&](LPWSTR* text) { return FCommand->GetIcon(nullptr, text); })};
    for (const ComPtr<IExplorerCommand>& sub : subs)
        locations.push_back(Text([&](LPWSTR* text) { return sub->GetIcon(nullptr, text); }));

    std::vector<std::string> images;
    for (const std::wstring& location : locations) {
        // "<module>,-<resource id>", as the shell reads an icon location.
        const size_t comma = location.rfind(L",-");
        ASSERT_NE(std::wstring::npos, comma) << testing::PrintToString(location);
        // LOAD_LIBRARY_AS_DATAFILE maps the module only to read its resources; none of its code
        // runs.
        TModule module(
            ::LoadLibraryExW(location.substr(0, comma).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(module) << testing::PrintToString(location);
        // The digits after ",-" are the resource id: "x.dll,-105" gives 105.
        const UINT id = static_cast<UINT>(std::stoul(location.substr(comma + 2)));
        for (int size : IconSizes) {
            images.push_back(IconImage(module.Get(), id, size));
            EXPECT_FALSE(images.back().empty()) << testing::PrintToString(location) << size;
        }
    }
    for (UINT offset = 0; offset < CommandCount; ++offset) {
        // Each built tool's icon resource 1 is compared with the icon of that tool's sub-command.
        const std::wstring exe = TestProgramFolder() + L"..\\dist\\" + Tools[offset] + L".exe";
        if (!FileExists(exe))
            continue; // a tool not built carries no icon to compare with
        TModule tool(::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(tool);
        for (size_t i = 0; i < std::size(IconSizes); ++i) {
            // Location 0 is the entry, so offset k's images start at (k + 1) * 4; offset 2 at size
            // 32 (i = 2) is images[14].
            const std::string& shown = images[(offset + 1) * std::size(IconSizes) + i];
            EXPECT_EQ(IconImage(tool.Get(), 1, IconSizes[i]), shown)
                << testing::PrintToString(Tools[offset]) << " at " << IconSizes[i];
            // images[i] is the entry's own image at the same size.
            EXPECT_NE(images[i], shown) << "the entry has an icon of its own";
        }
    }
}

TEST_F(ExplorerCommandTest, InvokeHandsTheToolEveryPathWhole) {
    // Names the ANSI code page cannot hold, a path far beyond MAX_PATH, and an item without
    // a file-system path, which is left out.
    std::wstring deep = FDir.MakeDir(L"sel");
    // Each round nests one more 40-character folder under the last one, relative to FDir, until
    // the path passes 300 characters.
    while (deep.size() < 300)
        deep = FDir.MakeDir(deep.substr(FDir.Path().size() + 1) + L"\\" + std::wstring(40, L'深'));
    const std::vector<std::wstring> paths = {
        FDir.WriteFile(L"sel\\\U0001F600 caf\u00e9.txt", "x"),
        deep + L"\\\u0101\u4E02\uFF5E.txt",
        FDir.WriteFile(L"sel\\日本語.txt", "x"),
    };
    ASSERT_GT(paths[1].size(), 300u);
    // The empty string is the item without a file-system path; expected is built from the three
    // real paths only, so that item must be dropped and the order kept.
    ComPtr<IShellItemArray> items = PathItems({paths[0], L"", paths[1], paths[2]});
    // The poke carries its terminating null, and the whole received text is compared, null
    // included.
    const std::wstring expected = JoinPathLines(paths) + L'\0';

    // The one command at the top, then a sub-command of the entry.
    struct {
        std::vector<UINT> Enabled;
        UINT Offset;
    } rows[] = {{{1}, 1}, {{0, 1, 2}, 2}};
    for (const auto& row : rows) {
        Enable(row.Enabled);
        const wchar_t* tool = Tools[row.Offset];
        InstallTool(FToolFolder, tool);
        ComPtr<IExplorerCommand> command = NewCommand();
        if (row.Enabled.size() > 1) {
            std::vector<ComPtr<IExplorerCommand>> subs = SubCommands(command.Get());
            ASSERT_EQ(row.Enabled.size(), subs.size());
            command = subs[row.Offset];
        }
        // An empty string means no box appeared within 3000 ms.
        EXPECT_EQ(L"", Invoke(command.Get(), items.Get(), 3000)) << row.Offset;
        TReceived received;
        ASSERT_TRUE(WaitForReceived(FToolFolder, tool, received)) << row.Offset;
        // These names cannot be held by the ANSI code page, so they must arrive as a Unicode poke
        // on the item, not as an execute.
        EXPECT_EQ(L"POKE", received.Kind);
        EXPECT_EQ(UINT(CF_UNICODETEXT), received.Format);
        EXPECT_EQ(expected, received.Text) << row.Offset;
    }
}

// These names are expected to go as the classic execute in the ANSI code page; only the text up to
// the first null is compared.
TEST_F(ExplorerCommandTest, ShellItemsTheCodePageHoldsGoAsTheClassicText) {
    const std::vector<std::wstring> paths = {FDir.WriteFile(L"sel\\b.txt", "b"),
                                             FDir.WriteFile(L"sel\\日本語 ファイル.txt", "a")};
    ComPtr<IShellItemArray> items = ShellItems(paths);
    ASSERT_TRUE(items);
    Enable({0});
    InstallTool(FToolFolder, L"Ferrant");
    EXPECT_EQ(L"", Invoke(FCommand.Get(), items.Get(), 3000));
    TReceived received;
    ASSERT_TRUE(WaitForReceived(FToolFolder, L"Ferrant", received));
    EXPECT_EQ(L"EXECUTE", received.Kind);
    EXPECT_EQ(JoinPathLines(paths), received.Text.substr(0, received.Text.find(L'\0')));
}

TEST_F(ExplorerCommandTest, FailuresShowTheClassicBoxesOrNone) {
    ComPtr<IShellItemArray> items = ShellItems({FDir.WriteFile(L"a.txt", "a")});
    ASSERT_TRUE(items);
    Enable({2}); // no Tamsel.exe in the folder
    // No executable exists for offset 2, so the launch fails and its box carries this text.
    EXPECT_EQ(L"FAIL: ExecuteServer.ShellExecuteEx", Invoke(FCommand.Get(), items.Get()));

    HRESULT result = S_OK;
    std::wstring box =
        ObserveMessageBox([&] { result = FCommand->Invoke(nullptr, nullptr); }, 1500);
    EXPECT_EQ(E_INVALIDARG, result);
    EXPECT_EQ(L"", box);

    // With two tools enabled the top command is the parent entry, and invoking the parent must be
    // refused.
    Enable({0, 2}); // the entry with sub-commands runs nothing itself
    box = ObserveMessageBox([&] { result = FCommand->Invoke(items.Get(), nullptr); }, 1500);
    EXPECT_EQ(E_NOTIMPL, result);
    EXPECT_EQ(L"", box);

    EXPECT_EQ(E_POINTER, FCommand->GetTitle(items.Get(), nullptr));
    EXPECT_EQ(E_POINTER, FCommand->GetState(items.Get(), TRUE, nullptr));
    EXPECT_EQ(E_POINTER, FCommand->EnumSubCommands(nullptr));
}

TEST_F(ExplorerCommandTest, SubCommandsEnumerateLikeAnyEnumerator) {
    Enable({0, 1, 2});
    ComPtr<IEnumExplorerCommand> enumerator;
    ASSERT_EQ(S_OK, FCommand->EnumSubCommands(&enumerator));
    auto titles = [](IExplorerCommand** commands, ULONG count) {
        std::vector<std::wstring> texts;
        for (ULONG i = 0; i < count; ++i) {
            texts.push_back(
                Text([&](LPWSTR* text) { return commands[i]->GetTitle(nullptr, text); }));
            // Each command that Next fetches arrives with a reference, so titles releases it after
            // reading its title.
            commands[i]->Release();
        }
        return texts;
    };
    IExplorerCommand* commands[4] = {};
    // Starts at 9 so that a Next which fails to write fetched is noticed.
    ULONG fetched = 9;
    EXPECT_EQ(S_OK, enumerator->Next(2, commands, &fetched));
    EXPECT_EQ((std::vector<std::wstring>{Captions[0], Captions[1]}), titles(commands, fetched));
    ComPtr<IEnumExplorerCommand> copy;
    ASSERT_EQ(S_OK, enumerator->Clone(&copy));
    // Asking for four with one left gives S_FALSE and fetched 1.
    EXPECT_EQ(S_FALSE, enumerator->Next(4, commands, &fetched));
    EXPECT_EQ((std::vector<std::wstring>{Captions[2]}), titles(commands, fetched));
    EXPECT_EQ(S_FALSE, enumerator->Next(1, commands, &fetched));
    EXPECT_EQ(0u, fetched);
    // A null fetched pointer is allowed only when asking for a single element, so asking for two
    // must fail.
    EXPECT_EQ(E_POINTER, enumerator->Next(2, commands, nullptr));

    // The clone was made after two fetches, so its next element is the third command.
    EXPECT_EQ(S_OK, copy->Next(1, commands, nullptr)) << "the copy goes on where it was made";
    EXPECT_EQ((std::vector<std::wstring>{Captions[2]}), titles(commands, 1));
    EXPECT_EQ(S_OK, copy->Reset());
    // From the start, Skip(2) lands on the third; the second Skip(2) can pass only one, so it
    // returns S_FALSE and leaves the copy at the end.
    EXPECT_EQ(S_OK, copy->Skip(2));
    EXPECT_EQ(S_FALSE, copy->Skip(2));
    EXPECT_EQ(S_FALSE, copy->Next(1, commands, &fetched));
}

TEST_F(ExplorerCommandTest, KeepsItsSiteUntilReplacedOrGone) {
    ComPtr<IObjectWithSite> withSite;
    ASSERT_EQ(S_OK, FCommand.As(&withSite));
    ComPtr<IShellItemArray> site = PathItems({}); // any object will do
    // AddRef followed by Release returns the current count without changing it, giving a count to
    // compare against after SetSite.
    const ULONG baseline = (site->AddRef(), site->Release());

    EXPECT_EQ(S_OK, withSite->SetSite(site.Get()));
    ComPtr<IUnknown> got, expected;
    ASSERT_EQ(S_OK, withSite->GetSite(IID_PPV_ARGS(&got)));
    site.As(&expected);
    EXPECT_EQ(expected.Get(), got.Get());
    got.Reset();
    expected.Reset();
    EXPECT_EQ(S_OK, withSite->SetSite(nullptr));
    EXPECT_EQ(E_FAIL, withSite->GetSite(IID_PPV_ARGS(&got)));
    EXPECT_EQ(baseline, (site->AddRef(), site->Release())) << "the old site is released";

    EXPECT_EQ(S_OK, withSite->SetSite(site.Get()));
    withSite.Reset();
    FCommand.Reset();
    // Releasing the last references to the command must also release the site it held.
    EXPECT_EQ(baseline, (site->AddRef(), site->Release())) << "released with the command";
}

// CanUnloadNow is S_OK before any object exists, S_FALSE while the factory or the command is
// alive, and S_OK again once all are released.
TEST(ExplorerCommandClass, IsItsOwnClassInTheModule) {
    THandlerModule module(DistDll());
    ASSERT_TRUE(module);
    EXPECT_EQ(S_OK, module.CanUnloadNow());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ExplorerCommand, IID_PPV_ARGS(&factory)));
    ComPtr<IExplorerCommand> command;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&command)));
    ComPtr<IObjectWithSite> withSite;
    EXPECT_EQ(S_OK, command.As(&withSite));
    ComPtr<IContextMenu> menu;
    EXPECT_EQ(E_NOINTERFACE, command.As(&menu)) << "the classic handler is another class";
    GUID name{};
    EXPECT_EQ(S_OK, command->GetCanonicalName(&name));
    EXPECT_TRUE(IsEqualGUID(CLSID_ExplorerCommand, name));
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    factory.Reset();
    command.Reset();
    withSite.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

namespace {

// The file manager's window, as the command's site gives it.
class TSiteWindow : public TTestObject<IOleWindow> {
  public:
    explicit TSiteWindow(HWND window) : FWindow(window) {}
    // Answers the site's window query with the handle it was built with, which is how the command
    // finds the window to show its box over.
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = FWindow;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  private:
    HWND FWindow;
};

// Invokes on this thread; gives how long the call took.
DWORD TimedInvoke(IExplorerCommand* command, IShellItemArray* items) {
    // The difference is unsigned, so it stays correct even if the tick count wraps during the
    // call.
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(S_OK, command->Invoke(items, nullptr));
    return ::GetTickCount() - start;
}

// A top-level window of this thread for the object's lifetime.
struct TTestWindow {
    // A plain static control, with no parent, as a top-level window; it stays hidden until
    // ShowWindow.
    HWND Handle = ::CreateWindowExW(0, L"STATIC", L"file manager", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                    200, nullptr, nullptr, nullptr, nullptr);
    ~TTestWindow() { ::DestroyWindow(Handle); }
};

} // namespace

TEST_F(ExplorerCommandTest, InvokeReturnsAtOnceAndTheModuleStaysUntilTheToolHasTheSelection) {
    // The tool serves only after 1.5 s: the file manager's thread must not wait for that.
    const std::vector<std::wstring> paths = {FDir.WriteFile(L"sel\\caf\u00e9.txt", "x"),
                                             FDir.WriteFile(L"sel\\日本語.txt", "x")};
    ComPtr<IShellItemArray> items = ShellItems(paths);
    ASSERT_TRUE(items);
    Enable({1});
    InstallTool(FToolFolder, L"Cobbet");
    // The test server reads this file before serving and sleeps for the given 1500 ms.
    FDir.WriteFile(L"tools\\Cobbet.delay", "1500");
    FHandler.Reset();

    // Invoke must return well before the tool's 1.5 s delay is over.
    EXPECT_LT(TimedInvoke(FCommand.Get(), items.Get()), 1000u);
    // With no received file yet, the hand-over was still running when Invoke returned.
    EXPECT_FALSE(FileExists(FToolFolder + L"\\Cobbet.received"));
    FCommand.Reset();
    EXPECT_EQ(S_FALSE, FActivated->CanUnloadNow()) << "the hand-over still runs in the module";

    TReceived received;
    ASSERT_TRUE(WaitForReceived(FToolFolder, L"Cobbet", received));
    EXPECT_EQ(JoinPathLines(paths) + L'\0', received.Text);
    // Ten seconds leaves room for the 1.5 s delay plus serving and shutting down.
    EXPECT_TRUE(PumpUntil([&] { return FActivated->CanUnloadNow() == S_OK; }, 10000))
        << "the module is free once the hand-over has ended";
}

TEST_F(ExplorerCommandTest, AFailureIsShownOverTheSitesWindowInFront) {
    ComPtr<IShellItemArray> items = ShellItems({FDir.WriteFile(L"a.txt", "a")});
    ASSERT_TRUE(items);
    Enable({2}); // no Tamsel.exe in the folder
    TTestWindow window;
    ASSERT_TRUE(window.Handle);
    ::ShowWindow(window.Handle, SW_SHOW);
    ComPtr<IOleWindow> site;
    *site.GetAddressOf() = new TSiteWindow(window.Handle);
    ComPtr<IObjectWithSite> withSite;
    ASSERT_EQ(S_OK, FCommand.As(&withSite));
    ASSERT_EQ(S_OK, withSite->SetSite(site.Get()));

    EXPECT_EQ(S_OK, FCommand->Invoke(items.Get(), nullptr));
    // The box belongs to the worker; its owner's thread (this one) keeps answering.
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindVesmoBox()) != nullptr; }, 15000));
    wchar_t text[256] = L"";
    ::GetDlgItemTextW(box, 0xFFFF, text, 256);
    EXPECT_STREQ(L"FAIL: ExecuteServer.ShellExecuteEx", text);
    // The box must be owned by the site's window, not by the desktop.
    EXPECT_EQ(window.Handle, ::GetWindow(box, GW_OWNER));
    EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == box; }, 2000));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return !FindVesmoBox() && ::IsWindowEnabled(window.Handle); }));
}

TEST_F(ExplorerCommandTest, TheRealToolShowsAndCopiesTheSelection) {
    const std::wstring dist = TestProgramFolder() + L"..\\dist";
    if (!FileExists(dist + L"\\Cobbet.exe"))
        GTEST_SKIP() << "Cobbet not built";
    // A tool already running would be found by FindWindowW in place of the one this Invoke starts.
    ASSERT_FALSE(::FindWindowW(L"TMainForm", L"Cobbet")) << "no Cobbet may run before";
    const std::wstring path = FDir.WriteFile(L"sel\\\U0001F600 caf\u00e9.txt", "x");
    ComPtr<IShellItemArray> items = PathItems({path});
    SetToolFolder(L"Cobbet", dist.c_str());

    EXPECT_LT(TimedInvoke(FCommand.Get(), items.Get()), 1000u);
    // No tool window right after Invoke shows that Invoke returned without waiting for the tool.
    EXPECT_FALSE(::FindWindowW(L"TMainForm", L"Cobbet")) << "Invoke waited for the tool";
    HWND window = nullptr;
    ASSERT_TRUE(
        PumpUntil([&] { return (window = ::FindWindowW(L"TMainForm", L"Cobbet")); }, 15000));
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // Opened with SYNCHRONIZE and PROCESS_TERMINATE so the test can both wait for the tool to end
    // and end it.
    TUniqueHandleH handle(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process));
    TEndOnExit end(handle.Get());
    HWND bar = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr)); }));
    wchar_t status[64] = L"";
    EXPECT_TRUE(PumpUntil(
        [&] {
            ::SendMessageW(bar, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(status));
            // Polled until the status bar shows the text expected for a single item.
            return std::wstring(status) == L"1項目";
        },
        15000))
        << testing::PrintToString(std::wstring(status));
    // Copy gives the item's whole path (it arrived exactly), and Cobbet ends.
    HWND toolBar = ::FindWindowExW(window, nullptr, L"ToolbarWindow32", nullptr);
    ASSERT_TRUE(toolBar);
    // The click at client point (11, 11) is posted only once button 100 reports itself enabled.
    ASSERT_TRUE(PumpUntil(
        [&] { return ::SendMessageW(toolBar, TB_GETSTATE, 100, 0) & TBSTATE_ENABLED; }, 10000));
    ::PostMessageW(toolBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, 11));
    ::PostMessageW(toolBar, WM_LBUTTONUP, 0, MAKELPARAM(11, 11));
    ASSERT_TRUE(
        PumpUntil([&] { return ::WaitForSingleObject(handle.Get(), 0) == WAIT_OBJECT_0; }, 15000));
    std::wstring copied;
    // OpenClipboard fails while another window holds the clipboard, hence the polling.
    ASSERT_TRUE(PumpUntil([] { return ::OpenClipboard(nullptr) != FALSE; }));
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            copied = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    // The copied path must equal the original exactly, surrogate pair and accented letter
    // included.
    EXPECT_EQ(path, copied);
}
