// The grid as Ferrant shows its names, on screen, saved as a picture for a person to look at.
#include "Form.h"
#include "TestSupport.h"
#include "TextGrid.h"

#include <gtest/gtest.h>

TEST(NameGridDemo, ShowsNamesWithFerrantsSettings) {
    TForm form(TForm::TArgs{L"Ferrant", 371, 390});
    form.Create();
    TTextGrid grid;
    grid.Create(form.Handle(), RECT{0, 248, 371, 368});
    grid.SetFont(form.Font());
    grid.SetColCount(2);
    grid.SetFixedRows(0);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(20);
    grid.SetDrawingStyle(gdsGradient);
    grid.SetGradientColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOW));
    grid.SetOptions(goEditing | goAlwaysShowEditor);
    grid.SetOptionsEx(0);
    for (int i = 0; i < grid.ColSections().Count(); ++i)
        grid.ColSections()[i].SetWidth(20);

    const wchar_t* names[] = {L"報告書_2026年12月.docx",
                              L"会議メモ.txt",
                              L"写真 (1).jpg",
                              L"予算案 最終版.xlsx",
                              L"readme.md",
                              L"設計図.pdf",
                              L"音声メモ.m4a"};
    grid.SetRowCount(static_cast<int>(std::size(names)));
    for (int i = 0; i < grid.RowCount(); ++i)
        grid.SetCells(1, i, names[i]);
    RECT client = grid.ClientRect();
    grid.SetColWidths(1, client.right);
    // Ferrant draws each source's icon 2 pixels inside the 20-pixel fixed cell.
    HICON icon =
        static_cast<HICON>(::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 16, 16, LR_SHARED));
    grid.OnDrawCell = [&](TStringGrid& sender, int col, int, const RECT& rect, TGridDrawState) {
        if (col == 0)
            ::DrawIconEx(sender.Canvas(), rect.left - 1, rect.top - 1, icon, 16, 16, 0, nullptr,
                         DI_NORMAL);
    };
    grid.SetCol(1);
    grid.SetRow(0);
    form.Show();
    grid.SetFocus();
    PumpFor(300);

    ASSERT_NE(nullptr, grid.InplaceEditor());
    EXPECT_TRUE(grid.InplaceEditor()->Shown());
    EXPECT_EQ(names[0], grid.InplaceEditor()->Text());
    // The editor got its text while its column was still narrow: widened, it shows it from the
    // start again.
    LRESULT first = ::SendMessageW(grid.InplaceEditor()->Handle(), EM_POSFROMCHAR, 0, 0);
    EXPECT_GE(static_cast<short>(LOWORD(first)), 0) << "the name's first character is in view";
    EXPECT_EQ(7, grid.RowCount());

    HDC dc = ::GetDC(grid.Handle());
    EXPECT_EQ(::GetSysColor(COLOR_WINDOW), ::GetPixel(dc, 19, 30)) << "plain fixed column";
    ::ReleaseDC(grid.Handle(), dc);

    std::wstring shot = TestOutputDir() + L"\\ferrant-name-grid.bmp";
    EXPECT_TRUE(SaveScreenshot(form.Handle(), shot));
}
