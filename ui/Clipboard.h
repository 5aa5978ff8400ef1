// The clipboard as text (CF_UNICODETEXT).
#pragma once

#include <windows.h>

#include <string>

// Empties the clipboard and puts the text with its terminating NUL as CF_UNICODETEXT, the one
// format; `owner` becomes the clipboard's owner. Throws EVesmoError "クリップボード %s
// を開けません" with the system's error text when the clipboard cannot be opened.
void SetClipboardText(HWND owner, const std::wstring& text);
// The clipboard's CF_UNICODETEXT up to its NUL; empty when there is none or it cannot be opened.
std::wstring GetClipboardText();
