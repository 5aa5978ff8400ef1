// The setup program and the zip as a user gets them: silent installs into a temporary folder,
// what they leave on the desktop, upgrades over a loaded extension or into another folder, the
// user's choices kept, the uninstaller, and the version resources and icons of every shipped
// binary.
#include "ExplorerCommand.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include "AppData.h"
#include "IniText.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <winver.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

const std::wstring Version = L"" VESMO_VERSION;
const wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vesmo";
const wchar_t RunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const wchar_t CleanupValue[] = L"VesmoCleanup";
const wchar_t CleanupPreviousValue[] = L"VesmoCleanupPrevious";
const wchar_t* const MenuTools[] = {L"Ferrant", L"Cobbet", L"Tamsel"};
const wchar_t* const Binaries[] = {L"Vesmo.x64.dll", L"Ferrant.exe", L"Cobbet.exe",
                                   L"Tamsel.exe",    L"Ostrel.exe",  L"Pimbrel.exe"};

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    return std::wstring(full, length);
}

std::wstring DistDir() {
    return FullPath(TestProgramFolder() + L"..\\dist");
}

std::wstring SetupPath() {
    return DistDir() + L"\\VesmoSetup-" + Version + L"-x64.exe";
}

// The icon the setup program and the uninstaller carry (copied beside the build's installer).
std::wstring VesmoIcon() {
    return FullPath(TestProgramFolder() + L"..\\installer\\Vesmo.ico");
}

bool Packed(const std::wstring& binary) {
    return FileExists(DistDir() + L"\\" + binary);
}

std::wstring SpecialFolder(int csidl) {
    wchar_t path[MAX_PATH];
    return ::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? path : L"";
}

std::wstring StartMenuFolder() {
    return SpecialFolder(CSIDL_PROGRAMS) + L"\\Vesmo";
}

std::optional<std::wstring> RegString(const std::wstring& key, const std::wstring& name) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
        return std::nullopt;
    return reg.ReadString(name);
}

std::optional<DWORD> RegDword(const std::wstring& key, const std::wstring& name) {
    DWORD value = 0, size = sizeof(value), type = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, &type,
                       &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool KeyExists(const std::wstring& key) {
    return TRegistry(KEY_READ).KeyExists(key);
}

std::wstring HandlerKey(const wchar_t* className) {
    return std::wstring(L"Software\\Classes\\") + className +
           L"\\shellex\\ContextMenuHandlers\\Vesmo64";
}

// The target of a shortcut file; empty when it cannot be loaded.
std::wstring ShortcutTarget(const std::wstring& link) {
    ComPtr<IShellLinkW> shellLink;
    ComPtr<IPersistFile> file;
    wchar_t target[MAX_PATH * 4] = L"";
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&shellLink))) ||
        FAILED(shellLink.As(&file)) || FAILED(file->Load(link.c_str(), STGM_READ)) ||
        FAILED(shellLink->GetPath(target, MAX_PATH * 4, nullptr, 0)))
        return L"";
    return target;
}

// The captions our handler adds to a file's menu.
std::vector<std::wstring> MenuCaptions(const std::wstring& module, const std::wstring& file) {
    std::vector<std::wstring> captions;
    THandlerModule loaded(module);
    ComPtr<IContextMenu> handler = loaded ? loaded.CreateHandler() : nullptr;
    ComPtr<IShellExtInit> init;
    ComPtr<IDataObject> data = ShellDataObject({file});
    if (!handler || !data || FAILED(handler.As(&init)) ||
        FAILED(init->Initialize(nullptr, data.Get(), nullptr)))
        return captions;
    TMenuHandle menu(::CreatePopupMenu());
    const HRESULT result = handler->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL);
    if (FAILED(result))
        return captions;
    for (int i = 0; i < ::GetMenuItemCount(menu.Get()); ++i) {
        wchar_t text[128] = L"";
        ::GetMenuStringW(menu.Get(), i, text, 128, MF_BYPOSITION);
        captions.push_back(text);
    }
    handler.Reset();
    init.Reset();
    return captions;
}

struct TVersionInfo {
    VS_FIXEDFILEINFO Fixed{};
    WORD Language = 0;
    std::map<std::wstring, std::wstring> Strings;
};

// The version resource as the file's properties read it; nothing when it has none.
std::optional<TVersionInfo> ReadVersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (!size)
        return std::nullopt;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    TVersionInfo info;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(info.Fixed))
        return std::nullopt;
    info.Fixed = *static_cast<VS_FIXEDFILEINFO*>(value);
    struct TTranslation {
        WORD Language, CodePage;
    };
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(TTranslation))
        return std::nullopt;
    const TTranslation translation = *static_cast<TTranslation*>(value);
    info.Language = translation.Language;
    wchar_t prefix[64];
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation.Language,
             translation.CodePage);
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                L"ProductVersion", L"LegalCopyright", L"OriginalFilename"}) {
        if (::VerQueryValueW(block.data(), (prefix + std::wstring(name)).c_str(), &value,
                             &length) &&
            length)
            info.Strings[name] = static_cast<const wchar_t*>(value);
    }
    return info;
}

