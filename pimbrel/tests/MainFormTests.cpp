// Pimbrel's window in this process: drops, and the watch over an open sheet.
#include "Application.h"
#include "FocusTable.h"
#include "MainForm.h"
#include "SheetSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class PimbrelForm : public testing::Test {
  protected:
    void TearDown() override {
        Form.reset();
        Application().SetShowMainForm(true);
    }
    std::unique_ptr<TMainForm> Form;
    TTempDir Dir;
};

} // namespace

TEST_F(PimbrelForm, EmptyWindowTakesTwoDroppedFilesOneHereOneInANewInstance) {
    std::wstring first = Dir.WriteFile(L"dropped first.txt", "1");
    std::wstring second = Dir.WriteFile(L"dropped second.txt", "2");
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{}, PimbrelExe());
    Form->Create();
    Form->Show();
    RECT client = Form->ClientRect();
    EXPECT_EQ(384, client.right);
    EXPECT_EQ(261, client.bottom);
    EXPECT_EQ(L"Pimbrel", Form->Text());
    ASSERT_TRUE(Form->Visible());

    // The sheet of this process may be modal on this thread: watch for it from another one.
    std::atomic<bool> formVisibleWithSheet{true}, sheetSeen{false};
    HWND form = Form->Handle();
    std::thread watcher([&] {
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 15000) {
            for (const TSheet& sheet : SheetsNaming(L"dropped first")) {
                if (sheet.ProcessId != ::GetCurrentProcessId())
                    continue;
                formVisibleWithSheet = ::IsWindowVisible(form) != FALSE;
                sheetSeen = true;
                ::Sleep(300);
                CloseSheet(sheet.Window);
                return;
            }
            ::Sleep(50);
        }
    });
    ::PostMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, second})), 0);

    bool closed = Application().RunUntil([&] { return Form->Closed(); }, 20000);
    watcher.join();
    EXPECT_TRUE(sheetSeen);
    EXPECT_FALSE(formVisibleWithSheet);
    EXPECT_TRUE(closed);

    TSheet other = WaitForSheet(L"dropped second");
    ASSERT_TRUE(other.Window);
    EXPECT_NE(::GetCurrentProcessId(), other.ProcessId);
    TChildProcess instance(other.ProcessId);
    EXPECT_TRUE(SheetsNaming(L"dropped first").empty());
    CloseSheet(other.Window);
    EXPECT_TRUE(WaitForExit(instance.Handle(), 3000));
}

TEST_F(PimbrelForm, WatchEndsTheToolOnlyOnceNoSheetWindowIsLeft) {
    // The shell's window that holds a sheet shown from a thread of its own.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StubWindow32";
    ::RegisterClassW(&wc);
    auto stub = [&] {
        return ::CreateWindowExW(0, L"StubWindow32", L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    };
    HWND one = stub(), two = stub();
    ASSERT_TRUE(one && two);

    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{});
    Form->Create();
    Form->WatchPropertiesWindow();
    PumpFor(600);
    EXPECT_FALSE(Form->Closed());
    ::DestroyWindow(one);
    PumpFor(600);
    EXPECT_FALSE(Form->Closed()) << "ended while a sheet was still open";

    ::DestroyWindow(two);
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(PumpUntil([&] { return Form->Closed(); }, 3000));
    EXPECT_LT(::GetTickCount() - start, 1000u);
}

class PimbrelFocus : public PimbrelForm, public testing::WithParamInterface<TFocusCase> {};

TEST_P(PimbrelFocus, KeyboardStaysInTheWindow) {
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{});
    Form->Create();
    Form->Show();
    RunFocusCase(GetParam(), Form->Handle());
}

INSTANTIATE_TEST_SUITE_P(FocusTable, PimbrelFocus, testing::ValuesIn(FocusCasesOf("Pimbrel")),
                         FocusCaseName);
