/*
 * Paints the newest sentence of each type into a fixed row of a back buffer and copies that buffer
 * to the window. Draw tells the current receiver to capture, copies its text and passes it to
 * DrawSentences, which repaints only the rows found in that text; the others stay in the buffer
 * until it is marked stale. Activate and Deactivate create and destroy the button, set the host's
 * scroll bar and maintain the count behind NmeaViewActive. The sentence table, the top position
 * and the last drawn scroll position are shared by all instances.
 */
#include "views/nmea_view.h"

#include <atomic>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "gps/gps_receiver.h"
#include "gps/line_framer.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"

namespace {

constexpr COLORREF kRowFill = RGB(224, 224, 224);
// A rejected line: red text on a light red row, readable and unmistakable.
constexpr COLORREF kRejectedFill = RGB(255, 200, 200);
constexpr COLORREF kRejectedText = RGB(192, 0, 0);

// Atomic because NmeaViewActive may be called from a thread other than the one that activates
// views.
std::atomic<int> g_activeNmeaViews{0};

struct ProgramState {
    SentenceTypeTable types;
    bool topTaken = false;
    int top0 = 0;
    int lastScrollPos = 0;
};

// Lives outside the view objects, so a sentence type keeps its row number when a view is destroyed
// and another is created.
ProgramState &State()
{
    static ProgramState state;
    return state;
}

int Scale()
{
    return static_cast<int>(GetAppState().drawScale);
}

}  // namespace

SentenceTypeTable &NmeaSentenceTypes()
{
    return State().types;
}

bool NmeaViewActive()
{
    return g_activeNmeaViews.load() > 0;
}

NMEAView::NMEAView(HWND host) : View(host) {}

NMEAView::~NMEAView()
{
    if (button)
        DestroyWindow(button);
    if (font_)
        DeleteObject(font_);
    // A view can be destroyed while still active; after Deactivate the flag is clear, so the count
    // drops only once per activation.
    if (active_)
        --g_activeNmeaViews;
}

void NMEAView::SetPlacement(const RECT &rect)
{
    View::SetPlacement(rect);
    bufferStale_ = true;
    if (button) {
        const int s = Scale();
        SetWindowPos(button, nullptr, width - 80 * s - 5, height - 40 * s - 5, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void NMEAView::Invalidate(int erase)
{
    if (erase)
        bufferStale_ = true;
    View::Invalidate(erase);
}

void NMEAView::Activate()
{
    if (!hostWindow)
        return;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // Range and page must agree with kScrollMaximum and kScrollPage in nmea_rows.cpp, which limit
    // the stored position.
    si.nMax = 199;
    si.nPage = 100;
    si.nPos = 0;
    SetScrollInfo(hostWindow, SB_HORZ, &si, TRUE);
    if (!button) {
        const int s = Scale();
        RECT client = {0, 0, width, height};
        GetClientRect(hostWindow, &client);
        button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 width - 80 * s - 5, client.bottom - 20 * s - 5, 80 * s, 20 * s, hostWindow,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNmeaButtonId)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hostWindow, GWLP_HINSTANCE)), nullptr);
        // The button speaks with the rows' font, at the view's scale.
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(ViewFont()), FALSE);
        // The button is created without a caption. The paused flag outlives Deactivate, so the new
        // button must take its label from it.
        Relabel();
    }
    // A repeated Activate must not count this view twice, or NmeaViewActive would stay true after
    // it is gone.
    if (!active_) {
        active_ = true;
        ++g_activeNmeaViews;
        // Once an NMEA view can be active, a receiver restart asks whether it is.
        SetCaptureWantedQuery(NmeaViewActive);
    }
    Invalidate(1);
}

void NMEAView::Deactivate()
{
    if (button) {
        DestroyWindow(button);
        button = nullptr;
    }
    if (active_) {
        active_ = false;
        --g_activeNmeaViews;
    }
    if (hostWindow) {
        // Range and page are zero and SIF_DISABLENOSCROLL is left out, which makes Windows remove
        // the bar.
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(hostWindow, SB_HORZ, &si, TRUE);
    }
    Invalidate(1);
}

// The font is kept until the draw scale changes. The negative height asks for the character
// height: 13 pixels at scale 1, 26 at scale 2.
HFONT NMEAView::ViewFont()
{
    const int s = Scale();
    if (!font_ || fontScale_ != s) {
        if (font_)
            DeleteObject(font_);
        font_ = CreateFontW(-13 * s, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
        fontScale_ = s;
    }
    return font_;
}

void NMEAView::Relabel()
{
    if (button)
        SetWindowTextW(button, LoadText(paused ? IDS_CONTINUE : IDS_STOP).c_str());
}

void NMEAView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    // The shared pointer keeps the receiver alive for this draw even if it is replaced meanwhile.
    std::shared_ptr<GpsReceiver> receiver = CurrentReceiver();
    if (!receiver)
        return;
    // Set on every draw, so a receiver that has taken the place of another starts capturing too.
    receiver->captureText = 1;
    // The reader thread appends while we draw: a copy taken under its lock holds whole lines.
    if (!shown_)
        shown_ = std::make_unique<CaptureText>();
    receiver->CopyText(*shown_);
    DrawSentences(*shown_);
}

