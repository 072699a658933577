// POIs on real files: added to the open tour, made into files of their own, and changed by
// what the sheet's OK writes; every result read back through the tour walker.
#include <gtest/gtest.h>

#include <cstring>

#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "tests/pois/poi_test_support.h"
#include "tests/tours/tour_test_util.h"
#include "tours/poi_editor.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

using namespace poitest;
using rectest::Event;

namespace {

// Tests adding, creating and editing POIs against real tour files. SetUp puts counting hooks where
// the POI sheet and the symbol picker would open, so a test learns how often each was asked for
// and on which point. The tests then go through AddPoi, AddPoiAt, CreatePoiFile or ApplyPoiEditor
// and compare the file's bytes or the walker's events with what they expect. PoiFileNames reuses
// the set-up for names that must be refused; PoiChanges starts from a saved POI with its editor
// already filled.
class PoiFiles : public OpenTourFixture {
protected:
    void SetUp() override
    {
        OpenTourFixture::SetUp();
        PoiSheetHooks hooks;
        hooks.openSheet = [this](PoiEditor &editor, HWND) {
            ++sheets;
            sheetSymbol = editor.symbol;
            sheetOffset = editor.offset;
            sheetSource = editor.source;
        };
        // Plays a user who picks pickedSymbol: the POI is added through SetPoi, and the result is
        // true when an item came back. A cancelled picker returns false.
        hooks.pickAndAdd = [this](HWND) {
            ++picks;
            return SetPoi(pickedSymbol).item != nullptr;
        };
        SetPoiSheetHooks(hooks);
    }

    // The named symbol's 32 bytes of the PoiExtra after the point at offset.
    static std::string SymbolField(const TourBytes &bytes, int32_t offset)
    {
        // The field runs from offset + 52 up to offset + 84; a shorter file gives "?", which
        // matches no expected symbol, instead of a read past the buffer. A point at 100 needs at
        // least 184 bytes.
        if (bytes.size() < static_cast<size_t>(offset) + 84)
            return "?";
        return std::string(reinterpret_cast<const char *>(&bytes[offset + 52]));
    }

