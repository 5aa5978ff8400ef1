// The replace dialog driving a name grid with Ferrant's settings: layout, button states, find
// in both directions, replace, numbering and Replace All, with clicks and keys posted to the
// application's own loop.
#include "Application.h"
#include "Errors.h"
#include "Panel.h"
#include "ReplaceDialog.h"
#include "ReplaceNames.h"
#include "TestSupport.h"
#include "TextGrid.h"
#include "VBRegexp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A stand-in for Ferrant's main window: a "tree" on top and the name grid below it.
class THostForm : public TForm {
  public:
    // Its client area has the same 371 by 390 size as the one the demo grid is measured against.
    THostForm() : TForm({.Caption = L"Ferrant", .ClientWidth = 371, .ClientHeight = 390}) {}
    std::unique_ptr<TPanel> Tree;
    TTextGrid Grid;

  protected:
    // The panel stands at the top, from 26 to 245, and the grid below it, from 248 to 368, so the
    // dialog can be placed over the panel without covering the names.
    void CreateControls() override {
        Tree =
            std::make_unique<TPanel>(*this, TPanel::TArgs{.Top = 26, .Width = 371, .Height = 219});
        Grid.Create(Handle(), RECT{0, 248, 371, 368});
        Grid.SetFont(Font());
        Grid.SetColCount(2);
        Grid.SetFixedRows(0);
        Grid.SetDefaultColWidth(20);
        Grid.SetDefaultRowHeight(20);
        // With goAlwaysShowEditor the selected name cell always has an in-place editor, and the
        // fixture's selection helpers read it directly.
        Grid.SetOptions(goEditing | goAlwaysShowEditor);
        Grid.SetOptionsEx(0);
        Grid.SetColWidths(1, 340);
    }
};

