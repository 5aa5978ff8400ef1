// The history combo box: history rules, its string enumerator, list width, text tip, shell
// suggestions and the keys Enter and Escape while they show; the file-system suggestion source.
#include "AfCombo.h"
#include "Application.h"
#include "Button.h"
#include "Form.h"
#include "InputSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

using Microsoft::WRL::ComPtr;

namespace {

using TStrings = std::vector<std::wstring>;

// True when the enumerator also answers to IACList, the interface through which shell
// auto-complete asks a list to expand the typed text.
bool OffersACList(IEnumString* source) {
    ComPtr<IACList> list;
    return SUCCEEDED(
        source->QueryInterface(IID_IACList, reinterpret_cast<void**>(list.GetAddressOf())));
}

// A form with one history box and a default and a cancel button; each button click is logged in
// Events, so a test can see whether Enter or Escape reached a button.
class TComboForm : public TForm {
  public:
    explicit TComboForm(TComboBoxAf::TArgs args)
        : TForm({.Caption = L"履歴", .ClientWidth = 400, .ClientHeight = 120}),
          FComboArgs(std::move(args)) {}
    std::unique_ptr<TComboBoxAf> Box;
    std::unique_ptr<TButton> OK, Cancel;
    TStrings Events;

  protected:
    void CreateControls() override {
        // The place is set here, so each test's args carry only options; the width 290 is the box
        // width that the list width test expects.
        FComboArgs.Left = 8, FComboArgs.Top = 8, FComboArgs.Width = 290;
        Box = std::make_unique<TComboBoxAf>(*this, FComboArgs);
        OK = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = L"実行",
                                  .Left = 230,
                                  .Top = 80,
                                  .Default = true,
                                  .OnClick = [this](TButton&) { Events.push_back(L"ok"); }});
        Cancel = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = L"キャンセル",
                                  .Left = 310,
                                  .Top = 80,
                                  .Cancel = true,
                                  .OnClick = [this](TButton&) { Events.push_back(L"cancel"); }});
    }
    // Enter and Escape go to the default and cancel buttons before the form's own handling; when
    // HandleDialogButtons takes a message, its result is returned as is.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
            return result;
        return TForm::WndProc(message, wParam, lParam);
    }

  private:
    TComboBoxAf::TArgs FComboArgs;
};

// Creates the window before returning, so the box and buttons already exist.
std::unique_ptr<TComboForm> MakeForm(TComboBoxAf::TArgs args = {}) {
    auto form = std::make_unique<TComboForm>(std::move(args));
    form->Create();
    return form;
}

// Pushes the values so that the first ends on top.
void Fill(TComboBoxAf& box, const TStrings& newestFirst) {
    // Each push goes on top, so pushing in reverse leaves the first value on top: {a, b} pushes b,
    // then a, which gives a, b.
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        box.PushHistory(*it);
}

// Before and After list the history newest first; MaxCount 0 means no limit; Found is what
// PushHistory returns, the value's old index, or -1 for a new value.
struct THistoryCase {
    const char* Name;
    TStrings Before;
    int MaxCount;
    std::wstring Value;
    int Found;
    TStrings After;
};
// Google Test prints a case through this, so failure messages name the case instead of dumping its
// bytes.
void PrintTo(const THistoryCase& c, std::ostream* os) {
    *os << c.Name;
}

class HistoryPush : public testing::TestWithParam<THistoryCase> {};

TEST_P(HistoryPush, PutsTheValueOnTopAndInTheBox) {
    const THistoryCase& c = GetParam();
    auto form = MakeForm({.MaxCount = c.MaxCount});
    TComboBoxAf& box = *form->Box;
    Fill(box, c.Before);
    ASSERT_EQ(box.Items(), c.Before);
    // In FoundAtThreeMovesUp, d stands at index 3 of a..e, so 3 comes back and d moves to the top
    // ahead of a, b, c.
    EXPECT_EQ(box.PushHistory(c.Value), c.Found);
    EXPECT_EQ(box.Items(), c.After);
    // The box holds exactly the pushed text, also where the stored item differs in case.
    EXPECT_EQ(box.Text(), c.Value);
    EXPECT_EQ(box.ItemIndex(), 0);
    // Worked out without the window, the same pushes give the same list.
    TStrings pushes(c.Before.rbegin(), c.Before.rend());
    pushes.push_back(c.Value);
    EXPECT_EQ(PushedHistory(pushes, c.MaxCount), c.After);
}

