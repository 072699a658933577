// The two position-entry screens: the "Enter Position" dialog (a coordinate converter that
// keeps its position between openings) and the fields of the POI sheet's Position page.
// Both hold longitude/latitude and UTM in step while the user types; what the screen writes
// itself never counts as an edit.
#pragma once

#include <windows.h>

#include <cstdint>

#include "geo/utm.h"
#include "tours/tour_types.h"

// Longitude and latitude into their fields, precision 4.
void ShowPosition(HWND window, int32_t longitude, int32_t latitude);
// Easting, zone, northing ("%d") and band ("%hC") of the point record into their fields.
void ShowUtm(HWND window, const TourPointRecord &point);

// The field set of one screen, bound to the point record it edits.
class PositionFields {
public:
    PositionFields(HWND window, TourPointRecord &point, bool isPage);
    // The screen's window, when it exists only after the fields were made.
    void Bind(HWND window) { window_ = window; }
    // Fills every field from the point; edits count only afterwards.
    void Fill();
    // WM_COMMAND from a field; true when it was one of ours.
    bool OnCommand(WORD id, WORD code);
    // "Cur. GPS Position": the fix's longitude, latitude and height into the point and fields.
    void TakeGpsPosition();

    // Conversions started by user edits, for tests of the mirroring rule.
    int latLonConversions = 0;
    int utmConversions = 0;

private:
    void Write(int id, const wchar_t *text);
    void WriteUtmFields();
    void WriteHeight();
    void FromLatLon();
    void FromUtm();
    void FromHeight();

    HWND window_;
    TourPointRecord &point_;
    bool isPage_;
    cUTM utm_;
    bool filled_ = false;
    int writing_ = 0;
};

// The "Enter Position" dialog (template 230).
void OpenEnterPosition(HWND owner);
// The position the dialog shows next (tests).
TourPointRecord &EnterPositionRecord();
void ResetEnterPosition();
