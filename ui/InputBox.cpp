#include "InputBox.h"

#include "Application.h"
#include "Button.h"
#include "Errors.h"
#include "Form.h"
#include "Label.h"
#include "UiStrings.h"

#include <commctrl.h>

#include <memory>
#include <utility>

namespace {

// The owner is disabled while the box is up and enabled again on every way out. As a modal
// dialog ends, it is on again before the box goes and takes the activation back: a box
// destroyed while its owner is still off would leave the activation to some other program.
class TDisabledOwner {
  public:
    explicit TDisabledOwner(HWND owner) : FOwner(owner) {
        if (FOwner && ::IsWindowEnabled(FOwner))
            ::EnableWindow(FOwner, FALSE);
        else
            FOwner = nullptr;
    }
    ~TDisabledOwner() { Release(nullptr); }
    TDisabledOwner(const TDisabledOwner&) = delete;
    TDisabledOwner& operator=(const TDisabledOwner&) = delete;

    // Enables the owner; when `box` is the active window, hides it and activates the owner.
    void Release(HWND box) {
        if (!FOwner)
            return;
        HWND owner = std::exchange(FOwner, nullptr);
        ::EnableWindow(owner, TRUE);
        if (box && ::GetActiveWindow() == box) {
            ::SetWindowPos(box, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                               SWP_HIDEWINDOW);
            ::SetForegroundWindow(owner);
        }
    }

  private:
    HWND FOwner;
};

class TLineEdit : public TControl {
  public:
    TLineEdit(TWindow& parent, const std::wstring& text, const RECT& bounds) {
        TCreateParams params;
        params.Caption = text;
        params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
        params.ExStyle = WS_EX_CLIENTEDGE;
        params.Left = bounds.left, params.Top = bounds.top;
        params.Width = bounds.right - bounds.left, params.Height = bounds.bottom - bounds.top;
        params.Parent = parent.Handle();
        params.Menu = NextId();
        CreateSubclassed(WC_EDITW, params);
    }
};

class TInputBoxForm : public TForm {
  public:
    explicit TInputBoxForm(const TInputBoxArgs& args)
        : TForm({.Caption = args.Caption,
                 .ClientWidth = 300,
                 .ClientHeight = 97,
                 .FixedBorder = true,
                 .MinimizeBox = false,
                 .MaximizeBox = false,
                 .ClassName = L"TInputBox"}),
          FInput(args) {}

    std::optional<std::wstring> Result;
    TLineEdit& Edit() const { return *FEdit; }
    // The owner the box hands back to when it closes.
    TDisabledOwner* Owner = nullptr;

  protected:
    void CreateControls() override {
        FPrompt = std::make_unique<TLabel>(
            *this, TLabel::TArgs{.Caption = FInput.Prompt, .Left = 8, .Top = 8, .Width = 284});
        FEdit = std::make_unique<TLineEdit>(*this, FInput.Text, RECT{8, 26, 292, 47});
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        FOk =
            std::make_unique<TButton>(*this, TButton::TArgs{.Caption = LoadStr(instance, IDS_UI_OK),
                                                            .Left = 136,
                                                            .Top = 62,
                                                            .Default = true,
                                                            .OnClick = [this](TButton&) {
                                                                Result = FEdit->Text();
                                                                Close();
                                                            }});
        FCancel = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = LoadStr(instance, IDS_UI_CANCEL),
                                  .Left = 217,
                                  .Top = 62,
                                  .Cancel = true,
                                  .OnClick = [this](TButton&) { Close(); }});
    }

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
            return result;
        if (message == WM_CLOSE && Owner)
            Owner->Release(Handle());
        return TForm::WndProc(message, wParam, lParam);
    }

  private:
    TInputBoxArgs FInput;
    std::unique_ptr<TLabel> FPrompt;
    std::unique_ptr<TLineEdit> FEdit;
    std::unique_ptr<TButton> FOk, FCancel;
};

} // namespace

std::optional<std::wstring> InputBox(const TInputBoxArgs& args) {
    HWND owner = ::GetActiveWindow();
    if (owner && !::IsWindowVisible(owner))
        owner = nullptr;
    TInputBoxForm box(args);
    box.Create();
    if (owner) {
        ::SetWindowLongPtrW(box.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        // Centred over its owner rather than the screen.
        RECT ownerRect{}, boxRect{};
        ::GetWindowRect(owner, &ownerRect);
        ::GetWindowRect(box.Handle(), &boxRect);
        int width = boxRect.right - boxRect.left, height = boxRect.bottom - boxRect.top;
        ::SetWindowPos(box.Handle(), nullptr,
                       ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2,
                       ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The owner's control that had the keyboard gets it back.
    std::optional<TFocusKeeper> focus;
    if (auto* form = dynamic_cast<TForm*>(TWindow::FromHandle(owner)))
        focus.emplace(*form);
    {
        TDisabledOwner disabled(owner);
        box.Owner = &disabled;
        box.Show();
        ::SetFocus(box.Edit().Handle());
        ::SendMessageW(box.Edit().Handle(), EM_SETSEL, 0, -1);
        // A program that ends meanwhile ends the box too (a termination before it is old news).
        bool terminated = Application().Terminated();
        Application().RunUntil(
            [&] { return box.Closed() || (Application().Terminated() && !terminated); }, INFINITE);
        box.Owner = nullptr;
    }
    return box.Result;
}
