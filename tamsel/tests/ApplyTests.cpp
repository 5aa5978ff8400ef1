// Applying and restoring on real files and folders, from the stored first-read values.
#include "FileInfo.h"
#include "ItemFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, ms};
}

// Each picker value also carries the other half, so the expectations show which half is used. A
// ticked date picker takes only 2030-06-07 (never 22:23:24.250), and a ticked time picker takes
// only 13:14:15.000 (never 1999-09-09). The unticked half keeps the item's first-read value. The
// cases imply these values are 2020-01-02 03:04:05.678 for creation, 2021-02-03 04:05:06.789 for
// modification and 2022-03-04 for access.
const TDateTime PickDate = SystemTimeToDateTime(Fields(2030, 6, 7, 22, 23, 24, 250));
const TDateTime PickTime = SystemTimeToDateTime(Fields(1999, 9, 9, 13, 14, 15, 0));

// Reports a left-out check in gtest's style but does not skip the test, so the remaining checks
// still run.
void Skipped(const char* what) {
    std::printf("[  SKIP  ] assertion on %s\n", what);
}

// Checks each of R, H, S, A that 'mask' names; leaves out what the platform cannot store.
void ExpectAttributes(const std::wstring& path, DWORD mask, DWORD expected, bool folder) {
    const auto& can = TPlatformAbilities::Get();
    DWORD actual = ItemAttributes(path);
    // An ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_NE(actual, INVALID_FILE_ATTRIBUTES);
    // Only the bits named in 'mask' are compared. The callers' 0x27 is read-only, hidden, system
    // and archive (0x1, 0x2, 0x4, 0x20).
    for (DWORD bit : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                      FILE_ATTRIBUTE_ARCHIVE}) {
        if (!(mask & bit))
            continue;
        // Each skip covers just the one direction the platform can't keep, so the other direction
        // of the same bit is still checked.
        if (bit == FILE_ATTRIBUTE_ARCHIVE && !folder && !(expected & bit) &&
            !can.ClearsFileArchive) {
            Skipped("a cleared ARCHIVE: this platform keeps ARCHIVE on every file");
            continue;
        }
        if (folder && bit == FILE_ATTRIBUTE_READONLY && (expected & bit) &&
            !can.FolderKeepsReadonly) {
            Skipped("READONLY on a folder: this platform drops it");
            continue;
        }
        if (folder && bit == FILE_ATTRIBUTE_ARCHIVE && (expected & bit) &&
            !can.FolderKeepsArchive) {
            Skipped("ARCHIVE on a folder: this platform drops it");
            continue;
        }
        EXPECT_EQ(actual & bit, expected & bit) << "attribute bit " << bit;
    }
}

// A time is either unchanged to the 100 ns or the given local value to the millisecond.
struct TTimeExpectation {
    // Empty means the time must equal the first read to the tick, checked with SameTicks. Set
    // means it must show this local time to the millisecond, checked with HasLocalTime.
    std::optional<TLocal> Value;
};
const TTimeExpectation Same{};

void ExpectTimes(const std::wstring& path, const TItemTimes& first,
                 const TTimeExpectation& creation, const TTimeExpectation& modify,
                 const TTimeExpectation& access) {
    TItemTimes now = ReadItemTimes(path);
    auto check = [](const char* name, const FILETIME& actual, const FILETIME& start,
                    const TTimeExpectation& expected) {
        SCOPED_TRACE(name);
        if (expected.Value)
            EXPECT_TRUE(HasLocalTime(actual, *expected.Value));
        else
            EXPECT_TRUE(SameTicks(actual, start));
    };
    check("modification", now.LastWrite, first.LastWrite, modify);
    check("access", now.LastAccess, first.LastAccess, access);
    // Creation is compared only where the platform can set it; modification and access are always
    // compared.
    if (TPlatformAbilities::Get().SetsCreationTime)
        check("creation", now.Creation, first.Creation, creation);
    else
        Skipped("the creation time: this platform cannot set it");
}

