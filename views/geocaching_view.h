// The compass view: ring, direction arrow, destination description, distance and height
// difference, and the push-pin that tells whether the destination is pinned.
#pragma once

#include <windows.h>

#include <string>

#include "resources/resource_ids.h"
#include "views/arrow.h"
#include "views/back_buffer.h"
#include "views/geocaching_layout.h"
#include "views/view.h"

struct RoadbookEntry;

constexpr COLORREF kPushPinKey = RGB(192, 192, 192);
constexpr COLORREF kViewAreaBackground = RGB(224, 224, 224);

class GeoCachingView : public View {
public:
    explicit GeoCachingView(HWND host);
    ~GeoCachingView() override;

    const wchar_t *GetName() const override { return L"GeoCaching View"; }
    void SetPlacement(const RECT &rect) override;
    // Only the parts that change: the text when what it shows is new, always the arrow
    // (where it was drawn and where it goes) and the distance band. Called after the
    // guidance of a fix, so one paint shows one target.
    void Invalidate(int erase) override;
    void Activate() override;
    void Draw(const RECT &paintRect, HWND window) override;

    void SetPinned(bool on, bool byUser);
    bool PinHit(POINT point) const;
    bool TextHit(POINT point) const;

    enum class Click { None, PinToggled, DetailsOpened };
    // A released click in the view area: the pin first, then the text, which opens the
    // details of the destination's entry when there is one.
    Click OnClickReleased(POINT point, const RoadbookEntry *currentEntry);

    RECT pinRect = {0, 0, 0, 0};
    CompassArrow arrow;
    uint32_t fontsStale = 0;
    RECT distanceRect = {0, 0, 0, 0};
    RECT ringRect = {0, 0, 0, 0};
    RECT textRect = {0, 0, 0, 0};
    std::wstring shownDestination;
    RECT drawnArrow_ = {0, 0, 0, 0};  // the arrow's extent when last drawn
    uint32_t pinned = 0;

private:
    void PlaceParts();
    bool Guiding() const;
    bool ArrowShown() const;
    // What the text area shows now: nothing with the guide off, "No destination" without
    // one, else the destination's description as text.
    const std::wstring &CurrentText();
    // The text area less what the distance band needs of it.
    RECT DescriptionBox() const;
    void DrawContent(HDC target, const RECT &paintRect);
    void DrawDescription(HDC target, const std::wstring &text, int fontSize);
    void DrawPushPin(HDC target);

    BackBuffer buffer_;
    HFONT valueFont_ = nullptr;
    HFONT descriptionFont_ = nullptr;
    // What the description font was fitted to; the fit is measured again only when one changes.
    std::wstring fittedText_;
    std::wstring fittedLines_;  // fittedText_, or its start with an ellipsis
    std::wstring decodedFrom_;  // the destination text that decoded_ was made of
    std::wstring decoded_;
    std::wstring noDestination_;
    bool textShown_ = false;  // shownDestination holds what the text area was last given
    RECT fittedRect_ = {0, 0, 0, 0};
    int fittedSize_ = 0;
    HBITMAP pushPin_ = nullptr;
};
