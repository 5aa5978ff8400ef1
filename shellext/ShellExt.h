// The context-menu handler the file manager creates for each menu of a selection.
#pragma once

#include "ComServer.h"
#include "Handles.h"

#include <shlobj.h>

#include <array>
#include <string>

// {E1C58ECC-83E7-4510-BF12-1D4EDEC8BCA4}
inline constexpr CLSID CLSID_ShellExtension = {
    0xE1C58ECC, 0x83E7, 0x4510, {0xBF, 0x12, 0x1D, 0x4E, 0xDE, 0xC8, 0xBC, 0xA4}};
inline constexpr wchar_t ShellExtensionClassId[] = L"{E1C58ECC-83E7-4510-BF12-1D4EDEC8BCA4}";

// HKEY_CURRENT_USER paths written at registration.
std::wstring ClassKeyPath();    // Software\Classes\CLSID\{...}
std::wstring EnablingKeyPath(); // ...\InprocServer32: one value per enabled tool

// The topic every tool serves for the hand-over.
inline constexpr wchar_t HandOverTopic[] = L"DdeServerConv";

// A command's offset is its identifier offset, its position offset and its tool.
struct TCommand {
    const wchar_t* Tool; // registry value, DDE service and executable base name
    UINT Caption;
    UINT Description;
    UINT Icon; // the tool's icon, copied into this module
};
inline constexpr UINT CommandCount = 3;
const TCommand& CommandAt(UINT offset);

// Which commands are offered, by offset: those whose tool has a value under the enabling key;
// none when the key cannot be opened. Read anew for every menu.
using TEnabledCommands = std::array<bool, CommandCount>;
TEnabledCommands EnabledCommands();

// Starts the tool and hands it the paths (each followed by CR LF); reports a failure in a
// message box itself.
void ExecuteServer(const std::wstring& files, const std::wstring& toolName,
                   const std::wstring& topic);

// The module holding this code (the extension DLL, or a test program linking it).
HINSTANCE ModuleInstance();

class TShellExtension : public TComObject<IContextMenu, IShellExtInit> {
  public:
    // IShellExtInit
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject,
                            HKEY progId) override;
    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                  UINT flags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, CHAR* name,
                                  UINT cchMax) override;

    void ExecuteServer(const std::wstring& toolName, const std::wstring& topic) {
        ::ExecuteServer(FFiles, toolName, topic);
    }

    const std::wstring& Files() const { return FFiles; }

  private:
    std::wstring FFiles;
    // The items' icons, made at the first menu and shown by it; they live as long as the
    // handler, which the file manager keeps until the menu is gone.
    std::array<TGdiObject, CommandCount> FBitmaps;
};

// Shows one of the extension's failures: "Vesmo", error icon, no owner (for the Windows 11
// menu's worker, see TPackagedHandOver).
void ShowFailure(const std::wstring& text);
