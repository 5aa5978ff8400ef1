// Ferrant's rules without a window: combining a folder and a name, the parts of a source path,
// the source list and its intake, the shell's double-NUL lists.
#pragma once

#include "CommandLine.h"
#include "Errors.h"

#include <string>
#include <string_view>
#include <vector>

// A folder or name with a character that is invalid in paths.
class EInvalidPathChars : public EVesmoError {
  public:
    EInvalidPathChars();
};

// A control character, '"', '<', '>' or '|' (after the "\\?\" prefix, when present).
bool HasInvalidPathChars(std::wstring_view path);
// A drive ("X:"), a leading "\" or "/", or the "\\?\" prefix.
bool IsRootedName(std::wstring_view name);
// The folder and the name as one path: an empty side gives the other; a rooted name stands
// alone; otherwise one "\" between them unless the folder ends in "\", "/" or ":". Throws
// EInvalidPathChars (when neither side is empty) and combines nothing.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& name);

// The text after the last "\" or drive colon.
std::wstring FileNamePart(const std::wstring& path);
// The path without its last component, keeping the root's "\" ("C:\a.txt" gives "C:\").
std::wstring FolderPart(const std::wstring& path);

// The paths ordered by the locale, case-blind; of paths equal that way the first is kept.
// O(n log n).
std::vector<std::wstring> SortedUnique(std::vector<std::wstring> paths);

// The source list: sorted with duplicates dropped until the first hand-over in received
// order, which keeps it in the order of every intake from then on. Replaced whole each time.
class TSourceList {
  public:
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted) { FSorted = sorted; }
    void Assign(std::vector<std::wstring> paths);
    void Clear() { FItems.clear(); }
    // Keeps the entries at these indexes (ascending), in their order.
    void Keep(const std::vector<size_t>& indexes);
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    const std::wstring& operator[](int index) const {
        return FItems.at(static_cast<size_t>(index));
    }
    const std::vector<std::wstring>& Items() const { return FItems; }

  private:
    std::vector<std::wstring> FItems;
    bool FSorted = true;
};

// Each text followed by a NUL, then one more NUL: the shell's list of paths.
std::wstring DoubleNullList(const std::vector<std::wstring>& texts);
