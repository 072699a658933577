/*
 * Shows the system's open and save dialogs for a FileDialogRequest and returns the chosen paths,
 * none when the dialog is cancelled or fails. An installed hook answers the request instead,
 * before any window is made. Otherwise the request is translated into an OPENFILENAMEW, and the
 * name buffer it fills is split into full paths.
 */
#include "base/file_dialog.h"

#include <commdlg.h>

#include <algorithm>

#include "base/resource_instance.h"

namespace ui {
namespace {
FileDialogHook &Hook()
{
    static FileDialogHook hook;
    return hook;
}

// Room for many selected files of a multi-select open dialog.
constexpr DWORD kNameBufferChars = 65536;
}  // namespace

void SetFileDialogHook(FileDialogHook hook)
{
    Hook() = std::move(hook);
}

std::wstring DialogFilter(const std::wstring &filter)
{
    // "Text|*.txt|" becomes Text, zero, *.txt, zero, zero: trailing separators are stripped first,
    // so the ending is the same with or without them.
    std::wstring out = filter;
    for (wchar_t &c : out)
        if (c == L'\n' || c == L'|')
            c = L'\0';
    // Two terminating zeros after the last pair, however the text ended.
    while (!out.empty() && out.back() == L'\0')
        out.pop_back();
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

std::vector<std::wstring> ShowFileDialog(const FileDialogRequest &request)
{
    if (Hook())
        return Hook()(request);

    // The structure below only points at this text and at the name buffer, so both must outlive
    // the dialog call.
    std::wstring filter = DialogFilter(request.filter);
    std::vector<wchar_t> names(kNameBufferChars, L'\0');
    // A longer proposed name is cut to leave the last character zero, which keeps the buffer
    // terminated.
    request.fileName.copy(names.data(), std::min<size_t>(request.fileName.size(), names.size() - 1));

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = filter.c_str();
    // Filter indexes count from 1; 0 would mean the custom filter, which is not supplied here.
    ofn.nFilterIndex = request.filterIndex ? request.filterIndex : 1;
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = static_cast<DWORD>(names.size());
    ofn.lpstrInitialDir = request.initialFolder.empty() ? nullptr : request.initialFolder.c_str();
    ofn.lpstrTitle = request.caption.empty() ? nullptr : request.caption.c_str();
    ofn.lpstrDefExt = request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    // Paths stay absolute and the working folder stays where it was.
    ofn.Flags = OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_HIDEREADONLY | request.extraFlags;
    if (request.templateId && request.hook) {
        ofn.hInstance = ResourceInstance();
        ofn.lpTemplateName = MAKEINTRESOURCEW(request.templateId);
        ofn.lpfnHook = request.hook;
        ofn.Flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    }

    std::vector<std::wstring> chosen;
    if (request.save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        if (GetSaveFileNameW(&ofn))
            chosen.emplace_back(names.data());
        return chosen;
    }
    ofn.Flags |= OFN_FILEMUSTEXIST;
    if (request.multiSelect)
        ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (!GetOpenFileNameW(&ofn))
        return chosen;
    // Written only after a successful open; a cancel or a save leaves the caller's value as it
    // was.
    if (request.chosenFilterIndex)
        *request.chosenFilterIndex = ofn.nFilterIndex;
    // Multi-select: the folder, then the names, each zero-terminated; one file: the full path.
    std::wstring first(names.data());
    const wchar_t *p = names.data() + first.size() + 1;
    // No second string means that a single file was chosen, and the first string is already its
    // full path.
    if (!request.multiSelect || *p == L'\0') {
        chosen.push_back(first);
        return chosen;
    }
    std::wstring folder = first;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    // The strings C:\maps, a.txt and b.txt give C:\maps\a.txt and C:\maps\b.txt; an empty string
    // ends the list.
    while (*p && p < names.data() + names.size()) {
        std::wstring name(p);
        chosen.push_back(folder + name);
        p += name.size() + 1;
    }
    return chosen;
}

std::wstring ChooseSaveFile(HWND owner, const std::wstring &caption, const std::wstring &filter,
                            const std::wstring &proposedName, const std::wstring &initialFolder)
{
    FileDialogRequest request;
    request.save = true;
    request.owner = owner;
    request.caption = caption;
    request.filter = filter;
    request.fileName = proposedName;
    request.initialFolder = initialFolder;
    std::vector<std::wstring> chosen = ShowFileDialog(request);
    return chosen.empty() ? std::wstring() : chosen.front();
}

}  // namespace ui
