// The base of every data view. A view owns no window: it draws into a host window ("ChildWindow"
// or "InfoWindow") that several views share, and only the active view of a host is drawn.
#pragma once

#include <windows.h>

#include <cstdint>

class View {
public:
    explicit View(HWND host);
    View(const View &) = delete;
    View &operator=(const View &) = delete;
    virtual ~View() = default;

    virtual const wchar_t *GetName() const { return L"NoName"; }
    // frame = rect; the host window is moved and sized to it without changing its z-order.
    virtual void SetPlacement(const RECT &rect);
    // width, height and clientRect follow the host's client rectangle.
    virtual void UpdateSize();
    // Shifts frame and moves the host window without resizing it.
    virtual void MoveBy(int dx, int dy);
    virtual void Invalidate(int erase);
    virtual void SetDC(HDC newDc) { dc = newDc; }
    // The base empties both scroll bars of the host.
    virtual void Activate();
    virtual void Deactivate() {}
    virtual void Draw(const RECT &paintRect, HWND window)
    {
        (void)paintRect;
        (void)window;
    }

    RECT frame = {0, 0, 0, 0};
    RECT clientRect = {0, 0, 0, 0};
    HWND hostWindow = nullptr;
    HDC dc = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t width = 100;
    int32_t height = 200;
    uint32_t reserved = 0;
};