TEST(HistoryCombo, PushedHistoryAgreesWithTheBoxOnLongMixedSequences) {
    // The words mix case pairs, full-width letter pairs and the empty string, so the list and the
    // box must agree on every case-insensitive match and on empty items.
    const TStrings words{L"a", L"A", L"b", L"B", L"c", L"", L"日本", L"ｄ", L"Ｄ", L"e", L"f"};
    // 0 means no limit, as in the NoLimit case.
    for (int maxCount : {3, 8, 0}) {
        auto form = MakeForm({.MaxCount = maxCount});
        TStrings pushes;
        unsigned seed = 12345;
        for (int i = 0; i < 300; ++i) {
            // A fixed linear congruential step makes the same 300 pushes on every run; the bits
            // above the lowest 16 pick the word.
            seed = seed * 1103515245 + 12345;
            pushes.push_back(words[(seed >> 16) % words.size()]);
            form->Box->PushHistory(pushes.back());
        }
        EXPECT_EQ(PushedHistory(pushes, maxCount), form->Box->Items()) << maxCount;
    }
}

const TStrings KEight{L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"};

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryPush,
    testing::Values(
        THistoryCase{"New", {L"a", L"b"}, 8, L"x", -1, {L"x", L"a", L"b"}},
        THistoryCase{"FoundAtThreeMovesUp",
                     {L"a", L"b", L"c", L"d", L"e"},
                     8,
                     L"d",
                     3,
                     {L"d", L"a", L"b", L"c", L"e"}},
        THistoryCase{"TopAgain", {L"a", L"b", L"c"}, 8, L"a", 0, {L"a", L"b", L"c"}},
        THistoryCase{"NinthDropsTheOldest",
                     KEight,
                     8,
                     L"i",
                     -1,
                     {L"i", L"a", L"b", L"c", L"d", L"e", L"f", L"g"}},
        THistoryCase{
            "NoLimit", KEight, 0, L"i", -1, {L"i", L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}},
        THistoryCase{
            "CaseOnlyKeepsTheStoredItem", {L"x", L"-A", L"y"}, 8, L"-a", 1, {L"-A", L"x", L"y"}},
        THistoryCase{"CaseOnlyOnTop", {L"-A", L"y"}, 8, L"-a", 0, {L"-A", L"y"}},
        THistoryCase{"EmptyIsAnItem", {L"a"}, 8, L"", -1, {L"", L"a"}},
        THistoryCase{"EmptyMovesUp", {L"a", L"", L"b"}, 8, L"", 1, {L"", L"a", L"b"}},
        THistoryCase{"Japanese", {L"ａ", L"日本"}, 8, L"Ａ", 0, {L"ａ", L"日本"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// UpdateHistory pushes the current text and reports false only when that text was already on top.
TEST(HistoryCombo, UpdateHistoryReportsWhetherTheListChanged) {
    auto form = MakeForm();
    TComboBoxAf& box = *form->Box;
    Fill(box, {L"a", L"b"});
    box.SetText(L"a");
    EXPECT_FALSE(box.UpdateHistory());
    box.SetText(L"b");
    EXPECT_TRUE(box.UpdateHistory());
    EXPECT_EQ(box.Items(), (TStrings{L"b", L"a"}));
    box.SetText(L"new");
    EXPECT_TRUE(box.UpdateHistory());
    EXPECT_EQ(box.Items(), (TStrings{L"new", L"b", L"a"}));
}

// SetMaxCount trims at once, dropping from the old end: the eight become a, b, c.
TEST(HistoryCombo, LoweringMaxCountTrimsAtOnce) {
    auto form = MakeForm();
    TComboBoxAf& box = *form->Box;
    Fill(box, KEight);
    box.SetMaxCount(3);
    EXPECT_EQ(box.Items(), (TStrings{L"a", L"b", L"c"}));
}

// Hands out every string the enumerator gives for one Next call.
struct TFetch {
    HRESULT Result;
    TStrings Strings;
};
// IEnumString hands each string's memory to the caller, so each one is copied and then freed with
// CoTaskMemFree.
TFetch Next(IEnumString* e, ULONG count) {
    std::vector<LPOLESTR> slots(count, nullptr);
    ULONG fetched = 12345;
    // Result keeps Next's HRESULT: S_OK when all that were asked came back, S_FALSE when fewer
    // did.
    TFetch f{e->Next(count, slots.data(), &fetched), {}};
    for (ULONG i = 0; i < fetched; ++i) {
        f.Strings.emplace_back(slots[i]);
        ::CoTaskMemFree(slots[i]);
    }
    return f;
}

TEST(StringsEnumerator, NextSkipResetAndCloneOverTheLiveList) {
    // The list is shared through shared_ptr, so the enumerator reads it live and sees later
    // changes.
    auto items = std::make_shared<TSharedStrings>();
    for (const wchar_t* s : {L"one", L"二", L"three", L"four"})
        items->Insert(items->Count(), s);
    ComPtr<IEnumString> e;
    // Attach takes over the raw pointer without an AddRef of its own.
    e.Attach(new TStringsEnumerator(items));
    TFetch first = Next(e.Get(), 1);
    EXPECT_EQ(first.Result, S_OK);
    EXPECT_EQ(first.Strings, TStrings{L"one"});
    // Five asked, three left.
    TFetch rest = Next(e.Get(), 5);
    EXPECT_EQ(rest.Result, S_FALSE);
    EXPECT_EQ(rest.Strings, (TStrings{L"二", L"three", L"four"}));
    EXPECT_EQ(Next(e.Get(), 1).Result, S_FALSE);

    ASSERT_EQ(e->Reset(), S_OK);
    // Moves to index 2; the clone starts from the same place, so it yields "three".
    EXPECT_EQ(e->Skip(2), S_OK);
    ComPtr<IEnumString> clone;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(Next(clone.Get(), 1).Strings, TStrings{L"three"});
    // Skipping past the end starts over.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(Next(e.Get(), 1).Strings, TStrings{L"one"});
    // Later changes of the list show.
    items->Erase(1);
    items->Insert(0, L"zero");
    ASSERT_EQ(e->Reset(), S_OK);
    // After "二" is erased and "zero" is put in front, nine asked yield the four that are left.
    EXPECT_EQ(Next(e.Get(), 9).Strings, (TStrings{L"zero", L"one", L"three", L"four"}));
}

TEST(StringsEnumerator, FollowsTheBoxItems) {
    auto form = MakeForm({.AutoCompleteOptions = acoAutoSuggest});
    TComboBoxAf& box = *form->Box;
    IEnumString* source = box.StrEnum();
    // StrEnum is null when the shell's auto-complete object could not be made.
    if (!source)
        GTEST_SKIP() << "the shell's auto-complete object is not available";
    Fill(box, {L"c", L"b", L"a"});
    // Fill gives c, b, a; deleting index 1 drops b, and AddItem appends z, which gives c, a, z.
    box.DeleteItem(1);
    box.AddItem(L"z");
    source->Reset();
    EXPECT_EQ(Next(source, 10).Strings, (TStrings{L"c", L"a", L"z"}));
    box.ClearItems();
    source->Reset();
    EXPECT_TRUE(Next(source, 10).Strings.empty());
}

// The pixel width of the text in the window's own font; the DC's old object is put back before the
// DC is released.
int MeasureText(HWND window, const std::wstring& text) {
    HDC dc = ::GetDC(window);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx;
}

// Opens and closes the list as the user does; gives the list's width while it was open.
int OpenedWidth(TComboBoxAf& box) {
    ::SendMessageW(box.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    // The width is read while the list is open, the state these tests are about.
    int width = static_cast<int>(::SendMessageW(box.Handle(), CB_GETDROPPEDWIDTH, 0, 0));
    ::SendMessageW(box.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    return width;
}

TEST(HistoryCombo, DropDownWidthFitsTheWidestItem) {
    // -1 asks for a list as wide as its widest item.
    auto form = MakeForm({.DropDownWidth = -1});
    form->Show();
    TComboBoxAf& box = *form->Box;
    Fill(box, {L"short", L"x"});
    // Fixed widths first: Wine keeps a list at least as wide as it last was.
    box.SetDropDownWidth(400);
    EXPECT_EQ(OpenedWidth(box), 400);
    box.SetDropDownWidth(0);
    // 0 gives the box's own width, 290.
    EXPECT_EQ(OpenedWidth(box), 290);
    box.SetDropDownWidth(-1);
    // Both items are narrower than the box, so a fitted list keeps the box width, 290.
    EXPECT_EQ(OpenedWidth(box), 290);
    std::wstring wide;
    // W is added until the text is at least 500 pixels wide, well past the 290 of the box, so only
    // fitting can explain the width.
    while (MeasureText(box.Handle(), wide) < 500)
        wide += L'W';
    box.PushHistory(wide);
    // Fitted width = text width + 24 pixels.
    EXPECT_EQ(OpenedWidth(box), MeasureText(box.Handle(), wide) + 24);
}

TEST(HistoryCombo, OpeningTheListTrimsToMaxCount) {
    auto form = MakeForm({.MaxCount = 0});
    form->Show();
    TComboBoxAf& box = *form->Box;
    Fill(box, KEight);
    // The limit is kept by its writer; items added past it are cut when the list opens.
    box.SetMaxCount(8);
    box.AddItem(L"extra");
    OpenedWidth(box);
    EXPECT_EQ(box.Items(), KEight);
}

TEST(HistoryCombo, TextTipShowsTheFullTextOnlyWhenItDoesNotFit) {
    auto form = MakeForm({.TextTip = true});
    TComboBoxAf& box = *form->Box;
    box.SetText(L"C:\\短い");
    // The short text fits the edit, so there is no tip text.
    EXPECT_EQ(box.HintText(), L"");
    std::wstring longText = L"C:\\" + std::wstring(80, L'長') + L"\\file.txt";
    box.SetText(longText);
    EXPECT_EQ(box.HintText(), longText);
    box.SetTextTip(false);
    EXPECT_EQ(box.HintText(), L"");
}

// The box's tool tip is made when the mouse first moves over it, and then shows the text that
// does not fit.
TEST(HistoryCombo, TextTipIsMadeAtTheFirstMouseMoveOverTheBox) {
    auto form = MakeForm({.TextTip = true});
    TComboBoxAf& box = *form->Box;
    std::wstring longText = L"C:\\" + std::wstring(80, L'長') + L"\\file.txt";
    box.SetText(longText);
    // Searches the top-level windows for a tool tip owned by the box's top-level window.
    auto tipOfBox = [&] {
        HWND found = nullptr;
        for (HWND window = ::GetTopWindow(nullptr); window && !found;
             window = ::GetWindow(window, GW_HWNDNEXT)) {
            wchar_t className[64] = L"";
            ::GetClassNameW(window, className, 64);
            if (std::wstring(className) == TOOLTIPS_CLASSW &&
                ::GetWindow(window, GW_OWNER) == ::GetAncestor(box.Handle(), GA_ROOT))
                found = window;
        }
        return found;
    };
    EXPECT_EQ(tipOfBox(), nullptr);
    ::SendMessageW(box.EditHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    HWND tip = tipOfBox();
    ASSERT_TRUE(tip);
    // The tip holds two tools; the one keyed by the edit's handle, asked below, gives the full
    // text.
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    wchar_t text[512] = L"";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = box.Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(box.EditHandle());
    tool.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::wstring(text), longText);
}

TEST(HistoryCombo, SetTextEventAndChangingTheSourceKeepsItemsAndText) {
    int setTexts = 0;
    auto form = MakeForm(
        {.AutoCompleteOptions = acoAutoSuggest, .OnSetText = [&](TComboBoxAf&) { ++setTexts; }});
    TComboBoxAf& box = *form->Box;
    Fill(box, {L"a", L"b"});
    box.SetText(L"typed");
    EXPECT_GT(setTexts, 0);
    HWND before = box.Handle();
    // A new source re-creates the window: the old handle is destroyed, and items and text carry
    // over.
    box.SetAutoCompleteSource(acsISF);
    EXPECT_NE(box.Handle(), before);
    EXPECT_FALSE(::IsWindow(before));
    EXPECT_EQ(box.Items(), (TStrings{L"a", L"b"}));
    EXPECT_EQ(box.Text(), L"typed");
    // The new source is a namespace list (the shell's, or ours where it yields nothing).
    if (box.StrEnum()) {
        EXPECT_TRUE(OffersACList(box.StrEnum()));
    }
}

// The list's own type-ahead (AutoComplete) and the shell options exclude each other: setting
// options turns AutoComplete off, and turning it on clears the options to 0. SetAutoDropDown
// touches neither.
TEST(HistoryCombo, OptionsTurnTheListsOwnTypeAheadOff) {
    auto form = MakeForm({.AutoComplete = true});
    TComboBoxAf& box = *form->Box;
    EXPECT_TRUE(box.AutoComplete());
    box.SetAutoCompleteOptions(acoAutoSuggest);
    EXPECT_FALSE(box.AutoComplete());
    box.SetAutoComplete(true);
    EXPECT_EQ(box.AutoCompleteOptions(), 0u);
    box.SetAutoCompleteOptions(acoAutoAppend | acoUseTab);
    box.SetAutoDropDown(true);
    EXPECT_EQ(box.AutoCompleteOptions(), static_cast<unsigned>(acoAutoAppend | acoUseTab));
}

TEST(HistoryCombo, TypeAheadCompletesFromTheItems) {
    auto form = MakeForm({.AutoComplete = true});
    TComboBoxAf& box = *form->Box;
    Fill(box, {L"notepad", L"Ostrel"});
    HWND edit = box.EditHandle();
    box.SetText(L"");
    // "os" matches "Ostrel" without regard to case; the completed part, characters 2 to 6, is left
    // selected, so further typing replaces it.
    TypeText(L"os", edit);
    EXPECT_EQ(box.Text(), L"Ostrel");
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 6u);
}

// A folder with two subfolders and a file that share a prefix, and a hidden folder.
struct TSuggestFolder {
    TTempDir Dir;
    TSuggestFolder() {
        Dir.MakeDir(L"alpha");
        Dir.MakeDir(L"alps");
        Dir.WriteFile(L"alpine.txt", "x");
        ::SetFileAttributesW(Dir.MakeDir(L"alhidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
};

// Enumeration order is not fixed, so results are compared sorted.
TStrings Sorted(TStrings strings) {
    std::sort(strings.begin(), strings.end());
    return strings;
}

TEST(FileSystemEnumerator, ListsTheTypedFolderByTheListOptions) {
    TSuggestFolder folder;
    // Reads the shell's show-all-objects setting (FALSE asks to read); the hidden folder is
    // expected only when that setting shows hidden items.
    SHELLSTATEW shown{};
    ::SHGetSetSettings(&shown, SSF_SHOWALLOBJECTS, FALSE);
    std::wstring prefix = folder.Dir.Path() + L"\\";
    ComPtr<TFileSystemEnumerator> e;
    e.Attach(new TFileSystemEnumerator);
    TStrings dirs{prefix + L"alpha", prefix + L"alps"};
    if (shown.fShowAllObjects)
        dirs.push_back(prefix + L"alhidden");

    // Directories only, as full paths under the typed folder.
    e->SetOptions(ACLO_FILESYSDIRS);
    ASSERT_EQ(e->Expand((prefix + L"al").c_str()), S_OK);
    EXPECT_EQ(Sorted(Next(e.Get(), 100).Strings), Sorted(dirs));

    // ACLO_FILESYSONLY adds files, so alpine.txt joins; Reset lists the same expanded folder
    // again.
    e->SetOptions(ACLO_FILESYSONLY);
    ASSERT_EQ(e->Reset(), S_OK);
    TStrings all = dirs;
    all.push_back(prefix + L"alpine.txt");
    EXPECT_EQ(Sorted(Next(e.Get(), 100).Strings), Sorted(all));

    // Text without a folder: the working folder's entries, by name, with ACLO_CURRENTDIR.
    e->SetDirectory(folder.Dir.Path().c_str());
    // Empty text has no folder part, so ACLO_CURRENTDIR lists the working folder by bare names.
    e->Expand(L"");
    e->SetOptions(ACLO_CURRENTDIR | ACLO_FILESYSDIRS);
    e->Reset();
    TStrings names{L"alpha", L"alps"};
    if (shown.fShowAllObjects)
        names.push_back(L"alhidden");
    EXPECT_EQ(Sorted(Next(e.Get(), 100).Strings), Sorted(names));
    // Relative folders are read below the working folder.
    e->Expand(L"alpha\\");
    EXPECT_TRUE(Next(e.Get(), 100).Strings.empty());
    // A folder that does not exist gives S_FALSE and nothing else.
    e->Expand(L"C:\\no such folder\\");
    EXPECT_EQ(Next(e.Get(), 1).Result, S_FALSE);
}

// Skips when the shell object is missing, or when the edit cannot get the keyboard, since the
// suggestion list depends on both.
class Suggestions : public testing::Test {
  protected:
    void SetUp() override {
        Form = MakeForm({.AutoCompleteOptions = acoAutoSuggest,
                         .AutoCompleteSource = acsISF,
                         .AutoCompleteListOptions = acloFileSysDirs});
        if (!Form->Box->StrEnum())
            GTEST_SKIP() << "the shell's auto-complete object is not available";
        Form->Show();
        ::SetForegroundWindow(Form->Handle());
        ::SetFocus(Form->Box->EditHandle());
        if (::GetFocus() != Form->Box->EditHandle())
            GTEST_SKIP() << "the box did not get the keyboard on this display";
    }
    // Types the text into the box through the loop, as keys arrive; true when the suggestion
    // list appeared.
    bool TypeAndWaitForSuggestions(const std::wstring& text) {
        HWND edit = Form->Box->EditHandle();
        for (wchar_t c : text)
            ::PostMessageW(edit, WM_CHAR, c, 1);
        // The characters are posted so the edit gets them as the loop delivers them; RunUntil
        // waits, with a limit of 5000, for the suggestion list.
        return Application().RunUntil([&] { return Form->Box->SuggestDropedDown(); }, 5000);
    }
    void PressThroughTheLoop(UINT key) {
        HWND edit = Form->Box->EditHandle();
        ::PostMessageW(edit, WM_KEYDOWN, key, 1);
        ::PostMessageW(edit, WM_KEYUP, key, 0xC0000001);
        Application().ProcessMessages();
    }
    TSuggestFolder Folder;
    std::unique_ptr<TComboForm> Form;
};

TEST_F(Suggestions, AppearForATypedFolderPrefix) {
    std::wstring prefix = Folder.Dir.Path() + L"\\";
    ASSERT_TRUE(TypeAndWaitForSuggestions(prefix + L"alp"));
    // Walking the list with the arrow key puts each suggestion into the box: folders only,
    // those that continue the typed text.
    TStrings shown;
    for (int i = 0; i < 2; ++i) {
        ::SendMessageW(Form->Box->EditHandle(), WM_KEYDOWN, VK_DOWN, 1);
        shown.push_back(Form->Box->Text());
    }
    // alpine.txt is a file and acloFileSysDirs lists folders only, so just the two folders show.
    EXPECT_EQ(Sorted(shown), (TStrings{prefix + L"alpha", prefix + L"alps"}));
}

TEST_F(Suggestions, EnterAndEscapeCloseTheListInsteadOfPressingTheButtons) {
    ASSERT_TRUE(TypeAndWaitForSuggestions(Folder.Dir.Path() + L"\\alp"));
    // While suggestions show, the edit asks for all keys, so the dialog handling does not take
    // Enter or Escape for the buttons.
    EXPECT_TRUE(::SendMessageW(Form->Box->EditHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    PressThroughTheLoop(VK_ESCAPE);
    EXPECT_FALSE(Form->Box->SuggestDropedDown());
    // The text still ends in "alp"; "h" makes "alph", which matches alpha and opens the list
    // again.
    ASSERT_TRUE(TypeAndWaitForSuggestions(L"h"));
    PressThroughTheLoop(VK_RETURN);
    EXPECT_FALSE(Form->Box->SuggestDropedDown());
    // Neither button ran, though both Escape and Enter were pressed.
    EXPECT_EQ(Form->Events, TStrings{});
}

} // namespace
