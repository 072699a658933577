// The manager's folder tree of the catalogue's cache lists: building it from the catalogue
// and the stored "PMan" state, the boxes, the keys and the two context menus.
//
// One tree exists at a time (the page that shows it, or a test's window). It belongs to
// the user-interface thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

class MAP;

// State images of the boxes; 0 is empty and never drawn.
enum : int {
    kBoxUnticked = 1,
    kBoxTicked = 2,
    kBoxUntickedGreyed = 3,
    kBoxTickedGreyed = 4,
};
// Normal images used by this tree.
enum : int {
    kImageOpenFolder = 0,
    kImageClosedFolder = 1,
    kImageDocument = 4,
};

// Creates the tree control filling `parent`, loads its image lists and builds it. Null (and
// the creation message shown) when the control or its images cannot be made.
HWND CreateManagerTree(HWND parent);
// Writes "PMan" and destroys the tree.
void DestroyManagerTree();
HWND ManagerTreeWindow();

// Inserts the catalogue's cache lists under their folders and applies the stored "PMan".
void BuildTree(HWND tree);
// Saves the state to "PMan", deletes every node and builds the tree again.
void RefreshTree();
// The folder state of the tree as stored in "PMan".
std::wstring TreeStateText(HWND tree);

// The label of a node without disk space, and the canonical folder path of a folder node
// (as the list paths below it name it, never pieced from labels).
std::wstring NodeLabel(HWND tree, HTREEITEM node);
std::wstring FolderPathOf(HWND tree, HTREEITEM node);
MAP *NodeItem(HWND tree, HTREEITEM node);
int NodeBox(HWND tree, HTREEITEM node);
// The node of a catalogue item, or null.
HTREEITEM FindItemNode(HWND tree, const MAP *item);
// A child of `parent` (null: the roots) whose label without disk space is `label`.
HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::wstring &label);

// The box rule for a click on a node's box.
void ClickBox(HWND tree, HTREEITEM node);

// Menu commands of both context menus (their ids are the texts' string ids).
void RunNodeCommand(HWND tree, HTREEITEM node, UINT command);
// Opens the context menu of the node at a screen point and runs the chosen command.
void ShowNodeMenu(HWND tree, HTREEITEM node, POINT screen);
// Tests choose from the menus: the hook gets the menu and returns the command (0: dismissed).
void SetNodeMenuHook(std::function<UINT(HMENU menu)> hook);

// The page (or window) that hosts the tree hands its WM_NOTIFY from the tree here.
LRESULT HandleTreeNotify(const NMHDR *header);

// What the tree asks of the views above it: redraw after visibility changed.
void SetManagerViewRefreshHook(std::function<void()> hook);
void RefreshManagerViews();

// Makes the list the selected one as the manager's "Selected" does (stored as "SelTour"),
// and refreshes the tree when it is shown. For the user-interface thread only.
void SelectListInManager(MAP *item);

// Refreshes run 100 ms after a command; tests wait on this count.
int TreeRefreshCount();
// Whether the refresh came due while a command or its menu held it (it follows after).
bool TreeRefreshWaiting();

// The next of the four orders of the cache-list list (name up, name down, date up, date down).
void SortCacheLists();
// The list's order for a given order number (0..3), a stable exchange sort.
void SortCacheListsBy(int order);
