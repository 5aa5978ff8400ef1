// Prints how long Tamsel takes with 10,000 items: the DDE hand-over until every row is listed,
// beside a bare loop that only enumerates the same folders; an Apply that changes every item's
// modification date and a Cancel that restores them all, each beside a bare loop that makes the
// same file-system calls; every reference measured in the same run.
#include "BenchClock.h"
#include "../tests/DdeClient.h"
#include "MainForm.h"

#include "Application.h"
#include "Handles.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int ItemCount = 10000;

FILETIME LocalTime(WORD year, WORD month, WORD day) {
    SYSTEMTIME fields{year, month, 0, day, 12, 0, 0, 0};
    FILETIME local{}, utc{};
    ::SystemTimeToFileTime(&fields, &local);
    ::LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

SYSTEMTIME LocalFields(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME fields{};
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &fields);
    return fields;
}

int CountWithYear(const std::vector<std::wstring>& paths, WORD year) {
    int count = 0;
    for (const auto& path : paths) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
            LocalFields(data.ftLastWriteTime).wYear == year)
            ++count;
    }
    return count;
}

struct TSendJob {
    std::wstring Text;
    bool Acknowledged = false;
};

DWORD WINAPI SendHandOver(void* param) {
    auto* job = static_cast<TSendJob*>(param);
    TDdeTestClient client(L"TamselBench", L"DdeServerConv", 10000);
    job->Acknowledged = client.ExecuteAnsi(job->Text, 600000);
    return 0;
}

// The floor: one enumeration of each folder, reading nothing but the names' entries.
double BareEnumerationSeconds(const std::vector<std::wstring>& dirs) {
    double start = SecondsNow();
    size_t entries = 0;
    for (const auto& dir : dirs) {
        WIN32_FIND_DATAW data;
        TFindHandle find(::FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &data,
                                            FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH));
        if (find)
            do
                ++entries;
            while (::FindNextFileW(find.Get(), &data));
    }
    return entries ? SecondsNow() - start : -1;
}

