// Pimbrel's window: invisible while it shows the properties of the path it was given (a
// shortcut's target file in place of the shortcut), and ends once the sheet is closed. Without a
// path it is an empty window that says to drop a shortcut on it and takes a dropped file (Escape
// closes it); every further path goes to a new instance of the program. A shortcut whose target
// is gone is said so first.
#pragma once

#include "Form.h"
#include "Handles.h"
#include "Label.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMainForm : public TForm {
  public:
    // `params`: the command-line arguments after the program name. `selfPath`: the program that
    // new instances run; this program's own by default.
    explicit TMainForm(std::vector<std::wstring> params, std::wstring selfPath = {});
    ~TMainForm() override;

    void ShowLinkProperties(const std::wstring& path);
    void StartNewInstance(const std::wstring& path);
    // Looks for an open sheet of this process on a timer; closes the window when none is left.
    void WatchPropertiesWindow();

    // The one line of the empty window (none with a path).
    std::unique_ptr<TLabel> HintLbl;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    void WMDropFiles(const std::vector<std::wstring>& paths) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void ShowPropertiesByMenuIdle(const std::wstring& target);
    void CloseIdle();
    void CentreHint();
    void AddOneShot(std::function<void()> handler);

    TComInit FComInit;
    std::vector<std::wstring> FParams;
    std::wstring FSelfPath;
    // Idle work still pending when the form goes must not run on a dead object.
    std::vector<int> FIdleIds;
};
