// The shell tree view: lazy filling, selecting a path, the add-folder veto, refresh that keeps
// what the user sees, the context-menu commands, label editing, the image list the tree keeps,
// the automatic refresh and a re-created window; against the temporary shell tree of the tests.

#include "lib/dialogs/vlSkinShellTreeView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/PollUntil.h"
#include "tests/ShellTestTree.h"
#include "tests/lib/SkinnedControlsWorld.h"
#include "lib/dialogs/vlMessages.h"
#include "platform/shell/ShellIcons.h"
#include "platform/core/Thread.h"
#include "tests/platform/Watchdog.h"

namespace {

// Each test builds its folders under the temporary shell tree before it makes the view, so the
// view's first read of the disk already finds them. The view is created with the form as its
// owner, and the tests never free it themselves.
class ShellTreeView : public SkinnedControlsWorld {
 protected:
  // A tree of 240 x 300 on a shown form; Root when given.
  TvlSkinDirTreeView* MakeTree(const std::string& root = "") {
    // The form is 20 pixels larger than the tree in each direction, which leaves the 10-pixel
    // margin set by the bounds below.
    TForm* form = MakeForm(Bounds(0, 0, 260, 320));
    auto* view = new TvlSkinDirTreeView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, 240, 300);
    // With no root given the tree keeps its default, which the first test shows to be the desktop.
    // The root is set before the form is shown, so the first fill already uses it.
    if (!root.empty()) view->SetRoot(root);
    view->SetSkinData(&skin);
    form->Show();
    // The newly shown form handles its pending messages here, before the test reads any nodes.
    Pump();
    return view;
  }

  // The texts of Node's children, in order.
  static std::vector<std::string> Children(TTreeNode* node) {
    std::vector<std::string> out;
    // A null node gives an empty list. Otherwise the texts follow the sibling order, which is the
    // order the tree displays.
    for (TTreeNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) out.push_back(c->Text());
    return out;
  }

  // The child of Node with the text Name.
  static TTreeNode* Child(TTreeNode* node, const std::string& name) {
    // Returns the first child whose text matches exactly, or nullptr when Node is null or has no
    // such child.
    for (TTreeNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
      if (c->Text() == name) return c;
    return nullptr;
  }

  // Serves the calls worker threads post until Done answers true (the tests' watchdog at most).
  static void ServeUntil(const std::function<bool()>& Done, const char* what) {
    // The deadline is the tests' watchdog span from now, so a watch or refresh that never arrives
    // fails the assertion instead of looping forever.
    const auto limit = std::chrono::steady_clock::now() + test_wait::kWatchdog;
    while (!Done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "waited in vain for " << what;
      // CheckSynchronize runs the calls that worker threads have queued for the main thread. Pump
      // then handles any window messages those calls cause.
      CheckSynchronize(5);
      Pump();
    }
  }

  // Provides the Desktop, Usb and Home folders that each test builds under.
  TShellTestTree tree;
};

TEST_F(ShellTreeView, StartsAtTheDesktopExpandedAndSelected) {
  // A tree made without a root shows a single top node, the desktop, which is both selected and
  // expanded on construction.
  TvlSkinDirTreeView* view = MakeTree();
  TTreeNode* top = view->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetNextSibling(), nullptr);
  EXPECT_FALSE(view->ShowRoot());
  EXPECT_TRUE(view->RightClickSelect());
  EXPECT_EQ(view->Selected(), top);
  EXPECT_TRUE(top->Expanded());
  EXPECT_EQ(view->Path(), tree.Desktop);
  // Computer and the home folder are there, not yet filled.
  TTreeNode* computer = Child(top, "计算机");
  // Computer is found by its display name. HasChildren with a Count of zero is the lazy state: the
  // expand button shows before any child is read.
  ASSERT_NE(computer, nullptr);
  EXPECT_TRUE(computer->HasChildren());
  EXPECT_EQ(computer->Count(), 0);
  // The tree's normal image list must be the handle that SHGetFileInfo returns with
  // SHGFI_SYSICONINDEX, which is the system small-icon list.
  EXPECT_GE(computer->ImageIndex(), 0);
  // The tree shows the system list without Images being set by the application.
  EXPECT_EQ(view->Perform(TVM_GETIMAGELIST, TVSIL_NORMAL, 0),
            static_cast<LRESULT>(SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)));
}

