#include "manager/tree_commands.h"

#include <algorithm>
#include <vector>

#include "base/message.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/guidance_state.h"
#include "manager/manager_dialogs.h"
#include "manager/scan.h"
#include "resources/resource_ids.h"
#include "tours/export_run.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"

namespace {

// Every cache list whose file lies below the folder.
std::vector<MAP *> ListsBelow(const std::wstring &folder)
{
    std::vector<MAP *> lists;
    for (MAP *item = GetCatalogue().heads[kItemCacheList]; item; item = item->next)
        if (path::IsInsideFolder(item->path, folder))
            lists.push_back(item);
    return lists;
}

// The file of the tour being recorded ("" when none is recorded).
std::wstring RecordingPath()
{
    if (CatalogueExists())
        if (MAP *recording = GetCatalogue().recordingItem)
            return recording->path;
    OpenTour *tour = CurrentOpenTour();
    return tour && tour->item ? tour->item->path : std::wstring();
}

bool IsRecording(const std::wstring &listPath)
{
    const std::wstring recording = RecordingPath();
    return !recording.empty() && path::SameText(recording, listPath);
}

// The first list an import writes that is `listPath` itself or lies below `folder`.
std::wstring ImportWriting(const std::wstring &listPath, const std::wstring &folder)
{
    for (const std::wstring &target : ImportTargets())
        if ((!listPath.empty() && path::SameText(target, listPath)) ||
            (!folder.empty() && path::IsInsideFolder(target, folder)))
            return target;
    return {};
}

// A list command may change the list's file: not while it is recorded or imported into.
bool ListRefused(const std::wstring &listPath, bool deleting)
{
    if (deleting && IsRecording(listPath)) {
        ui::ShowMessage(IDS_LIST_IS_RECORDING, IDS_DELETING, MB_OK | MB_ICONEXCLAMATION, listPath.c_str());
        return true;
    }
    if (!ImportWriting(listPath, {}).empty()) {
        ui::ShowMessage(IDS_LIST_BEING_IMPORTED, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, listPath.c_str());
        return true;
    }
    return false;
}

bool FolderRefused(const std::wstring &folder)
{
    const std::wstring writing = ImportWriting({}, folder);
    if (writing.empty())
        return false;
    ui::ShowMessage(IDS_FOLDER_BEING_IMPORTED, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, writing.c_str(),
                    folder.c_str());
    return true;
}

// The list at the path as the catalogue holds it now: a modal loop may have let a rescan
// replace the item a command started with.
MAP *ListAt(const std::wstring &listPath)
{
    Catalogue &catalogue = GetCatalogue();
    if (MAP *item = catalogue.FindByPath(kItemCacheList, listPath))
        return item;
    return catalogue.FindByPath(kItemTour, listPath);
}

bool IsLink(const std::wstring &folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a link itself (a symbolic link or junction, to a file or a folder). Only a handle
// that names the link is used: Wine opens what the link points at even when asked for the
// link, and deleting through that would remove the target. False when the link stays.
bool RemoveLink(const std::wstring &link)
{
    HANDLE h = CreateFileW(link.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    bool removed = false;
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag != 0) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        removed = SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    }
    CloseHandle(h);
    return removed;
}

// Removes a folder with everything in it but the files to keep (and the folders holding
// them). Links are removed, never followed.
bool DeleteFolderTree(const std::wstring &folder, const std::vector<std::wstring> &keep)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
                continue;
            std::wstring full = folder + L"\\" + found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveLink(full);
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(full, keep);
            } else if (std::none_of(keep.begin(), keep.end(),
                                    [&](const std::wstring &k) { return path::SameText(k, full); })) {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return RemoveDirectoryW(folder.c_str()) != 0;
}

// A root of the tree (a drive, a share, "\first") is never deleted or renamed from here.
bool IsRootFolder(const std::wstring &folder)
{
    const std::wstring root = path::RootOf(folder);
    if (root.empty() || path::SameText(root, folder) || folder.size() == 2)
        return true;
    return root == L"\\" && folder.find(L'\\', 1) == std::wstring::npos;
}

// The recording writes to its item's path: it is told where the file went.
void MoveListFile(MAP *item, const std::wstring &sourceRoot, const std::wstring &target)
{
    item->MoveTo(sourceRoot, target);
    if (auto *tour = dynamic_cast<TOURMAP *>(item))
        TourFileMoved(tour);
}

}  // namespace

// ---- list commands ------------------------------------------------------------------

void RenameList(HWND owner, const std::wstring &listPath)
{
    MAP *item = ListAt(listPath);
    if (!item || ListRefused(listPath, false))
        return;
    std::wstring name = item->name;
    if (!RunRenameDialog(owner, name))
        return;
    item = ListAt(listPath);
    if (item && !ListRefused(listPath, false))
        item->Rename(name);
}

