// What Pimbrel does without a window: which item's properties to show, how to ask the shell for
// them, and how to hand a path to a new instance of itself.
#pragma once

#include "CommandLine.h"
#include "WndInfo.h"

#include <windows.h>

#include <string>
#include <vector>

// The class of the window the shell shows a properties sheet under, in the caller's process.
inline constexpr const wchar_t* KPropertiesWindowClass = L"StubWindow32";
// How long to wait for that window after the shell accepted the request.
inline constexpr DWORD KPropertiesWaitMs = 10000;
// How often an open sheet is looked for while the user has it open.
inline constexpr UINT KPropertiesCheckMs = 250;

// The item whose properties to show for `path`: a shortcut's target when that is an existing
// file, else `path` itself (a shortcut to a folder or to nothing shows its own properties).
// `missing` receives the target a shortcut names where nothing exists (a broken shortcut),
// else "".
std::wstring PropertiesTarget(const std::wstring& path, std::wstring* missing = nullptr);

// The shell's properties verb on the item. Gives true when the shell accepted it. With
// `shellMessages` off the shell reports no failure of its own (a fallback follows).
bool ShowPropertiesVerb(HWND owner, const std::wstring& path, bool shellMessages);
// The same through the item's context menu, for shells that refuse the verb. The sheet may be
// modal (the call returns once it is closed; `modalShown` is then set) or shown on a thread of
// the shell's own. Gives the shell's result.
HRESULT ShowPropertiesByMenu(HWND owner, const std::wstring& path, bool& modalShown);

// A properties sheet of this process that is still open.
bool PropertiesWindowOpen();
// Looks for it every 100 ms until it appears or `timeoutMs` has passed, answering only messages
// sent to this thread meanwhile. Gives whether it appeared.
bool WaitForPropertiesWindow(DWORD timeoutMs);