TEST_F(ShellTreeView, PathSelectsTheFolderThroughItsParents) {
  // The sibling folder and the file let the test check that a listing holds folders only and keeps
  // them in name order.
  TShellTestTree::MakeFolder(tree.Usb + "/a/b/c");
  TShellTestTree::MakeFolder(tree.Usb + "/a/other");
  TShellTestTree::Write(tree.Usb + "/a/file.txt", "x");
  TvlSkinDirTreeView* view = MakeTree();

  // SetPath reaches b by expanding a on the way down, so a's children are read as a side effect.
  view->SetPath(tree.Usb + "/a/b");
  ASSERT_NE(view->Selected(), nullptr);
  EXPECT_EQ(view->Selected()->Text(), "b");
  EXPECT_EQ(view->Path(), tree.Usb + "/a/b");
  // The selected node is expanded too, so its child c has already been read.
  EXPECT_TRUE(view->Selected()->Expanded());
  EXPECT_EQ(Children(view->Selected()), std::vector<std::string>{"c"});
  for (TTreeNode* n = view->Selected()->Parent(); n; n = n->Parent()) EXPECT_TRUE(n->Expanded()) << n->Text();
  // Only folders are listed: the file has no node.
  EXPECT_EQ(Children(view->Selected()->Parent()), (std::vector<std::string>{"b", "other"}));

  // A file the tree does not list clears the selection; a text the desktop cannot parse raises
  // and leaves the selection alone.
  view->SetPath(tree.Usb + "/a/file.txt");
  // Asking for a file the tree does not list raises nothing; it only clears the selection.
  EXPECT_EQ(view->Selected(), nullptr);
  view->SetPath(tree.Usb + "/a");
  TTreeNode* a = view->Selected();
  // The three texts are a relative path, a missing folder and an empty string. Each raises
  // EInvalidPath with a message quoting the text as given, and the selection stays on a.
  for (const std::string& bad : {std::string("relative/path"), tree.Usb + "/missing", std::string()}) {
    SCOPED_TRACE(bad);
    try {
      view->SetPath(bad);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidPath& e) {
      EXPECT_EQ(e.Message, "Error setting path: \"" + bad + "\"");
    }
    EXPECT_EQ(view->Selected(), a);
  }
}

TEST_F(ShellTreeView, ObjectTypesChooseWhatIsListed) {
  // The dot folder is listed only when otHidden is among the types. The folder named files holds a
  // single file, so whether it gets an expand button depends on whether files are listed.
  TShellTestTree::MakeFolder(tree.Home + "/media/.hidden");
  TShellTestTree::MakeFolder(tree.Home + "/media/shown");
  TShellTestTree::MakeFolder(tree.Home + "/media/files");
  TShellTestTree::Write(tree.Home + "/media/files/clip.mp4", "x");
  TShellTestTree::Write(tree.Home + "/media/top.mp4", "x");
  struct Case {
    TShellObjectTypes types;
    std::vector<std::string> listed;
    bool filesFolderHasButton;
  };
  using T = TShellObjectType;
  const Case cases[] = {
      {{T::otFolders}, {"files", "shown"}, false},
      {{T::otFolders, T::otHidden}, {".hidden", "files", "shown"}, false},
      {{T::otFolders, T::otNonFolders}, {"files", "shown", "top.mp4"}, true},
  };
  // One tree serves all cases. SetObjectTypes changes the listing in place, so each case reads the
  // top node afresh.
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/media");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed.size());
    view->SetObjectTypes(c.types);
    TTreeNode* top = view->Items()->GetFirstNode();
    EXPECT_EQ(Children(top), c.listed);
    // With folders only, files gets no button, because its only entry is a file.
    EXPECT_EQ(Child(top, "files")->HasChildren(), c.filesFolderHasButton);
  }
}

