// The tool bar by keys (access keys, F10 and Alt alone, the keys on the bar) and as a screen
// reader finds it; the texts menus and readers show for shortcuts and access keys.
#include "AccReader.h"
#include "Actions.h"
#include "Application.h"
#include "CheckBox.h"
#include "Form.h"
#include "Handles.h"
#include "Label.h"
#include "LoopInput.h"
#include "TestSupport.h"
#include "ToolBar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(CaptionTexts, ShortcutsAndAccessKeysAsMenusShowThem) {
    struct {
        TShortCut ShortCut;
        std::wstring Text;
    } const shortCuts[] = {
        {CtrlKey('D'), L"Ctrl+D"},
        {{VK_F5, TShortCut::scCtrl | TShortCut::scShift}, L"Ctrl+Shift+F5"},
        {{'1', TShortCut::scAlt}, L"Alt+1"},
        {{}, L""},
    };
    for (const auto& c : shortCuts)
        EXPECT_EQ(ShortCutText(c.ShortCut), c.Text);
    // The Delete key's name is not pinned to one spelling, so the test only requires that a name
    // follows the modifier.
    EXPECT_FALSE(ShortCutText({VK_DELETE, TShortCut::scCtrl}).empty());
    EXPECT_NE(ShortCutText({VK_DELETE, TShortCut::scCtrl}), L"Ctrl+");

    // AccessKeyOf is expected to upper-case the letter after a single &, to treat && as a literal
    // ampersand and keep searching (so "A&&B(&x)" gives X), and to give 0 for a trailing & or a
    // caption with no &.
    struct {
        std::wstring Caption;
        wchar_t Key;
    } const keys[] = {
        {L"フォルダの作成(&U)", L'U'}, {L"&open", L'O'}, {L"A&&B", 0},
        {L"A&&B(&x)", L'X'},           {L"末尾&", 0},    {L"なし", 0},
    };
    for (const auto& c : keys)
        EXPECT_EQ(AccessKeyOf(c.Caption), c.Key) << testing::PrintToString(c.Caption);
    // Every ampersand is doubled, including ones already doubled, so "&&" becomes four and the
    // path shows literally in a caption.
    EXPECT_EQ(EscapeAccessKeys(L"C:\\A&B\\&&"), L"C:\\A&&B\\&&&&");
}

// A bar of each kind of button before a check box that has the keyboard first: a greyed one, a
// plain one with a shortcut, a separator, a hidden one, a drop-down button, one whose access key
// an action's shortcut also claims, and a group of two.
class TKeysForm : public TForm {
  public:
    TKeysForm() : TForm({.Caption = L"キー", .ClientWidth = 320, .ClientHeight = 120}) {}
    // Owns the actions; the tool bar is given raw TAction pointers from this list, so it is filled
    // first in CreateControls.
    std::unique_ptr<TActionList> Actions;
    // Set by CreateControls from the references Actions->Add returns; tests use them to switch
    // buttons on and off and to read Checked.
    TAction *Grey = nullptr, *Open = nullptr, *Hidden = nullptr, *Choose = nullptr,
            *First = nullptr, *Second = nullptr, *Clear = nullptr, *AltK = nullptr,
            *Names = nullptr, *Lines = nullptr;
    // Empty images: buttons of the usual size.
    std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, decltype(&::ImageList_Destroy)> Images{
        ::ImageList_Create(16, 16, ILC_COLOR4, 0, 1), &::ImageList_Destroy};
    // Declared after Actions and Images, so it is destroyed before both, since members are
    // destroyed in reverse order and the bar was given pointers to them.
    std::unique_ptr<TToolBar> Bar;
    std::unique_ptr<TCheckBox> Box;
    // Captions of executed actions in order; each action's OnExecute appends its own caption,
    // which is how tests tell which button or shortcut ran.
    std::vector<std::wstring> Runs;

