// The POI sheet driven as a user would: its Description and Position pages on a POI of the
// open tour and on a new POI file, with what OK and Cancel leave in the files.
#include <windows.h>
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include "base/resource_instance.h"
#include "geo/coord_text.h"
#include "geo/poi_symbol_set.h"
#include "geo/utm.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tests/pois/poi_test_support.h"
#include "tests/support/pump.h"
#include "tours/poi_editor.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"
#include "ui/commands.h"
#include "ui/poi_sheet.h"
#include "views/point_details.h"
#include "views/roadbook.h"

using namespace poitest;
using rectest::Event;

namespace {

// Runs the real POI sheet and checks the tour files it leaves behind. A test registers a script
// with a DialogDriver under a dialog's resource id, then makes the call that opens the sheet; the
// script types, clicks and presses buttons inside it, and once the call returns the test reads the
// file back. The script must therefore be registered first. Checks on controls belong inside the
// script, because the sheet's windows are gone afterwards. The constant is the id by which the
// scripts find the Description page's actions list.
constexpr int kActionsCombo = 3001;

class PoiSheet : public OpenTourFixture {
protected:
    void SetUp() override
    {
        OpenTourFixture::SetUp();
        InitSymbolSet(GetModuleHandleW(nullptr));
        ScanSymbolsIn(BinFolder() + L"POI\\", nullptr);
        InstallPoiSheet();
        tour = StartTour();
        ASSERT_NE(nullptr, tour);
    }
    // Undoes what is kept outside the fixture: the details opener, the symbols and the destination
    // text could otherwise still be there for the next test in the same process.
    void TearDown() override
    {
        SetPointDetailsOpener({});
        FreeSymbols();
        GetGuidanceState().destinationText.clear();
        OpenTourFixture::TearDown();
    }

    // Adds a POI with the symbol; the sheet that AddPoi opens runs `script`.
    void AddWithSheet(const char *symbol, DialogDriver::Script script)
    {
        // AddPoi comes back after the sheet has closed, so a local driver lives long enough. The
        // assertion fails when no sheet came up; it leaves just this helper, and the calling test
        // goes on.
        DialogDriver driver;
        driver.On(IDD_POI_DESCRIPTION, std::move(script));
        AddPoi(symbol, nullptr);
        ASSERT_TRUE(driver.Ran(IDD_POI_DESCRIPTION));
    }

    // Opens the sheet on the POI at offset as the views do, running `script`.
    void OpenDetails(int32_t offset, DialogDriver::Script script)
    {
        DialogDriver driver;
        driver.On(IDD_POI_DESCRIPTION, std::move(script));
        RoadbookEntry entry;
        entry.source = tour->item;
        entry.sourceOffset = offset;
        ASSERT_TRUE(OpenEntryDetails(nullptr, entry));
        ASSERT_TRUE(driver.Ran(IDD_POI_DESCRIPTION));
    }

    static HWND Page(HWND sheet, int index)
    {
        // Page 0 is Description, page 1 Position. A page's window is normally created when it is
        // first shown, so its handle is asked for after the switch.
        PropSheet_SetCurSel(sheet, nullptr, index);
        return PropSheet_GetCurrentPageHwnd(sheet);
    }
    // The sheet handles a pressed button once its loop gets to it.
    static void Ok(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_OK); }
    // Lets the sheet act on a queued button press while the script is still running; without it
    // the script would look at the sheet before OK had been handled.
    static void Pump() { DrainMessages(); }
    // Sent, not posted: the page has finished handling the click when this returns, including a
    // dialog or message box that the click opened.
    static void Click(HWND page, int id) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    int32_t OnlyPoiOffset()
    {
        std::vector<Event> points = OfKind(Walked(tour->item->path), Event::Point);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. With no point the result is 0.
        EXPECT_EQ(1u, points.size());
        return points.empty() ? 0 : points.back().offset;
    }

    OpenTour *tour = nullptr;
};

