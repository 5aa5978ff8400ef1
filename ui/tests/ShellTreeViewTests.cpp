/*
 * Drives a TShellTreeView inside a small form against real folders made in a temporary directory,
 * and checks its nodes, paths, events and drawing. TTreeForm records each OnAddFolder, OnChange
 * and OnContextPopup call in vectors that the tests read back. It can also refuse folders by
 * display name through Refused. Each test gets a fresh ShellTree fixture whose SetUp creates the
 * form's window. The test then calls SetPath, Expand or Refresh on the tree and compares nodes,
 * texts and recorded events. Tests that need mouse, keys or pixels show the form first and run the
 * message loop so that posted input is handled.
 */
#include "Errors.h"
#include "Form.h"
#include "InputSupport.h"
#include "ShellTreeView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>

namespace {

// Parsing name of a shell virtual folder; SetPath takes it like a file-system path, and Path gives
// it back, compared with SameText.
const wchar_t* const KComputer = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

bool SameText(const std::wstring& a, const std::wstring& b) {
    // The last argument TRUE makes the ordinal comparison ignore case, so a parsing name returned
    // in other letter case still matches.
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Form whose CreateControls builds a tree filling its 300 by 400 client area and wires the tree's
// three events to the recording vectors.
class TTreeForm : public TForm {
  public:
    TTreeForm() : TForm({.Caption = L"フォルダ", .ClientWidth = 300, .ClientHeight = 400}) {}
    std::unique_ptr<TShellTreeView> Tree;
    std::vector<std::wstring> Refused; // folder names OnAddFolder leaves out
    std::vector<std::wstring> Added;   // PathName of every folder offered
    // Node passed to each OnChange, in call order; tests clear it just before the step whose
    // notifications they count.
    std::vector<HTREEITEM> Changes;
    // Screen point passed to each OnContextPopup.
    std::vector<POINT> Popups;

  protected:
    void CreateControls() override {
        Tree = std::make_unique<TShellTreeView>(
            *this,
            TShellTreeView::TArgs{
                .Width = 300,
                .Height = 400,
                .OnAddFolder =
                    [this](TShellTreeView&, const TShellFolder& folder, bool& canAdd) {
                        // Checks that the tree offers every folder with canAdd already true, so a
                        // handler that does nothing admits it.
                        EXPECT_TRUE(canAdd);
                        Added.push_back(folder.PathName());
                        // Matches the display name rather than the path, so Refused holds bare
                        // folder names; a refused folder has still been recorded in Added above.
                        if (std::find(Refused.begin(), Refused.end(), folder.DisplayName()) !=
                            Refused.end())
                            canAdd = false;
                    },
                .OnChange = [this](TShellTreeView&, HTREEITEM node) { Changes.push_back(node); },
                .OnContextPopup = [this](TShellTreeView&,
                                         POINT screen) { Popups.push_back(screen); }});
    }
};

class ShellTree : public ::testing::Test {
  protected:
    // Shown only where a test needs it: a tree that gets the focus selects its first node.
    void SetUp() override { Form.Create(); }
    TShellTreeView& Tree() { return *Form.Tree; }
    // Reads only the children the node already has and never expands it, so a node that has not
    // been expanded yet gives an empty list.
    std::vector<std::wstring> ChildTexts(HTREEITEM node) {
        std::vector<std::wstring> texts;
        for (HTREEITEM child : Tree().Children(node))
            texts.push_back(Tree().NodeText(child));
        return texts;
    }
    // Declared before Form, so the directory exists before the form is built and is removed only
    // after the form and its tree are destroyed.
    TTempDir Temp;
    TTreeForm Form;
};

// Before any SetPath the tree holds only the desktop root, with nothing selected and no folder
// listed, and uses the shell's small system image list.
TEST_F(ShellTree, StartsWithTheDesktopAloneAndTheSystemIcons) {
    HWND tree = Tree().Handle();
    ASSERT_NE(Tree().Root(), nullptr);
    EXPECT_EQ(TreeView_GetRoot(tree), Tree().Root());
    EXPECT_EQ(TreeView_GetNextSibling(tree, Tree().Root()), nullptr);
    EXPECT_TRUE(Tree().RootFolder().IsDesktop());
    EXPECT_EQ(Tree().Selected(), nullptr);
    EXPECT_EQ(Tree().Path(), L"");
    EXPECT_TRUE(Form.Changes.empty());
    EXPECT_TRUE(Form.Added.empty()); // nothing listed before it is needed

    EXPECT_EQ(TreeView_GetIndent(tree), 19u);
    LONG_PTR style = ::GetWindowLongPtrW(tree, GWL_STYLE);
    EXPECT_FALSE(style & TVS_LINESATROOT);
    EXPECT_TRUE(style & TVS_HASBUTTONS);
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the call returns the handle of the shell's shared small-icon list;
    // the tree must hold that very handle.
    auto system = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Tree().Images(), system);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageW(tree, 0x1108, 0, 0)), system);
}

