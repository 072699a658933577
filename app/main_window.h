// The main window: creation, its window procedure (a dispatcher), the tick and shutdown.
#pragma once

#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

#include "base/app_state.h"

constexpr ULONG_PTR kCopyDataImport = 12836;  // dwData of a second instance's hand-over
// The answer of an instance that is closing: the second start then runs on its own.
constexpr LRESULT kHandOverRefused = 2;
// How long the exit waits for the stopped imports.
constexpr DWORD kImportExitWaitMs = 1500;
constexpr UINT kTickTimer = 1;
// Posted when an import has finished its list: the list becomes the selected one.
constexpr UINT UM_LISTIMPORTED = WM_USER + 17;
// Posted by a hand-over: its file is imported once the second instance has its answer.
constexpr UINT UM_HANDEDOVER = WM_USER + 18;
constexpr UINT kTickPeriodMs = 500;
// One-shot: a storage device that arrived or went has settled; the catalogue is rescanned.
constexpr UINT kDeviceSettleTimer = 3;
constexpr UINT kDeviceSettleMs = 1000;

// What belongs to one main window. CreateMainWindow makes it and hands it to the window,
// which keeps it in GWLP_USERDATA from WM_NCCREATE and frees it at WM_NCDESTROY; a window
// created without one gets a fresh one.
struct MainWindowContext {
    // 1 from start-up until the first GPS event has been handled.
    uint32_t startupPending = 0;
    // The shutdown step runs only when the creation step has.
    uint32_t creationComplete = 0;
    // From a device change until its rescan has ended (the settle wait included).
    uint32_t rescanRunning = 0;
    // A device arrived during the settle wait: the symbols are reloaded after the rescan.
    uint32_t deviceArrived = 0;
    int shownHour = -1;
    int shownMinute = -1;
    // The modeless dialog that currently takes dialog keys.
    HWND dialogKeysWindow = nullptr;
    // Set by the command of menu item 2079; shown as its check mark.
    uint32_t command2079 = 0;
    HMODULE handsetLibrary = nullptr;
    HWND toolbar = nullptr;
    // The accelerator table of the current language; the message loop translates with it.
    HACCEL accelerators = nullptr;
    // Esc ended a menu loop: its key is not also a command.
    bool escapeEndedMenu = false;
};

// The context of a main window; null for another window and outside WM_NCCREATE ..
// WM_NCDESTROY.
MainWindowContext *MainContext(HWND window);

// Creates the main window and runs the start-up steps after it (catalogue, tour, receiver).
bool CreateMainWindow(int showCommand, const std::wstring &commandLine);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The body of timer 1.
void Tick(HWND window);

// Registers the main window class (class name = IDS_APP_NAME).
bool RegisterMainWindowClass(HINSTANCE instance);

// Tests replace what the tick starts after 16 silent seconds.
void SetReceiverRestartStarter(std::function<void(HWND)> starter);

// Tests replace the rescan that follows a device change once it has settled.
void SetDeviceRescanStarter(std::function<void(HWND, bool arrival)> starter);

// Menu adjustment of a popup being opened in the window of `context`.
void AdjustMenu(HMENU menu, const MainWindowContext &context);

// The radio mark of the view items of `menu` on `current`, over the items that exist.
void CheckViewItems(HMENU menu, UINT current);

// After a change of language: the menu (adjusted as when it opens), the caption, the toolbar
// (when it is shown), the accelerators and the views are taken anew from the language.
void ApplyLanguageToWindow(HWND window);
