// The NMEA view: the latest sentence of every sentence type, one row per type, with a
// horizontal scroll bar and a Stop/Continue button. Rejected lines are drawn red.
#pragma once

#include <memory>

#include "gps/line_framer.h"
#include "resources/resource_ids.h"
#include "views/back_buffer.h"
#include "views/host_windows.h"
#include "views/nmea_rows.h"
#include "views/view.h"

struct CaptureText;

class NMEAView : public View {
public:
    explicit NMEAView(HWND host);
    ~NMEAView() override;

    const wchar_t *GetName() const override { return L"NMEA Message View"; }
    void SetPlacement(const RECT &rect) override;
    // An erasing invalidation also forgets the rows kept in the back buffer.
    void Invalidate(int erase) override;
    void Activate() override;
    void Deactivate() override;
    void Draw(const RECT &paintRect, HWND window) override;

    // Draws the sentences of `text` into their rows (the rest of the view stays as drawn).
    void DrawSentences(const CaptureText &text);

    // The host's WM_HSCROLL while this view is active.
    void OnHorizontalScroll(WPARAM wParam);
    // The button (control 300): toggles paused, relabels it, gives the focus to the host.
    void OnButton();
    // Tab held down pauses, released continues.
    void SetPaused(bool nowPaused);
    bool IsPaused() const { return paused != 0; }
    HWND Button() const { return button; }

    int32_t scrollPos = 0;
    uint32_t paused = 0;
    HWND button = nullptr;

private:
    void Relabel();
    // The rows' and the button's font (Arial, grown with the draw scale).
    HFONT ViewFont();

    BackBuffer buffer_;
    std::unique_ptr<CaptureText> shown_;  // what the last draw copied from the receiver
    bool bufferStale_ = true;
    HFONT font_ = nullptr;
    int fontScale_ = 0;
    bool active_ = false;
};

// Program-wide state of the NMEA view (lives for the whole run).
SentenceTypeTable &NmeaSentenceTypes();

// Whether an NMEA view is active now (any thread): a restarted receiver captures text then.
bool NmeaViewActive();
