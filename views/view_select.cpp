/*
 * Turns view commands into a visible view and keeps the choice as a three-bit index inside
 * viewFlags. Selections run through RunViewSelection, which lays out the windows, activates the
 * view and sets sentence capture; its callers differ in whether they also store the index and
 * update the caption. The stepping functions count from the stored index, not from the view on
 * screen, so a selection made without storing does not move their starting point.
 */
#include "views/view_select.h"

#include <windows.h>

#include "base/app_state.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "views/layout.h"
#include "views/view_registry.h"

namespace {

// The index takes bits 27 to 29 and leaves the other flags alone; index 5 is held as 0x28000000.
constexpr uint32_t kViewIndexShift = 27;
constexpr uint32_t kViewIndexMask = 7u << kViewIndexShift;

void StoreViewIndex(uint32_t index)
{
    AppState &app = GetAppState();
    app.viewFlags = (app.viewFlags & ~kViewIndexMask) | ((index & 7) << kViewIndexShift);
}

// The per-view selection: layout, the visible view and the receiver's sentence capture.
void RunViewSelection(uint32_t commandId)
{
    if (commandId < view_cmd::kTracking || commandId > view_cmd::kNmea)
        return;
    AppState &app = GetAppState();
    app.currentViewCommand = commandId;
    LayoutViews(commandId == view_cmd::kProfile);
    ActivateView(ViewOfCommand(commandId));
    // Set on every valid selection, so leaving the NMEA view turns capture off again.
    if (auto receiver = CurrentReceiver())
        receiver->captureText = commandId == view_cmd::kNmea ? 1 : 0;
    // Places the view area directly behind the info bar in the Z order; the flags make the zero
    // position and size ignored.
    if (commandId == view_cmd::kTracking && (app.displayOptions & layout_bits::kInfoBarInFront)) {
        if (HWND area = ViewAreaWindow())
            SetWindowPos(area, InfoBarWindow(), 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

}  // namespace

View *ViewOfCommand(uint32_t commandId)
{
    const DataViews &views = Views();
    switch (commandId) {
    case view_cmd::kTracking:
        return views.tracking;
    case view_cmd::kProfile:
        return views.profile;
    case view_cmd::kRoadbookNavi:
        return views.navigation;
    case view_cmd::kGeoCaching:
        return views.geoCaching;
    case view_cmd::kSatellites:
        return views.satellites;
    case view_cmd::kNmea:
        return views.nmea;
    default:
        return nullptr;
    }
}

void SelectView(uint32_t commandId, bool fromUser)
{
    AppState &app = GetAppState();
    if (commandId == view_cmd::kGeoCaching && fromUser)
        app.viewFlags |= opt::kViewDestinationGuide;
    RunViewSelection(commandId);
    StoreViewIndex(commandId - view_cmd::kTracking);
    UpdateTitle();
}

uint32_t StartViewCommand(uint32_t viewIndex)
{
    // Index 1 starts Roadbook-Navi instead of Profile, and SelectStartView leaves the stored 1 as
    // it is.
    switch (viewIndex) {
    case 0:
        return view_cmd::kTracking;
    case 1:
    case 2:
        return view_cmd::kRoadbookNavi;
    case 3:
        return view_cmd::kGeoCaching;
    case 4:
        return view_cmd::kSatellites;
    case 5:
        return view_cmd::kNmea;
    default:
        return 0;
    }
}

void SelectStartView()
{
    const uint32_t command = StartViewCommand(StoredViewIndex(GetAppState().viewFlags));
    if (command == 0)
        return;
    RunViewSelection(command);
    UpdateTitle();
}

void SelectViewWithoutStoring(uint32_t commandId)
{
    RunViewSelection(commandId);
}

void SelectPreviousView()
{
    uint32_t index = StoredViewIndex(GetAppState().viewFlags);
    if (index > 0)
        --index;
    StoreViewIndex(index);
    SelectView(view_cmd::kTracking + index, true);
}

void SelectNextView()
{
    uint32_t index = StoredViewIndex(GetAppState().viewFlags);
    // Stops at 5: 4 becomes 5, and 5 selects the NMEA view again.
    if (index <= 4)
        ++index;
    StoreViewIndex(index);
    SelectView(view_cmd::kTracking + index, true);
}

void DeviceButtonNextView()
{
    uint32_t index = StoredViewIndex(GetAppState().viewFlags) + 1;
    // From 5 the sum is 6, which wraps to 2, so the cycle does not return to Tracking or Profile.
    if (index >= 6)
        index = 2;
    SelectView(view_cmd::kTracking + index, false);
}