// Each MakeItem call overwrites FFirst and FStored, so a test that makes several items must copy
// them before the next call, as the multi-item test does.
class ApplyTest : public ::testing::Test {
  protected:
    // A file (or folder) with the start times and attributes, read as Tamsel reads it.
    std::wstring MakeItem(const std::wstring& name, DWORD attributes, bool zone,
                          bool folder = false) {
        // The zone mark is written first, then the start times, then the attributes. Only then are
        // FFirst and FStored read, so both hold the item as fully prepared.
        std::wstring path = folder ? FDir.MakeDir(name) : FDir.WriteFile(name, "content");
        if (zone)
            WriteZoneIdentifier(path);
        EXPECT_TRUE(SetItemTimes(path, StartTimes()));
        if (attributes)
            ::SetFileAttributesW(path.c_str(), attributes);
        FFirst = ReadItemTimes(path);
        auto info = ReadFileInfo(path);
        EXPECT_TRUE(info);
        // If the read failed, FStored keeps its previous contents and the EXPECT above records the
        // failure.
        if (info)
            FStored = *info;
        return path;
    }
    TTempDir FDir;
    TItemTimes FFirst;
    TFileInfo FStored;
};

} // namespace

TEST_F(ApplyTest, EachPickerAndBoxCombination) {
    const TTimeSetting date{true, PickDate, false, 0};
    const TTimeSetting time{false, 0, true, PickTime};
    const TTimeSetting both{true, PickDate, true, PickTime};
    // Each setting is {ticked, value}. Unticked carries true so that the rows show an unticked box
    // ignores its value.
    const TAttributeSetting on{true, true}, off{true, false}, unticked{false, true};
    const DWORD rhsa = 0x27;
    // Worked rows: 0x22 with read-only on and hidden off gives 0x21, with archive untouched; 0x20
    // with system on and archive off gives 0x04.
    const struct {
        const char* Name;
        DWORD Attributes;
        TApplySettings Settings;
        TTimeExpectation Creation, Modify, Access;
        DWORD Expected;
    } cases[] = {
        {"nothing ticked", 0x22, {}, Same, Same, Same, 0x22},
        {"creation date keeps the time of day",
         0x20,
         {.Creation = date},
         {TLocal{2030, 6, 7, 3, 4, 5, 678}},
         Same,
         Same,
         0x20},
        {"modification time keeps the date",
         0x20,
         {.Modify = time},
         Same,
         {TLocal{2021, 2, 3, 13, 14, 15, 0}},
         Same,
         0x20},
        {"access date and time",
         0x20,
         {.Access = both},
         Same,
         Same,
         {TLocal{2030, 6, 7, 13, 14, 15, 0}},
         0x20},
        {"all six pickers",
         0x20,
         {.Creation = both, .Modify = date, .Access = time},
         {TLocal{2030, 6, 7, 13, 14, 15, 0}},
         {TLocal{2030, 6, 7, 4, 5, 6, 789}},
         {TLocal{2022, 3, 4, 13, 14, 15, 0}},
         0x20},
        {"read-only on, hidden off", 0x22, {.Readonly = on, .Hidden = off}, Same, Same, Same, 0x21},
        {"system on, archive off", 0x20, {.System = on, .Archive = off}, Same, Same, Same, 0x04},
        {"unticked boxes keep the first read",
         0x02,
         {.Readonly = unticked, .Hidden = {false, false}, .System = unticked},
         Same,
         Same,
         Same,
         0x02},
        {"read-only on together with a new time",
         0x20,
         {.Modify = date, .Readonly = on},
         Same,
         {TLocal{2030, 6, 7, 4, 5, 6, 789}},
         Same,
         0x21},
        {"read-only off on a read-only item with a new time",
         0x21,
         {.Access = time, .Readonly = off},
         Same,
         Same,
         {TLocal{2022, 3, 4, 13, 14, 15, 0}},
         0x20},
    };
    // Each case makes its own numbered item, so no row starts from another row's changes.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::wstring path =
            MakeItem(L"item" + std::to_wstring(number++) + L".txt", c.Attributes, false);
        // The result is what the item's row would show; it is empty when the item can't be
        // changed.
        auto shown = ApplySettingsToItem(path, FStored, c.Settings);
        ASSERT_TRUE(shown);
        ExpectTimes(path, FFirst, c.Creation, c.Modify, c.Access);
        ExpectAttributes(path, rhsa, c.Expected, false);
        // What the row will show is the item as it is now.
        EXPECT_EQ(shown->Attributes, ItemAttributes(path) & KeptAttributeMask);
        EXPECT_TRUE(SameTicks(shown->LastWriteUtc, ReadItemTimes(path).LastWrite));
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(ApplyTest, ZoneMarkIsDeletedOnlyWhenTicked) {
    std::wstring kept = MakeItem(L"kept.txt", 0, true);
    // Empty settings leave the zone mark in place, and the returned row still reports it.
    auto shown = ApplySettingsToItem(kept, FStored, {});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->HasZoneIdentifier);
    EXPECT_TRUE(FileNameExists(ZoneIdentifierName(kept)));

    std::wstring cleared = MakeItem(L"cleared.txt", 0, true);
    shown = ApplySettingsToItem(cleared, FStored, {.DeleteZone = true});
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->HasZoneIdentifier);
    // The stored first read is updated as well: after the delete it no longer records a mark.
    EXPECT_FALSE(FStored.HasZoneIdentifier);
    EXPECT_FALSE(FileNameExists(ZoneIdentifierName(cleared)));
    EXPECT_TRUE(FileExists(cleared));
    // Deleting the mark leaves all three times at their first read, to the tick.
    ExpectTimes(cleared, FFirst, Same, Same, Same);
}