// SetPath three levels below Temp has to create and expand every missing ancestor node on the way
// down before it can select the leaf.
TEST_F(ShellTree, PathOfADeepFolderRoundTripsThroughNewExpandedNodes) {
    std::wstring deep = Temp.MakeDir(L"一\\二\\三");
    Tree().SetPath(deep);
    EXPECT_EQ(Tree().Path(), deep);
    HTREEITEM node = Tree().Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Tree().NodeText(node), L"三");
    // One OnChange for the final selection, not one per level walked.
    ASSERT_EQ(Form.Changes.size(), 1u);
    EXPECT_EQ(Form.Changes.back(), node);
    EXPECT_FALSE(Tree().IsExpanded(node));
    // Every ancestor up to the root is left expanded, while the selected leaf itself stays
    // collapsed.
    for (HTREEITEM up = Tree().ParentNode(node); up; up = Tree().ParentNode(up))
        EXPECT_TRUE(Tree().IsExpanded(up)) << Tree().Folder(up)->PathName();
    HTREEITEM two = Tree().ParentNode(node);
    EXPECT_EQ(Tree().Folder(two)->PathName(), Temp / L"一\\二");
    // Expanding 二 on the way down listed its only subfolder.
    EXPECT_EQ(ChildTexts(two), (std::vector<std::wstring>{L"三"}));

    // The folder object of the selection.
    TShellFolder* folder = Tree().SelectedFolder();
    // The shell's own parse of the same path is the reference: the absolute ID must equal it, and
    // the relative ID must equal its last item.
    TPidl parsed = ParseDisplayName(deep);
    EXPECT_TRUE(::ILIsEqual(folder->AbsoluteID(), parsed.Get()));
    EXPECT_TRUE(::ILIsEqual(folder->RelativeID(), ::ILFindLastID(parsed.Get())));
    // The parent shell folder is the same pointer the parent node's folder object holds.
    EXPECT_EQ(folder->ParentShellFolder(), Tree().Folder(two)->ShellFolder());

    // Setting it again finds the same node; a virtual folder is a path too.
    Tree().SetPath(deep);
    // A second SetPath to the same path finds the existing node instead of adding a duplicate.
    EXPECT_EQ(Tree().Selected(), node);
    Tree().SetPath(KComputer);
    EXPECT_TRUE(SameText(Tree().Path(), KComputer));
    // The virtual folder hangs directly under the desktop root.
    EXPECT_EQ(Tree().ParentNode(Tree().Selected()), Tree().Root());
    EXPECT_EQ(Tree().SelectedFolder()->Attributes(SFGAO_FOLDER | SFGAO_FILESYSANCESTOR),
              SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
}

