// Control ids of the dialog templates. Ids are per dialog, so a few numbers carry two
// names where two dialogs use them for different things.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)  // labels and group boxes nobody addresses
#endif

// Options: presentation page.
#define IDC_COORD_DEG_MIN 2101
#define IDC_COORD_DEG_MIN_SEC 2102
#define IDC_COORD_DEG 2103
#define IDC_UNITS_METRIC 1095
#define IDC_UNITS_IMPERIAL 1097
#define IDC_UNITS_NAUTICAL 1099
#define IDC_CACHE_COORDS 1142
#define IDC_ROTATE_SCREEN 2095

// Options: info bar page.
#define IDC_UPPER_ROW 1047
#define IDC_LOWER_ROW 1050
#define IDC_POSITION_WGS84 1090
#define IDC_POSITION_UTM 1091
#define IDC_COURSE_OVER_GROUND 2154
#define IDC_NAV_SOUND 1143
// Our own track-recording settings on the info bar page.
#define IDC_TRACK_DISTANCE 2160
#define IDC_TRACK_INTERVAL 2161
#define IDC_TILE_SERVER 2166  // our own: the tile server address on the presentation page

// GPS settings.
#define IDC_GPS_PORT 1076
#define IDC_GPS_PORT_DESCRIPTION 1078
#define IDC_GPS_BAUD 1080
#define IDC_GPS_EXTERNAL 2100
#define IDC_GPS_STATIC_NAV 1096
#define IDC_GPS_AUTO_CONFIG 1103
#define IDC_GPS_CLOSE_PORT 1098
#define IDC_SHOW_HELP 2150  // also on the context help dialog
#define IDC_GPS_COMBINED 2162  // our own: the combined-GNSS switch
#define IDC_AUTO_CONFIG_STATE 2171  // the receiver search's window
#define IDC_AUTO_CONFIG_BAR 2172
#define IDC_MAP_TILE_FOLDER 2163  // our own: the map's tile folder on the presentation page

// Rename.
#define IDC_OLD_NAME 1034
#define IDC_NEW_NAME 1039

// Local time.
#define IDC_CALENDAR 1127
#define IDC_TIME 1131
#define IDC_SYNC_GPS 173
#define IDC_UTC_OFFSET 172

// Manager settings page; the two language buttons are also on the first-start choice.
#define IDC_SEARCH_PATHS 1033
#define IDC_ADD_PATH 2060
#define IDC_SEARCH_NEW 180
#define IDC_SET_LOCAL_TIME 181
#define IDC_LANGUAGE_ENGLISH 2130
#define IDC_LANGUAGE_GERMAN 2131

#define IDC_PROGRESS_BAR 2071

// Name and description, on the description dialog and on the POI description page.
#define IDC_NAME 1068
#define IDC_DESCRIPTION 1069
// POI description page.
#define IDC_SYMBOL 2094  // owner-drawn button showing the symbol
#define IDC_SYMBOL_TEXT 1062

#define IDC_HELP_TEXT 1154

// Tour export choices.
#define IDC_EXPORT_GPX 2065
#define IDC_GPX_1_0 2120
#define IDC_GPX_1_1 2121
#define IDC_GPX_SPEED 2124
#define IDC_EXPORT_KML 2066
#define IDC_EXPORT_LOC 2122
#define IDC_EXPORT_TXT 2067

// Context help.
#define IDC_HELP_TOPICS 1033

// Open dialog for tours and maps.
#define IDC_SAVE_GMM 2140

// The two position-entry screens: the "Enter Position" dialog and the "Position" page
// of the POI sheet.
#define IDC_POS_LONGITUDE 1107
#define IDC_POS_LATITUDE 1110
#define IDC_POS_EASTING 1113
#define IDC_POS_ZONE 1122
#define IDC_POS_BAND 1119
#define IDC_POS_NORTHING 1116
// Only on the page:
#define IDC_POS_HEIGHT 2207
#define IDC_POS_CURRENT_GPS 2208
#define IDC_POS_ISOLATED 2209
#define IDC_POS_DELETE_POI 2210

// Controls the views create at run time.
#define IDC_ROADBOOK_LIST 24
#define IDC_NMEA_BUTTON 300
