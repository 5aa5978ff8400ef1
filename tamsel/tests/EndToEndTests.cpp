// Tamsel.exe as its own process: paths handed over by DDE, the window driven through its
// controls' messages, the effects checked on disk.
#include "DdeClient.h"
#include "ItemFixture.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

// Filled in by FindMainForm: ProcessId is what it looks for, Found is set on a match and stays
// null otherwise.
struct TWindowSearch {
    DWORD ProcessId;
    HWND Found = nullptr;
};

// EnumWindows callback; returning FALSE stops the walk at the first top-level window of that
// process whose class is TMainForm and whose caption is Tamsel.
BOOL CALLBACK FindMainForm(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TWindowSearch*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = L"", caption[64] = L"";
    ::GetClassNameW(window, className, 64);
    ::GetWindowTextW(window, caption, 64);
    if (process == search->ProcessId && std::wstring(className) == L"TMainForm" &&
        std::wstring(caption) == L"Tamsel") {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

struct TChildSearch {
    std::wstring Text;
    std::wstring ClassName;
    HWND Found = nullptr;
};

// EnumChildWindows callback over all descendants; an empty Text or ClassName matches anything, so
// the first window in enumeration order that passes both tests wins.
BOOL CALLBACK FindChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TChildSearch*>(param);
    wchar_t text[128] = L"", className[64] = L"";
    ::GetWindowTextW(window, text, 128);
    ::GetClassNameW(window, className, 64);
    if ((search->Text.empty() || search->Text == text) &&
        (search->ClassName.empty() || search->ClassName == className)) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// A running Tamsel.exe and its window.
class TTamselProcess {
  public:
    // Starts the program from the dist folder one level above the test program's folder, then
    // waits for its main window.
    explicit TTamselProcess(const std::wstring& arguments = L"") {
        FProcess =
            StartProcess(L"\"" + TestProgramFolder() + L"..\\dist\\Tamsel.exe\" " + arguments);
        if (!FProcess)
            return;
        // The main window is searched for every 100 ms for up to 15 s; the wait on the process
        // handle also ends the loop early if the program exits. FWindow stays null if the start
        // failed or no window appeared.
        DWORD start = ::GetTickCount();
        TWindowSearch search{::GetProcessId(FProcess.Get())};
        // Unsigned subtraction of tick counts stays correct across a GetTickCount wrap.
        while (!search.Found && ::GetTickCount() - start < 15000 &&
               ::WaitForSingleObject(FProcess.Get(), 100) == WAIT_TIMEOUT)
            ::EnumWindows(&FindMainForm, reinterpret_cast<LPARAM>(&search));
        FWindow = search.Found;
    }
    // Only a process still running is asked to close; after 10 s without exit it is killed with
    // exit code 1.
    ~TTamselProcess() {
        if (FProcess && ::WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT) {
            ::PostMessageW(FWindow, WM_CLOSE, 0, 0);
            if (::WaitForSingleObject(FProcess.Get(), 10000) != WAIT_OBJECT_0)
                ::TerminateProcess(FProcess.Get(), 1);
        }
    }
    HANDLE Process() const { return FProcess.Get(); }
    HWND Window() const { return FWindow; }
    HWND Child(const std::wstring& text, const std::wstring& className = L"") const {
        TChildSearch search{text, className};
        ::EnumChildWindows(FWindow, &FindChild, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }
    // -1 when there is no list view, so a missing list is never taken for an empty one.
    int Rows() const {
        HWND list = Child(L"", WC_LISTVIEWW);
        return list ? static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    }
    // Polls every 50 ms and gives up after 10 s.
    bool WaitForRows(int count) const {
        DWORD start = ::GetTickCount();
        while (Rows() != count) {
            if (::GetTickCount() - start > 10000)
                return false;
            ::Sleep(50);
        }
        return true;
    }
    // A click on a button or check box, as its parent hears of it.
    void Click(HWND control) const {
        ::SendMessageW(::GetParent(control), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(control), BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
    }
    // Selects a page as a click on its tab does (the tab control tells its parent).
    void ShowPage(int index) const {
        ::SendMessageW(Child(L"", WC_TABCONTROLW), TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
    }
    // BM_SETCHECK alone does not tell the parent, so the box is checked first and the click
    // notification follows.
    void Tick(const std::wstring& caption) const {
        HWND box = Child(caption);
        ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
        Click(box);
    }
    // The switch beside an attribute box.
    void ToggleSwitchOf(const std::wstring& caption) const {
        // The switch is the window after the box in z-order; a space key-down toggles it.
        HWND toggle = ::GetWindow(Child(caption), GW_HWNDNEXT);
        ::SendMessageW(toggle, WM_KEYDOWN, VK_SPACE, 0);
    }
    bool WaitForExit() const {
        return ::WaitForSingleObject(FProcess.Get(), 15000) == WAIT_OBJECT_0;
    }

  private:
    TUniqueHandleH FProcess;
    HWND FWindow = nullptr;
};

// A missing item counts as not hidden.
bool IsHidden(const std::wstring& path) {
    DWORD attributes = ItemAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

} // namespace

TEST(TamselProcessTest, HandOverApplyThenCancelInASecondRunRestores) {
    TTempDir dir;
    std::wstring ascii = dir.WriteFile(L"plain.txt", "a");
    std::wstring japanese = dir.WriteFile(L"日本語の名前.txt", "b");
    // Not in code page 932: only the exact (poke) form of the hand-over carries it.
    std::wstring other = dir.WriteFile(L"Ünïcødé-한글.txt", "c");
    // Kept to show later that changing attributes leaves the last-write time alone.
    TItemTimes times = ReadItemTimes(other);

    {
        TTamselProcess tamsel;
        ASSERT_TRUE(tamsel.Window()) << "Tamsel.exe did not show its window";
        // The topic is given in a different letter case in the second run below.
        TDdeTestClient client(L"Tamsel", L"ddeserverconv", 15000, tamsel.Process());
        ASSERT_TRUE(client.Connected());
        // Paths are separated by CRLF; the third file is left out of this hand-over.
        ASSERT_TRUE(client.ExecuteAnsi(ascii + L"\r\n" + japanese + L"\r\n"));
        ASSERT_TRUE(tamsel.WaitForRows(2));
        tamsel.ShowPage(1);
        // Ticking the hidden box and turning its switch on makes Apply hide both listed items,
        // while the unlisted file keeps its attributes.
        tamsel.Tick(L"隠しファイル(&H): ");
        tamsel.ToggleSwitchOf(L"隠しファイル(&H): ");
        tamsel.Click(tamsel.Child(L"適用(&P)"));
        EXPECT_TRUE(IsHidden(ascii));
        EXPECT_TRUE(IsHidden(japanese));
        EXPECT_FALSE(IsHidden(other));

        // A new hand-over replaces the list and is applied at once with the same settings.
        ASSERT_TRUE(client.PokeUnicode(other + L"\r\n"));
        ASSERT_TRUE(tamsel.WaitForRows(1));
        EXPECT_TRUE(IsHidden(other));
        // Closing by the title-bar button neither applies nor restores.
        ::PostMessageW(tamsel.Window(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(tamsel.WaitForExit());
    }
    // Hidden marks from both hand-overs survive the process, and the attribute change did not
    // touch the last-write time.
    EXPECT_TRUE(IsHidden(ascii));
    EXPECT_TRUE(IsHidden(other));
    EXPECT_TRUE(SameTicks(ReadItemTimes(other).LastWrite, times.LastWrite));

    {
        TTamselProcess tamsel;
        ASSERT_TRUE(tamsel.Window());
        TDdeTestClient client(L"Tamsel", L"DdeServerConv", 15000, tamsel.Process());
        // The last path has no trailing CRLF and is still listed.
        ASSERT_TRUE(client.PokeUnicode(ascii + L"\r\n" + other));
        ASSERT_TRUE(tamsel.WaitForRows(2));
        tamsel.ShowPage(1);
        // With the box ticked and the switch off, Apply clears the hidden bit.
        tamsel.Tick(L"隠しファイル(&H): "); // its switch is off
        tamsel.Click(tamsel.Child(L"適用(&P)"));
        EXPECT_FALSE(IsHidden(ascii));
        EXPECT_FALSE(IsHidden(other));
        // Cancel brings back the hidden attributes both items had when this run listed them, and
        // the program exits with code 0.
        tamsel.Click(tamsel.Child(L"キャンセル"));
        ASSERT_TRUE(tamsel.WaitForExit());
        DWORD code = 1;
        ::GetExitCodeProcess(tamsel.Process(), &code);
        EXPECT_EQ(code, 0u);
    }
    EXPECT_TRUE(IsHidden(ascii));
    EXPECT_TRUE(IsHidden(other));
    // Undoes the attributes the test left on its files.
    for (const auto& path : {ascii, japanese, other})
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The third command-line path does not exist, so only the file and the folder become rows; merely
// listing them must leave all three times of the file as they were.
TEST(TamselProcessTest, StartWithPathsOnTheCommandLineListsThemAndChangesNothing) {
    TTempDir dir;
    std::wstring first = dir.WriteFile(L"one.txt", "1");
    std::wstring second = dir.MakeDir(L"two");
    ASSERT_TRUE(SetItemTimes(first, StartTimes()));
    TItemTimes before = ReadItemTimes(first);
    {
        TTamselProcess tamsel(L"\"" + first + L"\" \"" + second + L"\" \"" + dir.Path() +
                              L"\\none.txt\"");
        ASSERT_TRUE(tamsel.Window());
        EXPECT_TRUE(tamsel.WaitForRows(2));
        ::PostMessageW(tamsel.Window(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(tamsel.WaitForExit());
    }
    TItemTimes after = ReadItemTimes(first);
    EXPECT_TRUE(SameTicks(after.LastWrite, before.LastWrite));
    EXPECT_TRUE(SameTicks(after.LastAccess, before.LastAccess));
    EXPECT_TRUE(SameTicks(after.Creation, before.Creation));
}
