#include "tours/poi_editor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "geo/poi_types.h"
#include "resources/resource_ids.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

PoiSheetHooks &Hooks()
{
    static PoiSheetHooks hooks;
    return hooks;
}

PoiPlace &LastPlace()
{
    static PoiPlace place;
    return place;
}

// The tour item whose selected point the user means, when a shown tour has one.
TOURMAP *ItemWithSelectedPoint()
{
    if (!CatalogueExists())
        return nullptr;
    const Catalogue &catalogue = GetCatalogue();
    for (int type : {kItemTour, kItemCacheList})
        for (MAP *m = catalogue.heads[CatalogueListOf(type)]; m; m = m->next)
            if (auto *tour = dynamic_cast<TOURMAP *>(m); tour && tour->selectedPointOffset > 0 && tour->visible)
                return tour;
    return nullptr;
}

// The symbol of a PoiExtra as the sheet shows it: its own name, the name of its type code,
// or the time-stamp name of a Datemark.
std::string SymbolNameOf(const int32_t *words, uint32_t version)
{
    const uint32_t number = static_cast<uint32_t>(words[0]) & kSymbolNumberMask;
    if (number == kSymbolNamed)
        return PoiSymbolName(words, version);
    if (number == kSymbolDatemark)
        return kTimeStampSymbol;
    const char *name = TypeName(number);
    return name ? name : "";
}

// The offset of the 32-byte name field of a named PoiExtra at `extra`, or -1 when it has
// none (a coded symbol or a Datemark carries no name field to rewrite).
int64_t SymbolNameField(void *handle, int64_t extra, uint32_t version)
{
    int32_t word = 0;
    if (extra < 0 || !TourReadWordAt(handle, extra, word))
        return -1;
    const uint32_t symbol = static_cast<uint32_t>(word);
    if ((symbol & kSymbolNumberMask) != kSymbolNamed)
        return -1;
    int words = 1;
    if (version >= 6) {
        if (symbol & kSymbolHasName)
            ++words;
        if (symbol & kSymbolHasNote)
            ++words;
    }
    return extra + 4 * (words + 1);  // after the first own word
}

}  // namespace

PoiEditor &GetPoiEditor()
{
    static PoiEditor editor;
    return editor;
}

void ResetPoiEditor(PoiEditor &editor)
{
    const uint32_t open = editor.open;
    editor = PoiEditor();
    editor.open = open;
}

void SetPoiSheetHooks(PoiSheetHooks hooks)
{
    Hooks() = std::move(hooks);
}

// The place of AddPoiAt while its sheet runs.
static std::optional<std::pair<int32_t, int32_t>> &ChosenPlace()
{
    static std::optional<std::pair<int32_t, int32_t>> place;
    return place;
}

PoiPlace SetPoi(std::string_view symbol)
{
    PoiPlace place;
    TOURMAP *failed = nullptr;
    if (const auto chosen = ChosenPlace(); chosen && CurrentOpenTour() && CurrentOpenTour()->item) {
        const int64_t offset = AppendPoiAt(symbol, chosen->second, chosen->first);
        if (offset >= 0) {
            place.item = CurrentOpenTour()->item;
            place.offset = offset;
        }
    } else if (TOURMAP *item = ItemWithSelectedPoint()) {
        auto guard = item->Lock();
        FileHandle keep(item->file.release());
        if (item->OpenFile(TourFileMode::OpenOrCreate)) {
            const int64_t end = TourFileSize(item->file.get());
            if (ConvertToPoi(item, item->selectedPointOffset, symbol)) {
                place.item = item;
                place.offset = end;  // the copy that the point now refers to
            } else {
                failed = item;
            }
        }
        item->file.reset(keep.release());
    } else if (OpenTour *tour = CurrentOpenTour(); tour && tour->item) {
        const int64_t offset = AppendPoiAtCurrentPosition(symbol);
        if (offset >= 0) {
            place.item = tour->item;
            place.offset = offset;
        }
    }
    // Said once the list's lock is free.
    if (failed)
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, failed->path.c_str());
    LastPlace() = place;
    return place;
}

PoiPlace LastPoiPlace()
{
    return LastPlace();
}

