/*
 * Tests what the module's registration writes under HKEY_CURRENT_USER: handler keys for three
 * classes, the class key, and an enabling key whose tool folders come from Vesmo.ini. It also
 * checks that no Explorer-command class is registered. Each RegistrationTest loads the built
 * module, records which class keys existed beforehand, and unregisters in TearDown. KeyValues and
 * Snapshot read keys back so they can be compared exactly. Further tests cover ini encodings,
 * regsvr32, module paths longer than MAX_PATH, the package manifest, and the class factory's
 * object and lock counts.
 */
#include "ExplorerCommand.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include "IniText.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// One registry value as type and text; the defaulted == lets whole TValues maps and snapshots be
// compared at once.
struct TValue {
    DWORD Type;
    std::wstring Data;
    bool operator==(const TValue&) const = default;
};
using TValues = std::map<std::wstring, TValue>;

// Every value of a key under HKEY_CURRENT_USER; nothing when the key is missing.
std::optional<TValues> KeyValues(const std::wstring& path) {
    // A key that cannot be opened for reading gives nullopt, so "missing" and "present with no
    // values" compare differently.
    TRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS)
        return std::nullopt;
    TValues values;
    // Enumeration stops at the first index that does not succeed, normally when no values are
    // left.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // The first call passes no data buffer, so it only reports the name, the type and the data
        // size in bytes.
        DWORD nameLength = 256, type = 0, size = 0;
        if (::RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        // One character more than the reported size, so odd byte counts and unterminated strings
        // still fit; e.g. "C:\a\" stored with its null is 12 bytes, giving 7 characters here, 6
        // after the resize and 5 once the trailing null is stripped.
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        ::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                           &bytes);
        data.resize(bytes / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0')
            data.pop_back();
        // The name is taken by the returned length, and not by searching for its terminator.
        values[std::wstring(name, nameLength)] = {type, data};
    }
    return values;
}

bool KeyExists(const std::wstring& path) {
    TRegKey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) ==
           ERROR_SUCCESS;
}

// The classes whose handler keys registration writes; SetUp, Snapshot and the unregistration
// checks walk the same three.
const wchar_t* const Classes[] = {L"*", L"lnkfile", L"Folder"};

// Vesmo64 is the name registration uses; tests also pass "Vesmo" and "Other" to build keys under
// other names.
std::wstring HandlerKey(const wchar_t* className, const wchar_t* name = L"Vesmo64") {
    return std::wstring(L"Software\\Classes\\") + className + L"\\shellex\\ContextMenuHandlers\\" +
           name;
}

// Every key registration writes, with its values.
std::map<std::wstring, std::optional<TValues>> Snapshot() {
    std::map<std::wstring, std::optional<TValues>> keys;
    for (const wchar_t* className : Classes)
        keys[HandlerKey(className)] = KeyValues(HandlerKey(className));
    keys[ClassKeyPath()] = KeyValues(ClassKeyPath());
    keys[EnablingKeyPath()] = KeyValues(EnablingKeyPath());
    keys[ExplorerCommandKeyPath()] = KeyValues(ExplorerCommandKeyPath());
    // The InprocServer32 subkey is listed on its own, so a server written there would show up in
    // the comparison.
    keys[ExplorerCommandKeyPath() + L"\\InprocServer32"] =
        KeyValues(ExplorerCommandKeyPath() + L"\\InprocServer32");
    return keys;
}

class RegistrationTest : public ::testing::Test {
  protected:
    // A module that failed to load stops every test here, before any key is recorded.
    void SetUp() override {
        ASSERT_TRUE(FModule) << "cannot load " << std::string(FDll.begin(), FDll.end());
        // What stood there before registration must stand there after unregistration.
        for (const wchar_t* className : Classes)
            for (const wchar_t* below : {L"", L"\\shellex", L"\\shellex\\ContextMenuHandlers"}) {
                // Each class is recorded at three depths: the class key, shellex, and
                // ContextMenuHandlers.
                std::wstring path = std::wstring(L"Software\\Classes\\") + className + below;
                FExistedBefore[path] = KeyExists(path);
            }
    }
    // Runs even when a test fails, so the next test starts unregistered; the result is not checked
    // here.
    void TearDown() override { FModule.Unregister(); }

    // The module's folder with its trailing backslash; e.g. C:\x\Vesmo.x64.dll gives C:\x\.
    std::wstring DllFolder() const { return FDll.substr(0, FDll.find_last_of(L'\\') + 1); }

