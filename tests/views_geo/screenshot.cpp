/*
 * Gives a view a window of its own to draw in and reads the result back as plain pixels that tests
 * can probe or save. Proc hands the window's paint and print messages to the attached view, so
 * SetView has to come before a capture that should show it. PaintAndCapture, Capture and
 * CaptureScreenArea each fill a memory bitmap in their own way; CaptureSized creates that bitmap,
 * copies its pixels out and frees the GDI objects.
 */
#include "tests/views_geo/screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tests/support/screenshot_png.h"
#include "views/view.h"

namespace {

const wchar_t kHostClass[] = L"VgeoTestHost";

}  // namespace

COLORREF Pixels::At(int x, int y) const
{
    // Off the picture the result is CLR_INVALID, which equals no RGB value, so a stray probe
    // cannot match a colour.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    const uint32_t p = data[static_cast<size_t>(y) * width + x];
    // COLORREF keeps red in the lowest byte, the stored pixel in the third: 0x112233 comes out as
    // 0x332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int Pixels::Count(RECT r, const std::function<bool(COLORREF)> &test) const
{
    int n = 0;
    // The rectangle is clipped to the picture, with right and bottom exclusive. An empty one, or
    // one wholly outside, counts 0.
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x)
            if (test(At(x, y)))
                ++n;
    return n;
}

int Pixels::CountDark(RECT r) const
{
    return Count(r, [](COLORREF c) { return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80; });
}

int Pixels::CountColour(RECT r, COLORREF colour) const
{
    return Count(r, [colour](COLORREF c) { return c == colour; });
}

TestHost::TestHost(int width, int height, bool visible)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(RGB(224, 224, 224));
        wc.lpszClassName = kHostClass;
        RegisterClassW(&wc);
        registered = true;
    }
    visible_ = visible;
    int x = 0, y = 0;
    if (visible) {
        x = GetSystemMetrics(SM_CXSCREEN) - width;
        y = GetSystemMetrics(SM_CYSCREEN) - height;
    }
    placement_ = {x, y, x + width, y + height};
    hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHostClass, L"view",
                            WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, width, height, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    // Messages sent during CreateWindowExW reach Proc before this pointer is stored, hence its
    // checks of self.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TestHost::~TestHost()
{
    DestroyWindow(hwnd_);
}

LRESULT CALLBACK TestHost::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<TestHost *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_PRINTCLIENT) {
        // What PrintWindow asks for: the whole view drawn into the given dc.
        if (self && self->view_) {
            RECT all;
            GetClientRect(hwnd, &all);
            self->view_->SetDC(reinterpret_cast<HDC>(wParam));
            self->view_->Draw(all, hwnd);
        }
        return 0;
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint runs even without a view, because it validates the update region; otherwise
        // WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (self && self->view_) {
            self->view_->SetDC(dc);
            self->view_->Draw(ps.rcPaint, hwnd);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace {

// A 32-bit top-down DIB of the client size, filled by `fill`.
// A DIB of w x h compatible with `like`, filled by `fill`, read back.
Pixels CaptureSized(HDC like, int w, int h, const std::function<void(HDC mem)> &fill)
{
    Pixels p;
    p.width = w;
    p.height = h;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // A negative height puts the top row first, the order in which Pixels::At indexes.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(like);
    HGDIOBJ old = SelectObject(mem, dib);
    fill(mem);
    // GDI may still hold drawing calls in its batch; they have to reach the bitmap before its bits
    // are read directly.
    GdiFlush();
    const auto *src = static_cast<const uint32_t *>(bits);
    // Rows of 32-bit pixels need no padding, so the picture is one block. It is copied here
    // because DeleteObject frees the bits.
    p.data.assign(src, src + static_cast<size_t>(p.width) * p.height);
    for (uint32_t &v : p.data)
        v &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return p;
}

Pixels CaptureWith(HWND hwnd, const std::function<void(HDC mem, HDC window, int w, int h)> &fill)
{
    RECT client;
    GetClientRect(hwnd, &client);
    HDC window = GetDC(hwnd);
    Pixels p = CaptureSized(window, client.right, client.bottom,
                            [&](HDC mem) { fill(mem, window, client.right, client.bottom); });
    ReleaseDC(hwnd, window);
    return p;
}

}  // namespace

Pixels TestHost::PaintAndCapture()
{
    if (visible_) {
        // UpdateWindow sends WM_PAINT at once, but only if there is an update region, so the whole
        // client area is invalidated first.
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
        return Capture();
    }
    return CaptureWith(hwnd_, [this](HDC mem, HDC, int, int) { PrintWindow(hwnd_, mem, PW_CLIENTONLY); });
}

Pixels TestHost::Capture() const
{
    return CaptureWith(hwnd_, [](HDC mem, HDC window, int w, int h) { BitBlt(mem, 0, 0, w, h, window, 0, 0, SRCCOPY); });
}

Pixels CaptureScreenArea(const RECT &area)
{
    HDC screen = GetDC(nullptr);
    Pixels p = CaptureSized(screen, area.right - area.left, area.bottom - area.top, [&](HDC mem) {
        BitBlt(mem, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top, SRCCOPY);
    });
    ReleaseDC(nullptr, screen);
    return p;
}

std::wstring SavePng(const Pixels &pixels, const std::string &name)
{
    // Widens the name char by char, which suits ASCII names only.
    return screenshots::SavePng(pixels.width, pixels.height, pixels.data.data(), std::wstring(name.begin(), name.end()));
}
