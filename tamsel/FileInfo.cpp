/*
 * Reads and writes file times and attributes for batches of paths. TDateTime counts days from 30
 * December 1899 with the time of day as a fraction. It is converted through day-and-millisecond
 * pairs and civil-date arithmetic to SYSTEMTIME and FILETIME. ReadFileInfos groups paths by
 * folder, lists each folder that has two or more items once, and looks the names up in that
 * listing; every other item is read by its own search. The Zone.Identifier stream is tested from
 * the listing when the listing can answer, and by name otherwise. ApplySettingsToItems and
 * RestoreItems work in passes: streams, then attributes, then a fresh read, then writing only the
 * times that differ.
 */
#include "FileInfo.h"

#include "Handles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr long MsPerDay = 86400000;
// Day number of 30 December 1899 counted from 1 January 1970.
constexpr long long DateTimeEpoch = -25569;

// Days from 1 January 1970 to a proleptic Gregorian date.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    // Counts years from March so that the leap day falls at the end, in 400-year eras of 146097
    // days. For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and
    // 4*146097+135080-719468 = 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// The inverse of DaysFromCivil. It removes leap days to find the year of the era, then takes the
// month from the March-based day of the year. Month indexes 10 and 11 become January and February
// of the next year. Day 0 gives 1970-01-01.
void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
}

// These errors mean the name itself is absent. Any other error leaves the answer open.
bool IsMissingNameError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME;
}

// Calls the API with the size a first call reported. The count returned includes the terminating
// NUL, which is dropped. A zero or failed size gives an empty string.
std::wstring FormatWith(int length, const auto& call) {
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    length = call(text.data(), length);
    text.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return text;
}

} // namespace

// Before the epoch the fraction still counts forward from midnight: -1.25 is 29 December
// 1899, 06:00.
TDayAndMs SplitDateTime(TDateTime value) {
    // The whole part truncates toward zero and the fraction is taken as a magnitude, so -1.25
    // gives Day -1 and Ms 21600000. Rounding can reach a full day: 0.9999999999 rounds to 86400000
    // ms, which is carried into Day 1, Ms 0.
    double whole = std::trunc(value);
    long long ms = std::llround(std::fabs(value - whole) * MsPerDay);
    TDayAndMs result{static_cast<long long>(whole), static_cast<long>(ms)};
    if (result.Ms >= MsPerDay) {
        result.Ms -= MsPerDay;
        ++result.Day;
    }
    return result;
}

TDateTime JoinDateTime(TDayAndMs value) {
    // A negative day subtracts the fraction, so {-1, 21600000} gives back -1.25. A day of 0 or
    // more adds it.
    double fraction = static_cast<double>(value.Ms) / MsPerDay;
    double day = static_cast<double>(value.Day);
    return value.Day >= 0 ? day + fraction : day - fraction;
}

// Non-finite values fail, and so does any year outside 1 to 9999.
bool DateTimeToSystemTime(TDateTime value, SYSTEMTIME& time) {
    if (!std::isfinite(value))
        return false;
    TDayAndMs parts = SplitDateTime(value);
    long long year;
    unsigned month, day;
    // Moves the day count from the 1899 epoch to 1970, so day 0 becomes -25569.
    long long unixDay = parts.Day + DateTimeEpoch;
    CivilFromDays(unixDay, year, month, day);
    if (year < 1 || year > 9999)
        return false;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(((unixDay % 7) + 11) % 7); // 1 January 1970: Thursday
    // Hours, minutes, seconds and milliseconds all come from the millisecond count, which
    // SplitDateTime keeps below one day.
    time.wHour = static_cast<WORD>(parts.Ms / 3600000);
    time.wMinute = static_cast<WORD>(parts.Ms / 60000 % 60);
    time.wSecond = static_cast<WORD>(parts.Ms / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(parts.Ms % 1000);
    return true;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
    // Subtracting the negative epoch adds 25569 days, turning the 1970-based count into the
    // 1899-based one.
    long long day = DaysFromCivil(time.wYear, time.wMonth, time.wDay) - DateTimeEpoch;
    long ms = ((time.wHour * 60L + time.wMinute) * 60L + time.wSecond) * 1000L + time.wMilliseconds;
    return JoinDateTime({day, ms});
}

// Any conversion failure gives 0, which stands for 30 December 1899 at 00:00.
TDateTime FileTimeToLocalDateTime(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME time;
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &time))
        return 0;
    return SystemTimeToDateTime(time);
}

