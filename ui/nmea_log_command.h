// "Record NMEA log" of the Tools menu: every line the receiver gives, with its arrival time,
// into a log in the first search folder until switched off or the program ends.
#pragma once

#include <windows.h>

void ToggleNmeaLogCommand(HWND window);
