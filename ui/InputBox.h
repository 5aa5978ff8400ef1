// The one-line input box: a caption, a prompt above an edit holding the initial text, OK and
// "キャンセル". Modal over the thread's active window, run by the application's own message
// loop (idle handlers and action updates go on). The box is a window of class "TInputBox";
// Enter presses OK, Esc and the close box cancel.
#pragma once

#include <optional>
#include <string>

struct TInputBoxArgs {
    std::wstring Caption;
    std::wstring Prompt;
    std::wstring Text; // the initial text, all selected
};

// The text on OK; nothing on Cancel (or when the application is terminated meanwhile).
std::optional<std::wstring> InputBox(const TInputBoxArgs& args);