// The images of a program's first icon group, each as its RT_ICON bytes.
std::vector<std::string> IconImages(const std::wstring& program) {
    std::vector<std::string> images;
    TModule module(::LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module)
        return images;
    LPCWSTR group = nullptr;
    ::EnumResourceNamesW(
        module.Get(), RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            *reinterpret_cast<LPCWSTR*>(param) = name;
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&group));
    HRSRC found = group ? ::FindResourceW(module.Get(), group, RT_GROUP_ICON) : nullptr;
    auto* directory =
        found ? static_cast<const BYTE*>(::LockResource(::LoadResource(module.Get(), found)))
              : nullptr;
    if (!directory)
        return images;
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    for (WORD i = 0; i < count; ++i) {
        // GRPICONDIRENTRY: 14 bytes, the icon's resource id last.
        const WORD id = *reinterpret_cast<const WORD*>(directory + 6 + 14 * i + 12);
        HRSRC icon = ::FindResourceW(module.Get(), MAKEINTRESOURCEW(id), RT_ICON);
        if (icon)
            images.emplace_back(
                static_cast<const char*>(::LockResource(::LoadResource(module.Get(), icon))),
                ::SizeofResource(module.Get(), icon));
    }
    return images;
}

// The images of an .ico file.
std::vector<std::string> IcoImages(const std::string& ico) {
    std::vector<std::string> images;
    const WORD count = ico.size() >= 6 ? *reinterpret_cast<const WORD*>(ico.data() + 4) : 0;
    for (WORD i = 0; i < count; ++i) {
        // ICONDIRENTRY: 16 bytes, the image's size and offset last.
        const char* entry = ico.data() + 6 + 16 * i;
        const DWORD size = *reinterpret_cast<const DWORD*>(entry + 8);
        const DWORD offset = *reinterpret_cast<const DWORD*>(entry + 12);
        images.push_back(ico.substr(offset, size));
    }
    return images;
}

// The top-level windows of a process that are shown.
std::vector<HWND> ProcessWindows(DWORD processId) {
    struct TFind {
        DWORD ProcessId;
        std::vector<HWND> Found;
    } find{processId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* find = reinterpret_cast<TFind*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == find->ProcessId && ::IsWindowVisible(window))
                find->Found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// The texts of a window's children, joined (asked of the controls themselves: they belong to
// another program).
std::wstring ChildTexts(HWND window) {
    std::wstring texts;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t text[512] = L"";
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                                  SMTO_ABORTIFHUNG, 2000, &ignored);
            *reinterpret_cast<std::wstring*>(param) += std::wstring(text) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Enter, posted to the control of another program's window that has the keyboard.
void PressEnterIn(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    HWND target = info.hwndFocus ? info.hwndFocus : window;
    ::PostMessageW(target, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC0000001);
}

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(SetupPath())) << "not built";
        ASSERT_FALSE(KeyExists(UninstallKey)) << "Vesmo is already installed for this user";
    }

    void TearDown() override {
        // A failed case must not leave an installation behind for the next one.
        for (const std::wstring& dir : {Dir(), OtherDir()}) {
            if (FileExists(dir + L"\\Uninstall.exe"))
                RunProcess(L"\"" + dir + L"\\Uninstall.exe\" /S _?=" + dir, {}, 60000);
        }
        TRegistry(KEY_ALL_ACCESS).DeleteKey(UninstallKey);
        TRegistry runOnce;
        if (runOnce.OpenKey(RunOnceKey, false)) {
            runOnce.DeleteValue(CleanupValue);
            runOnce.DeleteValue(CleanupPreviousValue);
        }
        THandlerModule(DistDll()).Unregister();
    }

    // An install folder whose name needs quoting and is not ASCII.
    std::wstring Dir() const { return FTemp.Path() + L"\\Vesmo テスト"; }
    std::wstring OtherDir() const { return FTemp.Path() + L"\\別の場所\\Vesmo"; }

    int Setup(const std::wstring& options, const std::wstring& dir = L"") const {
        return RunProcess(L"\"" + SetupPath() + L"\" /S " + options + L" /D=" +
                              (dir.empty() ? Dir() : dir),
                          {}, 60000);
    }

    // The uninstaller as the uninstall entry starts it: it runs from a copy of itself, so
    // the call returns at once; it is done when the entry is gone.
    bool Uninstall() const {
        const std::optional<std::wstring> quiet = RegString(UninstallKey, L"QuietUninstallString");
        if (!quiet || RunProcess(*quiet) != 0)
            return false;
        return PumpUntil([] { return !KeyExists(UninstallKey); }, 30000) &&
               PumpUntil([this] { return !FileExists(Dir() + L"\\Uninstall.exe"); }, 10000);
    }

    std::wstring IniString(const wchar_t* section, const wchar_t* key) const {
        return TIniFile(AppDataFileName(L"Marrowby\\Vesmo\\Vesmo.ini"))
            .ReadString(section, key, L"<none>");
    }

    // A pre-existing Path= that the setup program must keep.
    TVesmoIni FIni{"[Ferrant]\r\nPath=D:\\Elsewhere\\\r\n"};
    TTempDir FTemp;
};

} // namespace

