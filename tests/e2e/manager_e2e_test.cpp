// A list handed over by a second instance of the program arrives selected in the manager,
// and its export from the tree's context menu imports back into the same waypoints.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/main_window.h"
#include "base/dialog_layout.h"
#include "base/message.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_tree.h"
#include "resources/resource_ids.h"
#include "tests/e2e/program.h"
#include "tests/support/earlier_start.h"
#include "tests/support/import_support.h"
#include "tests/support/pump.h"
#include "tours/export_run.h"
#include "tours/import_entry.h"
#include "tours/import_job.h"
#include "views/view_set.h"

namespace {


TEST(ManagerEndToEnd, HandedOverListIsSelectedInTheTreeAndExportsBackToTheSameWaypoints)
{
    e2e::DeleteSettings();
    SettingsOfAnEarlierStart();
    TempFolder dir;
    const std::wstring gpx = dir.File(L"Pocket Query.gpx");
    {
        const std::string bytes = importtest::DataFile("gpx/pocket_query_10.gpx");
        ASSERT_FALSE(bytes.empty());
        std::ofstream out(gpx.c_str(), std::ios::binary);
        out << bytes;
    }
    AppConfig &config = GetAppConfig();
    config.folderCount = 1;
    config.folders[0] = dir.Path();
    std::vector<ui::MessageRecord> messages;
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        messages.push_back(m);
        return IDOK;
    });

    // The real main window, the first instance (other tests here register a stand-in class
    // of the same name).
    UnregisterClassW(L"Halvern", GetModuleHandleW(nullptr));
    ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
    HWND window = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);

    // The second instance hands the file over and ends.
    e2e::Program second;
    ASSERT_TRUE(second.Start(L"\"" + gpx + L"\""));
    ASSERT_TRUE(PumpUntil([&] { return second.WaitForExit(0) != -1; }));
    EXPECT_EQ(second.WaitForExit(0), 0);
    const std::wstring list = dir.File(L"Pocket Query.TUR");
    ASSERT_TRUE(PumpUntil([&] {
        MAP *selected = GetGuidanceState().selectedList;
        return RunningImports() == 0 && selected && selected->path == list;
    })) << "the imported list becomes the selected one";
    std::wstring stored;
    SettingsRegistry().ReadText(L"SelTour", 520, stored);
    EXPECT_EQ(stored, L"Pocket Query");

    // The manager from the menu command: the list is selected in the tree; its context menu
    // exports it as GPX 1.1.
    const std::wstring out = dir.File(L"Out");
    CreateDirectoryW(out.c_str(), nullptr);
    std::wstring label;
    bool selectedInTree = false;
    bool menuShown = false;
    SetNodeMenuHook([&](HMENU) {
        menuShown = true;
        return static_cast<UINT>(IDS_EXPORT);
    });
    SetFolderChooserHook([&] { return out; });
    SetDialogOpenedHook([&](HWND dialog, UINT id) {
        if (id == IDD_TOUR_EXPORT) {
            CheckDlgButton(dialog, IDC_EXPORT_GPX, BST_CHECKED);
            SendMessageW(dialog, WM_COMMAND, IDC_GPX_1_1, 0);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return;
        }
        if (id != IDD_MANAGER_TREE_PAGE)
            return;
        static HWND page;
        page = dialog;
        SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            HWND tree = ManagerTreeWindow();
            if (!tree)
                return;
            MAP *item = GetGuidanceState().selectedList;
            HTREEITEM node = FindItemNode(tree, item);
            SetWindowLongPtrW(page, GWLP_USERDATA, 0);
            if (node) {
                // A right click on the list's label, as the mouse gives it.
                TreeView_EnsureVisible(tree, node);
                RECT r{};
                TreeView_GetItemRect(tree, node, &r, TRUE);
                POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                POINT screen = at;
                ClientToScreen(tree, &screen);
                SetCursorPos(screen.x, screen.y);
                SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(node));
                PostMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
                PostMessageW(tree, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            }
            // Close once the export has run.
            SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR t, DWORD) {
                if (RunningImports() == 0) {
                    KillTimer(nullptr, t);
                    PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
                }
            });
        });
    });
    // Checked while the tree is up: the list's node carries the selection mark.
    SetManagerViewRefreshHook([&] {
        HWND tree = ManagerTreeWindow();
        MAP *item = GetGuidanceState().selectedList;
        HTREEITEM node = tree && item ? FindItemNode(tree, item) : nullptr;
        if (node && !selectedInTree) {
            label = NodeLabel(tree, node);
            selectedInTree = TreeView_GetSelection(tree) == node || label.rfind(L"*", 0) == 0;
        }
    });
    GetExportOptions() = ExportOptions{};
    SendMessageW(window, WM_COMMAND, IDM_MANAGER, 0);
    SetDialogOpenedHook({});
    SetFolderChooserHook({});
    SetNodeMenuHook({});
    EXPECT_TRUE(selectedInTree);
    EXPECT_EQ(label, L"*#Pocket Query");
    EXPECT_TRUE(menuShown) << "the right click opened the list's menu";
    EXPECT_EQ(GetExportOptions().gpxVersion, '1');

    const std::wstring exported = out + L"\\Pocket Query.gpx";
    ASSERT_TRUE(FileExists(exported));
    const std::string text = [&] {
        std::ifstream in(exported.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE(text.find("http://www.topografix.com/GPX/1/1"), std::string::npos) << "GPX 1.1";

    // The exported file imports back into the same waypoints.
    const std::wstring back = dir.File(L"Back.gpx");
    ASSERT_TRUE(CopyFileW(exported.c_str(), back.c_str(), FALSE));
    ASSERT_TRUE(ImportFile(back));
    ASSERT_TRUE(PumpUntil([&] { return RunningImports() == 0 && GetCatalogue().FindByPath(kItemCacheList, dir.File(L"Back.TUR")); }));
    ASSERT_TRUE(PumpUntil([&] { return RunningImports() == 0; }));
    const importtest::ImportedList first = importtest::ReadImported(list);
    const importtest::ImportedList again = importtest::ReadImported(dir.File(L"Back.TUR"));
    ASSERT_TRUE(first.walked);
    ASSERT_TRUE(again.walked);
    ASSERT_EQ(first.waypoints.size(), 3u);
    ASSERT_EQ(again.waypoints.size(), first.waypoints.size());
    for (size_t i = 0; i < first.waypoints.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.waypoints[i].name, first.waypoints[i].name);
        EXPECT_NEAR(again.waypoints[i].point.latitude, first.waypoints[i].point.latitude, 20);
        EXPECT_NEAR(again.waypoints[i].point.longitude, first.waypoints[i].point.longitude, 20);
        EXPECT_EQ(again.waypoints[i].symbol, first.waypoints[i].symbol);
    }

    // Skip the shutdown step: it would store the test's state.
    if (MainWindowContext *context = MainContext(window))
        context->creationComplete = 0;
    KillTimer(window, kTickTimer);
    // The views belong to this window: the next test's window makes its own.
    EndViews();
    DestroyWindow(window);
    UnregisterClassW(L"Halvern", GetModuleHandleW(nullptr));
    SetManagerViewRefreshHook({});
    ui::SetMessageHook({});
    DestroyCatalogue();
    e2e::DeleteSettings();
}

}  // namespace
