// Resource ids of our own for templates and pictures that have no number of their own
// elsewhere. Plain macros, so the resource compiler reads this file too.
#pragma once

// Manager sheet: the "GeoCache" tree page (the tree control is created at run time).
#define IDD_MANAGER_TREE_PAGE 176
// The POI symbol picker "Select POI", 250 x 160 dialog units, without controls.
#define IDD_SELECT_POI 178

// Manager tree images: 17 normal pictures and 5 state pictures (index 0 empty), each
// 16 x 15, and the same at 32 x 30 for a display scale of 2. Silver is the mask colour.
#define IDB_TREE_IMAGES 270
#define IDB_TREE_IMAGES_LARGE 271
#define IDB_TREE_STATES 272
#define IDB_TREE_STATES_LARGE 273
