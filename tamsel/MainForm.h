// Tamsel's window: the pickers, attribute boxes and switches that say what to change, and the
// list of items with their first-read values. Every change is computed from those values, and
// Cancel puts them back.
#pragma once

#include "AfViews.h"
#include "FileRows.h"

#include "Button.h"
#include "CheckBox.h"
#include "DateTimePicker.h"
#include "DdeServer.h"
#include "Form.h"
#include "Label.h"
#include "Panel.h"
#include "StatusBar.h"
#include "TabControl.h"
#include "ToggleSwitch.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A control of a page that is made at its first need: reaching the control makes the page.
template <typename T> class TPageControl {
  public:
    explicit TPageControl(TTabPage*& page) : FPage(page) {}
    TPageControl& operator=(std::unique_ptr<T> control) {
        FControl = std::move(control);
        return *this;
    }
    T* get() {
        if (!FControl && FPage)
            FPage->Make();
        return FControl.get();
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    // The control when its page is made, without making it.
    const T* IfMade() const { return FControl.get(); }

  private:
    TTabPage*& FPage;
    std::unique_ptr<T> FControl;
};

class TMainForm : public TForm {
    // First: the rows outlive the list that points at them.
    TFileRows FRows;
    std::vector<std::wstring> FParamPaths;
    std::map<std::wstring, TWindow*> FComponents;
    // Long work runs one at a time; hand-overs that arrive meanwhile wait their turn, and a
    // close waits for the items in hand.
    bool FWorking = false;
    bool FCloseRequested = false;
    std::deque<std::vector<std::wstring>> FPendingHandOvers;
    // The attributes the switches show (of the selected row, or none), for a page made later.
    WORD FShownAttributes = 0;

  public:
    // The paths of the command line, applied when the window is created.
    explicit TMainForm(std::vector<std::wstring> paramPaths = {});
    ~TMainForm() override;

    // Finds or adds the item's row and applies the window's settings to the item.
    void ApplyToFile(const std::wstring& path);
    // Writes the row's first-read attributes and times back to the item.
    void RestoreFile(const std::wstring& path);
    // Reads the item and appends its row; nullptr when it cannot be read.
    TFileRow* AddFileRow(const std::wstring& path);
    // Fills the pickers and switches from a row's first-read values, or with now and off.
    void ShowRowSettings(const TFileRow* row);
    // What the pickers, boxes and switches ask for now.
    TApplySettings ReadSettings() const;

    // The row of a path (case-blind), or nullptr.
    TFileRow* FindRow(const std::wstring& path) const { return FRows.Find(path); }
    TFileRow* RowAt(int index) const;
    // A control by its name ("ReadonlyTgl"), or nullptr; a control of the attribute page makes
    // the page.
    TWindow* FindComponent(const std::wstring& name);

    std::unique_ptr<TPanel> SettingPanel;
    std::unique_ptr<TTabControl> PropertyPage;
    TTabPage* DateTimeTab = nullptr;
    TTabPage* AttributeTab = nullptr;
    std::unique_ptr<TLabel> CreationLbl, ModifyLbl, AccessLbl;
    std::unique_ptr<TDateTimePicker> CreationDatePic, CreationTimePic;
    std::unique_ptr<TDateTimePicker> ModifyDatePic, ModifyTimePic;
    std::unique_ptr<TDateTimePicker> AccessDatePic, AccessTimePic;
    // The attribute page's, made when the page is first shown or one of them first reached.
    TPageControl<TCheckBox> ReadonlyChk{AttributeTab}, HiddenChk{AttributeTab},
        SystemChk{AttributeTab}, ArchiveChk{AttributeTab};
    TPageControl<TToggleSwitch> ReadonlyTgl{AttributeTab}, HiddenTgl{AttributeTab},
        SystemTgl{AttributeTab}, ArchiveTgl{AttributeTab};
    TPageControl<TCheckBox> ZoneChk{AttributeTab};
    std::unique_ptr<TButton> OKButton, CancelButton, ApplyButton;
    std::unique_ptr<TListViewAf> ResultView;
    // Progress of long work (done / total), then the number of rows.
    std::unique_ptr<TStatusBar> StatusBar;
    std::unique_ptr<TDdeServerConv> DdeServerConv;
    // How often long work shows its count and lets the window answer, in milliseconds.
    DWORD ProgressInterval = 200;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    void WMDropFiles(const std::vector<std::wstring>& paths) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void ResultViewSelectItem();
    void ResultViewDeletion(LPARAM data);
    void AttribChksClick(TCheckBox& sender);
    void ApplyButtonClick();
    void OKButtonClick();
    void CancelButtonClick();
    void DdeServerConvExecuteMacro(const TStringList& lines);

    void ApplyToFile(const std::wstring& path, const TApplySettings& settings);
    // Empties the list and applies the settings to each path, in order; waits its turn while
    // other work runs.
    void TakeOver(const std::vector<std::wstring>& paths);
    void RunHandOver(const std::vector<std::wstring>& paths);
    void RunPendingHandOvers();
    // Applies to (or restores) every row, first to last.
    void ApplyToRows(bool restore);
    // Counts the items of long work in the status bar and, every few moments, lets the window
    // paint and answer.
    class TProgress {
      public:
        TProgress(TMainForm& form, size_t total, int stepsPerItem);
        void Tick(); // one item at one step
        void Skip(size_t steps);
        // False once the window is to close: no further group is started.
        bool KeepGoing();

      private:
        void Show();
        void Pump();
        TMainForm& FForm;
        size_t FTotal, FStepsPerItem;
        size_t FSteps = 0;
        DWORD FLastShown;
    };
    void ApplyInGroups(const std::vector<std::wstring>& paths, const std::vector<TFileRow*>& rows,
                       bool restore, const TApplySettings& settings, TProgress& progress);
    void ShowRowCount();
    class TWorkScope;
    void Arrange(int width, int height);
    void CreateAttributeControls(TTabPage& page);
    void FitCaptions();
    void FitAttributeCaptions();
    void FitDateColumns();
    void Register(const wchar_t* name, TWindow& control) { FComponents[name] = &control; }
    std::wstring NameOf(const TWindow& control) const;
};
