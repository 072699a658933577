// The Satellites view: a sky plot of the satellites in view, those used in the fix filled
// green, with the dilution-of-precision values and the fix dimension. With satellites of
// other constellations than GPS in the table (combined GNSS) each marker carries its
// constellation's letter and outline colour, explained by a legend at the bottom left.
#pragma once

#include "gps/gps_fix.h"
#include "views/back_buffer.h"
#include "views/view.h"

class VisSatView : public View {
public:
    explicit VisSatView(HWND host);

    const wchar_t *GetName() const override { return L"Visible Satellite View"; }
    // The scroll bars of the view area are not touched.
    void Activate() override {}
    // The picture is one blit of a full buffer: erasing first would only make it flicker.
    void Invalidate(int erase) override;
    void Draw(const RECT &paintRect, HWND window) override;

    // The whole picture for a fix into `target` (a memory DC of the view's size).
    void DrawPlot(HDC target, const GpsFix &fix, bool receiverRunning, int drawScale);

    // The last key pressed in the main window while this view was shown.
    WPARAM lastKey = 0;

private:
    BackBuffer buffer_;
};