// Goes from a local SYSTEMTIME to a local FILETIME and then to UTC. Any failure leaves the result
// zeroed, a time that SetFileTime leaves unchanged.
FILETIME LocalDateTimeToFileTime(TDateTime local) {
    FILETIME result;
    ClearFileTime(result);
    SYSTEMTIME time;
    FILETIME localFileTime;
    if (DateTimeToSystemTime(local, time) && ::SystemTimeToFileTime(&time, &localFileTime)) {
        if (!::LocalFileTimeToFileTime(&localFileTime, &result))
            ClearFileTime(result);
    }
    return result;
}

void ClearFileTime(FILETIME& time) {
    time.dwLowDateTime = 0;
    time.dwHighDateTime = 0;
}

// The short date alone when the time of day is exactly midnight. Otherwise, the date, a blank and
// the locale's time.
std::wstring DateTimeText(TDateTime value, LCID locale) {
    SYSTEMTIME time;
    if (!DateTimeToSystemTime(value, time))
        return {};
    std::wstring text = FormatWith(
        ::GetDateFormatW(locale, DATE_SHORTDATE, &time, nullptr, nullptr, 0),
        [&](wchar_t* buffer, int size) {
            return ::GetDateFormatW(locale, DATE_SHORTDATE, &time, nullptr, buffer, size);
        });
    if (SplitDateTime(value).Ms != 0) {
        text += L' ';
        text += FormatWith(::GetTimeFormatW(locale, 0, &time, nullptr, nullptr, 0),
                           [&](wchar_t* buffer, int size) {
                               return ::GetTimeFormatW(locale, 0, &time, nullptr, buffer, size);
                           });
    }
    return text;
}

std::wstring WidestDateTimeText(LCID locale) {
    // 23 o'clock has two digits in a 12-hour clock too; the milliseconds bring the time in.
    const SYSTEMTIME widest{2088, 12, 0, 28, 23, 58, 58, 500};
    return DateTimeText(SystemTimeToDateTime(widest), locale);
}

// Letters come in the fixed order R, H, S, A, then Z for a zone stream. For example, read-only
// plus archive with a zone stream gives "RAZ".
std::wstring AttributeLetters(WORD attributes, bool hasZoneIdentifier) {
    static const struct {
        WORD Bit;
        wchar_t Letter;
    } letters[] = {{FILE_ATTRIBUTE_READONLY, L'R'},
                   {FILE_ATTRIBUTE_HIDDEN, L'H'},
                   {FILE_ATTRIBUTE_SYSTEM, L'S'},
                   {FILE_ATTRIBUTE_ARCHIVE, L'A'}};
    std::wstring text;
    for (const auto& entry : letters)
        if (attributes & entry.Bit)
            text += entry.Letter;
    if (hasZoneIdentifier)
        text += L'Z';
    return text;
}

std::wstring ZoneIdentifierName(const std::wstring& path) {
    return path + L":Zone.Identifier";
}

// True only for a name that exists and is not a directory.
bool FileNameExists(const std::wstring& name) {
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A clear not-found error answers no without a search. Other errors fall back to a search,
    // which reads the entry from its folder's listing.
    if (IsMissingNameError(::GetLastError()))
        return false;
    // Attributes may be unreadable (no access, a locked system file) while the name is there.
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW(name.c_str(), &data));
    return find && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Upper-cases by the invariant locale, so map keys match names that differ only in letter case. An
