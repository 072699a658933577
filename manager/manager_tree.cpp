/*
 * Shows the catalogue's cache lists as a tree of folders and keeps visibility, selection and file
 * commands in step with it. BuildTree splits each list's path into folder steps, inserts nodes and
 * fills an index which later lookups use in place of labels; then it restores the stored folding,
 * boxes and scroll position. Notifications and keys lead to ClickBox, ShowNodeMenu or
 * RunNodeCommand, and a command that changed something starts a short timer that rebuilds the
 * tree. RefreshHold delays that rebuild while menus and commands run. The tree state must be
 * stored before the index is cleared, because telling folders from lists depends on the index.
 */
#include "manager/manager_tree.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/guidance_state.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_sheet.h"
#include "manager/scan.h"
#include "manager/tree_commands.h"
#include "manager/tree_state.h"
#include "resources/resource_ids.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"

namespace {

// What the tree's nodes stand for, so that no command needs a walk of the catalogue or
// a path pieced together from labels.
struct TreeIndex {
    std::unordered_map<const MAP *, HTREEITEM> nodes;      // list item -> its node
    std::unordered_map<HTREEITEM, MAP *> items;            // list node -> its item
    std::unordered_map<HTREEITEM, std::wstring> folders;  // folder node -> its folder path
    // Folder nodes by parent (null: the roots) and their label in capitals.
    std::unordered_map<HTREEITEM, std::unordered_map<std::wstring, HTREEITEM>> children;
    void clear()
    {
        nodes.clear();
        items.clear();
        folders.clear();
        children.clear();
    }
};

// There is one managed tree at a time, and a null `tree` means that none exists. Functions that
// take a tree handle compare it with this one: for the managed tree they answer from the index,
// for another tree they read the control itself or, as FindItemNode does, find nothing.
struct TreeContext {
    HWND tree = nullptr;
    HIMAGELIST normal = nullptr;
    HIMAGELIST states = nullptr;
    TreeIndex index;
    int hold = 0;                 // commands and menus running: the refresh waits
    bool refreshWaiting = false;  // the timer fired while held
};
TreeContext g_tree;

// When set, this is called instead of showing the popup menu, and its result is taken as the
// chosen command.
std::function<UINT(HMENU)> g_menuHook;
std::function<void()> g_viewRefresh;
// The id of the pending refresh timer, 0 when none is pending.
UINT_PTR g_refreshTimer = 0;
// Counts the refreshes that the timer carried out; a direct call of RefreshTree is not counted.
int g_refreshCount = 0;
int g_nextSortOrder = 0;

// Ordinal comparison without regard to case, so "GEO" and "geo" are the same name whatever the
// user's language is.
bool SameName(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A label as the index keys it: names that Windows takes for the same give the same key.
std::wstring FoldKey(const std::wstring &label)
{
    // Capitals are mapped one to one here, so the key has the label's length and the buffer needs
    // no room for a terminator. The mapping rejects a length of 0, hence the test for an empty
    // label.
    std::wstring key = label;
    if (!key.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, label.c_str(), static_cast<int>(label.size()),
                      key.data(), static_cast<int>(key.size()), nullptr, nullptr, 0);
    return key;
}

// Dialogs get the top-level window as owner rather than the tree, so that the whole sheet is
// blocked while they are open.
HWND OwnerOf(HWND tree)
{
    HWND root = GetAncestor(tree, GA_ROOT);
    return root ? root : tree;
}

// ---- nodes --------------------------------------------------------------------------

TVITEMW Query(HWND tree, HTREEITEM node, UINT mask, wchar_t *text = nullptr, int chars = 0)
{
    TVITEMW item{};
    item.mask = mask;
    item.hItem = node;
    item.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED;
    item.pszText = text;
    item.cchTextMax = chars;
    TreeView_GetItem(tree, &item);
    return item;
}

// The box is the node's state image. Its index sits in bits 12 to 15 of the state, so box 2 is
// stored as 0x2000; the mask leaves the other state bits, such as expanded, alone.
void SetBox(HWND tree, HTREEITEM node, int box)
{
    TreeView_SetItemState(tree, node, INDEXTOSTATEIMAGEMASK(box), TVIS_STATEIMAGEMASK);
}

void SetImage(HWND tree, HTREEITEM node, int image)
{
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = node;
    item.iImage = item.iSelectedImage = image;
    TreeView_SetItem(tree, &item);
}

// Adds a node as the last child, so siblings stand in catalogue order and sorting the catalogue is
// what sorts the tree. A null `item` makes a folder: its lParam stays null, and it is declared to
// have children because BuildTree creates a folder only to put something below it.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::wstring &label, int image, int box, MAP *item)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t *>(label.c_str());
    insert.item.iImage = insert.item.iSelectedImage = image;
    insert.item.state = INDEXTOSTATEIMAGEMASK(box);
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.lParam = reinterpret_cast<LPARAM>(item);
    insert.item.cChildren = item ? 0 : 1;
    return TreeView_InsertItem(tree, &insert);
}

// Marks stand around the name: "*" for the selected list, "#" for the navigated one, brackets for
// the one being recorded. A list "Home" that is selected and recording reads "*[Home]". The marks
// are part of the node's text, so they change only when the tree is built again.
std::wstring ListLabel(MAP *item)
{
    const GuidanceState &guidance = GetGuidanceState();
    const bool recording = CatalogueExists() && GetCatalogue().recordingItem == item;
    return ui::FormatText(L"%s%s%s%s%s%s", guidance.selectedList == item ? L"*" : L"",
                          guidance.navigatedList == item ? L"#" : L"", recording ? L"[" : L"", item->name.c_str(),
                          recording ? L"]" : L"", L"");
}

std::wstring RootLabelWithSpace(const std::wstring &label)
{
    // The closing backslash is required by the disk space call for a share: "\\server\share" must
    // be asked as "\\server\share\". When the call fails, the sizes stay 0 and `known` tells the
    // label so.
    std::wstring root = label + L"\\";
    ULARGE_INTEGER available{}, total{}, free{};
    const bool known = GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free) != 0;
    return DiskSpaceLabel(label, known, total.QuadPart, free.QuadPart);
}

