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

// A top-level window whose paint draws one view, like the host windows of the program do.
// It stays hidden and is captured with PrintWindow, so that it never covers the screen that
// other tests look at; a visible one (for tests of the update region) sits in the lower
// right corner of the screen.
class TestHost {
public:
    TestHost(int width, int height, bool visible = false);
    ~TestHost();
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    HWND hwnd() const { return hwnd_; }
    // Where the window is, for the view's SetPlacement.
    RECT Placement() const { return placement_; }
    void SetView(View *view) { view_ = view; }
    // Paints the whole view into the window's client area and reads its pixels back.
    Pixels PaintAndCapture();
    // The window's pixels as they are (a visible window after its own paint).
    Pixels Capture() const;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    View *view_ = nullptr;
    bool visible_ = false;
    RECT placement_ = {0, 0, 0, 0};
};

// What the screen shows in `area` (screen coordinates): a whole program window with its
// children as they painted themselves.
Pixels CaptureScreenArea(const RECT &area);

// Writes build/screenshots/<name>.png; returns the path (empty on failure).
std::wstring SavePng(const Pixels &pixels, const std::string &name);