// empty text, or a failed mapping, is returned unchanged.
std::wstring FoldCase(const std::wstring& text) {
    if (text.empty())
        return text;
    std::wstring folded(text.size(), L'\0');
    int length = ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(),
                                static_cast<int>(text.size()), folded.data(),
                                static_cast<int>(folded.size()));
    if (length <= 0)
        return text;
    folded.resize(static_cast<size_t>(length));
    return folded;
}

namespace {

// Keeps the UTC times as read, alongside local TDateTime copies. Only the attributes in
// KeptAttributeMask survive.
TFileInfo InfoFromFindData(DWORD attributes, const FILETIME& creation, const FILETIME& lastWrite,
                           const FILETIME& lastAccess) {
    TFileInfo info;
    info.CreationUtc = creation;
    info.LastWriteUtc = lastWrite;
    info.LastAccessUtc = lastAccess;
    info.CreationTime = FileTimeToLocalDateTime(creation);
    info.LastWriteTime = FileTimeToLocalDateTime(lastWrite);
    info.LastAccessTime = FileTimeToLocalDateTime(lastAccess);
    info.Attributes = static_cast<WORD>(attributes & KeptAttributeMask);
    return info;
}

// Splits a path into its folder and name when a listing of that folder answers for it as a
// search of the path itself would: a plain absolute path ("X:\..." or "\\server\share\...")
// without wildcards, streams, relative or empty components, trailing dots or blanks (which a
// search trims) or "~" (which a search may match against a short name), short enough for a
// search of its own. Anything else is read alone.
bool SplitForListing(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    if (path.size() >= MAX_PATH)
        return false;
    size_t start;
    // The drive form is a letter (either case, through OR 0x20), a colon and a backslash, plus at
    // least one more character. The UNC form is two backslashes not followed by ? or ., which
    // leaves out device and prefixed paths.
    if (path.size() > 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
        path[1] == L':' && path[2] == L'\\')
        start = 3;
    else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
             path[2] != L'.')
        start = 2;
    else
        return false;
    if (path.find_first_of(L"*?<>\"|/:~", start) != std::wstring::npos)
        return false;
    size_t componentStart = start;
    // The end of the string counts as a final separator. "C:\a\\b" fails on its empty component
    // and "C:\a.\b" on its trailing dot.
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\')
            continue;
        if (i == componentStart)
            return false; // empty component
        wchar_t last = path[i - 1];
        if (last == L'.' || last == L' ')
            return false; // also "." and ".."
        componentStart = i + 1;
    }
    size_t separator = path.find_last_of(L'\\');
    // For a drive path, the last backslash must come after the root's, so C:\a.txt is read alone
    // while C:\d\a.txt splits into C:\d and a.txt.
    if (separator < start + (start == 2 ? 1 : 0))
        return false;
    if (start == 2 && std::count(path.begin(), path.end(), L'\\') < 4)
        return false; // "\\server\share\name" at the least
    folder = path.substr(0, separator);
    name = path.substr(separator + 1);
    return true;
}

// Which volumes keep no named streams, asked once per volume in a batch: asking a volume costs
// far more than finding which one a folder is on.
class TVolumeStreams {
  public:
    // Keys are upper-cased volume roots. A new volume counts as keeping streams until
    // GetVolumeInformationW succeeds, so if the query fails, that volume's missing zone names are
    // tested by name for the rest of the batch. A folder whose volume root cannot be found also
    // answers false.
    bool NoNamedStreams(const std::wstring& folder) {
        wchar_t root[MAX_PATH + 1];
        if (!::GetVolumePathNameW((folder + L"\\").c_str(), root, MAX_PATH + 1))
            return false;
        auto [place, added] = FNoNamedStreams.try_emplace(FoldCase(root), false);
        DWORD flags = 0;
        if (added &&
            ::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            place->second = !(flags & FILE_NAMED_STREAMS);
        return place->second;
    }

  private:
    std::unordered_map<std::wstring, bool> FNoNamedStreams;
};

// One enumeration of a folder, its entries found by name.
class TFolderListing {
  public:
    enum TLookup { lkMissing, lkFound, lkUncertain };

