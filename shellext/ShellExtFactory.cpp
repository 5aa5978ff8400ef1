/*
 * Supplies the module's two class factories and writes or removes the classic handler's per-user
 * registration. ComFactories hands both file-scope factory objects to the COM server, and each
 * makes its object through Create. Register writes the handler keys first, then the class key and
 * its InprocServer32 key, whose values EnabledCommands and ReadToolFolder read for every menu and
 * hand-over. Unregister deletes the handler keys under both names and then the class key. The
 * Windows 11 command's factory only ever deletes a key.
 */
#include "ShellExtFactory.h"

#include "AppData.h"
#include "ExplorerCommand.h"
#include "RegData.h"
#include "ShellExt.h"

#include <array>

namespace {

// The classes whose menus get the handler: every file, shortcuts and folders.
constexpr std::array<const wchar_t*, 3> HandlerClasses = {L"*", L"lnkfile", L"Folder"};
constexpr wchar_t HandlerName[] = L"Vesmo64";
// Unregistration also removes handler keys of this name: no file manager may go on loading a
// class that is gone, whichever name its handler key has.
constexpr wchar_t LegacyHandlerName[] = L"Vesmo";

std::wstring HandlerPath(const wchar_t* className, const wchar_t* handler) {
    return std::wstring(className) + L"\\shellex\\ContextMenuHandlers\\" + handler;
}

// A new object of the class, as the asked interface.
template <typename T> HRESULT Create(REFIID iid, void** object) {
    auto* created = new T();
    HRESULT result = created->QueryInterface(iid, object);
    // The interface handed out, when QueryInterface gives one, is what keeps the new object.
    created->Release();
    return result;
}

TShellExtensionFactory Factory;
TExplorerCommandFactory CommandFactory;
TComObjectFactory* const Factories[] = {&Factory, &CommandFactory};

} // namespace

std::span<TComObjectFactory* const> ComFactories() {
    return Factories;
}

std::wstring DllFileName() {
    // Starts at MAX_PATH + 1 characters and grows fourfold while the name is cut: 261, 1044, 4176,
    // 16704, 66816; past 32768 the name is given up as empty.
    std::wstring name(MAX_PATH + 1, L'\0');
    for (;;) {
        DWORD length =
            ::GetModuleFileNameW(ModuleInstance(), name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return std::wstring();
        // A length equal to the buffer size means the name was cut, so only a shorter one is
        // complete.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        if (name.size() >= 32768)
            return std::wstring();
        name.resize(name.size() * 4);
    }
}

TShellExtensionFactory::TShellExtensionFactory()
    : TComObjectFactory(CLSID_ShellExtension, L"Vesmo", L"VESMO_SHExt", Create<TShellExtension>) {}

void TShellExtensionFactory::UpdateRegistry(bool registering) {
    if (registering)
        Register();
    else
        Unregister();
}

void TShellExtensionFactory::Register() {
    TRegData reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    for (const wchar_t* className : HandlerClasses) {
        // Each handler key's default value names the class, which the class key below then
        // describes.
        if (reg.OpenKey(L"\\Software\\Classes\\" + HandlerPath(className, HandlerName), true)) {
            reg.WriteString(L"", ShellExtensionClassId);
            reg.CloseKey();
        }
    }
    if (!reg.OpenKey(L"\\" + ClassKeyPath(), true))
        return;
    reg.WriteString(L"", L"Vesmo");
    if (!reg.OpenKey(L"InprocServer32", true)) {
        reg.CloseKey();
        return;
    }
    // Tools enabled at an earlier registration and disabled since must go.
    reg.ClearValues();
    // An unreadable name leaves InprocServer32's default value empty.
    const std::wstring module = DllFileName();
    reg.WriteString(L"", module);
    reg.WriteString(L"ThreadingModel", L"Apartment");

    const TAppIniFile ini(AppDataFileName(VesmoIniName));
    // Everything up to and including the last backslash: "C:\Vesmo\ext.dll" gives "C:\Vesmo\"; an
    // empty module gives npos + 1 = 0, so an empty folder.
    const std::wstring moduleFolder = module.substr(0, module.find_last_of(L'\\') + 1);
    for (UINT offset = 0; offset < CommandCount; ++offset) {
        const std::wstring tool = CommandAt(offset).Tool;
        // A tool not enabled in Vesmo.ini gets no value, and its menu item is not offered.
        if (!ini.ReadBool(tool, L"Enabled", false))
            continue;
        std::wstring folder = ini.ReadString(tool, L"Path", L"");
        // A tool without its own Path is taken from the module's folder.
        reg.WriteString(tool, folder.empty() ? moduleFolder : folder);
    }
    reg.CloseKey();
}

void TShellExtensionFactory::Unregister() {
    TRegData reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(L"\\Software\\Classes", true)) {
        for (const wchar_t* className : HandlerClasses) {
            reg.DeletePath(HandlerPath(className, HandlerName));
            reg.DeletePath(HandlerPath(className, LegacyHandlerName));
        }
        reg.CloseKey();
    }
    // Deleting the class key also removes InprocServer32 and every tool value in it.
    reg.DeleteKey(L"\\" + ClassKeyPath());
}

TExplorerCommandFactory::TExplorerCommandFactory()
    : TComObjectFactory(CLSID_ExplorerCommand, L"Vesmo", L"VESMO_ExplorerCommand",
                        Create<TExplorerCommand>) {}

void TExplorerCommandFactory::UpdateRegistry(bool) {
    TRegData reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.DeleteKey(L"\\" + ExplorerCommandKeyPath());
}
