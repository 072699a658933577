// Switching the visible view: the view commands 40003..40008, the caption, the stored view
// index, the start view and the keyboard cycling.
#pragma once

#include <cstdint>

#include "resources/resource_ids.h"

class View;

namespace view_cmd {
constexpr uint32_t kTracking = IDM_VIEW_TRACKING;
constexpr uint32_t kProfile = IDM_VIEW_PROFILE;
constexpr uint32_t kRoadbookNavi = IDM_VIEW_ROADBOOK;
constexpr uint32_t kGeoCaching = IDM_VIEW_GEOCACHING;
constexpr uint32_t kSatellites = IDM_VIEW_SATELLITES;
constexpr uint32_t kNmea = IDM_VIEW_NMEA;
}  // namespace view_cmd

// The view object of a view command (null for Profile and other ids).
View *ViewOfCommand(uint32_t commandId);

// Runs the selection of commandId, stores its index in viewFlags and sets the caption. With
// fromUser the GeoCaching command also switches the destination guide on.
void SelectView(uint32_t commandId, bool fromUser);

// The command that the stored view index starts with (0 for none: indexes 6 and 7).
uint32_t StartViewCommand(uint32_t viewIndex);
// Selects the start view of the stored index without storing it again.
void SelectStartView();

// The selection of a view command alone: neither the stored index nor the caption change
// (the device buttons' view actions).
void SelectViewWithoutStoring(uint32_t commandId);

// Keys "previous view" and "next view" (stop at the ends), and the device button "next view"
// (wraps to Roadbook-Navi).
void SelectPreviousView();
void SelectNextView();
void DeviceButtonNextView();
