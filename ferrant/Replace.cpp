/*
 * Holds the window-free logic behind find, replace and numbering of names. SerialText,
 * SplitExtension and NumberedName build a numbered name, and SearchPattern builds the text to
 * search for. SearchNames walks rows from a cursor using a caller-supplied match finder.
 * ReplaceAllNames repeats SearchNames and then edits each found name through ReplaceSelection or
 * NumberedName. The cursor is shared state: each search reads its row and selection and writes the
 * new ones back, and the edit that follows uses them. A TReplaceFence carries what the last edit
 * did in its row into the next search.
 */
#include "Replace.h"

#include "Errors.h"

#include <algorithm>

std::wstring SerialText(int order, int width) {
    const int longest = 255;
    // Both signs are clamped because a negative width means left-aligned, so width -300 becomes
    // -255.
    width = std::clamp(width, -longest, longest);
    std::wstring text = Format(L"%*d", width, order);
    // Padding on either side becomes zeros: order 7 gives "007" for width 3 and "700" for width
    // -3, and order -5 with width 4 gives "00-5".
    std::replace(text.begin(), text.end(), L' ', L'0');
    return text;
}

std::pair<std::wstring, std::wstring> SplitExtension(const std::wstring& name) {
    // Only the last dot splits: "a.tar.gz" gives "a.tar" and ".gz", and ".cfg" gives an empty
    // base.
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return {name, L""};
    return {name.substr(0, dot), name.substr(dot)};
}

std::wstring NumberedName(const std::wstring& name, const std::wstring& serial, int position) {
    auto [base, extension] = SplitExtension(name);
    switch (position) {
    case spHead:
        return serial + base + extension;
    case spTail:
        return base + serial + extension;
    default:
        return name;
    }
}

std::wstring SearchPattern(const std::wstring& find, bool wholeWord, bool usesRegexp) {
    if (!wholeWord)
        return find;
    return usesRegexp ? L"\\b" + find + L"\\b" : L" " + find + L" ";
}

namespace {

// Upwards, a match must start before the limit and, under a fence, lie wholly before the fence
// position. Downwards, it must start at or after the limit and at the fence position or after it
// (strictly after when Strict is set). For example, searching down with the fence at 4 and Strict
// set, a match at 4 is refused and one at 5 is taken.
bool Qualifies(const TMatchSpan& match, int direction, int limit, const TReplaceFence* fence) {
    if (direction == sdUp) {
        if (match.Start >= limit)
            return false;
        return !fence ||
               (match.Start < fence->Position && match.Start + match.Length <= fence->Position);
    }
    if (match.Start < limit)
        return false;
    return !fence ||
           (fence->Strict ? match.Start > fence->Position : match.Start >= fence->Position);
}

} // namespace

bool SearchNames(const TNameList& names, TNameCursor& cursor, int direction,
                 const TMatchFinder& find, const TReplaceFence* fence) {
    // Any other direction finds nothing and leaves the cursor untouched.
    if (direction != sdUp && direction != sdDown)
        return false;
    const int step = direction == sdUp ? -1 : 1;
    // An out-of-range row starts at the nearest row; with no rows the clamp gives 0 and the loop
    // ends at once.
    int row = std::clamp(cursor.Row, 0, std::max(names.Count - 1, 0));
    for (; row >= 0 && row < names.Count; row += step) {
        // The fence limits only its own row; other rows are searched without it.
        const TReplaceFence* rowFence = fence && fence->Row == row ? fence : nullptr;
        if (rowFence && rowFence->WholeRow)
            continue;
        const std::wstring name = names.At(row);
        std::vector<TMatchSpan> matches = find(name);
        if (matches.empty())
            continue;
        if (row != cursor.Row)
            cursor = {row, direction == sdUp ? static_cast<int>(name.size()) : 0, 0};
        // With a selection at 2 of length 3, searching down gives a limit of 5, so the selected
        // match itself is skipped; searching up gives a limit of 2.
        const int limit = direction == sdUp ? cursor.SelStart : cursor.SelStart + cursor.SelLength;
        auto select = [&](const TMatchSpan& match) {
            if (!Qualifies(match, direction, limit, rowFence))
                return false;
            cursor.SelStart = match.Start;
            cursor.SelLength = match.Length;
            return true;
        };
        // any_of stops at the first accepted match: in reverse order that is the last one before
        // the caret, in forward order the first one after it.
        if (direction == sdUp ? std::any_of(matches.rbegin(), matches.rend(), select)
                              : std::any_of(matches.begin(), matches.end(), select))
            return true;
    }
    return false;
}

void ReplaceSelection(std::wstring& name, TNameCursor& cursor, const std::wstring& replacement) {
    // Out-of-range selections are clamped: for "abc" with start 5 and length 2, start becomes 3
    // and length 0, so the replacement is appended.
    size_t start = std::min(static_cast<size_t>(std::max(cursor.SelStart, 0)), name.size());
    size_t length =
        std::min(static_cast<size_t>(std::max(cursor.SelLength, 0)), name.size() - start);
    name.replace(start, length, replacement);
    cursor.SelStart = static_cast<int>(start + replacement.size());
    cursor.SelLength = 0;
}

int ReplaceAllNames(std::vector<std::wstring>& names, TNameCursor& cursor,
                    const TReplaceAllOps& ops, std::vector<int>& changedRows) {
    // The list reads the vector by reference, so later searches see the names already edited.
    TNameList list{static_cast<int>(names.size()), [&names](int row) -> const std::wstring& {
                       return names[static_cast<size_t>(row)];
                   }};
    // The default fence row -1 matches no row, so the first search is unrestricted.
    TReplaceFence fence;
    int edits = 0;
    while (SearchNames(list, cursor, ops.Direction, ops.Find, &fence)) {
        std::wstring& name = names[static_cast<size_t>(cursor.Row)];
        if (ops.Sequence) {
            name = NumberedName(name, ops.Serial(), ops.Position);
            cursor.SelStart = static_cast<int>(name.size());
            cursor.SelLength = 0;
            // Marks the row as WholeRow, so later searches skip it and each name is numbered at
            // most once.
            fence = {cursor.Row, true};
        } else {
            // Start and emptiness are taken before ReplaceSelection moves the caret past the
            // inserted text.
            const int start = cursor.SelStart;
            const bool empty = cursor.SelLength == 0;
            std::wstring replacement = ops.Replace(
                name.substr(static_cast<size_t>(start), static_cast<size_t>(cursor.SelLength)));
            ReplaceSelection(name, cursor, replacement);
            // Upwards, the fence at the old start keeps the next match before the edit. Downwards,
            // it sits after the inserted text and turns strict after an empty match. For example,
            // an empty match at 3 replaced by "x" leaves the caret at 4, and the next match must
            // start after 4 rather than at the same spot again.
            fence = ops.Direction == sdUp
                        ? TReplaceFence{cursor.Row, false, start, false}
                        : TReplaceFence{cursor.Row, false, cursor.SelStart, empty};
        }
        // A row edited several times in a row is recorded once.
        if (changedRows.empty() || changedRows.back() != cursor.Row)
            changedRows.push_back(cursor.Row);
        ++edits;
    }
    return edits;
}
