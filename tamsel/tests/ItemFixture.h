// Real files for Tamsel's tests, and what the platform under the tests can store.
#pragma once

#include "FileInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Measured once per test program on a scratch file and folder. On Windows every flag is true;
// Wine lacks some, and tests skip only the assertions that depend on them.
struct TPlatformAbilities {
    bool SetsCreationTime = false;    // Wine keeps creation equal to the last write
    bool ClearsFileArchive = false;   // Wine always reports ARCHIVE on files
    bool FolderKeepsReadonly = false; // Wine drops READONLY on folders
    bool FolderKeepsArchive = false;  // ... and ARCHIVE
    static const TPlatformAbilities& Get();
};

// A local time as a UTC FILETIME plus extra 100 ns units, set with the system's own calls.
FILETIME LocalFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                       WORD ms, DWORD extraTicks = 0);
// A UTC FILETIME as local calendar fields.
SYSTEMTIME LocalFields(const FILETIME& utc);

struct TItemTimes {
    FILETIME Creation{}, LastAccess{}, LastWrite{};
};
TItemTimes ReadItemTimes(const std::wstring& path);
bool SetItemTimes(const std::wstring& path, const TItemTimes& times);
DWORD ItemAttributes(const std::wstring& path);
// Marks an item as downloaded: writes its Zone.Identifier stream.
void WriteZoneIdentifier(const std::wstring& path);

// Time values in test tables as local calendar fields.
struct TLocal {
    WORD Year, Month, Day, Hour, Minute, Second, Ms;
};
::testing::AssertionResult HasLocalTime(const FILETIME& actual, const TLocal& expected);
::testing::AssertionResult SameTicks(const FILETIME& actual, const FILETIME& expected);

// The first-read times every item test starts from; sub-millisecond parts included.
TItemTimes StartTimes();
