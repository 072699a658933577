// Screenshots of views in host windows of the test's own, kept as PNG files in the build
// folder (build/screenshots) so that a person can look at them, and read back for probes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class View;

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> data;  // 0x00RRGGBB, top row first

    COLORREF At(int x, int y) const;
    // How many pixels of the rectangle satisfy `test`.
    int Count(RECT r, const std::function<bool(COLORREF)> &test) const;
    int CountDark(RECT r) const;                 // all three channels below 80
    int CountColour(RECT r, COLORREF c) const;   // exactly that colour
};

// A visible top-level window at (0, 0) whose paint draws one view, like the host windows
// of the program do.
class TestHost {
public:
    TestHost(int width, int height);
    ~TestHost();
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    HWND hwnd() const { return hwnd_; }
    void SetView(View *view) { view_ = view; }
    // Invalidates everything, paints it and reads the window's pixels back.
    Pixels PaintAndCapture();
    Pixels Capture() const;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    View *view_ = nullptr;
};

// Writes build/screenshots/<name>.png; returns the path (empty on failure).
std::wstring SavePng(const Pixels &pixels, const std::string &name);
