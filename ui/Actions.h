// Actions: a command with its caption, hint, shortcut, image and state, executed by tool bar
// buttons, shortcuts or code, and updated at every idle moment. One handler may serve several
// actions and tell them apart by the sender or its Tag.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A key with modifiers; Key 0 is no shortcut.
struct TShortCut {
    enum : BYTE { scShift = 1, scCtrl = 2, scAlt = 4 };
    WORD Key = 0;
    BYTE Modifiers = 0;
    bool operator==(const TShortCut&) const = default;
};
inline TShortCut CtrlKey(WORD key) {
    return {key, TShortCut::scCtrl};
}
// The key with the modifier keys held down now.
TShortCut ShortCutFromKey(WORD key);
// The shortcut as menus show it: "Ctrl+D", "Ctrl+Shift+F5"; "" for none.
std::wstring ShortCutText(TShortCut shortCut);

class TActionList;

class TAction {
  public:
    using THandler = std::function<void(TAction& sender)>;

    struct TArgs {
        std::wstring Caption;
        std::wstring Hint; // "short|long": the short part is the tool tip
        TShortCut ShortCut;
        int ImageIndex = -1;
        bool Enabled = true;
        bool Visible = true;
        bool Checked = false;
        bool AutoCheck = false; // executing checks it (within its group)
        int GroupIndex = 0;     // > 0: at most one checked action per group, like radio items
        INT_PTR Tag = 0;
        THandler OnExecute;
        THandler OnUpdate;
    };

    TAction(TActionList& list, TArgs args);
    TAction(const TAction&) = delete;
    TAction& operator=(const TAction&) = delete;

    const std::wstring& Caption() const { return FArgs.Caption; }
    const std::wstring& Hint() const { return FArgs.Hint; }
    // The part of the hint before "|".
    std::wstring ShortHint() const;
    TShortCut ShortCut() const { return FArgs.ShortCut; }
    // The shortcut reaches this action: it has one, and no action before it in its list
    // declares the same.
    bool OwnsShortCut() const;
    int ImageIndex() const { return FArgs.ImageIndex; }
    int GroupIndex() const { return FArgs.GroupIndex; }
    INT_PTR Tag() const { return FArgs.Tag; }
    bool Enabled() const { return FArgs.Enabled; }
    bool Visible() const { return FArgs.Visible; }
    bool Checked() const { return FArgs.Checked; }
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    // Checking an action of a group unchecks the others of its group.
    void SetChecked(bool checked);
    void SetCaption(std::wstring caption);
    void SetTag(INT_PTR tag) { FArgs.Tag = tag; }

    // Runs OnExecute when enabled (checking the action first when AutoCheck); true when run.
    bool Execute();
    // Runs OnUpdate, if any.
    void Update();

    // Called after any state change (for controls that show the action); gives an id for
    // Unsubscribe.
    int Subscribe(std::function<void()> listener);
    void Unsubscribe(int id);

  private:
    void Changed();
    TActionList& FList;
    TArgs FArgs;
    std::vector<std::pair<int, std::function<void()>>> FListeners;
    int FNextListener = 1;
};

// The actions of one form. Registered with the application for idle updates, and for
// shortcuts while a window of the owner form has the keyboard.
class TActionList {
  public:
    explicit TActionList(HWND ownerForm);
    ~TActionList();
    TActionList(const TActionList&) = delete;
    TActionList& operator=(const TActionList&) = delete;

    TAction& Add(TAction::TArgs args);
    HWND OwnerWindow() const { return FOwner; }
    const std::vector<std::unique_ptr<TAction>>& Actions() const { return FActions; }

    void UpdateActions();
    // The first action of the list that declares the shortcut; nullptr for none.
    TAction* FindShortCut(TShortCut shortCut) const;
    // Executes the first action declaring this shortcut when it is enabled and visible; true
    // when it ran. A later action with the same shortcut never runs by it.
    bool HandleShortCut(TShortCut shortCut);

  private:
    friend class TAction;
    HWND FOwner;
    std::vector<std::unique_ptr<TAction>> FActions;
};
