// Find, replace and numbering over the list of names, without a window: the sequence number
// text, the whole-word pattern, the search from a caret in either direction, the edits of one
// name and the Replace All loop with its bound.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Directions as the dialog's radio group indexes them.
enum TSearchDirection { sdUp = 0, sdDown = 1 };
// Where a sequence number goes, as the position list indexes it; -1: nowhere.
enum TSerialPosition { spHead = 0, spTail = 1 };

// The order number right-aligned in a field 'width' wide ("%*d": a negative width left-aligns,
// a narrow field does not cut), every space then made "0". The width is held to 255 characters,
// the longest file name.
std::wstring SerialText(int order, int width);
// The name without its extension, and the extension from the last "." on (empty without one).
std::pair<std::wstring, std::wstring> SplitExtension(const std::wstring& name);
// The name with the serial at its head or before its extension; unchanged for another position.
std::wstring NumberedName(const std::wstring& name, const std::wstring& serial, int position);
// The pattern searched for: whole words need word boundaries around a regular expression, or a
// space on each side of plain text.
std::wstring SearchPattern(const std::wstring& find, bool wholeWord, bool usesRegexp);

struct TMatchSpan {
    int Start = 0;
    int Length = 0;
    bool operator==(const TMatchSpan&) const = default;
};
// The matches in one name, in ascending order of start.
using TMatchFinder = std::function<std::vector<TMatchSpan>(const std::wstring& name)>;

// The current row and the in-place editor's selection in it.
struct TNameCursor {
    int Row = 0;
    int SelStart = 0;
    int SelLength = 0;
    bool operator==(const TNameCursor&) const = default;
};

// The names of the rows, read one at a time.
struct TNameList {
    int Count = 0;
    std::function<std::wstring(int row)> At;
};

// What Replace All has already done in the current row, which its next search must respect.
struct TReplaceFence {
    int Row = -1;
    bool WholeRow = false; // the row was numbered: search no more in it
    int Position = 0;      // down: matches start at or after it; up: they end at or before it
    bool Strict = false;   // down: start after it (an empty match was replaced there)
};

// Searches from the cursor as Find does: upwards, the last match starting before the caret,
// then earlier rows from their ends; downwards, the first match at or after the end of the
// selection, then later rows from their starts. A row with matches becomes current (its caret
// at its end upwards, at 0 downwards) even when none of them qualifies. True when a match is
// selected.
bool SearchNames(const TNameList& names, TNameCursor& cursor, int direction,
                 const TMatchFinder& find, const TReplaceFence* fence = nullptr);

// The selection replaced; the caret after the inserted text.
void ReplaceSelection(std::wstring& name, TNameCursor& cursor, const std::wstring& replacement);

struct TReplaceAllOps {
    int Direction = sdDown;
    bool Sequence = false;
    int Position = spHead; // sequence mode
    TMatchFinder Find;
    // Replace mode: what the selected text becomes.
    std::function<std::wstring(const std::wstring& selected)> Replace;
    // Sequence mode: the next sequence number text.
    std::function<std::wstring()> Serial;
};

// Search and replace until a search fails, as Find then Replace repeated would, with a bound:
// a numbered row is left for good, and a replacement is never searched again (downwards the
// search goes on after the inserted text, past the place of an empty match; upwards only before
// the inserted text). Each row is thus passed once and the loop always ends. The rows written
// are added to 'changedRows' in order, also when an operation raises. Gives the number of edits.
int ReplaceAllNames(std::vector<std::wstring>& names, TNameCursor& cursor,
                    const TReplaceAllOps& ops, std::vector<int>& changedRows);