    // Reads the whole folder once, keyed by upper-cased name. A name that folds like an earlier
    // one raises that entry's SameFolded count instead of replacing it.
    explicit TFolderListing(const std::wstring& folder) {
        const std::wstring pattern = folder + L"\\*";
        WIN32_FIND_DATAW data;
        TFindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                            FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH));
        // Before Windows 7 neither the basic level nor the large fetch is known.
        if (!find && ::GetLastError() == ERROR_INVALID_PARAMETER)
            find.Reset(::FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data,
                                          FindExSearchNameMatch, nullptr, 0));
        if (!find)
            return;
        FListed = true;
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Notes that the listing itself contains a name with a colon; StreamsAreEntries relies
            // on this.
            if (name.find(L':') != std::wstring::npos)
                FColonNames = true;
            TEntry entry{data.dwFileAttributes,
                         data.ftCreationTime,
                         data.ftLastWriteTime,
                         data.ftLastAccessTime,
                         name,
                         1};
            auto [place, added] = FEntries.try_emplace(FoldCase(name), std::move(entry));
            if (!added)
                ++place->second.SameFolded;
        } while (::FindNextFileW(find.Get(), &data));
        if (::GetLastError() != ERROR_NO_MORE_FILES)
            FListed = false; // an interrupted listing answers for nothing
    }

    bool Listed() const { return FListed; }

    // Found only for the one entry of exactly that name; uncertain when the name, in other
    // letter case, may stand for one entry or another.
    TLookup Lookup(const std::wstring& name, const TFileInfo** info = nullptr,
                   DWORD* attributes = nullptr) {
        // Only an exact-case match of a name that is unique after folding is found. The TFileInfo
        // is built on first lookup and cached in the entry, and the pointer stays valid while the
        // listing lives, because unordered_map does not move its elements.
        auto found = FEntries.find(FoldCase(name));
        if (found == FEntries.end())
            return lkMissing;
        TEntry& entry = found->second;
        if (entry.SameFolded != 1 || entry.Name != name)
            return lkUncertain;
        if (attributes)
            *attributes = entry.Attributes;
        if (info) {
            if (!entry.Info)
                entry.Info = InfoFromFindData(entry.Attributes, entry.Creation, entry.LastWrite,
                                              entry.LastAccess);
            *info = &*entry.Info;
        }
        return lkFound;
    }

    // Whether a stream name such as "a.txt:Zone.Identifier" can only exist as an entry of the
    // listing: the listing shows such names, or the volume keeps no named streams.
    bool StreamsAreEntries(const std::wstring& folder, TVolumeStreams& volumes) {
        // The volume is asked at most once per listing, and only when the listing shows no colon
        // names.
        if (FColonNames)
            return true;
        if (!FVolumeAsked) {
            FVolumeAsked = true;
            FNoNamedStreams = volumes.NoNamedStreams(folder);
        }
        return FNoNamedStreams;
    }

  private:
    struct TEntry {
        DWORD Attributes;
        FILETIME Creation, LastWrite, LastAccess;
        std::wstring Name;
        // How many listed names fold to this key; 1 means the name is unique.
        int SameFolded;
        std::optional<TFileInfo> Info;
    };
    std::unordered_map<std::wstring, TEntry> FEntries;
    bool FListed = false;
    bool FColonNames = false;
    bool FVolumeAsked = false;
    bool FNoNamedStreams = false;
};

} // namespace

// A failed search gives no value. The zone test by name runs only when 'testZone' is set.
std::optional<TFileInfo> ReadFileInfo(const std::wstring& path, bool testZone) {
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW(path.c_str(), &data));
    if (!find)
        return std::nullopt;
    TFileInfo info = InfoFromFindData(data.dwFileAttributes, data.ftCreationTime,
                                      data.ftLastWriteTime, data.ftLastAccessTime);
    info.HasZoneIdentifier = testZone && FileNameExists(ZoneIdentifierName(path));
    return info;
}

