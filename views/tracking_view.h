// The Tracking view: a moving map in Web Mercator (zoom 0-19). It draws the world map where
// no tile covers the view, tiles from folders, the tracks and waypoints of the shown lists,
// the open tour's track, the position with its course arrow, the line to the destination and
// a scale bar. The wheel, +/-, PgUp/PgDn zoom; a drag and the arrow keys pan; "F" and the
// View menu switch following the position; a click opens a waypoint's sheet; the right button
// offers "Set Destination" and "Add POI here".
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "maps/projection.h"
#include "maps/tile_fetch.h"
#include "maps/tile_store.h"
#include "maps/world_map.h"
#include "views/map_content.h"
#include "views/view.h"

class SettingsStore;

// The posted message by which decoded tiles reach the view area.
constexpr UINT UM_MAPTILES = WM_APP + 0x280;

// The right-click menu's choice: tests answer it instead of TrackPopupMenu.
using MapMenuChooser = std::function<UINT(HWND owner, HMENU menu, POINT screen)>;
void SetMapMenuChooser(MapMenuChooser chooser);
// What "Add POI here" does with the clicked point (a higher room installs the POI sheet's way).
using MapPoiAdder = std::function<void(HWND owner, int32_t latitude, int32_t longitude)>;
void SetMapPoiAdder(MapPoiAdder adder);

class TrackingView : public View {
public:
    explicit TrackingView(HWND host);
    ~TrackingView() override;

    const wchar_t *GetName() const override { return L"Tracking"; }
    void Activate() override;
    void Deactivate() override;
    void Draw(const RECT &paintRect, HWND window) override;
    void Invalidate(int erase) override;

    // The view area's messages while the map is shown; true when handled.
    bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // Keys of the main window's key table; true when the map took the key.
    bool OnKey(WPARAM key);
    // A new fix: follows the position, else repaints only the arrow and the destination line.
    void OnFix();

    // The map's state. Zoom 0..19; the centre in the world square.
    void SetZoom(int zoom, POINT about);
    void SetCentre(const mercator::WorldPoint &centre);
    void SetFollow(bool follow);
    bool Following() const { return follow_; }
    int Zoom() const { return zoom_; }
    mercator::WorldPoint Centre() const { return centre_; }
    // Where a place lies in the view's client pixels, and back.
    POINT ScreenOf(int32_t latitude, int32_t longitude) const;
    mercator::WorldPoint WorldAt(POINT pixel) const;
    // The waypoint whose symbol lies under the pixel, or null.
    const MapWaypoint *WaypointAt(POINT pixel);

    // The world map (WORLD.MAP beside the program; a damaged file is said once).
    bool LoadWorldMap(const std::wstring &path, bool tell);
    const worldmap::WorldMapData &WorldMap() const { return world_; }
    TileStore &Tiles() { return *tiles_; }
    // The tile server's fetcher, null without a usable address in the Options.
    TileFetcher *Fetcher() { return fetcher_.get(); }
    // The tile folders again: OSMtiles below the search folders and the chosen one.
    void RefreshTileFolders();
    MapContent &Content() { return content_; }

    void LoadState(SettingsStore &store);
    void SaveState(SettingsStore &store) const;

    // Draws the whole map into a DC (the view's Draw and the benchmark).
    void DrawMap(HDC target, int drawWidth, int drawHeight);
    // Time of the last DrawMap in microseconds (the benchmark).
    double lastDrawMicroseconds = 0.0;
    // The same by layer: tiles, world map, tracks, waypoints, position and overlays.
    double layerMicroseconds[5] = {};

private:
    double WorldPixels() const;
    void DrawWorldMap(HDC target, int w, int h);
    bool DrawTiles(HDC target, int w, int h);
    void DrawTracks(HDC target, int w, int h);
    void DrawWaypoints(HDC target, int w, int h);
    void DrawPosition(HDC target, int w, int h);
    void DrawOverlays(HDC target, int w, int h);
    RECT PositionExtent() const;
    void PositionState(int64_t (&state)[7]) const;
    void InvalidateAll();
    void PanBy(double dx, double dy);
    void ShowMenu(HWND window, POINT at);
    struct Stamp;
    const Stamp *StampOf(const RoadbookEntry &entry);

    mercator::WorldPoint centre_;
    int zoom_ = 3;
    bool follow_ = true;
    worldmap::WorldMapData world_;
    std::unique_ptr<TileStore> tiles_;
    std::unique_ptr<TileFetcher> fetcher_;  // after tiles_: it goes first, its notify uses them
    void WantServerTiles(int x0, int y0, int x1, int y1);
    MapContent content_;
    // 32-bit DIB sections, so that waypoints are copied into their pixels: the map without the
    // position (kept while nothing but the position changes) and the frame put together from it.
    struct DibBuffer {
        HDC Prepare(HDC reference, int w, int h);
        void Release();
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ old = nullptr;
        int width = 0, height = 0;
    };
    void DrawBase(HDC target, int w, int h);
    DibBuffer base_;
    DibBuffer frame_;
    uint64_t generation_ = 1;  // counts what makes the map without the position stale
    uint64_t baseGeneration_ = 0;
    int baseUnit_ = -1;
    std::unordered_map<std::string, std::unique_ptr<Stamp>> stamps_;
    std::vector<std::wstring> folderKey_;
    // Dragging.
    bool pressed_ = false;
    HWND hint_ = nullptr;  // how to begin, while no list is selected
    void ShowHint();
    bool dragged_ = false;
    POINT pressAt_ = {0, 0};
    POINT lastAt_ = {0, 0};
    // The position last drawn, so a fix repaints only what it changes.
    RECT drawnPosition_ = {0, 0, 0, 0};
    int64_t drawnState_[7] = {};  // what the last fix's repaint showed of the position
    // What the settings hold, so that an unchanged map writes nothing (and creates no key).
    mutable uint32_t stored_[4] = {0, 0, 0, 0};
    mutable bool storedKnown_ = false;
};
