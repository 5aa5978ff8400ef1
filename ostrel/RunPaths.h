// Ostrel's logic without windows: sorting incoming paths by PATHEXT, the window state.
#pragma once

#include <string>
#include <vector>

// PATHEXT split at every ";": an empty value gives no elements; adjacent separators and a
// trailing one give empty elements.
std::vector<std::wstring> SplitPathExt(const std::wstring& value);
// The value of PATHEXT now; empty when it is unset.
std::wstring ReadPathExt();
// The last path component's part from its last dot on (".exe"), or empty when it has no dot.
std::wstring PathExtension(const std::wstring& path);
// True when the path's extension equals one of the elements, ASCII letters compared without
// regard to case.
bool HasExecutableExtension(const std::wstring& path, const std::vector<std::wstring>& elements);
// The show command for an index of the window-state list.
int ShowCommandOf(int index);