// Each test gets a host with a name grid, a modeless replace dialog over its tree, and a replacer
// wired between them, all driven through the application's own message loop.
class ReplaceDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().SetMainForm(&FHost);
        FHost.Create();
        // The dialog is told whether the regular expression engine can be used, and it enables its
        // regexp check box only in that case.
        FDialog = std::make_unique<TReplaceDialog>(FRegexp.Usable());
        FDialog->Create();
        // The replacer reports through the callback, so FStatus holds the last message, such as
        // the not-found text the find tests compare.
        FReplacer = std::make_unique<TNameReplacer>(
            FHost.Grid, FRegexp, *FDialog, [this](const std::wstring& text) { FStatus = text; });
        FDialog->OnFind = [this] { FReplacer->FindFile(); };
        FDialog->OnReplace = [this] { FReplacer->ReplaceFile(); };
        FDialog->OnReplaceAll = [this] { FReplacer->ReplaceAllFile(); };
        // Stop writes a marker of its own, which lets the cancel test tell Stop apart from a plain
        // hide.
        FDialog->OnStop = [this] { FStatus = L"(target path)"; };
        // The dialog is placed over the tree panel; the placement test checks that its top matches
        // the panel's top.
        FDialog->SetPlaceOver(FHost.Tree->Handle());
        // Exceptions from handlers run inside the loop are collected in FErrors, so a bad pattern
        // shows up as entries there and the loop keeps running.
        Application().SetExceptionHandler(
            [this](std::exception_ptr error) { FErrors.push_back(ExceptionMessage(error)); });
        FHost.Show();
        FDialog->ShowModeless();
        // Pending messages are handled so that both windows are shown and laid out before any test
        // starts.
        Application().ProcessMessages();
    }
    void TearDown() override {
        // The handler is cleared first, so nothing raised while windows close is pushed into the
        // fixture's vector.
        Application().SetExceptionHandler(nullptr);
        FDialog.reset();
        Application().SetMainForm(nullptr);
        // The window goes before the grid object: destroying a grid object whose window is
        // still open after a search corrupts the heap (seen at the fixture's end).
        ::DestroyWindow(FHost.Handle());
    }

    // Fills column 1 with the names, selects the first name cell, and puts the caret at its start,
    // where the downward searches begin.
    void SetNames(const std::vector<std::wstring>& names) {
        FHost.Grid.SetRowCount(static_cast<int>(names.size()));
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            FHost.Grid.SetCells(1, i, names[static_cast<size_t>(i)]);
        FHost.Grid.SetCol(1);
        FHost.Grid.SetRow(0);
        Caret(0);
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < FHost.Grid.RowCount(); ++i)
            names.push_back(FHost.Grid.Cells(1, i));
        return names;
    }
    // This assumes the grid has an editor, which holds once a name cell is selected and messages
    // have been handled.
    TInplaceEdit& Editor() const { return *FHost.Grid.InplaceEditor(); }
    void Caret(int position) {
        // Pending messages from the cell change are handled first, so the caret is placed in the
        // editor that shows the selected name.
        Application().ProcessMessages();
        Editor().SetSelStart(position);
    }
    // Row, selection start and length, as the editor shows them.
    std::vector<int> Selection() const {
        return {FHost.Grid.Row(), Editor().SelStart(), Editor().SelLength()};
    }
    void Click(TWindow& control) {
        ::PostMessageW(control.Handle(), BM_CLICK, 0, 0);
        Application().ProcessMessages();
    }
    // Replaces the text of an edit as typing would: select all, then the characters.
    void Type(TCustomNumEdit& edit, const std::wstring& text) {
        edit.SelectAll();
        ::PostMessageW(edit.Handle(), WM_CHAR, VK_BACK, 1);
        for (wchar_t c : text)
            ::PostMessageW(edit.Handle(), WM_CHAR, c, 1);
        Application().ProcessMessages();
    }
    // Tests that search with regular expressions skip without the engine.
    bool NoRegexp() const { return !FRegexp.Usable(); }
    // A direction of 1 searches down and 0 searches up, as the upward tests pass it.
    void Find(const std::wstring& text, bool regexp = false, int direction = 1) {
        Type(*FDialog->FindEdt, text);
        FDialog->UsesRegexpChk->SetChecked(regexp);
        FDialog->DirectionGrp->SetItemIndex(direction);
    }
    void Sequence(int position, const std::wstring& order, const std::wstring& length) {
        // Sequence mode is chosen first because the position, order and length fields are disabled
        // in replace mode. Position 0 puts the number at the head of the name and 1 at the tail.
        Click(*FDialog->SequenceRdo);
        FDialog->PositionCbx->SetItemIndex(position);
        Type(*FDialog->OrderEdt, order);
        Type(*FDialog->LengthEdt, length);
    }

    // Declared first, the host is destroyed after every other member.
    THostForm FHost;
    TVBRegexp FRegexp;
    std::unique_ptr<TReplaceDialog> FDialog;
    std::unique_ptr<TNameReplacer> FReplacer;
    std::wstring FStatus;
    std::vector<std::wstring> FErrors;
};

