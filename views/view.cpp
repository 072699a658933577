/*
 * Keeps a view's stored rectangle and size in step with the host window it shares, and passes
 * repaint and scroll bar requests on to that window. Without a host, placement and moves still
 * update the stored frame.
 */
#include "views/view.h"

View::View(HWND host) : hostWindow(host)
{
    UpdateSize();
}

void View::SetPlacement(const RECT &rect)
{
    frame = rect;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    clientRect = {0, 0, width, height};
    if (hostWindow)
        SetWindowPos(hostWindow, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void View::UpdateSize()
{
    RECT r;
    if (!hostWindow || !GetClientRect(hostWindow, &r))
        return;
    width = r.right - r.left;
    height = r.bottom - r.top;
    clientRect = {0, 0, width, height};
}

void View::MoveBy(int dx, int dy)
{
    OffsetRect(&frame, dx, dy);
    if (hostWindow)
        SetWindowPos(hostWindow, nullptr, frame.left, frame.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

void View::Invalidate(int erase)
{
    if (hostWindow)
        InvalidateRect(hostWindow, &clientRect, erase ? TRUE : FALSE);
}

void View::Activate()
{
    if (!hostWindow)
        return;
    // The zeroed fields give a range of 0 to 0, for which Windows hides the scroll bar.
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(hostWindow, SB_HORZ, &si, TRUE);
    SetScrollInfo(hostWindow, SB_VERT, &si, TRUE);
}
