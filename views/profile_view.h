// The Profile view: the height along the open tour's recorded track, or along the selected list's
// track points while no tour records. Distance and height axes in the Options' units, the current
// position, the highest and lowest point, ascent and descent; stretches without a height stay
// empty. In the profile layout the map is drawn above it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "views/back_buffer.h"
#include "views/profile_figures.h"
#include "views/view.h"

class TOURMAP;

// The track points of a list as the profile reads them (points on the way, a segment start at each
// recording start).
std::vector<ProfilePoint> ProfilePointsOf(TOURMAP *item);

class ProfileView : public View {
public:
    explicit ProfileView(HWND host);

    const wchar_t *GetName() const override { return L"Profile"; }
    void Draw(const RECT &paintRect, HWND window) override;

    // The part of the view the map takes in the profile layout (empty: none), and what draws it.
    void SetMapPart(const RECT &part) { mapPart_ = part; }
    RECT MapPart() const { return mapPart_; }
    void SetMapDrawer(std::function<void(HDC, int, int)> drawer) { drawMap_ = std::move(drawer); }

    // Reads the track again when its source changed; true when it did.
    bool Refresh();
    // The next Refresh reads the track whatever changed.
    void Reset() { source_ = nullptr; }
    const ProfileFigures &Figures() const { return figures_; }
    // The sample marked as the current position, -1 for none.
    int CurrentSample() const;

    // Draws the profile into a DC of w x h pixels at the origin.
    void DrawProfile(HDC target, int w, int h);

private:
    ProfileFigures figures_;
    TOURMAP *source_ = nullptr;
    uint32_t sourcePoints_ = 0;
    RECT mapPart_ = {0, 0, 0, 0};
    std::function<void(HDC, int, int)> drawMap_;
    BackBuffer buffer_;
};
