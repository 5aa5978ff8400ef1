// What another process reads from a settings file: every section with its lines
// (ReadSectionValues), then each key read on its own (ReadString), written as UTF-16 LE.
//
//   ini_dump.exe <settings file> <output file>
#include "AppData.h"
#include "Handles.h"

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const TAppIniFile ini(argv[1]);
    std::wstring dump;
    for (const std::wstring& section : ini.ReadSections()) {
        dump += L"[" + section + L"]\n";
        for (const std::wstring& line : ini.ReadSectionValues(section))
            dump += line + L"\n";
        for (const std::wstring& key : ini.ReadSection(section))
            dump += key + L"=" + ini.ReadString(section, key, L"<none>") + L"\n";
    }
    TFileHandle out(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(dump.size() * sizeof(wchar_t));
    return out && ::WriteFile(out.Get(), dump.data(), size, &written, nullptr) && written == size
               ? 0
               : 1;
}