TEST_F(ShellTreeView, AnAddFolderVetoDropsTheNodesAndKeepsTheOrder) {
  // The folders are made in the order alpha, beta, gamma, delta, beta2, which differs from name
  // order.
  for (const char* name : {"alpha", "beta", "gamma", "delta", "beta2"}) TShellTestTree::MakeFolder(tree.Home + "/v/" + name);
  TvlSkinDirTreeView* view = MakeTree();
  std::vector<std::string> asked;
  // The handler receives the tree as sender and is called once per folder. Setting canAdd to false
  // drops that folder.
  view->OnAddFolder = [&](TObject* sender, TvlShellFolder* folder, bool& canAdd) {
    EXPECT_EQ(sender, view);
    asked.push_back(folder->DisplayName());
    // rfind from position 0 is a prefix test, so beta and beta2 are refused.
    canAdd = folder->DisplayName().rfind("beta", 0) != 0;
  };
  view->SetRoot(tree.Home + "/v");
  // All five folders are offered, refused ones included. The three that are kept come out in name
  // order, not in creation order.
  EXPECT_EQ(asked.size(), 5u);
  EXPECT_EQ(Children(view->Items()->GetFirstNode()), (std::vector<std::string>{"alpha", "delta", "gamma"}));
}

TEST_F(ShellTreeView, RefreshKeepsExpansionSelectionAndTopRow) {
  // Thirty folders, f10 to f39, give the tree enough rows to scroll, so the top row is a position
  // worth keeping.
  for (int i = 0; i < 30; ++i) TShellTestTree::MakeFolder(tree.Home + "/r/f" + std::to_string(10 + i));
  TShellTestTree::MakeFolder(tree.Home + "/r/f12/inner/deep");
  TShellTestTree::MakeFolder(tree.Home + "/r/f13/gone");
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/r");
  TTreeNode* top = view->Items()->GetFirstNode();
  // Expand(false) opens one level only. Here f12, inner and f13 are opened by hand, and f13's only
  // child is removed below.
  Child(top, "f12")->Expand(false);
  Child(Child(top, "f12"), "inner")->Expand(false);
  Child(top, "f13")->Expand(false);
  view->SetPath(tree.Home + "/r/f30");
  view->SetTopItem(Child(top, "f12"));
  ASSERT_EQ(view->TopItem()->Text(), "f12");

  std::filesystem::remove(tree.Home + "/r/f13/gone");
  TShellTestTree::MakeFolder(tree.Home + "/r/f12/added");
  // Refresh on the top node reads the whole tree again: f13 loses gone and f12 gains added.
  // Expansion, selection and top row must all survive.
  view->Refresh(top);

  // The top node is fetched again rather than reusing the pointer taken before Refresh.
  top = view->Items()->GetFirstNode();
  EXPECT_EQ(top->GetNextSibling(), nullptr);
  EXPECT_TRUE(top->Expanded());
  EXPECT_EQ(top->Count(), 30);
  TTreeNode* f12 = Child(top, "f12");
  EXPECT_TRUE(f12->Expanded());
  EXPECT_EQ(Children(f12), (std::vector<std::string>{"added", "inner"}));
  EXPECT_TRUE(Child(f12, "inner")->Expanded());
  EXPECT_EQ(Children(Child(f12, "inner")), std::vector<std::string>{"deep"});
  EXPECT_TRUE(Children(Child(top, "f13")).empty());
  // f14 was never expanded and stays collapsed, so the refresh does not simply expand every node.
  EXPECT_FALSE(Child(top, "f14")->Expanded());
  ASSERT_NE(view->Selected(), nullptr);
  // The selection is checked by path, not by comparing node pointers.
  EXPECT_EQ(view->Path(), tree.Home + "/r/f30");
  ASSERT_NE(view->TopItem(), nullptr);
  EXPECT_EQ(view->TopItem()->Text(), "f12");
}