int64_t ReadPoiSymbolWord(TOURMAP *item, int32_t offset)
{
    if (!item)
        return -1;
    auto guard = item->Lock();
    FileHandle own(OpenTourPath(item->path, TourFileMode::ReadOnly));
    if (!own.valid())
        return -1;
    const int64_t extra = PoiExtraOffset(own.get(), offset, item->formatVersion);
    int32_t word = 0;
    if (extra < 0 || !TourReadWordAt(own.get(), extra, word))
        return -1;
    return static_cast<uint32_t>(word);
}

void AddPoi(const char *symbol, HWND window)
{
    OpenTour *tour = CurrentOpenTour();
    if (!tour || !tour->item)
        return;
    PoiPlace place;
    if (symbol) {
        place = SetPoi(symbol);
    } else {
        LastPlace() = PoiPlace();
        if (!Hooks().pickAndAdd || !Hooks().pickAndAdd(window))
            return;
        place = LastPoiPlace();
    }
    if (!place.item || place.offset <= 0 || place.offset > INT32_MAX)
        return;
    // Read back what was written; a Datemark gets no sheet.
    const int32_t offset = static_cast<int32_t>(place.offset);
    const int64_t symbolWord = ReadPoiSymbolWord(place.item, offset);
    TourPointRecord record;
    const bool readable = ReadPointRecordAt(place.item, offset, record);
    if (readable && symbolWord >= 0 && (static_cast<uint32_t>(symbolWord) & kSymbolNumberMask) != kSymbolDatemark) {
        PoiEditor &editor = GetPoiEditor();
        if (!editor.open && PrepareEditorForPoint(editor, place.item, offset, record) && Hooks().openSheet)
            Hooks().openSheet(editor, window);
    }
    if (Hooks().roadbookChanged)
        Hooks().roadbookChanged(place.item);
}

void AddPoiAt(int32_t latitude, int32_t longitude, HWND window)
{
    ChosenPlace() = std::make_pair(latitude, longitude);
    AddPoi(nullptr, window);
    ChosenPlace().reset();
}

TourPointRecord MakePointRecord(int32_t longitude, int32_t latitude)
{
    TourPointRecord point;
    point.flags = 0;
    point.longitude = longitude;
    point.latitude = latitude;
    point.altitude = kNoAltitude;
    point.speedFixSats = 0;
    FillPointUtm(point);
    point.time = CurrentTourTime();
    return point;
}

std::wstring PoiFolder()
{
    const AppConfig &config = GetAppConfig();
    std::wstring first = config.folderCount > 0 ? config.folders[0] : std::wstring();
    return first + L"\\POIs\\";
}

UINT CheckNewPoiName(const std::wstring &name)
{
    if (name.empty())
        return IDS_POI_NAME_MISSING;
    if (!path::IsValidFileName(name))
        return IDS_POI_NAME_INVALID;
    if (CatalogueExists() && GetCatalogue().FindByName(kItemCacheList, name))
        return IDS_POI_NAME_EXISTS;
    // Checked while the sheet is open: a file that is there would refuse the new one later.
    if (GetFileAttributesW((PoiFolder() + name + L".TUR").c_str()) != INVALID_FILE_ATTRIBUTES)
        return IDS_POI_NAME_EXISTS;
    return 0;
}