TEST_F(PoiSheet, DescriptionPageWritesNameDescriptionAndSymbolOnOk)
{
    AddWithSheet("Bank", [&](HWND sheet) {
        wchar_t caption[128] = L"";
        GetWindowTextW(sheet, caption, 128);
        EXPECT_EQ(L"GeoCache (walk)", std::wstring(caption));
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_EQ(L"Bank", TextOf(page, IDC_SYMBOL_TEXT));
        EXPECT_EQ(L"", TextOf(page, IDC_NAME));
        HWND combo = GetDlgItem(page, kActionsCombo);
        ASSERT_NE(nullptr, combo);
        EXPECT_EQ(2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
        Type(page, IDC_NAME, L"Sparkasse");
        Type(page, IDC_DESCRIPTION, L"am Markt, mit Automat");

        // The symbol button opens the picker; its choice replaces the symbol.
        for (int i = 0; SymbolSet().Shown(i); ++i)
            if (SymbolSet().Shown(i)->name == "Hotel")
                SymbolSet().highlight = i;
        // A second driver for the dialog within the dialog. It has to be registered before the
        // click, since the picker opens and closes inside that call.
        DialogDriver picker;
        picker.On(IDD_SELECT_POI, [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
        Click(page, IDC_SYMBOL);
        EXPECT_TRUE(picker.Ran(IDD_SELECT_POI));
        EXPECT_EQ(L"Hotel", TextOf(page, IDC_SYMBOL_TEXT));
        SaveWindowPicture(sheet, L"poi_sheet_description");
        Ok(sheet);
    });
    const int32_t offset = OnlyPoiOffset();
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(tour->item, offset, name, description));
    EXPECT_EQ(L"Sparkasse", name);
    EXPECT_EQ(L"am Markt, mit Automat", description);
    PoiEditor read;
    TourPointRecord record;
    ASSERT_TRUE(ReadPointRecordAt(tour->item, offset, record));
    ASSERT_TRUE(PrepareEditorForPoint(read, tour->item, offset, record));
    EXPECT_EQ("Hotel", read.symbol);
    EXPECT_EQ(0u, GetPoiEditor().open);
}

TEST_F(PoiSheet, CancelWritesNothingEvenAfterTheGpsPositionWasTaken)
{
    AddPoi(kTimeStampSymbol, nullptr);  // no sheet for a Datemark
    AddWithSheet("Bank", [](HWND sheet) { Ok(sheet); });
    std::vector<Event> points = OfKind(Walked(tour->item->path), Event::Point);
    ASSERT_EQ(2u, points.size());
    const int32_t offset = points.back().offset;
    const TourBytes before = ReadBytes(tour->item->path);
    GpsSnapshot().position.longitude = rectest::kLon + 200000;
    GpsSnapshot().position.altitude = 77700;
    OpenDetails(offset, [&](HWND sheet) {
        HWND page = Page(sheet, 1);
        // The button copies the GPS position into the page's fields and leaves the file alone. The
        // page shows whole units, so an altitude of 77700 reads as 777.
        Click(page, IDC_POS_CURRENT_GPS);
        EXPECT_EQ(FormatLongitude(rectest::kLon + 200000, 4), TextOf(page, IDC_POS_LONGITUDE));
        EXPECT_EQ(L"777", TextOf(page, IDC_POS_HEIGHT));
        Click(page, IDCANCEL);
    });
    EXPECT_EQ(before, ReadBytes(tour->item->path));
}

TEST_F(PoiSheet, PositionPageWritesPositionHeightAndIsolatedOnOk)
{
    AddWithSheet("Bank", [&](HWND sheet) {
        HWND page = Page(sheet, 1);
        EXPECT_EQ(FormatLatitude(rectest::kLat, 4), TextOf(page, IDC_POS_LATITUDE));
        EXPECT_EQ(L"520", TextOf(page, IDC_POS_HEIGHT));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_POS_ISOLATED));
        // The typed text goes through the sheet's own parsing: 48.5 degrees north, and a height of
        // 612 that must arrive as 61200 in the record, which counts in hundredths.
        Type(page, IDC_POS_LATITUDE, L"48.5dN");
        Type(page, IDC_POS_HEIGHT, L"612");
        CheckDlgButton(page, IDC_POS_ISOLATED, BST_CHECKED);
        SaveWindowPicture(sheet, L"poi_sheet_position");
        Ok(sheet);
    });
    TourPointRecord record;
    ASSERT_TRUE(ReadPointRecordAt(tour->item, OnlyPoiOffset(), record));
    EXPECT_NEAR(48.5, record.latitude / kUnitsPerDegree, 1e-6);
    EXPECT_EQ(61200, record.altitude);
    EXPECT_TRUE(static_cast<uint32_t>(record.flags) & kPointIsolated);
    // UTM is worked out again from the latitude and longitude just read, so a northing left over
    // from before the edit would differ.
    cUTM utm(record.latitude, record.longitude);
    EXPECT_EQ(utm.Utm().northing, record.utmNorthing) << "the UTM words follow the edit";
}

