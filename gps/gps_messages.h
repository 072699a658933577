// Window messages that the receiver thread posts to the main window.
#pragma once

constexpr unsigned UM_GPSFIX = 0x500;         // after each position
constexpr unsigned UM_GPSSATELLITES = 0x501;  // the satellites-in-view table changed
constexpr unsigned UM_NMEATEXT = 0x507;       // new sentence text for the NMEA view
constexpr unsigned UM_RECEIVERNOTICE = 0x508;  // a worker's message box or result for this thread
