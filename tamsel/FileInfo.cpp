#include "FileInfo.h"

#include "Handles.h"

#include <cmath>

namespace {

constexpr long MsPerDay = 86400000;
// Day number of 30 December 1899 counted from 1 January 1970.
constexpr long long DateTimeEpoch = -25569;

// Days from 1 January 1970 to a proleptic Gregorian date.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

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

bool IsMissingNameError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME;
}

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
    double fraction = static_cast<double>(value.Ms) / MsPerDay;
    double day = static_cast<double>(value.Day);
    return value.Day >= 0 ? day + fraction : day - fraction;
}

bool DateTimeToSystemTime(TDateTime value, SYSTEMTIME& time) {
    if (!std::isfinite(value))
        return false;
    TDayAndMs parts = SplitDateTime(value);
    long long year;
    unsigned month, day;
    long long unixDay = parts.Day + DateTimeEpoch;
    CivilFromDays(unixDay, year, month, day);
    if (year < 1 || year > 9999)
        return false;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(((unixDay % 7) + 11) % 7); // 1 January 1970: Thursday
    time.wHour = static_cast<WORD>(parts.Ms / 3600000);
    time.wMinute = static_cast<WORD>(parts.Ms / 60000 % 60);
    time.wSecond = static_cast<WORD>(parts.Ms / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(parts.Ms % 1000);
    return true;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
    long long day = DaysFromCivil(time.wYear, time.wMonth, time.wDay) - DateTimeEpoch;
    long ms = ((time.wHour * 60L + time.wMinute) * 60L + time.wSecond) * 1000L + time.wMilliseconds;
    return JoinDateTime({day, ms});
}

TDateTime FileTimeToLocalDateTime(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME time;
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &time))
        return 0;
    return SystemTimeToDateTime(time);
}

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

bool FileNameExists(const std::wstring& name) {
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (IsMissingNameError(::GetLastError()))
        return false;
    // Attributes may be unreadable (no access, a locked system file) while the name is there.
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW(name.c_str(), &data));
    return find && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<TFileInfo> ReadFileInfo(const std::wstring& path, bool testZone) {
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW(path.c_str(), &data));
    if (!find)
        return std::nullopt;
    TFileInfo info;
    info.CreationUtc = data.ftCreationTime;
    info.LastWriteUtc = data.ftLastWriteTime;
    info.LastAccessUtc = data.ftLastAccessTime;
    info.CreationTime = FileTimeToLocalDateTime(data.ftCreationTime);
    info.LastWriteTime = FileTimeToLocalDateTime(data.ftLastWriteTime);
    info.LastAccessTime = FileTimeToLocalDateTime(data.ftLastAccessTime);
    info.Attributes = static_cast<WORD>(data.dwFileAttributes & KeptAttributeMask);
    info.HasZoneIdentifier = testZone && FileNameExists(ZoneIdentifierName(path));
    return info;
}

// Only the attributes are asked for: a read-only item, or one another program holds open,
// still takes new times, so a restore that puts read-only back first can write the times too.
bool WriteFileTimes(const std::wstring& path, const FILETIME& creation, const FILETIME& lastAccess,
                    const FILETIME& lastWrite) {
    TFileHandle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return false;
    return ::SetFileTime(file.Get(), &creation, &lastAccess, &lastWrite) != FALSE;
}

void ApplyAttributeSwitch(WORD& attributes, const TAttributeSetting& setting, WORD bit) {
    if (!setting.Ticked)
        return;
    if (setting.On)
        attributes |= bit;
    else
        attributes &= static_cast<WORD>(~bit);
}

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
    const TFileInfo first = stored;
    if (settings.DeleteZone && first.HasZoneIdentifier) {
        std::wstring zone = ZoneIdentifierName(path);
        ::DeleteFileW(zone.c_str());
        stored.HasZoneIdentifier = FileNameExists(zone);
    }
    if (auto now = ReadFileInfo(path, false)) {
        WORD attributes = first.Attributes;
        ApplyAttributeSwitch(attributes, settings.Readonly, FILE_ATTRIBUTE_READONLY);
        ApplyAttributeSwitch(attributes, settings.Hidden, FILE_ATTRIBUTE_HIDDEN);
        ApplyAttributeSwitch(attributes, settings.System, FILE_ATTRIBUTE_SYSTEM);
        ApplyAttributeSwitch(attributes, settings.Archive, FILE_ATTRIBUTE_ARCHIVE);
        if (attributes != now->Attributes)
            ::SetFileAttributesW(path.c_str(), attributes);
    }
    if (auto now = ReadFileInfo(path, false)) {
        FILETIME creation = ComposeFileTime(settings.Creation, now->CreationTime, now->CreationUtc,
                                            first.CreationTime, first.CreationUtc);
        FILETIME lastWrite = ComposeFileTime(settings.Modify, now->LastWriteTime, now->LastWriteUtc,
                                             first.LastWriteTime, first.LastWriteUtc);
        FILETIME lastAccess =
            ComposeFileTime(settings.Access, now->LastAccessTime, now->LastAccessUtc,
                            first.LastAccessTime, first.LastAccessUtc);
        // Nothing to change: the item is not even opened.
        if (!IsClearedFileTime(creation) || !IsClearedFileTime(lastAccess) ||
            !IsClearedFileTime(lastWrite))
            WriteFileTimes(path, creation, lastAccess, lastWrite);
    }
    return ReadFileInfo(path);
}

void RestoreItem(const std::wstring& path, const TFileInfo& stored) {
    if (auto now = ReadFileInfo(path, false); now && now->Attributes != stored.Attributes)
        ::SetFileAttributesW(path.c_str(), stored.Attributes);
    auto now = ReadFileInfo(path, false);
    if (!now)
        return;
    auto restored = [](const FILETIME& current, const FILETIME& first) {
        FILETIME output;
        ClearFileTime(output);
        if (!SameFileTime(current, first))
            output = first;
        return output;
    };
    FILETIME creation = restored(now->CreationUtc, stored.CreationUtc);
    FILETIME lastAccess = restored(now->LastAccessUtc, stored.LastAccessUtc);
    FILETIME lastWrite = restored(now->LastWriteUtc, stored.LastWriteUtc);
    if (!IsClearedFileTime(creation) || !IsClearedFileTime(lastAccess) ||
        !IsClearedFileTime(lastWrite))
        WriteFileTimes(path, creation, lastAccess, lastWrite);
}
