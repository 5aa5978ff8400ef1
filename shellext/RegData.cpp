/*
 * Adds reads with defaults and clean-up deletion on top of TRegistry's current-key model. Each
 * default read checks ValueExists first, so only a missing value takes the default. DeletePath
 * opens each parent relative to the starting key, then reopens that key, so callers keep their
 * place.
 */
#include "RegData.h"

bool TRegData::ReadBoolDef(const std::wstring& name, bool defaultValue) const {
    return ValueExists(name) ? ReadBool(name) : defaultValue;
}

int TRegData::ReadIntDef(const std::wstring& name, int defaultValue) const {
    return ValueExists(name) ? ReadInteger(name) : defaultValue;
}

std::wstring TRegData::ReadStrDef(const std::wstring& name,
                                  const std::wstring& defaultValue) const {
    return ValueExists(name) ? ReadString(name) : defaultValue;
}

void TRegData::DeletePath(const std::wstring& path) {
    const bool hadKey = CurrentKey() != nullptr;
    // The path of the key that is current on entry, kept to restore it after each step.
    const std::wstring home = L"\\" + CurrentPath();
    auto reopenHome = [&] {
        if (hadKey)
            OpenKey(home, false);
        else
            CloseKey();
    };

    std::wstring rest = path;
    while (!rest.empty()) {
        // Splits at the last backslash or colon: "A\B\C" deletes C under A\B, then B under A, then
        // A under the starting key.
        size_t split = rest.find_last_of(L"\\:");
        std::wstring last = split == std::wstring::npos ? rest : rest.substr(split + 1);
        rest = split == std::wstring::npos ? std::wstring() : rest.substr(0, split);

        // A parent that will not open ends the walk with the starting key restored.
        if (!OpenKey(rest, false)) {
            reopenHome();
            return;
        }
        DeleteKey(last);
        // A parent that still holds a value is somebody's data (say, a user's own setting
        // under Software\Classes\*): it stays, like one that still has subkeys.
        bool keep = HasSubKeys() || !GetValueNames().empty();
        // Reopened on every pass because the next 'rest' is again relative to the starting key.
        reopenHome();
        if (keep)
            return;
    }
}

void TRegData::ClearValues() {
    for (const std::wstring& name : GetValueNames())
        DeleteValue(name);
}
