// An editable combo box that keeps a most-recent-first history in its list and attaches the
// shell's auto-complete to its edit field, and the suggestion sources it uses.
//
// The shell objects exist while the window exists; settings made before are applied when it is
// made. On Windows the auto-complete object reads its source on a thread of its own, so the
// sources here read the items through a lock.
#pragma once

#include "ComboBox.h"
#include "Handles.h"

#include <objidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Each member's value is the shell's ACO_ flag; a set of options is their sum.
enum TAutoCompleteOption : unsigned {
    acoAutoSuggest = 1,
    acoAutoAppend = 2,
    acoSearch = 4,
    acoFilterPrefixes = 8,
    acoUseTab = 16,
    acoUpDownKeyDropsList = 32,
    acoRtlReading = 64,
};
using TAutoCompleteOptions = unsigned;

enum TAutoCompleteSource { acsHistory, acsISF, acsMRU, acsStrings };

// Each member's value is the shell's ACLO_ flag; a set of options is their sum.
enum TACListOption : unsigned {
    acloCurrentDir = 1,
    acloMycomputer = 2,
    acloDesktop = 4,
    acloFavorites = 8,
    acloFileSysOnly = 16,
    acloFileSysDirs = 32,
    acloVirtualNamespace = 64,
};
using TACListOptions = unsigned;

// A list of strings that one thread changes and others read.
class TSharedStrings {
  public:
    int Count() const;
    // False when the index is out of range.
    bool Get(int index, std::wstring& text) const;
    std::vector<std::wstring> Snapshot() const;
    void Insert(int index, std::wstring text);
    void Erase(int index);
    void Clear();

  private:
    mutable std::mutex FLock;
    std::vector<std::wstring> FItems;
};

// IEnumString over a live list: later changes of the list show in later calls.
class TStringsEnumerator final : public IEnumString {
  public:
    explicit TStringsEnumerator(std::shared_ptr<const TSharedStrings> items, int currentIndex = 0)
        : FItems(std::move(items)), FCurrentIndex(currentIndex) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) override;
    STDMETHODIMP Skip(ULONG celt) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumString** ppenum) override;

  private:
    std::atomic<ULONG> FRefCount{1};
    std::shared_ptr<const TSharedStrings> FItems;
    std::atomic<int> FCurrentIndex;
};

// The files and folders of the folder named by the typed text (up to its last backslash), as
// full texts; for the shell's namespace list where that one yields nothing. Follows the list
// options (folders only with ACLO_FILESYSDIRS; the working folder's entries for text without a
// folder with ACLO_CURRENTDIR) and the shell's setting for showing hidden entries.
class TFileSystemEnumerator final : public IEnumString,
                                    public IACList2,
                                    public ICurrentWorkingDirectory {
  public:
    TFileSystemEnumerator() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) override;
    STDMETHODIMP Skip(ULONG celt) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumString** ppenum) override;
    STDMETHODIMP Expand(PCWSTR pszExpand) override;
    STDMETHODIMP SetOptions(DWORD dwFlag) override;
    STDMETHODIMP GetOptions(DWORD* pdwFlag) override;
    STDMETHODIMP GetDirectory(PWSTR pwzPath, DWORD cchSize) override;
    STDMETHODIMP SetDirectory(PCWSTR pwzPath) override;

  private:
    void Fill(); // under the lock
    std::atomic<ULONG> FRefCount{1};
    std::mutex FLock;
    std::wstring FExpand, FDirectory;
    DWORD FOptions = ACLO_NONE;
    std::vector<std::wstring> FEntries;
    size_t FCurrentIndex = 0;
};

// True when the shell's namespace list object gives suggestions (its enumeration works).
bool ShellNamespaceListWorks(IEnumString* list);

// The items that TComboBoxAf::PushHistory leaves when each value is pushed in turn onto an
// empty history of 'maxCount' entries (0 or less: no limit), worked out without a window.
std::vector<std::wstring> PushedHistory(const std::vector<std::wstring>& values, int maxCount);

