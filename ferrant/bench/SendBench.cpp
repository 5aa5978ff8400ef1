// Figures for a send of many files (2,000, or the count given as argument): the shell's copy
// alone as the reference, Ferrant's copy through its window (the plan checked before, what arrived
// looked at after), and the plan's checks and after-check alone. Run it by hand:
//   build/wine-run build/bench/send_bench.exe
#include "BenchClock.h"
#include "DeliveryPlan.h"
#include "MainForm.h"
#include "NameChecks.h"

#include "Application.h"
#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring MakeFolder(const std::wstring& path) {
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// Removes the folder and what it holds (one level of files and the folder itself).
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                ::DeleteFileW((folder + L"\\" + name).c_str());
        } while (::FindNextFileW(find.Get(), &data));
    }
    find.Reset();
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Application().Initialize();
    int count = argc > 1 ? std::max(1, _wtoi(argv[1])) : 2000;
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring root = MakeFolder(std::wstring(temp) + L"vesmo_send_bench");
    std::wstring source = MakeFolder(root + L"\\src");
    std::vector<std::wstring> sources, names;
    for (int i = 0; i < count; ++i) {
        names.push_back(Format(L"ファイル_%06d.txt", i));
        sources.push_back(source + L"\\" + names.back());
        TFileHandle file(::CreateFileW(sources.back().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ::WriteFile(file.Get(), "0123456789", 10, &written, nullptr);
    }
    std::printf("%d files of 10 bytes\n", count);

    // Reference: the shell's copy of the same pairs, as one call and nothing else.
    std::wstring reference = MakeFolder(root + L"\\reference");
    std::vector<std::wstring> destinations;
    for (const std::wstring& name : names)
        destinations.push_back(reference + L"\\" + name);
    std::wstring from = DoubleNullList(sources), to = DoubleNullList(destinations);
    SHFILEOPSTRUCTW shell{};
    shell.wFunc = FO_COPY;
    shell.pFrom = from.c_str();
    shell.pTo = to.c_str();
    shell.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;
    double start = SecondsNow();
    ::SHFileOperationW(&shell);
    double shellSeconds = SecondsNow() - start;

    // The plan's checks alone, over the files the reference copied, then its recording of the
    // sources and its after-check with a call that does nothing (every row is there already).
    start = SecondsNow();
    TDeliveryPlan plan = PlanDelivery(FO_COPY, reference, sources, names);
    CheckPlan(plan, IsFileSystemFolder(reference));
    double beforeSeconds = SecondsNow() - start;
    int faultCount = static_cast<int>(std::count_if(
        plan.Rows.begin(), plan.Rows.end(), [](const TDeliveryRow& row) { return row.Fault; }));
    for (TDeliveryRow& row : plan.Rows)
        row.Fault = nfNone;
    start = SecondsNow();
    Deliver(plan, [](UINT, const std::wstring&, const std::wstring&, bool&) { return 0; });
    double afterSeconds = SecondsNow() - start;
    int arrived = static_cast<int>(RowsSent(plan));
    RemoveFolder(reference);

    // Ferrant's copy through its window, to a new folder.
    std::wstring target = MakeFolder(root + L"\\ferrant");
    TMainForm form({.Params = sources, .SettingsFile = root + L"\\Ferrant.ini"});
    form.Create();
    form.Show();
    form.FolderView->SetPath(target);
    Application().Idle();
    start = SecondsNow();
    form.CopyAct->Execute();
    double ferrantSeconds = SecondsNow() - start;
    std::printf("copy:   reference %.3f s (the shell's call alone), Ferrant %.3f s (window "
                "closed: %s)\n",
                shellSeconds, ferrantSeconds, form.Closed() ? "yes" : "no");
    std::printf("plan:   checks %.3f s (%d rows refused: each destination is an existing copy), "
                "record and after-check %.3f s (%d of %d arrived)\n",
                beforeSeconds, faultCount, afterSeconds, arrived, count);
    std::fflush(stdout);
    RemoveFolder(target);
    RemoveFolder(source);
    ::DeleteFileW((root + L"\\Ferrant.ini").c_str());
    ::RemoveDirectoryW(root.c_str());
    return 0;
}