// The folders of an item's path as the tree shows them, each with its label and its folder
// path, from the root down. The root is a drive ("C:"), a share ("\\server\share") or "\"
// with the first folder ("\first"). The path is made canonical first: no label names a
// parent ("..") or the folder itself (".").
struct FolderStep {
    std::wstring label;
    std::wstring folder;
};
// For a folder "C:\Geo\Lists" the steps are "C:" with the root as its folder, "Geo" with "C:\Geo",
// and "Lists" with "C:\Geo\Lists". An empty result means that the list gets no folder and is
// inserted at the top level.
std::vector<FolderStep> FolderSteps(const std::wstring &itemPath)
{
    std::vector<FolderStep> steps;
    const std::wstring folder = path::CanonicalFolder(path::FolderOf(itemPath));
    const std::wstring root = path::RootOf(folder);
    if (root.empty())
        return steps;
    size_t start = root.size();
    // A path that begins with a single backslash has no drive to show, so the first folder is
    // joined to the root: "\first\second" gives "\first" and then "second". For "\" alone the
    // search finds nothing, `cut` becomes 1 and no step is made.
    if (root == L"\\") {
        size_t cut = folder.find(L'\\', 1);
        if (cut == std::wstring::npos)
            cut = folder.size();
        if (cut <= 1)
            return steps;  // a list right in "\" stands at the top
        steps.push_back({folder.substr(0, cut), folder.substr(0, cut)});
        start = cut;
    } else {
        std::wstring label = root;
        if (label.back() == L'\\')
            label.pop_back();
        steps.push_back({label, root});
    }
    // The root may or may not end in a backslash, so a separator is skipped only if there is one.
    // Empty pieces make no step, yet `start` still moves on, which ends the loop.
    while (start < folder.size()) {
        if (folder[start] == L'\\')
            ++start;
        size_t cut = folder.find(L'\\', start);
        if (cut == std::wstring::npos)
            cut = folder.size();
        if (cut > start)
            steps.push_back({folder.substr(start, cut - start), folder.substr(0, cut)});
        start = cut;
    }
    return steps;
}

// In the managed tree the index decides. In another tree a node without a listed item counts as a
// folder.
bool IsFolderNode(HWND tree, HTREEITEM node)
{
    if (tree == g_tree.tree)
        return node && g_tree.index.folders.count(node) != 0;
    return node && NodeItem(tree, node) == nullptr;
}

// A folder node below `parent` (null: the roots) by its label; list nodes never match.
HTREEITEM FolderChild(const TreeIndex &index, HTREEITEM parent, const std::wstring &label)
{
    // The free-space text of a root is stripped before the lookup, so a root is found again
    // although its figures have changed. The keys were stored in capitals, so the label must be
    // folded the same way.
    auto level = index.children.find(parent);
    if (level == index.children.end())
        return nullptr;
    auto found = level->second.find(FoldKey(StripDiskSpace(label)));
    return found == level->second.end() ? nullptr : found->second;
}