TEST_F(InstallerTest, SilentInstallWithChosenToolsLeavesAWorkingExtension) {
    ASSERT_EQ(0, Setup(L"/TOOLS=cobbet,Tamsel"));
    const std::wstring dir = Dir() + L"\\";

    for (const wchar_t* binary : Binaries) {
        if (Packed(binary)) {
            EXPECT_EQ(ReadFileBytes(DistDir() + L"\\" + binary), ReadFileBytes(dir + binary))
                << binary;
        }
    }
    EXPECT_TRUE(FileExists(dir + L"Uninstall.exe"));

    // Registered from the installed module, with the chosen commands only.
    EXPECT_EQ(dir + L"Vesmo.x64.dll", RegString(EnablingKeyPath(), L""));
    EXPECT_EQ(L"Apartment", RegString(EnablingKeyPath(), L"ThreadingModel"));
    EXPECT_EQ(std::nullopt, RegString(EnablingKeyPath(), L"Ferrant"));
    EXPECT_EQ(dir, RegString(EnablingKeyPath(), L"Cobbet"));
    EXPECT_EQ(dir, RegString(EnablingKeyPath(), L"Tamsel"));
    for (const wchar_t* className : {L"*", L"lnkfile", L"Folder"})
        EXPECT_EQ(ShellExtensionClassId, RegString(HandlerKey(className), L"")) << className;

    EXPECT_EQ(L"1", IniString(L"Cobbet", L"Enabled"));
    EXPECT_EQ(L"1", IniString(L"Tamsel", L"Enabled"));
    EXPECT_EQ(Packed(L"Ferrant.exe") ? L"0" : L"<none>", IniString(L"Ferrant", L"Enabled"));
    EXPECT_EQ(L"D:\\Elsewhere\\", IniString(L"Ferrant", L"Path"));

    EXPECT_EQ(L"Vesmo", RegString(UninstallKey, L"DisplayName"));
    EXPECT_EQ(Version, RegString(UninstallKey, L"DisplayVersion"));
    EXPECT_EQ(L"Marrowby", RegString(UninstallKey, L"Publisher"));
    EXPECT_EQ(dir + L"Uninstall.exe,0", RegString(UninstallKey, L"DisplayIcon"));
    EXPECT_EQ(Dir(), RegString(UninstallKey, L"InstallLocation"));
    EXPECT_EQ(L"\"" + dir + L"Uninstall.exe\"", RegString(UninstallKey, L"UninstallString"));
    EXPECT_EQ(L"\"" + dir + L"Uninstall.exe\" /S",
              RegString(UninstallKey, L"QuietUninstallString"));
    const std::optional<DWORD> size = RegDword(UninstallKey, L"EstimatedSize");
    ASSERT_TRUE(size);
    EXPECT_GT(*size, ReadFileBytes(dir + L"Vesmo.x64.dll").size() / 1024) << "kilobytes";
    EXPECT_EQ(1u, RegDword(UninstallKey, L"NoModify"));
    EXPECT_EQ(1u, RegDword(UninstallKey, L"NoRepair"));

    // Ostrel in the Start menu; Pimbrel, a drop target, is not.
    if (Packed(L"Ostrel.exe")) {
        EXPECT_EQ(dir + L"Ostrel.exe", ShortcutTarget(StartMenuFolder() + L"\\Ostrel.lnk"));
    }
    EXPECT_FALSE(FileExists(StartMenuFolder() + L"\\Pimbrel.lnk"));
    // The uninstaller shows Vesmo's icon in "Apps & features".
    EXPECT_EQ(IconImages(dir + L"Uninstall.exe"), IcoImages(ReadFileBytes(VesmoIcon())));
    // Its file properties say what it is, not what the setup program is.
    const std::optional<TVersionInfo> uninstaller = ReadVersionInfo(dir + L"Uninstall.exe");
    ASSERT_TRUE(uninstaller);
    EXPECT_EQ(L"Vesmo アンインストール", uninstaller->Strings.at(L"FileDescription"));
    EXPECT_EQ(L"Uninstall.exe", uninstaller->Strings.at(L"OriginalFilename"));
    EXPECT_EQ(Version, uninstaller->Strings.at(L"FileVersion"));
    EXPECT_EQ(L"Vesmo", uninstaller->Strings.at(L"ProductName"));

    // The extension the file manager would load now.
    const std::wstring file = FTemp.WriteFile(L"a.txt", "a");
    EXPECT_EQ((std::vector<std::wstring>{L"クリップボードに送る(&C)", L"日時と属性"}),
              MenuCaptions(*RegString(EnablingKeyPath(), L""), file));
}