TEST_F(ShellTreeView, ADeleteRemovesTheNodeOnlyWhenNothingRemains) {
  struct Case {
    const char* what;
    bool makeFolder, makeFile, succeeded;
    bool nodeStays;
  };
  // The node goes only when the command succeeded and nothing at all remains at its path. A folder
  // recreated as if the deletion were cancelled, a file of the same name, or a failed command each
  // keep it.
  const Case cases[] = {
      {"deleted folder", false, false, true, false},
      {"cancelled folder deletion", true, false, true, true},
      {"a file now in its place", false, true, true, true},
      {"failed command", false, false, false, true},
  };
  TShellTestTree::MakeFolder(tree.Home + "/d/x");
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts the same way: x is recreated, the top reads it again, and x becomes the
    // selected node.
    std::filesystem::remove_all(tree.Home + "/d/x");
    TShellTestTree::MakeFolder(tree.Home + "/d/x");
    view->Refresh(view->Items()->GetFirstNode());
    view->SetPath(tree.Home + "/d/x");
    ASSERT_EQ(view->Path(), tree.Home + "/d/x");
    // The folder is then removed, and in some cases replaced, before CommandCompleted reports how
    // the command ended.
    std::filesystem::remove_all(tree.Home + "/d/x");
    if (c.makeFolder) TShellTestTree::MakeFolder(tree.Home + "/d/x");
    if (c.makeFile) TShellTestTree::Write(tree.Home + "/d/x", "x");
    view->CommandCompleted("Delete", c.succeeded);
    EXPECT_EQ(Child(view->Items()->GetFirstNode(), "x") != nullptr, c.nodeStays);
  }
}

TEST_F(ShellTreeView, CommandsRenameAndPasteAndLeaveTheCurrentFolder) {
  TShellTestTree::MakeFolder(tree.Home + "/c/old");
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/c");
  // The working folder is recorded before any command, so the open step below can show that it
  // never moved.
  const auto cwd = std::filesystem::current_path();

  // "rename" edits the label; the edit renames the folder on disk.
  view->SetPath(tree.Home + "/c/old");
  bool handled = false;
  // The command name is given in capitals yet is handled, so command names are matched without
  // regard to case.
  view->ExecuteCommand("RENAME", handled);
  EXPECT_TRUE(handled);
  ASSERT_TRUE(view->IsEditing());
  // A non-ASCII name checks that the edited text reaches the disk unchanged as the folder name.
  view->EditControl()->SetText("新名字");
  view->EndEditing(true);
  EXPECT_TRUE(std::filesystem::is_directory(tree.Home + "/c/新名字"));
  EXPECT_FALSE(std::filesystem::exists(tree.Home + "/c/old"));
  // The node is renamed in place: the parent now lists only the new name.
  EXPECT_EQ(Children(view->Items()->GetFirstNode()), std::vector<std::string>{"新名字"});

  // A name the folder refuses (one that is taken) is explained, the node keeps its text and its
  // name is edited again holding the refused one.
  TShellTestTree::MakeFolder(tree.Home + "/c/taken");
  // The top is read again so that taken is listed next to the renamed folder before the clash is
  // tried.
  view->Refresh(view->Items()->GetFirstNode());
  view->SetPath(tree.Home + "/c/新名字");
  // EditText opens the label editor on the selected node directly, without going through a
  // command.
  ASSERT_TRUE(view->Selected()->EditText());
  view->EditControl()->SetText("taken");
  std::vector<std::string> messages;
  {
    // The refusal arrives in a modal message box. The hook records the box's text as it becomes
    // active and closes it with mrOk, so EndEditing can return; the watchdog bounds that wait.
    TWatchdog dog("rename refusal");
    Screen()->OnActiveFormChange = [&](TObject*) {
      if (auto* box = dynamic_cast<TvlMessageForm*>(Screen()->ActiveForm())) {
        messages.push_back(box->Message->Caption());
        box->SetModalResult(mrOk);
      }
    };
    view->EndEditing(true);
    // The hook is removed before leaving the block, so no later form change calls into this test's
    // captures.
    Screen()->OnActiveFormChange = nullptr;
  }
  ASSERT_EQ(messages.size(), 1u);
  // Exactly one message must appear, and it must contain the refused name within the phrase
  // searched for.
  EXPECT_NE(messages[0].find("已存在名为“taken”"), std::string::npos) << messages[0];
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(view->EditControl()->Text(), "taken");
  // The node keeps its old text, and the folder stays on disk under that name, while the editor
  // reopens holding taken.
  EXPECT_EQ(view->Selected()->Text(), "新名字");
  EXPECT_TRUE(std::filesystem::is_directory(tree.Home + "/c/新名字"));
  // Cancelling the editor, removing taken and reading the top again leave only the renamed folder
  // listed.
  view->EndEditing(false);
  std::filesystem::remove(tree.Home + "/c/taken");
  view->Refresh(view->Items()->GetFirstNode());

  // "open" is left to the shell and never moves the process's current folder.
  handled = false;
  view->ExecuteCommand("open", handled);
  EXPECT_FALSE(handled);
  // Completing open must leave the working folder equal to the one recorded at the start.
  view->CommandCompleted("open", true);
  EXPECT_EQ(std::filesystem::current_path(), cwd);

  // "paste" re-reads the selected folder.
  view->SetPath(tree.Home + "/c");
  // This folder is made on disk after the last read, so it can only appear because completing
  // paste reads the selected folder, c, again.
  TShellTestTree::MakeFolder(tree.Home + "/c/pasted");
  view->CommandCompleted("paste", true);
  EXPECT_EQ(Children(view->Items()->GetFirstNode()), (std::vector<std::string>{"pasted", "新名字"}));
}