bool BoxTicked(int box)
{
    return box == kBoxTicked || box == kBoxTickedGreyed;
}

// Updates everything below `node`: under an effectively visible folder greyed boxes return
// and lists get their own visibility back; under a hidden one boxes grey and lists hide.
void UpdateBelow(HWND tree, HTREEITEM node, bool visible)
{
    for (HTREEITEM child = TreeView_GetChild(tree, node); child; child = TreeView_GetNextSibling(tree, child)) {
        const int box = NodeBox(tree, child);
        const bool ticked = BoxTicked(box);
        SetBox(tree, child, visible ? (ticked ? kBoxTicked : kBoxUnticked) : (ticked ? kBoxTickedGreyed : kBoxUntickedGreyed));
        if (MAP *item = NodeItem(tree, child)) {
            item->SetVisible(visible && item->defaultVisible != 0, false);
        } else {
            UpdateBelow(tree, child, visible && ticked);
        }
    }
}

// Works from the top down: a hidden folder first greys everything below it, and only then are the
// entries of its children applied. Entries whose folder is no longer in the tree are skipped
// together with their children.
void ApplyEntries(HWND tree, const TreeIndex &index, HTREEITEM parent, const std::vector<TreeStateEntry> &entries)
{
    for (const TreeStateEntry &entry : entries) {
        HTREEITEM node = FolderChild(index, parent, entry.label);
        if (!node)
            continue;
        if (entry.expanded) {
            TreeView_Expand(tree, node, TVE_EXPAND);
            // The picture is set here too, so that it matches the folding without relying on an
            // expand notification from the control.
            SetImage(tree, node, kImageOpenFolder);
        }
        if (!entry.visible) {
            // A folder that already became greyed through a hidden parent must stay greyed; it
            // only loses its tick.
            SetBox(tree, node, NodeBox(tree, node) == kBoxTickedGreyed || NodeBox(tree, node) == kBoxUntickedGreyed
                                   ? kBoxUntickedGreyed
                                   : kBoxUnticked);
            UpdateBelow(tree, node, false);
        }
        ApplyEntries(tree, index, node, entry.children);
    }
}

// Only folders are recorded. A list's box is not part of this state, since BuildTree takes it from
// the list's `defaultVisible`.
void CollectEntries(HWND tree, HTREEITEM parent, std::vector<TreeStateEntry> &out)
{
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node)) {
        if (!IsFolderNode(tree, node))
            continue;
        TreeStateEntry entry;
        entry.label = NodeLabel(tree, node);
        entry.visible = NodeBox(tree, node) == kBoxTicked;
        entry.expanded = (TreeView_GetItemState(tree, node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        CollectEntries(tree, node, entry.children);
        out.push_back(std::move(entry));
    }
}

// Needs the node index still filled: with an empty index no node counts as a folder and an empty
// state would be written.
void StoreState()
{
    if (g_tree.tree)
        WriteTreeState(L"PMan", TreeStateText(g_tree.tree));
}

void CALLBACK RefreshTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat, so killing it at once makes this a single shot.
    KillTimer(nullptr, id);
    if (id == g_refreshTimer)
        g_refreshTimer = 0;
    // A menu, dialog or message box of a command runs its own message loop: a rebuilt tree
    // would leave the command with a node that no longer exists.
    if (g_tree.hold > 0) {
        g_tree.refreshWaiting = true;
        return;
    }
    RefreshTree();
    ++g_refreshCount;
}

// Restarts the wait of 100 ms on each call, so several changes in quick succession end in one
// rebuild.
void RefreshLater()
{
    if (g_refreshTimer)
        KillTimer(nullptr, g_refreshTimer);
    g_refreshTimer = SetTimer(nullptr, 0, 100, RefreshTimerProc);
}

// Holds the tree's refresh while a command or its menu runs; a refresh that came due
// meanwhile follows after.
class RefreshHold {
public:
    RefreshHold() { ++g_tree.hold; }
    ~RefreshHold()
    {
        // Holds nest: ShowNodeMenu takes one and RunNodeCommand a second. Only the release of the
        // last one starts the postponed refresh, and it goes through the timer so that the tree is
        // not rebuilt while the caller is still returning. If the tree was destroyed meanwhile,
        // the flag is just cleared.
        if (--g_tree.hold == 0 && g_tree.refreshWaiting) {
            g_tree.refreshWaiting = false;
            if (g_tree.tree)
                RefreshLater();
        }
    }
    RefreshHold(const RefreshHold &) = delete;
    RefreshHold &operator=(const RefreshHold &) = delete;
};

