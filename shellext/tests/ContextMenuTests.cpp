/*
 * Tests the classic handler's menu, command strings, invocation and initialisation against the
 * per-user registration the RegisteredHandlerTest fixture provides, turning tools on and off
 * through SetToolFolder. Expected captions and descriptions are the module's Japanese resource
 * strings, indexed by command offset. The last test writes the setup program's package record for
 * each row and puts back what stood there before, checking where the handler leaves the menu to
 * the package's command.
 */
#include "MenuPackage.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include "Registry.h"

#include <gtest/gtest.h>

namespace {

// Indexed by command offset, like Tools.
const wchar_t* const Captions[] = {L"フォルダに送る(&F)", L"クリップボードに送る(&C)",
                                   L"日時と属性"};
const wchar_t* const Tools[] = {L"Ferrant", L"Cobbet", L"Tamsel"};

// A file manager's menu with six items of its own.
TMenuHandle OwnMenu() {
    TMenuHandle menu(::CreatePopupMenu());
    // Identifiers 1 to 6 with texts "0" to "5", so the tests can see that the file manager's own
    // items stay in place.
    for (UINT i = 0; i < 6; ++i)
        ::AppendMenuW(menu.Get(), MF_STRING, 1 + i, std::to_wstring(i).c_str());
    return menu;
}

std::wstring ItemText(HMENU menu, int position) {
    wchar_t text[128] = L"";
    ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

using ContextMenuTest = RegisteredHandlerTest;

} // namespace

TEST_F(ContextMenuTest, ItemsGoByOffsetAndTheResultCountsToTheLastInserted) {
    struct {
        bool Enabled[3];
        HRESULT Result;
    } rows[] = {
        {{false, false, false}, 0}, {{true, true, true}, 3},  {{false, true, true}, 3},
        {{true, false, false}, 1},  {{true, true, false}, 2}, {{false, false, true}, 3},
        {{false, true, false}, 2},
    };
    const UINT indexMenu = 1, idCmdFirst = 100;
    for (const auto& row : rows) {
        std::string name;
        for (int offset = 0; offset < 3; ++offset) {
            // A row's enabled tools get a folder and the others none, so each row starts from its
            // own set of values.
            SetToolFolder(Tools[offset], row.Enabled[offset] ? L"C:\\Tools\\" : nullptr);
            name += row.Enabled[offset] ? "1" : "0";
        }
        ComPtr<IContextMenu> handler = NewHandler();
        TMenuHandle menu = OwnMenu();
        EXPECT_EQ(row.Result,
                  handler->QueryContextMenu(menu.Get(), indexMenu, idCmdFirst, 0x7FFF, CMF_NORMAL))
            << name;
        int inserted = 0;
        for (int offset = 0; offset < 3; ++offset) {
            if (!row.Enabled[offset])
                continue;
            ++inserted;
            // An item keeps its offset's position even when earlier offsets are off: with
            // indexMenu 1, Cobbet goes to 1 + 1 + 1 = 3.
            const int position = indexMenu + 1 + offset;
            EXPECT_EQ(idCmdFirst + offset, ::GetMenuItemID(menu.Get(), position)) << name;
            EXPECT_EQ(Captions[offset], ItemText(menu.Get(), position)) << name;
        }
        EXPECT_EQ(6 + inserted, ::GetMenuItemCount(menu.Get())) << name;
        EXPECT_EQ(L"0", ItemText(menu.Get(), 0)) << name;
        // The handler inserts after indexMenu, so the item there keeps its text.
        EXPECT_EQ(L"1", ItemText(menu.Get(), 1)) << name << ": nothing at indexMenu itself";
    }
}

TEST_F(ContextMenuTest, PresenceAloneDecidesAndNoFlagChangesIt) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(EnablingKeyPath(), false));
    // Only the value's presence is read, so an integer value enables Tamsel too.
    reg.WriteInteger(L"Tamsel", 1); // not even a string
    TMenuHandle menu = OwnMenu();
    // Tamsel alone, at offset 2, gives 3 and identifier 7 + 2 = 9 at position 0 + 1 + 2 = 3, even
    // though idCmdLast is 7 and the flags ask for defaults and verbs only.
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3),
              FHandler->QueryContextMenu(menu.Get(), 0, 7, 7, CMF_DEFAULTONLY | CMF_VERBSONLY));
    EXPECT_EQ(9u, ::GetMenuItemID(menu.Get(), 3));
    EXPECT_EQ(7, ::GetMenuItemCount(menu.Get()));
}