TEST_F(InstallerTest, UnknownOrNoToolNameChangesNothing) {
    for (const wchar_t* options : {L"/TOOLS=Cobbet,Nosuch", L"/TOOLS=", L"/TOOLS=, ,"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(options)));
        EXPECT_EQ(2, Setup(options));
        EXPECT_FALSE(FileExists(Dir()));
        EXPECT_FALSE(KeyExists(UninstallKey));
        EXPECT_EQ(L"<none>", IniString(L"Cobbet", L"Enabled"));
    }
}

// Vesmo.ini as Notepad saves it (UTF-8, no mark): the setup program reads the user's choices
// and keeps every value through its write. A file it cannot replace stays as it was.
TEST_F(InstallerTest, SettingsSavedAsUtf8AreReadAndKeptAndAFileThatCannotBeWrittenStays) {
    const std::wstring mine = L"[Mine]\r\nnote=私のメモ — café ①\r\n"
                              L"[Ferrant]\r\nEnabled=1\r\nPath=C:\\ツール\\\r\n"
                              L"[Cobbet]\r\nEnabled=0\r\n[Tamsel]\r\nEnabled=0\r\n";
    FIni.Write(EncodeIniText(mine, TIniEncoding::Utf8));
    ASSERT_EQ(0, Setup(L""));
    if (Packed(L"Ferrant.exe")) {
        EXPECT_EQ(L"C:\\ツール\\", RegString(EnablingKeyPath(), L"Ferrant"));
    }
    EXPECT_EQ(std::nullopt, RegString(EnablingKeyPath(), L"Cobbet")) << "as the file says";
    const std::wstring settings = AppDataFileName(L"Marrowby\\Vesmo\\Vesmo.ini");
    EXPECT_EQ(DecodeIniBytes(ReadFileBytes(settings)).Text, mine) << "every line kept";

    // A read-only file: the choice cannot be saved, the setup program says so and ends with 5.
    const std::string before = ReadFileBytes(settings);
    ASSERT_TRUE(::SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(5, Setup(L"/TOOLS=Cobbet"));
    ::SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(ReadFileBytes(settings) == before) << "the file changed";
    EXPECT_EQ(std::nullopt, RegString(EnablingKeyPath(), L"Cobbet")) << "registered as it says";
}

TEST_F(InstallerTest, SilentUninstallRemovesWhatItInstalledAndKeepsTheRest) {
    ASSERT_EQ(0, Setup(L""));
    for (const wchar_t* tool : MenuTools) {
        if (Packed(std::wstring(tool) + L".exe")) {
            // The fixture's Path= for Ferrant names its folder; the others are where they were
            // installed.
            const std::wstring folder =
                std::wstring(tool) == L"Ferrant" ? L"D:\\Elsewhere\\" : Dir() + L"\\";
            EXPECT_EQ(folder, RegString(EnablingKeyPath(), tool)) << "/S enables " << tool;
        }
    }
    const std::wstring mine = FTemp.WriteFile(L"Vesmo テスト\\mine.txt", "the user's");
    FTemp.WriteFile(L"Vesmo テスト\\Ferrant.exe.txt", "not ours either");

    ASSERT_TRUE(Uninstall());

    for (const wchar_t* binary : Binaries)
        EXPECT_FALSE(FileExists(Dir() + L"\\" + binary)) << binary;
    EXPECT_TRUE(FileExists(mine));
    EXPECT_TRUE(FileExists(Dir() + L"\\Ferrant.exe.txt"));
    EXPECT_FALSE(FileExists(StartMenuFolder()));
    EXPECT_FALSE(KeyExists(ClassKeyPath()));
    for (const wchar_t* className : {L"*", L"lnkfile", L"Folder"})
        EXPECT_FALSE(KeyExists(HandlerKey(className))) << className;
    EXPECT_EQ(std::nullopt, RegString(RunOnceKey, CleanupValue));
    // Silent: the settings stay, with what the user wrote.
    EXPECT_EQ(L"D:\\Elsewhere\\", IniString(L"Ferrant", L"Path"));
    EXPECT_EQ(L"1", IniString(L"Cobbet", L"Enabled"));
}

TEST_F(InstallerTest, UninstallWhileTheExtensionIsLoadedDeletesItAtTheNextLogon) {
    ASSERT_EQ(0, Setup(L""));
    const std::wstring installed = Dir() + L"\\Vesmo.x64.dll";
    std::optional<std::wstring> cleanup;
    {
        TModule loaded(::LoadLibraryW(installed.c_str()));
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(Uninstall());
        EXPECT_FALSE(KeyExists(ClassKeyPath()));
        EXPECT_FALSE(FileExists(installed));
        EXPECT_TRUE(FileExists(installed + L".1.vesmo-old"));
        cleanup = RegString(RunOnceKey, CleanupValue);
        ASSERT_TRUE(cleanup);
    }
    ASSERT_EQ(0, RunProcess(*cleanup));
    EXPECT_FALSE(FileExists(Dir())) << "the folder goes with its last file";
}

TEST_F(InstallerTest, UninstallLeavesTheRegistrationOfAnotherCopy) {
    ASSERT_EQ(0, Setup(L""));
    ASSERT_EQ(S_OK, THandlerModule(DistDll()).Register());
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(DistDll(), RegString(EnablingKeyPath(), L""));
    EXPECT_FALSE(FileExists(Dir() + L"\\Vesmo.x64.dll"));
}

TEST_F(InstallerTest, UpgradeReplacesTheExtensionWhileTheOldOneIsLoaded) {
    ASSERT_EQ(0, Setup(L"/TOOLS=Cobbet"));
    const std::wstring installed = Dir() + L"\\Vesmo.x64.dll";
    // An "older" module: other bytes, same code.
    {
        TFileHandle file(::CreateFileW(installed.c_str(), FILE_APPEND_DATA, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(file && ::WriteFile(file.Get(), "old", 3, &written, nullptr));
    }
    const std::string oldBytes = ReadFileBytes(installed);
    {
        // As the file manager holds it: loaded, so it can be renamed but not replaced.
        TModule old(::LoadLibraryW(installed.c_str()));
        ASSERT_TRUE(old);
        ASSERT_FALSE(::DeleteFileW(installed.c_str()));

        ASSERT_EQ(0, Setup(L"/TOOLS=Cobbet,Tamsel"));

        EXPECT_EQ(ReadFileBytes(DistDll()), ReadFileBytes(installed));
        EXPECT_EQ(oldBytes, ReadFileBytes(installed + L".1.vesmo-old")) << "set aside";
        EXPECT_EQ(installed, RegString(EnablingKeyPath(), L""));
        EXPECT_EQ(Dir() + L"\\", RegString(EnablingKeyPath(), L"Tamsel"));
        EXPECT_EQ(L"\"" + Dir() + L"\\Uninstall.exe\" /CLEANUP _?=" + Dir(),
                  RegString(RunOnceKey, CleanupValue));
    }
    // The next logon, once the old module is no longer loaded.
    ASSERT_EQ(0, RunProcess(*RegString(RunOnceKey, CleanupValue)));
    EXPECT_FALSE(FileExists(installed + L".1.vesmo-old"));
    EXPECT_TRUE(FileExists(installed));
    EXPECT_TRUE(FileExists(Dir() + L"\\Uninstall.exe"));

    const std::wstring file = FTemp.WriteFile(L"a.txt", "a");
    EXPECT_EQ((std::vector<std::wstring>{L"クリップボードに送る(&C)", L"日時と属性"}),
              MenuCaptions(installed, file));
}

TEST_F(InstallerTest, UpgradeKeepsTheCommandsTheUserChose) {
    FIni.Remove();
    ASSERT_EQ(0, Setup(L"/TOOLS=Ferrant,Tamsel"));
    // A settings file the setup program creates holds any character.
    EXPECT_TRUE(
        ReadFileBytes(AppDataFileName(L"Marrowby\\Vesmo\\Vesmo.ini")).starts_with("\xFF\xFE"));
    // An earlier version's Start-menu entry for Pimbrel.
    ASSERT_TRUE(::CopyFileW((StartMenuFolder() + L"\\Ostrel.lnk").c_str(),
                            (StartMenuFolder() + L"\\Pimbrel.lnk").c_str(), FALSE));

    struct {
        const wchar_t* Options;
        std::vector<std::wstring> Enabled;
    } const upgrades[] = {
        {L"", {L"Ferrant", L"Tamsel"}},  // silent, without /TOOLS=: as installed
        {L"/TOOLS=Cobbet", {L"Cobbet"}}, // named commands decide
        {L"", {L"Cobbet"}},
    };
    for (const auto& upgrade : upgrades) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(upgrade.Options)));
        ASSERT_EQ(0, Setup(upgrade.Options));
        for (const wchar_t* tool : MenuTools) {
            if (!Packed(std::wstring(tool) + L".exe"))
                continue;
            const bool enabled = std::find(upgrade.Enabled.begin(), upgrade.Enabled.end(), tool) !=
                                 upgrade.Enabled.end();
            EXPECT_EQ(enabled ? L"1" : L"0", IniString(tool, L"Enabled")) << tool;
            EXPECT_EQ(enabled ? std::optional<std::wstring>(Dir() + L"\\") : std::nullopt,
                      RegString(EnablingKeyPath(), tool))
                << tool;
        }
    }
    EXPECT_FALSE(FileExists(StartMenuFolder() + L"\\Pimbrel.lnk"));
}

