// Figures for Replace All of a plain text over 10,000 and 100,000 names in the name grid, from
// the replace dialog's button, beside references taken in the same run: filling the grid with the
// names, and the same Replace All over a plain list without the grid.
// Run it by hand on a display: build/wine-run build/bench/replace_bench.exe
#include "Application.h"
#include "BenchClock.h"
#include "Form.h"
#include "Replace.h"
#include "ReplaceDialog.h"
#include "ReplaceNames.h"
#include "TextGrid.h"
#include "VBRegexp.h"

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class THostForm : public TForm {
  public:
    // The client area is 371 by 390.
    THostForm() : TForm({.Caption = L"Ferrant", .ClientWidth = 371, .ClientHeight = 390}) {}
    TTextGrid Grid;

  protected:
    void CreateControls() override {
        // A grid 120 pixels high across the full width near the bottom, with two columns. Column
        // 1, 340 pixels wide, holds the names, and the editor is always shown.
        Grid.Create(Handle(), RECT{0, 248, 371, 368});
        Grid.SetFont(Font());
        Grid.SetColCount(2);
        Grid.SetFixedRows(0);
        Grid.SetDefaultColWidth(20);
        Grid.SetDefaultRowHeight(20);
        Grid.SetOptions(goEditing | goAlwaysShowEditor);
        Grid.SetOptionsEx(0);
        Grid.SetColWidths(1, 340);
    }
};

std::vector<std::wstring> MakeNames(int count) {
    std::vector<std::wstring> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back(L"IMG_" + std::to_wstring(i) + (i % 3 ? L"_photo.jpg" : L"_写真.png"));
    return names;
}

void Run(int count) {
    THostForm host;
    // The host is registered as the main form, and the registration is cleared at the end of Run
    // before the form is destroyed.
    Application().SetMainForm(&host);
    host.Create();
    TVBRegexp regexp;
    // The replace dialog is told whether the automation object could be created.
    TReplaceDialog dialog(regexp.Usable());
    dialog.Create();
    TNameReplacer replacer(host.Grid, regexp, dialog, [](const std::wstring&) {});
    dialog.OnReplaceAll = [&replacer] { replacer.ReplaceAllFile(); };
    host.Show();
    Application().ProcessMessages();

    std::vector<std::wstring> names = MakeNames(count);
    double start = MillisecondsNow();
    // The fill time includes processing the messages that follow, so the painting of the filled
    // grid is part of it.
    host.Grid.SetRowCount(count);
    for (int i = 0; i < count; ++i)
        host.Grid.SetCells(1, i, names[static_cast<size_t>(i)]);
    host.Grid.SetCol(1);
    host.Grid.SetRow(0);
    Application().ProcessMessages();
    double fill = MillisecondsNow() - start;

    dialog.FindEdt->SetText(L"photo");
    dialog.ReplaceEdt->SetText(L"image");
    start = MillisecondsNow();
    // Clicking the button goes through OnReplaceAll to ReplaceAllFile, as a user's click would.
    // The messages processed afterwards are timed with it.
    dialog.ReplaceAllButton->Click();
    Application().ProcessMessages();
    double all = MillisecondsNow() - start;
    int replaced = 0;
    // Counts the cells that now hold "_image.jpg", which is the result the dialog's find and
    // replace texts should give.
    for (int i = 0; i < count; ++i)
        replaced += host.Grid.Cells(1, i).find(L"_image.jpg") != std::wstring::npos;

    std::vector<std::wstring> plain = names;
    TNameCursor cursor;
    std::vector<int> changed;
    TReplaceAllOps ops{sdDown,
                       false,
                       spHead,
                       [](const std::wstring& name) {
                           // Plain-text matches of "photo", with ASCII case folded. Each span is 5
                           // characters long, the length of "photo".
                           std::vector<TMatchSpan> spans;
                           for (int at : FindTextOccurrences(name, L"photo", true))
                               spans.push_back({at, 5});
                           return spans;
                       },
                       [](const std::wstring&) { return std::wstring(L"image"); },
                       nullptr};
    start = MillisecondsNow();
    // The same Replace All, run over a copy of the names with no grid or dialog.
    ReplaceAllNames(plain, cursor, ops, changed);
    double list = MillisecondsNow() - start;

    std::printf("%7d names: Replace All in the grid %8.1f ms (%d replaced) | reference: filling "
                "the grid %8.1f ms, Replace All over a plain list %8.1f ms\n",
                count, all, replaced, fill, list);
    Application().SetMainForm(nullptr);
}

} // namespace

int main() {
    // Registers the common control classes before any window is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Two sizes in turn, each with a fresh form, dialog and regular-expression object.
    Run(10000);
    Run(100000);
    return 0;
}