// A node being removed from the catalogue leaves the tree at once, so that no node points
// at a destroyed item until the next refresh.
void OnItemRemoved(MAP *item)
{
    if (GetGuidanceState().selectedList == item)
        SelectList(nullptr);
    auto found = g_tree.index.nodes.find(item);
    if (found == g_tree.index.nodes.end())
        return;
    HTREEITEM node = found->second;
    // The index entries go before the node, so that a notification sent during the deletion finds
    // no item behind it. The iterator is used up by the erase, hence the copy of the node handle
    // above.
    g_tree.index.nodes.erase(found);
    g_tree.index.items.erase(node);
    if (g_tree.tree)
        TreeView_DeleteItem(g_tree.tree, node);
}

void WriteSelectedName()
{
    StoreSelectionFromManager();
    MAP *selected = GetGuidanceState().selectedList;
    // An empty text is stored when no list is selected.
    SettingsRegistry().WriteText(L"SelTour", selected ? selected->name : std::wstring());
}

// Makes the list and all its folders visible (selecting it does).
void ShowWithFolders(HWND tree, HTREEITEM node, MAP *item)
{
    item->SetVisible(true, true);
    if (auto *tour = dynamic_cast<TOURMAP *>(item))
        WriteTourHeader(tour, true, false);
    SetBox(tree, node, kBoxTicked);
    HTREEITEM top = node;
    for (HTREEITEM up = TreeView_GetParent(tree, node); up; up = TreeView_GetParent(tree, up)) {
        SetBox(tree, up, kBoxTicked);
        top = up;
    }
    if (top != node)
        UpdateBelow(tree, top, true);
}

void ToggleSelected(HWND tree, MAP *item)
{
    if (GetGuidanceState().selectedList == item) {
        SelectList(nullptr);
    } else {
        if (item->type == kItemTour)
            if (auto *tour = dynamic_cast<TOURMAP *>(item)) {
                // A tour is walked with the parser before it becomes the selected list; other
                // lists are selected directly.
                TourParser_base statistics(tour);
                Walk(&statistics);
            }
        SelectList(item);
        if (HTREEITEM node = FindItemNode(tree, item))
            ShowWithFolders(tree, node, item);
        RefreshManagerViews();
    }
    WriteSelectedName();
}

// Each id serves both as the text resource and as the command that RunNodeCommand receives. The
// caller owns the menu and must destroy it. The description entry is enabled for tours from format
// version 9 on; for version 8, or a list that is no tour, it is greyed.
HMENU BuildMenu(HWND tree, HTREEITEM node, MAP *item)
{
    HMENU menu = CreatePopupMenu();
    auto add = [menu](UINT id, UINT flags = 0) {
        AppendMenuW(menu, MF_STRING | flags, id, LoadText(id).c_str());
    };
    add(IDS_RENAME);
    add(IDS_DELETE);
    add(IDS_MOVE);
    if (item) {
        add(IDS_SELECTED, GetGuidanceState().selectedList == item ? MF_CHECKED : 0);
        add(IDS_EXPORT);
        auto *tour = dynamic_cast<TOURMAP *>(item);
        add(IDS_DESCRIPTION, tour && tour->formatVersion >= 9 ? 0 : MF_GRAYED);
        add(IDS_PROPERTIES);
    } else {
        add(IDS_EXPORT);
        add(IDS_SORT);
    }
    (void)tree;
    (void)node;
    return menu;
}

void OnClick(HWND tree)
{
    // The click notification carries no position, so the cursor is read and converted to the
    // tree's coordinates. Only a hit on the box itself toggles; a click on the label or picture is
    // left to the control.
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(tree, &hit.pt);
    HTREEITEM node = TreeView_HitTest(tree, &hit);
    if (node && (hit.flags & TVHT_ONITEMSTATEICON))
        ClickBox(tree, node);
}

void OnRightClick(HWND tree)
{
    // The position is kept in screen coordinates as well, because the popup menu is placed by them
    // while the hit test needs client coordinates.
    POINT screen;
    GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(tree, &hit.pt);
    HTREEITEM node = TreeView_HitTest(tree, &hit);
    if (node)
        ShowNodeMenu(tree, node, screen);
}

