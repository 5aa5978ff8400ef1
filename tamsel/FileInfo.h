// What Tamsel reads from and writes to one item (file or folder): times, attributes and the
// zone identifier. No windows here; the form supplies the settings and shows the results.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Days since 30 December 1899 00:00, local time; the fraction is the time of day. Carried with
// millisecond precision.
using TDateTime = double;

// Attribute bits kept from a read and written back: everything but the volume label (0x8),
// the reparse point (0x400) and the bits from 0x8000 up.
constexpr WORD KeptAttributeMask = 0x7BF7;

// The values read when an item entered the list.
struct TFileInfo {
    TDateTime CreationTime = 0;
    TDateTime LastWriteTime = 0;
    TDateTime LastAccessTime = 0;
    WORD Attributes = 0;
    bool HasZoneIdentifier = false;
    // The same times as read (UTC, 100 ns), so that putting a first-read time back restores
    // it exactly and not only to the millisecond.
    FILETIME CreationUtc{};
    FILETIME LastWriteUtc{};
    FILETIME LastAccessUtc{};
};

// A calendar value to the millisecond; Day counts from 30 December 1899.
struct TDayAndMs {
    long long Day = 0;
    long Ms = 0; // 0 .. 86,399,999
    bool operator==(const TDayAndMs&) const = default;
};

TDayAndMs SplitDateTime(TDateTime value);
TDateTime JoinDateTime(TDayAndMs value);
bool DateTimeToSystemTime(TDateTime value, SYSTEMTIME& time);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);

TDateTime FileTimeToLocalDateTime(const FILETIME& utc);
FILETIME LocalDateTimeToFileTime(TDateTime local);
void ClearFileTime(FILETIME& time);
inline bool IsClearedFileTime(const FILETIME& time) {
    return time.dwLowDateTime == 0 && time.dwHighDateTime == 0;
}
inline bool SameFileTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The user's short date, a blank and the long time; midnight shows the date alone.
std::wstring DateTimeText(TDateTime value, LCID locale = LOCALE_USER_DEFAULT);
// The longest text DateTimeText gives in the locale: two-digit month, day and hour.
std::wstring WidestDateTimeText(LCID locale = LOCALE_USER_DEFAULT);

// "R", "H", "S", "A" for the attributes that are set, then "Z" for a zone identifier.
std::wstring AttributeLetters(WORD attributes, bool hasZoneIdentifier);

std::wstring ZoneIdentifierName(const std::wstring& path);
// Whether the name exists as a file (not a folder).
bool FileNameExists(const std::wstring& name);

// The path as the list's case-blind search compares it.
std::wstring FoldCase(const std::wstring& text);

// Reads one item with a directory search; nothing when it cannot be found. Reads that only
// need the times and attributes skip the zone identifier test (HasZoneIdentifier false).
std::optional<TFileInfo> ReadFileInfo(const std::wstring& path, bool testZone = true);

// What a batch read did, for tests and benchmarks.
struct TReadCounts {
    int Listings = 0;    // folder enumerations
    int SingleReads = 0; // items read by a search of their own
    int ZoneTests = 0;   // zone identifiers tested by a lookup of their own
};

// Called once for each item at each step of a batch, so that long work can show its progress
// and let the window answer.
using TItemTick = std::function<void()>;
constexpr int ApplyStepCount = 4, RestoreStepCount = 2;

// Gives for each path what ReadFileInfo gives. A folder holding several of the paths is read
// with one enumeration; what that cannot answer for certain (a name it does not show, one
// that differs from its entry only in letter case, a path of unusual form) is read alone.
std::vector<std::optional<TFileInfo>> ReadFileInfos(const std::vector<std::wstring>& paths,
                                                    bool testZone = true,
                                                    TReadCounts* counts = nullptr,
                                                    const TItemTick& tick = {});

// The indexes of the paths in groups that one enumeration answers for: one group per folder,
// in the order the folders first appear, and the paths that are read alone in groups of
// their own.
std::vector<std::vector<size_t>> GroupByFolder(const std::vector<std::wstring>& paths);

// Opens the item for writing and sets the three times; a cleared time stays as it is.
bool WriteFileTimes(const std::wstring& path, const FILETIME& creation, const FILETIME& lastAccess,
                    const FILETIME& lastWrite);

// One picker pair: a ticked date supplies the date, a ticked time the time of day.
struct TTimeSetting {
    bool DateTicked = false;
    TDateTime Date = 0;
    bool TimeTicked = false;
    TDateTime Time = 0;
};

// One attribute box and its switch.
struct TAttributeSetting {
    bool Ticked = false;
    bool On = false;
};

// Everything the window asks of an item.
struct TApplySettings {
    TTimeSetting Creation, Modify, Access;
    TAttributeSetting Readonly, Hidden, System, Archive;
    bool DeleteZone = false;
    // Nothing is ticked: applying only puts the first-read values back, so an item read just
    // now is left as it is.
    bool TicksNothing() const {
        return !Creation.DateTicked && !Creation.TimeTicked && !Modify.DateTicked &&
               !Modify.TimeTicked && !Access.DateTicked && !Access.TimeTicked && !Readonly.Ticked &&
               !Hidden.Ticked && !System.Ticked && !Archive.Ticked && !DeleteZone;
    }
};

// A ticked box sets the bit as its switch says; an unticked one leaves the word alone.
void ApplyAttributeSwitch(WORD& attributes, const TAttributeSetting& setting, WORD bit);

// The stored time with the ticked parts replaced; cleared (leave as it is) when that equals
// the current time to the millisecond. A result equal to the stored time gives the exact
// first-read value.
FILETIME ComposeFileTime(const TTimeSetting& setting, TDateTime current, const FILETIME& currentUtc,
                         TDateTime stored, const FILETIME& storedUtc);

// Applies the settings to the item, every change computed from the stored values; updates
// the stored zone flag. Gives the item as read afterwards, for display.
std::optional<TFileInfo> ApplySettingsToItem(const std::wstring& path, TFileInfo& stored,
                                             const TApplySettings& settings);
// The same for several distinct items (no item twice), one step over all of them before the
// next, so that each step reads the items by folder. Each item still goes through its steps
// in order; stored[i] belongs to paths[i].
std::vector<std::optional<TFileInfo>> ApplySettingsToItems(const std::vector<std::wstring>& paths,
                                                           const std::vector<TFileInfo*>& stored,
                                                           const TApplySettings& settings,
                                                           const TItemTick& tick = {});

// Puts the stored attributes and times back (the zone identifier is not restored).
void RestoreItem(const std::wstring& path, const TFileInfo& stored);
// The same for several distinct items, step by step over all of them.
void RestoreItems(const std::vector<std::wstring>& paths,
                  const std::vector<const TFileInfo*>& stored, const TItemTick& tick = {});
