/*
 * Test helpers for the shell extension: they find the built DLL, fake shell items that report
 * file-system paths, temporarily replace the app-data ini file, load a handler DLL and call its
 * exports, and start helper programs for DDE and menu checks. THandlerModule owns a loaded module
 * and resolves each entry point by name when it is called. TVesmoIni records the file's earlier
 * state on construction and puts it back on destruction, so two instances must not overlap on the
 * same file. RegisteredHandlerTest registers the dist module, then loads whichever module the
 * registration names, and undoes this in reverse order.
 */
#include "ShellExtTestSupport.h"

#include "AppData.h"
#include "ExplorerCommand.h"
#include "Registry.h"
#include "ShellExt.h"
#include "ShellExtFactory.h"

#include <shellapi.h>

#include <cstring>

// The path is relative to the test program's folder; GetFullPathNameW collapses the "..", so the
// result is an absolute path to the dist folder beside it.
std::wstring DistDll() {
    std::wstring relative = TestProgramFolder() + L"..\\dist\\Vesmo.x64.dll";
    wchar_t full[MAX_PATH * 4];
    DWORD length = ::GetFullPathNameW(relative.c_str(), MAX_PATH * 4, full, nullptr);
    return std::wstring(full, length);
}

namespace {

class TPathItem : public TTestObject<IShellItem> {
  public:
    explicit TPathItem(std::wstring path) : FPath(std::move(path)) {}
    // Only the file-system path form is answered, and an empty path is refused. The copy includes
    // the terminating NUL and comes from CoTaskMemAlloc, so the caller frees it with
    // CoTaskMemFree.
    STDMETHODIMP GetDisplayName(SIGDN form, LPWSTR* name) override {
        *name = nullptr;
        if (form != SIGDN_FILESYSPATH || FPath.empty())
            return E_INVALIDARG;
        const size_t bytes = (FPath.size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
        memcpy(*name, FPath.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP BindToHandler(IBindCtx*, REFGUID, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetParent(IShellItem** parent) override {
        *parent = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetAttributes(SFGAOF, SFGAOF* attributes) override {
        *attributes = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP Compare(IShellItem*, SICHINTF, int*) override { return E_NOTIMPL; }

  private:
    std::wstring FPath;
};

class TPathItems : public TTestObject<IShellItemArray> {
  public:
    explicit TPathItems(const std::vector<std::wstring>& paths) : FPaths(paths) {}
    STDMETHODIMP GetCount(DWORD* count) override {
        *count = static_cast<DWORD>(FPaths.size());
        return S_OK;
    }
    // Each call creates a fresh item for that path, and the caller receives it. An index at or
    // past the count is refused with a null item, e.g. index 2 of two paths.
    STDMETHODIMP GetItemAt(DWORD index, IShellItem** item) override {
        *item = nullptr;
        if (index >= FPaths.size())
            return E_INVALIDARG;
        *item = new TPathItem(FPaths[index]);
        return S_OK;
    }
    STDMETHODIMP BindToHandler(IBindCtx*, REFGUID, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetPropertyStore(GETPROPERTYSTOREFLAGS, REFIID, void** store) override {
        *store = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetPropertyDescriptionList(REFPROPERTYKEY, REFIID, void** list) override {
        *list = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetAttributes(SIATTRIBFLAGS, SFGAOF, SFGAOF* attributes) override {
        *attributes = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP EnumItems(IEnumShellItems** items) override {
        *items = nullptr;
        return E_NOTIMPL;
    }

  private:
    std::vector<std::wstring> FPaths;
};

} // namespace

ComPtr<IShellItemArray> PathItems(const std::vector<std::wstring>& paths) {
    ComPtr<IShellItemArray> items;
    *items.GetAddressOf() = new TPathItems(paths); // born with the one reference it keeps
    return items;
}

// The path, whether the file existed and its old bytes are all taken before Write overwrites the
// file; reading them afterwards would capture the test content instead.
TVesmoIni::TVesmoIni(const std::string& content)
    : FPath(AppDataFileName(VesmoIniName)), FExisted(FileExists(FPath)),
      FOld(ReadFileBytes(FPath)) {
    Write(content);
}

// A file that was there before gets its old bytes back. A file that was not there is deleted, so
// no test ini remains.
TVesmoIni::~TVesmoIni() {
    if (FExisted)
        Write(FOld);
    else
        Remove();
}

// CREATE_ALWAYS truncates or creates the file, so empty content leaves an empty file rather than
// the old one. The written count is not checked.
void TVesmoIni::Write(const std::string& content) const {
    TFileHandle file(::CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file && !content.empty())
        ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written,
                    nullptr);
}

void TVesmoIni::Remove() const {
    ::DeleteFileW(FPath.c_str());
}

// The module is null when loading fails, and tests check that before using it.
THandlerModule::THandlerModule(const std::wstring& path) : FModule(::LoadLibraryW(path.c_str())) {}

// A missing entry point gives E_NOTIMPL instead of a call through a null pointer.
HRESULT THandlerModule::GetClassObject(REFCLSID classId, REFIID iid, void** object) const {
    auto get = Export<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    return get ? get(classId, iid, object) : E_NOTIMPL;
}

HRESULT THandlerModule::CanUnloadNow() const {
    auto call = Export<HRESULT(WINAPI*)()>("DllCanUnloadNow");
    return call ? call() : E_NOTIMPL;
}

HRESULT THandlerModule::Register() const {
    auto call = Export<HRESULT(WINAPI*)()>("DllRegisterServer");
    return call ? call() : E_NOTIMPL;
}

HRESULT THandlerModule::Unregister() const {
    auto call = Export<HRESULT(WINAPI*)()>("DllUnregisterServer");
    return call ? call() : E_NOTIMPL;
}

// The CreateInstance result is not kept; on any failure the returned pointer is simply empty,
// which callers test.
ComPtr<IContextMenu> THandlerModule::CreateHandler() const {
    ComPtr<IContextMenu> menu;
    if (ComPtr<IClassFactory> factory = HandlerFactory(FModule.Get()))
        factory->CreateInstance(nullptr, IID_PPV_ARGS(&menu));
    return menu;
}

ComPtr<IExplorerCommand> THandlerModule::CreateCommand() const {
    ComPtr<IExplorerCommand> command;
    if (ComPtr<IClassFactory> factory = ClassFactory(FModule.Get(), CLSID_ExplorerCommand))
        factory->CreateInstance(nullptr, IID_PPV_ARGS(&command));
    return command;
}

// From the icon group, the image closest to size by size is chosen, and its raw resource bytes are
// returned. An empty string means either the group or the chosen image was not found.
std::string IconImage(HMODULE module, UINT iconId, int size) {
    HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(iconId), RT_GROUP_ICON);
    auto* directory =
        group ? static_cast<BYTE*>(::LockResource(::LoadResource(module, group))) : nullptr;
    if (!directory)
        return {};
    const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    if (!image)
        return {};
    return std::string(static_cast<const char*>(::LockResource(::LoadResource(module, image))),
                       ::SizeofResource(module, image));
}

// The enabling key is opened with creation allowed; if it still cannot be opened, nothing changes.
// A null folder deletes the tool's value instead of writing one.
void SetToolFolder(const wchar_t* tool, const wchar_t* folder) {
    TRegistry reg;
    if (!reg.OpenKey(EnablingKeyPath(), true))
        return;
    if (folder)
        reg.WriteString(tool, folder);
    else
        reg.DeleteValue(tool);
}

// The DDE test server is copied under the tool's name, replacing any earlier copy. The target path
// is returned even when the copy fails.
std::wstring InstallTool(const std::wstring& folder, const std::wstring& name) {
    std::wstring target = folder + L"\\" + name + L".exe";
    ::CopyFileW((TestProgramFolder() + L"dde_test_server.exe").c_str(), target.c_str(), FALSE);
    return target;
}

// The received file is UTF-16 text: a header line "kind codepage pid format item", then the text.
// For example "POKE 932 4711 13 Files" gives Kind POKE, CodePage 932 and so on. False means the
// file never appeared or has no newline.
bool WaitForReceived(const std::wstring& folder, const std::wstring& name, TReceived& received,
                     DWORD timeoutMs) {
    const std::wstring path = folder + L"\\" + name + L".received";
    if (!PumpUntil([&] { return FileExists(path); }, timeoutMs))
        return false;
    std::string bytes = ReadFileBytes(path);
    std::wstring content(reinterpret_cast<const wchar_t*>(bytes.data()),
                         bytes.size() / sizeof(wchar_t));
    size_t newline = content.find(L'\n');
    if (newline == std::wstring::npos)
        return false;
    std::wstring header = content.substr(0, newline);
    received.Text = content.substr(newline + 1);
    wchar_t kind[16] = L"", item[256] = L"";
    unsigned codePage = 0, processId = 0, format = 0;
    // The widths 15 and 255 leave room for the NUL in the 16 and 256 character buffers. An item
    // stops at its first whitespace.
    swscanf(header.c_str(), L"%15ls %u %u %u %255ls", kind, &codePage, &processId, &format, item);
    received.Kind = kind;
    received.CodePage = codePage;
    received.ProcessId = processId;
    received.Format = format;
    received.Item = item;
    // The tool ends right after; its folder can go only then.
    // Its DDE clean-up may send to our windows: keep answering while waiting.
    TUniqueHandleH process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (process)
        PumpUntil([&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, 10000);
    return true;
}

// The menu driver is copied under the host's name, so it runs as that executable. Its exit code is
// the item count; a failed copy or a code outside 0..99 gives -1.
int MenuItemsInHost(const std::wstring& folder, const std::wstring& hostName,
                    const std::vector<std::wstring>& paths) {
    const std::wstring host = folder + L"\\" + hostName;
    if (!::CopyFileW((TestProgramFolder() + L"menu_driver.exe").c_str(), host.c_str(), FALSE))
        return -1;
    std::wstring commandLine = L"\"" + host + L"\" --items";
    for (const std::wstring& path : paths)
        commandLine += L" \"" + path + L"\"";
    const int items = RunProcess(commandLine);
    return items >= 0 && items < 100 ? items : -1;
}

// MAKEINTRESOURCEA puts the offset into the pointer's low word with zero high bits, so
// InvokeCommand treats it as a command offset, not a text verb.
HRESULT InvokeOffset(IContextMenu* menu, UINT offset) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

HRESULT InvokeVerb(IContextMenu* menu, const char* verb) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

// The handler is created from the module that the registration points at, which can differ from
// the dist path. Each ASSERT ends SetUp at the first failure.
void RegisteredHandlerTest::SetUp() {
    ASSERT_TRUE(FModule);
    ASSERT_EQ(S_OK, FModule.Register());
    const std::wstring registered = RegisteredModule();
    ASSERT_FALSE(registered.empty());
    FActivated = std::make_unique<THandlerModule>(registered);
    ASSERT_TRUE(*FActivated);
    FHandler = NewHandler();
    ASSERT_TRUE(FHandler);
}

// The handler is released before unregistering, so no object from the module outlives the
// registration being removed.
void RegisteredHandlerTest::TearDown() {
    FHandler.Reset();
    FModule.Unregister();
}

// A handler without IShellExtInit returns the QueryInterface failure unchanged.
HRESULT RegisteredHandlerTest::InitializeWith(IContextMenu* handler, IDataObject* data) const {
    ComPtr<IShellExtInit> init;
    HRESULT result = handler->QueryInterface(IID_PPV_ARGS(&init));
    return SUCCEEDED(result) ? init->Initialize(nullptr, data, nullptr) : result;
}