    TVesmoIni FIni{""};
    // FDll must be declared before FModule, because FModule is initialised from it and members are
    // initialised in declaration order.
    std::wstring FDll = DistDll();
    THandlerModule FModule{FDll};
    std::map<std::wstring, bool> FExistedBefore;
};

const TValue Sz(const std::wstring& data) {
    return {REG_SZ, data};
}

} // namespace

TEST_F(RegistrationTest, WritesExactlyTheLayoutAndIsRepeatable) {
    // According to the expected values below, "1" and "0x1" enable a tool and "true" does not;
    // Cobbet has no Path, so its value becomes the module's folder.
    FIni.Write("[Cobbet]\r\nEnabled=1\r\n"
               "[Ferrant]\r\nEnabled=0x1\r\nPath=C:\\Tools\r\n"
               "[Tamsel]\r\nEnabled=true\r\nPath=C:\\Never\r\n");
    {
        // The Windows 11 menu's class as an earlier version registered it.
        TRegistry reg;
        // A leftover Explorer-command server key, which Register must remove (checked further
        // down).
        ASSERT_TRUE(reg.OpenKey(ExplorerCommandKeyPath() + L"\\InprocServer32", true));
        reg.WriteString(L"", FDll);
    }
    ASSERT_EQ(S_OK, FModule.Register());

    for (const wchar_t* className : Classes)
        EXPECT_EQ(TValues({{L"", Sz(ShellExtensionClassId)}}), KeyValues(HandlerKey(className)))
            << className;
    EXPECT_EQ(TValues({{L"", Sz(L"Vesmo")}}), KeyValues(ClassKeyPath()));
    EXPECT_EQ(TValues({{L"", Sz(FDll)},
                       {L"ThreadingModel", Sz(L"Apartment")},
                       {L"Cobbet", Sz(DllFolder())},
                       {L"Ferrant", Sz(L"C:\\Tools")}}),
              KeyValues(EnablingKeyPath()));
    // The Windows 11 menu's class is the package's alone: no second registration here.
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));

    // Missing keys are recorded as nullopt, so a key that only appears on the second Register also
    // makes the comparison fail.
    auto once = Snapshot();
    ASSERT_EQ(S_OK, FModule.Register());
    EXPECT_EQ(once, Snapshot()) << "registering twice leaves what registering once does";

    // Cobbet is now off; its value must be removed rather than left over from the earlier
    // registration.
    FIni.Write("[Cobbet]\r\nEnabled=0\r\n[Ferrant]\r\nEnabled=1\r\nPath=C:\\Tools\r\n");
    ASSERT_EQ(S_OK, FModule.Register());
    auto values = KeyValues(EnablingKeyPath());
    ASSERT_TRUE(values);
    EXPECT_EQ(0u, values->count(L"Cobbet")) << "a tool turned off loses its value";
    EXPECT_EQ(Sz(L"C:\\Tools"), values->at(L"Ferrant"));
}

// Vesmo.ini as the user saved it: Notepad's UTF-8 (with or without its mark), UTF-16, or an
// earlier version's code page.
TEST_F(RegistrationTest, PathIsReadInTheEncodingTheFileWasSavedIn) {
    // The first path has characters outside code page 932, so it is used only with the Unicode
    // encodings; the code-page case keeps to characters that page can hold.
    const std::wstring anyCharacter = L"C:\\ツール\\Café 한글";
    const std::wstring codePage = L"C:\\ツール";
    auto settings = [](const std::wstring& path) {
        return L"[Cobbet]\r\nEnabled=1\r\nPath=" + path + L"\r\n";
    };
    struct {
        const char* Name;
        std::string Bytes;
        std::wstring Path;
    } const cases[] = {
        {"UTF-8", EncodeIniText(settings(anyCharacter), TIniEncoding::Utf8), anyCharacter},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF" + EncodeIniText(settings(anyCharacter), TIniEncoding::Utf8), anyCharacter},
        {"UTF-16", EncodeIniText(settings(anyCharacter), TIniEncoding::Utf16), anyCharacter},
        {"code page 932", EncodeIniText(settings(codePage), TIniEncoding::Ansi), codePage},
    };
    // Each case overwrites the file and registers again; only Cobbet's value is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FIni.Write(c.Bytes);
        ASSERT_EQ(S_OK, FModule.Register());
        const std::optional<TValues> values = KeyValues(EnablingKeyPath());
        ASSERT_TRUE(values && values->contains(L"Cobbet"));
        EXPECT_EQ(Sz(c.Path), values->at(L"Cobbet"));
    }
}