TEST_F(InstallerTest, InstallingIntoAnotherFolderLeavesOneInstallation) {
    ASSERT_EQ(0, Setup(L"/TOOLS=Cobbet"));
    const std::wstring first = Dir() + L"\\", second = OtherDir() + L"\\";
    const std::wstring mine = FTemp.WriteFile(L"Vesmo テスト\\mine.txt", "the user's");
    std::optional<std::wstring> cleanup;
    {
        // As the file manager holds it: the old extension stays loaded.
        TModule old(::LoadLibraryW((first + L"Vesmo.x64.dll").c_str()));
        ASSERT_TRUE(old);
        ASSERT_EQ(0, Setup(L"", OtherDir()));

        EXPECT_EQ(OtherDir(), RegString(UninstallKey, L"InstallLocation"));
        EXPECT_EQ(second + L"Vesmo.x64.dll", RegString(EnablingKeyPath(), L""));
        EXPECT_EQ(second, RegString(EnablingKeyPath(), L"Cobbet")) << "the choice came along";
        EXPECT_EQ(std::nullopt, RegString(EnablingKeyPath(), L"Tamsel"));
        for (const wchar_t* binary : Binaries) {
            EXPECT_FALSE(FileExists(first + binary)) << binary;
            EXPECT_EQ(Packed(binary), FileExists(second + binary)) << binary;
        }
        EXPECT_FALSE(FileExists(first + L"Uninstall.exe"));
        EXPECT_TRUE(FileExists(second + L"Uninstall.exe"));
        EXPECT_TRUE(FileExists(mine)) << "only our files go";
        if (Packed(L"Ostrel.exe")) {
            EXPECT_EQ(second + L"Ostrel.exe", ShortcutTarget(StartMenuFolder() + L"\\Ostrel.lnk"));
        }
        EXPECT_TRUE(FileExists(first + L"Vesmo.x64.dll.1.vesmo-old")) << "set aside";
        cleanup = RegString(RunOnceKey, CleanupPreviousValue);
        ASSERT_TRUE(cleanup);
    }
    // The next logon.
    RunProcess(*cleanup);
    EXPECT_FALSE(FileExists(first + L"Vesmo.x64.dll.1.vesmo-old"));
    EXPECT_TRUE(FileExists(mine));
    EXPECT_EQ(ReadFileBytes(DistDll()), ReadFileBytes(second + L"Vesmo.x64.dll"));
}

