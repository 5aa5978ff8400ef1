// The main window's link actions and its side of the hand-over to the elevated instance.
#include "Application.h"
#include "CommandLine.h"
#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "Links.h"
#include "MainForm.h"
#include "WndInfo.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>
#include <versionhelpers.h>

#include <algorithm>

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
    if (!TargetReady())
        return;
    std::wstring target = FolderView->Path();
    std::vector<std::wstring> names = GridNames();
    std::vector<std::wstring> sources(FSources.Items().begin(),
                                      FSources.Items().begin() + names.size());
    TLinkList list = BuildLinkList(kind, sources, names, target);
    std::vector<std::wstring> links;
    for (const TLinkLine& line : list)
        links.push_back(line.Link);
    RefuseFaults(CheckNames(names, links, IsFileSystemFolder(target)), IDS_LINK_REFUSED);
    // A link in place of a source would destroy the very file it points to.
    std::vector<std::wstring> refused = LinksOverSources(list);
    if (!refused.empty()) {
        std::wstring text = ListForMessage(refused, KListedRows, LinkStr(IDS_MORE_ROWS));
        throw EVesmoError(Format(LinkStr(IDS_LINK_OWN_SOURCE).c_str(), text.c_str()));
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
        THandOverResult result = SendToElevated(LinkOpOf(kind), list);
        error = result.Code;
        noAnswer = result.End == heNoAnswer;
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

THandOverResult TMainForm::SendToElevated(ULONG_PTR op, const TLinkList& list) {
    std::wstring program = FElevatedProgram.empty() ? ModuleFileName() : FElevatedProgram;
    THandOverServer pipe;
    std::wstring parameters = HandOverArgument(pipe.Key());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        DWORD error = ::GetLastError();
        return {heNotStarted, error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE)};
    }
    TUniqueHandleH process(info.hProcess);
    if (!process)
        return {};
    Application().SetShowMainForm(false);
    ::ShowWindow(Handle(), SW_HIDE);
    // The elevated instance may take a while over many links; it is given time for each.
    DWORD answerMs =
        FElevatedWaitMs + 100 * static_cast<DWORD>(std::min<size_t>(list.size(), 1u << 20));
    FHandingOver = true;
    THandOverResult result = pipe.Exchange(process.Get(), op, list, FElevatedWaitMs, answerMs,
                                           [] { Application().ProcessMessages(); });
    FHandingOver = false;
    return result;
}

namespace {

// The links of a request, in order; the first failure stops them and is the answer.
DWORD MakeHandedOverLinks(const THandOver& request) {
    if (!LinksOverSources(request.Lines).empty())
        return ERROR_INVALID_DATA;
    TLinkKind kind = request.Op == LinkOpShortcuts ? lkShortcut : lkSymbolicLink;
    for (const TLinkLine& line : request.Lines) {
        // The link makers raise for a folder that is not there: it is this answer's code.
        if (!StampOf(LinkFolder(line.Link)).Folder)
            return ERROR_PATH_NOT_FOUND;
        try {
            if (DWORD error = CreateLink(kind, line))
                return error;
        } catch (...) {
            return ERROR_GEN_FAILURE;
        }
    }
    return 0;
}

const DWORD KElevatedConnectMs = 10000;
const DWORD KElevatedReadMs = 30000;

} // namespace

void TMainForm::TakeHandOver() {
    TFileHandle pipe = ConnectToHandOver(FHandOverKey, FParent, KElevatedConnectMs);
    THandOver request;
    if (pipe && ReadHandOver(pipe.Get(), KElevatedReadMs, request)) {
        // Shown while the links are made; what the window shows cannot fail the work.
        try {
            std::vector<std::wstring> sources;
            for (const TLinkLine& line : request.Lines)
                sources.push_back(line.Source);
            FSources.Assign(std::move(sources));
            ShowSources();
            ChangeFolder(FolderPart(request.Lines.front().Link));
        } catch (...) {
        }
        WriteHandOverAnswer(pipe.Get(), MakeHandedOverLinks(request), KElevatedReadMs);
    }
    // A list from anyone else, or none: nothing is made, and this instance ends.
    Close();
}