// The window's screen rectangle is mapped into the parent's client coordinates; MapWindowPoints
// treats the RECT as its two corner points. Controls inside the mode panel are therefore measured
// from the panel.
RECT RectIn(HWND window, HWND parent) {
    RECT rect;
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

// Checks the client size, the caption and each control's place within its own parent, then the
// state the dialog starts in.
TEST_F(ReplaceDialogTest, EveryControlAtItsPlace) {
    TReplaceDialog& d = *FDialog;
    RECT client = d.ClientRect();
    EXPECT_EQ(371, client.right);
    EXPECT_EQ(170, client.bottom);
    EXPECT_EQ(L"置換", d.Text());
    struct TPlace {
        TWindow& Control;
        int Left, Top, Width, Height; // a width of 0 is not checked (labels fit their text)
        std::wstring Caption;
    } places[] = {
        {*d.FindLbl, 8, 12, 0, 0, L"検索(&N): "},
        {*d.FindEdt, 69, 8, 211, 21, L""},
        {*d.FindButton, 288, 8, 75, 25, L"検索(&F)"},
        {*d.ReplaceButton, 288, 41, 75, 25, L"置換(&R)"},
        {*d.ReplaceAllButton, 288, 74, 75, 25, L"すべて置換(&A)"},
        {*d.CancelButton, 288, 107, 75, 25, L"キャンセル"},
        {*d.ModePanel, 4, 33, 280, 58, L""},
        {*d.WholeWordChk, 8, 95, 170, 17, L"単語単位で探す(&W)"},
        {*d.MatchCaseChk, 8, 120, 170, 17, L"大文字と小文字を区別する(&C)"},
        {*d.UsesRegexpChk, 8, 145, 170, 17, L"正規表現を使用する(&E)"},
        {*d.DirectionGrp, 186, 95, 94, 67, L"検索方向"},
        // Inside the panel.
        {*d.ReplaceRdo, 4, 6, 61, 17, L"置換(&P): "},
        {*d.ReplaceEdt, 65, 6, 211, 21, L""},
        {*d.SequenceRdo, 4, 35, 61, 17, L"連番(&S): "},
        {*d.PositionCbx, 65, 33, 48, 0, L"先頭"},
        {*d.OrderLbl, 117, 37, 0, 0, L"順番(&O): "},
        {*d.OrderEdt, 164, 33, 32, 21, L"1"},
        {*d.LengthLbl, 200, 37, 0, 0, L"桁数(&L): "},
        {*d.LengthEdt, 244, 33, 32, 21, L"3"},
    };
    for (const auto& p : places) {
        RECT r = RectIn(p.Control.Handle(), ::GetParent(p.Control.Handle()));
        // The narrowed caption is used only to label a failure.
        std::string what(p.Caption.begin(), p.Caption.end());
        EXPECT_EQ(p.Left, r.left) << what;
        EXPECT_EQ(p.Top, r.top) << what;
        if (p.Width) {
            EXPECT_EQ(p.Width, r.right - r.left) << what;
        }
        if (p.Height) {
            EXPECT_EQ(p.Height, r.bottom - r.top) << what;
        }
        EXPECT_EQ(p.Caption, p.Control.Text()) << what;
    }
    // The dialog starts in replace mode, with the numbering fields disabled and the search going
    // down.
    EXPECT_TRUE(d.ReplaceRdo->Checked());
    EXPECT_FALSE(d.SequenceRdo->Checked());
    EXPECT_FALSE(d.PositionCbx->Enabled());
    EXPECT_FALSE(d.OrderEdt->Enabled());
    EXPECT_FALSE(d.LengthEdt->Enabled());
    EXPECT_EQ(1, d.Direction());
    EXPECT_EQ(FRegexp.Usable(), d.UsesRegexpChk->Enabled());
    EXPECT_FALSE(d.UsesRegexpChk->Checked());

    // A dialog built without the engine keeps its regexp check box disabled.
    TReplaceDialog without(false);
    without.Create();
    EXPECT_FALSE(without.UsesRegexpChk->Enabled());

    ::SaveScreenshot(d.Handle(), TestOutputDir() + L"\\ferrant-replace-dialog.bmp");
}

TEST_F(ReplaceDialogTest, ShownOverTheTreeCentredOnTheOwner) {
    RECT dialog, host, tree;
    ::GetWindowRect(FDialog->Handle(), &dialog);
    ::GetWindowRect(FHost.Handle(), &host);
    ::GetWindowRect(FHost.Tree->Handle(), &tree);
    EXPECT_EQ(tree.top, dialog.top);
    // The halves are compared within one pixel because integer division can round the two centres
    // apart by one.
    EXPECT_NEAR((host.left + host.right) / 2, (dialog.left + dialog.right) / 2, 1);
    EXPECT_TRUE(FDialog->Visible());
    EXPECT_TRUE(::IsWindowEnabled(FHost.Handle())) << "modeless";
}

// Find needs search text. Replace and Replace All also need replacement text in replace mode, or
// an order and length that both read as integers in sequence mode.
TEST_F(ReplaceDialogTest, ButtonStatesFollowTheFieldsAndTheMode) {
    TReplaceDialog& d = *FDialog;
    auto states = [&] {
        return std::vector<bool>{d.FindButton->Enabled(), d.ReplaceButton->Enabled(),
                                 d.ReplaceAllButton->Enabled()};
    };
    EXPECT_EQ((std::vector<bool>{false, false, false}), states());
    Type(*d.FindEdt, L"a");
    EXPECT_EQ((std::vector<bool>{true, false, false}), states()) << "no replacement";
    Type(*d.ReplaceEdt, L"b");
    EXPECT_EQ((std::vector<bool>{true, true, true}), states());
    Type(*d.ReplaceEdt, L"");
    EXPECT_EQ((std::vector<bool>{true, false, false}), states());

    Click(*d.SequenceRdo);
    EXPECT_TRUE(d.SequenceRdo->Checked());
    EXPECT_FALSE(d.ReplaceRdo->Checked());
    EXPECT_FALSE(d.ReplaceEdt->Enabled());
    EXPECT_TRUE(d.PositionCbx->Enabled() && d.OrderEdt->Enabled() && d.LengthEdt->Enabled());
    // Switching mode does not recompute the buttons; only the next edit does.
    EXPECT_EQ((std::vector<bool>{true, false, false}), states()) << "kept until the next edit";
    Type(*d.OrderEdt, L"5");
    EXPECT_EQ((std::vector<bool>{true, true, true}), states());
    Type(*d.LengthEdt, L"1-");
    EXPECT_EQ((std::vector<bool>{true, false, false}), states()) << "1- is no integer";
    Type(*d.LengthEdt, L"x");
    EXPECT_EQ(L"", d.LengthEdt->Text()) << "letters are refused";
    Type(*d.LengthEdt, L"2");
    Type(*d.FindEdt, L"");
    EXPECT_EQ((std::vector<bool>{false, false, false}), states());

    Click(*d.ReplaceRdo);
    EXPECT_TRUE(d.ReplaceEdt->Enabled());
    EXPECT_FALSE(d.OrderEdt->Enabled());
}

// Escape in the find field hides the dialog and calls OnStop. The close box only hides it: Stop is
// not called, the window stays, and the typed text is kept.
TEST_F(ReplaceDialogTest, CancelStopsAndHidesTheCloseBoxOnlyHides) {
    Type(*FDialog->FindEdt, L"kept");
    ::PostMessageW(FDialog->FindEdt->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    Application().ProcessMessages();
    EXPECT_FALSE(FDialog->Visible());
    EXPECT_EQ(L"(target path)", FStatus);

    FStatus.clear();
    FDialog->ShowModeless();
    ::PostMessageW(FDialog->Handle(), WM_CLOSE, 0, 0);
    Application().ProcessMessages();
    EXPECT_FALSE(FDialog->Visible());
    EXPECT_TRUE(FStatus.empty()) << "no FindStop";
    EXPECT_NE(nullptr, FDialog->Handle());
    EXPECT_EQ(L"kept", FDialog->FindEdt->Text());
}

// With the caret at 2 in "cat and cat", the search starts after the first "cat" and selects the
// one at 8. The next find skips "dog" and takes "a cat" at 2. Once nothing is left, the selection
// stays and the status names the text in quotes.
TEST_F(ReplaceDialogTest, FindsDownwardsThenReportsNotFound) {
    SetNames({L"cat and cat", L"dog", L"a cat"});
    Caret(2);
    Find(L"cat");
    ::PostMessageW(FDialog->FindEdt->Handle(), WM_KEYDOWN, VK_RETURN, 1); // the default button
    Application().ProcessMessages();
    EXPECT_EQ((std::vector<int>{0, 8, 3}), Selection());
    EXPECT_EQ(L"", FStatus);
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{2, 2, 3}), Selection());
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{2, 2, 3}), Selection()) << "the selection stays";
    EXPECT_EQ(L"テキストが見つかりません: \"cat\"", FStatus);
    EXPECT_EQ(L"cat", Editor().SelText());
}