TEST_F(InstallerTest, EnterOnTheUninstallersQuestionKeepsTheSettings) {
    ASSERT_EQ(0, Setup(L""));
    const std::wstring settings = AppDataFileName(L"Marrowby\\Vesmo\\Vesmo.ini");
    // In place, so the process seen here is the one showing the windows.
    TUniqueHandleH uninstaller = StartProcess(L"\"" + Dir() + L"\\Uninstall.exe\" _?=" + Dir());
    ASSERT_TRUE(uninstaller);
    TEndOnExit endOnExit(uninstaller.Get());
    const DWORD pid = ::GetProcessId(uninstaller.Get());
    auto windowWith = [&](const std::wstring& text) -> HWND {
        for (HWND window : ProcessWindows(pid))
            if (ChildTexts(window).find(text) != std::wstring::npos)
                return window;
        return nullptr;
    };

    // The confirmation page: Enter starts.
    HWND main = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (main = windowWith(Dir())) != nullptr; }, 20000));
    PressEnterIn(main);
    HWND question = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (question = windowWith(L"設定フォルダも削除しますか")) != nullptr; }, 20000));
    // The button Enter presses is the one with the keyboard: いいえ.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(PumpUntil(
        [&] {
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(question, nullptr), &info);
            return info.hwndFocus && ::GetParent(info.hwndFocus) == question;
        },
        5000));
    EXPECT_EQ(IDNO, ::GetDlgCtrlID(info.hwndFocus));
    PressEnterIn(question);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(question); }, 10000));
    // Done: Enter on the Close button, once it shows, ends it.
    DWORD pressed = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (::WaitForSingleObject(uninstaller.Get(), 0) == WAIT_OBJECT_0)
                return true;
            if (::GetTickCount() - pressed > 500) {
                PressEnterIn(main);
                pressed = ::GetTickCount();
            }
            return false;
        },
        20000));

    EXPECT_FALSE(KeyExists(UninstallKey));
    EXPECT_FALSE(FileExists(Dir() + L"\\Vesmo.x64.dll"));
    EXPECT_TRUE(FileExists(settings));
    EXPECT_EQ(L"D:\\Elsewhere\\", IniString(L"Ferrant", L"Path"));
}

