// The main menu, the accelerator table and the command ids of WM_COMMAND.
#pragma once

#define IDR_MAIN_MENU 164
#define IDR_ACCELERATORS 5

// View menu. The six view commands are consecutive: the views are selected by
// IDM_VIEW_TRACKING + view index.
#define IDM_VIEW_TRACKING 40003
#define IDM_VIEW_PROFILE 40004
#define IDM_VIEW_ROADBOOK 40005
#define IDM_VIEW_GEOCACHING 40006
#define IDM_VIEW_SATELLITES 40007
#define IDM_VIEW_NMEA 40008
#define IDM_OPTIONS 40054
#define IDM_GPS_SETTINGS 40204
#define IDM_INFO 40002
#define IDM_EXIT 40056

// Tools menu.
#define IDM_MANAGER 40018
#define IDM_DIM 40220  // owner-drawn

// Cache menu and toolbar.
#define IDM_ADD_GEOCACHE 40141
#define IDM_NEW_OR_CLOSE_CACHE_LIST 40015  // closes the list being recorded, else starts one
#define IDM_IMPORT_CACHE_LIST 40128
#define IDM_CREATE_CACHE_LIST 40061  // asks for the file first
#define IDM_OPEN_TOUR_OR_MAP 40274
#define IDM_CLOSE_CACHE_LIST 40017
#define IDM_SAVE_CACHE_LIST 40275

// Help menu.
#define IDM_CONTEXT_HELP 1147
#define IDM_USER_MANUAL 1148
#define IDM_FORUM 1149
#define IDM_WEB_PAGE 1150
#define IDM_ABOUT 40332

// Commands without a menu item of their own.
#define IDM_DESTINATION_GUIDE 219  // switches the destination guide on and off
#define IDM_ENTER_POSITION 229
#define IDM_TOGGLE_PIN 40321  // pins the GeoCaching view's destination

// The Tracking view: following the position (View menu, key F) and its right-click menu.
#define IDM_MAP_FOLLOW 40290
#define IDM_MAP_SET_DESTINATION 40291
#define IDM_MAP_ADD_POI 40292

// Sent by keys but handled by nobody: they reach the default window procedure.
#define IDM_KEY_CTRL_F 1151
#define IDM_KEY_CTRL_G 40027
#define IDM_KEY_CTRL_J 2144
#define IDM_KEY_ENTER 40031  // Enter, "4", "L" and device action 17

// Items of the full product that this program does not offer; the menu adjustment
// deletes them (or, for 2079, marks it from a flag) wherever they appear.
#define IDM_RESERVED_220 220
#define IDM_RESERVED_2079 2079
#define IDM_RESERVED_40183 40183
#define IDM_RESERVED_40232 40232
