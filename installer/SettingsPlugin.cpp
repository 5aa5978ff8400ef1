// VesmoSettings.dll: the setup program's access to Vesmo.ini, an NSIS plug-in over the settings
// class the tools and the extension use, so the setup program reads a file saved as UTF-8 as
// they do and its writes replace the file whole or change nothing.
//
//   VesmoSettings::ReadEnabled <file> <tool>
//       pushes "1" or "0" as the extension reads the tool's Enabled=, "" when it has none
//   VesmoSettings::WriteEnabled <file> "<tool>=<0|1> ..."
//       writes each tool's Enabled= in one replacement; pushes "" when done, else the message
#include "AppData.h"
#include "Errors.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// An entry of the installer's string stack, as the plug-in interface lays it out.
struct TStackEntry {
    TStackEntry* Next;
    wchar_t Text[1]; // the installer's string size
};

class TStack {
  public:
    TStack(TStackEntry** top, int stringSize) : FTop(top), FSize(stringSize) {}

    std::wstring Pop() {
        if (!FTop || !*FTop)
            return std::wstring();
        TStackEntry* entry = *FTop;
        std::wstring text(entry->Text);
        *FTop = entry->Next;
        ::GlobalFree(entry);
        return text;
    }

    void Push(const std::wstring& text) {
        if (!FTop || FSize <= 0)
            return;
        auto* entry = static_cast<TStackEntry*>(
            ::GlobalAlloc(GPTR, sizeof(TStackEntry) + FSize * sizeof(wchar_t)));
        if (!entry)
            return;
        const size_t length = std::min(text.size(), static_cast<size_t>(FSize) - 1);
        text.copy(entry->Text, length);
        entry->Text[length] = L'\0';
        entry->Next = *FTop;
        *FTop = entry;
    }

  private:
    TStackEntry** FTop;
    int FSize;
};

} // namespace

extern "C" __declspec(dllexport) void ReadEnabled(HWND, int stringSize, wchar_t*,
                                                  TStackEntry** stackTop, void*) {
    TStack stack(stackTop, stringSize);
    const std::wstring file = stack.Pop();
    const std::wstring tool = stack.Pop();
    std::wstring result;
    try {
        const TAppIniFile ini(file);
        if (ini.ValueExists(tool, L"Enabled"))
            result = ini.ReadBool(tool, L"Enabled", false) ? L"1" : L"0";
    } catch (...) {
        result.clear(); // unreadable: the setup program's own defaults
    }
    stack.Push(result);
}

extern "C" __declspec(dllexport) void WriteEnabled(HWND, int stringSize, wchar_t*,
                                                   TStackEntry** stackTop, void*) {
    TStack stack(stackTop, stringSize);
    const std::wstring file = stack.Pop();
    const std::wstring values = stack.Pop() + L" ";
    std::wstring message;
    try {
        TAppIniFile ini(file);
        TIniFile::TUpdate update(ini);
        for (size_t begin = 0, end; (end = values.find(L' ', begin)) != std::wstring::npos;
             begin = end + 1) {
            const std::wstring value = values.substr(begin, end - begin);
            const size_t equals = value.find(L'=');
            if (equals != std::wstring::npos)
                ini.WriteString(value.substr(0, equals), L"Enabled", value.substr(equals + 1));
        }
        update.Commit();
    } catch (...) {
        message = ExceptionMessage(std::current_exception());
    }
    stack.Push(message);
}
