// Icons and bitmaps, the same in every language.
#pragma once

#define IDI_PROGRAM 101
#define IDI_VIEW 102

#define IDB_TOOLBAR 135       // 19 images of 16 x 16
#define IDB_TOOLBAR_WIDE 247  // the same 19 images at 32 x 16
#define IDB_DIM 226           // the "Dim" menu item
#define IDB_DIM_ON 227        // the same, checked
#define IDB_GEOCACHE 240
#define IDB_PUSHPIN 243
#define IDB_SPLASH 260

// Manager tree images: 17 normal pictures and 5 state pictures (index 0 empty), each
// 16 x 15, and the same at 32 x 30 for a display scale of 2. Silver is the mask colour.
#define IDB_TREE_IMAGES 270
#define IDB_TREE_IMAGES_LARGE 271
#define IDB_TREE_STATES 272
#define IDB_TREE_STATES_LARGE 273
