// A list of strings, unsorted (in the order added, duplicates kept) or sorted: ordered by the
// user's locale without regard to case (CompareStringW with NORM_IGNORECASE), where a string
// equal to one in the list (without regard to case) is not added again.
// Text in and out uses CR LF; reading also takes a lone CR or LF as a line end.
#pragma once

#include <string>
#include <vector>

// Splits text into lines: CR LF, a lone CR and a lone LF each end a line; the text ends at its
// first NUL; a line break at the very end adds no empty line.
std::vector<std::wstring> SplitLines(std::wstring_view text);

// Locale-aware, case-blind comparison of the sorted list: <0, 0, >0.
int CompareTextLocale(const std::wstring& a, const std::wstring& b);

class TStringList {
  public:
    TStringList() = default;
    explicit TStringList(bool sorted) : FSorted(sorted) {}

    bool Sorted() const { return FSorted; }
    // Switching sorting on sorts the list and drops case-blind duplicates.
    void SetSorted(bool sorted);

    // Gives the index where the string is, or -1 when a sorted list already holds it.
    int Add(const std::wstring& text);
    void Clear() { FItems.clear(); }
    // Index of a string (case-blind in a sorted list, exact otherwise); -1 when missing.
    int IndexOf(const std::wstring& text) const;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    const std::wstring& operator[](int index) const { return FItems.at(index); }
    const std::vector<std::wstring>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    // Every entry followed by CR LF.
    std::wstring Text() const;
    // Replaces the entries by the lines of the text (see SplitLines), added as by Add.
    void SetText(std::wstring_view text);
    // Replaces the entries and the sorted state by those of another list.
    void Assign(const TStringList& other) { *this = other; }

  private:
    // First index whose string is not less than `text`, and whether it compares equal.
    size_t Find(const std::wstring& text, bool& found) const;
    std::vector<std::wstring> FItems;
    bool FSorted = false;
};