TEST_F(RegistrationTest, WithoutSettingsFileNoToolIsEnabled) {
    // With no file at all, the enabling key keeps only the server path and the threading model.
    FIni.Remove();
    ASSERT_EQ(S_OK, FModule.Register());
    EXPECT_EQ(TValues({{L"", Sz(FDll)}, {L"ThreadingModel", Sz(L"Apartment")}}),
              KeyValues(EnablingKeyPath()));
}

TEST_F(RegistrationTest, UnregistrationRemovesBothHandlerNamesAndEmptiedParents) {
    FIni.Write("[Tamsel]\r\nEnabled=1\r\n");
    ASSERT_EQ(S_OK, FModule.Register());
    // A handler key named "Vesmo" goes too; another program's handler stays.
    TRegistry reg;
    // Creating this key makes it current; the leading backslash on the next line opens Other from
    // the root rather than below it.
    ASSERT_TRUE(reg.OpenKey(HandlerKey(L"Folder", L"Vesmo"), true));
    ASSERT_TRUE(reg.OpenKey(L"\\" + HandlerKey(L"*", L"Other"), true));
    reg.CloseKey();

    ASSERT_EQ(S_OK, FModule.Unregister());
    EXPECT_FALSE(KeyExists(ClassKeyPath()));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
    for (const wchar_t* className : Classes) {
        EXPECT_FALSE(KeyExists(HandlerKey(className))) << className;
        EXPECT_FALSE(KeyExists(HandlerKey(className, L"Vesmo"))) << className;
    }
    // Other survives unregistration; the test then removes it itself.
    EXPECT_TRUE(KeyExists(HandlerKey(L"*", L"Other")));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, HandlerKey(L"*", L"Other").c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, HandlerKey(L"*", L"Other").c_str());
    // The "*" keys are skipped: creating Other may have made parents of it there, and deleting
    // Other alone leaves them behind.
    for (const auto& [path, existed] : FExistedBefore)
        if (path.find(L"Classes\\*") == std::wstring::npos) {
            EXPECT_EQ(existed, KeyExists(path)) << std::string(path.begin(), path.end());
        }
}

TEST_F(RegistrationTest, WinesRegsvr32RegistersAndUnregisters) {
    FIni.Write("[Ferrant]\r\nEnabled=1\r\n");
    // RunProcess's result is regsvr32's exit code; /s suppresses its dialogs.
    EXPECT_EQ(0, RunProcess(L"regsvr32 /s \"" + FDll + L"\""));
    EXPECT_EQ(FDll, RegisteredModule());
    auto values = KeyValues(EnablingKeyPath());
    ASSERT_TRUE(values);
    EXPECT_EQ(Sz(DllFolder()), values->at(L"Ferrant"));
    EXPECT_TRUE(KeyExists(HandlerKey(L"lnkfile")));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));

    EXPECT_EQ(0, RunProcess(L"regsvr32 /u /s \"" + FDll + L"\""));
    EXPECT_FALSE(KeyExists(ClassKeyPath()));
    EXPECT_FALSE(KeyExists(ExplorerCommandKeyPath()));
    EXPECT_FALSE(KeyExists(HandlerKey(L"lnkfile")));
}

TEST_F(RegistrationTest, ModulePathLongerThanMaxPathIsWrittenWhole) {
    TTempDir dir;
    // Nests folders of 40 characters until the path passes 300 characters, beyond MAX_PATH; e.g.
    // with a 30-character temporary folder the relative part grows 40, 81 … 286 characters, giving
    // 316 in all.
    std::wstring relative = std::wstring(40, L'd');
    while (dir.Path().size() + relative.size() < 300)
        relative += L"\\" + std::wstring(40, L'd');
    const std::wstring folder = dir.MakeDir(relative);
    const std::wstring dll = folder + L"\\Vesmo.x64.dll";
    if (!::CopyFileW(FDll.c_str(), dll.c_str(), FALSE))
        GTEST_SKIP() << "this system cannot create a file " << dll.size() << " characters long";
    {
        // Scoped so that the copy unloads, after its own Unregister, before TearDown unregisters
        // FDll.
        THandlerModule copy(dll);
        if (!copy)
            GTEST_SKIP() << "this system cannot load a module from a path of " << dll.size()
                         << " characters";
        FIni.Write("[Cobbet]\r\nEnabled=1\r\n");
        ASSERT_EQ(S_OK, copy.Register());
        EXPECT_EQ(dll, RegisteredModule());
        auto values = KeyValues(EnablingKeyPath());
        ASSERT_TRUE(values);
        EXPECT_EQ(Sz(folder + L"\\"), values->at(L"Cobbet"));
        copy.Unregister();
    }
}

