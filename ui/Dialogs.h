// Message boxes of the tools, owned by the active window of the thread (or none).
#pragma once

#include <windows.h>

#include <string>

// The standard error box: the message, the error icon, an OK button; the application title as
// caption.
void ShowErrorBox(const std::wstring& message);

// A message box with the application title as caption; gives the button pressed (IDOK, ...).
// `flags` are MB_ICON* | MB_OK / MB_OKCANCEL / MB_YESNO ...
int MessageDlg(const std::wstring& message, UINT flags);