bool CreatePoiFile(const std::wstring &name, std::string_view symbol, const std::wstring &description,
                   const TourPointRecord &source)
{
    // A typed name becomes a file name: nothing may lead it out of the folder.
    if (const UINT refusal = CheckNewPoiName(name)) {
        ui::ShowMessage(refusal, IDS_POINT_OF_INTEREST, MB_OK | MB_ICONEXCLAMATION, name.c_str());
        return false;
    }
    const std::wstring folder = PoiFolder();
    CreateFolders(folder.substr(0, folder.size() - 1));
    const std::wstring file = folder + name + L".TUR";
    // Appending a second header to a file already there would ruin it.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ui::ShowMessage(IDS_POI_NAME_EXISTS, IDS_POINT_OF_INTEREST, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto item = std::make_unique<TOURMAP>(name, file);
    item->type = kItemCacheList;
    item->SetVisible(true, true);
    item->displaySlots[0] = kDisplayKeyDefault;
    item->dateText = NowDateTimeText();

    TourPointRecord point = source;
    FillPointUtm(point);
    point.time = CurrentTourTime();
    point.flags = static_cast<int32_t>(static_cast<uint32_t>(point.flags) | kPointIsolated | kPointPoiExtra);
    const TourCell cell = CellOf(point.longitude, point.latitude);
    WidenBox(item->boundingBox, cell);

    bool ok = false;
    {
        auto guard = item->Lock();
        if (!item->OpenFile(TourFileMode::CreateNew)) {
            ui::ShowMessage(IDS_POI_CREATE_ERROR, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, file.c_str());
            return false;
        }
        void *h = item->file.get();
        const TourTime now = CurrentTourTime();
        TourBytes head;
        AppendWordRecord(head, kTagRecordingStart, static_cast<int32_t>(now));
        ok = TourAppend(h, head) >= 0 && WriteTourHeader(item.get(), false, true);
        TourBytes body;
        AppendWordRecord(body, kTagVersion, static_cast<int32_t>(kWriterVersion));
        AppendCellRecord(body, cell, 0);
        const int64_t pointOffset = TourFileSize(h) + static_cast<int64_t>(body.size());
        AppendPointRecord(body, point);
        std::vector<int32_t> extra = BuildPoiExtra(symbol, 0, 0, 0, now);
        PutWords(body, extra.data(), extra.size());
        ok = ok && TourAppend(h, body) >= 0;
        if (ok) {
            const int32_t at = static_cast<int32_t>(pointOffset);
            const int32_t nameOffset = name.empty() ? 0 : AppendPoiName(at, name, h);
            const int32_t noteOffset = description.empty() ? 0 : AppendPoiNote(at, description, h);
            ok = TourWriteWordAt(h, pointOffset + 40, nameOffset) && TourWriteWordAt(h, pointOffset + 44, noteOffset) &&
                 (name.empty() || nameOffset != 0) && (description.empty() || noteOffset != 0);
        }
        FlushFileBuffers(h);
        item->file.Close();
    }
    if (!ok) {
        DeleteFileW(file.c_str());
        ui::ShowMessage(IDS_POI_CREATE_ERROR, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, file.c_str());
        return false;
    }
    if (ReadTourHeader(item.get(), true))
        WriteTourHeader(item.get(), true, false);
    GetCatalogue().InsertItem(item.release(), true);
    return true;
}

bool PrepareEditorForPoint(PoiEditor &editor, TOURMAP *source, int32_t offset, const TourPointRecord &record)
{
    ResetPoiEditor(editor);
    if (!source || offset <= 0)
        return false;
    editor.source = source;
    editor.offset = offset;
    editor.point = record;
    {
        auto guard = source->Lock();
        FileHandle own(OpenTourPath(source->path, TourFileMode::ReadOnly));
        if (own.valid()) {
            const uint32_t version = source->formatVersion;
            const int64_t extra = PoiExtraOffset(own.get(), offset, version);
            int32_t words[16] = {};
            if (extra >= 0 && TourReadAt(own.get(), extra, words, sizeof words) >= 4)
                editor.symbol = SymbolNameOf(words, version);
        }
    }
    ReadPoiTexts(source, offset, editor.name, editor.description);
    editor.oldName = editor.name;
    editor.oldDescription = editor.description;
    editor.oldSymbol = editor.symbol;
    return true;
}

void PrepareEditorForNewFile(PoiEditor &editor, const TourPointRecord &point, std::string_view symbol)
{
    ResetPoiEditor(editor);
    editor.newPoiFile = 1;
    editor.point = point;
    editor.symbol = std::string(symbol);
    editor.oldSymbol = editor.symbol;
    editor.defaultName = DefaultTourName(L"POI", L"");
}

