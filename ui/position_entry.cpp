/*
 * Converts between longitude/latitude and UTM while the user types, and keeps the result in a
 * bound point record. OnCommand receives the edit notifications and picks one direction:
 * FromLatLon parses the degrees and rewrites the UTM fields, FromUtm corrects the UTM texts and
 * rewrites the degrees. Both directions go through the same cUTM object. Writes by the code raise
 * the writing_ counter, so the notifications they cause are ignored. A window must be bound before
 * Fill runs, and edits are ignored until Fill has finished.
 */
#include "ui/position_entry.h"

#include <climits>
#include <memory>
#include <string>

#include "base/dialog_layout.h"
#include "base/message.h"
#include "geo/coord_text.h"
#include "geo/position_entry.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tours/poi_editor.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"

namespace {

bool IsUtmField(WORD id)
{
    return id == IDC_POS_EASTING || id == IDC_POS_ZONE || id == IDC_POS_BAND || id == IDC_POS_NORTHING;
}

}  // namespace

void ShowPosition(HWND window, int32_t longitude, int32_t latitude)
{
    SetDlgItemTextW(window, IDC_POS_LONGITUDE, FormatLongitude(longitude, 4).c_str());
    SetDlgItemTextW(window, IDC_POS_LATITUDE, FormatLatitude(latitude, 4).c_str());
}

// utmZoneBand packs two values: the zone in the low 16 bits and the band letter in bits 16 to 23.
// Zone 32 with band U (0x55) is stored as 0x550020.
void ShowUtm(HWND window, const TourPointRecord &point)
{
    SetDlgItemTextW(window, IDC_POS_EASTING, ui::FormatText(L"%d", point.utmEasting).c_str());
    SetDlgItemTextW(window, IDC_POS_ZONE, ui::FormatText(L"%d", point.utmZoneBand & 0xFFFF).c_str());
    SetDlgItemTextW(window, IDC_POS_NORTHING, ui::FormatText(L"%d", point.utmNorthing).c_str());
    const char band = static_cast<char>((point.utmZoneBand >> 16) & 0xFF);
    SetDlgItemTextW(window, IDC_POS_BAND, ui::FormatText(L"%hC", band).c_str());
}

PositionFields::PositionFields(HWND window, TourPointRecord &point, bool isPage)
    : window_(window), point_(point), isPage_(isPage)
{
}

// The edit control sends EN_CHANGE while SetDlgItemTextW is still running, so the counter has to
// be raised around the call. Without it a rewritten field would start a conversion of its own.
void PositionFields::Write(int id, const wchar_t *text)
{
    ++writing_;
    SetDlgItemTextW(window_, id, text);
    --writing_;
}

void PositionFields::WriteUtmFields()
{
    // Whole metres of the object's last conversion.
    const UtmPosition utm = utm_.Utm();
    // A copy, so that the dialog's record keeps its UTM members; only the page stores them back
    // below.
    TourPointRecord shown = point_;
    shown.utmEasting = utm.easting;
    shown.utmNorthing = utm.northing;
    // The cast to uint8_t keeps a negative char from spreading sign bits over the upper half of
    // the packed value.
    shown.utmZoneBand = utm.zone | (static_cast<uint8_t>(utm.band) << 16);
    ++writing_;
    ShowUtm(window_, shown);
    --writing_;
    if (isPage_) {
        point_.utmEasting = shown.utmEasting;
        point_.utmNorthing = shown.utmNorthing;
        point_.utmZoneBand = shown.utmZoneBand;
    }
}

// The record holds centimetres and the field shows whole metres, cut toward zero: 12345 shows 123.
void PositionFields::WriteHeight()
{
    if (!isPage_)
        return;
    // A point without a height shows an empty field rather than -1000 m.
    Write(IDC_POS_HEIGHT, point_.altitude == kNoAltitude ? L"" : ui::FormatText(L"%d", point_.altitude / 100).c_str());
}

void PositionFields::Fill()
{
    filled_ = false;
    utm_.SetLatLon(point_.latitude, point_.longitude);
    WriteUtmFields();
    ++writing_;
    ShowPosition(window_, point_.longitude, point_.latitude);
    --writing_;
    WriteHeight();
    filled_ = true;
}

// Reads both fields even when only one changed, and leaves their texts alone, so the caret stays
// where the user is typing.
void PositionFields::FromLatLon()
{
    ++latLonConversions;
    point_.longitude = ParseCoordinate(DialogItemText(window_, IDC_POS_LONGITUDE, kPositionFieldChars));
    point_.latitude = ParseCoordinate(DialogItemText(window_, IDC_POS_LATITUDE, kPositionFieldChars));
    utm_.SetLatLon(point_.latitude, point_.longitude);
    WriteUtmFields();
}

