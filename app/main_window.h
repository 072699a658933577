// The main window: creation, its window procedure (a dispatcher), the tick and shutdown.
#pragma once

#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

#include "base/app_state.h"

constexpr ULONG_PTR kCopyDataImport = 12836;  // dwData of a second instance's hand-over
constexpr UINT kTickTimer = 1;
constexpr UINT kTickPeriodMs = 500;

// Creates the main window and runs the start-up steps after it (catalogue, tour, receiver).
bool CreateMainWindow(int showCommand, const std::wstring &commandLine);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The body of timer 1.
void Tick(HWND window);

// Registers the main window class (class name = IDS_APP_NAME).
bool RegisterMainWindowClass(HINSTANCE instance);

// Tests replace what the tick starts after 16 silent seconds.
void SetReceiverRestartStarter(std::function<void(HWND)> starter);

// Menu adjustment of a popup being opened.
void AdjustMenu(HMENU menu);
