// Control ids of the two position-entry screens: the "Enter Position" dialog (230) and
// the "Position" page of the POI sheet (159). Plain macros, so the resource compiler
// reads this file too.
#pragma once

#define IDC_POS_LONGITUDE 2201
#define IDC_POS_LATITUDE 2202
#define IDC_POS_EASTING 2203
#define IDC_POS_ZONE 2204
#define IDC_POS_BAND 2205
#define IDC_POS_NORTHING 2206
// Only on the page:
#define IDC_POS_HEIGHT 2207
#define IDC_POS_CURRENT_GPS 2208
#define IDC_POS_ISOLATED 2209
#define IDC_POS_DELETE_POI 2210
