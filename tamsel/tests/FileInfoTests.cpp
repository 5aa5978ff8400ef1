/*
 * Tests for the date, attribute and item-reading helpers. A TDateTime counts days from 1899-12-30
 * and holds the time of day as the fraction; the tests convert it to and from SYSTEMTIME, UTC
 * FILETIME and locale text. They also cover attribute letters and switches, and ComposeFileTime's
 * choice between leaving a time alone, restoring the first-read one or writing a new one. Item
 * tests read one item, or many grouped by folder listing, from real files in a TTempDir.
 * TPlatformAbilities skips creation-time assertions where the platform cannot store that time.
 */
#include "FileInfo.h"
#include "ItemFixture.h"

#include "Handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Day of week is left 0; SameFields skips it, so round trips compare only calendar and clock
// fields.
SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                  WORD ms = 0) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, ms};
}

bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

} // namespace

TEST(DateTimeTest, CalendarFieldsAndDaysAgree) {
    const struct {
        SYSTEMTIME Time;
        TDateTime Value;
    } cases[] = {
        {Fields(1899, 12, 30), 0.0},
        {Fields(1900, 1, 1), 2.0},
        {Fields(2024, 2, 29, 12), 45351.5},
        {Fields(2024, 3, 1, 6), 45352.25},
        {Fields(1899, 12, 29, 6), -1.25}, // before the epoch the fraction still counts forward
        {Fields(1601, 1, 1), -109205.0},
        {Fields(2000, 1, 1, 23, 59, 59, 999), 36526.0 + 86399999.0 / 86400000.0},
    };
    // Each case goes both ways: fields to a value within 1e-9 of a day (about 86 µs), and the
    // value back to identical fields, milliseconds included. For example 2024-02-29 12:00 is 45351
    // days after 1899-12-30 plus 0.5.
    for (const auto& c : cases) {
        EXPECT_NEAR(SystemTimeToDateTime(c.Time), c.Value, 1e-9) << c.Time.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(DateTimeToSystemTime(c.Value, back));
        EXPECT_TRUE(SameFields(back, c.Time))
            << c.Value << " gave " << back.wYear << "-" << back.wMonth << "-" << back.wDay << " "
            << back.wHour << ":" << back.wMinute << ":" << back.wSecond << "."
            << back.wMilliseconds;
    }
    SYSTEMTIME leap{};
    ASSERT_TRUE(DateTimeToSystemTime(45351.5, leap));
    EXPECT_EQ(leap.wDayOfWeek, 4); // 29 February 2024 was a Thursday
}

TEST(DateTimeTest, MillisecondsRoundToTheNearestAndCarryIntoTheNextDay) {
    // 1.4 ms past the start of day 1 rounds down to 1 ms, 1.6 ms rounds up to 2.
    EXPECT_EQ(SplitDateTime(1.0 + 1.4 / 86400000.0), (TDayAndMs{1, 1}));
    EXPECT_EQ(SplitDateTime(1.0 + 1.6 / 86400000.0), (TDayAndMs{1, 2}));
    // 86399999.7 ms rounds to 86400000, a whole day, so the result is day 2 at 0 ms rather than an
    // out-of-range millisecond count.
    EXPECT_EQ(SplitDateTime(1.0 + 86399999.7 / 86400000.0), (TDayAndMs{2, 0}));
    // -1.25 splits into day -1 and 21600000 ms, six hours, the fraction counted forward from the
    // day's start.
    EXPECT_EQ(SplitDateTime(-1.25), (TDayAndMs{-1, 21600000}));
    SYSTEMTIME unused;
    // NaN has no calendar fields, so the conversion reports failure.
    EXPECT_FALSE(DateTimeToSystemTime(NAN, unused));
    EXPECT_FALSE(DateTimeToSystemTime(-700000.0, unused)); // before year 1
}