TEST_F(InstallerTest, SilentUninstallInPlaceReturnsWhenItHasFinished) {
    ASSERT_EQ(0, Setup(L""));
    ASSERT_EQ(0, RunProcess(L"\"" + Dir() + L"\\Uninstall.exe\" /S _?=" + Dir(), {}, 60000));
    // Nothing to wait for.
    EXPECT_FALSE(KeyExists(UninstallKey));
    EXPECT_FALSE(KeyExists(ClassKeyPath()));
    EXPECT_FALSE(FileExists(StartMenuFolder()));
    for (const wchar_t* binary : Binaries)
        EXPECT_FALSE(FileExists(Dir() + L"\\" + binary)) << binary;
    EXPECT_EQ(L"D:\\Elsewhere\\", IniString(L"Ferrant", L"Path"));
    // A running program cannot delete itself: the README says to delete it afterwards.
    EXPECT_TRUE(FileExists(Dir() + L"\\Uninstall.exe"));
}

TEST(PackageTest, TheSetupProgramShowsVesmosIcon) {
    const std::vector<std::string> images = IconImages(SetupPath());
    EXPECT_FALSE(images.empty());
    EXPECT_EQ(images, IcoImages(ReadFileBytes(VesmoIcon())));
}

namespace {

// The Windows version the system reports to every program started meanwhile, as on Windows 11
// (the setup program asks the system, not its compatibility layer); the old values come back
// with the object. Only where the test may write the system's version values.
class TWindows11Version {
  public:
    TWindows11Version() {
        FReg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!FReg.OpenKey(L"Software\\Microsoft\\Windows NT\\CurrentVersion", false))
            return;
        try {
            FOldVersion = FReg.ReadString(L"CurrentVersion");
            FOldBuild = FReg.ReadString(L"CurrentBuildNumber");
            FReg.WriteString(L"CurrentVersion", L"10.0");
            FReg.WriteString(L"CurrentBuildNumber", L"22631");
            FSet = true;
        } catch (const ERegistryError&) {
        }
    }
    ~TWindows11Version() {
        if (FSet) {
            FReg.WriteString(L"CurrentVersion", FOldVersion);
            FReg.WriteString(L"CurrentBuildNumber", FOldBuild);
        }
    }
    TWindows11Version(const TWindows11Version&) = delete;
    TWindows11Version& operator=(const TWindows11Version&) = delete;
    explicit operator bool() const { return FSet; }

  private:
    TRegistry FReg{KEY_READ | KEY_WRITE};
    std::wstring FOldVersion, FOldBuild;
    bool FSet = false;
};

// The build number the system reports, as the setup program reads it.
DWORD WindowsBuild() {
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto get = reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return get && get(&info) == 0 && info.dwMajorVersion >= 10 ? info.dwBuildNumber : 0;
}

} // namespace

// The Windows 11 menu package goes into the install folder with the extension (its class is
// the package's to register); below Windows 11 the classic menu is all there is, as before.
TEST_F(InstallerTest, MenuPackageIsInstalledAndBelowWindows11TheClassicMenuIsAllThereIs) {
    if (!FileExists(DistDir() + L"\\Vesmo.msix"))
        GTEST_SKIP() << "no package built (python3, openssl or osslsigncode 2.7 missing)";
    ASSERT_EQ(0, Setup(L""));
    EXPECT_EQ(ReadFileBytes(DistDir() + L"\\Vesmo.msix"), ReadFileBytes(Dir() + L"\\Vesmo.msix"));
    const std::optional<std::wstring> state = RegString(UninstallKey, L"MenuPackage");
    if (WindowsBuild() < 22000) {
        EXPECT_EQ(L"classic", state);
    } else {
        EXPECT_TRUE(state == L"registered" || state == L"untrusted") << "on Windows 11";
    }
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
    const std::wstring file = FTemp.WriteFile(L"a.txt", "a");
    EXPECT_EQ((std::vector<std::wstring>{L"フォルダに送る(&F)", L"クリップボードに送る(&C)",
                                         L"日時と属性"}),
              MenuCaptions(*RegString(EnablingKeyPath(), L""), file));

    ASSERT_TRUE(Uninstall());
    EXPECT_FALSE(FileExists(Dir() + L"\\Vesmo.msix"));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
    EXPECT_FALSE(FileExists(Dir())) << "the folder goes with its last file";
}