    int sheets = 0;
    int picks = 0;
    std::string pickedSymbol = "Hotel";
    std::string sheetSymbol;
    int32_t sheetOffset = 0;
    TOURMAP *sheetSource = nullptr;
};

TEST_F(PoiFiles, TimeStampAddsADatemarkAndOpensNoSheet)
{
    OpenTour *tour = StartTour();
    ASSERT_NE(nullptr, tour);
    AddPoi(kTimeStampSymbol, nullptr);
    EXPECT_EQ(0, sheets);

    std::vector<Event> pois = OfKind(Walked(tour->item->path), Event::Poi);
    ASSERT_EQ(1u, pois.size());
    EXPECT_EQ(kSymbolDatemark, static_cast<uint32_t>(pois[0].a) & kSymbolNumberMask);
}

TEST_F(PoiFiles, ASymbolIsAddedAndItsSheetOpensOnThePoint)
{
    OpenTour *tour = StartTour();
    ASSERT_NE(nullptr, tour);
    AddPoi("Bank", nullptr);
    AddPoi(nullptr, nullptr);  // the picker chooses "Hotel"
    // Bank was named by the caller and skips the picker, so two POIs give one pick but two sheets.
    // The sheet fields hold the second call's values, which is why they are compared with Hotel
    // and points[1].
    EXPECT_EQ(1, picks);
    EXPECT_EQ(2, sheets);
    EXPECT_EQ("Hotel", sheetSymbol);
    EXPECT_EQ(tour->item, sheetSource);

    std::vector<Event> events = Walked(tour->item->path);
    std::vector<Event> points = OfKind(events, Event::Point);
    ASSERT_EQ(2u, points.size());
    EXPECT_EQ(points[1].offset, sheetOffset);
    EXPECT_EQ(rectest::kLon, points[1].point.longitude);
    EXPECT_TRUE(static_cast<uint32_t>(points[1].a) & kPointPoiExtra);
    const TourBytes bytes = ReadBytes(tour->item->path);
    EXPECT_EQ("Bank", SymbolField(bytes, points[0].offset));
    EXPECT_EQ("Hotel", SymbolField(bytes, points[1].offset));
}

TEST_F(PoiFiles, AddPoiHereOfTheMapPutsThePoiAtThePlaceNotTheCurrentPosition)
{
    OpenTour *tour = StartTour();
    ASSERT_NE(nullptr, tour);
    // Latitude and longitude move by different amounts in opposite directions, so swapped
    // arguments or a fall back to the current position would both show up in the comparisons
    // below.
    const int32_t lat = rectest::kLat + 12345, lon = rectest::kLon - 6789;
    AddPoiAt(lat, lon, nullptr);
    EXPECT_EQ(1, picks);
    ASSERT_EQ(1, sheets);
    EXPECT_EQ("Hotel", sheetSymbol);
    std::vector<Event> points = OfKind(Walked(tour->item->path), Event::Point);
    ASSERT_EQ(1u, points.size());
    EXPECT_EQ(points[0].offset, sheetOffset);
    EXPECT_EQ(lat, points[0].point.latitude);
    EXPECT_EQ(lon, points[0].point.longitude);
    EXPECT_EQ(kNoAltitude, points[0].point.altitude);
    // The next POI is at the current position again.
    AddPoi("Bank", nullptr);
    points = OfKind(Walked(tour->item->path), Event::Point);
    ASSERT_EQ(2u, points.size());
    EXPECT_EQ(rectest::kLat, points[1].point.latitude);
}

// With no tour open, neither a named symbol nor the picker path may do anything. With a tour open
// and a picker that returns false, one pick is counted and the file keeps its length.
TEST_F(PoiFiles, NothingHappensWithoutAnOpenTourOrWhenThePickerIsCancelled)
{
    AddPoi("Bank", nullptr);
    AddPoi(nullptr, nullptr);
    EXPECT_EQ(0, picks + sheets);

    OpenTour *tour = StartTour();
    const int64_t before = ReadBytes(tour->item->path).size();
    SetPoiSheetHooks({nullptr, [this](HWND) { ++picks; return false; }, nullptr});
    AddPoi(nullptr, nullptr);
    EXPECT_EQ(1, picks);
    EXPECT_EQ(before, static_cast<int64_t>(ReadBytes(tour->item->path).size()));
}

TEST_F(PoiFiles, ASelectedTrackPointOfAShownTourBecomesThePoi)
{
    OpenTour *tour = StartTour();
    ASSERT_NE(nullptr, tour);
    // A plain track point is written first. WriteOutPoints and Close come before the walk below,
    // which reads the file by its path and could miss a point still waiting to be written.
    rectest::OpenForPoints(*tour);
    ASSERT_EQ(1, AppendPoint(*tour, rectest::kLon, rectest::kLat, 40000, 12, false, 0, nullptr, true));
    WriteOutPoints(*tour);
    tour->item->file.Close();
    std::vector<Event> points = OfKind(Walked(tour->item->path), Event::Point);
    ASSERT_EQ(1u, points.size());
    // The case under test needs both fields: the offset says which point is selected, and visible
    // says that its tour is shown.
    tour->item->selectedPointOffset = points[0].offset;
    tour->item->visible = 1;
    // The file length before the call is the offset at which appended data starts. If the file
    // holds 500 bytes here, the sheet must open on offset 500.
    const int64_t end = ReadBytes(tour->item->path).size();

    AddPoi("Bank", nullptr);
    ASSERT_EQ(1, sheets);
    EXPECT_EQ(end, sheetOffset) << "the sheet edits the copy the point now refers to";
    std::vector<Event> events = Walked(tour->item->path);
    // The old point stays in the file but now leads to the copy, so the walker must report one
    // point and not two.
    ASSERT_EQ(1u, OfKind(events, Event::Point).size()) << "still one point, now a waypoint";
    ASSERT_EQ(1u, OfKind(events, Event::Poi).size());
    EXPECT_EQ("Bank", SymbolField(ReadBytes(tour->item->path), sheetOffset));
}

TEST_F(PoiFiles, KircheBecomesAFileOfItsOwnWithOneIsolatedPoi)
{
    TourPointRecord point = MakePointRecord(rectest::kLon, rectest::kLat);
    EXPECT_EQ(kNoAltitude, point.altitude);
    EXPECT_NE(0, point.utmEasting);
    ASSERT_TRUE(CreatePoiFile(L"Kirche", "Schloss", L"Turm mit Uhr", point));
    EXPECT_TRUE(messages.messages.empty());

    const std::wstring path = folder.Path() + L"\\POIs\\Kirche.TUR";
    ASSERT_TRUE(FileExists(path));
    std::vector<Event> events = Walked(path);
    std::vector<Event> points = OfKind(events, Event::Point);
    ASSERT_EQ(1u, points.size());
    const uint32_t flags = static_cast<uint32_t>(points[0].a);
    EXPECT_TRUE(flags & kPointIsolated);
    EXPECT_TRUE(flags & kPointPoiExtra);
    EXPECT_EQ(point.utmNorthing, points[0].point.utmNorthing);
    ASSERT_EQ(1u, OfKind(events, Event::Poi).size());
    EXPECT_EQ(kSymbolNamed, static_cast<uint32_t>(OfKind(events, Event::Poi)[0].a) & kSymbolNumberMask);

    // The new list leads the catalogue's cache lists and reads its POI's texts.
    auto *item = dynamic_cast<TOURMAP *>(GetCatalogue().heads[kItemCacheList]);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(L"Kirche", item->name);
    EXPECT_TRUE(path::SameText(path, item->path));
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(item, points[0].offset, name, description));
    EXPECT_EQ(L"Kirche", name);
    EXPECT_EQ(L"Turm mit Uhr", description);
    EXPECT_EQ("Schloss", SymbolField(ReadBytes(path), points[0].offset));

