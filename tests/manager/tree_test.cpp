// The manager tree in a real window: nodes, labels, boxes and every context command on real
// files.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "base/dialog_layout.h"
#include "geo/catalogue_path.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "tests/manager/manager_support.h"
#include "tests/support/import_support.h"
#include "tours/export_run.h"
#include "tours/tourmap.h"

using namespace mgrtest;

namespace {

// Fixture that gives each test a fresh host window and a real tree control. A test first makes its
// list files or inserts items into the catalogue. It then creates the tree, directly or through
// Show(), finds nodes by label or by item, runs a command, and checks nodes, catalogue and disk
// together. Nodes are looked up again after commands, because a command can rename, move or remove
// what they stand for.
class Tree : public ManagerTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first and is torn down last, since this class uses its folder,
        // messages and answer throughout.
        ManagerTest::SetUp();
        host = CreateTreeHost();
        ASSERT_NE(host, nullptr);
        // The reply that message boxes get unless a test sets another one before its command.
        answer = IDYES;
    }
    void TearDown() override
    {
        // Hooks are cleared before anything else: several capture locals of the test body by
        // reference, and those are gone by the time TearDown runs.
        SetDialogOpenedHook({});
        SetFolderChooserHook({});
        SetNodeMenuHook({});
        // The tree goes before the window it was created in; destroying it also writes its state,
        // as the box test checks.
        DestroyManagerTree();
        DestroyWindow(host);
        ManagerTest::TearDown();
    }

    // Scans the test's folder and shows the tree.
    void Show()
    {
        // The order matters: the scan reads the search path, and the tree is built from what the
        // scan found. Files made after Show() stay unknown until another scan and refresh.
        SetSearchPaths({dir.Path()});
        ScanCatalogue(GetCatalogue(), nullptr);
        tree = CreateManagerTree(host);
        ASSERT_NE(tree, nullptr);
    }
    // A node by its labels below the test's folder ("Caches", "a").
    HTREEITEM Node(std::initializer_list<std::wstring> below)
    {
        // Starts at the test folder's node, so an empty label list returns that node itself.
        HTREEITEM node = DirNode();
        // Once a label isn't found the node stays null. Without that check the next FindChild
        // would get null as its parent, which means the root level, and could match an unrelated
        // node.
        for (const std::wstring &label : below)
            node = node ? FindChild(tree, node, label) : nullptr;
        return node;
    }
    // Walks the test folder's path one component at a time from its drive root. For "C:\T\mgr" it
    // looks up "C:", then "T" (start 3, cut 4), then "mgr" (start 5, cut 8), and stops at start 9.
    // The path has to begin with a drive letter, because the first two characters are taken as the
    // root.
    HTREEITEM DirNode()
    {
        std::wstring p = dir.Path();
        HTREEITEM node = FindChild(tree, nullptr, p.substr(0, 2));
        size_t start = 3;
        while (node && start < p.size()) {
            size_t cut = p.find(L'\\', start);
            if (cut == std::wstring::npos)
                cut = p.size();
            node = FindChild(tree, node, p.substr(start, cut - start));
            start = cut + 1;
        }
        return node;
    }
    // Finds the node by its item and not by its text, so marks such as * and # in the label don't
    // matter. Gives null when the list is no longer in the catalogue.
    HTREEITEM ListNode(const std::wstring &name) { return FindItemNode(tree, CacheList(name)); }
    // Runs a command and waits for the refresh that follows it.
    void Command(HTREEITEM node, UINT command)
    {
        // A failed ASSERT leaves just this helper; the calling test carries on and records the
        // failure.
        ASSERT_NE(node, nullptr);
        // Taken before the command, so a refresh counts whether it happens inside RunNodeCommand
        // or later while messages are pumped. Commands that cause no refresh must call
        // RunNodeCommand directly, or the wait here fails.
        const int before = TreeRefreshCount();
        RunNodeCommand(tree, node, command);
        ASSERT_TRUE(PumpUntil([&] { return TreeRefreshCount() > before; })) << "the tree is refreshed";
    }
    std::wstring Label(HTREEITEM node)
    {
        // Zeroed, so a node that can't be read gives an empty string instead of stray characters.
        wchar_t text[300] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = text;
        item.cchTextMax = 300;
        TreeView_GetItem(tree, &item);
        return text;
    }
    // Counts direct children; a null node counts the roots.
    int Children(HTREEITEM node)
    {
        int n = 0;
        for (HTREEITEM c = node ? TreeView_GetChild(tree, node) : TreeView_GetRoot(tree); c;
             c = TreeView_GetNextSibling(tree, c))
            ++n;
        return n;
    }

    // A click as the mouse gives it: the tree tracks the button until it comes up.
    void ClickAt(POINT client)
    {
        POINT screen = client;
        ClientToScreen(tree, &screen);
        // The real cursor is moved too, because button tracking may look at the cursor and not
        // just at the message's coordinates.
        SetCursorPos(screen.x, screen.y);
        // Both messages are posted before any is handled. The tree's handler for the press runs
        // its own loop until the button is released, so the release must already be queued;
        // sending the press would block here.
        PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        // The condition is never true, so this pumps messages for the whole time limit and lets
        // the click and its effects finish.
        PumpUntil([] { return false; }, 100);
    }

    HWND host = nullptr;
    HWND tree = nullptr;
};

