// The main window's link actions and its side of the hand-over to the elevated instance.
#include "Application.h"
#include "CommandLine.h"
#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "Links.h"
#include "MainForm.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>
#include <versionhelpers.h>

namespace {

std::wstring LinkStr(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

const int KYesToAll = 100;
const int KNoToAll = 101;

} // namespace

void TMainForm::MklnkActExecute(TAction&) {
    MakeLinks(lkShortcut);
}

void TMainForm::MksymlnkActExecute(TAction&) {
    MakeLinks(lkSymbolicLink);
}

void TMainForm::MakeLinks(TLinkKind kind) {
    FillFolderView();
    std::wstring target = FolderView->Path();
    std::vector<std::wstring> sources, names;
    for (int row = 0; row < NameGrid->RowCount() && row < FSources.Count(); ++row) {
        sources.push_back(FSources[row]);
        names.push_back(NameGrid->Cells(1, row));
    }
    TLinkList list = BuildLinkList(kind, sources, names, target);
    // A link in place of a source would destroy the very file it points to.
    std::vector<std::wstring> refused = LinksOverSources(list);
    if (!refused.empty()) {
        std::wstring names;
        for (const std::wstring& link : refused)
            names += (names.empty() ? L"" : L"\n") + link;
        throw EVesmoError(Format(LinkStr(IDS_LINK_OWN_SOURCE).c_str(), names.c_str()));
    }
    ConfirmOverwrite(list);

    DWORD keep = kind == lkShortcut ? static_cast<DWORD>(E_ACCESSDENIED)
                                    : static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD);
    DWORD error = 0;
    for (size_t i = list.size(); i-- > 0;) {
        error = CreateLink(kind, list[i]);
        if (error == 0) {
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        } else if (error != keep) {
            list.clear();
            break;
        }
    }
    bool noAnswer = false;
    if (::IsWindowsVistaOrGreater() && !list.empty()) {
        INT_PTR instance = SendToElevated(LinkOpOf(kind), list);
        error = instance > 32 ? 0 : ::GetLastError();
        noAnswer = instance <= 32 && error == ERROR_TIMEOUT;
    }
    if (noAnswer)
        ::MessageBoxW(Handle(), LinkStr(IDS_ELEVATED_NO_ANSWER).c_str(),
                      Application().Title().c_str(), MB_OK | MB_ICONERROR);
    else if (error != 0 && error != ERROR_CANCELLED)
        ShowLinkError(error);
    SetLastTarget(target);
    Close();
}

void TMainForm::ShowLinkError(DWORD code) {
    ::MessageBoxW(Handle(), LinkErrorText(code).c_str(), Application().Title().c_str(),
                  MB_OK | MB_ICONERROR);
}

void TMainForm::ConfirmOverwrite(TLinkList& list) {
    std::wstring caption = Application().Title();
    ConfirmOverwriteLines(list, [&](const std::wstring& link, bool several) {
        std::wstring question = OverwriteQuestion(link);
        if (!several) {
            int answer = ::MessageBoxW(Handle(), question.c_str(), caption.c_str(),
                                       MB_YESNO | MB_ICONWARNING);
            return answer == IDYES ? oaYes : answer == IDNO ? oaNo : oaOther;
        }
        std::wstring yesToAll = LinkStr(IDS_YES_TO_ALL), noToAll = LinkStr(IDS_NO_TO_ALL);
        TASKDIALOG_BUTTON buttons[] = {{KNoToAll, noToAll.c_str()}, {KYesToAll, yesToAll.c_str()}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = Handle();
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON;
        config.pszWindowTitle = caption.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = question.c_str();
        config.cButtons = static_cast<UINT>(std::size(buttons));
        config.pButtons = buttons;
        config.nDefaultButton = IDYES;
        int pressed = 0;
        if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
            return oaCancel;
        switch (pressed) {
        case IDYES:
            return oaYes;
        case IDNO:
            return oaNo;
        case IDCANCEL:
            return oaCancel;
        case KYesToAll:
            return oaYesToAll;
        case KNoToAll:
            return oaNoToAll;
        default:
            return oaOther;
        }
    });
}

INT_PTR TMainForm::SendToElevated(ULONG_PTR op, const TLinkList& list) {
    std::wstring program = FElevatedProgram.empty() ? ModuleFileName() : FElevatedProgram;
    std::wstring token = NewHandOverToken();
    std::wstring parameters = HandOverArgument(token);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_WAITFORINPUTIDLE;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        DWORD error = ::GetLastError();
        INT_PTR instance = reinterpret_cast<INT_PTR>(info.hInstApp);
        ::SetLastError(error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE));
        return instance > 32 ? 0 : instance;
    }
    TUniqueHandleH process(info.hProcess);
    Application().SetShowMainForm(false);
    ::ShowWindow(Handle(), SW_HIDE);
    HWND window =
        process ? WaitForElevatedWindow(process.Get(), std::chrono::milliseconds(FElevatedWaitMs))
                : nullptr;
    if (!window) {
        ::SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    std::wstring text = HandOverText(token, list);
    COPYDATASTRUCT data{op, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), text.data()};
    // The receiver may show an error box before it returns; a hung one must not hold us.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 0x7FFFFFFF, &result);
    return reinterpret_cast<INT_PTR>(info.hInstApp);
}

void TMainForm::WMCopyData(HWND sender, const COPYDATASTRUCT& data) {
    // Exactly one message, from the very process that started this one, with its token.
    if (FHandOverToken.empty() || FHandOverTaken || !WindowOfProcess(sender, FParent))
        return;
    THandOver handOver;
    if (!ParseHandOver(data.dwData, data.lpData, data.cbData, handOver) ||
        !TokensEqual(handOver.Token, FHandOverToken))
        return;
    FHandOverTaken = true;
    try {
        std::vector<std::wstring> sources;
        for (const TLinkLine& line : handOver.Lines)
            sources.push_back(line.Source);
        FSources.Assign(std::move(sources));
        ShowSources();
        ChangeFolder(FolderPart(handOver.Lines.front().Link));
        TLinkKind kind = data.dwData == LinkOpShortcuts ? lkShortcut : lkSymbolicLink;
        if (LinksOverSources(handOver.Lines).empty()) {
            for (const TLinkLine& line : handOver.Lines)
                if (DWORD error = CreateLink(kind, line)) {
                    ShowLinkError(error);
                    break;
                }
        }
    } catch (...) {
        Application().ShowException(std::current_exception());
    }
    // Closed once the sender has its answer.
    ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
}
