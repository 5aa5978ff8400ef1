// The main window's side of find and replace: searches the name grid with the settings of the
// replace dialog, selects matches in the grid's in-place editor, replaces and numbers names.
// The main window holds one and forwards its FindFile, ReplaceFile and ReplaceAllFile to it.
#pragma once

// Before the class: ReplaceFile is also a macro of the platform headers, which must rename the
// member the same way everywhere.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TTextGrid;
class TVBRegexp;
class TReplaceDialog;
struct TNameCursor;
struct TMatchSpan;

class TNameReplacer {
  public:
    // 'showStatus' puts a text into the main window's status panel 1.
    TNameReplacer(TTextGrid& grid, TVBRegexp& regexp, TReplaceDialog& dialog,
                  std::function<void(const std::wstring&)> showStatus);

    // Selects the next match, or beeps and reports that there is none.
    void FindFile();
    // Replaces the selection (or numbers the name), then finds the next match.
    void ReplaceFile();
    // Replaces every match from the selection on in the dialog's direction, painting the grid
    // once at the end.
    void ReplaceAllFile();

    bool SearchName();
    void ReplaceName();

  private:
    void PrepareSearch();
    std::vector<TMatchSpan> Matches(const std::wstring& name);
    TNameCursor Cursor() const;
    // Makes the cursor's row current (letting the grid finish the move) and selects in it.
    void Apply(const TNameCursor& cursor);

    TTextGrid& FGrid;
    TVBRegexp& FRegexp;
    TReplaceDialog& FDialog;
    std::function<void(const std::wstring&)> FShowStatus;
};
