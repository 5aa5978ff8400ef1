// Where the Windows 11 menu package already offers Vesmo's commands, so that the classic
// handler does not offer them a second time. The package's command appears in the file
// manager's first menu and again under "Show more options" for files and folders; other
// programs that load classic handlers, and the items the package does not declare, keep the
// classic commands.
#pragma once

#include <string>
#include <string_view>

// Vesmo's uninstall entry under HKEY_CURRENT_USER, where the setup program records in
// "MenuPackage" what became of the package: "registered" once the system lists it.
inline constexpr wchar_t UninstallKeyPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vesmo";
inline constexpr wchar_t MenuPackageValue[] = L"MenuPackage";

// Whether the setup program registered the package for this user.
bool MenuPackageRegistered();

// Whether a menu built in the program 'hostModule' (its full file name) for the paths (each
// followed by CR LF) shows the package's command: in the file manager's own process, for a
// selection of files and folders only. Shortcuts and drives stay with the classic handler,
// which is registered for them by name.
bool PackageCommandServes(std::wstring_view hostModule, std::wstring_view files);

// Both, for a menu of this process: the classic handler then adds nothing.
bool MenuLeftToPackage(std::wstring_view files);
