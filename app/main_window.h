// The main window: creation, its window procedure (a dispatcher), the tick and shutdown.
#pragma once

#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

constexpr ULONG_PTR kCopyDataImport = 12836;  // dwData of a second instance's hand-over
constexpr UINT kTickTimer = 1;
constexpr UINT kTickPeriodMs = 500;
constexpr UINT kDimItem = 40220;

// Program-wide flags of the main window's life.
struct MainWindowFlags {
    uint32_t startupPending = 0;
    uint32_t creationComplete = 0;
    uint32_t rescanRunning = 0;
    uint32_t shuttingDown = 0;
    int shownHour = -1;
    int shownMinute = -1;
    // The modeless dialog that currently takes dialog keys.
    HWND dialogKeysWindow = nullptr;
    // Set by the command of menu item 2079; shown as its check mark.
    uint32_t command2079 = 0;
    HMODULE handsetLibrary = nullptr;
    HWND toolbar = nullptr;
};
MainWindowFlags &MainFlags();

// Creates the main window and runs the start-up steps after it (catalogue, tour, receiver).
bool CreateMainWindow(int showCommand, const std::wstring &commandLine);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The body of timer 1.
void Tick(HWND window);

// Registers the main window class (class name = string 1).
bool RegisterMainWindowClass(HINSTANCE instance);

// Tests replace what the tick starts after 16 silent seconds.
void SetReceiverRestartStarter(std::function<void(HWND)> starter);

// Menu adjustment of a popup being opened.
void AdjustMenu(HMENU menu);