TEST(DateTimeTest, FileTimesConvertThroughLocalTimeToTheMillisecond) {
    // 4567 extra ticks are 0.4567 ms, less than the millisecond the local TDateTime keeps, so the
    // fields below read 09:10:11.123.
    FILETIME original = LocalFileTime(2023, 7, 8, 9, 10, 11, 123, 4567);
    TDateTime local = FileTimeToLocalDateTime(original);
    SYSTEMTIME fields{};
    ASSERT_TRUE(DateTimeToSystemTime(local, fields));
    EXPECT_TRUE(SameFields(fields, Fields(2023, 7, 8, 9, 10, 11, 123)));
    // Back to UTC the sub-millisecond part is gone.
    EXPECT_TRUE(
        SameTicks(LocalDateTimeToFileTime(local), LocalFileTime(2023, 7, 8, 9, 10, 11, 123)));
    // NaN gives a cleared time instead of a failure; ClearFileTime turns any value, here {1, 2},
    // into one IsClearedFileTime accepts.
    EXPECT_TRUE(IsClearedFileTime(LocalDateTimeToFileTime(NAN)));
    FILETIME time{1, 2};
    ClearFileTime(time);
    EXPECT_TRUE(IsClearedFileTime(time));
}

TEST(DateTimeTest, TextIsShortDateAndLongTimeAndMidnightIsTheDateAlone) {
    const LCID japanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);
    const LCID english = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    // Windows writes the Japanese short date with two-digit month and day, Wine with one.
    const struct {
        LCID Locale;
        SYSTEMTIME Time;
        const wchar_t* Text;
        const wchar_t* OrText;
    } cases[] = {
        {japanese, Fields(2024, 3, 5, 7, 8, 9, 456), L"2024/03/05 7:08:09", L"2024/3/5 7:08:09"},
        {japanese, Fields(2024, 3, 5), L"2024/03/05", L"2024/3/5"},
        {japanese, Fields(2024, 3, 5, 0, 0, 0, 1), L"2024/03/05 0:00:00", L"2024/3/5 0:00:00"},
        {japanese, Fields(1999, 12, 31, 23, 59, 59), L"1999/12/31 23:59:59", nullptr},
        {english, Fields(2024, 3, 5, 17, 8, 9), L"3/5/2024 5:08:09 PM", nullptr},
        {english, Fields(2024, 3, 5), L"3/5/2024", nullptr},
    };
    // Milliseconds never show (456 is dropped). Exactly midnight gives the date alone, while one
    // millisecond past shows 0:00:00. OrText, where given, is the other accepted form and is tried
    // first.
    for (const auto& c : cases) {
        std::wstring text = DateTimeText(SystemTimeToDateTime(c.Time), c.Locale);
        if (c.OrText && text == c.OrText)
            continue;
        EXPECT_EQ(text, c.Text);
    }
}

TEST(AttributeLettersTest, LettersInFixedOrder) {
    const struct {
        WORD Attributes;
        bool Zone;
        const wchar_t* Letters;
    } cases[] = {
        {0, false, L""},
        {FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY, false, L""},
        {0x1 | 0x2 | 0x4 | 0x20, true, L"RHSAZ"},
        {0x20 | 0x1, false, L"RA"},
        {0x4, true, L"SZ"},
        {0x2 | 0x10, false, L"H"},
        {0, true, L"Z"},
    };
    // Letters come out as R, H, S, A then Z whatever order the bits are combined in; DIRECTORY and
    // NORMAL add none, and the zone flag adds Z even with no attributes, so 0x21 gives RA.
    for (const auto& c : cases)
        EXPECT_EQ(AttributeLetters(c.Attributes, c.Zone), c.Letters) << c.Attributes;
}

TEST(ApplyAttributeSwitchTest, OnlyATickedBoxChangesItsBit) {
    const struct {
        WORD Before;
        TAttributeSetting Setting;
        WORD Bit;
        WORD After;
    } cases[] = {
        {0x20, {false, true}, 0x1, 0x20}, {0x20, {true, true}, 0x1, 0x21},
        {0x21, {true, false}, 0x1, 0x20}, {0x21, {false, false}, 0x1, 0x21},
        {0x10, {true, true}, 0x2, 0x12},  {0x26, {true, false}, 0x20, 0x06},
    };
    // A setting is {box ticked, switch on}. An unticked box leaves the bit; a ticked one sets it
    // with the switch on and clears it with the switch off. Only the named bit moves, so 0x26 with
    // archive cleared gives 0x06.
    for (const auto& c : cases) {
        WORD attributes = c.Before;
        ApplyAttributeSwitch(attributes, c.Setting, c.Bit);
        EXPECT_EQ(attributes, c.After) << c.Before << " bit " << c.Bit;
    }
}