// Partitions the indexes the way ReadFileInfos does: one group per case-folded folder, in
// first-seen order, and unlistable paths in runs of at most 256. For example, C:\d\a, C:\D\b and
// \\?\x give {0,1} and {2}.
std::vector<std::vector<size_t>> GroupByFolder(const std::vector<std::wstring>& paths) {
    constexpr size_t AloneGroupSize = 256;
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<std::wstring, size_t> groupOfFolder;
    size_t aloneGroup = SIZE_MAX;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::wstring folder, name;
        if (!SplitForListing(paths[i], folder, name)) {
            if (aloneGroup == SIZE_MAX || groups[aloneGroup].size() >= AloneGroupSize) {
                aloneGroup = groups.size();
                groups.emplace_back();
            }
            groups[aloneGroup].push_back(i);
            continue;
        }
        auto [place, added] = groupOfFolder.try_emplace(FoldCase(folder), groups.size());
        if (added)
            groups.emplace_back();
        groups[place->second].push_back(i);
    }
    return groups;
}

std::vector<std::optional<TFileInfo>> ReadFileInfos(const std::vector<std::wstring>& paths,
                                                    bool testZone, TReadCounts* counts,
                                                    const TItemTick& tick) {
    TReadCounts ignored;
    // The counts go to a local when the caller passes none.
    TReadCounts& count = counts ? *counts : ignored;
    std::vector<std::optional<TFileInfo>> results(paths.size());
    TVolumeStreams volumes;

    struct TGroup {
        std::wstring Folder;
        std::vector<std::pair<size_t, std::wstring>> Items; // index into paths, name
    };
    std::vector<TGroup> groups;
    std::unordered_map<std::wstring, size_t> groupOfFolder;
    std::vector<size_t> alone;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::wstring folder, name;
        if (!SplitForListing(paths[i], folder, name)) {
            alone.push_back(i);
            continue;
        }
        // Groups are keyed by the folded folder name but keep the first-seen spelling for the
        // listing.
        auto [place, added] = groupOfFolder.try_emplace(FoldCase(folder), groups.size());
        if (added)
            groups.push_back({folder, {}});
        groups[place->second].Items.emplace_back(i, std::move(name));
    }

    auto ticked = [&] {
        if (tick)
            tick();
    };
    // Each single read ticks once and adds to SingleReads. A zone test by name follows only for an
    // item that was found.
    auto readAlone = [&](size_t index) {
        ticked();
        ++count.SingleReads;
        results[index] = ReadFileInfo(paths[index], false);
        if (results[index] && testZone) {
            ++count.ZoneTests;
            results[index]->HasZoneIdentifier = FileNameExists(ZoneIdentifierName(paths[index]));
        }
    };
    // Unlistable paths are read first, then each folder group in first-seen order.
    for (size_t index : alone)
        readAlone(index);
    for (const TGroup& group : groups) {
        // A folder with only one requested item is read by that item's own search rather than
        // listed.
        if (group.Items.size() < 2) {
            readAlone(group.Items.front().first);
            continue;
        }
        ++count.Listings;
        TFolderListing listing(group.Folder);
        for (const auto& [index, name] : group.Items) {
            const TFileInfo* info = nullptr;
            // A failed listing, or a name that is missing or uncertain in it, falls back to a
            // single read, which also does the zone test.
            if (!listing.Listed() || listing.Lookup(name, &info) != TFolderListing::lkFound) {
                readAlone(index);
                continue;
            }
            ticked();
            results[index] = *info;
            if (!testZone)
                continue;
            DWORD attributes = 0;
            // The zone stream is looked up as an entry such as "a.txt:Zone.Identifier" in the same
            // listing. If found, it counts unless it is a folder. If missing, that is trusted only
            // when such names would appear as entries. Otherwise, and whenever the lookup is
            // uncertain, the stream is tested by name.
            switch (listing.Lookup(ZoneIdentifierName(name), nullptr, &attributes)) {
            case TFolderListing::lkFound:
                results[index]->HasZoneIdentifier = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
                break;
            case TFolderListing::lkMissing:
                if (listing.StreamsAreEntries(group.Folder, volumes))
                    break;
                [[fallthrough]];
            case TFolderListing::lkUncertain:
                ++count.ZoneTests;
                results[index]->HasZoneIdentifier =
                    FileNameExists(ZoneIdentifierName(paths[index]));
                break;
            }
        }
    }
    return results;
}