  protected:
    void CreateControls() override {
        Actions = std::make_unique<TActionList>(Handle());
        // The lambda keeps the caption pointer, not a copy, so only string literals, which last
        // for the whole program, are passed to add.
        auto add = [this](const wchar_t* caption, TAction::TArgs args) {
            args.Caption = caption;
            args.OnExecute = [this, caption](TAction&) { Runs.push_back(caption); };
            return &Actions->Add(std::move(args));
        };
        Grey = add(L"灰", {.Enabled = false});
        Open = add(L"開く", {.Hint = L"開く|ファイルを開きます", .ShortCut = CtrlKey('O')});
        Hidden = add(L"隠れ", {.Visible = false});
        Choose = add(L"選択", {});
        First = add(L"一", {});
        Second = add(L"二", {});
        Clear = add(L"消す", {});
        AltK = add(L"Alt+K", {.ShortCut = {'K', TShortCut::scAlt}});
        // Names and Lines share GroupIndex 1 with AutoCheck, so executing one is expected to check
        // it and uncheck the other.
        Names = add(L"名前", {.Checked = true, .AutoCheck = true, .GroupIndex = 1});
        Lines = add(L"内容", {.AutoCheck = true, .GroupIndex = 1});
        // Buttons, Captions and the b* enum run in parallel: nullptr is a separator with an empty
        // caption, and a position in either list is a button index. Choose gets a drop-down of
        // First and Second, and Clear's caption claims &K, which AltK's Alt+K shortcut also
        // claims.
        Bar = std::make_unique<TToolBar>(
            *this,
            TToolBar::TArgs{
                .Width = 320,
                .Images = Images.get(),
                .Buttons = {Grey, Open, nullptr, Hidden, Choose, Clear, nullptr, Names, Lines},
                .DropDowns = {{Choose, {{First, L"一(&1)"}, {Second, L"二(&2)"}}}},
                .Captions = {L"灰(&G)", L"開く(&O)", L"", L"隠れ(&H)", L"選択(&C)", L"消す(&K)",
                             L"", L"名前(&N)", L"内容(&L)"}});
        // SetUp gives this box the keyboard, so every test starts with the bar not focused.
        Box = std::make_unique<TCheckBox>(*this,
                                          TCheckBox::TArgs{.Caption = L"箱", .Left = 8, .Top = 60});
    }
};

// Button indexes on the bar, counting both separators; a screen reader's child id for a button is
// its index plus one.
enum : int { bGrey, bOpen, bSep1, bHidden, bChoose, bClear, bSep2, bNames, bLines };

class ToolBarKeys : public ::testing::Test {
  protected:
    // Keys only reach the form if it is the active window, so when the desktop does not activate
    // it the tests skip instead of failing on focus they could not get.
    void SetUp() override {
        Form.Create();
        Form.Show();
        ::SetForegroundWindow(Form.Handle());
        Application().ProcessMessages();
        if (::GetActiveWindow() != Form.Handle())
            GTEST_SKIP() << "the window was not activated on this display";
        ::SetFocus(Form.Box->Handle());
    }
    HWND Focus() const { return ::GetFocus(); }
    HWND Bar() const { return Form.Bar->Handle(); }
    HWND BoxWindow() const { return Form.Box->Handle(); }
    // Alt pressed and released with no other key between.
    void AltAlone() { LoopKey(VK_MENU, {VK_MENU}); }
    TKeysForm Form;
};

// F10 and a lone Alt each toggle the bar: entering puts the keyboard on the first enabled button,
// and leaving gives it back to the check box and sets FocusIndex to -1.
TEST_F(ToolBarKeys, F10AndAltAloneTakeTheKeyboardToTheBarAndBack) {
    // The first button that can be pressed: the greyed one is passed over.
    LoopKey(VK_F10);
    EXPECT_EQ(Focus(), Bar());
    EXPECT_EQ(Form.Bar->FocusIndex(), bOpen);
    LoopKey(VK_ESCAPE);
    EXPECT_EQ(Focus(), BoxWindow());
    EXPECT_EQ(Form.Bar->FocusIndex(), -1);

    AltAlone();
    EXPECT_EQ(Focus(), Bar());
    EXPECT_EQ(Form.Bar->FocusIndex(), bOpen);
    AltAlone();
    EXPECT_EQ(Focus(), BoxWindow());
    // Two F10 presses enter the bar and leave it again, so the box ends with the keyboard.
    LoopKey(VK_F10);
    LoopKey(VK_F10);
    EXPECT_EQ(Focus(), BoxWindow());

    // Shift+F10 is a context menu's key, and Alt with another key no lone Alt.
    LoopKey(VK_F10, {VK_SHIFT});
    EXPECT_EQ(Focus(), BoxWindow());
    THeldKeys alt{VK_MENU};
    ::PostMessageW(BoxWindow(), WM_SYSKEYDOWN, VK_MENU, loop_input::KeyData(VK_MENU, false, true));
    ::PostMessageW(BoxWindow(), WM_SYSKEYDOWN, 'Z', loop_input::KeyData('Z', false, true));
    ::PostMessageW(BoxWindow(), WM_SYSKEYUP, 'Z', loop_input::KeyData('Z', true, true));
    ::PostMessageW(BoxWindow(), WM_SYSKEYUP, VK_MENU, loop_input::KeyData(VK_MENU, true, true));
    // The Alt, Z, Z-up, Alt-up sequence is posted directly to the box; because Z came between,
    // releasing Alt must not count as Alt alone, so the focus stays and nothing runs.
    Application().ProcessMessages();
    EXPECT_EQ(Focus(), BoxWindow());
    EXPECT_TRUE(Form.Runs.empty());
}