TEST_F(PoiSheet, DeletePoiAsksAndMarksThePointDeleted)
{
    AddWithSheet("Bank", [](HWND sheet) { Ok(sheet); });
    const int32_t offset = OnlyPoiOffset();
    // The answer is set before the sheet opens, as the question is asked and answered inside the
    // click. No leaves the sheet open, so the script cancels it.
    messages.Answer(IDNO);
    OpenDetails(offset, [&](HWND sheet) {
        HWND page = Page(sheet, 1);
        Click(page, IDC_POS_DELETE_POI);
        Click(page, IDCANCEL);
    });
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(L"Unrecoverably delete point(s)?", messages.messages[0].text);
    EXPECT_EQ(L"walk", messages.messages[0].caption);
    const std::vector<Event> pois = OfKind(Walked(tour->item->path), Event::Poi);
    ASSERT_EQ(1u, pois.size());
    EXPECT_EQ(0, pois[0].a & 0x20000000) << "No keeps the point";

    messages.Answer(IDYES);
    OpenDetails(offset, [&](HWND sheet) { Click(Page(sheet, 1), IDC_POS_DELETE_POI); });
    // The walker still sees the point but no longer its POI; its symbol word carries the mark.
    std::vector<Event> events = Walked(tour->item->path);
    EXPECT_TRUE(OfKind(events, Event::Poi).empty());
    EXPECT_EQ(1u, OfKind(events, Event::Point).size());
    // The symbol word lies 36 bytes after the point's offset. It is read from the raw bytes
    // because the walker no longer reports an event that carries it.
    EXPECT_NE(0, WordAt(ReadBytes(tour->item->path), offset + 36) & 0x20000000);
}

TEST_F(PoiSheet, SetDestinationGuidesToThePoiAndKeepsWhatWasTyped)
{
    AddWithSheet("Bank", [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, IDC_NAME, L"Brunnen");
        Type(page, IDC_DESCRIPTION, L"hinter der Kirche");
        // CB_SETCURSEL changes the selection without telling the parent, so the CBN_SELCHANGE that
        // a user's choice would cause is sent by hand. Entry 1 sets the destination. The script
        // presses no OK, yet the typed texts must be saved.
        SendDlgItemMessageW(page, kActionsCombo, CB_SETCURSEL, 1, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kActionsCombo, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, kActionsCombo)));
    });
    const GuidanceState &guidance = GetGuidanceState();
    EXPECT_EQ(L"Dest: Brunnen", guidance.destinationText);
    EXPECT_EQ(rectest::kLat, guidance.destination.latitude);
    EXPECT_EQ(tour->item, guidance.navigatedList);
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(tour->item, OnlyPoiOffset(), name, description));
    EXPECT_EQ(L"Brunnen", name);
    EXPECT_EQ(L"hinter der Kirche", description);
}

