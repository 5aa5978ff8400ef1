// One table over the five tools: keyboard actions that open, close or switch off something, and
// the check that afterwards the keyboard is still in the tool's window. Each tool's test program
// runs its own rows on its real window, through the application's loop (the tools cannot share
// a process). For test programs that link the class library.
#pragma once

#include "LoopInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// One key with the modifiers held, or a text typed.
struct TStroke {
    UINT Key = 0;
    std::vector<int> Held;
    std::wstring Text;
};

struct TFocusCase {
    std::string Tool; // "Ferrant", "Cobbet", "Tamsel", "Ostrel", "Pimbrel"
    std::string Name; // what the keys do; the test's name
    // The caption of the control that has the keyboard first; empty: where the window puts it
    // when it comes up.
    std::wstring StartOn;
    std::vector<TStroke> Strokes;
    // The keys open a box of the system's (a message or file dialog), which a watcher answers.
    bool SystemBox = false;
};

inline void PrintTo(const TFocusCase& c, std::ostream* out) {
    *out << c.Tool << ": " << c.Name;
}

inline const std::vector<TFocusCase>& FocusCases() {
    const int Alt = VK_MENU, Ctrl = VK_CONTROL, Shift = VK_SHIFT;
    static const std::vector<TFocusCase> cases = {
        // Ferrant, two sources and a folder picked in the tree.
        {"Ferrant", "CtrlD_Escape", L"", {{'D', {Ctrl}}, {VK_ESCAPE}}},
        {"Ferrant", "CtrlD_Name_Enter", L"", {{'D', {Ctrl}}, {0, {}, L"新しい"}, {VK_RETURN}}},
        {"Ferrant",
         "CtrlD_ExistingName_Enter_ErrorBox",
         L"",
         {{'D', {Ctrl}}, {0, {}, L"既存"}, {VK_RETURN}},
         true},
        // Cobbet, one source.
        {"Cobbet", "CtrlL_ShowsTheOtherPage", L"", {{'L', {Ctrl}}}},
        {"Cobbet", "CtrlL_CtrlN", L"", {{'L', {Ctrl}}, {'N', {Ctrl}}}},
        // Tamsel, one item listed.
        {"Tamsel", "AltP_Applies", L"適用(&P)", {{'P', {Alt}}}},
        {"Tamsel", "Space_OnApply", L"適用(&P)", {{VK_SPACE}}},
        {"Tamsel", "ShiftTab_AltP", L"", {{VK_TAB, {Shift}}, {'P', {Alt}}}},
        {"Tamsel", "CtrlTab_HidesThePageWithTheKeyboard", L"", {{VK_TAB, {Ctrl}}}},
        {"Tamsel", "CtrlPageDown_CtrlPageUp", L"", {{VK_NEXT, {Ctrl}}, {VK_PRIOR, {Ctrl}}}},
        {"Tamsel", "CtrlShiftTab", L"", {{VK_TAB, {Ctrl, Shift}}}},
        {"Tamsel", "AltR_OnTheOtherPage", L"", {{'R', {Alt}}}},
        {"Tamsel", "AltR_AltC_BackAgain", L"", {{'R', {Alt}}, {'C', {Alt}}}},
        // Ostrel, the File box with a history.
        {"Ostrel", "AltDown_Escape", L"", {{VK_DOWN, {Alt}}, {VK_ESCAPE}}},
        {"Ostrel", "F4_Down_Enter", L"", {{VK_F4}, {VK_DOWN}, {VK_RETURN}}},
        {"Ostrel", "AltDown_AltUp", L"", {{VK_DOWN, {Alt}}, {VK_UP, {Alt}}}},
        {"Ostrel", "Tab_Space_BrowseDialogCancelled", L"", {{VK_TAB}, {VK_SPACE}}, true},
        // Pimbrel without a path: its empty window, which has no control to give the keyboard.
        {"Pimbrel", "EmptyWindowComesUpWithTheKeyboard", L"", {}},
    };
    return cases;
}

inline std::vector<TFocusCase> FocusCasesOf(const std::string& tool) {
    std::vector<TFocusCase> rows;
    for (const TFocusCase& c : FocusCases())
        if (c.Tool == tool)
            rows.push_back(c);
    return rows;
}

