// What a tool pays at start for a history section: ReadSectionValues of a section of 50,000
// lines beside one of 8 lines, each read from the file (the profile cache dropped first, as in
// a new process), in UTF-16 and in ANSI files, beside reading the big file's bytes. For
// reference, the earlier way of reading a section key by key, on 2,000 lines. Prints the median
// of the rounds in milliseconds.
//
//   settings_bench.exe [rounds]
#include "AppData.h"
#include "BenchClock.h"
#include "Handles.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring BenchFolder() {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder =
        std::wstring(temp) + L"vesmo_settings_bench_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// [File] with 'lines' history entries as Ostrel writes them.
std::wstring HistoryText(int lines) {
    std::wstring text = L"[File]\r\n";
    for (int i = 0; i < lines; ++i)
        text += std::to_wstring(i) + L"='C:\\Program Files\\アプリ" + std::to_wstring(i) +
                L"\\run.exe'\r\n";
    return text + L"[Parameters]\r\n0=''\r\n";
}

void WriteBytes(const std::wstring& name, const void* data, size_t size) {
    TFileHandle file(
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr);
}

std::wstring WriteUtf16(const std::wstring& name, const std::wstring& text) {
    const std::wstring withMark = L"\xFEFF" + text;
    WriteBytes(name, withMark.data(), withMark.size() * sizeof(wchar_t));
    return name;
}

std::wstring WriteAnsi(const std::wstring& name, const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    std::string bytes(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.data(), length,
                                                                nullptr, 0, nullptr, nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    WriteBytes(name, bytes.data(), bytes.size());
    return name;
}

// Median milliseconds of 'rounds' reads, each from the file itself.
double Median(int rounds, const std::wstring& name, const std::function<size_t()>& read,
              size_t expected) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, name.c_str());
        const double start = MillisecondsNow();
        const size_t count = read();
        times.push_back(MillisecondsNow() - start);
        if (count != expected)
            std::printf("  !! read %zu lines of %zu\n", count, expected);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
    const std::wstring folder = BenchFolder();
    struct {
        const char* Encoding;
        std::wstring (*Write)(const std::wstring&, const std::wstring&);
    } const kinds[] = {{"UTF-16", WriteUtf16}, {"ANSI", WriteAnsi}};

    std::printf("ReadSectionValues, median of %d rounds, cold profile cache\n", rounds);
    for (const auto& kind : kinds) {
        const std::wstring big = kind.Write(folder + L"\\big.ini", HistoryText(50000));
        const std::wstring small = kind.Write(folder + L"\\small.ini", HistoryText(8));
        const double bigMs = Median(
            rounds, big, [&] { return TAppIniFile(big).ReadSectionValues(L"File").size(); }, 50000);
        const double smallMs = Median(
            rounds, small, [&] { return TAppIniFile(small).ReadSectionValues(L"File").size(); }, 8);
        const double bytesMs = Median(
            rounds, big,
            [&] {
                TFileHandle file(::CreateFileW(big.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
                std::string bytes(::GetFileSize(file.Get(), nullptr), '\0');
                DWORD read = 0;
                ::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read,
                           nullptr);
                return size_t(50000);
            },
            50000);
        std::printf("  %-6s 50,000 lines %8.2f ms   8 lines %6.2f ms   ratio %6.1f   "
                    "per line %.4f ms   (the file's bytes alone: %.2f ms)\n",
                    kind.Encoding, bigMs, smallMs, bigMs / smallMs, bigMs / 50000, bytesMs);
        ::DeleteFileW(big.c_str());
        ::DeleteFileW(small.c_str());
    }

    // The earlier reading: the keys, then each value on its own.
    const std::wstring reference = WriteUtf16(folder + L"\\keys.ini", HistoryText(2000));
    const double keyByKey = Median(
        std::min(rounds, 3), reference,
        [&] {
            const TAppIniFile ini(reference);
            size_t count = 0;
            for (const std::wstring& key : ini.ReadSection(L"File"))
                count += !ini.ReadString(L"File", key, L"").empty();
            return count;
        },
        2000);
    std::printf("  reference: key by key, 2,000 lines %9.2f ms   per line %.4f ms\n", keyByKey,
                keyByKey / 2000);
    ::DeleteFileW(reference.c_str());
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
