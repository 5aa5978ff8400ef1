/*
 * Rows live in a map keyed by the folded path, so Find, Add and Remove all look up through
 * FoldCase. A row's four texts are formatted only when first asked for, and kept until Show
 * replaces the shown values.
 */
#include "FileRows.h"

std::array<std::wstring, 4> RowTexts(const TFileInfo& info) {
    return {DateTimeText(info.CreationTime), DateTimeText(info.LastWriteTime),
            DateTimeText(info.LastAccessTime),
            AttributeLetters(info.Attributes, info.HasZoneIdentifier)};
}

const std::array<std::wstring, 4>& TFileRow::Texts() const {
    if (!FTextsMade) {
        FTexts = RowTexts(FShown);
        FTextsMade = true;
    }
    return FTexts;
}

TFileRow* TFileRows::Find(const std::wstring& path) const {
    auto found = FRows.find(FoldCase(path));
    return found == FRows.end() ? nullptr : found->second.get();
}

TFileRow* TFileRows::Add(const std::wstring& path, const TFileInfo& info) {
    auto row = std::make_unique<TFileRow>();
    row->Path = path;
    row->Info = info;
    row->Show(info);
    // When the folded path is already listed, the existing row stays and the new one is discarded.
    auto [place, added] = FRows.try_emplace(FoldCase(path), std::move(row));
    return added ? place->second.get() : nullptr;
}

void TFileRows::Remove(const TFileRow* row) {
    if (!row)
        return;
    auto found = FRows.find(FoldCase(row->Path));
    // Only the very row passed is erased, never another row under the same folded path.
    if (found != FRows.end() && found->second.get() == row)
        FRows.erase(found);
}
