// The first screen's hint (how to begin) while no list is selected: a static child of a
// view's host window, shared by the views a first start can open in.
#pragma once

#include <windows.h>

// Shows `hint` (created on first use) at `wanted` with the hint text of the current language,
// or destroys it when `wanted` is empty. Returns whether the hint is shown.
bool PlaceFirstScreenHint(HWND host, HWND &hint, const RECT &wanted);

// Destroys the hint, if any.
void RemoveFirstScreenHint(HWND &hint);

// The height the hint's text takes at `width` pixels, with the font the hint draws in.
int FirstScreenHintHeight(HWND host, int width);
