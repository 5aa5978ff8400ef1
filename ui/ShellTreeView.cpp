/*
 * Wraps a tree-view control whose nodes each own a TNode: a TShellFolder plus cached icon indexes
 * and a child flag. The nodes live in FNodes, keyed by HTREEITEM, with the TNode address as the
 * item's lParam; TVN_DELETEITEMW erases the entry, so the map tracks the control. Populate reads a
 * node's children once, on expansion, during WalkTo, or again after Refresh clears the flag. Icons
 * and expand buttons are filled through TVN_GETDISPINFOW when the control first asks. SetPath and
 * Refresh both descend an absolute item list from FRoot through WalkTo, and FQuiet hides OnChange
 * while Refresh moves the selection itself.
 */
#include "ShellTreeView.h"

#include "Errors.h"
#include "UiStrings.h"

#include <shellapi.h>
#include <windowsx.h>

namespace {

// Sets a flag for a scope and restores it on every way out.
class TFlagScope {
  public:
    // The old value is saved so that nested scopes restore the outer state rather than false.
    explicit TFlagScope(bool& flag) : FFlag(flag), FSaved(flag) { flag = true; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

  private:
    bool& FFlag;
    bool FSaved;
};

// An ordinal comparison that ignores case (TRUE), over the full lengths, with no locale rules.
bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

TShellTreeView::TShellTreeView(TWindow& parent, TArgs args)
    : FIndent(args.Indent), FOnAddFolder(std::move(args.OnAddFolder)),
      FOnChange(std::move(args.OnChange)), FOnContextPopup(std::move(args.OnContextPopup)) {
    TCreateParams params;
    params.Style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS;
    params.ExStyle = WS_EX_CLIENTEDGE;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_TREEVIEWW, params);
    // The indent is kept in design units and scaled to the current DPI here and in DpiChanged.
    TreeView_SetIndent(Handle(), Scale(FIndent));
}

void TShellTreeView::MakeRoot() {
    if (FRoot)
        return;
    // COM is started before the first shell call and held in FCom for the tree's lifetime.
    if (!FCom)
        FCom.emplace();
    std::unique_ptr<TShellFolder> desktop = TShellFolder::Desktop();
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the return value is the system image list's handle; a null return
    // leaves the tree without images.
    auto images = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(desktop->AbsoluteID()), 0, &info, sizeof(info),
                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (images)
        TreeView_SetImageList(Handle(), images, TVSIL_NORMAL);
    // After the images: setting them may reset the indent to their width.
    TreeView_SetIndent(Handle(), Scale(FIndent));
    // The root is inserted but neither selected nor expanded, so no OnChange fires.
    FRoot = AddNode(TVI_ROOT, std::move(desktop));
}

TShellTreeView::~TShellTreeView() = default;

void TShellTreeView::DpiChanged(UINT, UINT) {
    TreeView_SetIndent(Handle(), Scale(FIndent));
}

HTREEITEM TShellTreeView::AddNode(HTREEITEM parent, std::unique_ptr<TShellFolder> folder,
                                  HTREEITEM after) {
    // The TNode sits on the heap so its address, stored as lParam, stays fixed while FNodes
    // rehashes.
    auto node = std::make_unique<TNode>();
    std::wstring text = folder->DisplayName();
    node->Folder = std::move(folder);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.itemex.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    // The control copies the text during the insert, so a local string is enough.
    insert.itemex.pszText = text.data();
    // Callback values make the control send TVN_GETDISPINFOW, which answers from the TNode caches.
    insert.itemex.iImage = I_IMAGECALLBACK;
    insert.itemex.iSelectedImage = I_IMAGECALLBACK;
    insert.itemex.cChildren = I_CHILDRENCALLBACK;
    insert.itemex.lParam = reinterpret_cast<LPARAM>(node.get());
    auto item = reinterpret_cast<HTREEITEM>(
        ::SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // On failure the unique_ptr frees the node before the throw.
    if (!item)
        throw EVesmoError(SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
    FNodes[item] = std::move(node);
    return item;
}

TShellTreeView::TNode* TShellTreeView::NodeData(HTREEITEM node) const {
    if (!node)
        return nullptr;
    auto found = FNodes.find(node);
    return found == FNodes.end() ? nullptr : found->second.get();
}

TShellFolder* TShellTreeView::Folder(HTREEITEM node) const {
    TNode* data = NodeData(node);
    return data ? data->Folder.get() : nullptr;
}

// An explicit cChildren replaces the callback for this item, so from then on the button follows
// the value set here.
void TShellTreeView::SetHasChildren(HTREEITEM node, bool hasChildren) {
    if (TNode* data = NodeData(node))
        data->HasChildren = hasChildren;
    TVITEMW item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = node;
    item.cChildren = hasChildren ? 1 : 0;
    TreeView_SetItem(Handle(), &item);
}

void TShellTreeView::Populate(HTREEITEM node) {
    TNode* data = NodeData(node);
    if (!data || data->Populated)
        return;
    // The flag is set before the shell is asked, so a folder that cannot be listed is not retried
    // until Refresh clears it.
    data->Populated = true;
    std::vector<std::unique_ptr<TShellFolder>> folders = data->Folder->SubFolders();
    bool added = false;
    for (auto& folder : folders) {
        bool canAdd = true;
        // OnAddFolder can veto a folder; a vetoed object is freed when the vector goes out of
        // scope.
        if (FOnAddFolder)
            FOnAddFolder(*this, *folder, canAdd);
        if (!canAdd)
            continue;
        AddNode(node, std::move(folder));
        added = true;
    }
    // A node with no added folder, whether it had none or all were vetoed, loses its button.
    SetHasChildren(node, added);
}

HTREEITEM TShellTreeView::Selected() const {
    return TreeView_GetSelection(Handle());
}

void TShellTreeView::Select(HTREEITEM node) {
    TreeView_SelectItem(Handle(), node);
}

HTREEITEM TShellTreeView::ParentNode(HTREEITEM node) const {
    return TreeView_GetParent(Handle(), node);
}

std::vector<HTREEITEM> TShellTreeView::Children(HTREEITEM node) const {
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = TreeView_GetChild(Handle(), node); child;
         child = TreeView_GetNextSibling(Handle(), child))
        children.push_back(child);
    return children;
}

std::wstring TShellTreeView::NodeText(HTREEITEM node) const {
    // The buffer starts at MAX_PATH characters and doubles while the text fills it: a text that
    // reaches the last slot may be cut short, so 260 becomes 520 and the item is read again.
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = node;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        if (!TreeView_GetItem(Handle(), &item))
            return {};
        size_t length = ::wcsnlen(text.c_str(), text.size());
        if (length + 1 < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

bool TShellTreeView::IsExpanded(HTREEITEM node) const {
    return (TreeView_GetItemState(Handle(), node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void TShellTreeView::Expand(HTREEITEM node) {
    if (!node)
        return;
    // Populate runs first so the expansion has children to show; a node left with none has already
    // lost its button.
    Populate(node);
    TreeView_Expand(Handle(), node, TVE_EXPAND);
}

void TShellTreeView::MakeVisible(HTREEITEM node) {
    if (node)
        TreeView_EnsureVisible(Handle(), node);
}

std::wstring TShellTreeView::Path() const {
    TShellFolder* folder = SelectedFolder();
    return folder ? folder->PathName() : std::wstring();
}

void TShellTreeView::SetPath(const std::wstring& path) {
    MakeRoot();
    // An empty or unparsable path gives an empty list and a null node, so the throw comes before
    // Select and the selection is unchanged.
    TPidl list = ParseDisplayName(path);
    bool reached = false;
    // reached is false when WalkTo stopped early, for example when FromAbsoluteID could not bind a
    // parent.
    HTREEITEM node = list ? WalkTo(list.Get(), true, true, reached) : nullptr;
    if (!node || !reached)
        throw EVesmoError(
            Format(LoadStr(::GetModuleHandleW(nullptr), IDS_UI_PATH_ERROR).c_str(), path.c_str()));
    Select(node);
}

HTREEITEM TShellTreeView::FindChild(HTREEITEM node, LPCITEMIDLIST item,
                                    LPCITEMIDLIST absolute) const {
    std::vector<HTREEITEM> children = Children(node);
    for (HTREEITEM child : children) {
        // The first pass compares identities through the parent folder's CompareIDs.
        if (TShellFolder* folder = Folder(child); folder && folder->IsItem(item))
            return child;
    }
    // A folder that does not order its items by identity: the same parsing name is the same
    // item.
    std::wstring name = ParsingName(absolute);
    if (name.empty())
        return nullptr;
    for (HTREEITEM child : children) {
        if (TShellFolder* folder = Folder(child); folder && SameText(folder->PathName(), name))
            return child;
    }
    return nullptr;
}

HTREEITEM TShellTreeView::WalkTo(LPCITEMIDLIST absolute, bool create, bool expand, bool& reached) {
    reached = false;
    HTREEITEM node = FRoot;
    // The desktop's empty list splits into no items, so the walk returns FRoot with reached set.
    std::vector<TPidl> items = SplitIDList(absolute);
    for (size_t i = 0; i < items.size(); ++i) {
        // Each node is populated before its children are searched, so a node never expanded still
        // gets its children read.
        Populate(node);
        TShellFolder* parent = Folder(node);
        // For A/B/C at i = 1, the node's list A plus B gives A/B, the absolute list of the item
        // wanted at this depth.
        TPidl prefix = CombineIDLists(parent->AbsoluteID(), items[i].Get());
        if (!prefix)
            throw std::bad_alloc();
        HTREEITEM child = FindChild(node, items[i].Get(), prefix.Get());
        if (!child) {
            // Without create the walk stops at the deepest match, with reached still false.
            if (!create)
                return node;
            std::unique_ptr<TShellFolder> folder = TShellFolder::FromAbsoluteID(prefix.Get());
            if (!folder)
                return node;
            // In the shell's order among the siblings.
            HTREEITEM after = TVI_FIRST;
            // The new node goes after the last sibling that compares not greater than it; the scan
            // stops at the first greater sibling or failed comparison. It goes first when the
            // parent cannot be bound.
            if (IShellFolder* shell = parent->ShellFolder()) {
                for (HTREEITEM sibling : Children(node)) {
                    HRESULT order =
                        shell->CompareIDs(0, Folder(sibling)->RelativeID(), folder->RelativeID());
                    if (FAILED(order) || static_cast<short>(HRESULT_CODE(order)) > 0)
                        break;
                    after = sibling;
                }
            }
            child = AddNode(node, std::move(folder), after);
            // The parent now holds a child, so it keeps its button even if Populate found none.
            SetHasChildren(node, true);
        }
        // Only the nodes on the way are expanded; the node finally reached is not.
        if (expand)
            TreeView_Expand(Handle(), node, TVE_EXPAND);
        node = child;
    }
    // Set only after every item was found or created.
    reached = true;
    return node;
}

void TShellTreeView::Refresh(HTREEITEM node) {
    TNode* data = NodeData(node);
    if (!data)
        return;
    bool expanded = IsExpanded(node);
    // The selection below the node goes with its children; it comes back on the same folder.
    TPidl selected;
    HTREEITEM selection = Selected();
    // The scan starts at the selection's parent, so the selection is kept only when it lies
    // strictly below the node; the node itself survives the refresh.
    for (HTREEITEM up = ParentNode(selection); up; up = ParentNode(up)) {
        if (up == node) {
            selected = CloneIDList(Folder(selection)->AbsoluteID());
            break;
        }
    }
    {
        TFlagScope quiet(FQuiet);
        // The node is selected before its children are deleted, so the control need not pick a new
        // selection; FQuiet hides that change from OnChange.
        if (selected)
            Select(node);
        for (HTREEITEM child : Children(node))
            TreeView_DeleteItem(Handle(), child);
        // Clearing the flag lets Populate read the children again.
        data->Populated = false;
        Populate(node);
        if (expanded)
            TreeView_Expand(Handle(), node, TVE_EXPAND);
    }
    if (selected) {
        bool reached = false;
        // No nodes are created, so a vanished folder leaves the selection on its deepest surviving
        // ancestor; this runs after the quiet scope, so OnChange can fire.
        Select(WalkTo(selected.Get(), false, true, reached));
    }
}

void TShellTreeView::Popup(POINT screen) {
    if (FOnContextPopup)
        FOnContextPopup(*this, screen);
}

LRESULT TShellTreeView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RBUTTONDOWN: {
        // NM_RCLICK carries no point, so the client point is saved here.
        FRightClick = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        TVHITTESTINFO hit{};
        hit.pt = FRightClick;
        // Selecting on button-down makes the popup refer to the clicked node.
        if (TreeView_HitTest(Handle(), &hit) && (hit.flags & TVHT_ONITEM))
            Select(hit.hItem);
        break; // the control goes on to NM_RCLICK
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // The menu key and Shift+F10, here rather than left to the default handling, which
        // some systems do not give a control: one popup, when the key comes up.
        if (FOnContextPopup &&
            (wParam == VK_APPS || (wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0))) {
            // Both key-down and key-up are swallowed, and only key-up sends WM_CONTEXTMENU, so a
            // held key gives one popup; lParam -1 marks it as coming from the keyboard.
            if (message == WM_KEYUP || message == WM_SYSKEYUP)
                ::SendMessageW(Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), -1);
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        if (FOnContextPopup) {
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // From the keyboard the menu goes at the bottom-left of the selected item's text, or
            // at the client origin.
            if (lParam == -1) {
                // From the keyboard: at the selected node.
                RECT rect{};
                HTREEITEM selection = Selected();
                if (selection && TreeView_GetItemRect(Handle(), selection, &rect, TRUE))
                    screen = {rect.left, rect.bottom};
                else
                    screen = {0, 0};
                ::ClientToScreen(Handle(), &screen);
            }
            Popup(screen);
            return 0;
        }
        break;
    }
    return TControl::WndProc(message, wParam, lParam);
}

bool TShellTreeView::HandleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case TVN_ITEMEXPANDINGW: {
        auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        // Only expansion populates; returning FALSE lets the expansion go ahead.
        if (change->action & TVE_EXPAND)
            Populate(change->itemNew.hItem);
        result = FALSE;
        return true;
    }
    case TVN_SELCHANGEDW:
        if (!FQuiet && FOnChange)
            FOnChange(*this, reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
        return true;
    case TVN_DELETEITEMW:
        // Erasing the entry frees the TNode and its TShellFolder.
        FNodes.erase(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem);
        return true;
    case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        TNode* data = NodeData(info->item.hItem);
        if (!data)
            return true;
        if (info->item.mask & TVIF_IMAGE) {
            // -2 means the shell has not been asked; a -1 from ImageIndex is cached as well, so a
            // missing icon is asked for once.
            if (data->Image == -2)
                data->Image = data->Folder->ImageIndex(false);
            info->item.iImage = data->Image;
        }
        if (info->item.mask & TVIF_SELECTEDIMAGE) {
            if (data->OpenImage == -2)
                data->OpenImage = data->Folder->ImageIndex(true);
            info->item.iSelectedImage = data->OpenImage;
        }
        if (info->item.mask & TVIF_CHILDREN) {
            // The parent's SFGAO_HASSUBFOLDER is asked once, and the 0 or 1 it gives is cached.
            if (data->HasChildren < 0)
                data->HasChildren = data->Folder->Attributes(SFGAO_HASSUBFOLDER) != 0;
            info->item.cChildren = data->HasChildren;
        }
        return true;
    }
    case NM_RCLICK:
        if (!FOnContextPopup)
            return false;
        {
            // The point comes from the last WM_RBUTTONDOWN.
            POINT screen = FRightClick;
            ::ClientToScreen(Handle(), &screen);
            Popup(screen);
        }
        result = TRUE; // handled: no WM_CONTEXTMENU follows
        return true;
    }
    return false;
}