TEST_F(ToolBarKeys, ArrowsStopOnButtonsThatCanBePressedRoundTheEnds) {
    LoopKey(VK_F10);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        LoopKey(VK_RIGHT);
        seen.push_back(Form.Bar->FocusIndex());
    }
    // Starting on Open, Right passes over the hidden button and both separators, and at the end
    // wraps past the greyed button back to Open.
    EXPECT_EQ(seen, (std::vector<int>{bChoose, bClear, bNames, bLines, bOpen}));
    // Left from Open wraps backwards to the last stop, Lines.
    LoopKey(VK_LEFT);
    EXPECT_EQ(Form.Bar->FocusIndex(), bLines);
    LoopKey(VK_HOME);
    EXPECT_EQ(Form.Bar->FocusIndex(), bOpen);
    LoopKey(VK_END);
    EXPECT_EQ(Form.Bar->FocusIndex(), bLines);
    // A button switched off under the keyboard hands it on; one switched on is a stop again.
    Form.Lines->SetEnabled(false);
    // End left Lines with the keyboard; with Lines now off and Grey still off, the keyboard moves
    // round the end to Open without a key being pressed.
    EXPECT_EQ(Form.Bar->FocusIndex(), bOpen);
    // Enabling Grey makes it a stop again, so Left from Open now lands on it rather than wrapping
    // to Lines.
    Form.Grey->SetEnabled(true);
    LoopKey(VK_LEFT);
    EXPECT_EQ(Form.Bar->FocusIndex(), bGrey);
    EXPECT_EQ(Focus(), Bar());
    EXPECT_TRUE(Form.Runs.empty());
}

TEST_F(ToolBarKeys, EnterAndSpacePressAndTheKeyboardGoesBack) {
    LoopKey(VK_F10);
    // Enter presses the focused button, Open, which runs its action and gives the keyboard back to
    // the box.
    LoopKey(VK_RETURN);
    EXPECT_EQ(Form.Runs, std::vector<std::wstring>{L"開く"});
    EXPECT_EQ(Focus(), BoxWindow());
    LoopKey(VK_F10);
    // End reaches Lines and Space presses it; as Names and Lines are one AutoCheck group, Lines
    // becomes checked and Names unchecked.
    LoopKey(VK_END);
    LoopKey(VK_SPACE);
    EXPECT_EQ(Form.Runs, (std::vector<std::wstring>{L"開く", L"内容"}));
    EXPECT_TRUE(Form.Lines->Checked());
    EXPECT_FALSE(Form.Names->Checked());
    EXPECT_EQ(Focus(), BoxWindow());
    // A letter on the bar is an access key.
    LoopKey(VK_F10);
    // A plain k, without Alt, matches Clear's &K while the bar has the keyboard, and pressing it
    // also leaves the bar.
    LoopText(L"k");
    EXPECT_EQ(Form.Runs.back(), L"消す");
    EXPECT_EQ(Focus(), BoxWindow());
}

