/*
 * Connects the replace dialog to the grid of names. Each action reads the dialog's fields into the
 * regular-expression object and builds a cursor from the grid's current row and in-place editor
 * selection. It then runs the search or Replace All logic over one column and writes the resulting
 * cursor back to the grid. Find and Replace edit the cell through the in-place editor. Replace All
 * works on a copy of the names and writes back only the changed rows, with redraw off. SearchName
 * and ReplaceAllFile call PrepareSearch first, and ReplaceName uses the pattern that the last of
 * them set.
 */
#include "ReplaceNames.h"

#include "Application.h"
#include "Replace.h"
#include "ReplaceDialog.h"
#include "ReplaceDialog.rh"
#include "TextGrid.h"
#include "VBRegexp.h"

#include <exception>

namespace {

const int KNameCol = 1;

} // namespace

TNameReplacer::TNameReplacer(TTextGrid& grid, TVBRegexp& regexp, TReplaceDialog& dialog,
                             std::function<void(const std::wstring&)> showStatus)
    : FGrid(grid), FRegexp(regexp), FDialog(dialog), FShowStatus(std::move(showStatus)) {}

void TNameReplacer::PrepareSearch() {
    bool usesRegexp = FDialog.UsesRegexpChk->Checked();
    FRegexp.SetPattern(
        SearchPattern(FDialog.FindEdt->Text(), FDialog.WholeWordChk->Checked(), usesRegexp));
    // Ignoring case is the reverse of the Match case box.
    FRegexp.SetIgnoreCase(!FDialog.MatchCaseChk->Checked());
    FRegexp.SetUsesRegexp(usesRegexp);
}

std::vector<TMatchSpan> TNameReplacer::Matches(const std::wstring& name) {
    std::vector<TMatchSpan> spans;
    auto maches = FRegexp.Execute(name);
    spans.reserve(static_cast<size_t>(maches->Count()));
    for (int i = 0; i < maches->Count(); ++i)
        spans.push_back({maches->GetItem(i).FirstIndex, maches->GetItem(i).Length});
    return spans;
}

TNameCursor TNameReplacer::Cursor() const {
    // Without a live editor the selection is a caret at 0, so a downward search covers the whole
    // row.
    TNameCursor cursor{FGrid.Row(), 0, 0};
    if (TInplaceEdit* editor = FGrid.InplaceEditor(); editor && editor->Handle()) {
        cursor.SelStart = editor->SelStart();
        cursor.SelLength = editor->SelLength();
    }
    return cursor;
}

void TNameReplacer::Apply(const TNameCursor& cursor) {
    if (cursor.Row != FGrid.Row()) {
        FGrid.SetRow(cursor.Row);
        // The grid carries the caret into the new row when it next paints; let that happen
        // first, then place the caret where the search says.
        Application().ProcessMessages();
        ::UpdateWindow(FGrid.Handle());
    }
    // The caret can be set only when the editor has a window; otherwise only the row change is
    // applied.
    if (TInplaceEdit* editor = FGrid.InplaceEditor(); editor && editor->Handle()) {
        editor->SetSelStart(cursor.SelStart);
        editor->SetSelLength(cursor.SelLength);
    }
}

bool TNameReplacer::SearchName() {
    PrepareSearch();
    TNameCursor cursor = Cursor();
    const int startRow = cursor.Row;
    // Names are read from the grid one row at a time, only as the search reaches them.
    TNameList names{FGrid.RowCount(), [this](int row) { return FGrid.Cells(KNameCol, row); }};
    bool found = SearchNames(names, cursor, FDialog.Direction(),
                             [this](const std::wstring& name) { return Matches(name); });
    // A failed search that still moved to a row with matches applies that row, matching
    // SearchNames; a failure on the same row leaves the editor's selection alone.
    if (found || cursor.Row != startRow)
        Apply(cursor);
    return found;
}

void TNameReplacer::ReplaceName() {
    TInplaceEdit* editor = FGrid.InplaceEditor();
    // Without an editor nothing is replaced, though ReplaceFile still searches on.
    if (!editor || !editor->Handle())
        return;
    // The editor passes every change of its text on to the cell.
    if (FDialog.ReplaceMode()) {
        // Only the selected text goes through the regular-expression replace.
        editor->SetSelText(FRegexp.Replace(editor->SelText(), FDialog.ReplaceEdt->Text()));
        return;
    }
    std::wstring name =
        NumberedName(editor->Text(), FDialog.Serial(), FDialog.PositionCbx->ItemIndex());
    editor->SetText(name);
    // The caret goes to the end of the name, so a downward search continues past it.
    editor->SetSelStart(static_cast<int>(name.size()));
}

void TNameReplacer::FindFile() {
    if (SearchName()) {
        FShowStatus(L"");
        return;
    }
    ::MessageBeep(MB_ICONERROR);
    FShowStatus(ReplaceStr(IDS_NOT_FOUND) + L"\"" + FDialog.FindEdt->Text() + L"\"");
}

void TNameReplacer::ReplaceFile() {
    // The current selection is replaced first, and then the next match is selected.
    ReplaceName();
    FindFile();
}

void TNameReplacer::ReplaceAllFile() {
    PrepareSearch();
    std::vector<std::wstring> names(static_cast<size_t>(FGrid.RowCount()));
    for (int row = 0; row < FGrid.RowCount(); ++row)
        names[static_cast<size_t>(row)] = FGrid.Cells(KNameCol, row);
    // The Replace lambda refers to this local, which lives until ReplaceAllNames returns.
    const std::wstring replacement = FDialog.ReplaceEdt->Text();
    TReplaceAllOps ops{FDialog.Direction(),
                       !FDialog.ReplaceMode(),
                       FDialog.PositionCbx->ItemIndex(),
                       [this](const std::wstring& name) { return Matches(name); },
                       [this, &replacement](const std::wstring& selected) {
                           return FRegexp.Replace(selected, replacement);
                       },
                       [this] { return FDialog.Serial(); }};
    const TNameCursor start = Cursor();
    TNameCursor cursor = start;
    std::vector<int> changed;
    // The error is held so that the changed rows still reach the grid and redraw is restored
    // before it is rethrown.
    std::exception_ptr error;
    // The grid is painted once, when every name is in place.
    ::SendMessageW(FGrid.Handle(), WM_SETREDRAW, FALSE, 0);
    try {
        ReplaceAllNames(names, cursor, ops, changed);
    } catch (...) {
        error = std::current_exception();
    }
    for (int row : changed)
        FGrid.SetCells(KNameCol, row, names[static_cast<size_t>(row)]);
    ::SendMessageW(FGrid.Handle(), WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(FGrid.Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    // The grid's row and caret are touched only when something changed.
    if (!changed.empty() || !(cursor == start))
        Apply(cursor);
    if (error)
        std::rethrow_exception(error);
}
