/*
 * Helpers on real files for the tests. TPlatformAbilities::Get probes a scratch file and folder
 * once and caches what the platform stores. LocalFileTime builds UTC times from local fields with
 * extra ticks, and ReadItemTimes and SetItemTimes read and write them. SameTicks and HasLocalTime
 * return gtest results that print the ticks or local fields when they differ.
 */
#include "ItemFixture.h"

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Each ability is set, then read back: a creation time, NORMAL on a file to see whether archive
// goes, and read-only plus archive on a folder.
TPlatformAbilities Measure() {
    TPlatformAbilities abilities;
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"probe.txt", "probe");
    FILETIME creation = LocalFileTime(2001, 2, 3, 4, 5, 6, 7);
    TItemTimes times = ReadItemTimes(file);
    times.Creation = creation;
    SetItemTimes(file, times);
    abilities.SetsCreationTime = SameTime(ReadItemTimes(file).Creation, creation);

    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    abilities.ClearsFileArchive = !(ItemAttributes(file) & FILE_ATTRIBUTE_ARCHIVE);

    std::wstring folder = dir.MakeDir(L"probe");
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    DWORD folderAttributes = ItemAttributes(folder);
    abilities.FolderKeepsReadonly = folderAttributes & FILE_ATTRIBUTE_READONLY;
    abilities.FolderKeepsArchive = folderAttributes & FILE_ATTRIBUTE_ARCHIVE;
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    return abilities;
}

} // namespace

const TPlatformAbilities& TPlatformAbilities::Get() {
    // A function-local static: the probe runs on first use only, and every later call returns the
    // same result.
    static const TPlatformAbilities abilities = Measure();
    return abilities;
}

FILETIME LocalFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                       WORD ms, DWORD extraTicks) {
    SYSTEMTIME fields{year, month, 0, day, hour, minute, second, ms};
    FILETIME local{}, utc{};
    ::SystemTimeToFileTime(&fields, &local);
    // extraTicks are 100 ns units added to the local time before it goes to UTC; 1234 ticks is
    // 123.4 µs, under a millisecond.
    ULARGE_INTEGER value{{local.dwLowDateTime, local.dwHighDateTime}};
    value.QuadPart += extraTicks;
    local = {value.LowPart, value.HighPart};
    ::LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

SYSTEMTIME LocalFields(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME fields{};
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &fields);
    return fields;
}

TItemTimes ReadItemTimes(const std::wstring& path) {
    TItemTimes times;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // On failure all three times stay zero-initialized.
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        times.Creation = data.ftCreationTime;
        times.LastAccess = data.ftLastAccessTime;
        times.LastWrite = data.ftLastWriteTime;
    }
    return times;
}

bool SetItemTimes(const std::wstring& path, const TItemTimes& times) {
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime, FILE_FLAG_BACKUP_SEMANTICS lets folders
    // open too, and full sharing keeps other open handles from blocking it.
    TFileHandle item(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return item && ::SetFileTime(item.Get(), &times.Creation, &times.LastAccess, &times.LastWrite);
}

DWORD ItemAttributes(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

void WriteZoneIdentifier(const std::wstring& path) {
    // The name with :Zone.Identifier appended opens that stream of the item, replacing any earlier
    // one.
    TFileHandle stream(::CreateFileW((path + L":Zone.Identifier").c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, 0, nullptr));
    const char text[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
    DWORD written = 0;
    // sizeof - 1 leaves out the terminating NUL; if the stream cannot be opened nothing is written
    // and nothing is reported.
    if (stream)
        ::WriteFile(stream.Get(), text, sizeof(text) - 1, &written, nullptr);
}

::testing::AssertionResult HasLocalTime(const FILETIME& actual, const TLocal& expected) {
    FILETIME wanted = LocalFileTime(expected.Year, expected.Month, expected.Day, expected.Hour,
                                    expected.Minute, expected.Second, expected.Ms);
    if (SameTime(actual, wanted))
        return ::testing::AssertionSuccess();
    SYSTEMTIME got = LocalFields(actual);
    // ticks % 10000 in the message is the part below one millisecond.
    ULARGE_INTEGER ticks{{actual.dwLowDateTime, actual.dwHighDateTime}};
    return ::testing::AssertionFailure()
           << "got " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " " << got.wHour << ":"
           << got.wMinute << ":" << got.wSecond << "." << got.wMilliseconds << " (+"
           << ticks.QuadPart % 10000 << " ticks), want " << expected.Year << "-" << expected.Month
           << "-" << expected.Day << " " << expected.Hour << ":" << expected.Minute << ":"
           << expected.Second << "." << expected.Ms;
}

::testing::AssertionResult SameTicks(const FILETIME& actual, const FILETIME& expected) {
    if (SameTime(actual, expected))
        return ::testing::AssertionSuccess();
    ULARGE_INTEGER a{{actual.dwLowDateTime, actual.dwHighDateTime}};
    ULARGE_INTEGER b{{expected.dwLowDateTime, expected.dwHighDateTime}};
    // The unsigned difference is cast to signed, so an earlier actual time shows as a negative
    // count.
    return ::testing::AssertionFailure()
           << "ticks " << a.QuadPart << " differ from " << b.QuadPart << " by "
           << static_cast<long long>(a.QuadPart - b.QuadPart);
}

// Each time carries extra ticks, so tests can see whether sub-millisecond parts are kept or lost.
TItemTimes StartTimes() {
    TItemTimes times;
    times.Creation = LocalFileTime(2020, 1, 2, 3, 4, 5, 678, 1234);
    times.LastWrite = LocalFileTime(2021, 2, 3, 4, 5, 6, 789, 4321);
    times.LastAccess = LocalFileTime(2022, 3, 4, 5, 6, 7, 890, 5555);
    return times;
}