void PositionFields::FromUtm()
{
    ++utmConversions;
    auto field = [this](int id) { return DialogItemText(window_, id, kPositionFieldChars); };
    UtmFieldTexts texts{field(IDC_POS_EASTING), field(IDC_POS_ZONE), field(IDC_POS_BAND), field(IDC_POS_NORTHING)};
    UtmFieldValues values;
    // The result is a bit mask of corrected texts: 1 easting, 2 zone, 4 band, 8 northing. A result
    // of 5 rewrites easting and band. Unchanged fields are not written, because setting an edit's
    // text moves its caret to the start.
    const int changed = CorrectUtmFields(texts, values);
    if (changed & 1)
        Write(IDC_POS_EASTING, texts.easting.c_str());
    if (changed & 2)
        Write(IDC_POS_ZONE, texts.zone.c_str());
    if (changed & 4)
        Write(IDC_POS_BAND, texts.band.c_str());
    if (changed & 8)
        Write(IDC_POS_NORTHING, texts.northing.c_str());

    utm_.SetUtm(static_cast<uint8_t>(values.zone), values.band, values.easting, values.northing);
    // The band the conversion computed from the resulting latitude replaces the typed one.
    Write(IDC_POS_BAND, ui::FormatText(L"%hC", utm_.band).c_str());
    if (isPage_) {
        point_.utmEasting = values.easting;
        point_.utmNorthing = values.northing;
        point_.utmZoneBand = (values.zone & 0xFFFF) | (static_cast<uint8_t>(utm_.band) << 16);
    }
    // The conversion yields degrees; the record stores them as integers scaled by kUnitsPerDegree.
    point_.longitude = CutToInt32(utm_.longitude * kUnitsPerDegree);
    point_.latitude = CutToInt32(utm_.latitude * kUnitsPerDegree);
    ++writing_;
    ShowPosition(window_, point_.longitude, point_.latitude);
    --writing_;
}

// The reverse of WriteHeight: an empty field becomes kNoAltitude, not a height of 0.
void PositionFields::FromHeight()
{
    const std::wstring text = DialogItemText(window_, IDC_POS_HEIGHT, kPositionFieldChars);
    if (text.empty()) {
        point_.altitude = kNoAltitude;
        return;
    }
    // Multiplied in 64 bits and then clamped: 30000000 m would be 3000000000 cm, above INT32_MAX,
    // and is stored as INT32_MAX.
    const int64_t cm = static_cast<int64_t>(FieldInteger(text)) * 100;
    point_.altitude = static_cast<int32_t>(cm > INT32_MAX ? INT32_MAX : (cm < INT32_MIN ? INT32_MIN : cm));
}

// Returns true for other notifications of these fields too, such as focus changes, and for
// suppressed edits; only a user's EN_CHANGE after Fill converts anything. The height field is
// recognised on the page only.
bool PositionFields::OnCommand(WORD id, WORD code)
{
    const bool latLon = id == IDC_POS_LONGITUDE || id == IDC_POS_LATITUDE;
    const bool height = isPage_ && id == IDC_POS_HEIGHT;
    if (!latLon && !IsUtmField(id) && !height)
        return false;
    if (code != EN_CHANGE || writing_ > 0 || !filled_)
        return true;
    if (latLon)
        FromLatLon();
    else if (height)
        FromHeight();
    else
        FromUtm();
    return true;
}

// Sets only the three measured members; Fill then derives UTM from them and rewrites the fields
// without counting as an edit.
void PositionFields::TakeGpsPosition()
{
    const GpsPositionBlock &fix = GpsSnapshot().position;
    point_.longitude = fix.longitude;
    point_.latitude = fix.latitude;
    point_.altitude = fix.altitude;
    Fill();
}

// ---- the "Enter Position" dialog ----------------------------------------------------------

namespace {

// Lives for the whole run. While filled is false, the next opening takes the GPS position;
// afterwards the point is kept.
struct EnterPositionState {
    bool filled = false;
    TourPointRecord point;
};

EnterPositionState &EnterState()
{
    static EnterPositionState state;
    return state;
}

// The PositionFields pointer arrives with WM_INITDIALOG and is kept in DWLP_USER. Messages sent
// before that find null there, hence the check under WM_COMMAND.
INT_PTR CALLBACK EnterPositionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *fields = reinterpret_cast<PositionFields *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        fields = reinterpret_cast<PositionFields *>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(fields));
        ApplyCentringRule(dialog);
        fields->Fill();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return fields && fields->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

// Writing through this reference does not set filled, so the first opening still replaces the
// point with the GPS position.
TourPointRecord &EnterPositionRecord()
{
    return EnterState().point;
}

void ResetEnterPosition()
{
    EnterState() = EnterPositionState();
}

void OpenEnterPosition(HWND owner)
{
    EnterPositionState &state = EnterState();
    if (!state.filled) {
        const GpsPositionBlock &fix = GpsSnapshot().position;
        state.point = MakePointRecord(fix.longitude, fix.latitude);
        state.filled = true;
    }
    // OK and Cancel both keep the position as last entered.
    PositionFields fields(nullptr, state.point, false);
    // The fields object is made before the window exists, so the lambda binds the handle on
    // WM_INITDIALOG before EnterPositionProc calls Fill, which writes to that window. The object
    // is on this stack frame and must outlast the dialog.
    RunModalDialog(IDD_ENTER_POSITION, owner,
                   [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
                       if (message == WM_INITDIALOG)
                           reinterpret_cast<PositionFields *>(lParam)->Bind(dialog);
                       return EnterPositionProc(dialog, message, wParam, lParam);
                   },
                   reinterpret_cast<LPARAM>(&fields));
}
