/*
 * Shows a map that can be dragged, zoomed and made to follow the GPS position, with tiles or a
 * coarse world map below tracks, waypoints, scale bar and position arrow. Centre, zoom and the
 * follow flag decide where everything lies on the screen; user input and fixes change them, and
 * the settings store keeps them between runs. Painting has two stages: DrawBase fills a kept
 * bitmap with all but the arrow and destination line, and Draw adds those to a copy. Code that
 * changes what the base shows has to raise generation_, or Draw goes on copying the old one. Tiles
 * come in later and announce themselves by a posted message, which leads to a new paint.
 */
#include "views/tracking_view.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "base/message.h"
#include "base/registry_store.h"
#include "geo/coord_text.h"
#include "geo/poi_symbol_set.h"
#include "gps/gps_fix.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "maps/clip.h"
#include "maps/scale_bar.h"
#include "maps/tile_fetch_rules.h"
#include "tours/field_notes_file.h"
#include "tours/poi_editor.h"
#include "tours/track_recording.h"
#include "views/first_screen_hint.h"
#include "views/key_blit.h"
#include "views/point_details.h"
#include "resources/resource_ids.h"
#include "views/view_registry.h"

namespace {

constexpr COLORREF kSea = RGB(170, 211, 223);
constexpr COLORREF kLand = RGB(242, 239, 233);
constexpr COLORREF kBorder = RGB(176, 150, 176);
constexpr COLORREF kPosition = RGB(0, 90, 255);
constexpr COLORREF kNoFix = RGB(150, 150, 150);
constexpr COLORREF kDestination = RGB(220, 0, 160);
constexpr COLORREF kHalo = RGB(255, 200, 0);
constexpr COLORREF kFoundBadge = RGB(0, 160, 0);  // a cache logged as found
constexpr int kSymbolSize = 24;   // pixels at draw scale 1
constexpr int kNamesFromZoom = 15;
// How many zoom levels down DrawTiles looks for a substitute. Eight levels down, one tile spans
// 256 tiles of the current zoom each way, so a tile 256 pixels wide has a single pixel left for
// each.
constexpr int kFallbackLevels = 8;
// Pixels, not multiplied by the draw scale. A move of exactly 4 still counts as a click, 5 makes
// it a drag.
constexpr int kDragSlop = 4;

// Map state values of our own in the settings key.
constexpr const wchar_t *kLatitudeValue = L"MapLatitude";
constexpr const wchar_t *kLongitudeValue = L"MapLongitude";
constexpr const wchar_t *kZoomValue = L"MapZoom";
constexpr const wchar_t *kFollowValue = L"MapFollow";

// Held in a function so that it is constructed on first use, even when SetMapMenuChooser runs
// during another file's static initialisation. While it is empty, ShowMenu opens the real popup
// menu.
MapMenuChooser &MenuChooser()
{
    static MapMenuChooser chooser;
    return chooser;
}

MapPoiAdder &PoiAdder()
{
    static MapPoiAdder adder;
    return adder;
}

// The factor for drawn sizes, kept within 1 to 4: a stored 0 gives 1, so no size or divisor made
// from it becomes zero.
int Scale()
{
    return static_cast<int>(std::clamp<uint32_t>(GetAppState().drawScale, 1, 4));
}

// Selects a GDI object for the length of a scope and owns it from then on. The destructor puts the
// old object back first, because GDI does not delete a pen or brush properly while a DC holds it.
// Do not copy one: both copies would delete the same object. Several in one scope are undone in
// reverse order, as the DC needs.
struct Gdi {
    explicit Gdi(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Gdi()
    {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

std::wstring ProgramFolder()
{
    return RawAppConfig().moduleDirectory;
}

}  // namespace

void SetMapMenuChooser(MapMenuChooser chooser)
{
    MenuChooser() = std::move(chooser);
}

void SetMapPoiAdder(MapPoiAdder adder)
{
    PoiAdder() = std::move(adder);
}

// A POI symbol scaled once to the map's size: colours with the key colour black, and a mask.
struct TrackingView::Stamp {
    // Black where the key colour was, so that OR-ing it onto the map changes nothing there.
    HBITMAP colour = nullptr;
    HBITMAP mask = nullptr;
    int size = 0;
    // The pixel of the scaled symbol that lies on the waypoint, counted from the symbol's top
    // left.
    POINT hotspot = {0, 0};
    // The same as pixels (0xFFRRGGBB where the symbol is, 0 where it is not), which are
    // copied straight into a 32-bit buffer: thousands of waypoints cost no GDI call each.
    std::vector<uint32_t> pixels;
    ~Stamp()
    {
        if (colour)
            DeleteObject(colour);
        if (mask)
            DeleteObject(mask);
    }
};

// The order matters: LoadState may replace the default centre set first, and RefreshTileFolders
// needs the tile store to exist, since a new fetcher keeps a pointer to it. The notify captures
// the window handle instead of the view and only posts, so it returns at once and the painting
// happens later, when the window's own thread takes the message.
TrackingView::TrackingView(HWND host) : View(host), tiles_(std::make_unique<TileStore>())
{
    centre_ = mercator::Project(50.0, 10.0);
    HWND area = host;
    tiles_->SetNotify([area] { PostMessageW(area, UM_MAPTILES, 0, 0); });
    LoadState(SettingsRegistry());
    LoadWorldMap(ProgramFolder() + L"\\WORLD.MAP", false);
    RefreshTileFolders();
}

TrackingView::~TrackingView()
{
    SaveState(SettingsRegistry());
    RemoveFirstScreenHint(hint_);
    fetcher_.reset();  // its notify reaches the tile store
    tiles_.reset();
    base_.Release();
    frame_.Release();
}

// The lists or settings may have changed while another view was shown, so both the content and the
// kept base are marked stale. OnFix comes last and moves the centre at once when the view follows
// a position that has changed meanwhile.
void TrackingView::Activate()
{
    View::Activate();
    ++generation_;
    content_.Invalidate();
    ShowHint();
    OnFix();
}

// A first start opens the map: until a list is selected, a box at its top says how to begin.
void TrackingView::ShowHint()
{
    // Stays empty when the view is not active, a list is selected or the window is too narrow, and
    // an empty rectangle stands for no box. At scale 1 a client 500 wide gives a box of 460 from
    // 12 to 472, one 300 wide gives 276.
    RECT wanted = {0, 0, 0, 0};
    if (hostWindow && IsViewActive(this) && !GetGuidanceState().selectedList) {
        RECT client;
        GetClientRect(hostWindow, &client);
        const int margin = 12 * Scale();
        const int w = std::min(static_cast<int>(client.right) - 2 * margin, 460 * Scale());
        if (w > 0) {
            const int h = FirstScreenHintHeight(hostWindow, w);
            wanted = {margin, margin, margin + w, margin + std::min(h, static_cast<int>(client.bottom) - 2 * margin)};
        }
    }
    PlaceFirstScreenHint(hostWindow, hint_, wanted);
}

// A press still held is given up here, so later mouse moves do not drag a map that is no longer
// shown and the release does not count as a click.
void TrackingView::Deactivate()
{
    RemoveFirstScreenHint(hint_);
    pressed_ = false;
    SaveState(SettingsRegistry());
}

// Values that cannot be read leave the current state as it is, and the position is taken only when
// both coordinates are there. The store holds 32-bit words, so a negative latitude travels as its
// unsigned bit pattern and gets its sign back in the cast.
void TrackingView::LoadState(SettingsStore &store)
{
    uint32_t lat = 0, lon = 0, zoom = 0, follow = 1;
    if (store.ReadWord(kLatitudeValue, lat) && store.ReadWord(kLongitudeValue, lon))
        centre_ = mercator::ProjectRad8(static_cast<int32_t>(lat), static_cast<int32_t>(lon));
    if (store.ReadWord(kZoomValue, zoom))
        zoom_ = mercator::ClampZoom(static_cast<int>(zoom));
    if (store.ReadWord(kFollowValue, follow))
        follow_ = follow != 0;
    // What SaveState compares with is worked out from centre_, not taken from the words just read.
    // SaveState does the same conversion, so rounding cannot look like a change, and defaults are
    // not written until the user changes something.
    int32_t la = 0, lo = 0;
    mercator::UnprojectRad8(centre_, la, lo);
    stored_[0] = static_cast<uint32_t>(la);
    stored_[1] = static_cast<uint32_t>(lo);
    stored_[2] = static_cast<uint32_t>(zoom_);
    stored_[3] = follow_ ? 1 : 0;
    storedKnown_ = true;
}

// Writes all four values or, when none differs from what the store is known to hold, none. The
// method is const although it updates stored_ and storedKnown_, so these two have to stay mutable.
void TrackingView::SaveState(SettingsStore &store) const
{
    int32_t lat = 0, lon = 0;
    mercator::UnprojectRad8(centre_, lat, lon);
    const uint32_t now[4] = {static_cast<uint32_t>(lat), static_cast<uint32_t>(lon), static_cast<uint32_t>(zoom_),
                             follow_ ? 1u : 0u};
    if (storedKnown_ && std::equal(now, now + 4, stored_))
        return;
    store.WriteWord(kLatitudeValue, now[0]);
    store.WriteWord(kLongitudeValue, now[1]);
    store.WriteWord(kZoomValue, now[2]);
    store.WriteWord(kFollowValue, now[3]);
    std::copy(now, now + 4, stored_);
    storedKnown_ = true;
}

// The old map is dropped before the new one is read, so a missing file leaves no levels and
// DrawWorldMap then draws nothing. `tell` matters for a damaged file only; a missing one is passed
// over in silence either way.
bool TrackingView::LoadWorldMap(const std::wstring &path, bool tell)
{
    ++generation_;
    world_.levels.clear();
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;  // no world map: the map shows sea and what tiles there are
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const worldmap::ReadError error = worldmap::ReadWorldMap(bytes.data(), bytes.size(), world_);
    if (error != worldmap::ReadError::kNone) {
        if (tell)
            ui::ShowMessage(IDS_WORLD_MAP_DAMAGED, IDS_APP_NAME, MB_OK | MB_ICONWARNING, path.c_str());
        return false;
    }
    return true;
}

namespace {

// The search folders, then the chosen tile folder and the tile server's address.
std::vector<std::wstring> TileFolderKey()
{
    const AppConfig &config = GetAppConfig();
    std::vector<std::wstring> key;
    for (int i = 0; i < config.folderCount && i < kMaxFolders; ++i)
        if (!config.folders[i].empty())
            key.push_back(config.folders[i]);
    // These two are added even when empty. RefreshTileFolders relies on that when it cuts the last
    // two entries off to get the search folders.
    key.push_back(config.mapTileFolder);
    key.push_back(config.tileServer);
    return key;
}

}  // namespace

// Runs from the constructor and from DrawBase whenever the folder key differs. The new key is
// stored first, so the next comparison in DrawBase matches and the work is not repeated for each
// paint.
void TrackingView::RefreshTileFolders()
{
    ++generation_;
    folderKey_ = TileFolderKey();
    const AppConfig &config = GetAppConfig();
    std::vector<std::wstring> search(folderKey_.begin(), folderKey_.end() - 2);
    // Tiles from the server go below the first search folder; no address, no fetcher.
    const std::wstring cache = search.empty() || !TileTemplateUsable(config.tileServer)
                                   ? std::wstring()
                                   : TileServerCacheFolder(search.front(), config.tileServer);
    // A fetcher whose address and cache folder are both unchanged is kept, so a change to some
    // other folder does not interrupt its downloads.
    if (cache.empty()) {
        fetcher_.reset();
    } else if (!fetcher_ || fetcher_->GetSettings().urlTemplate != config.tileServer ||
               fetcher_->GetSettings().cacheFolder != cache) {
        fetcher_.reset();
        // CreateDirectoryW makes one level at a time, so the path is built up from the left. The
        // search starts at index 3 to step over a drive such as C:\. For C:\Maps\Tiles it makes
        // C:\Maps, then the whole path once no backslash is left. A level that exists already just
        // makes the call fail, and the loop goes on.
        for (size_t at = cache.find(L'\\', 3);; at = cache.find(L'\\', at + 1)) {
            CreateDirectoryW(cache.substr(0, at).c_str(), nullptr);
            if (at == std::wstring::npos)
                break;
        }
        TileFetcher::Settings settings;
        settings.urlTemplate = config.tileServer;
        settings.cacheFolder = cache;
        fetcher_ = std::make_unique<TileFetcher>(settings);
        // A plain pointer goes into the callback, so the fetcher must be destroyed before the tile
        // store, as the destructor does. The tile is forgotten before the message is posted; the
        // paint that follows then looks for it afresh instead of meeting the earlier answer that
        // it was missing.
        TileStore *store = tiles_.get();
        HWND area = hostWindow;
        fetcher_->SetNotify([store, area](const mercator::TileId &tile) {
            store->Forget(tile);
            PostMessageW(area, UM_MAPTILES, 0, 0);
        });
    }
    // An empty name tells the store that there is no server folder.
    tiles_->SetServerFolder(cache);
    tiles_->SetFolders(std::move(search), config.mapTileFolder);
}

// Asks the server for what the visible range and the ring around it still lack at the current
// zoom. The false given to Find makes it look without queuing a load. Tiles already queued are
// left out, because a load under way may still deliver them.
void TrackingView::WantServerTiles(int x0, int y0, int x1, int y1)
{
    if (!fetcher_)
        return;
    std::vector<mercator::TileId> wanted;
    for (const mercator::TileId &tile : TilesWithRing(zoom_, x0, y0, x1, y1)) {
        TileState state = TileState::kUnknown;
        if (!tiles_->Find(tile, &state, false) && state != TileState::kQueued)
            wanted.push_back(tile);
    }
    fetcher_->Want(wanted);
}

// The width of the whole world in screen pixels. Drawing and hit tests all take their scale from
// here; at draw scale 2 the same zoom shows each tile twice as wide.
double TrackingView::WorldPixels() const
{
    return mercator::WorldPixels(zoom_) * Scale();
}

// World coordinates run from 0 to 1, and centre_ lies at the middle of the view. With a world of
// 1024 pixels and a view 800 wide, a point 0.01 to the right of the centre lands at 0.01 * 1024 +
// 400 = 410.24, so at pixel 410.
POINT TrackingView::ScreenOf(int32_t latitude, int32_t longitude) const
{
    const mercator::WorldPoint p = mercator::ProjectRad8(latitude, longitude);
    const double world = WorldPixels();
    return {static_cast<LONG>(std::lround((p.x - centre_.x) * world + width / 2.0)),
            static_cast<LONG>(std::lround((p.y - centre_.y) * world + height / 2.0))};
}

// The reverse of ScreenOf. A pixel beyond the world's square gives the nearest point on its edge,
// so callers get a place that can be turned into coordinates.
mercator::WorldPoint TrackingView::WorldAt(POINT pixel) const
{
    const double world = WorldPixels();
    return {std::clamp(centre_.x + (pixel.x - width / 2.0) / world, 0.0, 1.0),
            std::clamp(centre_.y + (pixel.y - height / 2.0) / world, 0.0, 1.0)};
}

// The centre stops at the world's edges and does not wrap round from one side to the other.
void TrackingView::SetCentre(const mercator::WorldPoint &centre)
{
    centre_ = {std::clamp(centre.x, 0.0, 1.0), std::clamp(centre.y, 0.0, 1.0)};
    InvalidateAll();
}

// The place under `about` has to be read before zoom_ changes, as WorldAt uses the current zoom.
// One step in with the pointer 100 pixels right of the middle moves the centre 50 old pixels to
// the right, which puts that place 100 pixels from the middle again. A zoom already at its limit
// returns without a repaint.
void TrackingView::SetZoom(int zoom, POINT about)
{
    zoom = mercator::ClampZoom(zoom);
    if (zoom == zoom_)
        return;
    // The place under `about` stays where it is (unless the view follows the position).
    const mercator::WorldPoint fixed = WorldAt(about);
    zoom_ = zoom;
    if (!follow_) {
        const double world = WorldPixels();
        centre_.x = fixed.x - (about.x - width / 2.0) / world;
        centre_.y = fixed.y - (about.y - height / 2.0) / world;
    }
    // Called in the follow case too, where the centre has not moved, for the repaint it brings.
    SetCentre(centre_);
}

// Both coordinates zero mean that there is no position yet, a convention used throughout this
// view. The map then stays where it is and OnFix centres it once a position comes.
void TrackingView::SetFollow(bool follow)
{
    follow_ = follow;
    const GpsFix &fix = GpsSnapshot();
    if (follow_ && (fix.smoothedLatitude != 0 || fix.smoothedLongitude != 0))
        centre_ = mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude);
    InvalidateAll();
}

// Takes how far the picture moves, so the centre goes the other way: with a world of 1000 pixels,
// a drag of 50 to the right lowers centre_.x by 0.05. It also ends following, otherwise the next
// fix would pull the map back.
void TrackingView::PanBy(double dx, double dy)
{
    follow_ = false;
    const double world = WorldPixels();
    SetCentre({centre_.x - dx / world, centre_.y - dy / world});
}

// While the view is inactive only the generation goes up, because the window then shows something
// else; the next Draw sees the difference. The background is not erased, since Draw covers the
// whole area itself and erasing would flicker.
void TrackingView::InvalidateAll()
{
    ++generation_;
    if (hostWindow && IsViewActive(this))
        InvalidateRect(hostWindow, nullptr, FALSE);
}

// The part of the screen that DrawPosition touches, empty when there is no position or nothing of
// it is in view. At scale 1 the arrow's wing tips lie 12 * sqrt(0.7² + 0.8²), about 12.8 pixels,
// from its middle, so a radius of 14 holds them and the outline at any course. The 3 pixels round
// the destination line make room for its pen. Enlarging the arrow or its pens means enlarging
// these too.
RECT TrackingView::PositionExtent() const
{
    const GpsFix &fix = GpsSnapshot();
    if (fix.smoothedLatitude == 0 && fix.smoothedLongitude == 0)
        return {0, 0, 0, 0};
    const POINT at = ScreenOf(fix.smoothedLatitude, fix.smoothedLongitude);
    const int r = 14 * Scale();
    RECT extent = {at.x - r, at.y - r, at.x + r + 1, at.y + r + 1};
    const GuidanceState &g = GetGuidanceState();
    if ((GetAppState().viewFlags & opt::kViewDestinationGuide) &&
        (g.destination.latitude != 0 || g.destination.longitude != 0)) {
        const POINT to = ScreenOf(g.destination.latitude, g.destination.longitude);
        const int pad = 3 * Scale();
        RECT line = {std::min(at.x, to.x) - pad, std::min(at.y, to.y) - pad, std::max(at.x, to.x) + pad,
                     std::max(at.y, to.y) + pad};
        UnionRect(&extent, &extent, &line);
    }
    RECT client = {0, 0, width, height};
    IntersectRect(&extent, &extent, &client);
    return extent;
}

// Chooses the cheapest repaint that is enough: a moved centre or new content needs a new base, a
// changed arrow only its own rectangles, and an unchanged state nothing.
void TrackingView::OnFix()
{
    const GpsFix &fix = GpsSnapshot();
    const bool known = fix.smoothedLatitude != 0 || fix.smoothedLongitude != 0;
    if (follow_ && known) {
        // The map moves once the position is a whole pixel off the middle; until then only
        // the arrow does, which costs a fraction of a full repaint at walking speed.
        const mercator::WorldPoint here = mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude);
        const double world = WorldPixels();
        // This comes before the test for an active view, so the centre follows the position while
        // the map is hidden as well.
        if (std::abs(here.x - centre_.x) * world >= 1.0 || std::abs(here.y - centre_.y) * world >= 1.0) {
            SetCentre(here);
            return;
        }
    }
    if (!hostWindow || !IsViewActive(this))
        return;
    if (content_.Refresh(fix)) {
        InvalidateAll();
        return;
    }
    // Only the arrow and the destination line, and only when they changed: where they were and
    // where they are now. (The view area asks for a fix after each paint; an unchanged one
    // must not paint again.)
    int64_t state[7];
    PositionState(state);
    if (std::equal(state, state + 7, drawnState_))
        return;
    const RECT now = PositionExtent();
    // The old place has to be painted too, or the earlier arrow would stay on the screen.
    if (!IsRectEmpty(&drawnPosition_))
        InvalidateRect(hostWindow, &drawnPosition_, FALSE);
    if (!IsRectEmpty(&now))
        InvalidateRect(hostWindow, &now, FALSE);
}

// Without the raised generation, a repaint asked for through the base class would only copy the
// kept map again.
void TrackingView::Invalidate(int erase)
{
    ++generation_;
    View::Invalidate(erase);
}

// Composes the picture off screen and copies it in one go, so the map and the arrow never appear
// separately. base_ keeps the map without the arrow; frame_ takes the part to be painted from it,
// gets the arrow on top and goes to the window. Nothing is painted when there is no DC, no area or
// no buffer.
void TrackingView::Draw(const RECT &paintRect, HWND window)
{
    (void)window;
    ShowHint();
    if (!dc || width <= 0 || height <= 0)
        return;
    HDC base = base_.Prepare(dc, width, height);
    HDC frame = frame_.Prepare(dc, width, height);
    if (!base || !frame)
        return;
    RECT part = paintRect;
    RECT client = {0, 0, width, height};
    // A paint rectangle that misses the view is taken as a request for all of it.
    if (!IntersectRect(&part, &part, &client))
        part = client;
    // A fix that moves only the arrow draws the arrow again over the kept map.
    const int unit = CurrentCoordTextSettings().distanceUnit;
    // The content check stands first because || stops at the first true operand; in this place it
    // runs at each paint.
    const bool stale = content_.Refresh(GpsSnapshot()) || generation_ != baseGeneration_ || unit != baseUnit_ ||
                       base_.width != width || base_.height != height;
    if (stale) {
        DrawBase(base, width, height);
        // Taken after DrawBase, which may itself raise generation_ by way of RefreshTileFolders. A
        // number taken before would make the next paint draw the base once more.
        baseGeneration_ = generation_;
        baseUnit_ = unit;
    }
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    BitBlt(frame, part.left, part.top, pw, ph, base, part.left, part.top, SRCCOPY);
    // Keeps the arrow and the line inside the part that was just renewed from the base.
    // SelectClipRgn works with a copy of the region, so the handle remains ours to delete.
    HRGN clip = CreateRectRgnIndirect(&part);
    SelectClipRgn(frame, clip);
    DrawPosition(frame, width, height);
    SelectClipRgn(frame, nullptr);
    DeleteObject(clip);
    BitBlt(dc, part.left, part.top, pw, ph, frame, part.left, part.top, SRCCOPY);
}

// Returns the existing DC while the size stays the same, with its picture intact; this is what
// lets Draw keep the base between paints. Another size throws the old bitmap away. On failure
// everything is released and null comes back, so the next call tries again.
HDC TrackingView::DibBuffer::Prepare(HDC reference, int w, int h)
{
    if (dc && width == w && height == h)
        return dc;
    Release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // A negative height makes the first row in memory the top one.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // When only the DC fails, the bitmap exists already, and the Release below deletes it.
    dc = bitmap ? CreateCompatibleDC(reference) : nullptr;
    if (!dc) {
        Release();
        return nullptr;
    }
    old = SelectObject(dc, bitmap);
    width = w;
    height = h;
    return dc;
}

// The bitmap must leave the DC before either is deleted. The handles are cleared afterwards, so a
// second call does nothing.
void TrackingView::DibBuffer::Release()
{
    if (dc) {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    old = nullptr;
    width = height = 0;
}

// Draws the complete map straight into the given DC, without the kept buffers, and records how
// long it took. DrawPosition places the arrow by the view's own width and height, so w and h have
// to agree with them.
void TrackingView::DrawMap(HDC target, int w, int h)
{
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    DrawBase(target, w, h);
    DrawPosition(target, w, h);
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    lastDrawMicroseconds = double(end.QuadPart - start.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// Paints from the bottom up: sea, world map, tiles, tracks, waypoints, overlays. A later layer
// covers an earlier one, so the order of the calls is the stacking order. SaveDC and RestoreDC
// bring back the text colour and modes that the layers change.
void TrackingView::DrawBase(HDC target, int w, int h)
{
    LARGE_INTEGER start, frequency;
    QueryPerformanceCounter(&start);
    content_.Refresh(GpsSnapshot());
    // The Options or the Manager changed where tiles are looked for.
    if (TileFolderKey() != folderKey_)
        RefreshTileFolders();
    const int saved = SaveDC(target);
    SetBkMode(target, TRANSPARENT);
    RECT all = {0, 0, w, h};
    HBRUSH sea = CreateSolidBrush(kSea);
    FillRect(target, &all, sea);
    DeleteObject(sea);
    QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER mark = start;
    // Stores the time since the previous lap and starts the next one. When the tiles are drawn
    // twice, the second lap(0) overwrites the first, and layer 0 then holds the second pass only.
    auto lap = [&](int layer) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        layerMicroseconds[layer] = double(now.QuadPart - mark.QuadPart) * 1e6 / double(frequency.QuadPart);
        mark = now;
    };
    // The world map covers tiles already drawn, hence the second pass. A view full of tiles skips
    // both and pays for one pass only.
    if (!DrawTiles(target, w, h)) {
        lap(0);
        // Somewhere no tile covers the view: the world map first, then the tiles over it.
        DrawWorldMap(target, w, h);
        lap(1);
        DrawTiles(target, w, h);
    } else {
        layerMicroseconds[1] = 0;
    }
    lap(0);
    DrawTracks(target, w, h);
    lap(2);
    DrawWaypoints(target, w, h);
    lap(3);
    DrawOverlays(target, w, h);
    lap(4);
    RestoreDC(target, saved);
}

void TrackingView::DrawWorldMap(HDC target, int w, int h)
{
    const worldmap::WorldLevel *level = worldmap::LevelForZoom(world_, zoom_);
    if (!level)
        return;
    const double world = WorldPixels();
    // Pixels per world unit; ox and oy are the view's top left corner in world pixels. A shape's
    // point becomes a screen pixel by x * k - ox, and dividing by k goes the other way.
    const double k = world / mercator::kWorldUnits;
    const double ox = centre_.x * world - w / 2.0;
    const double oy = centre_.y * world - h / 2.0;
    // Shapes are cut 8 pixels outside the view, so the ends of cut border lines do not show.
    // Cutting also keeps huge coordinates at high zoom away from GDI.
    const int margin = 8;
    const mapclip::Rect view{-double(margin), -double(margin), double(w + margin), double(h + margin)};
    // The view in world units, to pass over shapes that lie elsewhere.
    const double ux0 = (ox - margin) / k, uy0 = (oy - margin) / k;
    const double ux1 = (ox + w + margin) / k, uy1 = (oy + h + margin) / k;
    std::vector<POINT> points;
    std::vector<INT> counts;
    std::vector<mapclip::Point> ring;
    HBRUSH land = CreateSolidBrush(kLand);
    HGDIOBJ oldBrush = SelectObject(target, land);
    HGDIOBJ oldPen = SelectObject(target, GetStockObject(NULL_PEN));
    // With this mode, and all rings of a shape given in one PolyPolygon call, a ring inside
    // another stays unfilled and shows the sea. Drawn one by one, inner rings would be filled with
    // land.
    SetPolyFillMode(target, ALTERNATE);
    for (const worldmap::WorldShape &shape : level->shapes) {
        if (shape.kind != worldmap::kLand || shape.maxX < ux0 || shape.minX > ux1 || shape.maxY < uy0 ||
            shape.minY > uy1)
            continue;
        points.clear();
        counts.clear();
        for (uint32_t r = shape.firstRing; r < shape.firstRing + shape.ringCount; ++r) {
            ring.clear();
            // A ring ends where the next one starts, so ringStarts needs one entry more than there
            // are rings.
            for (uint32_t i = level->ringStarts[r]; i < level->ringStarts[r + 1]; ++i)
                ring.push_back({level->points[i].x * k - ox, level->points[i].y * k - oy});
            const std::vector<mapclip::Point> cut = mapclip::ClipRing(ring, view);
            // Fewer than three points enclose no area: the ring lies outside the view or has
            // shrunk to a line.
            if (cut.size() < 3)
                continue;
            for (const mapclip::Point &p : cut)
                points.push_back({static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))});
            counts.push_back(static_cast<INT>(cut.size()));
        }
        if (!counts.empty())
            PolyPolygon(target, points.data(), counts.data(), static_cast<int>(counts.size()));
    }
    // The land brush has to leave the DC before it is deleted. The stock pen stays selected until
    // the border pen takes its place; stock objects need no deleting.
    SelectObject(target, oldBrush);
    DeleteObject(land);
    HPEN border = CreatePen(PS_SOLID, Scale(), kBorder);
    SelectObject(target, border);
    for (const worldmap::WorldShape &shape : level->shapes) {
        if (shape.kind != worldmap::kBorder || shape.maxX < ux0 || shape.minX > ux1 || shape.maxY < uy0 ||
            shape.minY > uy1)
            continue;
        const uint32_t begin = level->ringStarts[shape.firstRing], end = level->ringStarts[shape.firstRing + 1];
        // Each segment is clipped and drawn by itself, and the last point is not joined to the
        // first, so a border stays an open line.
        for (uint32_t i = begin + 1; i < end; ++i) {
            mapclip::Point a{level->points[i - 1].x * k - ox, level->points[i - 1].y * k - oy};
            mapclip::Point b{level->points[i].x * k - ox, level->points[i].y * k - oy};
            if (!mapclip::ClipSegment(a, b, view))
                continue;
            MoveToEx(target, static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), nullptr);
            LineTo(target, static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)));
        }
    }
    SelectObject(target, oldPen);
    DeleteObject(border);
}

