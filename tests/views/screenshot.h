// Screenshots of windows as PNG files in the build folder, for a person to look at, and the
// pixels of the picture for probes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    COLORREF At(int x, int y) const
    {
        uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// The client area of window as drawn, children included.
Picture CaptureClient(HWND window);
// Writes the picture to <build>/screenshots/<name>.png; returns the path or empty.
std::wstring SavePng(const Picture &picture, const std::wstring &name);
