// The clipboard as text (CF_UNICODETEXT).
#pragma once

#include "Handles.h"

#include <windows.h>

#include <string>

// Empties the clipboard and puts the text with its terminating NUL as CF_UNICODETEXT, the one
// format; `owner` becomes the clipboard's owner. Throws EVesmoError "クリップボード %s
// を開けません" with the system's error text when the clipboard cannot be opened.
void SetClipboardText(HWND owner, const std::wstring& text);
// The same for a text already in a movable global block (NUL ended), which the clipboard then
// owns; the clipboard is held only for the moment of the exchange.
void SetClipboardBlock(HWND owner, TGlobalMem text);
// The clipboard's CF_UNICODETEXT up to its NUL; empty when there is none or it cannot be opened.
std::wstring GetClipboardText();