// Left folds an unfolded folder and unfolds a folded one; Right unfolds. Other nodes keep
// the tree's own keys. False when the key is not ours.
bool OnKey(HWND tree, WPARAM key)
{
    HTREEITEM node = TreeView_GetSelection(tree);
    if ((key != VK_LEFT && key != VK_RIGHT) || !node || !IsFolderNode(tree, node))
        return false;
    const bool expanded = (TreeView_GetItemState(tree, node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    TreeView_Expand(tree, node, key == VK_LEFT && expanded ? TVE_COLLAPSE : TVE_EXPAND);
    return true;
}

// The tree's own handling of Left would fold and then move up; the keys are taken first.
// Space, which opened the manager, closes it again as OK does: the sheet is modal, so the key
// never reaches the main window while it is open.
LRESULT CALLBACK TreeKeys(HWND tree, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        CloseManagerAsOk();
        return 0;
    }
    if (message == WM_CHAR && wParam == L' ')
        return 0;  // no search for a blank
    if (message == WM_KEYDOWN && OnKey(tree, wParam))
        return 0;
    return DefSubclassProc(tree, message, wParam, lParam);
}

}  // namespace

// ---- public -------------------------------------------------------------------------

HWND CreateManagerTree(HWND parent)
{
    // A tree left from before is stored and destroyed first, since window, image lists and index
    // exist only once.
    DestroyManagerTree();
    RECT r{};
    GetClientRect(parent, &r);
    HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_SHOWSELALWAYS,
                                0, 0, r.right, r.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tree) {
        ui::ShowMessage(IDS_TREE_CREATE_FAILED, IDS_TREE_CAPTION, MB_OK);
        return nullptr;
    }
    const bool large = GetAppState().drawScale == 2;
    const int size = large ? 32 : 16;
    g_tree.normal = ImageList_LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(large ? IDB_TREE_IMAGES_LARGE : IDB_TREE_IMAGES),
                                         size, 0, RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    g_tree.states = ImageList_LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(large ? IDB_TREE_STATES_LARGE : IDB_TREE_STATES),
                                         size, 0, RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    // Both lists must hold at least three pictures. On failure whatever did load is released and
    // the window destroyed, so `g_tree` stays without a tree and the caller gets null.
    if (!g_tree.normal || !g_tree.states || ImageList_GetImageCount(g_tree.normal) <= 2 ||
        ImageList_GetImageCount(g_tree.states) <= 2) {
        ui::ShowMessage(IDS_TREE_IMAGES_FAILED, IDS_TREE_CAPTION, MB_OK);
        if (g_tree.normal)
            ImageList_Destroy(g_tree.normal);
        if (g_tree.states)
            ImageList_Destroy(g_tree.states);
        g_tree.normal = g_tree.states = nullptr;
        DestroyWindow(tree);
        return nullptr;
    }
    TreeView_SetImageList(tree, g_tree.normal, TVSIL_NORMAL);
    TreeView_SetImageList(tree, g_tree.states, TVSIL_STATE);
    // Must be set before BuildTree runs, as BuildTree hands its index over only for the managed
    // tree and the handling of boxes then looks items up in it.
    g_tree.tree = tree;
    SetWindowSubclass(tree, TreeKeys, 1, 0);
    SetItemRemovalObserver(OnItemRemoved);
    BuildTree(tree);
    return tree;
}

// Does nothing when no tree exists, so it may be called repeatedly. The state is written first,
// while nodes and index are both intact.
void DestroyManagerTree()
{
    if (!g_tree.tree)
        return;
    StoreState();
    if (g_refreshTimer) {
        KillTimer(nullptr, g_refreshTimer);
        g_refreshTimer = 0;
    }
    SetItemRemovalObserver(nullptr);
    HWND tree = g_tree.tree;
    // Cleared before the window goes, so that HandleTreeNotify ignores what the control sends
    // while it is being destroyed.
    g_tree.tree = nullptr;
    g_tree.index.clear();
    g_tree.refreshWaiting = false;
    RemoveWindowSubclass(tree, TreeKeys, 1);
    DestroyWindow(tree);
    // A tree view does not destroy the image lists given to it, so they are released here, after
    // the window that used them.
    ImageList_Destroy(g_tree.normal);
    ImageList_Destroy(g_tree.states);
    g_tree.normal = g_tree.states = nullptr;
}

HWND ManagerTreeWindow()
{
    return g_tree.tree;
}

