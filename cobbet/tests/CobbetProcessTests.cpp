// Cobbet.exe as its own process: paths over DDE, Copy pressed on its window, text on the
// clipboard once it has ended.
#include "Clipboard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <ddeml.h>

namespace {

std::wstring CobbetExe() {
    return TestProgramFolder() + L"..\\dist\\Cobbet.exe";
}

HDDEDATA CALLBACK NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// As the extension does: connect, retrying while the program starts, and post one execute.
bool HandOver(HANDLE process, const std::string& ansiText) {
    DWORD instance = 0;
    if (::DdeInitializeA(&instance, &NoCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return false;
    HSZ service = ::DdeCreateStringHandleA(instance, "Cobbet", CP_WINANSI);
    HSZ topic = ::DdeCreateStringHandleA(instance, "DdeServerConv", CP_WINANSI);
    HCONV conv = nullptr;
    for (DWORD start = ::GetTickCount(); !conv && ::GetTickCount() - start < 15000;) {
        conv = ::DdeConnect(instance, service, topic, nullptr);
        if (!conv && ::WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
            break;
    }
    bool sent = false;
    if (conv) {
        DWORD status = 0;
        std::string data = ansiText;
        sent = ::DdeClientTransaction(reinterpret_cast<BYTE*>(data.data()),
                                      static_cast<DWORD>(data.size() + 1), conv, nullptr, CF_TEXT,
                                      XTYP_EXECUTE, 10000, &status) &&
               (status & DDE_FACK);
        ::DdeDisconnect(conv);
    }
    ::DdeFreeStringHandle(instance, service);
    ::DdeFreeStringHandle(instance, topic);
    ::DdeUninitialize(instance);
    return sent;
}

struct TFindArgs {
    DWORD ProcessId;
    HWND Found;
};

HWND FindMainWindow(DWORD processId) {
    TFindArgs args{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* a = reinterpret_cast<TFindArgs*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            wchar_t name[32] = L"";
            ::GetClassNameW(window, name, 32);
            if (pid == a->ProcessId && std::wstring(name) == L"TMainForm") {
                a->Found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&args));
    return args.Found;
}

TEST(CobbetProcess, PathsOverDdeThenCopyOnTheToolBarPutsNamesOnTheClipboardAndEnds) {
    ASSERT_TRUE(FileExists(CobbetExe())) << "build Cobbet first";
    SetClipboardText(nullptr, L"before");
    TUniqueHandleH process = StartProcess(L"\"" + CobbetExe() + L"\"");
    ASSERT_TRUE(process);
    TEndOnExit endOnExit(process.Get());
    DWORD pid = ::GetProcessId(process.Get());
    // Received order, duplicates kept; "データ" is in the system code page.
    ASSERT_TRUE(HandOver(process.Get(), "C:\\z\\b.txt\r\nC:\\\x83\x66\x81\x5B\x83\x5E\\A.txt\r\n"));
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindMainWindow(pid)) != nullptr; }, 10000));
    wchar_t caption[32] = L"";
    ::GetWindowTextW(window, caption, 32);
    EXPECT_STREQ(caption, L"Cobbet");
    HWND toolBar = ::FindWindowExW(window, nullptr, TOOLBARCLASSNAMEW, nullptr);
    ASSERT_TRUE(toolBar);
    // Copy is the first button (command 100); it is enabled at the first idle after the paths
    // came. Then press and release the mouse on it, as a user does.
    ASSERT_TRUE(PumpUntil(
        [&] { return ::SendMessageW(toolBar, TB_GETSTATE, 100, 0) & TBSTATE_ENABLED; }, 10000));
    LPARAM at = MAKELPARAM(11, 11);
    ::PostMessageW(toolBar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(toolBar, WM_LBUTTONUP, 0, at);
    if (::WaitForSingleObject(process.Get(), 15000) != WAIT_OBJECT_0) {
        SaveScreenshot(nullptr, TestOutputDir() + L"\\cobbet-process-stuck.bmp");
        wchar_t text[1024] = L"";
        if (HWND box = ::FindWindowW(L"#32770", L"Cobbet"))
            ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
        ADD_FAILURE() << "Cobbet did not end after Copy; its message box says: "
                      << testing::PrintToString(std::wstring(text));
    }
    EXPECT_EQ(GetClipboardText(), L"C:\\z\\b.txt;C:\\データ\\A.txt");
}

} // namespace
