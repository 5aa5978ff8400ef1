// Registry reads with defaults, and removal of key paths with the parents they leave empty.
#pragma once

#include "Registry.h"

class TRegData : public TRegistry {
  public:
    using TRegistry::TRegistry;

    // A missing value gives the default; a value of another type raises ERegistryError.
    bool ReadBoolDef(const std::wstring& name, bool defaultValue) const;
    int ReadIntDef(const std::wstring& name, int defaultValue) const;
    std::wstring ReadStrDef(const std::wstring& name, const std::wstring& defaultValue) const;

    // Deletes the last key of 'path' (relative to the current key) and then each parent that
    // is left with neither a subkey nor a value, walking up to the current key, which stays
    // current. Failures end the walk quietly.
    void DeletePath(const std::wstring& path);
    // Deletes every value of the current key, the default value included; subkeys stay.
    void ClearValues();
};
