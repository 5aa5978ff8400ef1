// A registry key cursor: a root key, the access to open with, and one current key.
#pragma once

#include "Errors.h"
#include "Handles.h"

#include <string>
#include <vector>

// Raised when a value cannot be read as the asked type or cannot be written.
class ERegistryError : public EVesmoError {
  public:
    using EVesmoError::EVesmoError;
};

class TRegistry {
  public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : FAccess(access) {}
    virtual ~TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY root);
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM access) { FAccess = access; }
    HKEY CurrentKey() const { return FCurrentKey.Get(); }
    // The current key's path from the root, without a leading backslash.
    const std::wstring& CurrentPath() const { return FCurrentPath; }

    // A path without a leading backslash is relative to the current key when one is open.
    // On success the opened key becomes the current one.
    bool OpenKey(const std::wstring& key, bool canCreate);
    bool OpenKeyReadOnly(const std::wstring& key);
    void CloseKey();
    bool KeyExists(const std::wstring& key) const;
    // Deletes the key with all its subkeys and values.
    bool DeleteKey(const std::wstring& key);

    bool ValueExists(const std::wstring& name) const;
    bool DeleteValue(const std::wstring& name);
    bool HasSubKeys() const;
    std::vector<std::wstring> GetKeyNames() const;
    std::vector<std::wstring> GetValueNames() const;

    // Reads raise ERegistryError for a missing value or one of another type. A string ends at
    // its first NUL.
    std::wstring ReadString(const std::wstring& name) const;
    int ReadInteger(const std::wstring& name) const;
    bool ReadBool(const std::wstring& name) const { return ReadInteger(name) != 0; }
    void WriteString(const std::wstring& name, const std::wstring& value);
    void WriteInteger(const std::wstring& name, int value);

  private:
    // Resolves a key argument to a parent key and the path below it, and the path from root.
    HKEY BaseKeyFor(const std::wstring& key, std::wstring& relative, std::wstring& full) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess;
    TRegKey FCurrentKey;
    std::wstring FCurrentPath;
};
