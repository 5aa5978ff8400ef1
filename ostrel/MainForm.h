// Ostrel's window: a program or document, parameters, a directory and a window state, started
// through the shell normally or as administrator, with a remembered history of each box.
#pragma once

#include "Actions.h"
#include "AfCombo.h"
#include "Button.h"
#include "ComboBox.h"
#include "Form.h"
#include "Label.h"
#include "Panel.h"
#include "RefCtrls.h"

#include <memory>
#include <string>
#include <vector>

class TMainForm : public TForm {
  public:
    struct TArgs {
        std::wstring SettingsFile;        // Ostrel.ini
        std::vector<std::wstring> Params; // the command line's paths
    };
    explicit TMainForm(TArgs args);
    ~TMainForm() override;

    // Sorts a path into the File box (an extension listed in PATHEXT) or the Parameters box,
    // and moves the keyboard there.
    void AssignPath(const std::wstring& path);
    // AssignPath with a shortcut replaced by its target.
    void TakePath(const std::wstring& path);
    // Closes a box's open suggestion list; true when one was open.
    bool CloseSuggestDropDown();
    bool Modified() const { return FModified; }

    // Components, named as in the form's design.
    std::unique_ptr<TActionList> ActionList;
    TAction* OpenAct = nullptr;
    TAction* RunAsAct = nullptr;
    TAction* CancelAct = nullptr;
    std::unique_ptr<TPanel> InfoPanel;
    std::unique_ptr<TLabel> FileLbl;
    std::unique_ptr<TComboBoxAf> FileEdt;
    std::unique_ptr<TRefFileButton> FileBtn;
    std::unique_ptr<TLabel> ParametersLbl;
    std::unique_ptr<TComboBoxAf> ParametersEdt;
    std::unique_ptr<TRefFileButton> ParametersBtn;
    std::unique_ptr<TLabel> DirectoryLbl;
    std::unique_ptr<TComboBoxAf> DirectoryEdt;
    std::unique_ptr<TRefDirectoryButton> DirectoryBtn;
    std::unique_ptr<TLabel> ShowLbl;
    std::unique_ptr<TComboBox> ShowCbx;
    std::unique_ptr<TButton> RunAsButton;
    std::unique_ptr<TButton> OpenButton;
    std::unique_ptr<TButton> CancelButton;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    void FormDestroy() override;
    void WMDropFiles(const std::vector<std::wstring>& paths) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FitCaptions();
    int BoxColumn(const TWindow& panel, const std::vector<std::wstring>& captions) const;
    void LoadHistory();
    void SaveHistory();
    void CommandLineIdle();
    void ExecuteActsExecute(TAction& sender);
    void ExecuteActsUpdate(TAction& sender);
    void CancelActExecute(TAction& sender);
    void FileBtnExecute(TRefFileButton& sender);
    void ParametersBtnExecute(TRefFileButton& sender);
    void DirectoryBtnExecute(TRefDirectoryButton& sender);
    std::unique_ptr<TButton> ActionButton(TAction& action, TButton::TArgs args);

    TArgs FArgs;
    bool FModified = false;
    std::unique_ptr<TControl> FBevel; // the panel's bottom edge
    int FCommandLineIdle = 0;         // its idle handler until it ran
};
