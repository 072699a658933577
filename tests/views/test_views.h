// Test-only views: each records the slots it is called through, and draws a plain colour.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "views/view.h"

// One log is shared by all views of a test, so entries of the form "view.slot" also show the order
// of calls across views.
struct CallLog {
    std::vector<std::wstring> calls;
    void Add(const std::wstring &view, const wchar_t *slot) { calls.push_back(view + L"." + slot); }
    // The calls of one view, in order.
    std::vector<std::wstring> Of(const std::wstring &view) const
    {
        // Searching backwards from position 0 matches a prefix only. The dot keeps a name from
        // matching a longer one that starts alike, and it is cut off with the name: "geo.Activate"
        // becomes "Activate".
        std::vector<std::wstring> out;
        for (const std::wstring &c : calls)
            if (c.rfind(view + L".", 0) == 0)
                out.push_back(c.substr(view.size() + 1));
        return out;
    }
    int Count(const std::wstring &call) const
    {
        int n = 0;
        for (const std::wstring &c : calls)
            n += c == call;
        return n;
    }
    void Clear() { calls.clear(); }
};

// Most slots log first and then forward to View, so calls the base makes in turn appear after
// their cause. Deactivate and Draw do not forward. The log is held by reference and the destructor
// writes to it, so it must outlive the view.
class RecordingView : public View {
public:
    RecordingView(HWND host, std::wstring name, CallLog &log, COLORREF colour = RGB(255, 255, 255))
        : View(host), name_(std::move(name)), log_(log), colour_(colour)
    {
    }
    ~RecordingView() override { log_.Add(name_, L"destroyed"); }

    const wchar_t *GetName() const override { return name_.c_str(); }
    void SetPlacement(const RECT &rect) override
    {
        log_.Add(name_, L"SetPlacement");
        placements.push_back(rect);
        View::SetPlacement(rect);
    }
    void UpdateSize() override
    {
        log_.Add(name_, L"UpdateSize");
        View::UpdateSize();
    }
    void Invalidate(int erase) override
    {
        log_.Add(name_, erase ? L"Invalidate(1)" : L"Invalidate(0)");
        View::Invalidate(erase);
    }
    void Activate() override
    {
        log_.Add(name_, L"Activate");
        View::Activate();
    }
    void Deactivate() override { log_.Add(name_, L"Deactivate"); }
    void Draw(const RECT &paintRect, HWND window) override
    {
        (void)paintRect;
        log_.Add(name_, L"Draw");
        // The window passed in can differ from the view's host: painting the main window passes
        // the main window.
        drawnInto.push_back(window);
        HBRUSH brush = CreateSolidBrush(colour_);
        FillRect(dc, &clientRect, brush);
        DeleteObject(brush);
    }

    std::vector<RECT> placements;
    std::vector<HWND> drawnInto;

protected:
    std::wstring name_;
    CallLog &log_;
    COLORREF colour_;
};