TEST_F(ToolBarKeys, DownOpensTheDropDownOnItsFirstItem) {
    LoopKey(VK_F10);
    LoopKey(VK_RIGHT);
    ASSERT_EQ(Form.Bar->FocusIndex(), bChoose);
    {
        // TMenuKeys is given Escape to answer the drop-down with; the menu must show First and
        // Second by their drop-down captions with the first one selected.
        TMenuKeys menu({VK_ESCAPE});
        LoopKey(VK_DOWN);
        ASSERT_TRUE(menu.Delivered());
        EXPECT_EQ(menu.Items(), (std::vector<std::wstring>{L"一(&1)", L"二(&2)"}));
        EXPECT_EQ(menu.Selected(), 0);
    }
    // Dismissed: the keyboard stays on its button.
    EXPECT_EQ(Focus(), Bar());
    EXPECT_EQ(Form.Bar->FocusIndex(), bChoose);
    {
        // Enter on the focused drop-down button opens the menu, and Enter in the menu runs First,
        // after which the bar gives the keyboard back.
        TMenuKeys menu({VK_RETURN});
        LoopKey(VK_RETURN);
        ASSERT_TRUE(menu.Delivered());
    }
    EXPECT_EQ(Form.Runs, std::vector<std::wstring>{L"一"});
    EXPECT_EQ(Focus(), BoxWindow());
}

TEST_F(ToolBarKeys, AccessKeysPressTheirButtonsAndShortcutsComeFirst) {
    // Alt+O is Open's access key from its caption; the action runs and the box keeps the keyboard.
    LoopKey('O', {VK_MENU});
    EXPECT_EQ(Form.Runs, std::vector<std::wstring>{L"開く"});
    EXPECT_EQ(Focus(), BoxWindow()) << "an access key leaves the keyboard where it is";
    // Greyed and hidden buttons take no key.
    LoopKey('G', {VK_MENU});
    LoopKey('H', {VK_MENU});
    EXPECT_EQ(Form.Runs.size(), 1u);
    // The drop-down's items answer their own keys.
    {
        // Alt+C opens Choose's drop-down on its first item, and the key 2 then picks Second by its
        // own access key.
        TMenuKeys menu({'2'});
        LoopKey('C', {VK_MENU});
        ASSERT_TRUE(menu.Delivered());
        EXPECT_EQ(menu.Selected(), 0);
    }
    EXPECT_EQ(Form.Runs.back(), L"二");
    // Alt+K is an action's shortcut as well as a button's access key: the shortcut runs.
    LoopKey('K', {VK_MENU});
    EXPECT_EQ(Form.Runs.back(), L"Alt+K");
    // Runs holds Open, Second and AltK only, so Clear did not also run on Alt+K.
    EXPECT_EQ(Form.Runs.size(), 3u);
}

// What the control paints of its client area.
std::vector<COLORREF> Painted(HWND window, const RECT& area) {
    // Renders the window's client area into an off-screen bitmap of the client's size through
    // WM_PRINTCLIENT, then reads the pixels of area row by row, so two calls on the same area can
    // be compared index by index.
    RECT client{};
    ::GetClientRect(window, &client);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the new memory DC, whose default
    // bitmap is one pixel of one bit.
    TGdiObject bitmap(::CreateCompatibleBitmap(screen, client.right, client.bottom));
    ::ReleaseDC(nullptr, screen);
    // The old bitmap is selected back in before the DC is deleted, so the DC no longer holds the
    // test's bitmap.
    HGDIOBJ old = ::SelectObject(dc, bitmap.Get());
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                   PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return pixels;
}

// Paints the Open button hot, then hot and with the keyboard on it; the pixels that differ must
// number more than 8 and all lie on the lines inset by Scale(3) from the button's edges.
TEST_F(ToolBarKeys, TheButtonWithTheKeyboardShowsAFocusMark) {
    RECT button = Form.Bar->ButtonRect(bOpen);
    // The mouse's highlight alone, then the keyboard's mark on the same button.
    ::SendMessageW(Bar(), TB_SETHOTITEM, bOpen, 0);
    std::vector<COLORREF> hot = Painted(Bar(), button);
    LoopKey(VK_F10);
    ASSERT_EQ(Form.Bar->FocusIndex(), bOpen);
    std::vector<COLORREF> marked = Painted(Bar(), button);
    int width = button.right - button.left, inset = Form.Bar->Scale(3);
    int changed = 0, outsideTheMark = 0;
    for (size_t i = 0; i < hot.size(); ++i) {
        if (hot[i] == marked[i])
            continue;
        ++changed;
        // Painted returns pixels row by row, so index i in a button of width w is column i % w and
        // row i / w; with width 23, i = 50 is x 4, y 2.
        int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        bool onMark = (x == inset || x == width - inset - 1 || y == inset ||
                       y == button.bottom - button.top - inset - 1);
        outsideTheMark += !onMark;
    }
    EXPECT_GT(changed, 8) << "no focus mark";
    EXPECT_EQ(outsideTheMark, 0);
    LoopKey(VK_ESCAPE);
    ::SendMessageW(Bar(), TB_SETHOTITEM, bOpen, 0);
    // After Escape the mark is gone: with the hot item set again the button must paint exactly as
    // it did before F10.
    EXPECT_EQ(Painted(Bar(), button), hot);
}

