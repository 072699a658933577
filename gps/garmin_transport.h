// The Garmin USB driver: the device is found through the device-setup interface enumeration
// and spoken to with DeviceIoControl and ordinary reads and writes.
#pragma once

#include <functional>
#include <memory>

#include "gps/garmin_usb.h"

// The first present device of the Garmin interface class, opened for reading and writing
// (not shared) with its USB packet size queried; null when there is none.
std::unique_ptr<GarminTransport> OpenGarminDevice();

// Tests put a scripted device in place of the driver; an empty opener restores it.
using GarminOpener = std::function<std::unique_ptr<GarminTransport>()>;
void SetGarminOpener(GarminOpener opener);
GarminOpener CurrentGarminOpener();
