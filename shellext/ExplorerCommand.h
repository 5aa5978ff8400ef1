// The commands on the Windows 11 file manager's first context menu. That menu takes commands
// only from IExplorerCommand handlers that a package declares (installer/msix): the package
// names this class, and its entry "Vesmo" offers the enabled tools' commands as sub-commands,
// or the one command itself when only one tool is enabled. The commands, their texts and the
// launch are the classic handler's.
#pragma once

#include "ComServer.h"

#include <ocidl.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

// {799540E1-ADCB-4999-89A7-F890575415E9}
inline constexpr CLSID CLSID_ExplorerCommand = {
    0x799540E1, 0xADCB, 0x4999, {0x89, 0xA7, 0xF8, 0x90, 0x57, 0x54, 0x15, 0xE9}};
inline constexpr wchar_t ExplorerCommandClassId[] = L"{799540E1-ADCB-4999-89A7-F890575415E9}";

// Software\Classes\CLSID\{...} of this class, under HKEY_CURRENT_USER.
std::wstring ExplorerCommandKeyPath();

// The items' file-system paths, in order and whole, however long; items without one (virtual
// items) are left out.
HRESULT ItemPaths(IShellItemArray* items, std::vector<std::wstring>& paths);

class TExplorerCommand : public TComObject<IExplorerCommand, IObjectWithSite> {
  public:
    // The entry the package declares.
    TExplorerCommand() = default;
    // One tool's command, a sub-command of the entry.
    explicit TExplorerCommand(UINT offset) : FOffset(offset) {}

    // IExplorerCommand
    STDMETHODIMP GetTitle(IShellItemArray* items, LPWSTR* name) override;
    STDMETHODIMP GetIcon(IShellItemArray* items, LPWSTR* icon) override;
    STDMETHODIMP GetToolTip(IShellItemArray* items, LPWSTR* infoTip) override;
    STDMETHODIMP GetCanonicalName(GUID* name) override;
    STDMETHODIMP GetState(IShellItemArray* items, BOOL okToBeSlow, EXPCMDSTATE* state) override;
    STDMETHODIMP Invoke(IShellItemArray* items, IBindCtx* context) override;
    STDMETHODIMP GetFlags(EXPCMDFLAGS* flags) override;
    STDMETHODIMP EnumSubCommands(IEnumExplorerCommand** commands) override;
    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID iid, void** site) override;

  private:
    // What this object shows now: a tool's command (its own, or the entry's only enabled
    // one), or the entry holding several or none.
    struct TShape {
        std::optional<UINT> Command;
        std::vector<UINT> Enabled;
    };
    TShape Shape() const;

    std::optional<UINT> FOffset;
    Microsoft::WRL::ComPtr<IUnknown> FSite;
};

// The sub-commands of the entry, one per enabled tool.
class TExplorerCommandEnum : public TComObject<IEnumExplorerCommand> {
  public:
    explicit TExplorerCommandEnum(std::vector<UINT> offsets, size_t next = 0)
        : FOffsets(std::move(offsets)), FNext(next) {}

    STDMETHODIMP Next(ULONG count, IExplorerCommand** commands, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumExplorerCommand** copy) override;

  private:
    std::vector<UINT> FOffsets;
    size_t FNext;
};
