// String table ids. The numbers are fixed: other language libraries carry the same ids.
#pragma once

#define IDS_APP_NAME 1  // product name, also the main window's class name
#define IDS_PROPERTIES 45
#define IDS_IMPORT_FILTER 52  // file-dialog filter of the import
#define IDS_TOUR 54  // also the registry subkey of the catalogued tours
#define IDS_MAP 55
#define IDS_POI 56  // also the folder of the POI symbols
#define IDS_DEFAULT_SEARCH_PATHS 58
#define IDS_NEW_TOUR 61
#define IDS_TOUR_FILTER 62  // file-dialog filter of tour files
#define IDS_SELECT_FILE 64

// Captions of the six views.
#define IDS_TRACKING_VIEW 250
#define IDS_PROFILE_VIEW 251
#define IDS_ROADBOOK_VIEW 252
#define IDS_GEOCACHING_VIEW 253
#define IDS_SATELLITES_VIEW 254
#define IDS_NMEA_VIEW 255

#define IDS_APP_VERSION 261  // product name and version
#define IDS_FILE_INFO 2061   // path, date and size of a file

#define IDS_CONTINUE 40064
#define IDS_STOP 40065
#define IDS_IMPORT_COUNT 40088
#define IDS_TOUR_IMPORT 40089
#define IDS_TOUR_FILE 40091
#define IDS_EXPORT_COUNT 40108
#define IDS_TOUR_EXPORT 40110
#define IDS_RENAME 40112
#define IDS_DELETE 40117
#define IDS_DELETING 40120
#define IDS_EXPORT 40124
#define IDS_NO_FIX 40131
#define IDS_ERROR_CAPTION 40133
#define IDS_RENAME_ERROR 40135
#define IDS_ASK_CLOSE_TOUR 40137
#define IDS_CLOSE 40139
#define IDS_POINT_OF_INTEREST 40147
#define IDS_POI_NAME_MISSING 40148
#define IDS_SET_DESTINATION 40149
#define IDS_AUTO_CONFIG_GPS 40162
#define IDS_GPS_FOUND 40163
#define IDS_GPS_NOT_FOUND 40164
#define IDS_SET_LOCAL_TIME 40166
#define IDS_ASK_REMOVE_TOUR_FILE 40168
#define IDS_VIEW 40169
#define IDS_HELP_CALIBRATION_CAPTION 40170
#define IDS_HELP_CALIBRATION 40171
#define IDS_COORD_FORMAT_EXAMPLES 40173
#define IDS_HELP_SETTINGS_CAPTION 40180
#define IDS_HELP_SETTINGS 40181
#define IDS_SETTINGS 40182
#define IDS_POI_NAME_EXISTS 40200
#define IDS_ASK_DELETE_POINTS 40202
#define IDS_WRITE_ERROR 40209
#define IDS_SORT 40214
#define IDS_DESTINATION_LABEL 40216
#define IDS_DESCRIPTION 40218
#define IDS_SELECTED 40219
#define IDS_DIM 40221
#define IDS_HELP_MANAGER_CAPTION 40223
#define IDS_HELP_MANAGER 40224
#define IDS_ASK_DELETE_FOLDER 40226
#define IDS_RECORDING_PAUSED 40228
#define IDS_PRESENTATION 40230
#define IDS_INFO_BAR 40231
#define IDS_ACTIONS 40248
#define IDS_NEW_CACHE_LIST 40252
#define IDS_CLOSE_CACHE_LIST 40253
#define IDS_MOVE 40254
#define IDS_TOUR_OR_MAP_FILTER 40276  // file-dialog filter of tours and maps
#define IDS_OPEN_TOUR_OR_MAP 40277

// Tool tips of the toolbar buttons.
#define IDS_TIP_CREATE_CACHE_LIST 40279
#define IDS_TIP_OPEN_CACHE_LIST 40280
#define IDS_TIP_CLOSE_CACHE_LIST 40281
#define IDS_TIP_SAVE_CACHE_LIST 40282
#define IDS_TIP_MANAGER 40287

#define IDS_GEOCACHES 40319  // also the folder of the imports

// GPS help: the caption and five pieces that are shown as one text.
#define IDS_HELP_GPS_CAPTION 40324
#define IDS_HELP_GPS_AUTO_CONFIG 40325
#define IDS_HELP_GPS_BLUETOOTH 40326
#define IDS_HELP_GPS_PORT 40327
#define IDS_HELP_GPS_INTERNAL 40328
#define IDS_HELP_GPS_STATIC_NAV 40329

#define IDS_SAMPLE_MAP_CREDIT 40333

