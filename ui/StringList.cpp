/*
 * Keeps a list of strings and converts it to and from line-broken text. When sorted, the list
 * stays in case-insensitive user-locale order: Find binary-searches for the insert position, and
 * Add inserts there and refuses duplicates. SetText and SetSorted both rebuild the list through
 * Add, so turning sorting on drops case-insensitive duplicates.
 */
#include "StringList.h"

#include <windows.h>

#include <algorithm>

std::vector<std::wstring> SplitLines(std::wstring_view text) {
    // Anything after an embedded NUL is ignored.
    text = text.substr(0, text.find(L'\0'));
    std::vector<std::wstring> lines;
    size_t start = 0;
    // A final line break adds no empty line: "a\r\nb\n" gives {"a","b"}, and "\n\n" gives {"",""}.
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == L'\r' && start < text.size() && text[start] == L'\n')
            ++start;
    }
    return lines;
}

int CompareTextLocale(const std::wstring& a, const std::wstring& b) {
    int result = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                                  static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    // CompareStringW returns 1, 2 or 3 for less, equal or greater, so this gives -1, 0 or 1.
    return result - CSTR_EQUAL;
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (sorted) {
        std::vector<std::wstring> items = std::move(FItems);
        FItems.clear();
        for (const auto& item : items)
            Add(item);
    }
}

size_t TStringList::Find(const std::wstring& text, bool& found) const {
    auto it = std::lower_bound(FItems.begin(), FItems.end(), text,
                               [](const std::wstring& item, const std::wstring& value) {
                                   return CompareTextLocale(item, value) < 0;
                               });
    found = it != FItems.end() && CompareTextLocale(*it, text) == 0;
    return static_cast<size_t>(it - FItems.begin());
}

int TStringList::Add(const std::wstring& text) {
    if (!FSorted) {
        FItems.push_back(text);
        return Count() - 1;
    }
    bool found = false;
    size_t index = Find(text, found);
    // A duplicate is not inserted, and Add returns -1 for it.
    if (found)
        return -1;
    FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(index), text);
    return static_cast<int>(index);
}

int TStringList::IndexOf(const std::wstring& text) const {
    if (FSorted) {
        bool found = false;
        size_t index = Find(text, found);
        return found ? static_cast<int>(index) : -1;
    }
    // The unsorted search is exact and case-sensitive, unlike the sorted one.
    auto it = std::find(FItems.begin(), FItems.end(), text);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

std::wstring TStringList::Text() const {
    std::wstring text;
    for (const auto& item : FItems) {
        text += item;
        // Every item ends with CRLF, the last one too, and SplitLines reads this back without a
        // trailing empty line.
        text += L"\r\n";
    }
    return text;
}

void TStringList::SetText(std::wstring_view text) {
    FItems.clear();
    for (auto& line : SplitLines(text))
        Add(line);
}