// On Windows 11 a package the system will not take (here PowerShell does nothing, so nothing
// confirms a registration) leaves the install exactly as without it, and so does its removal.
TEST_F(InstallerTest, OnWindows11APackageNotRegisteredLeavesTheClassicInstall) {
    if (!FileExists(DistDir() + L"\\Vesmo.msix"))
        GTEST_SKIP() << "no package built (python3, openssl or osslsigncode 2.7 missing)";
    if (WindowsBuild() >= 22000)
        GTEST_SKIP() << "this is Windows 11: the case above covers it";
    {
        TWindows11Version windows11;
        if (!windows11)
            GTEST_SKIP() << "cannot set the Windows version this system reports";
        ASSERT_EQ(0, Setup(L"/TOOLS=Tamsel"));
    }
    EXPECT_EQ(L"failed", RegString(UninstallKey, L"MenuPackage")) << "it saw Windows 11";
    EXPECT_TRUE(FileExists(Dir() + L"\\Vesmo.msix"));
    EXPECT_EQ(Dir() + L"\\", RegString(EnablingKeyPath(), L"Tamsel"));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
    const std::wstring file = FTemp.WriteFile(L"a.txt", "a");
    EXPECT_EQ(std::vector<std::wstring>{L"日時と属性"},
              MenuCaptions(*RegString(EnablingKeyPath(), L""), file));
    EXPECT_EQ(1, MenuItemsInHost(FTemp.Path(), L"explorer.exe", {file}));

    // Once the package is recorded as registered, the file manager's menus are its command's:
    // the classic handler adds nothing there, and still serves other programs. An uninstaller
    // that finds it registered tries to remove it, and goes on whatever PowerShell does.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(UninstallKey, false));
        reg.WriteString(L"MenuPackage", L"registered");
    }
    EXPECT_EQ(0, MenuItemsInHost(FTemp.Path(), L"explorer.exe", {file}));
    EXPECT_EQ(1, MenuItemsInHost(FTemp.Path(), L"filer.exe", {file}));
    TWindows11Version windows11;
    ASSERT_TRUE(Uninstall());
    EXPECT_FALSE(FileExists(Dir()));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
}

TEST(PackageTest, EveryShippedBinaryCarriesTheBuildsVersion) {
    const std::map<std::wstring, std::wstring> descriptions = {
        {L"Vesmo.x64.dll", L"Vesmo 右クリックメニュー拡張"},
        {L"Ferrant.exe", L"Vesmo フォルダに送る"},
        {L"Cobbet.exe", L"Vesmo クリップボードに送る"},
        {L"Tamsel.exe", L"Vesmo 日時と属性"},
        {L"Ostrel.exe", L"Vesmo ファイル名を指定して実行"},
        {L"Pimbrel.exe", L"Vesmo リンク先のプロパティ"},
        {L"VesmoSetup-" + Version + L"-x64.exe", L"Vesmo セットアップ"},
    };
    int checked = 0;
    WIN32_FIND_DATAW found;
    TFindHandle find(::FindFirstFileW((DistDir() + L"\\*").c_str(), &found));
    ASSERT_TRUE(find);
    do {
        const std::wstring name = found.cFileName;
        if (name.size() < 4 || (_wcsicmp(name.c_str() + name.size() - 4, L".exe") != 0 &&
                                _wcsicmp(name.c_str() + name.size() - 4, L".dll") != 0))
            continue;
        // A setup program of an earlier version left in the folder is not this build's.
        if (name.starts_with(L"VesmoSetup-") && !descriptions.contains(name))
            continue;
        SCOPED_TRACE(name);
        ++checked;
        const std::optional<TVersionInfo> info = ReadVersionInfo(DistDir() + L"\\" + name);
        ASSERT_TRUE(info);
        std::map<std::wstring, std::wstring> strings = info->Strings;
        wchar_t fixed[64];
        swprintf(fixed, 64, L"%u.%u.%u.%u", HIWORD(info->Fixed.dwFileVersionMS),
                 LOWORD(info->Fixed.dwFileVersionMS), HIWORD(info->Fixed.dwFileVersionLS),
                 LOWORD(info->Fixed.dwFileVersionLS));
        EXPECT_EQ(L"" VESMO_VERSION4, std::wstring(fixed));
        EXPECT_EQ(info->Fixed.dwFileVersionMS, info->Fixed.dwProductVersionMS);
        EXPECT_EQ(info->Fixed.dwFileVersionLS, info->Fixed.dwProductVersionLS);
        EXPECT_EQ(0x0411, info->Language);
        EXPECT_EQ(Version, strings[L"FileVersion"]);
        EXPECT_EQ(Version, strings[L"ProductVersion"]);
        EXPECT_EQ(L"Vesmo", strings[L"ProductName"]);
        EXPECT_EQ(L"Marrowby", strings[L"CompanyName"]);
        EXPECT_EQ(L"Copyright © 2026 Marrowby", strings[L"LegalCopyright"]);
        EXPECT_EQ(name, strings[L"OriginalFilename"]);
        const auto description = descriptions.find(name);
        ASSERT_NE(descriptions.end(), description) << "a binary nobody described";
        EXPECT_EQ(description->second, strings[L"FileDescription"]);
    } while (::FindNextFileW(find.Get(), &found));
    EXPECT_GE(checked, 2) << "the extension and the setup program at least";
}

TEST(PackageTest, PortableZipHoldsEveryBinaryAndTheText) {
    const std::string zip = ReadFileBytes(DistDir() + L"\\Vesmo-" + Version + L"-x64.zip");
    ASSERT_FALSE(zip.empty());
    for (const wchar_t* binary : Binaries) {
        if (Packed(binary)) {
            const std::string name(binary, binary + wcslen(binary));
            EXPECT_NE(std::string::npos, zip.find(name)) << name;
        }
    }
    EXPECT_NE(std::string::npos, zip.find("README.txt"));
}
