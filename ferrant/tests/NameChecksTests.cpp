/*
 * Checks the rules that decide whether a list of new names may be applied, then what a finished
 * copy or move left on disk, then the folder and message helpers around it. Each name is first
 * judged on its own against the target folder; only names without a fault of their own are
 * compared with each other and with the sources. After the operation, stamps taken before and
 * after decide whether each row arrived. Folders made on the way are recorded so that those left
 * empty can be removed again.
 */
#include "NameChecks.h"

#include "Delivery.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shellapi.h>

// Each row pairs a name with whether the target is a usable folder and gives the single fault
// expected for it; a relative name needs that target, while a full path does not.
TEST(NameChecks, EachNameOnItsOwn) {
    // 256 units of one character, one over the 255 the row below accepts, so the limit is counted
    // per path component and not per whole name.
    const std::wstring longPart(256, L'長');
    struct {
        std::wstring Name;
        bool TargetIsFolder;
        TNameFault Expected;
    } const cases[] = {
        {L"a.txt", true, nfNone},
        {L"sub\\a.txt", true, nfNone},
        {L"sub/deeper/a.txt", true, nfNone},
        {L"D:\\x\\a.txt", true, nfNone},
        {L"\\\\server\\share\\a.txt", true, nfNone},
        {L"\\\\?\\C:\\x\\a.txt", true, nfNone}, // its "?" and ":" are the prefix's and the drive's
        {L"\\\\?\\UNC\\server\\share\\a.txt", true, nfNone},
        {L"a.", true, nfNone}, // the system drops the dot: "a"
        {std::wstring(255, L'長'), true, nfNone},
        {L"", true, nfEmpty},
        {L"   ", true, nfEmpty},
        {L".", true, nfEmpty},
        {L"..", true, nfEmpty},
        {L"sub\\", true, nfEmpty},
        {L"sub\\. .", true, nfEmpty},
        {L"C:\\", true, nfEmpty},
        {L"a.txt", false, nfNoTarget},
        {L"sub\\a.txt", false, nfNoTarget},
        {L"D:\\x\\a.txt", false, nfNone}, // a full path needs no target
        {L"c:a.txt", true, nfDriveRelative},
        {L"C:", true, nfDriveRelative},
        {L"\\a.txt", true, nfDriveRelative},
        {L"/a.txt", true, nfDriveRelative},
        {L"a*.txt", true, nfWildcard},
        {L"a?.txt", true, nfWildcard},
        {L"D:\\x\\*", true, nfWildcard},
        {L"a.txt:stream", true, nfStrayColon},
        {L"sub:x\\a.txt", true, nfStrayColon},
        {L"D:\\x:y\\a.txt", true, nfStrayColon},
        {L"\\\\?\\C:\\x:y", true, nfStrayColon},
        {longPart, true, nfLongPart},
        {L"sub\\" + longPart + L"\\a.txt", true, nfLongPart},
    };
    // The name and the flag are streamed with each failure, because a table loop would otherwise
    // not say which row broke.
    for (const auto& c : cases)
        EXPECT_EQ(NameFault(c.Name, c.TargetIsFolder), c.Expected)
            << testing::PrintToString(c.Name) << " target " << c.TargetIsFolder;
}

// Every row of a clashing group is marked, not just the later ones: in "three, two alike", rows 0
// and 2 differ only in letter case and both get nfDuplicate, while row 1 keeps nfNone.
TEST(NameChecks, DestinationsAreComparedAsTheFileSystemComparesThem) {
    struct {
        const char* Why;
        std::vector<std::wstring> Destinations;
        std::vector<TNameFault> Expected;
    } const cases[] = {
        {"distinct", {L"C:\\t\\a.txt", L"C:\\t\\b.txt"}, {nfNone, nfNone}},
        {"letter case", {L"C:\\t\\same.txt", L"C:\\T\\SAME.TXT"}, {nfDuplicate, nfDuplicate}},
        {"dots resolved",
         {L"C:\\t\\sub\\..\\a.txt", L"C:\\t\\.\\a.txt"},
         {nfDuplicate, nfDuplicate}},
        {"separators", {L"C:/t/a.txt", L"C:\\t\\a.txt"}, {nfDuplicate, nfDuplicate}},
        {"trailing dot", {L"C:\\t\\a.txt.", L"C:\\t\\a.txt"}, {nfDuplicate, nfDuplicate}},
        {"extended form", {L"\\\\?\\C:\\t\\a.txt", L"C:\\t\\a.txt"}, {nfDuplicate, nfDuplicate}},
        {"three, two alike",
         {L"C:\\t\\a.txt", L"C:\\t\\b.txt", L"C:\\t\\A.txt"},
         {nfDuplicate, nfNone, nfDuplicate}},
    };
    for (const auto& c : cases) {
        // Every name is the same harmless "x", so no row has a fault of its own and only the
        // comparison of destinations decides the result.
        std::vector<std::wstring> names(c.Destinations.size(), L"x");
        EXPECT_EQ(CheckNames(names, c.Destinations, true), c.Expected) << c.Why;
    }
    // A name's own fault comes first, and such a row takes part in no comparison.
    EXPECT_EQ(
        CheckNames({L"", L"a.txt", L"a.txt"}, {L"C:\\t", L"C:\\t\\a.txt", L"C:\\t\\b.txt"}, true),
        (std::vector<TNameFault>{nfEmpty, nfNone, nfNone}));
}

