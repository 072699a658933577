// Position entry: the corrections of typed UTM fields, and the "Enter Position" dialog that
// keeps longitude/latitude and UTM in step without its own writes counting as edits.
#include <gtest/gtest.h>

#include "geo/coord_text.h"
#include "geo/position_entry.h"
#include "geo/utm.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tests/pois/poi_test_support.h"
#include "ui/position_entry.h"

using namespace poitest;

namespace {

// Checks position entry from the inside out. The table cases feed typed UTM texts to
// CorrectUtmFields, the next test pins how one number is read, and the EnterPosition tests edit
// the real dialog through a DialogDriver script. The entered position lives outside the dialog and
// survives its closing, so the fixture resets it before and after each test. Within a script an
// edit takes effect at once, so the checks after it read finished conversions.
struct Correction {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char *name;
    UtmFieldTexts typed;
    UtmFieldTexts corrected;
    // A sum of bits for the replaced fields: 1 easting, 2 zone, 4 band, 8 northing. Zone 61 and
    // northing 10000000 together give 2 + 8 = 10.
    int changed;
};

class UtmCorrections : public ::testing::TestWithParam<Correction> {};

TEST_P(UtmCorrections, WriteTheCorrectedTextBack)
{
    const Correction &c = GetParam();
    // A copy, because CorrectUtmFields writes its corrections into the texts it is given.
    UtmFieldTexts texts = c.typed;
    UtmFieldValues values;
    EXPECT_EQ(c.changed, CorrectUtmFields(texts, values));
    EXPECT_EQ(c.corrected.easting, texts.easting);
    EXPECT_EQ(c.corrected.zone, texts.zone);
    EXPECT_EQ(c.corrected.band, texts.band);
    EXPECT_EQ(c.corrected.northing, texts.northing);
    // The band value comes from the corrected text, case kept: a typed "m" gives 'm', an empty
    // field gives 'C'.
    EXPECT_EQ(static_cast<char>(texts.band[0]), values.band);
}

// The replacement for a low easting is not the lowest one accepted: -5 becomes 100000, yet 1 stays
// as typed. Text without digits is left standing too and sets no bit.
INSTANTIATE_TEST_SUITE_P(
    Fields, UtmCorrections,
    ::testing::Values(
        Correction{"in_range_stays", {L"690123", L"32", L"U", L"5334567"}, {L"690123", L"32", L"U", L"5334567"}, 0},
        Correction{"easting_minus_five", {L"-5", L"32", L"U", L"5334567"}, {L"100000", L"32", L"U", L"5334567"}, 1},
        Correction{"easting_too_large", {L"900001", L"32", L"U", L"1"}, {L"900000", L"32", L"U", L"1"}, 1},
        Correction{"zone_and_northing", {L"500000", L"61", L"U", L"10000000"}, {L"500000", L"60", L"U", L"9999999"}, 10},
        Correction{"negative_zone_and_northing", {L"500000", L"-1", L"U", L"-3"}, {L"500000", L"0", L"U", L"0"}, 10},
        Correction{"band_z", {L"1", L"1", L"z", L"1"}, {L"1", L"1", L"X", L"1"}, 4},
        Correction{"band_a", {L"1", L"1", L"a", L"1"}, {L"1", L"1", L"X", L"1"}, 4},
        Correction{"band_b", {L"1", L"1", L"b", L"1"}, {L"1", L"1", L"X", L"1"}, 4},
        Correction{"band_Y", {L"1", L"1", L"Y", L"1"}, {L"1", L"1", L"X", L"1"}, 4},
        Correction{"band_A", {L"1", L"1", L"A", L"1"}, {L"1", L"1", L"C", L"1"}, 4},
        Correction{"band_B", {L"1", L"1", L"B", L"1"}, {L"1", L"1", L"C", L"1"}, 4},
        Correction{"band_empty", {L"1", L"1", L"", L"1"}, {L"1", L"1", L"C", L"1"}, 4},
        Correction{"lowercase_m_stays", {L"1", L"1", L"m", L"1"}, {L"1", L"1", L"m", L"1"}, 0},
        Correction{"no_digits_reads_zero", {L"abc", L"x", L"U", L""}, {L"abc", L"x", L"U", L""}, 0},
        Correction{"huge_number_saturates", {L"99999999999999", L"32", L"U", L"-99999999999999"},
                   {L"900000", L"32", L"U", L"0"}, 9}),
    [](const auto &info) { return std::string(info.param.name); });

// Leading blanks and a sign are accepted and reading stops at the first other character, so
// "+12,5" gives 12. A number beyond 32 bits stops at the largest value instead of wrapping round.
TEST(FieldInteger, ReadsTheLeadingNumber)
{
    EXPECT_EQ(-5, FieldInteger(L" -5m"));
    EXPECT_EQ(12, FieldInteger(L"+12,5"));
    EXPECT_EQ(0, FieldInteger(L"m12"));
    EXPECT_EQ(INT32_MAX, FieldInteger(L"123456789012"));
}

class EnterPosition : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forgets the position kept from an earlier opening; otherwise the dialog would open on
        // that one and not on the fix set below.
        ResetEnterPosition();
        GpsFix &fix = GpsSnapshot();
        fix = GpsFix{};
        fix.position.longitude = rectest::kLon;
        fix.position.latitude = rectest::kLat;
    }
    void TearDown() override { ResetEnterPosition(); }

    static PositionFields &FieldsOf(HWND dialog)
    {
        // The dialog keeps the pointer in its user data. Scripts run from the dialog's message
        // loop, after its initialisation, so the pointer is set by then.
        return *reinterpret_cast<PositionFields *>(GetWindowLongPtrW(dialog, DWLP_USER));
    }
    static double Degrees(int32_t units) { return units / kUnitsPerDegree; }
};