// Going up starts before the selection, at 0 in row 2, then runs from each earlier row's end: "cat
// cat" gives 4, then 0. With case matched, "CAT" is absent, so the collapsed caret at 7 stays.
TEST_F(ReplaceDialogTest, FindsUpwardsFromTheSelectionThenFromRowEnds) {
    SetNames({L"cat cat", L"dog", L"cat and cat"});
    FHost.Grid.SetRow(2);
    Application().ProcessMessages();
    Editor().SetSelStart(8);
    Editor().SetSelLength(3);
    Find(L"CAT", false, 0); // case ignored
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{2, 0, 3}), Selection());
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{0, 4, 3}), Selection());
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{0, 0, 3}), Selection());
    FDialog->MatchCaseChk->SetChecked(true);
    Editor().SetSelStart(7);
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{0, 7, 0}), Selection()) << "CAT with case is not there";
    EXPECT_EQ(L"テキストが見つかりません: \"CAT\"", FStatus);
}

// Without regexp, a whole word must have a space on each side and is selected with those spaces,
// so the "b" at the start and end of a name are never found. With regexp, a word boundary is
// enough: row 0 at 0, then row 1 at 5, skipping "bc".
TEST_F(ReplaceDialogTest, WholeWordsWithAndWithoutRegexp) {
    if (NoRegexp())
        GTEST_SKIP() << "VBScript.RegExp cannot be created here";
    SetNames({L"b at start", L"a b c", L"end b"});
    Find(L"b");
    FDialog->WholeWordChk->SetChecked(true);
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{1, 1, 3}), Selection());
    EXPECT_EQ(L" b ", Editor().SelText()) << "the spaces are selected with the word";
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{1, 1, 3}), Selection()) << "not at the start or end of a name";

    SetNames({L"b at start", L"a bc b"});
    Find(L"b", true);
    FDialog->WholeWordChk->SetChecked(true);
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < 3; ++i) {
        Click(*FDialog->FindButton);
        seen.push_back(Selection());
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 1}, {1, 5, 1}, {1, 5, 1}}), seen);
}