// Returns true only when each tile place in the view got a picture and the view does not reach
// beyond the world; DrawBase otherwise puts the world map underneath. A lower tile scaled up
// counts as a picture.
bool TrackingView::DrawTiles(HDC target, int w, int h)
{
    if (tiles_->Folders().empty())
        return false;
    tiles_->BeginFrame();
    const int s = Scale();
    const double world = WorldPixels();
    const double ox = centre_.x * world - w / 2.0;
    const double oy = centre_.y * world - h / 2.0;
    const double tilePixels = double(mercator::kTileSize) * s;
    const int n = 1 << zoom_;
    // The first and last tile columns and rows in view, limited to those that exist. With tiles of
    // 256 pixels, ox at 700 and a view 800 wide, the columns run from 700 / 256 = 2 to 1499 / 256
    // = 5. The -1 below keeps out a tile that would start just past the last pixel.
    const int x0 = std::max(0, static_cast<int>(std::floor(ox / tilePixels)));
    const int y0 = std::max(0, static_cast<int>(std::floor(oy / tilePixels)));
    const int x1 = std::min(n - 1, static_cast<int>(std::floor((ox + w - 1) / tilePixels)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((oy + h - 1) / tilePixels)));
    HDC source = CreateCompatibleDC(target);
    SetStretchBltMode(target, COLORONCOLOR);
    bool covered = true;
    // Beyond the world's square lies sea, not a missing tile.
    if (ox < 0 || oy < 0 || ox + w > world || oy + h > world)
        covered = false;
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            const int left = static_cast<int>(std::lround(tx * tilePixels - ox));
            const int top = static_cast<int>(std::lround(ty * tilePixels - oy));
            // The size is the distance between two rounded edges, so neighbours meet without gap
            // or overlap. With ox at 0.5 and tiles of 256, the first one runs from -1 to 256 and
            // is 257 wide, and the next begins at 256.
            const int size = static_cast<int>(std::lround((tx + 1) * tilePixels - ox)) - left;
            bool drawn = false;
            bool askParent = true;
            // Starts with the tile itself and goes down a level at a time until something can be
            // drawn. While the tile is still loading, lower levels are tried without being asked
            // for, so one already at hand fills the place meanwhile.
            for (int d = 0; d <= kFallbackLevels && d <= zoom_ && !drawn; ++d) {
                const mercator::TileId tile{zoom_ - d, tx >> d, ty >> d};
                TileState state = TileState::kUnknown;
                std::shared_ptr<const DecodedTile> found = tiles_->Find(tile, &state, askParent);
                if (found) {
                    // The part of the lower tile that this one covers, scaled up.
                    const int parts = 1 << d;
                    // For column 5 two levels down, the lower tile is 5 >> 2 = 1 and is divided
                    // into 4 parts each way. With 256 pixels a part is 64 wide, and column 5 - 4 =
                    // 1 starts at pixel 64.
                    const int pw = found->width / parts, ph = found->height / parts;
                    const int sx = (tx - (tile.x << d)) * pw, sy = (ty - (tile.y << d)) * ph;
                    HGDIOBJ old = SelectObject(source, found->bitmap);
                    StretchBlt(target, left, top, size, size, source, sx, sy, std::max(pw, 1), std::max(ph, 1),
                               SRCCOPY);
                    // The tile's bitmap leaves the DC at once: `found` may hold the last reference
                    // to it, and a bitmap can be selected into only one DC at a time.
                    SelectObject(source, old);
                    drawn = true;
                }
                // A lower level is asked for only once this one is known to be missing.
                askParent = state == TileState::kMissing;
            }
            if (!drawn)
                covered = false;
        }
    DeleteDC(source);
    // Comes after the drawing, when the Find calls above have settled the state of the visible
    // tiles for this frame.
    WantServerTiles(x0, y0, x1, y1);
    return covered;
}