TEST(ComposeFileTimeTest, TickedPartsReplaceTheStoredTime) {
    const TDateTime stored = SystemTimeToDateTime(Fields(2020, 1, 2, 3, 4, 5, 678));
    const FILETIME storedUtc = LocalFileTime(2020, 1, 2, 3, 4, 5, 678, 1234);
    const TDateTime pickDate = SystemTimeToDateTime(Fields(2030, 6, 7, 22, 23, 24, 250));
    const TDateTime pickTime = SystemTimeToDateTime(Fields(1999, 9, 9, 13, 14, 15, 0));
    const TDateTime changed = SystemTimeToDateTime(Fields(2025, 1, 1, 1, 1, 1, 1));
    const FILETIME changedUtc = LocalFileTime(2025, 1, 1, 1, 1, 1, 1);
    enum { Cleared, First, New } kind;
    const struct {
        const char* Name;
        TTimeSetting Setting;
        bool CurrentIsStored;
        decltype(kind) Expected;
        TLocal Value;
    } cases[] = {
        {"nothing ticked, unchanged", {}, true, Cleared, {}},
        {"nothing ticked after a change", {}, false, First, {}},
        {"date", {true, pickDate, false, 0}, true, New, {2030, 6, 7, 3, 4, 5, 678}},
        {"time", {false, 0, true, pickTime}, true, New, {2020, 1, 2, 13, 14, 15, 0}},
        {"both", {true, pickDate, true, pickTime}, false, New, {2030, 6, 7, 13, 14, 15, 0}},
        {"date equal to its own", {true, stored + 0.3, false, 0}, true, Cleared, {}},
    };
    // The arguments are the setting, the item's current local and UTC time, then the first-read
    // local and UTC time. Date only: the pick's 2030-06-07 keeps 03:04:05.678 and ignores the
    // pick's own 22:23:24.250. stored + 0.3 is still 2020-01-02 (10:16), so the composed value
    // equals the current one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FILETIME result =
            ComposeFileTime(c.Setting, c.CurrentIsStored ? stored : changed,
                            c.CurrentIsStored ? storedUtc : changedUtc, stored, storedUtc);
        // Cleared means leave the item's time alone. First means put back the first-read UTC
        // ticks, which happens when nothing is ticked but the item has changed since.
        if (c.Expected == Cleared)
            EXPECT_TRUE(IsClearedFileTime(result));
        else if (c.Expected == First)
            EXPECT_TRUE(SameTicks(result, storedUtc));
        else
            EXPECT_TRUE(HasLocalTime(result, c.Value));
    }
    // A new value that is already on the item to the millisecond is left alone.
    const TDateTime target = SystemTimeToDateTime(Fields(2030, 6, 7, 3, 4, 5, 678));
    // 99 ticks is 9.9 µs, so the current UTC differs from the composed value only below the
    // millisecond.
    FILETIME result =
        ComposeFileTime({true, pickDate, false, 0}, target,
                        LocalFileTime(2030, 6, 7, 3, 4, 5, 678, 99), stored, storedUtc);
    EXPECT_TRUE(IsClearedFileTime(result));
}

// Can is measured once per test program; each test gets its own FDir.
class ItemTest : public ::testing::Test {
  protected:
    const TPlatformAbilities& Can = TPlatformAbilities::Get();
    TTempDir FDir;
};

