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
#include "manager/tree_state.h"
#include "resources/resource_ids.h"
#include "tours/export_run.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"

namespace {

struct TreeContext {
    HWND tree = nullptr;
    HIMAGELIST normal = nullptr;
    HIMAGELIST states = nullptr;
    std::unordered_map<const MAP *, HTREEITEM> nodes;
};
TreeContext g_tree;

std::function<UINT(HMENU)> g_menuHook;
std::function<void()> g_viewRefresh;
UINT_PTR g_refreshTimer = 0;
int g_refreshCount = 0;
int g_nextSortOrder = 0;

bool SameName(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool StartsWithFolder(const std::wstring &path, const std::wstring &folder)
{
    // "folder\" as the leading part, compared the way Windows compares names.
    std::wstring prefix = folder;
    if (prefix.empty() || prefix.back() != L'\\')
        prefix += L'\\';
    return path.size() > prefix.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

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
    std::wstring root = label + L"\\";
    ULARGE_INTEGER available{}, total{}, free{};
    const bool known = GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free) != 0;
    return DiskSpaceLabel(label, known, total.QuadPart, free.QuadPart);
}

// The path of an item split into the tree's labels: the root ("C:" or "\first"), the folders,
// the file.
std::vector<std::wstring> PathLabels(const std::wstring &path)
{
    std::vector<std::wstring> parts;
    size_t start = !path.empty() && path[0] == L'\\' ? 1 : 0;
    while (start <= path.size()) {
        size_t cut = path.find(L'\\', start);
        if (cut == std::wstring::npos)
            cut = path.size();
        if (cut > start)
            parts.push_back(path.substr(start, cut - start));
        start = cut + 1;
    }
    if (!parts.empty() && !path.empty() && path[0] == L'\\')
        parts[0] = L"\\" + parts[0];
    return parts;
}

bool IsFolderNode(HWND tree, HTREEITEM node)
{
    return node && NodeItem(tree, node) == nullptr;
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

void ApplyEntries(HWND tree, HTREEITEM parent, const std::vector<TreeStateEntry> &entries)
{
    for (const TreeStateEntry &entry : entries) {
        HTREEITEM node = FindChild(tree, parent, entry.label);
        if (!node || !IsFolderNode(tree, node))
            continue;
        if (entry.expanded) {
            TreeView_Expand(tree, node, TVE_EXPAND);
            SetImage(tree, node, kImageOpenFolder);
        }
        if (!entry.visible) {
            SetBox(tree, node, NodeBox(tree, node) == kBoxTickedGreyed || NodeBox(tree, node) == kBoxUntickedGreyed
                                   ? kBoxUntickedGreyed
                                   : kBoxUnticked);
            UpdateBelow(tree, node, false);
        }
        ApplyEntries(tree, node, entry.children);
    }
}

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

void StoreState()
{
    if (g_tree.tree)
        WriteTreeState(L"PMan", TreeStateText(g_tree.tree));
}

void CALLBACK RefreshTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (id == g_refreshTimer)
        g_refreshTimer = 0;
    RefreshTree();
    ++g_refreshCount;
}

void RefreshLater()
{
    if (g_refreshTimer)
        KillTimer(nullptr, g_refreshTimer);
    g_refreshTimer = SetTimer(nullptr, 0, 100, RefreshTimerProc);
}

// A node being removed from the catalogue leaves the tree at once, so that no node points
// at a destroyed item until the next refresh.
void OnItemRemoved(MAP *item)
{
    if (GetGuidanceState().selectedList == item)
        SelectList(nullptr);
    auto found = g_tree.nodes.find(item);
    if (found == g_tree.nodes.end())
        return;
    HTREEITEM node = found->second;
    g_tree.nodes.erase(found);
    if (g_tree.tree)
        TreeView_DeleteItem(g_tree.tree, node);
}

void WriteSelectedName()
{
    StoreSelectionFromManager();
    MAP *selected = GetGuidanceState().selectedList;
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

// Every cache list whose file lies below the folder.
std::vector<MAP *> ListsBelow(const std::wstring &folder)
{
    std::vector<MAP *> lists;
    for (MAP *item = GetCatalogue().heads[kItemCacheList]; item; item = item->next)
        if (StartsWithFolder(item->path, folder))
            lists.push_back(item);
    return lists;
}

// Removes a folder with everything in it. Links are removed, never followed.
bool DeleteFolderTree(const std::wstring &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
                continue;
            std::wstring full = folder + L"\\" + found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    RemoveDirectoryW(full.c_str());
                else
                    DeleteFolderTree(full);
            } else {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return RemoveDirectoryW(folder.c_str()) != 0;
}

bool IsDriveRoot(const std::wstring &folder)
{
    return folder.size() == 2 && folder[1] == L':';
}

// ---- list commands ------------------------------------------------------------------

void RenameList(HWND tree, MAP *item)
{
    std::wstring name = item->name;
    if (RunRenameDialog(OwnerOf(tree), name))
        item->Rename(name);
}

void DeleteList(HWND tree, MAP *item)
{
    const std::wstring filePath = item->path;
    int answer = ui::ShowMessage(IDS_ASK_REMOVE_TOUR_FILE, IDS_DELETING, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION,
                                 filePath.c_str());
    (void)tree;
    if (answer != IDYES && answer != IDNO)
        return;
    DeleteSubkey(ItemSettingsKey(item->name));
    GetCatalogue().RemoveItem(item);
    if (answer == IDYES)
        DeleteFileW(filePath.c_str());
}

void MoveList(HWND tree, MAP *item)
{
    GuidanceState &guidance = GetGuidanceState();
    std::wstring chosen = guidance.folderChoice;
    if (!ChooseFolder(chosen))
        return;
    guidance.folderChoice = chosen;
    item->MoveTo(path::FolderOf(item->path), chosen);
    ScanCatalogue(GetCatalogue(), OwnerOf(tree));
}

void ToggleSelected(HWND tree, HTREEITEM node, MAP *item)
{
    if (GetGuidanceState().selectedList == item) {
        SelectList(nullptr);
    } else {
        if (item->type == kItemTour)
            if (auto *tour = dynamic_cast<TOURMAP *>(item)) {
                TourParser_base statistics(tour);
                Walk(&statistics);
            }
        SelectList(item);
        ShowWithFolders(tree, node, item);
        RefreshManagerViews();
    }
    WriteSelectedName();
}

void ExportList(HWND tree, MAP *item)
{
    if (auto *tour = dynamic_cast<TOURMAP *>(item))
        ExportTour(OwnerOf(tree), tour, true);
}

// ---- folder commands ----------------------------------------------------------------

void RenameFolder(HWND tree, HTREEITEM node)
{
    const std::wstring folder = FolderPathOf(tree, node);
    if (IsDriveRoot(folder) || TreeView_GetParent(tree, node) == nullptr)
        return;
    std::wstring name = NodeLabel(tree, node);
    if (!RunRenameDialog(OwnerOf(tree), name))
        return;
    const std::wstring renamed = path::FolderOf(folder) + name;
    if (!MoveFileW(folder.c_str(), renamed.c_str())) {
        ui::ShowMessage(IDS_FOLDER_OPERATION_FAILED, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
        return;
    }
    // Items that a rescan keeps (imports, the recording) follow the folder.
    Catalogue &catalogue = GetCatalogue();
    for (int list = 0; list < kCatalogueLists; ++list)
        for (MAP *item = catalogue.heads[list]; item; item = item->next)
            if (StartsWithFolder(item->path, folder)) {
                item->path = renamed + item->path.substr(folder.size());
                if (auto *tour = dynamic_cast<TOURMAP *>(item))
                    TourFileMoved(tour);
            }
    ScanCatalogue(catalogue, OwnerOf(tree));
}

void DeleteFolder(HWND tree, HTREEITEM node)
{
    const std::wstring folder = FolderPathOf(tree, node);
    if (ui::ShowMessage(IDS_ASK_DELETE_FOLDER, IDS_DELETE, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, folder.c_str()) !=
        IDYES)
        return;
    // A whole drive is never deleted from here.
    if (IsDriveRoot(folder))
        return;
    Catalogue &catalogue = GetCatalogue();
    for (int list = 0; list < kCatalogueLists; ++list) {
        std::vector<MAP *> below;
        for (MAP *item = catalogue.heads[list]; item; item = item->next)
            if (StartsWithFolder(item->path, folder) && item != catalogue.recordingItem)
                below.push_back(item);
        for (MAP *item : below)
            catalogue.RemoveItem(item);
    }
    if (!DeleteFolderTree(folder))
        ui::ShowMessage(IDS_FOLDER_OPERATION_FAILED, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
    ScanCatalogue(catalogue, OwnerOf(tree));
}

void MoveFolder(HWND tree, HTREEITEM node)
{
    GuidanceState &guidance = GetGuidanceState();
    std::wstring chosen = guidance.folderChoice;
    if (!ChooseFolder(chosen))
        return;
    guidance.folderChoice = chosen;
    const std::wstring folder = FolderPathOf(tree, node) + L"\\";
    for (MAP *item : ListsBelow(folder))
        item->MoveTo(folder, chosen);
    ScanCatalogue(GetCatalogue(), OwnerOf(tree));
}

void ExportFolder(HWND tree, HTREEITEM node)
{
    const std::wstring folder = FolderPathOf(tree, node);
    if (!ExportTour(OwnerOf(tree), nullptr, false))
        return;
    const std::wstring target = GetExportOptions().folder;
    for (MAP *item : ListsBelow(folder))
        if (auto *tour = dynamic_cast<TOURMAP *>(item))
            RunExports(tour, target);
}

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
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(tree, &hit.pt);
    HTREEITEM node = TreeView_HitTest(tree, &hit);
    if (node && (hit.flags & TVHT_ONITEMSTATEICON))
        ClickBox(tree, node);
}

void OnRightClick(HWND tree)
{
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
    g_tree.tree = tree;
    SetWindowSubclass(tree, TreeKeys, 1, 0);
    SetItemRemovalObserver(OnItemRemoved);
    BuildTree(tree);
    return tree;
}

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
    g_tree.tree = nullptr;
    g_tree.nodes.clear();
    RemoveWindowSubclass(tree, TreeKeys, 1);
    DestroyWindow(tree);
    ImageList_Destroy(g_tree.normal);
    ImageList_Destroy(g_tree.states);
    g_tree.normal = g_tree.states = nullptr;
}

HWND ManagerTreeWindow()
{
    return g_tree.tree;
}

void BuildTree(HWND tree)
{
    if (tree == g_tree.tree)
        g_tree.nodes.clear();
    Catalogue &catalogue = GetCatalogue();
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    for (MAP *item = catalogue.heads[kItemCacheList]; item; item = item->next) {
        const std::vector<std::wstring> labels = PathLabels(item->path);
        if (labels.empty())
            continue;
        HTREEITEM parent = nullptr;
        for (size_t i = 0; i + 1 < labels.size(); ++i) {
            HTREEITEM node = FindChild(tree, parent, labels[i]);
            if (!node || !IsFolderNode(tree, node))
                node = Insert(tree, parent, i == 0 ? RootLabelWithSpace(labels[i]) : labels[i], kImageClosedFolder,
                              kBoxTicked, nullptr);
            parent = node;
        }
        // The list's visibility starts from its own setting; unticked folders hide it below.
        item->SetVisible(item->defaultVisible != 0, false);
        HTREEITEM node = Insert(tree, parent, ListLabel(item), kImageDocument,
                                item->defaultVisible ? kBoxTicked : kBoxUnticked, item);
        if (tree == g_tree.tree)
            g_tree.nodes[item] = node;
    }
    const TreeState state = ParseTreeState(ReadTreeState(L"PMan"));
    ApplyEntries(tree, nullptr, state.entries);
    HTREEITEM first = nullptr;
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
    StoreState();
    g_tree.nodes.clear();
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
        state.positionTail = path;
    }
    return FormatTreeState(state);
}

std::wstring NodeLabel(HWND tree, HTREEITEM node)
{
    wchar_t text[520] = {};
    Query(tree, node, TVIF_TEXT, text, 520);
    return StripDiskSpace(text);
}

std::wstring FolderPathOf(HWND tree, HTREEITEM node)
{
    std::wstring path;
    for (HTREEITEM n = node; n; n = TreeView_GetParent(tree, n))
        path = path.empty() ? NodeLabel(tree, n) : NodeLabel(tree, n) + L"\\" + path;
    return path;
}

MAP *NodeItem(HWND tree, HTREEITEM node)
{
    if (!node)
        return nullptr;
    auto *item = reinterpret_cast<MAP *>(Query(tree, node, TVIF_PARAM).lParam);
    // A node of an item that has left the catalogue counts as none.
    return item && CatalogueExists() && GetCatalogue().IsListed(item) ? item : nullptr;
}

int NodeBox(HWND tree, HTREEITEM node)
{
    return static_cast<int>((TreeView_GetItemState(tree, node, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

HTREEITEM FindItemNode(HWND tree, const MAP *item)
{
    if (tree == g_tree.tree) {
        auto found = g_tree.nodes.find(item);
        return found == g_tree.nodes.end() ? nullptr : found->second;
    }
    return nullptr;
}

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
    for (HTREEITEM up = TreeView_GetParent(tree, node); up; up = TreeView_GetParent(tree, up)) {
        const int box = NodeBox(tree, up);
        if (box == kBoxUnticked || box == kBoxUntickedGreyed)
            return;
    }
    const bool ticked = NodeBox(tree, node) != kBoxTicked;
    SetBox(tree, node, ticked ? kBoxTicked : kBoxUnticked);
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
    MAP *item = NodeItem(tree, node);
    if (item) {
        switch (command) {
        case IDS_RENAME: RenameList(tree, item); break;
        case IDS_DELETE: DeleteList(tree, item); break;
        case IDS_MOVE: MoveList(tree, item); break;
        case IDS_SELECTED: ToggleSelected(tree, node, item); break;
        case IDS_EXPORT: ExportList(tree, item); return;
        case IDS_DESCRIPTION: RunDescriptionDialog(OwnerOf(tree), item); break;
        case IDS_PROPERTIES: ui::ShowMessageText(item->InfoText(), item->name, MB_OK); return;
        default: return;
        }
    } else if (IsFolderNode(tree, node)) {
        switch (command) {
        case IDS_RENAME: RenameFolder(tree, node); break;
        case IDS_DELETE: DeleteFolder(tree, node); break;
        case IDS_MOVE: MoveFolder(tree, node); break;
        case IDS_EXPORT: ExportFolder(tree, node); return;
        case IDS_SORT: SortCacheLists(); break;
        default: return;
        }
    } else {
        return;
    }
    if (tree == g_tree.tree)
        RefreshLater();
}

void ShowNodeMenu(HWND tree, HTREEITEM node, POINT screen)
{
    HMENU menu = BuildMenu(tree, node, NodeItem(tree, node));
    UINT command = 0;
    if (g_menuHook) {
        command = g_menuHook(menu);
    } else {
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

void SetNodeMenuHook(std::function<UINT(HMENU)> hook)
{
    g_menuHook = std::move(hook);
}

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
    case 1: std::stable_sort(items.begin(), items.end(), [&](const MAP *a, const MAP *b) { return byName(b, a); }); break;
    case 2: std::stable_sort(items.begin(), items.end(), byDate); break;
    default: std::stable_sort(items.begin(), items.end(), [&](const MAP *a, const MAP *b) { return byDate(b, a); }); break;
    }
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

void SortCacheLists()
{
    SortCacheListsBy(g_nextSortOrder);
    g_nextSortOrder = (g_nextSortOrder + 1) & 3;
}