// The file-system calls of Tamsel's Apply or Cancel in a bare loop: for each folder `listings`
// enumerations (the steps that read the items), and for each of its items an open for the
// attributes, SetFileTime with the modification time alone and a close.
double BareCallsSeconds(const std::vector<std::wstring>& dirs,
                        const std::vector<std::wstring>& paths, int listings,
                        const FILETIME& lastWrite) {
    double start = SecondsNow();
    const FILETIME unchanged{};
    for (size_t folder = 0; folder < dirs.size(); ++folder) {
        for (int listing = 0; listing < listings; ++listing) {
            WIN32_FIND_DATAW data;
            TFindHandle find(::FindFirstFileExW((dirs[folder] + L"\\*").c_str(), FindExInfoBasic,
                                                &data, FindExSearchNameMatch, nullptr,
                                                FIND_FIRST_EX_LARGE_FETCH));
            if (find)
                while (::FindNextFileW(find.Get(), &data)) {
                }
        }
        for (size_t i = folder; i < paths.size(); i += dirs.size()) {
            TFileHandle file(::CreateFileW(paths[i].c_str(), FILE_WRITE_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
            if (file)
                ::SetFileTime(file.Get(), &unchanged, &unchanged, &lastWrite);
        }
    }
    return SecondsNow() - start;
}

double MsPerCall(const std::vector<std::wstring>& paths, bool zone) {
    double start = SecondsNow();
    const int calls = 200;
    for (int i = 0; i < calls; ++i) {
        const std::wstring& path = paths[static_cast<size_t>(i) * paths.size() / calls];
        if (zone) {
            FileNameExists(ZoneIdentifierName(path));
        } else {
            WIN32_FIND_DATAW data;
            TFindHandle find(::FindFirstFileW(path.c_str(), &data));
        }
    }
    return (SecondsNow() - start) * 1000.0 / calls;
}

// One run over 10,000 new files spread evenly over 'folders' folders.
void Run(int folders) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring root =
        std::wstring(temp) + L"tamsel_bench_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(root.c_str(), nullptr);
    std::vector<std::wstring> dirs;
    for (int f = 0; f < folders; ++f) {
        dirs.push_back(root + L"\\d" + std::to_wstring(f));
        ::CreateDirectoryW(dirs.back().c_str(), nullptr);
    }
    std::vector<std::wstring> paths;
    std::wstring handOver;
    const FILETIME old = LocalTime(2020, 1, 2);
    for (int i = 0; i < ItemCount; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\file%05d.txt", i);
        paths.push_back(dirs[static_cast<size_t>(i % folders)] + name);
        TFileHandle file(::CreateFileW(paths.back().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            ::SetFileTime(file.Get(), &old, &old, &old);
        handOver += paths.back() + L"\r\n";
    }
    std::printf("%d files in %d folder(s) of %d\n", ItemCount, folders, ItemCount / folders);
    std::printf("  one directory search: %.3f ms, one zone identifier test: %.3f ms\n",
                MsPerCall(paths, false), MsPerCall(paths, true));
    const double bare = BareEnumerationSeconds(dirs);
    std::printf("  reference, a bare enumeration of the %d folder(s): %.3f s\n", folders, bare);
    auto ratio = [bare](double seconds) { return bare > 0 ? seconds / bare : -1; };
    {
        // What a hand-over with nothing ticked does to the items, without a window: one read.
        double start = SecondsNow();
        std::vector<std::optional<TFileInfo>> read = ReadFileInfos(paths);
        double spent = SecondsNow() - start;
        std::printf("  the hand-over's file-system steps alone: %.3f s (%.1fx the reference)\n",
                    spent, ratio(spent));
    }
    std::fflush(stdout);
    {
        TMainForm form;
        form.Create();
        form.Show();
        Application().RunUntil([] { return false; }, 500);

        TSendJob job{handOver};
        double start = SecondsNow();
        TUniqueHandleH thread(::CreateThread(nullptr, 0, &SendHandOver, &job, 0, nullptr));
        Application().RunUntil(
            [&] {
                return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0 &&
                       form.ResultView->Count() == ItemCount;
            },
            1800000);
        ::UpdateWindow(form.Handle());
        double listed = SecondsNow();
        std::printf("  hand over and list: %.3f s (%.1fx; %d rows, acknowledged: %s)\n",
                    (listed - start), ratio(listed - start), form.ResultView->Count(),
                    job.Acknowledged ? "yes" : "no");
        std::fflush(stdout);

        SYSTEMTIME newDate{2030, 6, 0, 7, 0, 0, 0, 0};
        form.ModifyDatePic->SetDateTime(newDate);
        form.ModifyDatePic->SetChecked(true);
        start = SecondsNow();
        ::SendMessageW(::GetParent(form.ApplyButton->Handle()), WM_COMMAND,
                       MAKEWPARAM(form.ApplyButton->Id(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(form.ApplyButton->Handle()));
        ::UpdateWindow(form.Handle());
        double applied = SecondsNow() - start;
        int changed = CountWithYear(paths, 2030);
        // After Tamsel's own, so it finds the items as they were; the loop writes what is there.
        double calls = BareCallsSeconds(dirs, paths, 3, LocalTime(2030, 6, 7));
        std::printf("  apply a date change to all: %.3f s (%.1fx the same calls in a bare loop, "
                    "%.3f s; %d now dated 2030)\n",
                    applied, calls > 0 ? applied / calls : -1, calls, changed);
        std::fflush(stdout);

        start = SecondsNow();
        ::SendMessageW(::GetParent(form.CancelButton->Handle()), WM_COMMAND,
                       MAKEWPARAM(form.CancelButton->Id(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(form.CancelButton->Handle()));
        double restored = SecondsNow() - start;
        changed = CountWithYear(paths, 2020);
        calls = BareCallsSeconds(dirs, paths, 2, old);
        std::printf("  cancel, restoring all: %.3f s (%.1fx the same calls in a bare loop, %.3f s; "
                    "%d back at 2020)\n",
                    restored, calls > 0 ? restored / calls : -1, calls, changed);
        std::fflush(stdout);
    }
    for (const auto& path : paths)
        ::DeleteFileW(path.c_str());
    for (const auto& dir : dirs)
        ::RemoveDirectoryW(dir.c_str());
    ::RemoveDirectoryW(root.c_str());
}

} // namespace

// Arguments: folder counts to run (default: 100, then 1). Wine searches a folder by reading it
// whole, so a single folder of 10,000 shows Wine's lookup cost on top of Tamsel's own.
int wmain(int argc, wchar_t** argv) {
    Application().Initialize();
    TDdeServer server(L"TamselBench");
    Application().SetDdeServer(&server);
    std::vector<int> layouts;
    for (int i = 1; i < argc; ++i)
        layouts.push_back(std::max(1, _wtoi(argv[i])));
    if (layouts.empty())
        layouts = {100, 1};
    for (int folders : layouts)
        Run(folders);
    Application().SetDdeServer(nullptr);
    return 0;
}
