// The tree of the shell's folders: the desktop as its root, folders only (hidden ones too),
// shell icons from the system list of small icons, children read when a node is first expanded.
// No lines at the root, indent 19, no shell context menu of its own, no automatic refresh on
// file-system changes. A right click selects the node under the mouse first, then asks for the
// popup menu (OnContextPopup); so does the keyboard's menu key, at the selected node.
//
// The root node and the system's icons come at the first need of them (MakeRoot, or any member
// that reaches the namespace), so that the window can be created and shown before the shell is
// asked anything; the root is then neither selected nor expanded, and no event fires. The tree
// holds COM (a TComInit) from then on for its lifetime.
#pragma once

#include "ShellNamespace.h"
#include "Window.h"

#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TShellTreeView : public TControl {
  public:
    // Raised before a folder node is added, with `canAdd` true on entry; false leaves it out.
    using TAddFolderEvent =
        std::function<void(TShellTreeView& sender, const TShellFolder& folder, bool& canAdd)>;
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 200;
        int Indent = 19; // design units
        TAddFolderEvent OnAddFolder;
        // After the selection changed, with the new node.
        std::function<void(TShellTreeView& sender, HTREEITEM node)> OnChange;
        // The user asked for the context menu; `screen` is where to show it.
        std::function<void(TShellTreeView& sender, POINT screen)> OnContextPopup;
    };

    TShellTreeView(TWindow& parent, TArgs args);
    ~TShellTreeView() override;

    // The parsing path of the selected folder; empty when nothing is selected.
    std::wstring Path() const;
    // Parses `path` relative to the desktop and selects its node, creating and expanding the
    // nodes on the way. Throws EVesmoError "パス設定エラー : \"<path>\"" when the shell cannot
    // parse it; the selection then stays as it was.
    void SetPath(const std::wstring& path);

    // Adds the root node (the desktop) and gives the tree the system's icons, once.
    void MakeRoot();
    bool HasRoot() const { return FRoot != nullptr; }
    // The first node: the desktop.
    HTREEITEM Root() {
        MakeRoot();
        return FRoot;
    }
    HTREEITEM Selected() const;
    void Select(HTREEITEM node);
    HTREEITEM ParentNode(HTREEITEM node) const;
    // The children the node has now (none before it was first expanded).
    std::vector<HTREEITEM> Children(HTREEITEM node) const;
    std::wstring NodeText(HTREEITEM node) const;
    // The folder object of a node; nullptr for no node.
    TShellFolder* Folder(HTREEITEM node) const;
    TShellFolder* SelectedFolder() const { return Folder(Selected()); }
    TShellFolder& RootFolder() { return *Folder(Root()); }

    // Reads the node's children again (keeping it expanded if it was, and the selection on the
    // same folder when it still exists).
    void Refresh(HTREEITEM node);
    // Expands the node by one level (reading its children first when needed).
    void Expand(HTREEITEM node);
    bool IsExpanded(HTREEITEM node) const;
    // Scrolls and expands the parents so that the node can be seen.
    void MakeVisible(HTREEITEM node);
    // The tree's normal image list: the system's list of small shell icons (not owned).
    HIMAGELIST Images() {
        MakeRoot();
        return TreeView_GetImageList(Handle(), TVSIL_NORMAL);
    }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void DpiChanged(UINT oldDpi, UINT newDpi) override;

  private:
    struct TNode {
        std::unique_ptr<TShellFolder> Folder;
        bool Populated = false;
        int Image = -2, OpenImage = -2; // -2: not asked yet
        int HasChildren = -1;           // -1: not asked yet
    };
    HTREEITEM AddNode(HTREEITEM parent, std::unique_ptr<TShellFolder> folder,
                      HTREEITEM after = TVI_LAST);
    void Populate(HTREEITEM node);
    void SetHasChildren(HTREEITEM node, bool hasChildren);
    TNode* NodeData(HTREEITEM node) const;
    HTREEITEM FindChild(HTREEITEM node, LPCITEMIDLIST item, LPCITEMIDLIST absolute) const;
    // Walks the nodes of an absolute list from the root, expanding those on the way when asked.
    // A missing node is created when `create` is set; otherwise the walk stops there. Gives the
    // deepest node reached and whether it is the item itself.
    HTREEITEM WalkTo(LPCITEMIDLIST absolute, bool create, bool expand, bool& reached);
    void Popup(POINT screen);

    std::optional<TComInit> FCom;
    int FIndent;
    TAddFolderEvent FOnAddFolder;
    std::function<void(TShellTreeView&, HTREEITEM)> FOnChange;
    std::function<void(TShellTreeView&, POINT)> FOnContextPopup;
    std::unordered_map<HTREEITEM, std::unique_ptr<TNode>> FNodes;
    HTREEITEM FRoot = nullptr;
    bool FQuiet = false; // no OnChange while the tree moves the selection by itself
    POINT FRightClick{}; // where the last right button went down (client coordinates)
    std::wstring FText;  // keeps the text handed to TVN_GETDISPINFOW alive
};