TEST_F(ShellTreeView, TheTreeKeepsItsImageListChoice) {
  TvlSkinDirTreeView* view = MakeTree();
  // With SHGFI_SYSICONINDEX, SHGetFileInfo returns the handle of the system small-icon list, which
  // the tree uses by default.
  const auto system = static_cast<LRESULT>(SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  TImageList other(nullptr);
  // A list sent by message does not replace the tree's own choice.
  view->Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(other.Handle()));
  // A TVM_SETIMAGELIST sent straight to the window does not take effect: the tree still reports
  // the system list.
  EXPECT_EQ(view->Perform(TVM_GETIMAGELIST, TVSIL_NORMAL, 0), system);
  view->SetUseShellImages(false);
  // With shell images off and no Images set, the tree has no normal image list at all.
  EXPECT_EQ(view->Perform(TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
  view->SetUseShellImages(true);
  EXPECT_EQ(view->Perform(TVM_GETIMAGELIST, TVSIL_NORMAL, 0), system);

  // The image events fire only with the application's own list.
  int asked = 0;
  // Both image events add to one counter, which goes up each time either fires during a repaint.
  view->OnGetImageIndex = [&](TObject*, TTreeNode*) { ++asked; };
  view->OnGetSelectedIndex = [&](TObject*, TTreeNode*) { ++asked; };
  view->Invalidate();
  Pump();
  // While the system list is in use, painting never calls the events.
  EXPECT_EQ(asked, 0);
  view->SetImages(&other);
  EXPECT_EQ(view->Perform(TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(other.Handle()));
  view->Invalidate();
  Pump();
  // Once the application's own list is set, repainting asks for image indexes.
  EXPECT_GT(asked, 0);
  // Images is cleared before other, a local, is destroyed at the end of the test, so the tree is
  // not left holding it.
  view->SetImages(nullptr);
}

TEST_F(ShellTreeView, AutoRefreshWatchesTheSelectedFolder) {
  TShellTestTree::MakeFolder(tree.Home + "/w/one");
  TShellTestTree::MakeFolder(tree.Home + "/w/two");
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/w");
  // The notifier of construction went with the first selection: nothing watches yet.
  EXPECT_EQ(view->Notifier(), nullptr);
  // Turning AutoRefresh on and then selecting one makes the tree watch that folder. The watch is
  // set up through calls posted from worker threads, which is why ServeUntil is needed.
  view->SetAutoRefresh(true);
  view->SetPath(tree.Home + "/w/one");
  ServeUntil([&] { return view->Notifier() && view->Notifier()->WatchedFolder() == tree.Home + "/w/one"; }, "the watch");
  // Only the selected folder itself is watched, not the folders below it.
  EXPECT_FALSE(view->Notifier()->WatchSubTree());

  // The change reaches the tree through the notifier. The wait ends once the selected node lists
  // new as its only child.
  TShellTestTree::MakeFolder(tree.Home + "/w/one/new");
  ServeUntil([&] { return view->Selected() && Children(view->Selected()) == std::vector<std::string>{"new"}; },
             "the refresh");
  EXPECT_EQ(view->Path(), tree.Home + "/w/one");
  view->SetAutoRefresh(false);
  // Turning AutoRefresh off frees the notifier at once, with no wait.
  EXPECT_EQ(view->Notifier(), nullptr);
}

TEST_F(ShellTreeView, ARecreatedWindowRebuildsAndSelectsTheLastPath) {
  TShellTestTree::MakeFolder(tree.Home + "/again/x");
  TvlSkinDirTreeView* view = MakeTree();
  view->SetPath(tree.Home + "/again/x");
  TTreeNode* before = view->Selected();
  // After the window is recreated, the tree rebuilds its nodes and selects the last path again.
  // This is checked by path and text, not by the node pointer.
  view->RecreateWnd();
  ASSERT_NE(view->Selected(), nullptr);
  EXPECT_EQ(view->Path(), tree.Home + "/again/x");
  EXPECT_EQ(view->Selected()->Text(), "x");
  (void)before;
}

TEST_F(ShellTreeView, AnUnresolvableRootKeepsThePreviousOne) {
  TShellTestTree::MakeFolder(tree.Home + "/kept/k");
  TvlSkinDirTreeView* view = MakeTree(tree.Home + "/kept");
  // A root that cannot be resolved raises. The previous root and its listing of k stay as they
  // were.
  EXPECT_THROW(view->SetRoot(tree.Home + "/nowhere"), Exception);
  EXPECT_EQ(view->Root(), tree.Home + "/kept");
  EXPECT_EQ(Children(view->Items()->GetFirstNode()), std::vector<std::string>{"k"});
}

TEST_F(ShellTreeView, LooksLikeItsExpectedPicture) {
  // Non-ASCII names and a nested folder give the picture text to draw and a two-level path to
  // open.
  for (const char* name : {"我的视频", "音乐", "照片/2024 旅行", "照片/家庭", "下载"})
    TShellTestTree::MakeFolder(tree.Home + "/素材/" + name);
  // The form is built by the first function and changed by the second. The drawing is compared
  // with the stored picture named shell_tree_view in the expected folder.
  skinned_test_form::RenderFormAndCompare(
      display, 220, 200,
      [&](TForm* form) {
        auto* view = new TvlSkinDirTreeView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, 220, 200);
        view->SetRoot(tree.Home + "/素材");
        view->SetSkinData(&skin);
      },
      [&](TForm* form) {
        // The tree is the only component created on the form above, so it is component 0.
        auto* view = static_cast<TvlSkinDirTreeView*>(form->Components(0));
        // Selecting the deepest folder expands its parent, so the picture shows both levels.
        view->SetPath(tree.Home + "/素材/照片/家庭");
        Pump();
      },
      skinned_controls_world::SourceFolder() / "expected", "shell_tree_view");
}

}  // namespace
