// The file manager's side of a context menu, shared by the extension's tests, the menu driver
// and the benchmark: the module the user registered, our handler's class factory in it, and
// the selection's data object as the shell makes it.
#pragma once

#include <objidl.h>
#include <shobjidl.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <string>
#include <vector>

// The InprocServer32 default value that registration wrote; empty when missing.
std::wstring RegisteredModule();

// A class factory from a loaded module, as COM gets it; null when the module lacks the export
// or refuses the class.
Microsoft::WRL::ComPtr<IClassFactory> ClassFactory(HMODULE module, REFCLSID classId);
// Our context-menu handler's.
Microsoft::WRL::ComPtr<IClassFactory> HandlerFactory(HMODULE module);

// The shell's own data object for items of one folder; null when there are none, they lie in
// more than one folder, or the shell cannot parse one.
Microsoft::WRL::ComPtr<IDataObject> ShellDataObject(const std::vector<std::wstring>& paths);

// The shell's item array for the paths, as the Windows 11 menu hands a selection to its
// commands; null when the shell cannot parse one.
Microsoft::WRL::ComPtr<IShellItemArray> ShellItems(const std::vector<std::wstring>& paths);