TEST_F(RegistrationTest, PackageManifestNamesTheModuleAndAClassItServes) {
    // Attributes as written, each whitespace run one blank.
    std::string manifest;
    // Runs of whitespace collapse to one blank, so the searches below do not depend on the
    // manifest's line breaks or indentation.
    for (char c : ReadFileBytes(TestProgramFolder() + L"..\\installer\\msix\\AppxManifest.xml"))
        if (!isspace(static_cast<unsigned char>(c)))
            manifest += c;
        else if (!manifest.empty() && manifest.back() != ' ')
            manifest += ' ';
    // An empty result means no manifest could be read, so there is nothing to check.
    if (manifest.empty())
        GTEST_SKIP() << "no package built (python3, openssl or osslsigncode 2.7 missing)";
    const std::string module = "Vesmo.x64.dll";
    ASSERT_EQ(module, std::string(FDll.begin() + FDll.find_last_of(L'\\') + 1, FDll.end()));
    const std::string start = "<com:Class Id=\"";
    const size_t at = manifest.find(start);
    ASSERT_NE(std::string::npos, at);
    // 36 characters is a GUID written without braces.
    const std::string clsid = manifest.substr(at + start.size(), 36);
    // Counts occurrences, starting each search one character past the last match, so overlapping
    // matches are counted too.
    auto count = [&](const std::string& text) {
        size_t found = 0;
        for (size_t from = manifest.find(text); from != std::string::npos;
             from = manifest.find(text, from + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(1u, count(start));
    EXPECT_EQ(1u, count(start + clsid + "\" Path=\"" + module + "\""));
    EXPECT_EQ(1u, count("<desktop5:ItemType Type=\"*\">"));
    EXPECT_EQ(1u, count("<desktop5:ItemType Type=\"Directory\">"));
    // Two verbs are expected, one under each of the two item types checked just above.
    EXPECT_EQ(2u, count("<desktop5:Verb Id=\"Vesmo\" Clsid=\"" + clsid + "\"/>"));

    // The module serves that class as the menu's command, and registers no other way to it.
    CLSID classId{};
    const std::wstring braced = L"{" + std::wstring(clsid.begin(), clsid.end()) + L"}";
    // CLSIDFromString needs the braced form.
    ASSERT_EQ(S_OK, ::CLSIDFromString(braced.c_str(), &classId));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, FModule.GetClassObject(classId, IID_PPV_ARGS(&factory)));
    ComPtr<IExplorerCommand> command;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&command)));
    ASSERT_EQ(S_OK, FModule.Register());
    // Even after a fresh Register, the manifest's class has no CLSID key under the user's classes.
    EXPECT_FALSE(KeyExists(L"Software\\Classes\\CLSID\\" + braced));
}

TEST(ClassFactory, GivesOurClassOnlyAndCountsObjectsAndLocks) {
    THandlerModule module(DistDll());
    ASSERT_TRUE(module);
    // A non-null value, so the check below shows that a failed GetClassObject clears the out
    // pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              module.GetClassObject(IID_IShellFolder, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);

    // No factories, objects or locks are alive yet, so the module reports that it can unload.
    EXPECT_EQ(S_OK, module.CanUnloadNow());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ShellExtension, IID_PPV_ARGS(&factory)));
    EXPECT_EQ(E_NOINTERFACE,
              module.GetClassObject(CLSID_ShellExtension, IID_IShellFolder, &object));
    EXPECT_EQ(S_FALSE, module.CanUnloadNow()) << "a factory reference keeps the module";

    ComPtr<IUnknown> outer, inner;
    factory.As(&outer);
    // Any outer object is refused: the class does not support aggregation.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer.Get(), IID_IUnknown, &object));
    ComPtr<IContextMenu> menu;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&menu)));
    ComPtr<IShellExtInit> init;
    ASSERT_EQ(S_OK, menu.As(&init));
    ComPtr<IUnknown> fromMenu, fromInit;
    menu.As(&fromMenu);
    init.As(&fromInit);
    // The two interfaces answer the same IUnknown, so they are one object.
    EXPECT_EQ(fromMenu.Get(), fromInit.Get()) << "one identity";
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IShellFolder, &object));

    outer.Reset();
    // The lock is taken before every reference is released, so it alone keeps the count above
    // zero; it is released through a second factory.
    factory->LockServer(TRUE);
    factory.Reset();
    menu.Reset();
    init.Reset();
    fromMenu.Reset();
    fromInit.Reset();
    EXPECT_EQ(S_FALSE, module.CanUnloadNow()) << "a lock keeps the module";
    ComPtr<IClassFactory> again;
    ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ShellExtension, IID_PPV_ARGS(&again)));
    again->LockServer(FALSE);
    again.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}