// A new POI file that cannot be written gets its sheet back with what was typed.
TEST_F(PoiSheet, ANewPoiFileThatCannotBeWrittenReopensWithWhatWasTyped)
{
    DialogDriver driver;
    std::wstring shownAgain;
    // Two scripts under the same id: the first runs for the first opening, the second for the
    // reopened sheet.
    driver.On(IDD_POI_DESCRIPTION, [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, IDC_NAME, L"Quelle");
        Type(page, IDC_DESCRIPTION, L"Wasser das ganze Jahr");
        // From here each write fails with -1, so the file cannot be written when OK is handled.
        // The next script lifts this first, which lets its own OK succeed.
        SetTourWriteHook([](uint32_t) { return int64_t{-1}; });
        Ok(sheet);
    });
    driver.On(IDD_POI_DESCRIPTION, [&](HWND sheet) {
        SetTourWriteHook({});
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        shownAgain = TextOf(page, IDC_NAME) + L"|" + TextOf(page, IDC_DESCRIPTION);
        Ok(sheet);
    });
    OpenNewPoiFileSheet(nullptr, MakePointRecord(rectest::kLon, rectest::kLat), "GeoCache");
    // Cleared once more in case the second script never ran; a hook left in place would make later
    // writes fail.
    SetTourWriteHook({});
    ASSERT_TRUE(driver.Ran(IDD_POI_DESCRIPTION));
    EXPECT_EQ(L"Quelle|Wasser das ganze Jahr", shownAgain);
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(0u, messages.messages[0].text.find(L"Error creating POI")) << messages.messages[0].text;
    const std::wstring path = folder.Path() + L"\\POIs\\Quelle.TUR";
    // CreatePoiFile does not write over an existing file, so the retry at this path depends on the
    // failed attempt leaving nothing in its way.
    ASSERT_TRUE(FileExists(path));
    std::vector<Event> points = OfKind(Walked(path), Event::Point);
    ASSERT_EQ(1u, points.size());
    TOURMAP item(L"Quelle", path);
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(&item, points[0].offset, name, description));
    EXPECT_EQ(L"Wasser das ganze Jahr", description);
}