TEST_F(EnterPosition, BothFormsFollowTheUsersEditsOnly)
{
    // A reference, so it shows the position after each edit made in the script.
    const TourPointRecord &position = EnterPositionRecord();
    DialogDriver driver;
    driver.On(IDD_ENTER_POSITION, [&](HWND dialog) {
        PositionFields &fields = FieldsOf(dialog);
        // Opened on the GPS position; filling it started no conversion.
        EXPECT_EQ(FormatLongitude(rectest::kLon, 4), TextOf(dialog, IDC_POS_LONGITUDE));
        EXPECT_EQ(FormatLatitude(rectest::kLat, 4), TextOf(dialog, IDC_POS_LATITUDE));
        cUTM gps(rectest::kLat, rectest::kLon);
        EXPECT_EQ(std::to_wstring(gps.Utm().easting), TextOf(dialog, IDC_POS_EASTING));
        EXPECT_EQ(std::to_wstring(gps.Utm().northing), TextOf(dialog, IDC_POS_NORTHING));
        EXPECT_EQ(L"U", TextOf(dialog, IDC_POS_BAND));
        // Both counters start at zero: filling the fields sends the same change notifications as
        // typing, and these must not count.
        EXPECT_EQ(0, fields.latLonConversions + fields.utmConversions);

        // UTM typed field by field; the result matches GeoConvert ("32n 690123 5334567").
        Type(dialog, IDC_POS_EASTING, L"690123");
        Type(dialog, IDC_POS_NORTHING, L"5334567");
        EXPECT_EQ(2, fields.utmConversions) << "one conversion per typed field, none for own writes";
        EXPECT_EQ(0, fields.latLonConversions);
        // 2e-5 degrees of latitude is about two metres on the ground.
        EXPECT_NEAR(48.13592918413, Degrees(position.latitude), 2e-5);
        EXPECT_NEAR(11.55553114804, Degrees(position.longitude), 2e-5);
        EXPECT_EQ(FormatLatitude(position.latitude, 4), TextOf(dialog, IDC_POS_LATITUDE));
        EXPECT_EQ(L"5334567", TextOf(dialog, IDC_POS_NORTHING));

        // Lowercase m is southern ("32s 690123 5334567"), then replaced by the computed band.
        Type(dialog, IDC_POS_BAND, L"m");
        EXPECT_NEAR(-42.11795862674, Degrees(position.latitude), 2e-5);
        EXPECT_NEAR(11.29987231358, Degrees(position.longitude), 2e-5);
        EXPECT_EQ(L"G", TextOf(dialog, IDC_POS_BAND));
        Type(dialog, IDC_POS_BAND, L"a");
        EXPECT_EQ(L"U", TextOf(dialog, IDC_POS_BAND)) << "a becomes X (north), then the computed band";
        // Easting, northing, "m" and "a" make four. Writing the computed band back over the typed
        // letter adds none.
        EXPECT_EQ(4, fields.utmConversions);

        // Easting -5 becomes 100000 and the position moves with it ("32n 100000 5334567").
        Type(dialog, IDC_POS_EASTING, L"-5");
        EXPECT_EQ(L"100000", TextOf(dialog, IDC_POS_EASTING));
        // 400 km off the central meridian the series drift a few metres.
        EXPECT_NEAR(48.03883375121, Degrees(position.latitude), 1e-4);
        EXPECT_NEAR(3.63288650617, Degrees(position.longitude), 1e-4);
        EXPECT_EQ(5, fields.utmConversions);

        // A latitude edit refills the four UTM fields but leaves the typed latitude alone.
        Type(dialog, IDC_POS_LATITUDE, L"48.5dN");
        // Writing a formatted text back here would replace what the user is still typing.
        EXPECT_EQ(L"48.5dN", TextOf(dialog, IDC_POS_LATITUDE));
        EXPECT_NEAR(48.5, Degrees(position.latitude), 1e-6);
        cUTM typed(position.latitude, position.longitude);
        EXPECT_EQ(std::to_wstring(typed.Utm().northing), TextOf(dialog, IDC_POS_NORTHING));
        EXPECT_EQ(std::to_wstring(typed.Utm().easting), TextOf(dialog, IDC_POS_EASTING));
        EXPECT_EQ(std::to_wstring(typed.Utm().zone), TextOf(dialog, IDC_POS_ZONE));
        EXPECT_EQ(1, fields.latLonConversions);
        EXPECT_EQ(5, fields.utmConversions);
        // Posted, not sent, so the dialog closes only after the script has returned to its loop.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    OpenEnterPosition(nullptr);
    // Without this check a dialog that never opened would pass, since the expectations above sit
    // inside the script.
    ASSERT_TRUE(driver.Ran(IDD_ENTER_POSITION));
    // A copy this time: the second opening changes the record that the reference above follows.
    const TourPointRecord last = EnterPositionRecord();

    // The next opening shows the last position, not the receiver's.
    GpsSnapshot().position.latitude = rectest::kLat + 5000000;
    // Its constructor takes the dialog hook over from the first driver, whose own entry has
    // already run and would not run again.
    DialogDriver again;
    again.On(IDD_ENTER_POSITION, [&](HWND dialog) {
        EXPECT_EQ(FormatLatitude(last.latitude, 4), TextOf(dialog, IDC_POS_LATITUDE));
        EXPECT_EQ(FormatLongitude(last.longitude, 4), TextOf(dialog, IDC_POS_LONGITUDE));
        // The same easting and northing in another zone lie at another longitude, so this one edit
        // shows whether Cancel keeps or drops changes.
        Type(dialog, IDC_POS_ZONE, L"33");
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    OpenEnterPosition(nullptr);
    ASSERT_TRUE(again.Ran(IDD_ENTER_POSITION));
    EXPECT_NE(last.longitude, EnterPositionRecord().longitude) << "Cancel keeps what was entered too";
}

TEST_F(EnterPosition, TextThatIsNoCoordinateIsStoredAsMinusOne)
{
    DialogDriver driver;
    driver.On(IDD_ENTER_POSITION, [&](HWND dialog) {
        Type(dialog, IDC_POS_LONGITUDE, L"Kirche");
        EXPECT_EQ(-1, EnterPositionRecord().longitude);
        // The -1 is used like any other longitude, one unit west of Greenwich, and the UTM fields
        // are still filled from it.
        cUTM shown(EnterPositionRecord().latitude, -1);
        EXPECT_EQ(std::to_wstring(shown.Utm().easting), TextOf(dialog, IDC_POS_EASTING));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    OpenEnterPosition(nullptr);
    EXPECT_TRUE(driver.Ran(IDD_ENTER_POSITION));
}

}  // namespace