TEST_F(ItemTest, ReadGivesTimesAttributesAndZoneMark) {
    std::wstring file = FDir.WriteFile(L"読み取り.txt", "abc");
    // StartTimes carries sub-millisecond parts, so the UTC checks below show whether reading keeps
    // every tick.
    ASSERT_TRUE(SetItemTimes(file, StartTimes()));
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    auto info = ReadFileInfo(file);
    ASSERT_TRUE(info);
    TItemTimes onDisk = ReadItemTimes(file);
    // UTC fields match the disk tick for tick, while the local TDateTime fields below stop at
    // milliseconds.
    EXPECT_TRUE(SameTicks(info->LastWriteUtc, onDisk.LastWrite));
    EXPECT_TRUE(SameTicks(info->LastAccessUtc, onDisk.LastAccess));
    EXPECT_TRUE(SameTicks(info->CreationUtc, onDisk.Creation));
    SYSTEMTIME fields{};
    ASSERT_TRUE(DateTimeToSystemTime(info->LastWriteTime, fields));
    EXPECT_TRUE(SameFields(fields, Fields(2021, 2, 3, 4, 5, 6, 789)));
    ASSERT_TRUE(DateTimeToSystemTime(info->LastAccessTime, fields));
    EXPECT_TRUE(SameFields(fields, Fields(2022, 3, 4, 5, 6, 7, 890)));
    // Creation is checked only where the platform keeps a creation time of its own.
    if (Can.SetsCreationTime) {
        ASSERT_TRUE(DateTimeToSystemTime(info->CreationTime, fields));
        EXPECT_TRUE(SameFields(fields, Fields(2020, 1, 2, 3, 4, 5, 678)));
    }
    // 0x7 covers read-only, hidden and system: hidden and system set, read-only not.
    EXPECT_EQ(info->Attributes & 0x7, 0x6);
    EXPECT_FALSE(info->HasZoneIdentifier);

    WriteZoneIdentifier(file);
    EXPECT_TRUE(ReadFileInfo(file)->HasZoneIdentifier);

    std::wstring folder = FDir.MakeDir(L"フォルダ");
    auto folderInfo = ReadFileInfo(folder);
    ASSERT_TRUE(folderInfo);
    EXPECT_TRUE(folderInfo->Attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A folder named like the stream is not a zone mark.
    FDir.MakeDir(L"x.txt:Zone.Identifier");
    FDir.WriteFile(L"x.txt", "x");
    EXPECT_FALSE(ReadFileInfo(FDir / L"x.txt")->HasZoneIdentifier);
}

TEST_F(ItemTest, ItemsThatCannotBeFoundAreNotRead) {
    // A missing item, a missing parent folder, a drive root and an empty path all give no info.
    EXPECT_FALSE(ReadFileInfo(FDir / L"missing.txt"));
    EXPECT_FALSE(ReadFileInfo(FDir / L"missing\\deeper.txt"));
    EXPECT_FALSE(ReadFileInfo(FDir.Path() + L"\\")); // ends in a separator
    EXPECT_FALSE(ReadFileInfo(L"C:\\"));
    EXPECT_FALSE(ReadFileInfo(L""));
}

TEST_F(ItemTest, WriteFileTimesLeavesClearedTimesAsTheyAre) {
    std::wstring file = FDir.WriteFile(L"a.txt", "abc");
    TItemTimes start = StartTimes();
    ASSERT_TRUE(SetItemTimes(file, start));
    // Re-read so the comparisons use what the platform actually stored, creation time included.
    start = ReadItemTimes(file);
    FILETIME cleared{}, newWrite = LocalFileTime(2011, 11, 11, 11, 11, 11, 111);
    // Only last write is given; creation and access are passed cleared.
    EXPECT_TRUE(WriteFileTimes(file, cleared, cleared, newWrite));
    TItemTimes now = ReadItemTimes(file);
    EXPECT_TRUE(SameTicks(now.LastWrite, newWrite));
    EXPECT_TRUE(SameTicks(now.LastAccess, start.LastAccess));
    if (Can.SetsCreationTime) {
        EXPECT_TRUE(SameTicks(now.Creation, start.Creation));
    }
    // A missing item reports failure.
    EXPECT_FALSE(WriteFileTimes(FDir / L"missing.txt", cleared, cleared, newWrite));

    // A read-only item takes new times too.
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    FILETIME later = LocalFileTime(2012, 12, 12, 12, 12, 12, 120);
    EXPECT_TRUE(WriteFileTimes(file, cleared, cleared, later));
    EXPECT_TRUE(SameTicks(ReadItemTimes(file).LastWrite, later));
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

::testing::AssertionResult SameRead(const std::optional<TFileInfo>& batch,
                                    const std::optional<TFileInfo>& single) {
    // Both absent counts as agreement. Otherwise UTC ticks, local TDateTime values compared
    // exactly, attributes and zone mark must all match.
    if (batch.has_value() != single.has_value())
        return ::testing::AssertionFailure()
               << (single ? "missing from the batch" : "read only by the batch");
    if (!single)
        return ::testing::AssertionSuccess();
    if (!SameFileTime(batch->CreationUtc, single->CreationUtc) ||
        !SameFileTime(batch->LastWriteUtc, single->LastWriteUtc) ||
        !SameFileTime(batch->LastAccessUtc, single->LastAccessUtc))
        return ::testing::AssertionFailure() << "other times";
    if (batch->CreationTime != single->CreationTime ||
        batch->LastWriteTime != single->LastWriteTime ||
        batch->LastAccessTime != single->LastAccessTime)
        return ::testing::AssertionFailure() << "other local times";
    if (batch->Attributes != single->Attributes)
        return ::testing::AssertionFailure()
               << "attributes " << batch->Attributes << " instead of " << single->Attributes;
    if (batch->HasZoneIdentifier != single->HasZoneIdentifier)
        return ::testing::AssertionFailure() << "zone mark " << batch->HasZoneIdentifier;
    return ::testing::AssertionSuccess();
}

// Whether the zone mark of 'path' shows as an entry of its folder's listing.
bool MarkIsListed(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW data;
    // Looks through every entry of the folder for the mark's name; a mark kept as a stream does
    // not show in a folder listing.
    TFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    // A folder that cannot be listed counts as no listed mark.
    if (!find)
        return false;
    do {
        if (ZoneIdentifierName(name) == data.cFileName)
            return true;
    } while (::FindNextFileW(find.Get(), &data));
    return false;
}

} // namespace

TEST_F(ItemTest, ReadsByFolderGiveWhatReadsOfEachItemGive) {
    std::wstring a = FDir.WriteFile(L"a\\plain.txt", "a");
    std::wstring hidden = FDir.WriteFile(L"a\\隠し.txt", "h");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    std::wstring marked = FDir.WriteFile(L"a\\marked.txt", "m");
    WriteZoneIdentifier(marked);
    std::wstring folder = FDir.MakeDir(L"a\\sub");
    // A folder named like the mark is no mark.
    std::wstring fake = FDir.WriteFile(L"a\\fake.txt", "f");
    FDir.MakeDir(L"a\\fake.txt:Zone.Identifier");
    ASSERT_TRUE(SetItemTimes(a, StartTimes())); // sub-millisecond parts
    std::wstring b1 = FDir.WriteFile(L"b\\1.txt", "1");
    std::wstring b2 = FDir.WriteFile(L"b\\2.txt", "2");
    std::wstring b3 = FDir.WriteFile(L"b\\3.txt", "3");
    std::wstring lone = FDir.WriteFile(L"c\\lone.txt", "c");
    std::wstring gone = FDir / L"a\\gone.txt";
    std::wstring otherCase = FDir / L"a\\PLAIN.TXT";
    std::wstring withSeparator = FDir / L"a\\";

    const struct {
        const char* Name;
        std::vector<std::wstring> Paths;
        int Listings, SingleReads, FoundAlone;
    } cases[] = {
        {"one folder", {a, hidden, marked, folder, fake}, 1, 0, 0},
        {"many folders", {b1, a, b2, hidden, b3}, 2, 0, 0},
        {"a mix with single items", {lone, a, L"C:\\", hidden, withSeparator}, 1, 3, 1},
        {"a vanished item", {a, gone, hidden}, 1, 1, 0},
        {"a name in other letter case", {a, otherCase}, 1, 1, 1},
        {"the same path twice", {marked, marked}, 1, 0, 0},
    };
    // Measured on a folder with a real mark, so the zone-test count can be predicted for this
    // platform.
    const bool marksAreListed = MarkIsListed(FDir / L"a", L"marked.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TReadCounts counts;
        // counts receives how many folder listings, single reads and zone tests the batch made.
        auto batch = ReadFileInfos(c.Paths, true, &counts);
        // One result per path, in the order given, duplicates included.
        ASSERT_EQ(batch.size(), c.Paths.size());
        int found = 0;
        for (size_t i = 0; i < c.Paths.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(i));
            auto single = ReadFileInfo(c.Paths[i]);
            EXPECT_TRUE(SameRead(batch[i], single));
            found += single ? 1 : 0;
        }
        EXPECT_EQ(counts.Listings, c.Listings);
        EXPECT_EQ(counts.SingleReads, c.SingleReads);
        // Where the mark is a folder entry, a listing answers for it too; where it is a
        // stream, each item found asks.
        EXPECT_EQ(counts.ZoneTests, marksAreListed ? c.FoundAlone : found);
    }
    // A second path in the same folder makes the batch read by listing, and the listing still sees
    // the mark and ignores the look-alike folder.
    EXPECT_TRUE(ReadFileInfos({marked, a})[0]->HasZoneIdentifier);
    EXPECT_FALSE(ReadFileInfos({fake, a})[0]->HasZoneIdentifier);
    // Times as read only for the batch's listing: exactly what a search of the item gives.
    EXPECT_TRUE(SameTicks(ReadFileInfos({a, hidden})[0]->LastWriteUtc, ReadItemTimes(a).LastWrite));
}