void NMEAView::DrawSentences(const CaptureText &text)
{
    if (!dc || width <= 0 || height <= 0)
        return;
    ProgramState &state = State();
    // The top edge comes from the first draw of the run and then stays, whichever instance draws.
    if (!state.topTaken) {
        state.top0 = originY;
        state.topTaken = true;
    }
    // Rows at the old offset must go. The erasing invalidation sets bufferStale_, which the fill
    // below acts on in this same pass, so this test has to come first.
    if (scrollPos != state.lastScrollPos) {
        Invalidate(1);
        state.lastScrollPos = scrollPos;
    }
    bool fresh = false;
    HDC memory = buffer_.Prepare(dc, width, height, fresh);
    if (!memory)
        return;
    if (fresh || bufferStale_) {
        RECT all = {0, 0, width, height};
        HBRUSH background = HostBackgroundBrush(hostWindow);
        FillRect(memory, &all, background ? background : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Cleared only after the fill; when Prepare fails, the request to erase stays pending for
        // the next draw.
        bufferStale_ = false;
    }
    const int lineHeight = 16 * Scale();
    HBRUSH fill = CreateSolidBrush(kRowFill);
    // The pen has the colour of the fill, so Rectangle shows no border.
    HPEN pen = CreatePen(PS_SOLID, 1, kRowFill);
    HBRUSH rejectedFill = CreateSolidBrush(kRejectedFill);
    HPEN rejectedPen = CreatePen(PS_SOLID, 1, kRejectedFill);
    HGDIOBJ oldBrush = SelectObject(memory, fill);
    HGDIOBJ oldPen = SelectObject(memory, pen);
    SetBkMode(memory, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(memory, ViewFont());
    // Text with several sentences of one type yields the same rectangle for each; they are painted
    // in order and the last one stays visible.
    for (const NmeaRow &row : BuildNmeaRows(text, state.types)) {
        const RowRect rr = NmeaRowRect(originX, state.top0, width, scrollPos, lineHeight, row.row);
        RECT r = {rr.left, rr.top, rr.right, rr.bottom};
        SelectObject(memory, row.rejected ? rejectedFill : fill);
        SelectObject(memory, row.rejected ? rejectedPen : pen);
        Rectangle(memory, r.left, r.top, r.right, r.bottom);
        SetTextColor(memory, row.rejected ? kRejectedText : RGB(0, 0, 0));
        // DT_NOCLIP lets a sentence wider than the view run past its row's right edge, so
        // scrolling left brings its end into sight.
        DrawTextW(memory, row.text.data(), static_cast<int>(row.text.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP | DT_NOPREFIX);
    }
    // The old objects go back first, because GDI must not delete a brush, pen or font that is
    // still selected.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBrush);
    SelectObject(memory, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);
    DeleteObject(rejectedFill);
    DeleteObject(rejectedPen);
    buffer_.BlitTo(dc, 0, 0, width, height);
}

void NMEAView::OnHorizontalScroll(WPARAM wParam)
{
    NmeaScroll action = NmeaScroll::None;
    int track = scrollPos;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: action = NmeaScroll::LineLeft; break;
    case SB_LINERIGHT: action = NmeaScroll::LineRight; break;
    case SB_PAGELEFT: action = NmeaScroll::PageLeft; break;
    case SB_PAGERIGHT: action = NmeaScroll::PageRight; break;
    case SB_THUMBTRACK:
        action = NmeaScroll::Track;
        // The thumb position arrives in the high word as a signed 16-bit number. Other codes, such
        // as the end of scrolling, leave the position alone.
        track = static_cast<int16_t>(HIWORD(wParam));
        break;
    default: break;
    }
    if (action == NmeaScroll::None)
        return;
    scrollPos = NmeaScrollPosition(scrollPos, action, track);
    if (hostWindow) {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        // Only the position is sent; range and page stay as Activate set them.
        si.fMask = SIF_POS;
        si.nPos = scrollPos;
        SetScrollInfo(hostWindow, SB_HORZ, &si, TRUE);
    }
    // All active views: this host's only active view is this one.
    Invalidate(1);
}

void NMEAView::OnButton()
{
    paused = paused ? 0 : 1;
    Relabel();
    // The click left the focus on the button; the host needs it back to receive keys.
    if (hostWindow)
        SetFocus(hostWindow);
}

void NMEAView::SetPaused(bool nowPaused)
{
    paused = nowPaused ? 1 : 0;
}
