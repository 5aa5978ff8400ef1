// Pimbrel on a display of 144 DPI (the whole program runs there, see CMakeLists): its empty
// window, a move to a 192-DPI monitor, and the properties sheet it opens.
#include "DpiSupport.h"
#include "MainForm.h"
#include "SheetSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class PimbrelDpi : public DpiFormTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(Form, SIZE{384, 261})); }
    void TearDown() override { Application().SetShowMainForm(true); }

    TTempDir Dir;
    TMainForm Form{std::vector<std::wstring>{}, PimbrelExe()};
};

TEST_F(PimbrelDpi, EmptyWindowIsTheDesignAtTheDisplayDpiAndAfterAMove) {
    ExpectFormScaled(KDisplayDpi);
    SaveShot(L"pimbrel");
    MoveTo(192);
    ExpectFormScaled(192);
}

TEST_F(PimbrelDpi, PropertiesSheetOfADroppedFileShowsAtTheDisplayDpi) {
    std::wstring file = Dir.WriteFile(L"scaled sheet.txt", "1");
    // The sheet may be modal on this thread: it is looked at and closed from another one.
    std::atomic<UINT> sheetDpi{0};
    std::thread watcher([&] {
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 15000) {
            for (const TSheet& sheet : SheetsNaming(L"scaled sheet")) {
                ::Sleep(300);
                sheetDpi = DpiOfWindow(sheet.Window);
                SaveScreenshot(sheet.Window, TestOutputDir() + L"\\pimbrel-sheet-144dpi.bmp");
                CloseSheet(sheet.Window);
                return;
            }
            ::Sleep(50);
        }
    });
    ::PostMessageW(Form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({file})), 0);
    bool closed = Application().RunUntil([&] { return Form.Closed(); }, 20000);
    watcher.join();
    EXPECT_EQ(sheetDpi, KDisplayDpi);
    EXPECT_TRUE(closed);
}

} // namespace
