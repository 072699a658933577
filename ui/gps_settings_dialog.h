// The "GPS Settings" dialog: port and baud rate from the ports the system reports, the
// reconnection and SiRF options, our combined-GNSS switch, "Close Port" and the search.
#pragma once

#include <windows.h>

// Runs the dialog (template 128) modally over `parent`.
INT_PTR GpsSettingsDialog(HWND parent);

// The "GPS Settings" command: stops a running receiver so that its port is free, then
// runs the dialog; a receiver it stopped is started again when the dialog leaves it so.
void OpenGpsSettings(HWND window);
