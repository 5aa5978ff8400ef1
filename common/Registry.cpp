/*
 * Wraps the registry functions as a cursor that keeps one open current key together with its path
 * from the root. Every key argument goes through BaseKeyFor. A leading backslash, or the lack of
 * an open key, makes the argument relative to the root key; otherwise it is relative to the
 * current key. After a successful open, OpenKey records the joined path as CurrentPath. Value
 * operations act only on the current key and fail or throw when none is open: reads and writes
 * throw ERegistryError, while existence checks, deletes and listings answer with a Boolean or an
 * empty list.
 */
#include "Registry.h"

#include "Errors.h"

#include <algorithm>

void TRegistry::SetRootKey(HKEY root) {
    // A key opened under the old root would no longer match CurrentPath, which is measured from
    // the root, so it is closed.
    CloseKey();
    FRootKey = root;
}

HKEY TRegistry::BaseKeyFor(const std::wstring& key, std::wstring& relative,
                           std::wstring& full) const {
    // "\Software\X" is absolute: its relative part "Software\X" is opened from the root key.
    bool absolute = !key.empty() && key[0] == L'\\';
    relative = absolute ? key.substr(1) : key;
    if (absolute || !FCurrentKey) {
        full = relative;
        return FRootKey;
    }
    // With current path "Software\A", key "B" gives "Software\A\B". An empty key gives the current
    // path itself, so it reopens the current key.
    full = FCurrentPath.empty() ? relative
           : relative.empty()   ? FCurrentPath
                                : FCurrentPath + L"\\" + relative;
    return FCurrentKey.Get();
}

bool TRegistry::OpenKey(const std::wstring& key, bool canCreate) {
    std::wstring relative, full;
    HKEY base = BaseKeyFor(key, relative, full);
    TRegKey opened;
    LONG status;
    if (canCreate)
        status = ::RegCreateKeyExW(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   FAccess, nullptr, opened.Put(), nullptr);
    else
        status = ::RegOpenKeyExW(base, relative.c_str(), 0, FAccess, opened.Put());
    if (status != ERROR_SUCCESS)
        return false;
    // The previous current key is replaced only on success; a failed open leaves the cursor as it
    // was.
    FCurrentKey = std::move(opened);
    // Trailing backslashes are trimmed so that "Software\A\" is recorded as "Software\A".
    while (!full.empty() && full.back() == L'\\')
        full.pop_back();
    FCurrentPath = full;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& key) {
    // The access right is narrowed for this one open and restored afterwards. The key then stays
    // current with read access only.
    REGSAM saved = FAccess;
    FAccess = KEY_READ;
    bool ok = OpenKey(key, false);
    FAccess = saved;
    return ok;
}

