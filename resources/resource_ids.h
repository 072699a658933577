// Every resource id of the program by name, for the code and for both resource
// scripts. Plain macros, so the resource compiler reads these files too.
#pragma once

#include "resources/ids/strings.h"
#include "resources/ids/commands.h"
#include "resources/ids/dialogs.h"
#include "resources/ids/controls.h"
#include "resources/ids/images.h"
#include "resources/ids/field_notes.h"
