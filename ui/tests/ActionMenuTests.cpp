/*
 * Tests how actions drive shortcuts, popup menus and tool bar buttons. A TActionList on a form
 * resolves a shortcut to the first action that declares it. TPopupMenu::Build makes a menu showing
 * each action's caption, visibility, enabled and checked state as they are at that call. Popup, or
 * a split button's arrow, runs the action picked in the menu. The menu tests post keys to the form
 * before the menu opens, so the menu's own loop reads them as if typed.
 */
#include "Actions.h"
#include "Application.h"
#include "Form.h"
#include "InputSupport.h"
#include "Menu.h"
#include "ToolBar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

class TBarForm : public TForm {
  public:
    TBarForm() : TForm({L"バー", 300, 120}) {}
};

// Reads an item's caption by position into a 128-character buffer, so a longer caption comes back
// cut short.
std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = L"";
    ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

// Keys waiting in the queue are what the menu's own loop reads once it opens.
void QueueMenuKeys(HWND window, std::initializer_list<UINT> keys) {
    // Posted, not sent, so they wait in the queue until the menu loop started by Popup or the
    // split button reads them; lParam 1 is a repeat count of one.
    for (UINT key : keys)
        ::PostMessageW(window, WM_KEYDOWN, key, 1);
}

TEST(ActionList, ShortcutSharedByTwoActionsBelongsToTheFirst) {
    TBarForm form;
    form.Create();
    TActionList actions(form.Handle());
    std::vector<std::wstring> runs;
    bool firstEnabled = true;
    actions.Add({.ShortCut = CtrlKey('S'),
                 .OnExecute = [&](TAction&) { runs.push_back(L"first"); },
                 .OnUpdate = [&](TAction& a) { a.SetEnabled(firstEnabled); }});
    TAction& second = actions.Add(
        {.ShortCut = CtrlKey('S'), .OnExecute = [&](TAction&) { runs.push_back(L"second"); }});
    // Both actions declare Ctrl+S; the lookup returns the one added first.
    EXPECT_EQ(actions.FindShortCut(CtrlKey('S')), actions.Actions()[0].get());
    EXPECT_TRUE(actions.HandleShortCut(CtrlKey('S')));
    // The first cannot run: the key is not handed to the second one.
    firstEnabled = false;
    // The lookup still lands on the first action, which OnUpdate has just disabled, so nothing
    // runs and the key is reported unhandled.
    EXPECT_FALSE(actions.HandleShortCut(CtrlKey('S')));
    EXPECT_EQ(runs, std::vector<std::wstring>{L"first"});
    // Code can still run the second one.
    EXPECT_TRUE(second.Execute());
    EXPECT_EQ(actions.FindShortCut(CtrlKey('Q')), nullptr);
}

struct TMenuFixture : ::testing::Test {
    TBarForm Form;
    std::unique_ptr<TActionList> Actions;
    std::vector<std::wstring> Runs;
    bool PasteEnabled = false;
    TAction* Cut = nullptr;
    TAction* Paste = nullptr;
    TAction* Hidden = nullptr;
    void SetUp() override {
        Form.Create();
        Form.Show();
        Actions = std::make_unique<TActionList>(Form.Handle());
        Cut = &Actions->Add(
            {.Caption = L"切り取り", .OnExecute = [this](TAction&) { Runs.push_back(L"cut"); }});
        Paste = &Actions->Add({.Caption = L"貼り付け",
                               .Checked = true,
                               .OnExecute = [this](TAction&) { Runs.push_back(L"paste"); },
                               .OnUpdate = [this](TAction& a) { a.SetEnabled(PasteEnabled); }});
        Hidden = &Actions->Add({.Caption = L"隠れ", .Visible = false});
    }
};

