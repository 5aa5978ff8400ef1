// Paths as the file system must see them to reach exactly the file a user chose, and files by
// what the file system knows them as. No windows.
#pragma once

#include <windows.h>

#include <string>

// "X:\..." or "\\server\share...", or already in the "\\?\" form.
bool IsFullPath(const std::wstring& path);

// A name part that the plain path functions would change or read as a device: one ending in a
// dot or a blank ("same.txt." is not "same.txt"), or a device name with any extension
// ("nul.txt", "con", "com1.log").
bool PlainFormAltersPart(const std::wstring& part);

// The path to give a file-system call so that it reaches the file the path names: the "\\?\"
// form of a full path whose plain form names another file (see PlainFormAltersPart) or is too
// long for the plain functions; any other path as it is. "." and ".." parts are resolved and "/"
// becomes "\" only in the "\\?\" form, which takes the parts literally.
std::wstring FileCallPath(const std::wstring& path);

// The path as the user knows it: without the "\\?\" prefix ("\\?\UNC\s\x" gives "\\s\x").
std::wstring DisplayPath(const std::wstring& path);

// A file by what the file system knows it as, whatever the spelling of its path.
struct TFileId {
    DWORD Volume = 0;
    ULONGLONG Index = 0;
    bool operator==(const TFileId&) const = default;
    auto operator<=>(const TFileId&) const = default;
};
// The identity of the entry itself (a link is not followed), or of what it leads to; false
// when it cannot be opened.
bool FileIdOf(const std::wstring& path, bool followLink, TFileId& id);
