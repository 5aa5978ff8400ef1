// The class factory of the context-menu handler and its registration.
#pragma once

#include "ComServer.h"

#include <string>

// The full file name of this module, however long; empty when it cannot be read.
std::wstring DllFileName();

// Registration writes, under HKEY_CURRENT_USER\Software\Classes: the "Vesmo64" handler keys
// of "*", "lnkfile" and "Folder", the class key, and in its InprocServer32 key the module,
// the threading model and one value per tool that Vesmo.ini enables, holding its folder.
class TShellExtensionFactory : public TComObjectFactory {
  public:
    TShellExtensionFactory();
    void UpdateRegistry(bool registering) override;

  private:
    void Register();
    void Unregister();
};

// The Windows 11 menu's command is registered by its package alone, which names the module and
// serves the class from a surrogate: a second registration of the class under
// HKEY_CURRENT_USER would leave it to chance which one the file manager takes. Registration and
// unregistration both remove such a key, as an earlier version wrote it.
class TExplorerCommandFactory : public TComObjectFactory {
  public:
    TExplorerCommandFactory();
    void UpdateRegistry(bool registering) override;
};

// The per-user settings file read at registration.
inline constexpr wchar_t VesmoIniName[] = L"Marrowby\\Vesmo\\Vesmo.ini";