// The replacement applies only to the selected match, with $1 taking the group: "cat" becomes
// "dag". The next match, at 4 in the same row, is then selected.
TEST_F(ReplaceDialogTest, ReplaceChangesTheSelectionOnlyThenFindsTheNext) {
    if (NoRegexp())
        GTEST_SKIP() << "VBScript.RegExp cannot be created here";
    SetNames({L"cat cat", L"cat"});
    Find(L"c(a)t", true);
    Type(*FDialog->ReplaceEdt, L"d$1g");
    Click(*FDialog->FindButton);
    Click(*FDialog->ReplaceButton);
    EXPECT_EQ((std::vector<std::wstring>{L"dag cat", L"cat"}), Names());
    EXPECT_EQ((std::vector<int>{0, 4, 3}), Selection());

    // Anchors refer to the selection: "^" matches at its start, wherever it stands.
    SetNames({L"cat cat", L"cat"});
    Find(L"^c", true);
    Type(*FDialog->ReplaceEdt, L"b");
    Click(*FDialog->FindButton);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), Selection());
    Editor().SetSelStart(4);
    Editor().SetSelLength(3);
    Click(*FDialog->ReplaceButton);
    EXPECT_EQ((std::vector<std::wstring>{L"cat bat", L"cat"}), Names());
    EXPECT_EQ((std::vector<int>{1, 0, 1}), Selection()) << "the next match, in row 1";
}

// The bad pattern raises once for Find and once for Replace All, and the name and the collapsed
// caret stay as they were.
TEST_F(ReplaceDialogTest, MalformedRegexpShowsTheEnginesMessageAndChangesNothing) {
    if (NoRegexp())
        GTEST_SKIP() << "VBScript.RegExp cannot be created here";
    SetNames({L"a(b"});
    Find(L"(b", true);
    Type(*FDialog->ReplaceEdt, L"x");
    Click(*FDialog->FindButton);
    Click(*FDialog->ReplaceAllButton);
    ASSERT_EQ(2u, FErrors.size());
    EXPECT_FALSE(FErrors[0].empty());
    EXPECT_EQ((std::vector<std::wstring>{L"a(b"}), Names());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Selection());
}