void DeleteList(const std::wstring &listPath)
{
    if (ListRefused(listPath, true))
        return;
    int answer = ui::ShowMessage(IDS_ASK_REMOVE_TOUR_FILE, IDS_DELETING, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION,
                                 listPath.c_str());
    if (answer != IDYES && answer != IDNO)
        return;
    MAP *item = ListAt(listPath);
    if (!item || ListRefused(listPath, true))
        return;
    DeleteSubkey(ItemSettingsKey(item->name));
    GetCatalogue().RemoveItem(item);
    if (answer == IDYES)
        DeleteFileW(listPath.c_str());
}

void MoveList(HWND owner, const std::wstring &listPath)
{
    if (ListRefused(listPath, false))
        return;
    GuidanceState &guidance = GetGuidanceState();
    std::wstring chosen = guidance.folderChoice;
    if (!ChooseFolder(chosen, owner))
        return;
    guidance.folderChoice = chosen;
    MAP *item = ListAt(listPath);
    if (!item || ListRefused(listPath, false))
        return;
    MoveListFile(item, path::FolderOf(item->path), chosen);
    ScanCatalogue(GetCatalogue(), owner);
}

void ExportList(HWND owner, const std::wstring &listPath)
{
    if (auto *tour = dynamic_cast<TOURMAP *>(ListAt(listPath)))
        ExportTour(owner, tour, true);
}

// ---- folder commands ----------------------------------------------------------------

void RenameFolder(HWND owner, const std::wstring &folder, const std::wstring &label)
{
    if (IsRootFolder(folder) || FolderRefused(folder))
        return;
    std::wstring name = label;
    if (!RunRenameDialog(owner, name) || FolderRefused(folder))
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
            if (path::IsInsideFolder(item->path, folder)) {
                item->path = renamed + item->path.substr(folder.size());
                if (auto *tour = dynamic_cast<TOURMAP *>(item))
                    TourFileMoved(tour);
            }
    ScanCatalogue(catalogue, owner);
}

void DeleteFolder(HWND owner, const std::wstring &folder)
{
    if (IsRootFolder(folder) || FolderRefused(folder))
        return;
    if (ui::ShowMessage(IDS_ASK_DELETE_FOLDER, IDS_DELETE, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, folder.c_str()) !=
        IDYES)
        return;
    if (FolderRefused(folder))
        return;
    // A folder that is a link goes as a link: what it points at is not the user's choice.
    const bool link = IsLink(folder);
    const std::wstring recording = RecordingPath();
    const bool keepsRecording = !link && !recording.empty() && path::IsInsideFolder(recording, folder);
    Catalogue &catalogue = GetCatalogue();
    for (int list = 0; list < kCatalogueLists; ++list) {
        std::vector<MAP *> below;
        for (MAP *item = catalogue.heads[list]; item; item = item->next)
            if (path::IsInsideFolder(item->path, folder) && item != catalogue.recordingItem &&
                !path::SameText(item->path, recording))
                below.push_back(item);
        for (MAP *item : below)
            catalogue.RemoveItem(item);
    }
    std::vector<std::wstring> keep;
    if (keepsRecording)
        keep.push_back(recording);
    const bool removed = link ? RemoveLink(folder) : DeleteFolderTree(folder, keep);
    if (keepsRecording)
        ui::ShowMessage(IDS_FOLDER_KEPT_RECORDING, IDS_DELETE, MB_OK | MB_ICONINFORMATION, recording.c_str());
    else if (!removed)
        ui::ShowMessage(IDS_FOLDER_OPERATION_FAILED, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
    ScanCatalogue(catalogue, owner);
}

void MoveFolder(HWND owner, const std::wstring &folder)
{
    if (FolderRefused(folder))
        return;
    GuidanceState &guidance = GetGuidanceState();
    std::wstring chosen = guidance.folderChoice;
    if (!ChooseFolder(chosen, owner))
        return;
    guidance.folderChoice = chosen;
    if (FolderRefused(folder))
        return;
    // The part of each path that names the folder, as that path writes it (its case).
    const size_t prefix = path::JoinPath(folder, L"").size();
    for (MAP *item : ListsBelow(folder))
        MoveListFile(item, item->path.substr(0, prefix), chosen);
    ScanCatalogue(GetCatalogue(), owner);
}

void ExportFolder(HWND owner, const std::wstring &folder)
{
    if (!ExportTour(owner, nullptr, false))
        return;
    const std::wstring target = GetExportOptions().folder;
    for (MAP *item : ListsBelow(folder))
        if (auto *tour = dynamic_cast<TOURMAP *>(item))
            RunExports(tour, target);
}

