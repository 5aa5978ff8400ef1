// The replace dialog: a modeless window over the folder tree that finds a text in the names,
// replaces it or numbers the names. It drives the main window through the events below, which
// the main window wires to its FindFile, ReplaceFile, ReplaceAllFile and FindStop.
#pragma once

#include "Button.h"
#include "CheckBox.h"
#include "Form.h"
#include "Label.h"
#include "NumEdits.h"
#include "Panel.h"
#include "RadioGroup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TReplaceDialog : public TForm {
  public:
    // A radio button that tells its owner when it is clicked.
    class TRadio : public TControl {
      public:
        struct TArgs {
            std::wstring Caption;
            int Left = 0, Top = 0, Width = 61, Height = 17;
            bool Checked = false;
            bool FirstOfGroup = false;
            std::function<void(TRadio& sender)> OnClick;
        };
        TRadio(TWindow& parent, TArgs args);
        bool Checked() const;
        void SetChecked(bool checked);

      protected:
        bool HandleCommand(WORD code, WORD id) override;

      private:
        std::function<void(TRadio&)> FOnClick;
    };

    // A drop-down list of fixed items.
    class TCombo : public TControl {
      public:
        struct TArgs {
            std::vector<std::wstring> Items;
            int Left = 0, Top = 0, Width = 48, Height = 21;
            int ItemIndex = -1;
        };
        TCombo(TWindow& parent, TArgs args);
        int ItemIndex() const;
        void SetItemIndex(int index);

      protected:
        // A form's move to another DPI sizes the window by the field alone.
        void DpiChanged(UINT oldDpi, UINT newDpi) override;

      private:
        int FWindowHeight; // design units, the open list included
    };

    // Whether the regular-expression engine can be used (its check box is enabled only then).
    explicit TReplaceDialog(bool regexpUsable);

    // Shows the dialog without making it modal.
    void ShowModeless();
    // The dialog's top edge is put level with this window's top edge whenever it is shown.
    void SetPlaceOver(HWND window) { FPlaceOver = window; }

    // The next sequence number text; advances the order by one.
    std::wstring Serial();
    bool ReplaceMode() const { return ReplaceRdo->Checked(); }
    int Direction() const { return DirectionGrp->ItemIndex(); }

    std::function<void()> OnFind, OnReplace, OnReplaceAll, OnStop;

    std::unique_ptr<TLabel> FindLbl;
    std::unique_ptr<TCustomNumEdit> FindEdt;
    std::unique_ptr<TPanel> ModePanel;
    std::unique_ptr<TRadio> ReplaceRdo;
    std::unique_ptr<TCustomNumEdit> ReplaceEdt;
    std::unique_ptr<TRadio> SequenceRdo;
    std::unique_ptr<TCombo> PositionCbx;
    std::unique_ptr<TLabel> OrderLbl;
    std::unique_ptr<TNumericEdit> OrderEdt;
    std::unique_ptr<TLabel> LengthLbl;
    std::unique_ptr<TNumericEdit> LengthEdt;
    std::unique_ptr<TCheckBox> WholeWordChk;
    std::unique_ptr<TCheckBox> MatchCaseChk;
    std::unique_ptr<TCheckBox> UsesRegexpChk;
    std::unique_ptr<TRadioGroup> DirectionGrp;
    std::unique_ptr<TButton> FindButton;
    std::unique_ptr<TButton> ReplaceButton;
    std::unique_ptr<TButton> ReplaceAllButton;
    std::unique_ptr<TButton> CancelButton;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FormShow();
    void EdtsChange();
    void ModeRdoClick(TRadio& sender);
    void UpdateButtons();
    void PlaceOverTree();

    bool FRegexpUsable;
    HWND FPlaceOver = nullptr;
};

// A string of the running program's resources.
std::wstring ReplaceStr(unsigned id);