// Joins the visible segments of each track into runs and draws every run with one Polyline call.
// The open track comes last, so it lies over the others, and it is drawn one and a half times as
// wide.
void TrackingView::DrawTracks(HDC target, int w, int h)
{
    const double world = WorldPixels();
    const double k = world / mercator::kWorldUnits;
    const double ox = centre_.x * world - w / 2.0;
    const double oy = centre_.y * world - h / 2.0;
    const int s = Scale();
    const mapclip::Rect view{-8.0, -8.0, w + 8.0, h + 8.0};
    std::vector<POINT> run;
    auto drawTrack = [&](const MapTrack &track, int penWidth) {
        if (track.shape.Empty())
            return;
        const mapgeo::TrackShape::Lines &lines = track.shape.ForZoom(zoom_, s);
        // Wide GDI pens are slow (each segment becomes a polygon): a wide line is drawn as
        // thin ones side by side, one pixel apart along the diagonal.
        HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(track.colour & 0xFFFFFF));
        HGDIOBJ old = SelectObject(target, pen);
        // Draws the collected run and empties it. Each further pass shifts the points themselves
        // by one pixel, which does no harm because the run is cleared afterwards. A run of one
        // point has no line to draw.
        auto flush = [&] {
            if (run.size() >= 2) {
                for (int pass = 0; pass < penWidth; ++pass) {
                    if (pass > 0)
                        for (POINT &p : run) {
                            ++p.x;
                            ++p.y;
                        }
                    Polyline(target, run.data(), static_cast<int>(run.size()));
                }
            }
            run.clear();
        };
        for (size_t seg = 0; seg + 1 < lines.segmentStarts.size(); ++seg) {
            const uint32_t begin = lines.segmentStarts[seg], end = lines.segmentStarts[seg + 1];
            for (uint32_t i = begin + 1; i < end; ++i) {
                mapclip::Point a{lines.points[i - 1].x * k - ox, lines.points[i - 1].y * k - oy};
                mapclip::Point b{lines.points[i].x * k - ox, lines.points[i].y * k - oy};
                // ClipSegment changes both ends in place. The original end is kept so that the
                // test below can tell whether the segment was cut there.
                const mapclip::Point bWas = b;
                if (!mapclip::ClipSegment(a, b, view)) {
                    flush();
                    continue;
                }
                const POINT pa = {static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y))};
                const POINT pb = {static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))};
                // A start that differs from the end of the run means that the track has just come
                // into view, or is beginning. A new run then starts, otherwise a line would be
                // drawn across the gap.
                if (run.empty() || run.back().x != pa.x || run.back().y != pa.y) {
                    flush();
                    run.push_back(pa);
                }
                run.push_back(pb);
                if (b.x != bWas.x || b.y != bWas.y)
                    flush();  // left the view
            }
            flush();
        }
        SelectObject(target, old);
        DeleteObject(pen);
    };
    for (const auto &track : content_.tracks)
        drawTrack(*track, 2 * s);
    drawTrack(content_.openTrack, 3 * s);
}