namespace {

// The code of a table symbol, or 0 when the name is none of the table's.
uint32_t TypeCodeOf(const std::string &symbol)
{
    for (const PointType &type : PointTypes())
        if (symbol == type.name)
            return type.code;
    return 0;
}

// The number of the symbol word at `extra` (without its flags), or -1.
int64_t ReadPoiSymbolWordAt(void *handle, int64_t extra)
{
    int32_t word = 0;
    if (extra < 0 || !TourReadWordAt(handle, extra, word))
        return -1;
    return static_cast<uint32_t>(word) & kSymbolNumberMask;
}

// The symbol into the PoiExtra at `extra`: a named symbol rewrites its name field, a coded one
// its code. False when it cannot be stored there (a coded PoiExtra has no room for a name).
bool WriteSymbol(TourWriteBatch &batch, void *handle, int64_t extra, uint32_t version, const std::string &symbol)
{
    const int64_t field = SymbolNameField(handle, extra, version);
    if (field >= 0) {
        uint8_t bytes[kSymbolNameBytes] = {};
        std::memcpy(bytes, symbol.data(), std::min(symbol.size(), kSymbolNameBytes - 1));
        return batch.WriteAt(field, bytes, sizeof bytes);
    }
    int32_t word = 0;
    if (extra < 0 || !TourReadWordAt(handle, extra, word))
        return false;
    const uint32_t number = static_cast<uint32_t>(word) & kSymbolNumberMask;
    // A Datemark stays one: its time word stands where a name would go.
    if (number == kSymbolDatemark)
        return true;
    const uint32_t code = TypeCodeOf(symbol);
    if (code == 0 || number == kSymbolNamed)
        return false;
    return batch.WriteWordAt(extra, static_cast<int32_t>((static_cast<uint32_t>(word) & ~kSymbolNumberMask) | code));
}

// What the sheet changed, in one batch: all of it is written or none. 0, or the id of the
// message that says why nothing was.
UINT WritePoiChanges(PoiEditor &editor, TOURMAP *item)
{
    auto guard = item->Lock();
    FileHandle own(OpenTourPath(item->path, TourFileMode::Existing));
    if (!own.valid())
        return IDS_WRITE_ERROR;
    const uint32_t version = item->formatVersion;
    const int64_t extra = PoiExtraOffset(own.get(), editor.offset, version);
    // A symbol the PoiExtra has no room for is refused before anything is written.
    if (editor.symbol != editor.oldSymbol && SymbolNameField(own.get(), extra, version) < 0 &&
        ReadPoiSymbolWordAt(own.get(), extra) != static_cast<int64_t>(kSymbolDatemark) &&
        TypeCodeOf(editor.symbol) == 0)
        return IDS_POI_SYMBOL_NOT_STORED;
    TourWriteBatch batch(own.get());
    if ((editor.name != editor.oldName || editor.description != editor.oldDescription) &&
        !ChangePoiTexts(batch, own.get(), version, editor.offset, editor.name, editor.description))
        return IDS_WRITE_ERROR;
    if (editor.symbol != editor.oldSymbol && !WriteSymbol(batch, own.get(), extra, version, editor.symbol))
        return IDS_WRITE_ERROR;
    int32_t words[9];
    PointToWords(editor.point, words);
    if (!batch.WriteAt(editor.offset, words, sizeof words) || !batch.Commit())
        return IDS_WRITE_ERROR;
    FlushFileBuffers(own.get());
    return 0;
}

}  // namespace

bool ApplyPoiEditor(PoiEditor &editor)
{
    if (editor.isolated >= 0 && editor.point.flags != kTagPoiCopy) {
        uint32_t flags = static_cast<uint32_t>(editor.point.flags);
        flags = editor.isolated ? (flags | kPointIsolated) : (flags & ~kPointIsolated);
        editor.point.flags = static_cast<int32_t>(flags);
    }
    if (editor.newPoiFile)
        return CreatePoiFile(editor.name, editor.symbol, editor.description, editor.point);
    TOURMAP *item = editor.source;
    if (!item || editor.offset <= 0)
        return false;
    // A deleted point keeps what the deletion left.
    if (editor.deleted)
        return true;
    const UINT failure = WritePoiChanges(editor, item);
    const bool ok = failure == 0;
    // Said once the list's lock is free.
    if (failure == IDS_POI_SYMBOL_NOT_STORED)
        ui::ShowMessage(failure, IDS_POINT_OF_INTEREST, MB_OK | MB_ICONEXCLAMATION,
                        ui::FormatText(L"%hs", editor.symbol.c_str()).c_str());
    else if (failure)
        ui::ShowMessage(failure, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, item->path.c_str());
    // What the file now holds: a moved point or a new symbol shows in the roadbook too.
    if (Hooks().roadbookChanged)
        Hooks().roadbookChanged(item);
    return ok;
}