void TRegistry::CloseKey() {
    FCurrentKey.Reset();
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::wstring& key) const {
    std::wstring relative, full;
    HKEY base = BaseKeyFor(key, relative, full);
    TRegKey probe;
    // The probe always asks for KEY_READ, whatever FAccess is.
    return ::RegOpenKeyExW(base, relative.c_str(), 0, KEY_READ, probe.Put()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::wstring& key) {
    std::wstring relative, full;
    HKEY base = BaseKeyFor(key, relative, full);
    // An empty relative path would name the base key itself.
    if (relative.empty())
        return false; // never the current or root key itself
    TRegKey target;
    // RegDeleteKeyW deletes no key that still has subkeys. The tree below is therefore emptied
    // through a handle on the key, and that handle is released before the key is deleted from its
    // parent.
    if (::RegOpenKeyExW(base, relative.c_str(), 0, KEY_ALL_ACCESS, target.Put()) != ERROR_SUCCESS)
        return false;
    ::RegDeleteTreeW(target.Get(), nullptr);
    target.Reset();
    return ::RegDeleteKeyW(base, relative.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const std::wstring& name) const {
    return FCurrentKey && ::RegQueryValueExW(FCurrentKey.Get(), name.c_str(), nullptr, nullptr,
                                             nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::wstring& name) {
    return FCurrentKey && ::RegDeleteValueW(FCurrentKey.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::HasSubKeys() const {
    DWORD subKeys = 0;
    return FCurrentKey &&
           ::RegQueryInfoKeyW(FCurrentKey.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

std::vector<std::wstring> TRegistry::GetKeyNames() const {
    std::vector<std::wstring> names;
    if (!FCurrentKey)
        return names;
    wchar_t name[256]; // registry key names are at most 255 characters
    // Enumeration ends at the first failure, including the end-of-list answer. The length is reset
    // each round because the call overwrites it with the name's length.
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumKeyExW(FCurrentKey.Get(), index, name, &length, nullptr, nullptr, nullptr,
                            nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<std::wstring> TRegistry::GetValueNames() const {
    std::vector<std::wstring> names;
    if (!FCurrentKey)
        return names;
    DWORD maxLength = 0;
    ::RegQueryInfoKeyW(FCurrentKey.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, &maxLength, nullptr, nullptr, nullptr);
    // The reported maximum value-name length leaves out the terminator, hence the extra character.
    std::wstring name(maxLength + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(FCurrentKey.Get(), index, name.data(), &length, nullptr, nullptr,
                            nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name.data(), length);
    }
    return names;
}

std::wstring TRegistry::ReadString(const std::wstring& name) const {
    DWORD type = 0, size = 0;
    // This first query passes no buffer and learns only the type and the data size in bytes.
    if (!FCurrentKey || ::RegQueryValueExW(FCurrentKey.Get(), name.c_str(), nullptr, &type,
                                           nullptr, &size) != ERROR_SUCCESS)
        throw ERegistryError(Format(L"値 '%s' を読み込めません", name.c_str()));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryError(Format(L"値 '%s' のデータ型が不正です", name.c_str()));
    // One character more than the data lets it end in a terminator even when none was stored: 10
    // bytes give a buffer of 6 characters.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(FCurrentKey.Get(), name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS)
        throw ERegistryError(Format(L"値 '%s' を読み込めません", name.c_str()));
    // The second read reports how many bytes it actually wrote.
    value.resize(bytes / sizeof(wchar_t));
    // The stored data may or may not carry its terminator; the text ends at the first NUL,
    // so that what follows one (written by hand or by another program) never joins a path.
    value.resize(std::min(value.size(), value.find(L'\0')));
    return value;
}

int TRegistry::ReadInteger(const std::wstring& name) const {
    DWORD type = 0, data = 0, size = sizeof(data);
    LONG status = FCurrentKey ? ::RegQueryValueExW(FCurrentKey.Get(), name.c_str(), nullptr,
                                                   &type, reinterpret_cast<BYTE*>(&data), &size)
                              : ERROR_INVALID_HANDLE;
    // ERROR_MORE_DATA means data wider than four bytes, which is reported as a type error. The
    // type is therefore checked before the status.
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && type != REG_DWORD)
        throw ERegistryError(Format(L"値 '%s' のデータ型が不正です", name.c_str()));
    if (status != ERROR_SUCCESS)
        throw ERegistryError(Format(L"値 '%s' を読み込めません", name.c_str()));
    // The DWORD is reinterpreted, so 0xFFFFFFFF reads as -1.
    return static_cast<int>(data);
}

void TRegistry::WriteString(const std::wstring& name, const std::wstring& value) {
    LONG status =
        FCurrentKey ? ::RegSetValueExW(FCurrentKey.Get(), name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
                    : ERROR_INVALID_HANDLE;
    if (status != ERROR_SUCCESS)
        throw ERegistryError(Format(L"値 '%s' を書き込めません", name.c_str()));
}

void TRegistry::WriteInteger(const std::wstring& name, int value) {
    // A negative value is stored as its two's-complement DWORD, so -1 reads back as -1.
    DWORD data = static_cast<DWORD>(value);
    LONG status = FCurrentKey ? ::RegSetValueExW(FCurrentKey.Get(), name.c_str(), 0, REG_DWORD,
                                                 reinterpret_cast<const BYTE*>(&data),
                                                 sizeof(data))
                              : ERROR_INVALID_HANDLE;
    if (status != ERROR_SUCCESS)
        throw ERegistryError(Format(L"値 '%s' を書き込めません", name.c_str()));
}