TEST_F(PoiSheet, PositionHelpShowsTheCalibrationText)
{
    AddWithSheet("Bank", [](HWND sheet) {
        Page(sheet, 1);
        DialogDriver help;
        std::wstring caption;
        help.On(IDD_HELP_TEXT, [&](HWND dialog) {
            wchar_t text[128] = L"";
            GetWindowTextW(dialog, text, 128);
            caption = text;
            // Posted, so the help window closes from its own message loop after the script is
            // done. The IDHELP call below returns once it has closed, and then the caption can be
            // checked.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessageW(sheet, WM_COMMAND, IDHELP, 0);
        EXPECT_TRUE(help.Ran(IDD_HELP_TEXT));
        EXPECT_EQ(L"Help: Calibration", caption);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(PoiSheet, ANewPoiFileNeedsAUsableNameBeforeItIsCreated)
{
    DialogDriver driver;
    bool refused = false;
    driver.On(IDD_POI_DESCRIPTION, [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_EQ(0u, TextOf(page, IDC_NAME).find(L"POI")) << "a proposed name";
        Type(page, IDC_NAME, L"..\\Kirche");
        Ok(sheet);
        Pump();
        // Refused means that the sheet is still open on the same page and one message was shown.
        // This is noted now, because the window handles mean nothing after the sheet closes.
        refused = IsWindow(sheet) && PropSheet_GetCurrentPageHwnd(sheet) == page && messages.messages.size() == 1;
        Type(page, IDC_NAME, L"");
        Ok(sheet);
        Pump();
        Type(page, IDC_NAME, L"Kirche");
        Ok(sheet);
    });
    OpenNewPoiFileSheet(nullptr, MakePointRecord(rectest::kLon, rectest::kLat), "GeoCache");
    ASSERT_TRUE(driver.Ran(IDD_POI_DESCRIPTION));
    EXPECT_TRUE(refused);
    ASSERT_EQ(2u, messages.messages.size());
    EXPECT_EQ(L"Please enter a name of the POI!", messages.messages[1].text);
    EXPECT_EQ(L"Point-Of-Interest", messages.messages[1].caption);
    // This is where "..\Kirche" would have ended up, one folder above POIs.
    EXPECT_FALSE(FileExists(folder.Path() + L"\\Kirche.TUR"));
    const std::wstring path = folder.Path() + L"\\POIs\\Kirche.TUR";
    ASSERT_TRUE(FileExists(path));
    std::vector<Event> points = OfKind(Walked(path), Event::Point);
    ASSERT_EQ(1u, points.size());
    EXPECT_TRUE(static_cast<uint32_t>(points[0].a) & kPointIsolated);
}

TEST_F(PoiSheet, OkOnThePositionPageStillChecksTheNewName)
{
    DialogDriver driver;
    bool backOnDescription = false;
    driver.On(IDD_POI_DESCRIPTION, [&](HWND sheet) {
        HWND description = PropSheet_GetCurrentPageHwnd(sheet);
        const std::wstring proposed = TextOf(description, IDC_NAME);
        Page(sheet, 1);
        // Meanwhile a cache list of that name appears.
        auto *listed = new TOURMAP(proposed, folder.File(proposed + L".TUR"));
        listed->type = kItemCacheList;
        GetCatalogue().InsertItem(listed, true);
        Ok(sheet);
        Pump();
        // OK was pressed on Position, but the name is on Description: the sheet must switch back
        // there so that it can be corrected.
        backOnDescription = IsWindow(sheet) && PropSheet_GetCurrentPageHwnd(sheet) == description;
        Type(description, IDC_NAME, L"Quelle");
        Ok(sheet);
    });
    OpenNewPoiFileSheet(nullptr, MakePointRecord(rectest::kLon, rectest::kLat), nullptr);
    ASSERT_TRUE(driver.Ran(IDD_POI_DESCRIPTION));
    EXPECT_TRUE(backOnDescription);
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(0u, messages.messages[0].text.find(L"A POI with this name is already existing!"));
    EXPECT_TRUE(FileExists(folder.Path() + L"\\POIs\\Quelle.TUR"));
}

TEST_F(PoiSheet, TheCommandsReachTheSheetAndTheConverter)
{
    // "Add GeoCache" with the list open: a GeoCache POI and its sheet.
    DialogDriver driver;
    std::wstring symbol;
    driver.On(IDD_POI_DESCRIPTION, [&](HWND sheet) {
        symbol = TextOf(PropSheet_GetCurrentPageHwnd(sheet), IDC_SYMBOL_TEXT);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    DispatchCommand(IDM_ADD_GEOCACHE, nullptr, IDM_ADD_GEOCACHE, 0);
    EXPECT_EQ(L"GeoCache", symbol);
    // The POI is written before its sheet opens, so Cancel drops the edits in the sheet but leaves
    // the added POI in the file.
    EXPECT_EQ(1u, OfKind(Walked(tour->item->path), Event::Poi).size());

    DialogDriver converter;
    converter.On(IDD_ENTER_POSITION, [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
    DispatchCommand(IDM_ENTER_POSITION, nullptr, IDM_ENTER_POSITION, 0);
    EXPECT_TRUE(converter.Ran(IDD_ENTER_POSITION));
}

TEST_F(PoiSheet, GermanPagesForTheScreenshots)
{
    HMODULE german = LoadLibraryW((BinFolder() + L"HLVDEU.DLL").c_str());
    ASSERT_NE(nullptr, german);
    const HINSTANCE english = ResourceInstance();
    // Dialogs opened from here on take their resources from the German library, so the English
    // instance must be set back before FreeLibrary unloads it. A failed assertion in AddWithSheet
    // leaves the helper alone, so the restoring lines still run.
    SetResourceInstance(german);
    std::wstring title;
    AddWithSheet("Schloss", [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, IDC_NAME, L"Burgruine");
        Type(page, IDC_DESCRIPTION, L"Aussicht über das Tal");
        SaveWindowPicture(sheet, L"poi_sheet_description_de");
        DialogDriver picker;
        std::wstring pickerCaption;
        picker.On(IDD_SELECT_POI, [&](HWND dialog) {
            wchar_t text[64] = L"";
            GetWindowTextW(dialog, text, 64);
            pickerCaption = text;
            SaveWindowPicture(dialog, L"symbol_picker_de");
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SYMBOL, BN_CLICKED), 0);
        EXPECT_EQ(L"POI auswählen", pickerCaption);
        EXPECT_EQ(L"Schloss", TextOf(page, IDC_SYMBOL_TEXT)) << "a cancelled picker keeps the symbol";
        Page(sheet, 1);
        SaveWindowPicture(sheet, L"poi_sheet_position_de");
        HWND tabs = PropSheet_GetTabControl(sheet);
        wchar_t text[64] = L"";
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        TabCtrl_GetItem(tabs, 0, &item);
        // Copied out of the script because the tab control is gone when the title is compared.
        title = text;
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    SetResourceInstance(english);
    FreeLibrary(german);
    EXPECT_EQ(L"Beschreibung", title);
}

}  // namespace
