// What a tool pays at start for a history section: ReadSectionValues of a section of 50,000
// lines beside one of 8 lines, each read from the file, in UTF-16, ANSI and UTF-8 files, beside
// reading the big file's bytes and, for reference, the profile functions' own read of the
// section (the profile cache dropped first, as in a new process). Then what a tool pays for a
// write: one value written into each file by whole-file replacement, beside the profile
// functions' write of the same value in place. Prints the median of the rounds in milliseconds.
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
    const std::string bytes = EncodeIniText(text, TIniEncoding::Ansi);
    WriteBytes(name, bytes.data(), bytes.size());
    return name;
}

std::wstring WriteUtf8(const std::wstring& name, const std::wstring& text) {
    const std::string bytes = EncodeIniText(text, TIniEncoding::Utf8);
    WriteBytes(name, bytes.data(), bytes.size());
    return name;
}

// Median milliseconds of 'rounds' reads, each from the file itself. A 'timed' call measures
// itself (after its own preparation) and gives microseconds.
double Median(int rounds, const std::wstring& name, const std::function<size_t()>& read,
              size_t expected, bool timed = false) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, name.c_str());
        const double start = MillisecondsNow();
        const size_t count = read();
        if (timed) {
            times.push_back(static_cast<double>(count) / 1000);
            continue;
        }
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
    } const kinds[] = {{"UTF-16", WriteUtf16}, {"ANSI", WriteAnsi}, {"UTF-8", WriteUtf8}};

    std::printf("ReadSectionValues, median of %d rounds\n", rounds);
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
    // The profile functions' own read of the big section, as this class read it before.
    const std::wstring reference = WriteUtf16(folder + L"\\reference.ini", HistoryText(50000));
    std::vector<wchar_t> buffer(4u << 20);
    const double profileMs = Median(
        rounds, reference,
        [&] {
            const DWORD length = ::GetPrivateProfileSectionW(
                L"File", buffer.data(), static_cast<DWORD>(buffer.size()), reference.c_str());
            return static_cast<size_t>(std::count(buffer.begin(), buffer.begin() + length, L'\0'));
        },
        50000);
    std::printf("  reference: GetPrivateProfileSectionW, UTF-16, 50,000 lines %8.2f ms\n",
                profileMs);

    std::printf("One value written into a file of 50,000 lines and one of 8, median of %d "
                "rounds\n",
                rounds);
    for (const auto& kind : kinds) {
        for (int lines : {50000, 8}) {
            const std::wstring name = folder + L"\\write.ini";
            const double ms = Median(
                rounds, name,
                [&] {
                    kind.Write(name, HistoryText(lines));
                    const double start = MillisecondsNow();
                    TAppIniFile(name).WriteString(L"LastTarget", L"Folder", L"C:\\新しい");
                    return static_cast<size_t>((MillisecondsNow() - start) * 1000);
                },
                0, true);
            std::printf("  %-6s %6d lines: replaced whole %8.2f ms\n", kind.Encoding, lines, ms);
        }
    }
    const double inPlaceMs = Median(
        rounds, reference,
        [&] {
            WriteUtf16(reference, HistoryText(50000));
            const double start = MillisecondsNow();
            ::WritePrivateProfileStringW(L"LastTarget", L"Folder", L"C:\\新しい",
                                         reference.c_str());
            ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, reference.c_str());
            return static_cast<size_t>((MillisecondsNow() - start) * 1000);
        },
        0, true);
    std::printf("  reference: WritePrivateProfileStringW in place, UTF-16, 50,000 lines %8.2f ms\n",
                inPlaceMs);
    ::DeleteFileW(reference.c_str());
    ::DeleteFileW((folder + L"\\write.ini").c_str());
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