TEST_F(ApplyTest, ASecondApplyAfterUntickingPutsTheFirstReadValuesBack) {
    std::wstring path = MakeItem(L"twice.txt", FILE_ATTRIBUTE_ARCHIVE, false);
    TApplySettings settings{.Creation = {true, PickDate, false, 0},
                            .Modify = {true, PickDate, true, PickTime},
                            .Readonly = {true, true},
                            .Hidden = {true, true}};
    ASSERT_TRUE(ApplySettingsToItem(path, FStored, settings));
    ExpectTimes(path, FFirst, {TLocal{2030, 6, 7, 3, 4, 5, 678}},
                {TLocal{2030, 6, 7, 13, 14, 15, 0}}, Same);
    ExpectAttributes(path, 0x3, 0x3, false);

    // Empty settings write the stored first read back rather than leaving the current values. The
    // times return to the exact ticks, and read-only and hidden are cleared, leaving the archive
    // bit set at creation (0x20).
    ASSERT_TRUE(ApplySettingsToItem(path, FStored, {}));
    ExpectTimes(path, FFirst, Same, Same, Same); // exact, sub-millisecond part included
    ExpectAttributes(path, 0x27, 0x20, false);
}

TEST_F(ApplyTest, RestoreAfterSeveralAppliesPutsAttributesAndTimesBackButNotTheZoneMark) {
    std::wstring path =
        MakeItem(L"restore.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true);
    ASSERT_TRUE(ApplySettingsToItem(
        path, FStored,
        {.Modify = {true, PickDate, false, 0}, .Readonly = {true, false}, .DeleteZone = true}));
    // The second apply leaves modification unticked, so the date set by the first apply goes back
    // to the first read, as the Same below expects. The creation time 13:14:15 joins the
    // first-read date 2020-01-02.
    ASSERT_TRUE(ApplySettingsToItem(path, FStored,
                                    {.Creation = {false, 0, true, PickTime},
                                     .Access = {true, PickDate, true, PickTime},
                                     .Readonly = {true, false},
                                     .Hidden = {true, true},
                                     .System = {true, true}}));
    ExpectAttributes(path, 0x7, 0x6, false);
    ExpectTimes(path, FFirst, {TLocal{2020, 1, 2, 13, 14, 15, 0}}, Same,
                {TLocal{2030, 6, 7, 13, 14, 15, 0}});

    // Restore puts back the first-read 0x21 and the exact times, but the deleted zone mark stays
    // deleted.
    RestoreItem(path, FStored);
    // Read-only goes back first, and the times are still written.
    ExpectAttributes(path, 0x27, 0x21, false);
    ExpectTimes(path, FFirst, Same, Same, Same);
    EXPECT_FALSE(FileNameExists(ZoneIdentifierName(path)));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ApplyTest, AFolderIsChangedAndRestoredLikeAFile) {
    // A folder with a non-ASCII name goes through the same calls. ExpectAttributes is told it is a
    // folder, so the platform's folder skips apply.
    std::wstring folder = MakeItem(L"フォルダ", 0, false, true);
    EXPECT_TRUE(FStored.Attributes & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(ApplySettingsToItem(folder, FStored,
                                    {.Modify = {true, PickDate, true, PickTime},
                                     .Readonly = {true, true},
                                     .Hidden = {true, true}}));
    ExpectTimes(folder, FFirst, Same, {TLocal{2030, 6, 7, 13, 14, 15, 0}}, Same);
    ExpectAttributes(folder, 0x3, 0x3, true);
    EXPECT_TRUE(ItemAttributes(folder) & FILE_ATTRIBUTE_DIRECTORY);

    RestoreItem(folder, FStored);
    ExpectTimes(folder, FFirst, Same, Same, Same);
    // The folder started with none of read-only, hidden or system, so restore clears all three.
    ExpectAttributes(folder, 0x7, 0x0, true);
}

TEST_F(ApplyTest, AnItemThatVanishedIsLeftAlone) {
    std::wstring path = MakeItem(L"gone.txt", 0, false);
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    // Apply reports the vanished item with an empty result, and RestoreItem does not bring it
    // back.
    EXPECT_FALSE(ApplySettingsToItem(
        path, FStored, {.Modify = {true, PickDate, false, 0}, .Hidden = {true, true}}));
    RestoreItem(path, FStored);
    EXPECT_FALSE(FileExists(path));
}

// Several items of one folder, one step over all of them before the next: each still gets
// its attributes before its times, and one that vanished is left alone.
TEST_F(ApplyTest, ItemsOfOneFolderAreChangedAndRestoredTogether) {
    struct TItem {
        std::wstring Path;
        TFileInfo Stored;
        TItemTimes First;
        bool Folder;
    };
    std::vector<TItem> items;
    // Copies FStored and FFirst right after each MakeItem, before the next call overwrites them.
    auto add = [&](const std::wstring& name, DWORD attributes, bool zone, bool folder) {
        std::wstring path = MakeItem(name, attributes, zone, folder);
        items.push_back({path, FStored, FFirst, folder});
    };
    add(L"readonly.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true, false);
    add(L"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false, false);
    add(L"フォルダ", 0, false, true);
    // gone.txt is made and read like the others, then deleted, so it has stored values but no
    // file.
    add(L"gone.txt", 0, false, false);
    ASSERT_TRUE(::DeleteFileW(items.back().Path.c_str()));
    std::vector<std::wstring> paths;
    // The pointers are taken after every push_back, so no reallocation moves the items under them.
    // Apply writes through these pointers, as the zone check on the first item shows.
    std::vector<TFileInfo*> stored;
    for (TItem& item : items) {
        paths.push_back(item.Path);
        stored.push_back(&item.Stored);
    }

    // One result per path, in order; the vanished item's result is last and empty.
    auto shown = ApplySettingsToItems(paths, stored,
                                      {.Modify = {true, PickDate, false, 0},
                                       .Readonly = {true, false},
                                       .Hidden = {true, true},
                                       .DeleteZone = true});
    ASSERT_EQ(shown.size(), items.size());
    EXPECT_FALSE(shown.back());
    EXPECT_FALSE(FileExists(items.back().Path));
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(i));
        ASSERT_TRUE(shown[i]);
        ExpectTimes(items[i].Path, items[i].First, Same, {TLocal{2030, 6, 7, 4, 5, 6, 789}}, Same);
        // Read-only off and hidden on give 0x2 under mask 0x3, for the folder too.
        ExpectAttributes(items[i].Path, 0x3, 0x2, items[i].Folder);
        EXPECT_EQ(shown[i]->Attributes, ItemAttributes(items[i].Path) & KeptAttributeMask);
        EXPECT_FALSE(shown[i]->HasZoneIdentifier);
    }
    EXPECT_FALSE(items[0].Stored.HasZoneIdentifier);
    EXPECT_FALSE(FileNameExists(ZoneIdentifierName(items[0].Path)));

    // RestoreItems takes const pointers, so the same addresses are copied into that form.
    std::vector<const TFileInfo*> first(stored.begin(), stored.end());
    RestoreItems(paths, first);
    // Read-only goes back on, and the times are back to the 100 ns.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(i));
        ExpectTimes(items[i].Path, items[i].First, Same, Same, Same);
        // Each item expects its own first-read bits: read-only back on for the first, hidden on
        // for the second, and neither for the folder.
        ExpectAttributes(items[i].Path, 0x3, items[i].Stored.Attributes, items[i].Folder);
    }
    EXPECT_FALSE(FileExists(items.back().Path));
    ::SetFileAttributesW(items[0].Path.c_str(), FILE_ATTRIBUTE_NORMAL);
}
