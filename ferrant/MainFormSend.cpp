// The main window's copy and move: the plan's checks refuse the send before anything is touched,
// the shell's operation runs on the plan's rows, and the report says what became of each; the
// rows that did not arrive stay for another try.
#include "Delivery.h"
#include "DeliveryPlan.h"
#include "Errors.h"
#include "MainForm.h"
#include "NameChecks.h"
#include "resource.h"

#include <shellapi.h>

namespace {

// Notes whether the shell's operation showed a window of its own on this thread (its question
// or progress) while it ran: only then is a cancel of it the user's.
class TShellWindowsSeen {
  public:
    TShellWindowsSeen() {
        Seen() = false;
        FHook = ::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~TShellWindowsSeen() {
        if (FHook)
            ::UnhookWindowsHookEx(FHook);
    }
    TShellWindowsSeen(const TShellWindowsSeen&) = delete;
    TShellWindowsSeen& operator=(const TShellWindowsSeen&) = delete;
    // Unknown where the hook could not be set: counted as seen.
    bool Any() const { return Seen() || !FHook; }

  private:
    static bool& Seen() {
        static thread_local bool seen = false;
        return seen;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
            if (!(create->lpcs->style & WS_CHILD))
                Seen() = true;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK FHook = nullptr;
};

std::wstring SendStr(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

std::wstring RowList(const std::vector<std::wstring>& rows) {
    return ListForMessage(rows, KListedRows, SendStr(IDS_MORE_ROWS));
}

} // namespace

std::vector<std::wstring> TMainForm::GridNames() const {
    std::vector<std::wstring> names;
    for (int row = 0; row < NameGrid->RowCount() && row < FSources.Count(); ++row)
        names.push_back(NameGrid->Cells(1, row));
    return names;
}

void TMainForm::KeepRows(const std::vector<size_t>& rows, const std::vector<std::wstring>& names) {
    FSources.Keep(rows);
    ShowSources();
    TStringList kept;
    for (size_t row : rows)
        kept.Add(names.at(row));
    NameGrid->SetCols(1, kept);
}

void TMainForm::RefuseFaults(const std::vector<TNameFault>& faults, UINT header) const {
    std::vector<std::wstring> rows;
    for (size_t row = 0; row < faults.size(); ++row)
        if (faults[row] != nfNone)
            rows.push_back(FileNamePart(DisplayPath(FSources[static_cast<int>(row)])) + L" (" +
                           SendStr(IDS_NAME_FAULTS + faults[row]) + L")");
    if (!rows.empty())
        throw EVesmoError(Format(SendStr(header).c_str(), RowList(rows).c_str()));
}

bool TMainForm::TakeHeldIntake() {
    if (!FHeldIntake)
        return false;
    std::vector<std::wstring> paths = std::move(*FHeldIntake);
    FHeldIntake.reset();
    FSources.Assign(std::move(paths));
    ShowSources();
    return true;
}

void TMainForm::Send(UINT operation) {
    std::wstring target = FolderView->Path();
    std::vector<std::wstring> names = GridNames();
    std::vector<std::wstring> sources(FSources.Items().begin(),
                                      FSources.Items().begin() + names.size());
    TDeliveryPlan plan = PlanDelivery(operation, target, sources, names);
    // Every row is checked before anything is touched; one fault refuses the whole send.
    CheckPlan(plan, IsFileSystemFolder(target));
    std::vector<TNameFault> faults;
    for (const TDeliveryRow& row : plan.Rows)
        faults.push_back(row.Fault);
    RefuseFaults(faults, IDS_SEND_REFUSED);

    {
        // The shell's questions and progress let other input in: a list that arrives meanwhile
        // waits until the send is through, so the rows sent stay the rows shown.
        TBusy busy(FBusy);
        Deliver(plan,
                [this](UINT op, const std::wstring& from, const std::wstring& to, bool& aborted) {
                    SHFILEOPSTRUCTW shell{};
                    shell.hwnd = Handle();
                    shell.wFunc = op;
                    shell.pFrom = from.c_str();
                    shell.pTo = to.c_str();
                    shell.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;
                    TShellWindowsSeen windows;
                    int result = ::SHFileOperationW(&shell);
                    // Some systems report a failing row as cancelled without asking anyone.
                    aborted = shell.fAnyOperationsAborted != FALSE && windows.Any();
                    return result;
                });
    }
    if (RowsSent(plan) > 0)
        SetLastTarget(target);
    TDeliveryReport report = ReportOf(plan);
    if (TakeHeldIntake()) {
        // The list that came meanwhile is shown; what the send did is still told.
    } else if (report.Text.empty()) {
        Close();
        return;
    } else {
        KeepRows(RowsToKeep(plan), names);
    }
    if (report.Notice)
        throw EVesmoNotice(report.Text);
    if (!report.Text.empty())
        throw EVesmoError(report.Text);
}