// A path the shell cannot parse throws EVesmoError, and the selection and Path stay as they were
// before the call.
TEST_F(ShellTree, PathTheShellCannotParseRaisesThePathErrorAndKeepsTheSelection) {
    Tree().SetPath(Temp.Path());
    HTREEITEM before = Tree().Selected();
    const std::wstring missing = Temp / L"消えた";
    try {
        Tree().SetPath(missing);
        // Reached only if SetPath returns normally; an exception of another type escapes the try
        // and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const EVesmoError& error) {
        // The message is a fixed prefix followed by the path in double quotes.
        EXPECT_EQ(error.Message(), L"パス設定エラー : \"" + missing + L"\"");
    }
    EXPECT_EQ(Tree().Selected(), before);
    EXPECT_EQ(Tree().Path(), Temp.Path());
}

// Children are listed on the first expand only. Files are left out, hidden folders stay, and
// folders refused by OnAddFolder are dropped.
TEST_F(ShellTree, ChildrenAreReadOnFirstExpandFoldersOnlyAndFiltered) {
    Temp.MakeDir(L"b");
    Temp.MakeDir(L"a");
    Temp.MakeDir(L"ごみ箱");
    std::wstring hidden = Temp.MakeDir(L"隠し");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    Temp.WriteFile(L"file.txt", "x");
    Form.Refused = {L"ごみ箱"};
    Tree().SetPath(Temp.Path());
    HTREEITEM node = Tree().Selected();
    // SetPath selected the node without listing its children.
    EXPECT_TRUE(Tree().Children(node).empty());
    // Cleared so that Added counts only what this expand offers.
    Form.Added.clear();
    Tree().Expand(node);
    EXPECT_TRUE(Tree().IsExpanded(node));
    // The result is a, b, 隠し, although b was made before a.
    EXPECT_EQ(ChildTexts(node), (std::vector<std::wstring>{L"a", L"b", L"隠し"}));
    // The four are a, b, ごみ箱 and 隠し; ごみ箱 is offered and refused, so three children remain.
    EXPECT_EQ(Form.Added.size(), 4u); // each folder offered once, the file never
    // Expanding an already expanded node does not list its folders again.
    Tree().Expand(node);
    EXPECT_EQ(Form.Added.size(), 4u);
}

// Refresh rereads one node's children from disk, keeps the node expanded and reselects the folder
// that was selected.
TEST_F(ShellTree, RefreshReadsANodesChildrenAgainAndKeepsTheSelectedFolder) {
    Temp.MakeDir(L"a\\内");
    Tree().SetPath(Temp / L"a\\内");
    // Two levels up from 内 is the node for Temp itself.
    HTREEITEM parent = Tree().ParentNode(Tree().ParentNode(Tree().Selected()));
    ASSERT_EQ(Tree().Folder(parent)->PathName(), Temp.Path());
    Temp.MakeDir(L"新しいフォルダ");
    // A folder made after the node was listed stays unseen until Refresh.
    EXPECT_EQ(ChildTexts(parent), (std::vector<std::wstring>{L"a"}));
    Form.Changes.clear();
    Tree().Refresh(parent);
    EXPECT_EQ(ChildTexts(parent), (std::vector<std::wstring>{L"a", L"新しいフォルダ"}));
    EXPECT_TRUE(Tree().IsExpanded(parent));
    EXPECT_EQ(Tree().Path(), Temp / L"a\\内");
    EXPECT_EQ(Form.Changes.size(), 1u); // the node of the same folder, once
    Tree().SetPath(Temp / L"新しいフォルダ");
    // The parent node handle stays valid across Refresh, and the new folder's node hangs under it.
    EXPECT_EQ(Tree().ParentNode(Tree().Selected()), parent);

    // A selected folder that went away leaves the selection on the refreshed node.
    Tree().SetPath(Temp / L"a\\内");
    ::RemoveDirectoryW((Temp / L"a\\内").c_str());
    HTREEITEM a = Tree().ParentNode(Tree().Selected());
    Tree().Refresh(a);
    EXPECT_EQ(Tree().Selected(), a);
    // No subfolder is left on disk, so the refreshed node has no children.
    EXPECT_TRUE(Tree().Children(a).empty());
}