TEST_F(ContextMenuTest, NothingIsAddedWithoutTheEnablingKeyOrAMenu) {
    SetToolFolder(L"Ferrant", L"C:\\Tools");
    // InsertMenuW fails on a null menu, so nothing counts and the result is 0.
    EXPECT_EQ(S_OK, FHandler->QueryContextMenu(nullptr, 0, 1, 100, CMF_NORMAL))
        << "an item that cannot be inserted does not count";
    // Unregistering deletes the class key, and EnabledCommands then finds no enabling key to read.
    ASSERT_EQ(S_OK, FModule.Unregister());
    TMenuHandle menu = OwnMenu();
    EXPECT_EQ(S_OK, FHandler->QueryContextMenu(menu.Get(), 0, 1, 100, CMF_NORMAL));
    EXPECT_EQ(6, ::GetMenuItemCount(menu.Get()));
}

TEST_F(ContextMenuTest, CommandStringsFollowTheBufferRules) {
    const std::wstring cobbet = L"選択した項目をクリップボードに送ります";
    struct {
        UINT_PTR Offset;
        UINT Type;
        UINT CchMax;
        HRESULT Result;
        const wchar_t* Written; // nullptr: the buffer stays as it was
    } wideRows[] = {
        {1, GCS_VERBW, 10, S_OK, L"選択した項目をクリ"},
        {2, GCS_VERBW, 64, S_OK, L"選択した項目の日時と属性を変更します"},
        {0, GCS_VERBW, 1, S_OK, L""},
        {0, GCS_VERBW, 0, S_OK, nullptr},
        {0, GCS_HELPTEXTW, 64, S_OK, nullptr},
        {0, GCS_VALIDATEW, 64, S_OK, nullptr},
        {3, GCS_VERBW, 64, E_INVALIDARG, nullptr},
        {UINT_PTR(-1), GCS_VERBW, 64, E_INVALIDARG, nullptr},
    };
    for (const auto& row : wideRows) {
        wchar_t buffer[64];
        wmemset(buffer, L'#', 64);
        // The terminator makes 'before' a 63-character string to compare against.
        buffer[63] = L'\0';
        const std::wstring before = buffer;
        EXPECT_EQ(row.Result,
                  FHandler->GetCommandString(row.Offset, row.Type, nullptr,
                                             reinterpret_cast<char*>(buffer), row.CchMax))
            << row.Offset << "/" << row.Type << "/" << row.CchMax;
        EXPECT_EQ(row.Written ? std::wstring(row.Written) : before, std::wstring(buffer))
            << row.Offset << "/" << row.Type << "/" << row.CchMax;
        if (row.Written) {
            // The character after the written terminator is untouched, so nothing is written past
            // what fits.
            EXPECT_EQ(L'#', buffer[wcslen(row.Written) + 1]);
        }
    }

    // The narrow form in the ANSI code page, cut after cchMax - 1 bytes even mid-character.
    char narrow[64];
    memset(narrow, '#', 64);
    // cchMax 6 allows five bytes and a terminator; narrow[6] shows nothing beyond them was
    // written.
    ASSERT_EQ(S_OK, FHandler->GetCommandString(0, GCS_VERBA, nullptr, narrow, 6));
    EXPECT_EQ(std::string("\x91\x49\x91\xf0\x82"), std::string(narrow)); // 選択 and half of し
    EXPECT_EQ('#', narrow[6]);
    ASSERT_EQ(S_OK, FHandler->GetCommandString(1, GCS_VERBA, nullptr, narrow, 64));
    wchar_t back[64] = L"";
    ::MultiByteToWideChar(932, 0, narrow, -1, back, 64);
    EXPECT_EQ(cobbet, back);
    memset(narrow, '#', 64);
    // Help text is not supplied, so the narrow buffer stays as it was.
    EXPECT_EQ(S_OK, FHandler->GetCommandString(1, GCS_HELPTEXTA, nullptr, narrow, 64));
    EXPECT_EQ('#', narrow[0]);
}

TEST_F(ContextMenuTest, TextVerbFailsQuietly) {
    HRESULT result = E_UNEXPECTED;
    // "open" is a pointer above 0xFFFF, so its high bits are set and it is not read as an offset.
    std::wstring box =
        ObserveMessageBox([&] { result = InvokeVerb(FHandler.Get(), "open"); }, 1500);
    EXPECT_EQ(E_FAIL, result);
    EXPECT_EQ(L"", box) << "no message for a verb given as text";
}

TEST_F(ContextMenuTest, UnknownOffsetIsReportedInABox) {
    HRESULT result = E_UNEXPECTED;
    std::wstring box = ObserveMessageBox([&] { result = InvokeOffset(FHandler.Get(), 5); });
    EXPECT_EQ(E_INVALIDARG, result);
    EXPECT_EQ(L"FAIL: IContextMenu.InvokeCommand", box);
    // A null info returns before any box is shown.
    EXPECT_EQ(E_INVALIDARG, FHandler->InvokeCommand(nullptr));
}

