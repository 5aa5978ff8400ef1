// What one context menu costs the file manager: Initialize + QueryContextMenu + Release of a
// handler for a three-file selection, and the three items' images that each new handler makes,
// beside a bare RegOpenKeyExW/RegCloseKey pair on the enabling key. Uses the per-user registration
// (register the module first, e.g. through "scripts/vesmo run menu"); prints mean times per call.
//
//   shellext_bench.exe [iterations]
#include "BenchClock.h"
#include "Handles.h"
#include "MenuIcons.h"
#include "ShellExt.h"
#include "ShellHost.h"

#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr const wchar_t* FileNames[] = {L"a.txt", L"日本語.txt", L"c d.txt"};

// A shell data object for three files in a fresh temporary folder.
ComPtr<IDataObject> ThreeFiles(std::wstring& folder) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    folder = std::wstring(temp) + L"vesmo_bench_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    for (const wchar_t* name : FileNames) {
        paths.push_back(folder + L"\\" + name);
        TFileHandle file(::CreateFileW(paths.back().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, 0, nullptr));
    }
    return ShellDataObject(paths);
}

void RemoveFolder(const std::wstring& folder) {
    for (const wchar_t* name : FileNames)
        ::DeleteFileW((folder + L"\\" + name).c_str());
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int iterations = argc > 1 ? _wtoi(argv[1]) : 5000;
    ::OleInitialize(nullptr);

    const std::wstring dll = RegisteredModule();
    if (dll.empty()) {
        std::printf("the extension is not registered for this user\n");
        return 1;
    }
    TModule module(::LoadLibraryW(dll.c_str()));
    ComPtr<IClassFactory> factory = HandlerFactory(module.Get());
    if (!factory) {
        std::printf("cannot load the registered module\n");
        return 1;
    }
    std::wstring folder;
    ComPtr<IDataObject> data = ThreeFiles(folder);
    if (!data) {
        std::printf("cannot make the selection\n");
        return 1;
    }

    // One menu for all runs; the items are taken out again after each.
    TMenuHandle menu(::CreatePopupMenu());
    auto oneMenu = [&](UINT& added) {
        ComPtr<IShellExtInit> init;
        ComPtr<IContextMenu> handler;
        factory->CreateInstance(nullptr, IID_PPV_ARGS(&init));
        init->Initialize(nullptr, data.Get(), nullptr);
        init.As(&handler);
        added = HRESULT_CODE(handler->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL));
        while (::GetMenuItemCount(menu.Get()) > 0)
            ::DeleteMenu(menu.Get(), 0, MF_BYPOSITION);
    };
    const std::wstring enablingKey = EnablingKeyPath();
    auto bareKey = [&] {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, enablingKey.c_str(), 0, KEY_READ, &key) ==
            ERROR_SUCCESS)
            ::RegCloseKey(key);
    };

    UINT added = 0;
    for (int i = 0; i < 100; ++i) { // warm up
        oneMenu(added);
        bareKey();
    }
    double start = SecondsNow();
    for (int i = 0; i < iterations; ++i)
        oneMenu(added);
    const double menuMicroseconds = (SecondsNow() - start) * 1e6 / iterations;
    // QueryContextMenu alone, on one initialised handler.
    ComPtr<IShellExtInit> init;
    ComPtr<IContextMenu> handler;
    factory->CreateInstance(nullptr, IID_PPV_ARGS(&init));
    init->Initialize(nullptr, data.Get(), nullptr);
    init.As(&handler);
    start = SecondsNow();
    for (int i = 0; i < iterations; ++i) {
        handler->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL);
        while (::GetMenuItemCount(menu.Get()) > 0)
            ::DeleteMenu(menu.Get(), 0, MF_BYPOSITION);
    }
    const double queryMicroseconds = (SecondsNow() - start) * 1e6 / iterations;
    start = SecondsNow();
    for (int i = 0; i < iterations; ++i)
        bareKey();
    const double keyMicroseconds = (SecondsNow() - start) * 1e6 / iterations;
    // The items' images: at a size the icons hold (read from the resource), and at one they do
    // not (28 pixels, 175 %: the system scales an icon object).
    auto images = [&](int size) {
        const double begin = SecondsNow();
        for (int i = 0; i < iterations; ++i)
            for (UINT offset = 0; offset < CommandCount; ++offset)
                MenuBitmap(module.Get(), CommandAt(offset).Icon, size);
        return (SecondsNow() - begin) * 1e6 / iterations;
    };
    const int iconSize = MenuIconSize(MenuDpi());
    const double ownMicroseconds = images(iconSize);
    const double scaledMicroseconds = images(28);

    std::printf("iterations: %d, selection: 3 files, commands added: %u\n", iterations, added);
    std::printf("Create + Initialize + QueryContextMenu + Release: %8.1f us per menu\n",
                menuMicroseconds);
    std::printf("QueryContextMenu alone:                           %8.1f us per call\n",
                queryMicroseconds);
    std::printf("RegOpenKeyExW + RegCloseKey:                      %8.1f us per pair\n",
                keyMicroseconds);
    std::printf("3 item images of %2d pixels (the icons' own):      %8.1f us per menu\n", iconSize,
                ownMicroseconds);
    std::printf("3 item images of 28 pixels (scaled):             %8.1f us per menu\n",
                scaledMicroseconds);
    std::printf("QueryContextMenu / key pair: %.1f\n", queryMicroseconds / keyMicroseconds);

    handler.Reset();
    init.Reset();
    data.Reset();
    factory.Reset();
    RemoveFolder(folder);
    ::OleUninitialize();
    return 0;
}
