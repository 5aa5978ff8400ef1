// The main window's link actions and its side of the hand-over to the elevated instance.
#include "Application.h"
#include "CommandLine.h"
#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "DeliveryPlan.h"
#include "Links.h"
#include "MainForm.h"
#include "Paths.h"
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

namespace {

// What stands at a link's place: to tell afterwards whether a link was made there.
struct TLinkPlace {
    bool Exists = false;
    TFileId Id;
    ULONGLONG LastWrite = 0;
};

TLinkPlace PlaceOf(const std::wstring& link) {
    TLinkPlace place;
    place.Exists = EntryExists(link);
    if (place.Exists) {
        FileIdOf(link, false, place.Id);
        place.LastWrite = StampOf(link).LastWrite;
    }
    return place;
}

bool Changed(const TLinkPlace& before, const TLinkPlace& after) {
    return after.Exists &&
           (!before.Exists || !(before.Id == after.Id) || before.LastWrite != after.LastWrite);
}

} // namespace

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
    // A name the system reads as another file would link to, or replace, that other file.
    std::vector<TNameFault> odd(list.size(), nfNone);
    for (size_t i = 0; i < list.size(); ++i)
        if (ShellCannotName(list[i].Source) || ShellCannotName(list[i].Link))
            odd[i] = nfShellName;
    RefuseFaults(odd, IDS_LINK_REFUSED);

    // Questions and the elevated instance's wait let other input in; a list that arrives
    // meanwhile waits until the links are made.
    TBusy busy(FBusy);
    TLinkList approved = list;
    if (!ConfirmOverwrite(approved)) {
        // Cancel: nothing is made and the window stays as it was.
        FBusy = false;
        TakeHeldIntake();
        return;
    }
    std::vector<TLinkPlace> before;
    for (const TLinkLine& line : approved)
        before.push_back(PlaceOf(line.Link));

    // Each row's code: 0 made, else why not; rows left out by the user's answers are done.
    std::vector<DWORD> codes(list.size(), 0);
    std::vector<bool> asked(list.size(), false);
    for (const TLinkLine& line : approved)
        asked[line.Row] = true;
    DWORD keep = kind == lkShortcut ? static_cast<DWORD>(E_ACCESSDENIED)
                                    : static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD);
    TLinkList elevated;
    DWORD stop = 0; // the failure that ended the loop: the lines not yet tried are not made
    for (size_t i = approved.size(); i-- > 0;) {
        const TLinkLine& line = approved[i];
        if (stop) {
            codes[line.Row] = stop;
            continue;
        }
        DWORD error = CreateLink(kind, line);
        if (error == keep)
            elevated.insert(elevated.begin(), line);
        else if (error != 0)
            stop = codes[line.Row] = error;
    }
    if (!elevated.empty()) {
        DWORD code = ERROR_NOT_SUPPORTED;
        bool noAnswer = false;
        if (::IsWindowsVistaOrGreater()) {
            THandOverResult result = SendToElevated(LinkOpOf(kind), elevated);
            code = result.Code;
            noAnswer = result.End == heNoAnswer;
        }
        for (const TLinkLine& line : elevated)
            codes[line.Row] = noAnswer ? ERROR_TIMEOUT : code ? code : ERROR_GEN_FAILURE;
    }
    // What stands at each link's place now decides what was made, whatever the makers said.
    std::vector<std::wstring> failed;
    std::vector<size_t> kept;
    size_t made = 0;
    bool onlyCancelled = true;
    for (size_t i = 0; i < approved.size(); ++i) {
        size_t row = approved[i].Row;
        if (Changed(before[i], PlaceOf(approved[i].Link))) {
            ++made;
            codes[row] = 0;
            continue;
        }
        if (codes[row] == 0)
            codes[row] = ERROR_CANCELLED; // the elevated instance was told No
        onlyCancelled = onlyCancelled && codes[row] == ERROR_CANCELLED;
        kept.push_back(row);
    }
    std::sort(kept.begin(), kept.end());
    for (size_t row : kept)
        failed.push_back(FileNamePart(DisplayPath(list[row].Source)) + L" (" +
                         (codes[row] == ERROR_TIMEOUT ? LinkStr(IDS_ELEVATED_NO_ANSWER)
                                                      : LinkErrorText(codes[row])) +
                         L")");
    if (made > 0)
        SetLastTarget(target);
    FBusy = false;
    bool held = TakeHeldIntake();
    if (kept.empty()) {
        if (!held)
            Close();
        return;
    }
    if (!held)
        KeepRows(kept, names);
    std::wstring text = Format(LinkStr(IDS_LINK_PARTIAL).c_str(), static_cast<int>(list.size()),
                               static_cast<int>(made),
                               ListForMessage(failed, KListedRows, LinkStr(IDS_MORE_ROWS)).c_str());
    if (onlyCancelled)
        throw EVesmoNotice(text);
    throw EVesmoError(text);
}

bool TMainForm::ConfirmOverwrite(TLinkList& list) {
    std::wstring caption = Application().Title();
    return ConfirmOverwriteLines(list, [&](const std::wstring& link, bool several) {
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
    if (!FElevatedParameters.empty())
        parameters = FElevatedParameters + L" " + parameters;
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

// The links of a request, in order, under the same rules as the first instance's, applied here
// again: a list that breaks them is refused whole; an existing entry that is not a link of the
// kind is never replaced; an existing link only after this instance's own Yes. The first failure
// stops them and is the answer; a link declined here answers ERROR_CANCELLED.
DWORD MakeHandedOverLinks(const THandOver& request, HWND owner) {
    std::vector<std::wstring> links;
    for (const TLinkLine& line : request.Lines) {
        links.push_back(line.Link);
        if (ShellCannotName(line.Source) || ShellCannotName(line.Link))
            return ERROR_INVALID_NAME;
    }
    for (TNameFault fault : CheckNames(links, links, true))
        if (fault != nfNone)
            return ERROR_INVALID_DATA;
    if (!LinksOverSources(request.Lines).empty())
        return ERROR_INVALID_DATA;
    TLinkKind kind = request.Op == LinkOpShortcuts ? lkShortcut : lkSymbolicLink;
    DWORD declined = 0;
    for (const TLinkLine& line : request.Lines) {
        // The link makers raise for a folder that is not there: it is this answer's code.
        if (!StampOf(LinkFolder(line.Link)).Folder)
            return ERROR_PATH_NOT_FOUND;
        if (EntryExists(line.Link)) {
            if (!IsLinkOfKind(kind, line.Link))
                return ERROR_FILE_EXISTS;
            // Esc, a closed or a failed box: anything but Yes keeps the old link.
            if (::MessageBoxW(owner, OverwriteQuestion(line.Link).c_str(),
                              Application().Title().c_str(),
                              MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND) != IDYES) {
                declined = ERROR_CANCELLED;
                continue;
            }
        }
        try {
            if (DWORD error = CreateLink(kind, line))
                return error;
        } catch (...) {
            return ERROR_GEN_FAILURE;
        }
    }
    return declined;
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
        WriteHandOverAnswer(pipe.Get(), MakeHandedOverLinks(request, Handle()), KElevatedReadMs);
    }
    // A list from anyone else, or none: nothing is made, and this instance ends.
    Close();
}
