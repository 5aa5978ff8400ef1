// Tamsel's rows without the window: each listed path with its first-read values and the
// texts it shows, found by path without regard to letter case.
#pragma once

#include "FileInfo.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

struct TFileRow {
    std::wstring Path; // the caption, exactly as received
    TFileInfo Info;    // first-read values; only HasZoneIdentifier is ever refreshed

    // What the row shows: the item as last read. Its texts are made when first asked for, so
    // that only rows that are seen (or sorted by) cost their formatting.
    void Show(const TFileInfo& now) {
        FShown = now;
        FTextsMade = false;
    }
    // Creation, modification, access, attribute letters.
    const std::array<std::wstring, 4>& Texts() const;

  private:
    TFileInfo FShown;
    mutable std::array<std::wstring, 4> FTexts;
    mutable bool FTextsMade = false;
};

// The row texts for an item as just read.
std::array<std::wstring, 4> RowTexts(const TFileInfo& info);

// Owns the rows; a lookup is a hash of the folded path, never a scan of all rows.
class TFileRows {
  public:
    TFileRow* Find(const std::wstring& path) const;
    // Adds a row for a path that is not listed yet; nothing when it is.
    TFileRow* Add(const std::wstring& path, const TFileInfo& info);
    void Remove(const TFileRow* row);
    void Clear() { FRows.clear(); }
    size_t Count() const { return FRows.size(); }
    void Reserve(size_t count) { FRows.reserve(count); }

  private:
    std::unordered_map<std::wstring, std::unique_ptr<TFileRow>> FRows;
};
