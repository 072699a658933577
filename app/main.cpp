/*
 * Windows entry point that passes the start arguments on, a null command line as empty text.
 */
#include <windows.h>

#include "app/entry.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand)
{
    return Entry(instance, commandLine ? commandLine : L"", showCommand);
}
