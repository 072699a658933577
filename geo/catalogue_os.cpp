// The file-system side of catalogue items: handles, moving files, the world map file.
#include <windows.h>

#include "geo/catalogue.h"
#include "geo/catalogue_path.h"

void FileHandle::Close()
{
    if (valid())
        CloseHandle(handle_);
    handle_ = Invalid();
}

bool CreateFolders(const std::wstring &folder)
{
    std::wstring f = folder;
    while (!f.empty() && (f.back() == L'\\' || f.back() == L'/'))
        f.pop_back();
    if (f.empty())
        return true;
    DWORD attributes = GetFileAttributesW(f.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    int cut = path::FolderCut(f);
    // Stop at a drive ("C:") or the root of a relative path.
    if (cut > 0 && !(cut == 2 && f[1] == L':'))
        CreateFolders(f.substr(0, static_cast<size_t>(cut)));
    if (CreateDirectoryW(f.c_str(), nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool MAP::MoveTo(const std::wstring &sourceRoot, const std::wstring &targetFolder)
{
    size_t common = 0;
    while (common < path.size() && common < sourceRoot.size() && path[common] == sourceRoot[common])
        ++common;
    std::wstring remainder = path.substr(common);
    int cut = path::FolderCut(remainder);
    std::wstring subFolder = cut < 0 ? std::wstring() : remainder.substr(0, static_cast<size_t>(cut));

    std::wstring folder = targetFolder;
    auto endsWithSeparator = [](const std::wstring &s) {
        return !s.empty() && (s.back() == L'\\' || s.back() == L'/');
    };
    if (!subFolder.empty()) {
        bool leading = subFolder.front() == L'\\' || subFolder.front() == L'/';
        if (leading && endsWithSeparator(folder))
            subFolder.erase(0, 1);
        else if (!leading && !endsWithSeparator(folder) && !folder.empty())
            folder += L'\\';
        folder += subFolder;
    }
    if (!endsWithSeparator(folder))
        folder += L'\\';
    CreateFolders(folder);

    std::wstring newPath = folder + path::FileName(path);
    BOOL moved = MoveFileW(path.c_str(), newPath.c_str());
    // A file that could not be moved is still where it was; pointing the item elsewhere would
    // send the next writes into whatever file carries the new name.
    if (moved || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        path = newPath;
    return moved != FALSE;
}

MAP *AddWorldMapItem(Catalogue &catalogue, const std::wstring &programFolder)
{
    std::wstring file = programFolder;
    if (!file.empty() && file.back() == L'\\')
        file.pop_back();
    file += L"\\WORLD.MAP";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    CloseHandle(h);
    // A rescan that kept the previous item does not list the map twice.
    for (MAP *item = catalogue.heads[kItemMap]; item; item = item->next)
        if (item->type == kItemWorldMap && path::SameText(item->path, file))
            return item;
    auto *world = new WORLDMAP();
    world->path = file;
    catalogue.InsertItem(world, false);
    return world;
}
