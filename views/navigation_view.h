// The Roadbook-Navi view: the waypoints of the selected cache list in an owner-data list
// control, one row per entry, following the guidance target.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tours/tour_types.h"
#include "views/roadbook.h"
#include "views/view.h"

class TOURMAP;
class SettingsStore;

constexpr int kRoadbookListId = IDC_ROADBOOK_LIST;

// Column kinds of the descriptors.
enum RoadbookColumnKind {
    kColumnNone = 0,
    kColumnDistanceAlong = 1,
    kColumnDistanceToNext = 2,
    kColumnSymbol = 3,
    kColumnName = 4,
    kColumnHeight = 5,
};

// The text of a cell of `kind` for an entry ("-" when the entry lacks the value; empty for
// kinds without text).
std::wstring RoadbookCellText(const RoadbookEntry &entry, int kind);

// Leaving full-screen mode belongs to the commands' room; it installs how (until then a
// request does nothing).
void SetLeaveFullScreen(std::function<void()> leave);

class NavigationView : public View {
public:
    explicit NavigationView(HWND host);
    ~NavigationView() override;

    const wchar_t *GetName() const override { return L"Navigation View"; }
    void SetPlacement(const RECT &rect) override;
    void Activate() override;
    void Deactivate() override;
    // The list paints itself; a column layout changed by the user is saved here.
    void Draw(const RECT &paintRect, HWND window) override;

    // The host's WM_NOTIFY from the list control or its header.
    LRESULT OnNotify(const NMHDR &header);
    // shownTour is the list that the destination guidance navigates.
    bool IsNavigatedList() const;
    // After ChooseNextTarget returned t for the navigated list; `destination` is the working
    // copy of the guidance destination that the target makes valid.
    void FollowTarget(int t, TourPointRecord &destination);
    // The navigated list changed: no current row, and the list is sorted again.
    void OnNavigatedListChanged();
    // Shows the roadbook of `tour` again (after its points changed).
    void Rebuild(TOURMAP *tour);
    // Keys the view area forwards while this view is active.
    void ForwardKey(UINT message, WPARAM wParam, LPARAM lParam);

    HWND ListControl() const { return listControl; }
    bool Active() const { return active_; }
    // Kind of the inserted column at `column` (0 when there is none).
    int KindOfColumn(int column) const;

    RoadbookList list;
    int32_t currentIndex = -1;
    uint32_t userClicked = 0;
    TOURMAP *shownTour = nullptr;
    int32_t columnKinds[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int32_t firstTextColumn = -1;
    int32_t sortKey = 0;
    HWND listControl = nullptr;
    // Where the column layout is saved; null: the settings key.
    SettingsStore *columnStore = nullptr;

private:
    void CreateListControl();
    void FitListControl();
    void ApplySort();
    // The Name column's header: the shown list's name.
    void NameHeader();
    // The symbol and height columns at their default widths: as wide as their texts.
    void FitDefaultColumns();
    void OnColumnClick(int column);
    void OnRowClick(int item);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW &draw);
    void OnGetDispInfo(NMLVDISPINFOW &info);
    void SaveColumnLayout();

    std::vector<int> kindByColumn_;  // the kind of each inserted column, by column index
    HFONT font_ = nullptr;
    HIMAGELIST rowHeightImages_ = nullptr;
    bool active_ = false;
    bool columnsChanged_ = false;
    bool resortPending_ = false;
    bool fittingColumns_ = false;
    std::wstring textBuffer_;
};