    // A header a reader accepts: the cache-list flag and a box around the point.
    ASSERT_TRUE(ReadTourHeader(item, false));
    EXPECT_LE(item->boundingBox.left, rectest::kLon);
    EXPECT_GE(item->boundingBox.right, rectest::kLon);
}

TEST_F(PoiFiles, ATimeStampFileHoldsADatemark)
{
    ASSERT_TRUE(CreatePoiFile(L"Mark", kTimeStampSymbol, L"", MakePointRecord(rectest::kLon, rectest::kLat)));
    std::vector<Event> pois = OfKind(Walked(folder.Path() + L"\\POIs\\Mark.TUR"), Event::Poi);
    ASSERT_EQ(1u, pois.size());
    EXPECT_EQ(kSymbolDatemark, static_cast<uint32_t>(pois[0].a) & kSymbolNumberMask);
}

struct BadName {
    const char *label;
    const wchar_t *name;
};

class PoiFileNames : public PoiFiles, public ::testing::WithParamInterface<BadName> {};

// Refusal has to come before the first write, so not even the POIs folder may exist afterwards and
// the catalogue's list stays empty. CheckNewPoiName is asked separately to show that it refuses
// the same names with a nonzero result.
TEST_P(PoiFileNames, AreRefusedWithAMessageAndNothingIsWritten)
{
    EXPECT_FALSE(CreatePoiFile(GetParam().name, "Bank", L"", MakePointRecord(rectest::kLon, rectest::kLat)));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_FALSE(FileExists(folder.Path() + L"\\POIs"));
    EXPECT_EQ(nullptr, GetCatalogue().heads[kItemCacheList]);
    EXPECT_NE(0u, CheckNewPoiName(GetParam().name));
}