// Inserts into a tree that is expected to be empty; RefreshTree deletes the old nodes before
// calling it. Lists that share a folder share its node: for "C:\Geo\a" and "C:\Geo\b" the second
// finds "C:" and "Geo" in the index and adds only itself.
void BuildTree(HWND tree)
{
    TreeIndex index;
    Catalogue &catalogue = GetCatalogue();
    // Drawing is off while nodes are inserted and unfolded, and is turned on again below, followed
    // by a full repaint.
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    for (MAP *item = catalogue.heads[kItemCacheList]; item; item = item->next) {
        HTREEITEM parent = nullptr;
        for (const FolderStep &step : FolderSteps(item->path)) {
            HTREEITEM node = FolderChild(index, parent, step.label);
            if (!node) {
                node = Insert(tree, parent, parent ? step.label : RootLabelWithSpace(step.label), kImageClosedFolder,
                              kBoxTicked, nullptr);
                index.children[parent][FoldKey(step.label)] = node;
                index.folders[node] = step.folder;
            }
            parent = node;
        }
        // The list's visibility starts from its own setting; unticked folders hide it below.
        item->SetVisible(item->defaultVisible != 0, false);
        HTREEITEM node = Insert(tree, parent, ListLabel(item), kImageDocument,
                                item->defaultVisible ? kBoxTicked : kBoxUnticked, item);
        index.nodes[item] = node;
        index.items[node] = item;
    }
    // Copied, not moved: ApplyEntries still reads the local index. The copy must be in place
    // before that call, because UpdateBelow finds list items through NodeItem, which asks the
    // shared index.
    if (tree == g_tree.tree)
        g_tree.index = index;
    const TreeState state = ParseTreeState(ReadTreeState(L"PMan"));
    ApplyEntries(tree, index, nullptr, state.entries);
    HTREEITEM first = nullptr;
    // Follows the stored labels down as far as they still exist. If the last one has gone or its
    // label changed, the deepest folder that was found is scrolled to instead. FindChild is used
    // because the path may end at a list, which the folder index does not hold.
    for (const std::wstring &label : state.positionTail) {
        HTREEITEM next = FindChild(tree, first, label);
        if (!next)
            break;
        first = next;
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    if (first)
        TreeView_SelectSetFirstVisible(tree, first);
    InvalidateRect(tree, nullptr, TRUE);
    RefreshManagerViews();
}

void RefreshTree()
{
    HWND tree = g_tree.tree;
    if (!tree)
        return;
    // The order matters: the state is saved while the index can still tell folders, then the index
    // is emptied so that no handle outlives its node, and BuildTree reads the saved state back.
    StoreState();
    g_tree.index.clear();
    TreeView_DeleteAllItems(tree);
    BuildTree(tree);
}

std::wstring TreeStateText(HWND tree)
{
    TreeState state;
    CollectEntries(tree, nullptr, state.entries);
    if (HTREEITEM first = TreeView_GetFirstVisible(tree)) {
        std::vector<std::wstring> path;
        for (HTREEITEM node = first; node; node = TreeView_GetParent(tree, node))
            path.insert(path.begin(), NodeLabel(tree, node));
        // The labels from the root down to the topmost visible node, which BuildTree uses to
        // scroll back to the same place.
        state.positionTail = path;
    }
    return FormatTreeState(state);
}

// Leaves out the free-space text of a root, so labels can be stored and compared even though that
// text varies.
std::wstring NodeLabel(HWND tree, HTREEITEM node)
{
    wchar_t text[520] = {};
    Query(tree, node, TVIF_TEXT, text, 520);
    return StripDiskSpace(text);
}

// In the managed tree a list node gives an empty path. In another tree the labels are joined
// upwards: "Geo" below "C:" gives "C:\Geo".
std::wstring FolderPathOf(HWND tree, HTREEITEM node)
{
    if (tree == g_tree.tree) {
        auto found = g_tree.index.folders.find(node);
        return found == g_tree.index.folders.end() ? std::wstring() : found->second;
    }
    std::wstring path;
    for (HTREEITEM n = node; n; n = TreeView_GetParent(tree, n))
        path = path.empty() ? NodeLabel(tree, n) : NodeLabel(tree, n) + L"\\" + path;
    return path;
}

MAP *NodeItem(HWND tree, HTREEITEM node)
{
    if (!node)
        return nullptr;
    if (tree == g_tree.tree) {
        // Removed items leave the index at once (OnItemRemoved).
        auto found = g_tree.index.items.find(node);
        return found == g_tree.index.items.end() ? nullptr : found->second;
    }
    auto *item = reinterpret_cast<MAP *>(Query(tree, node, TVIF_PARAM).lParam);
    // A node of an item that has left the catalogue counts as none.
    return item && CatalogueExists() && GetCatalogue().IsListed(item) ? item : nullptr;
}

int NodeBox(HWND tree, HTREEITEM node)
{
    // Moves the state image index down from bits 12 to 15: a state of 0x2000 gives box 2. A node
    // without a box gives 0.
    return static_cast<int>((TreeView_GetItemState(tree, node, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

HTREEITEM FindItemNode(HWND tree, const MAP *item)
{
    // The item serves only as a key and is not dereferenced. For a tree other than the managed one
    // there is no index, and the result is null.
    if (tree == g_tree.tree) {
        auto found = g_tree.index.nodes.find(item);
        return found == g_tree.index.nodes.end() ? nullptr : found->second;
    }
    return nullptr;
}

// Compares the labels of all siblings, lists included, whereas FolderChild knows only folders.
HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::wstring &label)
{
    const std::wstring wanted = StripDiskSpace(label);
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node))
        if (SameName(NodeLabel(tree, node), wanted))
            return node;
    return nullptr;
}

void ClickBox(HWND tree, HTREEITEM node)
{
    // Under an unticked folder the boxes are greyed and a click has no effect; that folder has to
    // be ticked first.
    for (HTREEITEM up = TreeView_GetParent(tree, node); up; up = TreeView_GetParent(tree, up)) {
        const int box = NodeBox(tree, up);
        if (box == kBoxUnticked || box == kBoxUntickedGreyed)
            return;
    }
    const bool ticked = NodeBox(tree, node) != kBoxTicked;
    SetBox(tree, node, ticked ? kBoxTicked : kBoxUnticked);
    // A list changes its own visibility setting and, if it is a tour, has its header written. A
    // folder only hides or shows what lies below, so the lists there get their own setting back
    // when it is ticked again.
    if (MAP *item = NodeItem(tree, node)) {
        item->SetVisible(ticked, true);
        if (auto *tour = dynamic_cast<TOURMAP *>(item))
            WriteTourHeader(tour, true, false);
    } else {
        UpdateBelow(tree, node, ticked);
    }
    RefreshManagerViews();
}

void RunNodeCommand(HWND tree, HTREEITEM node, UINT command)
{
    if (!node || !command)
        return;
    RefreshHold hold;
    // Everything the command needs is taken now: after a modal loop the node is not used.
    HWND owner = OwnerOf(tree);
    MAP *item = NodeItem(tree, node);
    if (item) {
        // The path is copied because a command may remove the item, after which a reference into
        // it would be invalid.
        const std::wstring listPath = item->path;
        switch (command) {
        case IDS_RENAME: RenameList(owner, listPath); break;
        case IDS_DELETE: DeleteList(listPath); break;
        case IDS_MOVE: MoveList(owner, listPath); break;
        case IDS_SELECTED: ToggleSelected(tree, item); break;
        // Export and properties leave by `return`, since they change nothing that the tree shows;
        // commands that leave by `break` reach the refresh at the end.
        case IDS_EXPORT: ExportList(owner, listPath); return;
        case IDS_DESCRIPTION: RunDescriptionDialog(owner, item); break;
        case IDS_PROPERTIES: ui::ShowMessageText(item->InfoText(), item->name, MB_OK); return;
        default: return;
        }
    } else if (IsFolderNode(tree, node)) {
        const std::wstring folder = FolderPathOf(tree, node);
        const std::wstring label = NodeLabel(tree, node);
        switch (command) {
        case IDS_RENAME: RenameFolder(owner, folder, label); break;
        case IDS_DELETE: DeleteFolder(owner, folder); break;
        case IDS_MOVE: MoveFolder(owner, folder); break;
        case IDS_EXPORT: ExportFolder(owner, folder); return;
        case IDS_SORT: SortCacheLists(); break;
        default: return;
        }
    } else {
        return;
    }
    // Compared again because the tree may have been destroyed during a dialog. The rebuild is only
    // scheduled, so the node stays valid until the callers have returned.
    if (tree == g_tree.tree)
        RefreshLater();
}

void ShowNodeMenu(HWND tree, HTREEITEM node, POINT screen)
{
    // The menu's own message loop would otherwise let the refresh rebuild the tree.
    RefreshHold hold;
    HMENU menu = BuildMenu(tree, node, NodeItem(tree, node));
    UINT command = 0;
    if (g_menuHook) {
        command = g_menuHook(menu);
    } else {
        // The menu opens above and to the left of the cursor if there is room, otherwise below and
        // to the right. At (300, 200) its lower right corner is at (290, 190); at (50, 40) its
        // upper left corner is at (60, 50). A dismissed menu returns 0, which RunNodeCommand
        // ignores.
        UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
        int x = screen.x + 10, y = screen.y + 10;
        if (screen.x > 120 && screen.y > 80) {
            flags |= TPM_RIGHTALIGN | TPM_BOTTOMALIGN;
            x = screen.x - 10;
            y = screen.y - 10;
        }
        command = static_cast<UINT>(TrackPopupMenu(menu, flags, x, y, 0, tree, nullptr));
    }
    DestroyMenu(menu);
    RunNodeCommand(tree, node, command);
}

bool TreeRefreshWaiting()
{
    return g_tree.refreshWaiting;
}

void SetNodeMenuHook(std::function<UINT(HMENU)> hook)
{
    g_menuHook = std::move(hook);
}

// Takes only notifications that come from the managed tree. A right click returns 1 to keep the
// control from handling it further; the other cases return 0.
LRESULT HandleTreeNotify(const NMHDR *header)
{
    if (!header || !g_tree.tree || header->hwndFrom != g_tree.tree)
        return 0;
    HWND tree = g_tree.tree;
    switch (header->code) {
    case NM_CLICK:
        OnClick(tree);
        return 0;
    case NM_RCLICK:
        OnRightClick(tree);
        return 1;
    case TVN_ITEMEXPANDEDW: {
        const auto *view = reinterpret_cast<const NMTREEVIEWW *>(header);
        if (IsFolderNode(tree, view->itemNew.hItem))
            SetImage(tree, view->itemNew.hItem, view->action == TVE_EXPAND ? kImageOpenFolder : kImageClosedFolder);
        return 0;
    }
    default:
        return 0;
    }
}

void SetManagerViewRefreshHook(std::function<void()> hook)
{
    g_viewRefresh = std::move(hook);
}

void RefreshManagerViews()
{
    if (g_viewRefresh)
        g_viewRefresh();
}

// Unlike the menu command this never deselects, and it works without an open tree. The later
// refresh is what moves the "*" mark to the new list's label.
void SelectListInManager(MAP *item)
{
    if (!item)
        return;
    SelectList(item);
    WriteSelectedName();
    if (g_tree.tree) {
        if (HTREEITEM node = FindItemNode(g_tree.tree, item)) {
            ShowWithFolders(g_tree.tree, node, item);
            TreeView_SelectItem(g_tree.tree, node);
        }
        RefreshLater();
    }
    RefreshManagerViews();
}

int TreeRefreshCount()
{
    return g_refreshCount;
}

// Only the lowest two bits of `order` count: 0 is by name, 1 by name backwards, 2 by date, 3 by
// date backwards. Dates are compared as text. This relinks the catalogue but does not touch the
// tree, so the caller has to refresh it.
void SortCacheListsBy(int order)
{
    Catalogue &catalogue = GetCatalogue();
    std::vector<MAP *> items;
    for (MAP *item = catalogue.heads[kItemCacheList]; item; item = item->next)
        items.push_back(item);
    auto byName = [](const MAP *a, const MAP *b) {
        return CompareStringOrdinal(a->name.c_str(), -1, b->name.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    };
    auto byDate = [](const MAP *a, const MAP *b) { return a->dateText < b->dateText; };
    switch (order & 3) {
    case 0: std::stable_sort(items.begin(), items.end(), byName); break;
    // Going backwards swaps the arguments rather than negating the result, since a negated test
    // would call equal names smaller than each other, which the sort does not allow. Equal items
    // keep their earlier order.
    case 1: std::stable_sort(items.begin(), items.end(), [&](const MAP *a, const MAP *b) { return byName(b, a); }); break;
    case 2: std::stable_sort(items.begin(), items.end(), byDate); break;
    default: std::stable_sort(items.begin(), items.end(), [&](const MAP *a, const MAP *b) { return byDate(b, a); }); break;
    }
    // Rebuilds both link directions from the sorted order. For A, B the head is A, A's next is B,
    // B's previous is A and the tail is B. With no lists head and tail are both null.
    MAP *previous = nullptr;
    catalogue.heads[kItemCacheList] = items.empty() ? nullptr : items.front();
    for (MAP *item : items) {
        item->previous = previous;
        item->next = nullptr;
        if (previous)
            previous->next = item;
        previous = item;
    }
    catalogue.tails[kItemCacheList] = previous;
}

// Each call uses the next of the four orders, 0, 1, 2, 3 and then 0 again, so choosing the command
// repeatedly steps through them.
void SortCacheLists()
{
    SortCacheListsBy(g_nextSortOrder);
    g_nextSortOrder = (g_nextSortOrder + 1) & 3;
}