// ---- The screen reader's view

VARIANT Child(long id) {
    // Forwards to TAccReader::Child so IAccessible calls below can take a child id in short.
    return TAccReader::Child(id);
}

// One recorded accessibility event; the defaulted == lets an expected event be found with
// std::find.
struct TWinEvent {
    DWORD Event;
    HWND Window;
    LONG Object, Child;
    bool operator==(const TWinEvent&) const = default;
};
// Where NoteEvent records; null outside the hooking test, so events arriving at other times are
// dropped. An out-of-context hook calls back on the thread that set it while that thread pumps
// messages, so thread_local is enough.
thread_local std::vector<TWinEvent>* GEvents = nullptr;

void CALLBACK NoteEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                        DWORD) {
    if (GEvents)
        GEvents->push_back({event, window, object, child});
}

TEST_F(ToolBarKeys, AReaderFindsEachButtonWithItsNameRoleStateAndShortcut) {
    TComInit com;
    Application().Idle();
    // The bar's accessible object is expected to be built only when a reader asks through
    // WM_GETOBJECT, so an idle pass alone must leave it null.
    EXPECT_EQ(Form.Bar->Accessible(), nullptr) << "made before anyone asked";
    TAccReader reader(Bar());
    ASSERT_TRUE(reader.Object) << "WM_GETOBJECT gave no object";
    EXPECT_NE(Form.Bar->Accessible(), nullptr);
    long count = 0;
    ASSERT_EQ(reader.Object->get_accChildCount(&count), S_OK);
    // Nine children: one for each entry in Buttons, including both separators and the hidden
    // button.
    EXPECT_EQ(count, 9);
    EXPECT_EQ(reader.Role(CHILDID_SELF), ROLE_SYSTEM_TOOLBAR);
    EXPECT_EQ(reader.Name(CHILDID_SELF), L"コマンド");

    struct {
        int Button;
        std::wstring Name;
        long Role;
        long States, NotStates;
        std::wstring ShortCut, DefaultAction;
    } const buttons[] = {
        {bGrey, L"灰", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_FOCUSABLE,
         L"Alt+G", L"押す"},
        {bOpen, L"開く", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED, L"Ctrl+O", L"押す"},
        {bSep1, L"", ROLE_SYSTEM_SEPARATOR, 0, STATE_SYSTEM_FOCUSABLE, L"", L""},
        {bHidden, L"隠れ", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_FOCUSABLE,
         L"Alt+H", L"押す"},
        {bChoose, L"選択", ROLE_SYSTEM_BUTTONMENU, STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_FOCUSABLE,
         0, L"Alt+C", L"開く"},
        {bNames, L"名前", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_CHECKED, 0, L"Alt+N", L"押す"},
        {bLines, L"内容", ROLE_SYSTEM_RADIOBUTTON, 0, STATE_SYSTEM_CHECKED, L"Alt+L", L"押す"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Button);
        // Child id 0 is CHILDID_SELF, the bar itself, so button index b is child b + 1.
        long id = b.Button + 1;
        EXPECT_EQ(reader.Name(id), b.Name);
        EXPECT_EQ(reader.Role(id), b.Role);
        long state = reader.State(id);
        // All of States must be set and none of NotStates; Open, for example, must be focusable
        // but neither unavailable nor focused, as the box has the keyboard.
        EXPECT_EQ(state & b.States, b.States) << std::hex << state;
        EXPECT_EQ(state & b.NotStates, 0) << std::hex << state;
        EXPECT_EQ(reader.ShortCut(id), b.ShortCut);
        EXPECT_EQ(reader.DefaultAction(id), b.DefaultAction);
    }
    // The description is the part of Open's Hint after the | separator.
    EXPECT_EQ(reader.Description(bOpen + 1), L"ファイルを開きます");

    // Where each button is, and which one is under a point.
    RECT rect = Form.Bar->ButtonRect(bChoose);
    ::MapWindowPoints(Bar(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    long left = 0, top = 0, width = 0, height = 0;
    // accLocation reports screen coordinates, which is why ButtonRect was mapped from the bar's
    // client coordinates first.
    ASSERT_EQ(reader.Object->accLocation(&left, &top, &width, &height, Child(bChoose + 1)), S_OK);
    EXPECT_EQ(
        (std::vector<long>{left, top, width, height}),
        (std::vector<long>{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}));
    VARIANT hit;
    // A point a third across and halfway down the Choose button must hit that child, returned as a
    // VT_I4 child id.
    ASSERT_EQ(reader.Object->accHitTest(left + width / 3, top + height / 2, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, bChoose + 1);
    VARIANT next;
    // Next from Open gives the separator, so navigation by a reader does not skip separators the
    // way the keyboard does.
    ASSERT_EQ(reader.Object->accNavigate(NAVDIR_NEXT, Child(bOpen + 1), &next), S_OK);
    EXPECT_EQ(next.lVal, bSep1 + 1);

    // The default action runs once the reader's call has returned.
    ASSERT_EQ(reader.Object->accDoDefaultAction(Child(bOpen + 1)), S_OK);
    EXPECT_TRUE(Form.Runs.empty());
    Application().ProcessMessages();
    EXPECT_EQ(Form.Runs, std::vector<std::wstring>{L"開く"});
    // A greyed button refuses its default action with E_FAIL.
    EXPECT_EQ(reader.Object->accDoDefaultAction(Child(bGrey + 1)), E_FAIL);
}

TEST_F(ToolBarKeys, AReaderFollowsTheKeyboardAcrossTheBarAndStateChanges) {
    TComInit com;
    TAccReader reader(Bar());
    ASSERT_TRUE(reader.Object);
    std::vector<TWinEvent> events;
    // Set before the hook and cleared after unhooking, as the vector lives only for this test.
    GEvents = &events;
    // Hooks the event range from EVENT_OBJECT_FOCUS to EVENT_OBJECT_STATECHANGE for this process
    // only; out of context, events arrive while this thread pumps messages.
    HWINEVENTHOOK hook =
        ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_STATECHANGE, nullptr, &NoteEvent,
                          ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    LoopKey(VK_F10);
    LoopKey(VK_RIGHT);
    Form.Clear->SetEnabled(false);
    Application().ProcessMessages();
    // Extra pumping lets queued out-of-context events reach NoteEvent before the hook is removed.
    PumpFor(50);
    if (hook)
        ::UnhookWinEvent(hook);
    GEvents = nullptr;

    VARIANT focus;
    // The reader's own view of focus and state is checked before the skip, so it is tested even
    // where the system reports no events.
    ASSERT_EQ(reader.Object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, bChoose + 1);
    EXPECT_TRUE(reader.State(bChoose + 1) & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(reader.State(bClear + 1) & STATE_SYSTEM_UNAVAILABLE);

    if (!hook || events.empty())
        GTEST_SKIP() << "this system reports no events of its windows to a hook";
    // An event must match exactly: the bar's window, OBJID_CLIENT and the button's one-based child
    // id.
    auto has = [&](DWORD event, int button) {
        return std::find(events.begin(), events.end(),
                         TWinEvent{event, Bar(), OBJID_CLIENT, button + 1}) != events.end();
    };
    // F10 put the keyboard on Open, Right moved it to Choose, and disabling Clear changed its
    // state.
    EXPECT_TRUE(has(EVENT_OBJECT_FOCUS, bOpen));
    EXPECT_TRUE(has(EVENT_OBJECT_FOCUS, bChoose));
    EXPECT_TRUE(has(EVENT_OBJECT_STATECHANGE, bClear));
}

TEST_F(ToolBarKeys, AReaderHoldingTheObjectOfABarThatIsGoneIsToldSo) {
    TComInit com;
    TAccReader reader(Bar());
    ASSERT_TRUE(reader.Object);
    // The reader keeps its object after the bar is destroyed; calls on it must then fail with
    // RPC_E_DISCONNECTED, and Name gives empty text.
    Form.Bar.reset();
    long count = 0;
    EXPECT_EQ(reader.Object->get_accChildCount(&count), RPC_E_DISCONNECTED);
    EXPECT_EQ(reader.Name(1), L"");
}

} // namespace