TEST_F(TMenuFixture, ItemsFollowTheActionsWhenTheMenuOpens) {
    // The {nullptr} entries are separators; Cut's entry carries its own caption with the access
    // key &T.
    TPopupMenu menu({{Cut, L"切り取り(&T)"}, {nullptr}, {Hidden}, {nullptr}, {Paste}, {nullptr}});
    TMenuHandle built = menu.Build();
    // The hidden item goes and so do the separators it would leave doubled or trailing.
    ASSERT_EQ(::GetMenuItemCount(built.Get()), 3);
    EXPECT_EQ(MenuText(built.Get(), 0), L"切り取り(&T)");
    EXPECT_TRUE(::GetMenuState(built.Get(), 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(MenuText(built.Get(), 2), L"貼り付け");
    UINT pasteState = ::GetMenuState(built.Get(), 2, MF_BYPOSITION);
    EXPECT_TRUE(pasteState & MF_GRAYED);
    EXPECT_TRUE(pasteState & MF_CHECKED);

    // A caption set at run time replaces the item's own caption, as plain text with the item's
    // access key after it.
    Cut->SetCaption(L"C:\\データ");
    PasteEnabled = true;
    built = menu.Build();
    EXPECT_EQ(MenuText(built.Get(), 0), L"C:\\データ(&T)");
    EXPECT_FALSE(::GetMenuState(built.Get(), 2, MF_BYPOSITION) & MF_GRAYED);
    Cut->SetCaption(L"C:\\A&B");
    // The '&' in the run-time caption is doubled, so it shows as a literal ampersand and only the
    // item's own "(&T)" marks an access key.
    EXPECT_EQ(MenuText(menu.Build().Get(), 0), L"C:\\A&&B(&T)");
}

TEST_F(TMenuFixture, ItemsShowTheShortcutThatReachesTheirAction) {
    TAction& remove = Actions->Add({.Caption = L"削除", .ShortCut = CtrlKey('D')});
    TAction& again = Actions->Add({.Caption = L"もう一つ", .ShortCut = CtrlKey('D')});
    TPopupMenu menu({{&remove, L"削除(&D)"}, {&again}, {Cut}});
    TMenuHandle built = menu.Build();
    // The shortcut text follows the caption after a tab.
    EXPECT_EQ(MenuText(built.Get(), 0), L"削除(&D)\tCtrl+D");
    // Ctrl+D runs the first action that declares it: the second shows none.
    EXPECT_EQ(MenuText(built.Get(), 1), L"もう一つ");
    EXPECT_EQ(MenuText(built.Get(), 2), L"切り取り");
}

TEST_F(TMenuFixture, PopupRunsThePickedAction) {
    TPopupMenu menu({{Hidden}, {Paste}, {Cut}});
    PasteEnabled = true;
    QueueMenuKeys(Form.Handle(), {VK_DOWN, VK_DOWN, VK_RETURN});
    // Hidden is left out, so the menu holds Paste then Cut: the first VK_DOWN selects Paste, the
    // second selects Cut, and Enter picks Cut, which also runs it.
    EXPECT_EQ(menu.Popup(Form.Handle(), 50, 50), Cut);
    QueueMenuKeys(Form.Handle(), {VK_ESCAPE});
    // Escape closes the menu without a pick, so nullptr comes back and Runs gains nothing.
    EXPECT_EQ(menu.Popup(Form.Handle(), 50, 50), nullptr);
    EXPECT_EQ(Runs, std::vector<std::wstring>{L"cut"});
}

TEST_F(TMenuFixture, SplitButtonArrowOpensItsListAndTheFaceRunsItsAction) {
    PasteEnabled = true;
    TAction& choose = Actions->Add(
        {.Caption = L"選択", .OnExecute = [this](TAction&) { Runs.push_back(L"choose"); }});
    TToolBar bar(Form, {.Width = 300,
                        .Buttons = {Cut, nullptr, &choose},
                        .DropDowns = {{&choose, {{Paste, L"貼り付け(&P)"}, {Cut}}}}});
    ASSERT_EQ(bar.ButtonCount(), 3);
    // Cut has no drop-down list; index 1 is the separator given as nullptr in Buttons.
    EXPECT_EQ(bar.DropDownOf(0), nullptr);
    ASSERT_NE(bar.DropDownOf(2), nullptr);
    EXPECT_EQ(bar.DropDownOf(2)->ItemCaption(0), L"貼り付け(&P)");
    RECT face = bar.ButtonRect(2);
    EXPECT_EQ(bar.ButtonAt({face.left + 3, (face.top + face.bottom) / 2}), 2);
    // A point on the separator hits no button, which reads as -1.
    EXPECT_EQ(bar.ButtonAt({bar.ButtonRect(1).left + 1, 5}), -1);

    // A click near the face's left edge runs choose's own action and opens no list.
    ClickAt(bar.Handle(), face.left + 4, (face.top + face.bottom) / 2);
    EXPECT_EQ(Runs, std::vector<std::wstring>{L"choose"});
    // The arrow at the right end of the button.
    QueueMenuKeys(Form.Handle(), {VK_DOWN, VK_DOWN, VK_RETURN});
    // The arrow opens choose's list (Paste, Cut); the two queued VK_DOWN keys select Cut and Enter
    // runs it.
    ClickAt(bar.Handle(), face.right - 3, (face.top + face.bottom) / 2);
    EXPECT_EQ(Runs, (std::vector<std::wstring>{L"choose", L"cut"}));
    QueueMenuKeys(Form.Handle(), {VK_DOWN, VK_RETURN});
    // Opens the same list from code; a single VK_DOWN selects Paste, which PasteEnabled lets run.
    // Index 0 has no list, so OpenDropDown reports false.
    EXPECT_TRUE(bar.OpenDropDown(2));
    EXPECT_FALSE(bar.OpenDropDown(0));
    EXPECT_EQ(Runs, (std::vector<std::wstring>{L"choose", L"cut", L"paste"}));
}

} // namespace