// The names lead to another folder, use characters Windows reserves, are empty, or cannot be kept
// as typed: "..\Kirche" climbs one folder up, and Windows drops the dot at the end of "Kirche.".
INSTANTIATE_TEST_SUITE_P(Typed, PoiFileNames,
                         ::testing::Values(BadName{"separator", L"..\\Kirche"}, BadName{"slash", L"a/b"},
                                           BadName{"dots", L".."}, BadName{"colon", L"C:x"},
                                           BadName{"question", L"wo?"}, BadName{"empty", L""},
                                           BadName{"trailing dot", L"Kirche."}),
                         [](const auto &info) {
                             // gtest accepts letters, digits and underscores in a case name, so
                             // "trailing dot" becomes "trailing_dot".
                             std::string n = info.param.label;
                             for (char &c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

TEST_F(PoiFiles, AnExistingFileIsNeverWrittenOver)
{
    CreateFolders(folder.Path() + L"\\POIs");
    const std::wstring path = folder.Path() + L"\\POIs\\Kirche.TUR";
    const TourBytes old(200, 0x5A);
    WriteBytes(path, old);
    EXPECT_FALSE(CreatePoiFile(L"Kirche", "Bank", L"", MakePointRecord(rectest::kLon, rectest::kLat)));
    EXPECT_EQ(1u, messages.messages.size());
    EXPECT_EQ(old, ReadBytes(path));
}

// An existing POI in a tour, with the editor prepared on it as the sheet would be.
class PoiChanges : public PoiFiles {
protected:
    // The order matters: AddPoi leaves the offset in sheetOffset, the texts are written next, and
    // then the record and the editor are read from the file, so the editor already includes those
    // texts. The copy in before is taken last, so later differences come from the test body alone.
    void SetUp() override
    {
        PoiFiles::SetUp();
        tour = StartTour();
        ASSERT_NE(nullptr, tour);
        AddPoi("Bank", nullptr);
        ASSERT_EQ(1, sheets);
        item = tour->item;
        offset = sheetOffset;
        ASSERT_TRUE(ChangePoiTexts(item, offset, L"Sparkasse", L"am Markt"));
        ASSERT_TRUE(ReadPointRecordAt(item, offset, record));
        ASSERT_TRUE(PrepareEditorForPoint(editor, item, offset, record));
        before = ReadBytes(item->path);
    }

    OpenTour *tour = nullptr;
    TOURMAP *item = nullptr;
    int32_t offset = 0;
    TourPointRecord record;
    PoiEditor editor;
    TourBytes before;
};

TEST_F(PoiChanges, TheEditorReadsSymbolAndTexts)
{
    EXPECT_EQ("Bank", editor.symbol);
    EXPECT_EQ(L"Sparkasse", editor.name);
    EXPECT_EQ(L"am Markt", editor.description);
    EXPECT_EQ(record.longitude, editor.point.longitude);
}

TEST_F(PoiChanges, OnlyTheSymbolRewritesItsThirtyTwoBytesInPlace)
{
    editor.symbol = "Hotel";
    ASSERT_TRUE(ApplyPoiEditor(editor));
    const TourBytes after = ReadBytes(item->path);
    ASSERT_EQ(before.size(), after.size());
    // Each byte outside offset + 52 up to, but not including, offset + 84 must be unchanged. With
    // a point at 100 this leaves 152 to 183 free to differ, exactly 32 bytes.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < static_cast<size_t>(offset) + 52 || i >= static_cast<size_t>(offset) + 84) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i;
        }
    }
    EXPECT_EQ("Hotel", SymbolField(after, offset));
    EXPECT_EQ(1u, OfKind(Walked(item->path), Event::Poi).size());
}

TEST_F(PoiChanges, ANewNameAppendsABlockAndUnlinksTheOldOne)
{
    std::wstring name, description;
    ReadPoiTexts(item, offset, name, description);
    // The word at offset + 40 is the distance from the point to its first text block, not a file
    // position. With a link of 84, the block's tag is at offset + 84 and its own link to the next
    // block at offset + 88.
    const int32_t oldLink = WordAt(before, offset + 40);
    ASSERT_NE(0, oldLink);
    ASSERT_EQ(kTagDataBlock, WordAt(before, offset + oldLink));
    // The old name block must link onwards at first; otherwise the zero found after the change
    // would prove nothing.
    ASSERT_NE(0, WordAt(before, offset + oldLink + 4));

    editor.name = L"Volksbank";
    ASSERT_TRUE(ApplyPoiEditor(editor));
    const TourBytes after = ReadBytes(item->path);
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(0, WordAt(after, offset + oldLink + 4)) << "the old name block keeps no link";
    ReadPoiTexts(item, offset, name, description);
    EXPECT_EQ(L"Volksbank", name);
    // The description was not edited, so the new name block has to lead on to it after the old one
    // lost its link.
    EXPECT_EQ(L"am Markt", description);
    std::vector<Event> events = Walked(item->path);
    EXPECT_EQ(1u, OfKind(events, Event::Poi).size());
    EXPECT_EQ(1u, OfKind(events, Event::Point).size());
}

TEST_F(PoiChanges, IsolatedAndPositionGoIntoThePointRecord)
{
    editor.isolated = 1;
    editor.point.latitude += 1000;
    // Altitude is stored in hundredths, so 12300 is a height of 123. The record is rewritten in
    // place, which is why the file length must stay the same.
    editor.point.altitude = 12300;
    ASSERT_TRUE(ApplyPoiEditor(editor));
    TourPointRecord read;
    ASSERT_TRUE(ReadPointRecordAt(item, offset, read));
    EXPECT_TRUE(static_cast<uint32_t>(read.flags) & kPointIsolated);
    EXPECT_EQ(record.latitude + 1000, read.latitude);
    EXPECT_EQ(12300, read.altitude);
    EXPECT_EQ(before.size(), ReadBytes(item->path).size());

    editor.isolated = 0;
    ASSERT_TRUE(ApplyPoiEditor(editor));
    ASSERT_TRUE(ReadPointRecordAt(item, offset, read));
    EXPECT_FALSE(static_cast<uint32_t>(read.flags) & kPointIsolated);
}

TEST_F(PoiChanges, ADatemarkKeepsItsRecordsWhenItsSymbolWouldChange)
{
    AddPoi(kTimeStampSymbol, nullptr);
    std::vector<Event> points = OfKind(Walked(item->path), Event::Point);
    ASSERT_EQ(2u, points.size());
    PoiEditor mark;
    ASSERT_TRUE(PrepareEditorForPoint(mark, item, points[1].offset, points[1].point));
    EXPECT_EQ(kTimeStampSymbol, mark.symbol);
    const TourBytes was = ReadBytes(item->path);
    mark.symbol = "Bank";  // no name field to write into: nothing after the Datemark changes
    // The call still reports success: a Datemark that keeps its symbol is not an error.
    ASSERT_TRUE(ApplyPoiEditor(mark));
    EXPECT_EQ(was, ReadBytes(item->path));
}

// Every change from the sheet rebuilds the roadbook once, after the file holds it: a moved
// point and a symbol alone too, not only new texts.
TEST_F(PoiChanges, TheRoadbookIsRebuiltAfterEveryChangeIsWritten)
{
    struct Seen {
        int rebuilds = 0;
        int32_t latitude = 0;
        std::string symbol;
    };
    Seen seen;
    PoiSheetHooks hooks;
    // Reads the file again inside the hook: if the rebuild ran before the write, latitude and
    // symbol would still be the old ones here. The counter shows that one OK causes one rebuild.
    hooks.roadbookChanged = [&](TOURMAP *tour) {
        ++seen.rebuilds;
        TourPointRecord read;
        EXPECT_TRUE(ReadPointRecordAt(tour, offset, read));
        seen.latitude = read.latitude;
        PoiEditor now;
        EXPECT_TRUE(PrepareEditorForPoint(now, tour, offset, read));
        seen.symbol = now.symbol;
    };
    SetPoiSheetHooks(hooks);

    PoiEditor moved = editor;
    moved.point.latitude += 2000;
    ASSERT_TRUE(ApplyPoiEditor(moved));
    EXPECT_EQ(1, seen.rebuilds);
    EXPECT_EQ(record.latitude + 2000, seen.latitude);

    PoiEditor symbol = editor;
    symbol.symbol = "Hotel";
    ASSERT_TRUE(ApplyPoiEditor(symbol));
    EXPECT_EQ(2, seen.rebuilds);
    EXPECT_EQ("Hotel", seen.symbol);
}

// A POI of an old file carries a coded symbol (a type number, no name field): a new symbol
// with a code of its own takes its place; one without cannot be stored there and says so.
TEST_F(PoiFiles, ACodedSymbolChangesToACodeOrSaysItCannot)
{
    TourImage image = tourtest::NewImage();
    // The image is built by hand with type number 516, which the editor reads as Bank. The
    // returned offset counts from the start of the image, so it holds for the file too.
    const size_t at = tourtest::AddPoiWithExtra(
        image, tourtest::MakePoint(0, rectest::kLon, rectest::kLat),
        {static_cast<int32_t>(kSymbolHasName | kSymbolHasNote | 516), 0, 0}, L"Sparkasse", L"");
    const std::wstring path = folder.File(L"old.TUR");
    WriteBytes(path, image.bytes);
    TOURMAP item(L"old", path);
    TourPointRecord record;
    ASSERT_TRUE(ReadPointRecordAt(&item, static_cast<int32_t>(at), record));
    PoiEditor editor;
    ASSERT_TRUE(PrepareEditorForPoint(editor, &item, static_cast<int32_t>(at), record));
    EXPECT_EQ("Bank", editor.symbol);

    editor.symbol = "Telefon";
    ASSERT_TRUE(ApplyPoiEditor(editor));
    // The number alone changes, from 516 to 514. The two flags for name and note must survive, as
    // the texts were not touched.
    EXPECT_EQ(static_cast<int64_t>(kSymbolHasName | kSymbolHasNote | 514),
              ReadPoiSymbolWord(&item, static_cast<int32_t>(at)));
    EXPECT_TRUE(messages.messages.empty());

    const TourBytes before = ReadBytes(path);
    PoiEditor again;
    ASSERT_TRUE(PrepareEditorForPoint(again, &item, static_cast<int32_t>(at), record));
    again.symbol = "Meine Bank";
    // The name is changed along with a symbol that has no code. The call must refuse before
    // writing either, so the name may not change on its own.
    again.name = L"Volksbank";
    EXPECT_FALSE(ApplyPoiEditor(again));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(0u, messages.messages[0].text.find(L"The symbol Meine Bank cannot be stored")) << messages.messages[0].text;
    EXPECT_EQ(before, ReadBytes(path)) << "nothing of the change is written";
}

}  // namespace
