#include "ui/toolbar.h"

#include <commctrl.h>

#include <string>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

constexpr COLORREF kMaskColour = RGB(192, 192, 192);
constexpr int kCloseListImage = 13;  // of bitmap 135
constexpr int kManagerImage = 14;

ToolbarSlot &Slot()
{
    static ToolbarSlot slot;
    return slot;
}

// Without a main window that lends its place (tests of the toolbar alone) the handle lives here.
HWND &OwnSlot()
{
    static HWND toolbar = nullptr;
    return toolbar;
}

HWND *PlaceOf(HWND mainWindow)
{
    if (Slot())
        if (HWND *place = Slot()(mainWindow))
            return place;
    return &OwnSlot();
}

HIMAGELIST ImagesOf(UINT bitmapId, int width)
{
    HIMAGELIST list = ImageList_Create(width, 16, ILC_COLOR24 | ILC_MASK, kOwnToolbarImages, 16);
    if (!list)
        return nullptr;
    if (HBITMAP bitmap = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(bitmapId))) {
        ImageList_AddMasked(list, bitmap, kMaskColour);
        DeleteObject(bitmap);
    }
    return list;
}

TBBUTTON Button(int image, UINT command, const std::wstring &tip)
{
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = static_cast<int>(command);
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    // With no text rows the button texts are the tool tips.
    b.iString = reinterpret_cast<INT_PTR>(tip.c_str());
    return b;
}

TBBUTTON Separator(int width)
{
    TBBUTTON b{};
    b.iBitmap = width;
    b.fsStyle = BTNS_SEP;
    return b;
}

// The clock goes into an item of its own at x = kClockItemLeft; a separator before it takes
// up the room after the buttons.
void PlaceClockItem(HWND toolbar)
{
    const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    RECT last{};
    SendMessageW(toolbar, TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last));
    const int room = kClockItemLeft - last.right;
    if (room > 0) {
        TBBUTTON spacer = Separator(room);
        spacer.idCommand = static_cast<int>(kClockSpacerId);
        SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&spacer));
    }
    TBBUTTON clock{};
    clock.iBitmap = I_IMAGENONE;
    clock.idCommand = static_cast<int>(kClockItemId);
    clock.fsStyle = BTNS_BUTTON;
    clock.iString = -1;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&clock));
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = kClockItemWidth;
    SendMessageW(toolbar, TB_SETBUTTONINFOW, kClockItemId, reinterpret_cast<LPARAM>(&info));
}

// A window narrower than the clock's right edge would wrap it into rows of its own.
void FitClock(HWND toolbar, HWND mainWindow)
{
    RECT client{};
    GetClientRect(mainWindow, &client);
    const BOOL hide = client.right < kClockItemLeft + kClockItemWidth ? TRUE : FALSE;
    if ((SendMessageW(toolbar, TB_ISBUTTONHIDDEN, kClockItemId, 0) != 0) == (hide != FALSE))
        return;
    // The toolbar takes the new width first: its height is worked out at the width it has.
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    SendMessageW(toolbar, TB_HIDEBUTTON, kClockSpacerId, MAKELPARAM(hide, 0));
    SendMessageW(toolbar, TB_HIDEBUTTON, kClockItemId, MAKELPARAM(hide, 0));
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

}  // namespace

void SetToolbarSlot(ToolbarSlot slot)
{
    Slot() = std::move(slot);
}

HWND MainToolbar(HWND mainWindow)
{
    HWND toolbar = *PlaceOf(mainWindow);
    return toolbar && IsWindow(toolbar) ? toolbar : nullptr;
}

HWND CreateToolbar(HWND mainWindow)
{
    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE, 0, 0, 0, 0,
                                   mainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)),
                                   ProgramInstance(), nullptr);
    if (!toolbar)
        return nullptr;
    // The structure size of this build (20 bytes is that of 32-bit programs).
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, CCM_SETVERSION, 5, 0);
    // No text rows: the button texts are the tool tips (mixed buttons make the common controls
    // of every version take them so; no button shows its text).
    SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);

    AppState &app = GetAppState();
    // The wide list first: attaching a list sets the button image size, which stays 16 x 16.
    if (app.toolbarImages)
        ImageList_Destroy(app.toolbarImages);
    app.toolbarImages = ImagesOf(IDB_TOOLBAR_WIDE, 32);
    SendMessageW(toolbar, TB_SETIMAGELIST, 2, reinterpret_cast<LPARAM>(app.toolbarImages));
    HIMAGELIST images = ImagesOf(IDB_TOOLBAR, 16);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    SendMessageW(toolbar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));

    const std::wstring tips[] = {LoadText(IDS_TIP_CREATE_CACHE_LIST), LoadText(IDS_TIP_OPEN_CACHE_LIST),
                                 LoadText(IDS_TIP_CLOSE_CACHE_LIST), LoadText(IDS_TIP_SAVE_CACHE_LIST),
                                 LoadText(IDS_TIP_MANAGER)};
    TBBUTTON buttons[] = {
        Button(kOwnToolbarImages + STD_FILENEW, IDM_CREATE_CACHE_LIST, tips[0]),
        Button(kOwnToolbarImages + STD_FILEOPEN, IDM_OPEN_TOUR_OR_MAP, tips[1]),
        Button(kCloseListImage, IDM_CLOSE_CACHE_LIST, tips[2]),
        Button(kOwnToolbarImages + STD_FILESAVE, IDM_SAVE_CACHE_LIST, tips[3]),
        Separator(0),
        Button(kManagerImage, IDM_MANAGER, tips[4]),
    };
    SendMessageW(toolbar, TB_ADDBUTTONSW, sizeof buttons / sizeof buttons[0], reinterpret_cast<LPARAM>(buttons));
    SendMessageW(toolbar, TB_SETMAXTEXTROWS, 0, 0);
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    PlaceClockItem(toolbar);
    FitClock(toolbar, mainWindow);
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    return toolbar;
}

void FitToolbar(HWND mainWindow)
{
    if (HWND toolbar = MainToolbar(mainWindow))
        FitClock(toolbar, mainWindow);
}

void RemoveToolbar(HWND mainWindow)
{
    HWND *place = PlaceOf(mainWindow);
    HWND toolbar = *place;
    *place = nullptr;
    if (!toolbar || !IsWindow(toolbar))
        return;
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    DestroyWindow(toolbar);
    if (images)
        ImageList_Destroy(images);
    AppState &app = GetAppState();
    if (app.toolbarImages) {
        ImageList_Destroy(app.toolbarImages);
        app.toolbarImages = nullptr;
    }
}

void RebuildToolbar(HWND mainWindow)
{
    RemoveToolbar(mainWindow);
    *PlaceOf(mainWindow) = CreateToolbar(mainWindow);
}