// Row 0's source is a and row 1's is b. Each case moves only row 0's destination and expects row
// 1, bound for a new file, never to be marked. Allowing a row onto its own source still leaves
// other rows' sources forbidden, as "another row's source" shows.
TEST(NameChecks, SourcesAreFoundByPathAndByIdentity) {
    TTempDir dir;
    // The long name with spaces gives the file a short 8.3 alias distinct from its long path, so
    // the "8.3 name" cases reach the same file under another spelling.
    std::wstring a = dir.WriteFile(L"src\\a very long file name.txt", "a");
    std::wstring b = dir.WriteFile(L"src\\b.txt", "b");
    wchar_t shortName[MAX_PATH] = L"";
    ::GetShortPathNameW(a.c_str(), shortName, MAX_PATH);
    struct {
        const char* Why;
        std::wstring Destination; // of row 0, whose source is a
        bool OwnAllowed;
        bool Over;
    } const cases[] = {
        {"own path", a, false, true},
        {"own path, allowed", a, true, false},
        {"letter case", dir / L"SRC\\A VERY LONG FILE NAME.TXT", false, true},
        {"extended form", L"\\\\?\\" + a, false, true},
        {"8.3 name", shortName, false, true},
        {"8.3 name, allowed", shortName, true, false},
        {"another row's source", b, true, true},
        {"a new file", dir / L"dst\\a.txt", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsOverSources({a, b}, {c.Destination, dir / L"dst\\b.txt"}, c.OwnAllowed),
                  (std::vector<bool>{c.Over, false}))
            << c.Why;
}

// Arrived decides, from the source's stamp before and the stamps of source and destination
// afterwards, whether one row's copy or move took effect.
TEST(NameChecks, WhatArrived) {
    // `none` is value-initialised; `other` differs from `file` only in its last member, so a
    // destination whose stamp does not match the source's counts as an old file left in place.
    const TFileStamp none{}, file{true, false, 5, 100}, other{true, false, 5, 99},
        folder{true, true, 0, 100};
    struct {
        const char* Why;
        UINT Operation;
        TFileStamp SourceBefore, SourceAfter, DestinationAfter;
        bool SameFile, Arrived;
    } const cases[] = {
        {"copied", FO_COPY, file, file, file, false, true},
        {"copy missing", FO_COPY, file, file, none, false, false},
        {"old file kept by the copy", FO_COPY, file, file, other, false, false},
        {"folder copied", FO_COPY, folder, folder, folder, false, true},
        {"a file where a folder went", FO_COPY, folder, folder, file, false, false},
        {"moved", FO_MOVE, file, none, file, false, true},
        {"moved, source stayed", FO_MOVE, file, file, file, false, false},
        {"move onto itself", FO_MOVE, file, file, file, true, true},
        {"move missing", FO_MOVE, file, none, none, false, false},
        {"no source to begin with", FO_COPY, none, none, file, false, false},
    };
    // A move counts only once its source is gone, unless SameFile says the destination is the
    // source itself.
    for (const auto& c : cases)
        EXPECT_EQ(
            Arrived(c.Operation, c.SourceBefore, c.SourceAfter, c.DestinationAfter, c.SameFile),
            c.Arrived)
            << c.Why;
}

// MakeFolders appends each folder it creates to `made`, outermost first, and adds nothing for
// folders already there or when it fails.
TEST(NameChecks, FoldersAreMadeOnTheWayAndRemovedWhenLeftEmpty) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"file.txt", "x");
    std::vector<std::wstring> made;
    EXPECT_TRUE(MakeFolders(dir / L"a\\b\\c", made));
    EXPECT_EQ(made, (std::vector<std::wstring>{dir / L"a", dir / L"a\\b", dir / L"a\\b\\c"}));
    EXPECT_TRUE(MakeFolders(dir / L"a\\b", made)); // there already: nothing more
    EXPECT_EQ(made.size(), 3u);
    // A file stands where a folder should be, so the call fails without adding any entry.
    EXPECT_FALSE(MakeFolders(file + L"\\sub", made)); // a file in the way
    EXPECT_EQ(made.size(), 3u);
    // Putting a file in b makes the removal below drop c but keep the file.
    dir.WriteFile(L"a\\b\\kept.txt", "k");
    RemoveEmptyFolders(made);
    EXPECT_FALSE(FileExists(dir / L"a\\b\\c"));
    EXPECT_TRUE(FileExists(dir / L"a\\b\\kept.txt"));

    EXPECT_TRUE(IsFileSystemFolder(dir.Path()));
    EXPECT_FALSE(IsFileSystemFolder(file));
    EXPECT_FALSE(IsFileSystemFolder(dir / L"none"));
    // A name in the shell's "::{...}" form is not a path on disk, so it is refused like a missing
    // folder.
    EXPECT_FALSE(IsFileSystemFolder(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    // Row 0 sends a file onto a folder and row 1 a folder onto a file; both count as clashes.
    EXPECT_EQ(KindClashes({file, dir / L"a"}, {dir / L"a", file}), (std::vector<bool>{true, true}));
    // A destination that does not exist yet has no kind to clash with.
    EXPECT_EQ(KindClashes({file}, {dir / L"new.txt"}), std::vector<bool>{false});
}

// ListForMessage joins at most the given number of entries with newlines and adds the format line
// only when some are left over: five entries with a cap of 3 give a, b, c and the count 5 - 3 = 2.
TEST(NameChecks, MessageListsAreCapped) {
    EXPECT_EQ(ListForMessage({L"a", L"b"}, 3, L"ほか %d 件"), L"a\nb");
    EXPECT_EQ(ListForMessage({L"a", L"b", L"c", L"d", L"e"}, 3, L"ほか %d 件"),
              L"a\nb\nc\nほか 2 件");
}
