#include "MainForm.h"

#include "Application.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Launch.h"
#include "Resource.h"

namespace {

const UINT_PTR KWatchTimer = 1;

std::wstring Str(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

} // namespace

TMainForm::TMainForm(std::vector<std::wstring> params, std::wstring selfPath)
    : TForm({.Caption = Str(IDS_CAPTION),
             .ClientWidth = 384,
             .ClientHeight = 261,
             .AcceptFiles = true,
             .EscapeCloses = true}),
      FParams(std::move(params)),
      FSelfPath(selfPath.empty() ? ModuleFileName() : std::move(selfPath)) {}

TMainForm::~TMainForm() {
    for (int id : FIdleIds)
        Application().RemoveIdleHandler(id);
}

void TMainForm::AddOneShot(std::function<void()> handler) {
    FIdleIds.push_back(Application().AddOneShotIdleHandler(std::move(handler)));
}

void TMainForm::CreateControls() {
    // Only the empty window is ever seen; a start with a path stays invisible.
    if (!FParams.empty())
        return;
    HintLbl = std::make_unique<TLabel>(
        *this, TLabel::TArgs{.Caption = Str(IDS_DROP_HINT), .Width = 300, .AutoSize = true});
}

void TMainForm::CentreHint() {
    if (!HintLbl)
        return;
    RECT client = ClientRect(), hint = HintLbl->Bounds();
    int width = hint.right - hint.left, height = hint.bottom - hint.top;
    HintLbl->MoveTo((client.right - width) / 2, (client.bottom - height) / 2);
}

void TMainForm::FormCreate() {
    CentreHint();
    if (FParams.empty())
        return;
    // Relative paths are made full here, against the folder the program started in: the shell
    // parses only full ones, and a new instance may start elsewhere.
    for (std::wstring& param : FParams)
        param = FullPathOf(param);
    ShowLinkProperties(FParams[0]);
    for (size_t i = 1; i < FParams.size(); ++i)
        StartNewInstance(FParams[i]);
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    if (paths.empty())
        return;
    ShowLinkProperties(paths[0]);
    for (size_t i = 1; i < paths.size(); ++i)
        StartNewInstance(paths[i]);
}

void TMainForm::ShowLinkProperties(const std::wstring& path) {
    Application().SetShowMainForm(false);
    SetVisible(false);
    try {
        std::wstring missing;
        std::wstring target = PropertiesTarget(path, &missing);
        // As the system says of a broken shortcut, before its own properties come.
        if (!missing.empty())
            MessageDlg(Format(Str(IDS_TARGET_MISSING).c_str(), missing.c_str()),
                       MB_OK | MB_ICONWARNING);
        // For an item that exists a refusal is met by the fallback, so the shell keeps quiet.
        bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (ShowPropertiesVerb(Handle(), target, !exists)) {
            if (WaitForPropertiesWindow(KPropertiesWaitMs))
                WatchPropertiesWindow();
            else
                CloseIdle();
        } else if (exists) {
            // Some shells refuse the verb; the item's own menu still offers it. Its sheet may
            // be modal: run it once this start-up (and the start of further instances) is over.
            AddOneShot([this, target] { ShowPropertiesByMenuIdle(target); });
        } else {
            CloseIdle();
        }
    } catch (...) {
        CloseIdle();
        throw;
    }
}

void TMainForm::ShowPropertiesByMenuIdle(const std::wstring& target) {
    bool modalShown = false;
    HRESULT result = ShowPropertiesByMenu(Handle(), target, modalShown);
    if (SUCCEEDED(result) && PropertiesWindowOpen())
        WatchPropertiesWindow();
    else if (SUCCEEDED(result) && !modalShown && WaitForPropertiesWindow(KPropertiesWaitMs))
        WatchPropertiesWindow();
    else
        Close();
}

void TMainForm::StartNewInstance(const std::wstring& path) {
    ::ShellExecuteW(Handle(), L"open", FSelfPath.c_str(), QuoteArgument(path).c_str(), L"",
                    SW_SHOWNORMAL);
}

void TMainForm::WatchPropertiesWindow() {
    ::SetTimer(Handle(), KWatchTimer, KPropertiesCheckMs, nullptr);
}

void TMainForm::CloseIdle() {
    AddOneShot([this] { Close(); });
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE)
        CentreHint();
    if (message == WM_TIMER && wParam == KWatchTimer) {
        if (!PropertiesWindowOpen()) {
            ::KillTimer(Handle(), KWatchTimer);
            Close();
        }
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}