inline std::string FocusCaseName(const ::testing::TestParamInfo<TFocusCase>& info) {
    return info.param.Name;
}

// The strokes from `from` on, through the loop. A stroke that opens a box of ours (which runs
// the loop itself until it closes) has the rest delivered inside the box's loop.
inline void RunStrokes(const std::vector<TStroke>& strokes, size_t from = 0) {
    if (from >= strokes.size())
        return;
    bool inside = false;
    int id = Application().AddOneShotIdleHandler([&] {
        inside = true;
        // The user lets go of the keys that opened the box before using it.
        BYTE held[256];
        ::GetKeyboardState(held);
        BYTE released[256];
        std::copy(std::begin(held), std::end(held), std::begin(released));
        for (int key : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                        VK_MENU, VK_LMENU, VK_RMENU})
            released[key] &= 0x7F;
        ::SetKeyboardState(released);
        RunStrokes(strokes, from + 1);
        ::SetKeyboardState(held);
    });
    const TStroke& stroke = strokes[from];
    if (stroke.Text.empty())
        LoopKey(stroke.Key, stroke.Held);
    else
        LoopText(stroke.Text);
    if (!inside) {
        Application().RemoveIdleHandler(id);
        RunStrokes(strokes, from + 1);
    }
}

namespace focus_table {

inline std::string Describe(HWND window) {
    if (!window)
        return "no window";
    wchar_t name[64] = L"", caption[128] = L"";
    ::GetClassNameW(window, name, 64);
    ::GetWindowTextW(window, caption, 128);
    std::string text;
    for (const wchar_t* p : std::initializer_list<const wchar_t*>{name, L" \"", caption, L"\""})
        for (; *p; ++p)
            text += *p < 0x80 ? static_cast<char>(*p) : '?';
    return text;
}

inline HWND FindCaption(HWND root, const std::wstring& caption) {
    struct TSearch {
        const std::wstring& Caption;
        HWND Found = nullptr;
    } search{caption};
    ::EnumChildWindows(
        root,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(param);
            wchar_t text[256] = L"";
            ::GetWindowTextW(child, text, 256);
            if (s->Caption != text)
                return TRUE;
            s->Found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace focus_table

// The window is the active one and a control of it has the keyboard: shown and enabled, or
// the window itself when it has no control that takes the keyboard.
inline ::testing::AssertionResult KeyboardInWindow(HWND window) {
    HWND active = ::GetActiveWindow(), focus = ::GetFocus();
    if (active != window)
        return ::testing::AssertionFailure()
               << "the active window is " << focus_table::Describe(active);
    bool hasControls = ::GetNextDlgTabItem(window, nullptr, FALSE) != nullptr;
    bool held = hasControls ? focus && ::IsChild(window, focus) && ::IsWindowVisible(focus) &&
                                  ::IsWindowEnabled(focus)
                            : focus == window;
    if (!held)
        return ::testing::AssertionFailure()
               << "the keyboard is with " << focus_table::Describe(focus);
    return ::testing::AssertionSuccess();
}

// Brings the tool's shown window to the front, puts the keyboard where the case starts, runs
// its strokes and checks where the keyboard is afterwards. Skips when this display gives no
// window the activation.
inline void RunFocusCase(const TFocusCase& c, HWND window) {
    ::SetForegroundWindow(window);
    Application().ProcessMessages();
    if (::GetActiveWindow() != window)
        GTEST_SKIP() << "the window was not activated on this display";
    if (!c.StartOn.empty()) {
        HWND start = focus_table::FindCaption(window, c.StartOn);
        ASSERT_NE(start, nullptr) << "no control captioned as the case starts";
        ::SetFocus(start);
        ASSERT_EQ(::GetFocus(), start);
    }
    {
        std::unique_ptr<TMessageBoxWatcher> watcher;
        if (c.SystemBox)
            watcher = std::make_unique<TMessageBoxWatcher>(L"", 10000, IDCANCEL);
        RunStrokes(c.Strokes);
        if (watcher) {
            EXPECT_TRUE(watcher->Wait()) << "the keys opened no box";
        }
    }
    // Activation and focus changes the system reports late are taken in too.
    Application().RunUntil([] { return false; }, 200);
    EXPECT_TRUE(KeyboardInWindow(window));
}