// A right-button click selects the node under it and fires OnChange for it. It then fires
// OnContextPopup once, with the click point in screen coordinates.
TEST_F(ShellTree, RightClickSelectsTheNodeThenAsksForThePopup) {
    Temp.MakeDir(L"a");
    Temp.MakeDir(L"b");
    Tree().SetPath(Temp / L"a");
    // Index 1 is b, since the children come back as a then b.
    HTREEITEM b = Tree().Children(Tree().ParentNode(Tree().Selected()))[1];
    Tree().MakeVisible(b);
    RECT rect{};
    ASSERT_TRUE(TreeView_GetItemRect(Tree().Handle(), b, &rect, TRUE));
    // Middle of b's text rectangle, in client coordinates.
    int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    Form.Show();
    Form.Changes.clear();
    // The control follows the button until it comes up; let it find that in the queue.
    ::PostMessageW(Tree().Handle(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    MouseDownAt(Tree().Handle(), x, y, WM_RBUTTONDOWN);
    // Runs the message loop for a while so the posted button-up and the events it leads to are
    // handled.
    PumpFor(50);
    EXPECT_EQ(Tree().Selected(), b);
    EXPECT_EQ(Form.Changes, std::vector<HTREEITEM>{b});
    ASSERT_EQ(Form.Popups.size(), 1u);
    POINT expected{x, y};
    ::ClientToScreen(Tree().Handle(), &expected);
    EXPECT_EQ(Form.Popups[0].x, expected.x);
    EXPECT_EQ(Form.Popups[0].y, expected.y);
}

// The menu key places the popup at the bottom-left corner of the selected node's text rectangle.
TEST_F(ShellTree, MenuKeyAsksForThePopupAtTheSelectedNode) {
    Form.Show();
    Tree().SetPath(Temp.Path());
    ::SetFocus(Tree().Handle());
    ::PostMessageW(Tree().Handle(), WM_KEYDOWN, VK_APPS, 0);
    ::PostMessageW(Tree().Handle(), WM_KEYUP, VK_APPS, 0xC0000000);
    PumpFor(50);
    ASSERT_EQ(Form.Popups.size(), 1u);
    RECT rect{};
    ASSERT_TRUE(TreeView_GetItemRect(Tree().Handle(), Tree().Selected(), &rect, TRUE));
    POINT expected{rect.left, rect.bottom};
    ::ClientToScreen(Tree().Handle(), &expected);
    EXPECT_EQ(Form.Popups[0].x, expected.x);
    EXPECT_EQ(Form.Popups[0].y, expected.y);
}

// Paints the selected node and counts the pixels that differ from the background in the 16 columns
// left of its text; more than 20 means an icon was drawn.
TEST_F(ShellTree, IconsAreDrawnFromTheSystemList) {
    Form.Show();
    Tree().SetPath(Temp.Path());
    HTREEITEM node = Tree().Selected();
    Tree().MakeVisible(node);
    PumpFor(50);
    RECT text{};
    ASSERT_TRUE(TreeView_GetItemRect(Tree().Handle(), node, &text, TRUE));
    TClientImage image(Tree().Handle());
    // Background sampled near the right edge of the client area on the node's row, where neither
    // text nor icon reaches.
    COLORREF background = image.Pixel(Tree().ClientRect().right - 2, text.top + 1);
    int inked = 0;
    for (int x = text.left - 17; x < text.left - 1; ++x)
        for (int y = text.top; y < text.bottom; ++y)
            inked += image.Pixel(x, y) != background;
    EXPECT_GT(inked, 20);

    // For a person to look at: the computer folder opened, as a tool starts.
    Tree().SetPath(KComputer);
    Tree().Expand(Tree().Selected());
    PumpFor(50);
    SaveScreenshot(Form.Handle(), TestOutputDir() + L"\\shell-tree.bmp");
}

} // namespace