// Returns the scaled symbol for an entry, made once for each symbol name and then kept. An unknown
// symbol is stored under its own name with the built-in picture, so it is not searched for again.
// When there is no picture at all, the stamp is kept with empty pixels; callers test for that and
// draw a ring.
const TrackingView::Stamp *TrackingView::StampOf(const RoadbookEntry &entry)
{
    const std::string name = entry.symbolName ? *entry.symbolName : std::string(kBuiltInSymbolName);
    auto found = stamps_.find(name);
    if (found != stamps_.end())
        return found->second.get();
    auto stamp = std::make_unique<Stamp>();
    const PoiSymbol *symbol = FindSymbol(name);
    if (!symbol || !symbol->bitmap)
        symbol = FindSymbol(kBuiltInSymbolName);
    if (symbol && symbol->bitmap) {
        BITMAP info{};
        GetObjectW(static_cast<HBITMAP>(symbol->bitmap), sizeof(info), &info);
        const int size = kSymbolSize * Scale();
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        stamp->colour = CreateCompatibleBitmap(screen, size, size);
        stamp->mask = CreateBitmap(size, size, 1, 1, nullptr);
        // The colours with the key left black...
        HGDIOBJ old = SelectObject(memory, stamp->colour);
        RECT all = {0, 0, size, size};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        StretchWithKeyColour(memory, static_cast<HBITMAP>(symbol->bitmap), RGB(192, 192, 192), all);
        // ...and the mask: white where the key colour was, black where the symbol is.
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ oldSource = SelectObject(source, symbol->bitmap);
        SelectObject(memory, stamp->mask);
        // When a colour bitmap is copied to a one-bit one, GDI makes those pixels white that equal
        // the source DC's background colour and the rest black. Setting that to the key colour
        // yields the mask.
        SetBkColor(source, RGB(192, 192, 192));
        SetStretchBltMode(memory, COLORONCOLOR);
        StretchBlt(memory, 0, 0, size, size, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(source, oldSource);
        DeleteDC(source);
        // Both bitmaps must be out of the DC before GetDIBits reads them below, since it does not
        // accept a bitmap that is selected.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        stamp->size = size;
        std::vector<uint32_t> colours(static_cast<size_t>(size) * size), mask(colours.size());
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = size;
        bi.bmiHeader.biHeight = -size;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        HDC probe = GetDC(nullptr);
        // Both pictures must be read in full. If either fails, the pixels stay empty and the
        // waypoint appears as a ring.
        if (GetDIBits(probe, stamp->colour, 0, size, colours.data(), &bi, DIB_RGB_COLORS) == size &&
            GetDIBits(probe, stamp->mask, 0, size, mask.data(), &bi, DIB_RGB_COLORS) == size) {
            stamp->pixels.resize(colours.size());
            // The top byte is set to 0xFF so that a black pixel of the symbol, 0xFF000000, differs
            // from 0, which means that nothing is there.
            for (size_t i = 0; i < colours.size(); ++i)
                stamp->pixels[i] = (mask[i] & 0xFFFFFF) ? 0 : (colours[i] | 0xFF000000u);
        }
        ReleaseDC(nullptr, probe);
        // A negative hotspot stands for the middle of the bitmap. It is scaled like the picture:
        // pixel 16 of a bitmap 32 wide becomes 16 * 24 / 32 = 12 at size 24.
        const int hx = symbol->hotspotX >= 0 ? symbol->hotspotX : info.bmWidth / 2;
        const int hy = symbol->hotspotY >= 0 ? symbol->hotspotY : info.bmHeight / 2;
        stamp->hotspot = {info.bmWidth > 0 ? hx * size / info.bmWidth : 0, info.bmHeight > 0 ? hy * size / info.bmHeight : 0};
    }
    return stamps_.emplace(name, std::move(stamp)).first->second.get();
}

namespace {

// The 32-bit pixels of the bitmap selected into a DC, when it is a top-down or bottom-up DIB
// section of that size; null otherwise.
uint32_t *DibPixels(HDC target, int w, int h, int &stride)
{
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so its return value tells such a
    // bitmap from others. The stride is handed out in pixels, not bytes.
    DIBSECTION dib{};
    HGDIOBJ bitmap = GetCurrentObject(target, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits ||
        dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmWidth < w || std::abs(dib.dsBmih.biHeight) < h)
        return nullptr;
    auto *bits = static_cast<uint32_t *>(dib.dsBm.bmBits);
    stride = dib.dsBm.bmWidthBytes / 4;
    // Which way the rows run is not told alike everywhere: ask the first pixel in memory.
    const COLORREF kept = GetPixel(target, 0, 0);
    // Writes a test colour to the top left pixel and looks whether it turns up first in memory.
    // GDI may hold calls back, so it is flushed before the memory is read, and again after the old
    // colour is put back.
    SetPixelV(target, 0, 0, RGB(1, 2, 3));
    GdiFlush();
    const bool topDown = (bits[0] & 0xFFFFFF) == 0x010203;
    SetPixelV(target, 0, 0, kept);
    GdiFlush();
    if (!topDown) {  // bottom-up: row 0 is the last one in memory
        // With the last row as start and a negative stride, callers reach row y by bits + y *
        // stride in both cases. For 100 rows of 640 pixels, row 0 is at 99 * 640 and row 1 at 98 *
        // 640.
        bits += static_cast<size_t>(std::abs(dib.dsBmih.biHeight) - 1) * stride;
        stride = -stride;
    }
    return bits;
}

}  // namespace

// Finds the waypoints near the view in the index, then draws rings, symbols, found badges and,
// when zoomed in far enough, names. Each kind is finished for all waypoints before the next
// starts, so a symbol does not cover a neighbour's name.
void TrackingView::DrawWaypoints(HDC target, int w, int h)
{
    if (content_.waypoints.empty())
        return;
    const int s = Scale();
    const double world = WorldPixels();
    const double k = mercator::kWorldUnits / world;  // units per pixel
    const double ox = centre_.x * world - w / 2.0;
    const double oy = centre_.y * world - h / 2.0;
    // The search goes one symbol size beyond the view, because a waypoint just outside can still
    // have part of its symbol inside.
    const int reach = kSymbolSize * s;
    mapgeo::UnitRect r;
    r.left = static_cast<int64_t>((ox - reach) * k);
    r.top = static_cast<int64_t>((oy - reach) * k);
    r.right = static_cast<int64_t>((ox + w + reach) * k);
    r.bottom = static_cast<int64_t>((oy + h + reach) * k);
    struct Shown {
        int x, y;
        const MapWaypoint *wp;
        const Stamp *stamp;
    };
    std::vector<Shown> shown;
    content_.index.Query(r, [&](uint32_t value, const mapgeo::MapPoint &at) {
        const MapWaypoint &wp = content_.waypoints[value];
        shown.push_back({static_cast<int>(std::lround(at.x / k - ox)), static_cast<int>(std::lround(at.y / k - oy)), &wp,
                         StampOf(*wp.entry)});
    });
    // The selected list's waypoints last, so they lie on top.
    std::stable_partition(shown.begin(), shown.end(), [](const Shown &a) { return !a.wp->selectedList; });
    HPEN halo = CreatePen(PS_SOLID, 3 * s, kHalo);
    HGDIOBJ oldPen = SelectObject(target, halo);
    HGDIOBJ oldBrush = SelectObject(target, GetStockObject(NULL_BRUSH));
    // Waypoints without a usable symbol get a small ring whichever list they belong to. With a
    // symbol, only those of the selected list get a ring, drawn round it before the symbol goes on
    // top.
    for (const Shown &p : shown) {
        if (!p.stamp || p.stamp->pixels.empty()) {
            Ellipse(target, p.x - 3 * s, p.y - 3 * s, p.x + 3 * s, p.y + 3 * s);
        } else if (p.wp->selectedList) {
            const int left = p.x - p.stamp->hotspot.x, top = p.y - p.stamp->hotspot.y;
            Ellipse(target, left - 2 * s, top - 2 * s, left + p.stamp->size + 2 * s, top + p.stamp->size + 2 * s);
        }
    }
    SelectObject(target, oldBrush);
    SelectObject(target, oldPen);
    DeleteObject(halo);
    int stride = 0;
    // The rings must have reached the bitmap before its memory is written directly, or a ring
    // drawn late could cover a symbol.
    GdiFlush();
    uint32_t *bits = DibPixels(target, w, h, stride);
    HDC stampDc = bits ? nullptr : CreateCompatibleDC(target);
    for (const Shown &p : shown) {
        const Stamp *stamp = p.stamp;
        if (!stamp || stamp->pixels.empty())
            continue;
        const int left = p.x - stamp->hotspot.x, top = p.y - stamp->hotspot.y;
        // The way for a target whose pixels cannot be reached: AND with the mask blackens the
        // symbol's shape and leaves the rest, then OR puts the colours into the black.
        if (!bits) {
            HGDIOBJ old = SelectObject(stampDc, stamp->mask);
            BitBlt(target, left, top, stamp->size, stamp->size, stampDc, 0, 0, SRCAND);
            SelectObject(stampDc, stamp->colour);
            BitBlt(target, left, top, stamp->size, stamp->size, stampDc, 0, 0, SRCPAINT);
            SelectObject(stampDc, old);
            continue;
        }
        // Limits the copy to the target's area, as nothing else guards these direct writes. A
        // symbol starting at -5 is copied from its column 5 on; one wholly outside gives an empty
        // range.
        const int x0 = std::max(0, -left), x1 = std::min(stamp->size, w - left);
        const int y0 = std::max(0, -top), y1 = std::min(stamp->size, h - top);
        for (int y = y0; y < y1; ++y) {
            const uint32_t *from = stamp->pixels.data() + static_cast<size_t>(y) * stamp->size;
            // The row offset is calculated with a sign, since the stride is negative for a
            // bottom-up bitmap.
            uint32_t *to = bits + static_cast<ptrdiff_t>(top + y) * stride + left;
            for (int x = x0; x < x1; ++x)
                if (from[x])
                    to[x] = from[x] & 0xFFFFFF;
        }
    }
    if (stampDc)
        DeleteDC(stampDc);
    // Caches logged as found carry a green badge at their symbol's top right.
    const std::set<std::wstring> &found = FoundCaches();
    if (!found.empty()) {
        HBRUSH green = CreateSolidBrush(kFoundBadge);
        HGDIOBJ oldFill = SelectObject(target, green);
        HGDIOBJ oldLine = SelectObject(target, GetStockObject(NULL_PEN));
        for (const Shown &p : shown) {
            if (!p.wp->entry->name || !IsFoundCache(found, *p.wp->entry->name))
                continue;
            const bool stamped = p.stamp && !p.stamp->pixels.empty();
            const int right = stamped ? p.x - p.stamp->hotspot.x + p.stamp->size : p.x + 3 * s;
            const int top = stamped ? p.y - p.stamp->hotspot.y : p.y - 3 * s;
            // At scale 1 the badge is 8 pixels across and reaches 2 beyond the symbol's top and
            // right edges.
            Ellipse(target, right - 6 * s, top - 2 * s, right + 2 * s, top + 6 * s);
        }
        SelectObject(target, oldLine);
        SelectObject(target, oldFill);
        DeleteObject(green);
    }
    if (zoom_ < kNamesFromZoom)
        return;
    HFONT font = CreateFontW(-11 * s, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(target, font);
    SetTextColor(target, RGB(0, 0, 0));
    for (const Shown &p : shown) {
        if (!p.wp->entry->name)
            continue;
        // Without a symbol the name stands beside the ring, which is 6 * s wide.
        const int size = p.stamp && !p.stamp->pixels.empty() ? p.stamp->size : 6 * s;
        const int left = p.x - (p.stamp ? p.stamp->hotspot.x : 3 * s), top = p.y - (p.stamp ? p.stamp->hotspot.y : 3 * s);
        const std::wstring &name = *p.wp->entry->name;
        // Long names are cut to 40 characters.
        TextOutW(target, left + size + 2 * s, top, name.c_str(), static_cast<int>(std::min<size_t>(name.size(), 40)));
    }
    SelectObject(target, oldFont);
    DeleteObject(font);
}

// Gathers the values that decide how the arrow and the line look on an unmoved map. OnFix compares
// them with those last drawn, so anything new that DrawPosition depends on has to be added here,
// and the length of 7 changed wherever it appears. Centre and zoom are left out because changing
// them repaints the whole map.
void TrackingView::PositionState(int64_t (&state)[7]) const
{
    const GpsFix &fix = GpsSnapshot();
    const GuidanceState &g = GetGuidanceState();
    const int64_t now[7] = {fix.smoothedLatitude, fix.smoothedLongitude, fix.position.course, TrackFixUsable(fix),
                            g.destination.latitude, g.destination.longitude,
                            (GetAppState().viewFlags & opt::kViewDestinationGuide) != 0};
    std::copy(now, now + 7, state);
}

void TrackingView::DrawPosition(HDC target, int w, int h)
{
    (void)w;
    (void)h;
    // Recorded before the return below, so that a position that has gone counts as drawn too.
    // OnFix then finds nothing changed and does not ask for another paint.
    drawnPosition_ = PositionExtent();
    PositionState(drawnState_);
    const GpsFix &fix = GpsSnapshot();
    if (fix.smoothedLatitude == 0 && fix.smoothedLongitude == 0)
        return;
    const int s = Scale();
    const POINT at = ScreenOf(fix.smoothedLatitude, fix.smoothedLongitude);
    const GuidanceState &g = GetGuidanceState();
    if ((GetAppState().viewFlags & opt::kViewDestinationGuide) &&
        (g.destination.latitude != 0 || g.destination.longitude != 0)) {
        const POINT to = ScreenOf(g.destination.latitude, g.destination.longitude);
        mapclip::Point a{double(at.x), double(at.y)}, b{double(to.x), double(to.y)};
        // The line is cut a little outside the view, as the destination may be so far away that
        // its pixel coordinates become very large.
        if (mapclip::ClipSegment(a, b, {-16.0, -16.0, w + 16.0, h + 16.0})) {
            Gdi pen(target, CreatePen(PS_SOLID, 2 * s, kDestination));
            MoveToEx(target, static_cast<int>(a.x), static_cast<int>(a.y), nullptr);
            LineTo(target, static_cast<int>(b.x), static_cast<int>(b.y));
        }
    }
    const bool usable = TrackFixUsable(fix);
    const COLORREF colour = usable ? kPosition : kNoFix;
    // The course arrow: a point ahead, two wings behind; a round mark without fix.
    const double course = fix.position.course / 1000.0;
    const double r = 12.0 * s;
    auto rotate = [&](double fx, double fy) {
        const double c = std::cos(course), si = std::sin(course);
        return POINT{static_cast<LONG>(std::lround(at.x + fx * c - fy * si)),
                     static_cast<LONG>(std::lround(at.y + fx * si + fy * c))};
    };
    Gdi brush(target, CreateSolidBrush(colour));
    Gdi pen(target, CreatePen(PS_SOLID, s, RGB(255, 255, 255)));
    if (usable) {
        // Tip, right wing, notch, left wing. At scale 1 and course 0 the tip is 12 pixels above
        // the position, the wings are 8.4 to the side and 9.6 below, and the notch is 4.2 below.
        const POINT arrow[4] = {rotate(0, -r), rotate(0.7 * r, 0.8 * r), rotate(0, 0.35 * r), rotate(-0.7 * r, 0.8 * r)};
        Polygon(target, arrow, 4);
    } else {
        const int d = static_cast<int>(r * 0.6);
        Ellipse(target, at.x - d, at.y - d, at.x + d, at.y + d);
    }
}

// These are part of the base, so the arrow passes over them, and a change of distance unit reaches
// the scale bar because Draw compares the unit with baseUnit_.
void TrackingView::DrawOverlays(HDC target, int w, int h)
{
    const int s = Scale();
    HFONT font = CreateFontW(-11 * s, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(target, font);
    SetTextColor(target, RGB(0, 0, 0));
    // The scale bar at the bottom left, in the unit of the Options.
    double lat = 0.0, lon = 0.0;
    mercator::Unproject(centre_, lat, lon);
    // Metres per pixel shrink with latitude in this projection, so the bar is worked out for the
    // centre of the view. Dividing by the draw scale accounts for the enlarged map, where one
    // screen pixel covers less ground.
    const ScaleBar bar = ChooseScaleBar(mercator::MetresPerPixel(lat, zoom_) / s, 120 * s,
                                        CurrentCoordTextSettings().distanceUnit);
    if (bar.pixels > 0) {
        const int x = 8 * s, y = h - 10 * s;
        Gdi pen(target, CreatePen(PS_SOLID, 2 * s, RGB(0, 0, 0)));
        MoveToEx(target, x, y - 5 * s, nullptr);
        LineTo(target, x, y);
        LineTo(target, x + bar.pixels, y);
        // LineTo leaves out its end point. One pixel more makes this tick as high as the left one,
        // which was drawn from its top down.
        LineTo(target, x + bar.pixels, y - 5 * s - 1);
        RECT text = {x + 3 * s, y - 18 * s, x + 200 * s, y - 2 * s};
        DrawTextW(target, bar.label.c_str(), -1, &text, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
    }
    // Tiles wanted from the server but no answer: one line at the top says so.
    if (fetcher_ && fetcher_->Offline()) {
        const std::wstring line = LoadText(IDS_MAP_OFFLINE);
        RECT box = {0, 0, w, 16 * s};
        HBRUSH pale = CreateSolidBrush(RGB(255, 244, 214));
        FillRect(target, &box, pale);
        DeleteObject(pale);
        RECT text = {6 * s, 0, w - 6 * s, 16 * s};
        DrawTextW(target, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // The tile folders' attribution at the bottom right, on a pale box.
    const std::wstring attribution = tiles_->Attribution();
    if (!attribution.empty()) {
        RECT box = {0, 0, w, h};
        // DT_CALCRECT only measures the text and draws nothing. The box made from it is 6 * s
        // wider, half of that on each side.
        DrawTextW(target, attribution.c_str(), -1, &box, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        const int tw = box.right - box.left, th = box.bottom - box.top;
        box = {w - tw - 6 * s, h - th - 2 * s, w, h};
        HBRUSH pale = CreateSolidBrush(RGB(245, 245, 245));
        FillRect(target, &box, pale);
        DeleteObject(pale);
        box.left += 3 * s;
        DrawTextW(target, attribution.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(target, oldFont);
    DeleteObject(font);
}

// Returns the waypoint whose symbol lies under the pixel, or null. Positions and symbol boxes are
// worked out as in DrawWaypoints, so the two have to change together. A later hit replaces an
// earlier one unless the earlier belongs to the selected list and the later does not, which
// follows the drawing order. The result points into content_.waypoints and is meant for use right
// away.
const MapWaypoint *TrackingView::WaypointAt(POINT pixel)
{
    const int s = Scale();
    const double world = WorldPixels();
    const double k = mercator::kWorldUnits / world;
    const double ox = centre_.x * world - width / 2.0;
    const double oy = centre_.y * world - height / 2.0;
    const int reach = kSymbolSize * s;
    mapgeo::UnitRect r;
    // A square round the pixel, one symbol size each way, which catches symbols that reach the
    // pixel from a point beside it.
    r.left = static_cast<int64_t>((ox + pixel.x - reach) * k);
    r.top = static_cast<int64_t>((oy + pixel.y - reach) * k);
    r.right = static_cast<int64_t>((ox + pixel.x + reach) * k);
    r.bottom = static_cast<int64_t>((oy + pixel.y + reach) * k);
    const MapWaypoint *best = nullptr;
    content_.index.Query(r, [&](uint32_t value, const mapgeo::MapPoint &at) {
        const MapWaypoint &wp = content_.waypoints[value];
        const Stamp *stamp = StampOf(*wp.entry);
        const int x = static_cast<int>(std::lround(at.x / k - ox));
        const int y = static_cast<int>(std::lround(at.y / k - oy));
        // A waypoint without a bitmap can still be hit, in a box of 8 * s round its point.
        RECT box = {x - 4 * s, y - 4 * s, x + 4 * s, y + 4 * s};
        if (stamp && stamp->colour)
            box = {x - stamp->hotspot.x, y - stamp->hotspot.y, x - stamp->hotspot.x + stamp->size,
                   y - stamp->hotspot.y + stamp->size};
        // The one drawn last (on top) wins.
        if (PtInRect(&box, pixel) && (!best || wp.selectedList || !best->selectedList))
            best = &wp;
    });
    return best;
}

void TrackingView::ShowMenu(HWND window, POINT at)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const std::wstring destination = LoadText(IDS_MAP_SET_DESTINATION);
    const std::wstring poi = LoadText(IDS_MAP_ADD_POI);
    AppendMenuW(menu, MF_STRING, IDM_MAP_SET_DESTINATION, destination.c_str());
    AppendMenuW(menu, MF_STRING, IDM_MAP_ADD_POI, poi.c_str());
    POINT screen = at;
    ClientToScreen(window, &screen);
    // Both ways give the command chosen, and 0 when the menu was closed without a choice, which
    // matches neither branch below.
    const UINT chosen = MenuChooser() ? MenuChooser()(window, menu, screen)
                                      : static_cast<UINT>(TrackPopupMenu(
                                            menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr));
    DestroyMenu(menu);
    int32_t lat = 0, lon = 0;
    mercator::UnprojectRad8(WorldAt(at), lat, lon);
    if (chosen == IDM_MAP_SET_DESTINATION) {
        // MakePointRecord takes the longitude first, the other way round from the map's own
        // methods.
        TourPointRecord point = MakePointRecord(lon, lat);
        SetDestination(point, true);
        InvalidateAll();
    } else if (chosen == IDM_MAP_ADD_POI) {
        if (PoiAdder())
            PoiAdder()(window, lat, lon);
        // The content is marked stale as well as the picture, so that an added point is read in
        // before the next drawing.
        content_.Invalidate();
        InvalidateAll();
    }
}

// Returns true for messages that are dealt with here, with a result of 0, and false to leave the
// message to the caller. The point taken from lParam has meaning only for the mouse messages.
bool TrackingView::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    result = 0;
    const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case UM_MAPTILES: {
        // Tiles arrived: draw again unless more are on their way within this frame's time.
        MSG pending;
        ++generation_;
        // Looks without taking the message out. While another one waits, the repaint is left to
        // it, so a burst of tiles ends in one repaint.
        if (!PeekMessageW(&pending, window, UM_MAPTILES, UM_MAPTILES, PM_NOREMOVE))
            InvalidateAll();
        return true;
    }
    case WM_MOUSEWHEEL: {
        // Unlike the other mouse messages, the wheel reports screen coordinates.
        POINT client = at;
        ScreenToClient(window, &client);
        // One notch is 120. A delta of 240 gives two levels at once, and a fine wheel's 40 would
        // give 0, so its sign decides on a single level.
        const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        SetZoom(zoom_ + (steps == 0 ? (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1) : steps), client);
        return true;
    }
    case WM_LBUTTONDOWN:
        pressed_ = true;
        dragged_ = false;
        pressAt_ = lastAt_ = at;
        // With the capture, moves and the release still arrive when the pointer leaves the window
        // during a drag.
        SetCapture(window);
        return true;
    case WM_MOUSEMOVE:
        if (!pressed_ || !(wParam & MK_LBUTTON))
            return true;
        if (!dragged_ && (std::abs(at.x - pressAt_.x) > kDragSlop || std::abs(at.y - pressAt_.y) > kDragSlop))
            dragged_ = true;
        // lastAt_ is still the place of the press when the drag begins, so the first step makes up
        // for the slop: pressed at 100, nothing moves at 103, and at 106 the map moves by 6. Once
        // begun, a drag stays one even if the pointer returns to its start.
        if (dragged_) {
            PanBy(at.x - lastAt_.x, at.y - lastAt_.y);
            lastAt_ = at;
        }
        return true;
    case WM_LBUTTONUP:
        // The capture ends before the details open, so that their window can receive the mouse.
        if (GetCapture() == window)
            ReleaseCapture();
        // Without pressed_, a release whose press was given up by Deactivate would count as a
        // click.
        if (pressed_ && !dragged_) {
            if (const MapWaypoint *wp = WaypointAt(at))
                OpenEntryDetails(window, *wp->entry);
        }
        pressed_ = false;
        dragged_ = false;
        return true;
    case WM_RBUTTONUP:
        ShowMenu(window, at);
        return true;
    default:
        return false;
    }
}

// Zooms about the middle of the view and moves by a quarter of it. PanBy takes the movement of the
// picture, so the left arrow passes a positive width: in a view 800 wide the map slides 200 pixels
// right and shows more of what lies to the left. The arrow keys end following, and F brings it
// back.
bool TrackingView::OnKey(WPARAM key)
{
    const POINT middle = {width / 2, height / 2};
    switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_PRIOR:
        SetZoom(zoom_ + 1, middle);
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
    case VK_NEXT:
        SetZoom(zoom_ - 1, middle);
        return true;
    case VK_LEFT:
        PanBy(width / 4.0, 0);
        return true;
    case VK_RIGHT:
        PanBy(-width / 4.0, 0);
        return true;
    case VK_UP:
        PanBy(0, height / 4.0);
        return true;
    case VK_DOWN:
        PanBy(0, -height / 4.0);
        return true;
    case 'F':
        SetFollow(!follow_);
        return true;
    default:
        return false;
    }
}