TEST_F(Tree, ListsShareFolderNodesWhateverTheCaseAndCarryTheirMarks)
{
    Catalogue &c = GetCatalogue();
    // Puts lists straight into the catalogue without files, so the paths can name drives and
    // folders that needn't exist.
    auto add = [&](const wchar_t *name, const wchar_t *path) {
        auto *t = new TOURMAP(name, path);
        t->type = kItemCacheList;
        t->SetVisible(true, true);
        c.InsertItem(t, false);
        return t;
    };
    TOURMAP *a = add(L"a", L"C:\\Lists\\Caches\\a.TUR");
    TOURMAP *b = add(L"b", L"c:\\lists\\CACHES\\b.TUR");
    TOURMAP *r = add(L"rec", L"C:\\Lists\\rec.TUR");
    add(L"far", L"\\NoSuchRoot\\far.TUR");
    // Selecting a list also makes it the navigated one, so the next call has to come second to
    // take the # mark from a and give it to b.
    SelectList(a);
    SetNavigatedList(b, TourPointRecord{});
    c.recordingItem = r;
    tree = CreateManagerTree(host);
    ASSERT_NE(tree, nullptr);

    ASSERT_EQ(Children(nullptr), 2) << "one root per drive or first component";
    HTREEITEM drive = TreeView_GetRoot(tree);
    // rfind with position 0 is a prefix test. The figures in the brackets depend on the machine,
    // so just the start and the closing bracket are checked.
    EXPECT_EQ(Label(drive).rfind(L"C:  (", 0), 0u) << testing::PrintToString(Label(drive));
    EXPECT_EQ(Label(drive).back(), L')');
    EXPECT_EQ(Label(TreeView_GetNextSibling(tree, drive)), L"\\NoSuchRoot: (-/-MB)");
    HTREEITEM caches = FindChild(tree, FindChild(tree, drive, L"Lists"), L"caches");
    ASSERT_NE(caches, nullptr);
    EXPECT_EQ(Children(caches), 2) << "a and b share the folder node";
    EXPECT_EQ(Label(FindItemNode(tree, a)), L"*a") << "selected; no longer the navigated list";
    EXPECT_EQ(Label(FindItemNode(tree, b)), L"#b");
    EXPECT_EQ(Label(FindItemNode(tree, r)), L"[rec]");
    // The shared node keeps one spelling, here that of a's path and not b's CACHES.
    EXPECT_EQ(FolderPathOf(tree, caches), L"C:\\Lists\\Caches");
    // The catalogue outlives this test body, so the recording mark is taken off again.
    c.recordingItem = nullptr;
}

