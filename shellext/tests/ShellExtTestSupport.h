// What the extension's tests share: the built module, the selection as the file manager
// hands it over, the settings file, and the stand-in tool.
#pragma once

#include "ShellHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

// build/dist/Vesmo.x64.dll, as a full path.
std::wstring DistDll();

// A selection as the Windows 11 menu hands it over, of items that give these paths as their
// file-system paths whatever their length (the shell here parses none beyond MAX_PATH). An
// empty path stands for an item without one, as a virtual item is.
ComPtr<IShellItemArray> PathItems(const std::vector<std::wstring>& paths);

// Replaces the user's Vesmo.ini for the object's lifetime and puts the old one back.
class TVesmoIni {
  public:
    explicit TVesmoIni(const std::string& content);
    ~TVesmoIni();
    TVesmoIni(const TVesmoIni&) = delete;
    TVesmoIni& operator=(const TVesmoIni&) = delete;
    void Write(const std::string& content) const;
    void Remove() const;

  private:
    std::wstring FPath;
    bool FExisted;
    std::string FOld;
};

// The module loaded as COM loads it, and its exports.
class THandlerModule {
  public:
    explicit THandlerModule(const std::wstring& path);
    explicit operator bool() const { return static_cast<bool>(FModule); }
    HMODULE Handle() const { return FModule.Get(); }
    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** object) const;
    HRESULT CanUnloadNow() const;
    HRESULT Register() const;
    HRESULT Unregister() const;
    // A new handler from the module's factory, as IContextMenu.
    ComPtr<IContextMenu> CreateHandler() const;
    // A new Windows 11 menu command from the module's factory.
    ComPtr<IExplorerCommand> CreateCommand() const;

  private:
    TModule FModule;
    template <typename F> F Export(const char* name) const {
        return reinterpret_cast<F>(
            reinterpret_cast<void (*)()>(::GetProcAddress(FModule.Get(), name)));
    }
};

// The image an icon resource holds for the size, as stored (a BITMAPINFOHEADER and its bits,
// or a PNG); empty when the module has no such icon.
std::string IconImage(HMODULE module, UINT iconId, int size);

// Sets (or with nullptr removes) a tool's value under the enabling key.
void SetToolFolder(const wchar_t* tool, const wchar_t* folder);

// Copies the stand-in tool into 'folder' as "<name>.exe"; gives its path.
std::wstring InstallTool(const std::wstring& folder, const std::wstring& name);

// What the stand-in tool received.
struct TReceived {
    std::wstring Kind; // EXECUTE or POKE
    UINT CodePage = 0;
    DWORD ProcessId = 0;
    UINT Format = 0;
    std::wstring Item;
    std::wstring Text; // as received, NULs included
};
// Waits for "<folder>\<name>.received" and for the tool to end; false on time-out.
bool WaitForReceived(const std::wstring& folder, const std::wstring& name, TReceived& received,
                     DWORD timeoutMs = 15000);

// Runs 'call' on this thread while a watcher closes the "Vesmo" box it shows; gives the
// box's text, empty when none was shown within the watcher's time.
template <typename F> std::wstring ObserveMessageBox(F&& call, DWORD timeoutMs = 15000) {
    TMessageBoxWatcher watcher(L"Vesmo", timeoutMs);
    call();
    watcher.Wait();
    return watcher.Text();
}

// The number of items the registered handler adds to a menu of the paths built in a program
// named 'hostName' (the menu driver copied into 'folder' under that name); -1 when it fails.
int MenuItemsInHost(const std::wstring& folder, const std::wstring& hostName,
                    const std::vector<std::wstring>& paths);

// Invokes a command by offset (or a verb given as text).
HRESULT InvokeOffset(IContextMenu* menu, UINT offset);
HRESULT InvokeVerb(IContextMenu* menu, const char* verb);

// The module registered for this user with no tool enabled, and a handler activated the way
// COM would from that registration (Wine does not show per-user classes through HKCR).
class RegisteredHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    ComPtr<IContextMenu> NewHandler() const { return FActivated->CreateHandler(); }
    ComPtr<IExplorerCommand> NewCommand() const { return FActivated->CreateCommand(); }
    HRESULT InitializeWith(IContextMenu* handler, IDataObject* data) const;

    TVesmoIni FIni{""};
    THandlerModule FModule{DistDll()};
    std::unique_ptr<THandlerModule> FActivated;
    ComPtr<IContextMenu> FHandler;
};
