// The selection as text, the way it travels to a tool, and the copies handed to the file
// manager. Plain functions: no window, no registry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Every path followed by CR LF, the last one included.
std::wstring JoinPathLines(const std::vector<std::wstring>& paths);

// "<folder>\<tool>.exe" with the folder as it stands: one that ends in a backslash gives two
// in a row, an empty one gives "\<tool>.exe".
std::wstring ExecutablePath(const std::wstring& folder, const std::wstring& toolName);

// The text in the ANSI code page, with its terminating NUL; false when any character cannot
// be held exactly (it would come out as the default character or a look-alike).
bool ToAnsiExactly(const std::wstring& text, std::string& ansi);

// The text with its terminating NUL as UTF-16 bytes.
std::string ToUnicodeBytes(const std::wstring& text);

// The text in the ANSI code page into a buffer of cchMax bytes: at most cchMax - 1 bytes
// (cut even inside a double-byte character) and a NUL. A cchMax of 0 writes nothing.
void CopyVerbA(const std::wstring& text, char* buffer, UINT cchMax);
// The same in UTF-16 characters.
void CopyVerbW(const std::wstring& text, wchar_t* buffer, UINT cchMax);

// Every path of a DROPFILES block, each read whole however long. False, with nothing read,
// when the block is malformed: too small, its list outside the block or not terminated.
bool ReadDropList(HGLOBAL drop, std::vector<std::wstring>& paths);
