/*
 * Turns the files picked in one dialog into lists or imports. OpenToursOrMaps builds the request,
 * remembers filter and folder, and hands each path to OpenTourOrMapFile, which branches on the
 * extension. A tour is looked up in the catalogue first and entered there only when it is new,
 * then selected; with several tours chosen, the last one read stays selected.
 */
#include "ui/open_dialog.h"

#include <memory>

#include "base/file_dialog.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tours/import_entry.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

bool g_saveGmm = false;

// A tour file of the catalogue (or entered into it) becomes the selected list.
void OpenTourFileAsList(const std::wstring &path)
{
    Catalogue &catalogue = GetCatalogue();
    MAP *item = catalogue.FindByPath(kItemCacheList, path);
    if (!item)
        item = catalogue.FindByPath(kItemTour, path);
    if (!item) {
        // The unique_ptr frees the new tour when its header cannot be read; release() gives it up
        // to the catalogue only after that, and `item` keeps the plain pointer for SelectList.
        auto fresh = std::make_unique<TOURMAP>(path::FileStem(path), path);
        if (!ReadTourHeader(fresh.get(), false)) {
            ui::ShowMessage(IDS_CANNOT_READ, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, path.c_str());
            return;
        }
        fresh->filePresent = 1;
        fresh->SetVisible(true, true);
        item = fresh.get();
        catalogue.InsertItem(fresh.release(), true);
    }
    SelectList(item);
}

}  // namespace

OpenDialogMemory &RememberedOpenDialog()
{
    static OpenDialogMemory memory;
    return memory;
}

bool SaveGmmChecked()
{
    return g_saveGmm;
}

UINT_PTR CALLBACK OpenDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The flag outlives the dialog, so the box comes up as it was last clicked, even if that
        // dialog was cancelled.
        CheckDlgButton(dialog, IDC_SAVE_GMM, g_saveGmm ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SAVE_GMM && HIWORD(wParam) == BN_CLICKED) {
            g_saveGmm = IsDlgButtonChecked(dialog, IDC_SAVE_GMM) == BST_CHECKED;
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void OpenTourOrMapFile(const std::wstring &path)
{
    if (ImportExtension(path) == L"TUR") {
        OpenTourFileAsList(path);
        return;
    }
    if (!ImportFile(path))
        ui::ShowMessage(IDS_CANNOT_READ, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, path.c_str());
}

void OpenToursOrMaps(HWND owner)
{
    OpenDialogMemory &memory = RememberedOpenDialog();
    ui::FileDialogRequest request;
    request.owner = owner;
    request.multiSelect = true;
    request.caption = LoadText(IDS_OPEN_TOUR_OR_MAP);
    request.filter = LoadText(IDS_TOUR_OR_MAP_FILTER);
    request.initialFolder = memory.folder;
    request.filterIndex = memory.filterIndex;
    // The dialog writes into this copy, so a cancelled one leaves the remembered filter alone.
    DWORD chosenFilter = memory.filterIndex;
    request.chosenFilterIndex = &chosenFilter;
    request.templateId = IDD_OPEN_TOUR_EXTRA;
    request.hook = OpenDialogHook;
    const std::vector<std::wstring> chosen = ui::ShowFileDialog(request);
    if (chosen.empty())
        return;
    memory.filterIndex = chosenFilter;
    memory.folder = path::FolderOf(chosen.front());
    for (const std::wstring &file : chosen)
        OpenTourOrMapFile(file);
}