class TComboBoxAf : public TComboBox {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 145, Height = 21;
        TAutoCompleteOptions AutoCompleteOptions = 0;
        TAutoCompleteSource AutoCompleteSource = acsStrings;
        TACListOptions AutoCompleteListOptions = 0;
        std::wstring WorkingDirectory;
        int MaxCount = 8;          // 0 or less: no limit
        int DropDownWidth = 0;     // > 0 pixels, 0 the control's width, < 0 the widest item + 24
        bool TextTip = false;      // the full text as tool tip when it does not fit
        bool AutoComplete = true;  // the list's own type-ahead while typing
        bool AutoDropDown = false; // typing opens the list
        int DropDownCount = 8;
        std::function<void(TComboBoxAf& sender)> OnSetText; // after text was set into the edit
    };
    // Throws when a suggestion source that the shell must provide cannot be created.
    TComboBoxAf(TWindow& parent, TArgs args);
    ~TComboBoxAf() override;

    // Puts `value` on top of the history and into the edit field; gives the index where it was
    // found (letter case aside), or -1 when it was new.
    int PushHistory(const std::wstring& value);
    // Pushes the current text; true when the list changed (the text was not already item 0).
    bool UpdateHistory();
    // True while the shell's suggestion list for this box is shown.
    bool SuggestDropedDown() const;

    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int value);
    TAutoCompleteOptions AutoCompleteOptions() const { return FAutoCompleteOptions; }
    void SetAutoCompleteOptions(TAutoCompleteOptions value);
    TAutoCompleteSource AutoCompleteSource() const { return FAutoCompleteSource; }
    // Rebuilds the window and the source.
    void SetAutoCompleteSource(TAutoCompleteSource value);
    TACListOptions AutoCompleteListOptions() const { return FAutoCompleteListOptions; }
    void SetAutoCompleteListOptions(TACListOptions value);
    const std::wstring& WorkingDirectory() const { return FWorkingDirectory; }
    void SetWorkingDirectory(const std::wstring& value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value);
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int value) { FDropDownWidth = value; }
    bool TextTip() const { return FTextTip; }
    void SetTextTip(bool value) { FTextTip = value; }
    // What the tool tip shows now: the full text when TextTip is on and it does not fit.
    std::wstring HintText() const;
    // The suggestion source handed to the shell (for inspection); makes it now if the first
    // idle has not come yet.
    IEnumString* StrEnum() {
        AttachAutoComplete();
        return FStrEnum.Get();
    }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT EditWndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void DropDown() override;
    void CloseUp() override;
    void CreateWnd();
    void DestroyWnd();
    void UpdateAutoComplete();
    // Makes the shell's suggestion objects for the edit, once per window.
    void AttachAutoComplete();

  private:
    static LRESULT CALLBACK EditSubclassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    // Hands a mouse message to the tool tip, made at the first of them.
    void RelayToTip(HWND from, UINT message, WPARAM wParam, LPARAM lParam);
    int HistoryLimit() const;
    int TextWidth(const std::wstring& text) const;
    void TypeAhead();

    TComInit FCom;
    TAutoCompleteOptions FAutoCompleteOptions;
    TAutoCompleteSource FAutoCompleteSource;
    TACListOptions FAutoCompleteListOptions;
    std::wstring FWorkingDirectory;
    bool FTextTip;
    int FMaxCount;
    int FDropDownWidth;
    bool FAutoComplete;
    bool FAutoDropDown;
    std::function<void(TComboBoxAf&)> FOnSetText;
    std::shared_ptr<TSharedStrings> FItems = std::make_shared<TSharedStrings>();
    Microsoft::WRL::ComPtr<IAutoComplete> FAutoCompleteIntf;
    Microsoft::WRL::ComPtr<IEnumString> FStrEnum;
    HWND FParent = nullptr;
    HMENU FId = nullptr;
    HWND FEdit = nullptr;
    HWND FTip = nullptr; // made at the first mouse move over the box
    bool FAutoCompletePending = false;
    int FAutoCompleteIdle = 0; // the idle handler that attaches the suggestions
    std::wstring FTipText;     // what the tool tip is showing
    bool FDeleting = false;    // a key that deletes text: no type-ahead for it
};
