/*
 * Fills the one symbol set of the process from a folder of bitmap files and answers lookups by
 * name from it. A scan frees the old bitmaps, lists the built-in symbol, adds the bitmap files and
 * then applies the hotspot text, while a progress window shows how far it is. InitSymbolSet has to
 * run before the scan if the built-in bitmap is to come from a module other than the program's
 * own.
 */
#include "geo/poi_symbol_set.h"

#include <algorithm>
#include <vector>

#include "base/app_state.h"
#include "base/code_page.h"
#include "base/message.h"
#include "base/progress.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

HINSTANCE &SymbolInstance()
{
    static HINSTANCE instance = nullptr;
    return instance;
}

std::string ReadHotspotText(const std::wstring &path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    // A single read takes at most this many bytes; the rest of a longer file is ignored. A failed
    // read gives the same empty text as a missing file.
    text.resize(kHotspotFileBytes);
    DWORD got = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
        got = 0;
    CloseHandle(file);
    text.resize(got);
    return text;
}

// The file name between the last '\' and the last '.'.
std::wstring SymbolFileStem(const std::wstring &fileName)
{
    std::wstring stem = fileName.substr(fileName.find_last_of(L'\\') + 1);
    const size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos)
        stem.resize(dot);
    return stem;
}

}  // namespace

PoiSymbolSet &SymbolSet()
{
    static PoiSymbolSet set;
    return set;
}

void InitSymbolSet(HINSTANCE instance)
{
    SymbolInstance() = instance;
    // Constructs the static set now instead of at its first use.
    SymbolSet();
}

void FreeSymbols()
{
    for (void *bitmap : SymbolSet().TakeBitmaps())
        DeleteObject(static_cast<HBITMAP>(bitmap));
}

void ScanSymbolsIn(const std::wstring &folder, HWND owner)
{
    FreeSymbols();
    PoiSymbolSet &set = SymbolSet();
    HINSTANCE instance = SymbolInstance() ? SymbolInstance() : ProgramInstance();
    // Goes in first, so the Find test below passes over a file of the same name.
    set.Insert(kBuiltInSymbolName, LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_GEOCACHE)));

    std::shared_ptr<ProgressWindow> progress = OpenProgress(LoadText(IDS_SCANNING_DIRECTORIES), owner);
    if (progress && progress->window) {
        progress->text = ui::FormatString(IDS_SCANNING_FOLDER, folder.c_str()).substr(0, 259);
        InvalidateRect(progress->window, nullptr, TRUE);
        UpdateWindow(progress->window);
    }
    uint32_t percent = 0;
    WIN32_FIND_DATAW found;
    // The folder must end with a separator, as the pattern and the file names are appended
    // directly.
    HANDLE find = FindFirstFileW((folder + L"*.bmp").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            // The number of files is not known beforehand, so each adds 2 and the value rests at
            // 100 from the fiftieth on.
            percent = std::min<uint32_t>(percent + 2, 100);
            if (progress)
                SetProgress(percent, *progress);
            const std::string name = NarrowText(SymbolFileStem(found.cFileName), CP_ACP);
            if (name.empty() || set.Find(name))
                continue;
            // The set keeps the handle when Insert succeeds; otherwise it is deleted here.
            auto *bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, (folder + found.cFileName).c_str(), IMAGE_BITMAP,
                                                           0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
            // A file that cannot be loaded is still a listed symbol, without a picture.
            if (!set.Insert(name, bitmap) && bitmap)
                DeleteObject(bitmap);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    set.ApplyHotspots(ReadHotspotText(folder + L"hotspot.txt"));
    // A new scan may list fewer symbols: highlight 7 with 5 symbols becomes 4, and an empty set
    // gives 0.
    set.highlight = std::min(set.highlight, std::max(0, set.count - 1));
    if (progress)
        CloseProgress(*progress);
}

void ScanSymbols(HWND owner)
{
    std::wstring folder = GetAppConfig().moduleDirectory + LoadText(IDS_POI) + L"\\";
    ScanSymbolsIn(folder, owner);
}

const PoiSymbol *FindSymbol(std::string_view name)
{
    return SymbolSet().Find(name);
}