// Topics of the user manual, in the order of the context help list.
#define IDS_TOPIC_INSTALL 40400
#define IDS_TOPIC_TRACKING_VIEW 40401
#define IDS_TOPIC_PROFILE_VIEW 40402
#define IDS_TOPIC_ROADBOOK_VIEW 40403
#define IDS_TOPIC_GEOCACHING_VIEW 40404
#define IDS_TOPIC_SATELLITES_VIEW 40405
#define IDS_TOPIC_NMEA_VIEW 40406
#define IDS_TOPIC_OPTIONS 40407
#define IDS_TOPIC_GPS_SETUP 40408
#define IDS_TOPIC_MANAGER 40409
#define IDS_TOPIC_CALIBRATE_MAP 40410
#define IDS_TOPIC_DESTINATION_GUIDE 40411
#define IDS_TOPIC_WHEN_WHERE 40412
#define IDS_TOPIC_GO_TO_POSITION 40413
#define IDS_TOPIC_TRANSIT_SCHEDULE 40414
#define IDS_TOPIC_TRANSIT_LIVE 40415
#define IDS_TOPIC_RECORD_TOUR 40416
#define IDS_TOPIC_PLAN_TOUR 40417

// Import refusals.
#define IDS_CANNOT_READ 41001
#define IDS_TARGET_IS_RECORDING 41002
#define IDS_TARGET_IN_USE 41003
#define IDS_IMPORT_CUT_SHORT 41030
#define IDS_IMPORT_REFUSED 41004
#define IDS_IMPORT_REFUSED_KEPT 41005
#define IDS_IMPORT_NOTHING_READ 41006
#define IDS_IMPORT_NOTHING_READ_KEPT 41007
#define IDS_IMPORT_NOT_REPLACED 41008
#define IDS_REASON_IN_USE 41010
#define IDS_REASON_ACCESS_DENIED 41011
#define IDS_REASON_READ_ONLY 41012
#define IDS_REASON_DEVICE_NAME 41013
#define IDS_REASON_NOT_FOUND 41014
#define IDS_REASON_NO_POINTS 41015
#define IDS_REASON_DAMAGED 41016
#define IDS_REASON_KML_NO_FOLDER 41017
#define IDS_REASON_UTF16 41018
#define IDS_REASON_WRITE_FAILED 41019
#define IDS_REASON_CANCELLED 41020
#define IDS_REASON_FOLDER 41021
#define IDS_REASON_ERROR 41022
#define IDS_REASON_NO_NAME 41023

// Receiver options of our own.
#define IDS_COMBINED_GNSS 41101

// The options sheet's own help texts and the track settings' range messages.
#define IDS_HELP_PRESENTATION_CAPTION 41300
#define IDS_HELP_PRESENTATION 41301
#define IDS_HELP_INFO_BAR_CAPTION 41302
#define IDS_HELP_INFO_BAR 41303
#define IDS_TRACK_DISTANCE_RANGE 41304
#define IDS_TRACK_INTERVAL_RANGE 41305
// POIs and their symbols, our own texts.
#define IDS_POI_SHEET 41310  // caption of the POI sheet
#define IDS_POI_CREATE_ERROR 41311
#define IDS_POI_NAME_INVALID 41312
#define IDS_SCANNING_DIRECTORIES 41313
#define IDS_TOUR_REPAIRED 41320  // a torn end of a continued tour was cut and kept
#define IDS_TOUR_NOT_REPAIRED 41321  // a torn end too long to cut: the tour is not continued
#define IDS_POI_SYMBOL_NOT_STORED 41322  // a coded symbol of an old file cannot take a named one
#define IDS_MAP_SET_DESTINATION 41330
#define IDS_MAP_ADD_POI 41331
#define IDS_WORLD_MAP_DAMAGED 41332
#define IDS_MAP_TILE_FOLDER_MISSING 41333
#define IDS_COMBINED_GNSS_SWITCHED_ON 41102  // added to the auto-configuration's found message
#define IDS_AUTO_CONFIG_PORT 41103  // the search's window: the port being tried
#define IDS_AUTO_CONFIG_PORT_RATE 41104
// Manager: scanning, the sheet, the folder chooser and the tree's creation messages.
#define IDS_SCANNING_TOURS 41201
#define IDS_SCANNING_FOLDER 41202
#define IDS_SELECT_FOLDER 41203
#define IDS_TREE_CREATE_FAILED 41205
#define IDS_TREE_CAPTION 41206
#define IDS_TREE_IMAGES_FAILED 41207
#define IDS_SWEDISH 41208
#define IDS_BAD_NAME 41209
#define IDS_FOLDER_OPERATION_FAILED 41210
// Views.
#define IDS_NO_DESTINATION 41401  // the compass while guiding without a destination
#define IDS_MANUAL_HTML_OPENED 41440  // help: the HTML copy of the manual was opened
#define IDS_MANUAL_WEB_OPENED 41441
#define IDS_FIRST_SCREEN_HINT 41442  // the view area while no list is selected
// What the manager's file commands keep and refuse.
#define IDS_LIST_IS_RECORDING 41211
#define IDS_FOLDER_KEPT_RECORDING 41212
#define IDS_LIST_BEING_IMPORTED 41213
#define IDS_FOLDER_BEING_IMPORTED 41214
#define IDS_IMPORT_FOLDER_ADDED 41215
#define IDS_IMPORT_FOLDER_NOT_SEARCHED 41216