// A list "X" beside a folder "X": one folder node, which keeps its stored state; stored
// labels match whatever the case of the paths.
TEST_F(Tree, AFolderBesideAListOfItsNameIsOneFolderWithItsState)
{
    Catalogue &c = GetCatalogue();
    auto add = [&](const wchar_t *name, const wchar_t *path) {
        auto *t = new TOURMAP(name, path);
        t->type = kItemCacheList;
        t->SetVisible(true, true);
        c.InsertItem(t, false);
        return t;
    };
    // The list X lies in L itself, while the paths of y and z call for a folder X in the same
    // place.
    add(L"X", L"C:\\L\\X.TUR");
    TOURMAP *y = add(L"y", L"C:\\L\\X\\y.TUR");
    TOURMAP *z = add(L"z", L"c:\\l\\x\\z.TUR");
    // Must be written before the tree is created, which reads it. Each entry is a label, then two
    // digits, then its children in brackets. The first digit is the tick and the second the
    // unfolded state, so "x;00" is an unticked, folded folder x inside the ticked, unfolded l.
    WriteTreeState(L"PMan", L"C:;11(l;11(x;00))");
    tree = CreateManagerTree(host);
    ASSERT_NE(tree, nullptr);
    HTREEITEM l = FindChild(tree, TreeView_GetRoot(tree), L"L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Children(l), 2) << "the folder X and the list X";
    // Reached through a list inside it, because looking for the label X below L could just as well
    // find the list X.
    HTREEITEM folder = TreeView_GetParent(tree, FindItemNode(tree, y));
    EXPECT_EQ(folder, TreeView_GetParent(tree, FindItemNode(tree, z)));
    EXPECT_EQ(NodeBox(tree, folder), kBoxUnticked) << "the stored state found its folder";
    // Both lists were added visible; the unticked folder restored from the state hides them.
    EXPECT_EQ(y->visible, 0);
    EXPECT_EQ(z->visible, 0);
}

// A list is visible when its own setting is on and the folders above it are ticked. Unticking a
// folder greys the boxes below it but leaves their ticks and the lists' own settings alone, so
// ticking it again can restore them.
TEST_F(Tree, BoxesFollowTheRuleAndAreStoredInTheStateValue)
{
    MakeList(dir.File(L"Off\\own-on.TUR"), true, true);
    MakeList(dir.File(L"Off\\own-off.TUR"), true, false);
    MakeList(dir.File(L"Off\\Sub\\deep.TUR"), true, true);
    Show();
    HTREEITEM off = Node({L"Off"});
    ASSERT_NE(off, nullptr);
    MAP *on = CacheList(L"own-on"), *own = CacheList(L"own-off"), *deep = CacheList(L"deep");
    EXPECT_EQ(NodeBox(tree, ListNode(L"own-on")), kBoxTicked);
    EXPECT_EQ(NodeBox(tree, ListNode(L"own-off")), kBoxUnticked);

    ClickBox(tree, off);
    EXPECT_EQ(NodeBox(tree, off), kBoxUnticked);
    EXPECT_EQ(NodeBox(tree, ListNode(L"own-on")), kBoxTickedGreyed);
    EXPECT_EQ(NodeBox(tree, ListNode(L"own-off")), kBoxUntickedGreyed);
    EXPECT_EQ(NodeBox(tree, Node({L"Off", L"Sub"})), kBoxTickedGreyed);
    EXPECT_EQ(on->visible, 0);
    EXPECT_EQ(deep->visible, 0);
    EXPECT_EQ(on->defaultVisible, 1) << "hidden without touching its own setting";

    // A click on a box under the unticked folder, through the tree's own click.
    RECT text{};
    HTREEITEM onNode = ListNode(L"own-on");
    // Unfolds the parents and scrolls if needed; the item rectangle can't be read for a node that
    // isn't shown.
    TreeView_EnsureVisible(tree, onNode);
    ASSERT_TRUE(TreeView_GetItemRect(tree, onNode, &text, TRUE));
    // Steps left from the label over the 16-pixel icon and then 8 more, to the middle of the state
    // image.
    POINT box{text.left - 16 - 8, (text.top + text.bottom) / 2};
    TVHITTESTINFO hit{box, 0, nullptr};
    // Proves that the point is on this node's box. The first click is expected to change nothing,
    // so a click that missed would otherwise pass unnoticed.
    ASSERT_EQ(TreeView_HitTest(tree, &hit), onNode);
    ASSERT_TRUE(hit.flags & TVHT_ONITEMSTATEICON);
    ClickAt(box);
    EXPECT_EQ(NodeBox(tree, onNode), kBoxTickedGreyed) << "nothing changes under an unticked folder";
    EXPECT_EQ(on->defaultVisible, 1);

    // Ticks the folder again. own-on and deep come back, while own-off stays hidden by its own
    // setting. The point in box stays valid for the next click because the folder clicks moved no
    // node.
    ClickBox(tree, off);
    EXPECT_EQ(on->visible, 1) << "each list gets its own setting back";
    EXPECT_EQ(own->visible, 0);
    EXPECT_EQ(deep->visible, 1);
    EXPECT_EQ(NodeBox(tree, ListNode(L"own-off")), kBoxUnticked);

    // The same click now unticks the list and writes its header.
    ClickAt(box);
    EXPECT_EQ(NodeBox(tree, onNode), kBoxUnticked);
    EXPECT_EQ(on->defaultVisible, 0);
    EXPECT_EQ(ReadBytes(dir.File(L"Off\\own-on.TUR"))[kOffsetAttributes + 12 + 4], 0) << "stored in the file";

    // The folder state survives the tree.
    ClickBox(tree, off);
    // Unfolded so that the two digits differ: Off is stored as 01, unticked but open.
    TreeView_Expand(tree, off, TVE_EXPAND);
    // Taken while the nodes still exist, to compare with what destroying the tree writes to the
    // settings.
    const std::wstring stored = TreeStateText(tree);
    DestroyManagerTree();
    EXPECT_EQ(ReadTreeState(L"PMan"), stored);
    EXPECT_NE(stored.find(L"Off;01(Sub;00)"), std::wstring::npos) << "greyed boxes store 0: " << testing::PrintToString(stored);
    // The catalogue is still filled, so no scan is needed; the new tree takes the folder's box
    // from the stored state and hides the lists below it again.
    tree = CreateManagerTree(host);
    EXPECT_EQ(NodeBox(tree, Node({L"Off"})), kBoxUnticked);
    EXPECT_EQ(CacheList(L"deep")->visible, 0);
}

TEST_F(Tree, LeftTogglesAFolderAndRightUnfoldsIt)
{
    MakeList(dir.File(L"Keys\\a.TUR"));
    Show();
    HTREEITEM keys = Node({L"Keys"});
    ASSERT_NE(keys, nullptr);
    TreeView_SelectItem(tree, keys);
    // The result is masked because other state bits may come back along with the one asked for.
    auto unfolded = [&] { return (TreeView_GetItemState(tree, keys, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
    ASSERT_FALSE(unfolded());
    // Each pair is a key and whether the folder is unfolded afterwards. From folded, Left opens it
    // and a second Left closes it; Right opens it, and a second Right leaves it open.
    const std::pair<WPARAM, bool> presses[] = {{VK_LEFT, true}, {VK_LEFT, false}, {VK_RIGHT, true}, {VK_RIGHT, true}};
    for (const auto &[key, after] : presses) {
        SendMessageW(tree, WM_KEYDOWN, key, 0);
        EXPECT_EQ(unfolded(), after);
        // A standard tree would move the selection to the parent on Left over a folded node, and
        // to the first child on Right over an unfolded one.
        EXPECT_EQ(TreeView_GetSelection(tree), keys) << "the folder stays selected";
    }
}

TEST_F(Tree, SelectingAListUnderAnUntickedFolderShowsFolderAndList)
{
    // The list is hidden twice over, by its own setting and, after the click below, by its folder.
    // Selecting it has to undo both.
    MakeList(dir.File(L"Off\\target.TUR"), true, false);
    Show();
    ClickBox(tree, Node({L"Off"}));
    Command(ListNode(L"target"), IDS_SELECTED);
    MAP *target = CacheList(L"target");
    EXPECT_EQ(GetGuidanceState().selectedList, target);
    EXPECT_EQ(target->visible, 1);
    EXPECT_EQ(target->defaultVisible, 1);
    EXPECT_EQ(NodeBox(tree, Node({L"Off"})), kBoxTicked);
    // Selecting also starts navigating to the list, hence both marks.
    EXPECT_EQ(Label(ListNode(L"target")), L"*#target");
    std::wstring stored;
    SettingsRegistry().ReadText(L"SelTour", 520, stored);
    EXPECT_EQ(stored, L"target");

    // The same command on the selected list works as a switch; the # mark goes together with the
    // *.
    Command(ListNode(L"target"), IDS_SELECTED);
    EXPECT_EQ(GetGuidanceState().selectedList, nullptr) << "the selected list is unselected";
    EXPECT_EQ(Label(ListNode(L"target")), L"target");
}

TEST_F(Tree, MenusOfListsAndFolders)
{
    MakeList(dir.File(L"Lists\\a.TUR"));
    Show();
    // Reduces a menu to pairs of command and state, keeping just the checked and greyed bits so
    // that other flags can't upset the comparison.
    auto items = [](HMENU menu) {
        std::vector<std::pair<UINT, UINT>> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            out.emplace_back(GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED));
        return out;
    };
    std::vector<std::pair<UINT, UINT>> seen;
    // Takes the menu's place on screen: the contents are copied while the menu exists, and the
    // returned 0 means that no command was chosen.
    SetNodeMenuHook([&](HMENU menu) {
        seen = items(menu);
        return 0u;
    });
    const int before = TreeRefreshCount();
    ShowNodeMenu(tree, ListNode(L"a"), POINT{300, 300});
    using Row = std::pair<UINT, UINT>;
    EXPECT_EQ(seen, (std::vector<Row>{{IDS_RENAME, 0}, {IDS_DELETE, 0}, {IDS_MOVE, 0}, {IDS_SELECTED, 0},
                                      {IDS_EXPORT, 0}, {IDS_DESCRIPTION, 0}, {IDS_PROPERTIES, 0}}));
    SelectList(CacheList(L"a"));
    // Changed in memory only; the file keeps its version. The cast is needed because CacheList
    // gives the base type.
    static_cast<TOURMAP *>(CacheList(L"a"))->formatVersion = 8;
    ShowNodeMenu(tree, ListNode(L"a"), POINT{300, 300});
    // Positions 3 and 5 are those of the seven-entry list menu compared above.
    EXPECT_EQ(seen[3], Row(IDS_SELECTED, MF_CHECKED));
    EXPECT_EQ(seen[5], Row(IDS_DESCRIPTION, MF_GRAYED)) << "files below version 9 have no description";
    ShowNodeMenu(tree, Node({L"Lists"}), POINT{5, 5});
    EXPECT_EQ(seen, (std::vector<Row>{{IDS_RENAME, 0}, {IDS_DELETE, 0}, {IDS_MOVE, 0}, {IDS_EXPORT, 0}, {IDS_SORT, 0}}));
    // A refresh may arrive later through the message queue, so its absence can be judged only
    // after pumping for a while.
    PumpUntil([] { return false; }, 250);
    EXPECT_EQ(TreeRefreshCount(), before) << "a dismissed menu refreshes nothing";

    // Properties: the item's text, captioned with its name; no refresh.
    messages.clear();
    // Called directly, since Command() would wait for a refresh that never comes.
    RunNodeCommand(tree, ListNode(L"a"), IDS_PROPERTIES);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, L"a");
    EXPECT_NE(messages[0].text.find(dir.File(L"Lists\\a.TUR")), std::wstring::npos);
}

TEST_F(Tree, ListCommandsOnRealFiles)
{
    MakeList(dir.File(L"Lists\\one.TUR"));
    MakeList(dir.File(L"Lists\\two.TUR"));
    MakeList(dir.File(L"Lists\\three.TUR"));
    Show();

    // Rename through the dialog.
    SetDialogOpenedHook([](HWND d, UINT id) {
        // Other dialogs are left alone. OK is posted, so it is handled by the dialog's own message
        // loop once this hook has returned.
        if (id == IDD_RENAME) {
            SetDlgItemTextW(d, IDC_NEW_NAME, L"uno");
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        }
    });
    Command(ListNode(L"one"), IDS_RENAME);
    EXPECT_TRUE(FileExists(dir.File(L"Lists\\uno.TUR")));
    EXPECT_FALSE(FileExists(dir.File(L"Lists\\one.TUR")));
    ASSERT_NE(ListNode(L"uno"), nullptr);
    EXPECT_EQ(Label(ListNode(L"uno")), L"uno");

    // Delete: Cancel keeps both, No keeps the file, Yes removes it.
    struct DeleteCase {
        const char *name;
        int answer;
        const wchar_t *list;
        bool listed, file;
    };
    // The order of the cases matters: cancel leaves "two" in place for the "no" case, which drops
    // it from the catalogue but keeps its file. "yes" therefore needs another list.
    for (const DeleteCase &c : {DeleteCase{"cancel", IDCANCEL, L"two", true, true},
                                DeleteCase{"no", IDNO, L"two", false, true},
                                DeleteCase{"yes", IDYES, L"three", false, false}}) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        messages.clear();
        Command(ListNode(c.list), IDS_DELETE);
        ASSERT_EQ(messages.size(), 1u);
        // The mask picks out the default-button bits; Cancel is the third button after Yes and No.
        EXPECT_EQ(messages[0].flags & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON3)) << "Cancel is the default";
        EXPECT_EQ(CacheList(c.list) != nullptr, c.listed);
        EXPECT_EQ(ListNode(c.list) != nullptr, c.listed);
        EXPECT_EQ(FileExists(dir.File(std::wstring(L"Lists\\") + c.list + L".TUR")), c.file);
    }

    // Move into another folder.
    SetFolderChooserHook([this] { return dir.File(L"Moved"); });
    Command(ListNode(L"uno"), IDS_MOVE);
    // Nothing in this test creates Moved beforehand, so the command has to make the folder as
    // well.
    EXPECT_TRUE(FileExists(dir.File(L"Moved\\uno.TUR")));
    ASSERT_NE(CacheList(L"uno"), nullptr);
    EXPECT_EQ(CacheList(L"uno")->path, dir.File(L"Moved\\uno.TUR"));
    EXPECT_NE(Node({L"Moved", L"uno"}), nullptr);
    EXPECT_EQ(GetGuidanceState().folderChoice, dir.File(L"Moved\\")) << "the next choice starts there";

    // Description: the dialog shows the name; Cancel stores nothing.
    std::wstring shown;
    // If the dialog never opened, shown would stay empty and the comparison below would fail.
    SetDialogOpenedHook([&](HWND d, UINT id) {
        if (id == IDD_DESCRIPTION) {
            wchar_t text[100] = {};
            GetDlgItemTextW(d, IDC_NAME, text, 100);
            shown = text;
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }
    });
    // Command() is right even for a cancelled dialog, because the refresh follows all the same, as
    // with a cancelled delete.
    Command(ListNode(L"uno"), IDS_DESCRIPTION);
    EXPECT_EQ(shown, L"uno");

    // Export: the dialog's choice, then the folder; the GPX file is written, no refresh.
    SetDialogOpenedHook([](HWND d, UINT id) {
        if (id == IDD_TOUR_EXPORT)
            PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    SetFolderChooserHook([this] { return dir.File(L"Out"); });
    CreateFolders(dir.File(L"Out"));
    // The options are shared between tests, so they are set back to their defaults before the
    // dialog shows them.
    GetExportOptions() = ExportOptions{};
    // The file is looked for straight after the call, so the export has to be finished when
    // RunNodeCommand returns.
    RunNodeCommand(tree, ListNode(L"uno"), IDS_EXPORT);
    EXPECT_TRUE(FileExists(dir.File(L"Out\\uno.gpx")));
}

TEST_F(Tree, FolderCommandsTouchNothingOutsideTheFolder)
{
    MakeList(dir.File(L"Tours\\a.TUR"));
    MakeList(dir.File(L"Tours\\Deep\\b.TUR"));
    // Tours2 and ToursX begin with the name of the folder being changed. A command that compared
    // paths as plain prefixes, without the separator, would take them in too.
    MakeList(dir.File(L"Tours2\\c.TUR"));
    MakeList(dir.File(L"ToursX\\d.TUR"));
    WriteBytes(dir.File(L"Tours\\keep-or-go.txt"), TourBytes{1});
    Show();

    // Rename: a bad name is refused by the dialog, a good one renames the folder.
    int renames = 0;
    SetDialogOpenedHook([&](HWND d, UINT id) {
        if (id != IDD_RENAME)
            return;
        // The dialog opens once: the first name put in tries to leave the parent folder, and the
        // counter is 1 from then on.
        SetDlgItemTextW(d, IDC_NEW_NAME, renames++ == 0 ? L"..\\escape" : L"Trips");
        // Sent, not posted, so the refusal and its message are over before the second name is
        // typed into the same, still open dialog.
        SendMessageW(d, WM_COMMAND, IDOK, 0);
        if (renames == 1) {
            SetDlgItemTextW(d, IDC_NEW_NAME, L"Trips");
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        }
    });
    messages.clear();
    Command(Node({L"Tours"}), IDS_RENAME);
    ASSERT_EQ(messages.size(), 1u) << "the bad name got its message";
    EXPECT_NE(messages[0].text.find(L"..\\escape"), std::wstring::npos);
    EXPECT_FALSE(FileExists(dir.Path() + L"\\..\\escape"));
    EXPECT_TRUE(FileExists(dir.File(L"Trips\\Deep\\b.TUR")));
    EXPECT_FALSE(FileExists(dir.File(L"Tours")));
    ASSERT_NE(CacheList(L"b"), nullptr);
    // The rename reaches the stored paths of lists in subfolders, not just of those directly in
    // the folder.
    EXPECT_EQ(CacheList(L"b")->path, dir.File(L"Trips\\Deep\\b.TUR"));

    // Move: the lists keep their paths relative to the folder.
    SetFolderChooserHook([this] { return dir.File(L"Elsewhere"); });
    // The chosen folder takes the place of Trips: a.TUR ends up in Elsewhere itself, not in
    // Elsewhere\Trips.
    Command(Node({L"Trips"}), IDS_MOVE);
    EXPECT_TRUE(FileExists(dir.File(L"Elsewhere\\a.TUR")));
    EXPECT_TRUE(FileExists(dir.File(L"Elsewhere\\Deep\\b.TUR")));
    EXPECT_TRUE(FileExists(dir.File(L"Tours2\\c.TUR")));

    // Export of a folder: every list below it.
    SetDialogOpenedHook([](HWND d, UINT id) {
        if (id == IDD_TOUR_EXPORT)
            PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    SetFolderChooserHook([this] { return dir.File(L"Out"); });
    CreateFolders(dir.File(L"Out"));
    GetExportOptions() = ExportOptions{};
    RunNodeCommand(tree, Node({L"Elsewhere"}), IDS_EXPORT);
    EXPECT_TRUE(FileExists(dir.File(L"Out\\a.gpx")));
    // b comes from Elsewhere\Deep, yet its file is written directly into the export folder.
    EXPECT_TRUE(FileExists(dir.File(L"Out\\b.gpx")));
    EXPECT_FALSE(FileExists(dir.File(L"Out\\c.gpx")));

    // Delete: No keeps everything; Yes removes the folder with all in it, and only that.
    MakeList(dir.File(L"Tours\\e.TUR"));
    WriteBytes(dir.File(L"Tours\\Sub\\other.bin"), TourBytes{1});
    CreateFolders(dir.File(L"Tours\\Sub"));
    WriteBytes(dir.File(L"Tours\\Sub\\other.bin"), TourBytes{1});
    // These files were made after Show(), so the catalogue and then the tree must catch up before
    // the Tours node can be found.
    ScanCatalogue(GetCatalogue(), nullptr);
    RefreshTree();
    answer = IDNO;
    messages.clear();
    // Answering No still brings a refresh, so Command() can wait for it.
    Command(Node({L"Tours"}), IDS_DELETE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].flags & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2)) << "No is the default";
    EXPECT_TRUE(FileExists(dir.File(L"Tours\\e.TUR")));
    answer = IDYES;
    Command(Node({L"Tours"}), IDS_DELETE);
    EXPECT_FALSE(FileExists(dir.File(L"Tours")));
    EXPECT_EQ(CacheList(L"e"), nullptr);
    EXPECT_TRUE(FileExists(dir.File(L"Tours2\\c.TUR"))) << "sibling starting with the same letters";
    EXPECT_TRUE(FileExists(dir.File(L"ToursX\\d.TUR")));
    EXPECT_TRUE(FileExists(dir.File(L"Elsewhere\\a.TUR")));
    EXPECT_NE(CacheList(L"c"), nullptr);
}

TEST_F(Tree, SortRunsThroughTheFourOrders)
{
    MakeList(dir.File(L"S\\beta.TUR"), true, true, L"x");
    MakeList(dir.File(L"S\\Alpha.TUR"), true, true, L"x");
    MakeList(dir.File(L"S\\gamma.TUR"), true, true, L"x");
    Show();
    // Dates compare as plain text: 02/01/2009 sorts before 15/12/2008.
    CacheList(L"beta")->dateText = L"15/12/2008";
    CacheList(L"Alpha")->dateText = L"02/01/2009";
    CacheList(L"gamma")->dateText = L"15/12/2008";
    // Reads the names along the catalogue's linked list and checks that the tail is the last one
    // reached, since sorting has to relink both ends.
    auto order = [] {
        std::vector<std::wstring> names;
        for (MAP *m = GetCatalogue().heads[kItemCacheList]; m; m = m->next)
            names.push_back(m->name);
        EXPECT_EQ(GetCatalogue().tails[kItemCacheList]->name, names.back());
        return names;
    };
    using Names = std::vector<std::wstring>;
    SortCacheListsBy(0);
    EXPECT_EQ(order(), (Names{L"Alpha", L"beta", L"gamma"}));
    // Orders 0 and 1 are by name, up and down; 2 and 3 are by date, up and down. Each call starts
    // from the order the one before it left, which decides between equal dates.
    SortCacheListsBy(1);
    EXPECT_EQ(order(), (Names{L"gamma", L"beta", L"Alpha"}));
    SortCacheListsBy(2);
    EXPECT_EQ(order(), (Names{L"Alpha", L"gamma", L"beta"})) << "stable: gamma stays before beta";
    SortCacheListsBy(3);
    // Still stable: gamma and beta share a date and keep their order while Alpha moves to the end.
    // Simply reversing the previous order would give beta, gamma, Alpha.
    EXPECT_EQ(order(), (Names{L"gamma", L"beta", L"Alpha"}));
    // The command takes the next order each time and the tree follows.
    Command(Node({L"S"}), IDS_SORT);
    // Which order the command starts with isn't fixed here, just that the next run gives a
    // different one.
    const Names first = order();
    Command(Node({L"S"}), IDS_SORT);
    EXPECT_NE(order(), first);
    HTREEITEM s = Node({L"S"});
    // The three lists are all in S, so its first child must be the head of the catalogue's list.
    EXPECT_EQ(NodeItem(tree, TreeView_GetChild(tree, s))->name, order().front());
}

}  // namespace
