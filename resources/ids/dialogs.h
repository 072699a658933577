// Dialog templates and property-sheet pages.
#pragma once

#define IDD_OPTIONS_PRESENTATION 115  // options sheet pages
#define IDD_OPTIONS_INFO_BAR 214
#define IDD_GPS_SETTINGS 128
#define IDD_RENAME 156
#define IDD_LOCAL_TIME 171
#define IDD_MANAGER_TREE_PAGE 176  // manager sheet pages; the tree is created at run time
#define IDD_MANAGER_SETTINGS 177
#define IDD_SELECT_POI 178  // symbol picker, draws the symbols itself
#define IDD_LANGUAGE_CHOICE 188  // first start
#define IDD_PROGRESS 190
#define IDD_EMPTY_PAUSE 199  // no controls: the imports' short modal pause
#define IDD_DESCRIPTION 242
#define IDD_HELP_TEXT 249
#define IDD_POI_DESCRIPTION 155  // POI sheet pages
#define IDD_POI_POSITION 159
#define IDD_ENTER_POSITION 230
#define IDD_TOUR_EXPORT 2064
#define IDD_CONTEXT_HELP 2151
#define IDD_OPEN_TOUR_EXTRA 2152
#define IDD_AUTO_CONFIG_SEARCH 2170  // the receiver search's progress and Cancel  // extra controls of the open dialog for tours and maps