// The head number is put before the whole name, wherever the match is. The tail number goes before
// the last dot, or at the end when there is none. The order field rises by one for each number
// used.
TEST_F(ReplaceDialogTest, NumberingAtHeadAndTail) {
    SetNames({L"photo.jpg", L"archive.tar.gz", L"README"});
    Find(L".");
    Sequence(0, L"1", L"3");
    Click(*FDialog->FindButton);
    Click(*FDialog->ReplaceButton);
    EXPECT_EQ(L"001photo.jpg", FHost.Grid.Cells(1, 0));
    EXPECT_EQ((std::vector<int>{1, 7, 1}), Selection()) << "Replace finds the next match";
    FDialog->PositionCbx->SetItemIndex(1);
    Click(*FDialog->ReplaceButton);
    EXPECT_EQ(L"archive.tar002.gz", FHost.Grid.Cells(1, 1));
    EXPECT_EQ(L"3", FDialog->OrderEdt->Text());

    Type(*FDialog->FindEdt, L"READ");
    Click(*FDialog->FindButton);
    Click(*FDialog->ReplaceButton);
    EXPECT_EQ(L"README003", FHost.Grid.Cells(1, 2)) << "no dot: the number at the end";
    EXPECT_EQ(9, Editor().SelStart());

    struct TCase {
        std::wstring Order, Length, Expected;
    } cases[] = {
        {L"7", L"1", L"7"}, {L"123", L"2", L"123"}, {L"-5", L"3", L"0-5"}, {L"7", L"-3", L"700"}};
    // Serial pads with zeros to the length, counting the minus sign: -5 with length 3 gives "0-5".
    // It never cuts a longer number. A negative length pads on the right: 7 with -3 gives "700".
    for (const auto& c : cases) {
        Type(*FDialog->OrderEdt, c.Order);
        Type(*FDialog->LengthEdt, c.Length);
        EXPECT_EQ(c.Expected, FDialog->Serial());
    }
    // Each Serial call used one number, but every case typed its order afresh, so only the last
    // call's step from 7 to 8 remains.
    EXPECT_EQ(L"8", FDialog->OrderEdt->Text());
}

// Row 3 contains "photo" twice but is numbered once. Rows are taken in order, so the order field
// ends at 3, and the caret ends at 18, the length of the last changed name.
TEST_F(ReplaceDialogTest, ReplaceAllNumbersEachMatchingRowOnceInRowOrder) {
    SetNames({L"a.jpg", L"photo.jpg", L"doc.txt", L"photo_photo.png"});
    Find(L"photo");
    Sequence(0, L"1", L"3");
    Click(*FDialog->ReplaceAllButton);
    EXPECT_EQ(
        (std::vector<std::wstring>{L"a.jpg", L"001photo.jpg", L"doc.txt", L"002photo_photo.png"}),
        Names());
    EXPECT_EQ(L"3", FDialog->OrderEdt->Text());
    EXPECT_EQ((std::vector<int>{3, 18, 0}), Selection());
    EXPECT_TRUE(FErrors.empty());
}

// Going up from the end of row 2, that row gets 01 and row 0 gets 02, each at the tail before the
// extension. The caret ends at 11, the end of "photo02.jpg".
TEST_F(ReplaceDialogTest, ReplaceAllEndsWhereTheStepwiseLoopWouldNot) {
    SetNames({L"photo.jpg", L"x", L"photo.png"});
    FHost.Grid.SetRow(2);
    Caret(9);
    Find(L"photo", false, 0);
    Sequence(1, L"1", L"2");
    Click(*FDialog->ReplaceAllButton);
    EXPECT_EQ((std::vector<std::wstring>{L"photo02.jpg", L"x", L"photo01.png"}), Names());
    EXPECT_EQ((std::vector<int>{0, 11, 0}), Selection());

    // Replace mode is restored, since the first half left the dialog numbering.
    Click(*FDialog->ReplaceRdo);
    SetNames({L"aa", L"b"});
    Find(L"a", false, 1);
    Type(*FDialog->ReplaceEdt, L"aa");
    Click(*FDialog->ReplaceAllButton);
    // Each of the two original "a" characters is replaced once, giving four, and the caret ends at
    // 4, the end of the changed name.
    EXPECT_EQ((std::vector<std::wstring>{L"aaaa", L"b"}), Names());
    EXPECT_EQ((std::vector<int>{0, 4, 0}), Selection());

    EXPECT_TRUE(FErrors.empty());
}