// Only the attributes are asked for: a read-only item, or one another program holds open,
// still takes new times, so a restore that puts read-only back first can write the times too.
bool WriteFileTimes(const std::wstring& path, const FILETIME& creation, const FILETIME& lastAccess,
                    const FILETIME& lastWrite) {
    // Backup semantics lets folders be opened too. The share flags let the open succeed while
    // other programs hold the item.
    TFileHandle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return false;
    return ::SetFileTime(file.Get(), &creation, &lastAccess, &lastWrite) != FALSE;
}

// An unticked setting leaves the bit as it was; a ticked one sets or clears it.
void ApplyAttributeSwitch(WORD& attributes, const TAttributeSetting& setting, WORD bit) {
    if (!setting.Ticked)
        return;
    if (setting.On)
        attributes |= bit;
    else
        attributes &= static_cast<WORD>(~bit);
}

// Puts the ticked date or time into the stored value. If nothing ticked changes it, the stored UTC
// value is written back only when the current one differs, keeping its full precision. Otherwise
// the composed local value is written only when it differs from the current one. For example,
// stored 2020-01-02 10:00 with only the date ticked as 2021-05-06 gives 2021-05-06 10:00.
FILETIME ComposeFileTime(const TTimeSetting& setting, TDateTime current, const FILETIME& currentUtc,
                         TDateTime stored, const FILETIME& storedUtc) {
    const TDayAndMs first = SplitDateTime(stored);
    TDayAndMs result = first;
    if (setting.DateTicked)
        result.Day = SplitDateTime(setting.Date).Day;
    if (setting.TimeTicked)
        result.Ms = SplitDateTime(setting.Time).Ms;
    FILETIME output;
    ClearFileTime(output);
    if (result == first) {
        if (!SameFileTime(currentUtc, storedUtc))
            output = storedUtc;
    } else if (result != SplitDateTime(current)) {
        output = LocalDateTimeToFileTime(JoinDateTime(result));
    }
    return output;
}

std::optional<TFileInfo> ApplySettingsToItem(const std::wstring& path, TFileInfo& stored,
                                             const TApplySettings& settings) {
    // Runs the batch path for a single item and returns that item's fresh reading.
    return ApplySettingsToItems({path}, {&stored}, settings).front();
}

