// Cobbet's window: takes paths from its command line, from drops and over DDE, and puts their
// names or their files' contents on the clipboard.
#pragma once

#include "Actions.h"
#include "CheckBox.h"
#include "DdeServer.h"
#include "Form.h"
#include "ImageList.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "StatusBar.h"
#include "StringList.h"
#include "ToolBar.h"

#include <memory>
#include <string>
#include <vector>

class TMainForm : public TForm {
  public:
    // `dde`: the program's DDE server, or nullptr; `params`: the command-line arguments after
    // the program name.
    TMainForm(TDdeServer* dde, std::vector<std::wstring> params);

    void ShowItemCount();
    void CopyNames();
    void CopyContents();

    const TStringList& Sources() const { return FSources; }

    // Components, named as in the form's design.
    std::unique_ptr<TImageList> ActionImages;
    std::unique_ptr<TActionList> ActionManager;
    TAction* CopyAct = nullptr;
    TAction* NamesAct = nullptr;
    TAction* LinesAct = nullptr;
    std::unique_ptr<TToolBar> ActionToolBar;
    std::unique_ptr<TPageControl> OptionPage;
    TTabSheet* NamesTab = nullptr;
    TTabSheet* LinesTab = nullptr;
    std::unique_ptr<TCheckBox> NameOnlyChk;
    std::unique_ptr<TCheckBox> ExcludeExtChk;
    std::unique_ptr<TCheckBox> ShortNameChk;
    std::unique_ptr<TRadioGroup> SeparatorGrp;
    // Made when its page is first shown (nullptr until then).
    std::unique_ptr<TRadioGroup> InsertNameGrp;
    std::unique_ptr<TStatusBar> StatusBar;
    std::unique_ptr<TDdeServerConv> DdeServerConv;
    // How often a long copy shows its progress and lets the window answer, in milliseconds.
    DWORD ProgressInterval = 200;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    void FormDestroy() override;
    void WMDropFiles(const std::vector<std::wstring>& paths) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class TCopyWork;
    void DdeServerConvExecuteMacro(TDdeServerConv& sender, const TStringList& lines);
    void CopyActExecute(TAction& sender);
    void CopyActUpdate(TAction& sender);
    void NamesActExecute(TAction& sender);
    void LinesActExecute(TAction& sender);
    void MakeLinesPage();

    TDdeServer* FDde;
    std::vector<std::wstring> FParams;
    TStringList FSources;
    // A contents copy runs; a close asked for meanwhile stops it, leaving the clipboard as it
    // was, and closes the window then.
    bool FCopying = false;
    bool FCloseRequested = false;
};