TEST_F(ContextMenuTest, InitializeAnswersBadInput) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"a.txt", "a");
    ComPtr<IDataObject> shell = ShellDataObject({file});
    ASSERT_TRUE(shell);
    EXPECT_EQ(S_OK, InitializeWith(FHandler.Get(), shell.Get()));
    // A null data object gives E_FAIL, a failing GetData passes its own result back, a block
    // ReadDropList refuses gives E_INVALIDARG, and a block holding only a null character is
    // accepted.
    EXPECT_EQ(E_FAIL, InitializeWith(FHandler.Get(), nullptr));
    EXPECT_EQ(DV_E_FORMATETC,
              InitializeWith(FHandler.Get(), BlockDataObject(nullptr, DV_E_FORMATETC).Get()));
    EXPECT_EQ(E_INVALIDARG,
              InitializeWith(FHandler.Get(),
                             BlockDataObject(MakeDropBlock(std::wstring(L"C:\\a"))).Get()));
    EXPECT_EQ(S_OK, InitializeWith(FHandler.Get(),
                                   BlockDataObject(MakeDropBlock(std::wstring(1, L'\0'))).Get()));
}

namespace {

// The setup program's record of the Windows 11 menu package, as it writes it, for the object's
// lifetime; what stood there before comes back.
class TMenuPackageRecord {
  public:
    explicit TMenuPackageRecord(const wchar_t* state) {
        // Records whether the key and the value stood there already, so the destructor can put
        // back exactly that.
        FExisted = FReg.OpenKey(UninstallKeyPath, false);
        if (FExisted && FReg.ValueExists(MenuPackageValue))
            FOld = FReg.ReadString(MenuPackageValue);
        if (FExisted || FReg.OpenKey(UninstallKeyPath, true))
            FReg.WriteString(MenuPackageValue, state);
    }
    ~TMenuPackageRecord() {
        // A key this object created is deleted whole; an old value that was absent or empty is
        // deleted; any other is written back.
        if (!FExisted) {
            FReg.CloseKey();
            FReg.DeleteKey(UninstallKeyPath);
        } else if (FOld.empty()) {
            FReg.DeleteValue(MenuPackageValue);
        } else {
            FReg.WriteString(MenuPackageValue, FOld);
        }
    }
    TMenuPackageRecord(const TMenuPackageRecord&) = delete;
    TMenuPackageRecord& operator=(const TMenuPackageRecord&) = delete;

  private:
    TRegistry FReg;
    bool FExisted = false;
    std::wstring FOld;
};

} // namespace

// With the package registered the file manager shows its command in both of its menus; the
// classic handler then adds nothing there, and keeps serving every other program and the items
// the package does not declare.
TEST_F(ContextMenuTest, WhereThePackagesCommandShowsTheClassicHandlerAddsNothing) {
    // All three tools are enabled, so 3 is the full count and 0 means the handler added nothing.
    for (const wchar_t* tool : Tools)
        SetToolFolder(tool, L"C:\\Tools");
    TTempDir dir;
    const std::wstring file = dir.WriteFile(L"a.txt", "a");
    const std::wstring folder = dir.MakeDir(L"フォルダ");
    const std::wstring link = dir.WriteFile(L"b.lnk", "");
    struct {
        const wchar_t* State; // nullptr: no record
        const wchar_t* Host;
        std::vector<std::wstring> Paths;
        // Only "registered" with the file manager's host, in any letter case, and a selection
        // without the shortcut gives 0; another host, a shortcut in the selection, another record
        // state or no record gives 3.
        int Items;
    } rows[] = {
        {L"registered", L"explorer.exe", {file, folder}, 0},
        {L"registered", L"Explorer.EXE", {file}, 0},
        {L"registered", L"filer.exe", {file}, 3},
        {L"registered", L"explorer.exe", {file, link}, 3},
        {L"untrusted", L"explorer.exe", {file}, 3},
        {L"failed", L"explorer.exe", {file}, 3},
        {nullptr, L"explorer.exe", {file}, 3},
    };
    for (const auto& row : rows) {
        // Each row's record is undone when the pointer goes out of scope at the end of the
        // iteration.
        std::unique_ptr<TMenuPackageRecord> record;
        if (row.State)
            record = std::make_unique<TMenuPackageRecord>(row.State);
        EXPECT_EQ(row.Items, MenuItemsInHost(dir.Path(), row.Host, row.Paths))
            << testing::PrintToString(row.State ? row.State : L"-") << " "
            << testing::PrintToString(row.Host) << " " << row.Paths.size();
    }
}
