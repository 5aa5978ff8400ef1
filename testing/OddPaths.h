// Lines another program may hand a tool as paths that are none: over-long, malformed, device
// and namespace names, lone surrogates, empty. None of them names an existing item.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::wstring> OddPaths() {
    return {
        L"C:\\" + std::wstring(40000, L'a') + L".txt",
        L"\\\\?\\C:\\" + std::wstring(300, L'長') + L"\\x.txt",
        L"",
        L" ",
        L"C:\\NoSuchFolder\\",
        L":",
        L"C:",
        L"*?<>|\"",
        L"\\\\?\\",
        L"\\\\.\\",
        L"::{645ff040-5081-101b-9f08-00aa002f954e}\\x",
        L"C:\\a\xD800\\b\xDC00.txt",
        L"C:\\\xFFFF\xFEFF.txt",
        L"C:\\..\\..\\..\\NoSuch.txt",
        L"C:\\NoSuch\\a.txt:stream:$DATA",
        L"C:\\NoSuch.",
    };
}