std::vector<std::optional<TFileInfo>> ApplySettingsToItems(const std::vector<std::wstring>& paths,
                                                           const std::vector<TFileInfo*>& stored,
                                                           const TApplySettings& settings,
                                                           const TItemTick& tick) {
    auto ticked = [&] {
        if (tick)
            tick();
    };
    // The stored infos are copied first, because the stream pass updates them through the pointers
    // while the later passes need the values as they were.
    std::vector<TFileInfo> first;
    first.reserve(stored.size());
    for (const TFileInfo* info : stored)
        first.push_back(*info);
    for (size_t i = 0; i < paths.size(); ++i) {
        ticked();
        // Deletes the zone stream only for items recorded as having one, then records whether it
        // still exists.
        if (settings.DeleteZone && first[i].HasZoneIdentifier) {
            std::wstring zone = ZoneIdentifierName(paths[i]);
            ::DeleteFileW(zone.c_str());
            stored[i]->HasZoneIdentifier = FileNameExists(zone);
        }
    }
    // A fresh read supplies the current attributes. Items that cannot be read are skipped.
    std::vector<std::optional<TFileInfo>> now = ReadFileInfos(paths, false, nullptr, tick);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!now[i])
            continue;
        // Starts from the stored attributes and applies the ticked switches. SetFileAttributesW
        // runs only when the result differs from the current attributes.
        WORD attributes = first[i].Attributes;
        ApplyAttributeSwitch(attributes, settings.Readonly, FILE_ATTRIBUTE_READONLY);
        ApplyAttributeSwitch(attributes, settings.Hidden, FILE_ATTRIBUTE_HIDDEN);
        ApplyAttributeSwitch(attributes, settings.System, FILE_ATTRIBUTE_SYSTEM);
        ApplyAttributeSwitch(attributes, settings.Archive, FILE_ATTRIBUTE_ARCHIVE);
        if (attributes != now[i]->Attributes)
            ::SetFileAttributesW(paths[i].c_str(), attributes);
    }
    // The times are compared with a reading taken after the attribute pass.
    now = ReadFileInfos(paths, false);
    for (size_t i = 0; i < paths.size(); ++i) {
        ticked();
        if (!now[i])
            continue;
        const TFileInfo& was = first[i];
        FILETIME creation = ComposeFileTime(settings.Creation, now[i]->CreationTime,
                                            now[i]->CreationUtc, was.CreationTime, was.CreationUtc);
        FILETIME lastWrite =
            ComposeFileTime(settings.Modify, now[i]->LastWriteTime, now[i]->LastWriteUtc,
                            was.LastWriteTime, was.LastWriteUtc);
        FILETIME lastAccess =
            ComposeFileTime(settings.Access, now[i]->LastAccessTime, now[i]->LastAccessUtc,
                            was.LastAccessTime, was.LastAccessUtc);
        // Nothing to change: the item is not even opened.
        if (!IsClearedFileTime(creation) || !IsClearedFileTime(lastAccess) ||
            !IsClearedFileTime(lastWrite))
            WriteFileTimes(paths[i], creation, lastAccess, lastWrite);
    }
    // Only this final read tests for zone streams, so the result shows which streams were deleted.
    return ReadFileInfos(paths, true, nullptr, tick);
}

void RestoreItem(const std::wstring& path, const TFileInfo& stored) {
    RestoreItems({path}, {&stored});
}

void RestoreItems(const std::vector<std::wstring>& paths,
                  const std::vector<const TFileInfo*>& stored, const TItemTick& tick) {
    // Attributes are restored first; the times are then compared against a new reading.
    std::vector<std::optional<TFileInfo>> now = ReadFileInfos(paths, false, nullptr, tick);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (now[i] && now[i]->Attributes != stored[i]->Attributes)
            ::SetFileAttributesW(paths[i].c_str(), stored[i]->Attributes);
    }
    now = ReadFileInfos(paths, false);
    // A time is written only where its current UTC value differs from the stored one. Equal times
    // stay zeroed, and SetFileTime leaves them unchanged.
    auto restored = [](const FILETIME& current, const FILETIME& first) {
        FILETIME output;
        ClearFileTime(output);
        if (!SameFileTime(current, first))
            output = first;
        return output;
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        if (tick)
            tick();
        if (!now[i])
            continue;
        FILETIME creation = restored(now[i]->CreationUtc, stored[i]->CreationUtc);
        FILETIME lastAccess = restored(now[i]->LastAccessUtc, stored[i]->LastAccessUtc);
        FILETIME lastWrite = restored(now[i]->LastWriteUtc, stored[i]->LastWriteUtc);
        if (!IsClearedFileTime(creation) || !IsClearedFileTime(lastAccess) ||
            !IsClearedFileTime(lastWrite))
            WriteFileTimes(paths[i], creation, lastAccess, lastWrite);
    }
}
