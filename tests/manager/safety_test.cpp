// The manager's file commands on real folders: nothing outside the folder or list the user
// chose changes, links are removed as links, and the recording and lists an import writes
// stay whole.
#include <windows.h>
#include <commctrl.h>
#include <winioctl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/resource_instance.h"
#include "geo/catalogue_path.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "resources/resource_ids.h"
#include "tests/manager/manager_support.h"
#include "tests/support/import_support.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"

using namespace mgrtest;

namespace {

// The folders the link script prepares (host links, which Wine shows as reparse points).
const std::wstring kLinkRoot = L"C:\\halvern_links";

// The attributes are those of the link itself, not of its target. INVALID_FILE_ATTRIBUTES has all
// bits set, so without the first test a missing path would pass as a link.
bool IsReparsePoint(const std::wstring &p)
{
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction made through the file system (Windows); Wine refuses it.
bool MakeJunction(const std::wstring &link, const std::wstring &target)
{
    // A junction is an empty directory that is given reparse data. Creation fails when the name
    // exists, so the clean-up below can only remove a directory made here.
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // Backup semantics are needed to open a directory at all, and the reparse flag opens the
    // directory itself instead of following it.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring sub = L"\\??\\" + target, print = target;
    const WORD subBytes = static_cast<WORD>(sub.size() * 2), printBytes = static_cast<WORD>(print.size() * 2);
    // Eight bytes of header, four 16-bit offsets and lengths, then both names, each with a
    // two-byte terminator. For the target `C:\T` the names take 16 and 8 bytes, so the buffer has
    // 16 + 16 + 8 + 4 = 44.
    std::vector<BYTE> buffer(16 + subBytes + printBytes + 4);
    auto word = [&](size_t at, WORD v) { memcpy(buffer.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(buffer.data(), &tag, 4);
    // The stored length leaves out the eight-byte header: 36 for a buffer of 44.
    word(4, static_cast<WORD>(buffer.size() - 8));
    word(8, 0);
    word(10, subBytes);
    // Offsets count from the start of the names at byte 16, and the lengths leave out the
    // terminators. With a first name of 16 bytes the second has offset 18 and lies at byte 34,
    // where the last memcpy puts it.
    word(12, static_cast<WORD>(subBytes + 2));
    word(14, printBytes);
    memcpy(buffer.data() + 16, sub.c_str(), subBytes + 2);
    memcpy(buffer.data() + 18 + subBytes, print.c_str(), printBytes + 2);
    DWORD got = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &got, nullptr);
    CloseHandle(h);
    // Without this a plain directory would be left under the link's name.
    if (!ok)
        RemoveDirectoryW(link.c_str());
    return ok != FALSE;
}

// A folder link at `link` to `target`: the one the script made, else a symbolic link, else a
// junction. False when none can be had here.
bool FolderLink(const std::wstring &link, const std::wstring &target)
{
    if (IsReparsePoint(link))
        return true;
    // Success is also checked on disk: if the call reports it but no reparse point appears, the
    // junction is tried next.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        IsReparsePoint(link))
        return true;
    return MakeJunction(link, target);
}

// Every file below a folder with its bytes, by path relative to it; links are not followed.
using Listing = std::map<std::wstring, TourBytes>;
// Recurses with `relative` growing by one name per level, starting from an empty text. Empty
// folders leave no entry, so comparing two listings compares files and links only.
void ListFiles(const std::wstring &folder, const std::wstring &relative, Listing &out)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
        // Must come before the directory test, because a folder link carries both attributes.
        // Descending into it would list the target's files twice, or never end when the link
        // points to a folder above it.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            out[rel + L" (link)"] = {};
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + L"\\" + name, rel, out);
        else
            out[rel] = ReadBytes(folder + L"\\" + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Empties a folder without following links (the script's links stay).
void ClearFiles(const std::wstring &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName, full = folder + L"\\" + name;
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // Folders are emptied but not removed, so the links inside them keep their place.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ClearFiles(full);
        else
            DeleteFileW(full.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// An import whose reader waits at a gate before it writes its waypoints.
class GatedImport : public ImportRun {
public:
    // Takes over the target, but the gate stays with the caller, who must keep the handle open
    // until the import has ended.
    GatedImport(std::unique_ptr<OpenTour> target, std::wstring source, int count, HANDLE gate)
        : ImportRun(std::move(target), std::move(source)), count_(count), gate_(gate)
    {
    }

protected:
    void Read() override
    {
        // While this waits the import is still running, which is the state the file commands have
        // to respect. The limit of 20 seconds lets the reader go on if the gate is never opened.
        WaitForSingleObject(gate_, 20000);
        char byte;
        for (int i = 0; i < count_ && !Cancelled(); ++i) {
            // One source byte stands for one waypoint, so a source of 40 bytes gives 40 of them. A
            // cancel or a short read ends the loop early.
            if (ReadSource(&byte, 1) != 1)
                break;
            TourPointRecord p;
            p.longitude = importtest::Units(11.5 + i * 0.001);
            p.latitude = importtest::Units(48.1);
            p.altitude = 52025;
            // A negative result means that nothing was written, so it is left out of the count.
            if (WriteWaypoint(p, kPointPoiExtra | kPointIsolated, L"Traditional Cache", L"GC" + std::to_wstring(i),
                              L"") >= 0)
                ++waypoints;
        }
    }

private:
    int count_;
    HANDLE gate_;
};

// Only Import adds steps to the test, which then starts a gated import before the scan. The
// recording runs in each row, whichever value is given.
enum class Prepared { None, Recording, Import };

// One command on one chosen node, with the files that may differ afterwards. The file lists are
// relative to the rows folder, while the listings they are compared with start one level higher,
// at the link root.
struct SafetyRow {
    const char *name;
    std::vector<std::wstring> searchPaths;  // below the rows folder; may name ".."
    std::wstring chosen;                    // the folder (below the rows folder) or, for a list, its name
    bool list;                              // the chosen node is a list
    UINT command;
    Prepared prepared;
    // Files (below the rows folder) that go or come; everything else stays byte for byte.
    std::vector<std::wstring> gone;
    std::vector<std::wstring> added;
    UINT message;  // a message that must be shown (0: none asked)
    // The row is skipped where SetUp could not get a folder link.
    bool needsLink;
};

// GoogleTest uses this operator to print the parameter; without it a failing row would appear as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const SafetyRow &row)
{
    return out << row.name;
}

class FileCommands : public ManagerTest, public ::testing::WithParamInterface<SafetyRow> {
protected:
    void SetUp() override
    {
        // Comes first because it resets the catalogue and installs the hook that records message
        // boxes.
        ManagerTest::SetUp();
        host = CreateTreeHost();
        ASSERT_NE(host, nullptr);
        // The hook reads this member each time a box is shown, so setting it after the base SetUp
        // still takes effect. Confirmations are thus answered with yes.
        answer = IDYES;
        rows = kLinkRoot + L"\\rows";
        CreateFolders(rows + L"\\Data");
        CreateFolders(rows + L"\\Elsewhere\\target");
        // The folders are shared by all rows and outlive a run, so leftovers, such as lists moved
        // by an earlier row, go before new ones are written.
        ClearFiles(rows);
        linked = FolderLink(rows + L"\\Data\\Link", rows + L"\\Elsewhere\\target");
        for (const wchar_t *list : {L"Data\\A\\a.TUR", L"Data\\B\\b.TUR", L"Data\\Two\\two.TUR", L"Data\\X\\x1.TUR",
                                    L"Data\\X.TUR", L"Elsewhere\\target\\t1.TUR", L"Rec\\other.TUR"})
            MakeList(rows + L"\\" + list);
        // Files that are no lists show what else a command touches: keep.txt goes with its deleted
        // folder, while t2.txt lies behind the link and has to stay.
        WriteBytes(rows + L"\\Data\\B\\keep.txt", TourBytes{1, 2, 3});
        WriteBytes(rows + L"\\Elsewhere\\target\\t2.txt", TourBytes{4, 5, 6});
        CreateFolders(rows + L"\\Imp");
    }
    void TearDown() override
    {
        SetFolderChooserHook({});
        SetNodeMenuHook({});
        DestroyManagerTree();
        DiscardOpenTour();
        // The order matters: open the gate so that the reader can go on, wait for the import to
        // end, and only then close the handle it waits on. This also covers a test that stopped
        // before opening the gate itself.
        if (gate) {
            SetEvent(gate);
            WaitForImports(60000);
            CloseHandle(gate);
        }
        DestroyWindow(host);
        ClearFiles(rows);
        ManagerTest::TearDown();
    }

    // The folder node whose folder path is `folder`, searched through the whole tree.
    HTREEITEM FolderNode(HTREEITEM parent, const std::wstring &folder)
    {
        // A null parent starts at the tree's root nodes. The search goes depth first, so a node's
        // whole subtree is looked through before its next sibling.
        for (HTREEITEM n = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); n;
             n = TreeView_GetNextSibling(tree, n)) {
            // Nodes with an item are lists and are passed over, so the folder `X` is not mistaken
            // for the list X.TUR beside it.
            if (!NodeItem(tree, n) && path::SameText(FolderPathOf(tree, n), folder))
                return n;
            if (HTREEITEM below = FolderNode(n, folder))
                return below;
        }
        return nullptr;
    }
    uint64_t Size(const std::wstring &file)
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // A missing file counts as size 0, so a recording that had vanished would fail the later
        // check that it has grown.
        if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
            return 0;
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    HWND host = nullptr;
    HWND tree = nullptr;
    // Stays null unless the row prepares an import; TearDown goes by that.
    HANDLE gate = nullptr;
    std::wstring rows;
    bool linked = false;
};

TEST_P(FileCommands, NothingOutsideTheChoiceChanges)
{
    const SafetyRow &row = GetParam();
    if (row.needsLink && !linked)
        GTEST_SKIP() << "no folder link can be made here";
    const std::wstring recording = rows + L"\\Rec\\rec.TUR";
    const std::wstring imported = rows + L"\\Imp\\big.TUR";
    constexpr int kImportWaypoints = 40;
    // Started in each row, so that even commands on unrelated folders run while a recording is
    // open.
    ASSERT_TRUE(StartTourAt(recording));
    ASSERT_TRUE(AddTimeStamp());
    if (row.prepared == Prepared::Import) {
        const std::wstring source = dir.File(L"big.src");
        WriteBytes(source, TourBytes(kImportWaypoints, 'x'));
        // A manual-reset event that starts closed. Once set it stays set, so opening it again in
        // TearDown does no harm.
        gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        auto target = OpenTourFile(nullptr, imported, DefaultTrackColourIndex(), kItemCacheList, &GetCatalogue());
        ASSERT_TRUE(StartImportRun(std::make_unique<GatedImport>(std::move(target), source, kImportWaypoints, gate),
                                   L"Importing"));
    }

    std::vector<std::wstring> paths;
    // An empty entry means the rows folder itself. The parts are simply joined, so a `..` or a
    // different case reaches the scan as the row gives it.
    for (const std::wstring &p : row.searchPaths)
        paths.push_back(p.empty() ? rows : rows + L"\\" + p);
    AppConfig &config = GetAppConfig();
    config.folderCount = 0;
    for (const std::wstring &p : paths)
        config.folders[config.folderCount++] = p;
    // The tree is created from the catalogue, so the scan has to come first.
    ScanCatalogue(GetCatalogue(), nullptr);
    tree = CreateManagerTree(host);
    ASSERT_NE(tree, nullptr);

    HTREEITEM node = nullptr;
    std::wstring chosen;  // the chosen folder or file, whose content may change
    if (row.list) {
        MAP *item = GetCatalogue().FindByName(kItemCacheList, row.chosen);
        ASSERT_NE(item, nullptr) << "the list is listed";
        node = FindItemNode(tree, item);
        chosen = item->path;
    } else {
        // The row's path is brought to the canonical form, which is what the folder paths of the
        // tree are compared with.
        chosen = path::CanonicalFolder(rows + L"\\" + row.chosen);
        node = FolderNode(nullptr, chosen);
    }
    ASSERT_NE(node, nullptr) << "a node for " << testing::PrintToString(chosen);

    Listing before;
    // Taken right before the command, so that files written by the recording, the import or the
    // scan do not count as its changes.
    ListFiles(kLinkRoot, L"", before);
    const uint64_t recorded = Size(recording);
    SetFolderChooserHook([this] { return rows + L"\\Moved"; });
    // Drops what was said during the preparation, leaving only the command's own messages to be
    // checked.
    messages.clear();
    // The counter is read before the command runs. The wait below then ends only after a refresh
    // that came later than this point.
    const int refreshes = TreeRefreshCount();
    RunNodeCommand(tree, node, row.command);
    ASSERT_TRUE(PumpUntil([&] { return TreeRefreshCount() > refreshes; }));

    // Every file outside the choice as it was; inside it only what the row says goes.
    Listing after;
    ListFiles(kLinkRoot, L"", after);
    // Cuts off the link root and its separator to match the listing's keys:
    // `C:\halvern_links\rows\Data\B` becomes `rows\Data\B`.
    const std::wstring inside = chosen.substr(kLinkRoot.size() + 1);
    Listing expected;
    for (const auto &[file, bytes] : before) {
        const std::wstring full = kLinkRoot + L"\\" + file;
        // A file belongs to the choice when it is the chosen list, lies below the chosen folder,
        // or is the entry ListFiles made for a chosen link.
        const bool chosenPart = path::SameText(full, chosen) || path::IsInsideFolder(full, chosen) ||
                                path::SameText(file, inside + L" (link)");
        const bool goes = std::any_of(row.gone.begin(), row.gone.end(), [&](const std::wstring &g) {
            return path::SameText(file, L"rows\\" + g);
        });
        if (goes)
            continue;
        // Only a file that has disappeared is let off here. One that is still there falls through
        // and must have its old bytes, and the recording must never be missing, even inside the
        // chosen folder.
        if (chosenPart && after.count(file) == 0 && !path::SameText(full, recording))
            continue;  // the chosen folder's own files may go (a link may or may not)
        // The recording may be written to meanwhile, so its later bytes are expected. Whether it
        // is still being written is settled by the size check further down.
        expected[file] = path::SameText(full, recording) ? after[file] : bytes;
    }
    for (const std::wstring &a : row.added) {
        // Has to be an ASSERT before the lookup, since operator[] would add a missing file to
        // `after` and hide its absence.
        ASSERT_TRUE(after.count(L"rows\\" + a)) << "moved here: " << testing::PrintToString(a);
        expected[L"rows\\" + a] = after[L"rows\\" + a];
    }
    // Comparing whole maps also catches files that turned up without being named in `added`.
    EXPECT_EQ(after, expected);
    for (const std::wstring &g : row.gone)
        EXPECT_EQ(after.count(L"rows\\" + g), 0u) << testing::PrintToString(g);

    if (row.message) {
        // The text after the last name put in.
        const std::wstring format = LoadText(row.message);
        // The names put into the message vary, so only the fixed end is looked for: a format like
        // "'%s' is kept." leaves "' is kept.", the 2 stepping over the placeholder. A text without
        // a placeholder is used whole.
        const std::wstring tail = format.substr(format.rfind(L"%s") == std::wstring::npos ? 0 : format.rfind(L"%s") + 2);
        // A confirmation may have been recorded as well, so the expected text can be in any of the
        // messages.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const ui::MessageRecord &m) { return m.text.find(tail) != std::wstring::npos; }))
            << "said: " << testing::PrintToString(LoadText(row.message));
    }

    // The recording goes on in its file.
    ASSERT_NE(CurrentOpenTour(), nullptr);
    ASSERT_TRUE(AddTimeStamp());
    EXPECT_GT(Size(recording), recorded) << "the recording's file grows on";
    if (row.prepared == Prepared::Import) {
        // Opened only now, so the import was held at its start for the whole command. Reading back
        // all 40 waypoints shows that its file survived.
        SetEvent(gate);
        ASSERT_TRUE(WaitForImports(60000));
        EXPECT_EQ(importtest::ReadImported(imported).waypoints.size(), static_cast<size_t>(kImportWaypoints))
            << "the import finished with every waypoint";
    }
}

// Each row pairs a command with its allowed effect. In search_path_with_dot_dot the path
// `Data\A\..\B` is the folder `Data\B`, so both files of B go and the list in A stays. In
// recording_folder other.TUR goes, but the list being recorded is kept and the user is told. In
// the last row the lists keep their folders below the chosen one: `Data\A\a.TUR` arrives as
// `Moved\A\a.TUR`.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileCommands,
    ::testing::Values(
        SafetyRow{"folder_that_is_a_link", {L"Data", L"Data\\Link"}, L"Data\\Link", false, IDS_DELETE,
                  Prepared::None, {}, {}, 0, true},
        SafetyRow{"search_path_with_dot_dot", {L"Data\\A\\..\\B", L"Data\\A"}, L"Data\\B", false, IDS_DELETE,
                  Prepared::None, {L"Data\\B\\b.TUR", L"Data\\B\\keep.txt"}, {}, 0, false},
        SafetyRow{"recording_list", {L"Rec"}, L"rec", true, IDS_DELETE, Prepared::Recording, {}, {},
                  IDS_LIST_IS_RECORDING, false},
        SafetyRow{"recording_folder", {L""}, L"Rec", false, IDS_DELETE, Prepared::Recording, {L"Rec\\other.TUR"}, {},
                  IDS_FOLDER_KEPT_RECORDING, false},
        SafetyRow{"list_being_imported", {L"Imp"}, L"big", true, IDS_DELETE, Prepared::Import, {}, {},
                  IDS_LIST_BEING_IMPORTED, false},
        SafetyRow{"folder_above_an_import", {L""}, L"Imp", false, IDS_DELETE, Prepared::Import, {}, {},
                  IDS_FOLDER_BEING_IMPORTED, false},
        SafetyRow{"move_folder_above_an_import", {L""}, L"Imp", false, IDS_MOVE, Prepared::Import, {}, {},
                  IDS_FOLDER_BEING_IMPORTED, false},
        SafetyRow{"folder_beside_a_list_of_its_name", {L"Data"}, L"Data\\X", false, IDS_DELETE, Prepared::None,
                  {L"Data\\X\\x1.TUR"}, {}, 0, false},
        SafetyRow{"move_with_paths_in_other_case", {L"Data\\A", L"data\\Two"}, L"Data", false, IDS_MOVE,
                  Prepared::None, {L"Data\\A\\a.TUR", L"Data\\Two\\two.TUR"}, {L"Moved\\A\\a.TUR", L"Moved\\Two\\two.TUR"},
                  0, false}),
    [](const ::testing::TestParamInfo<SafetyRow> &info) { return std::string(info.param.name); });

// A UNC search path keeps "\\server\share" as one root; the folder commands name the share's
// folders, never a folder of the current drive.
TEST_F(ManagerTest, UncPathsKeepTheirShareAsOneRoot)
{
    HWND host = CreateTreeHost();
    // The list exists only in the catalogue; no such server is needed, because the test looks at
    // paths and texts.
    auto *t = new TOURMAP(L"u", L"\\\\server\\share\\lists\\u.TUR");
    t->type = kItemCacheList;
    GetCatalogue().InsertItem(t, false);
    HWND tree = CreateManagerTree(host);
    ASSERT_NE(tree, nullptr);
    HTREEITEM root = TreeView_GetRoot(tree);
    EXPECT_EQ(NodeLabel(tree, root), L"\\\\server\\share");
    EXPECT_EQ(FolderPathOf(tree, root), L"\\\\server\\share");
    HTREEITEM lists = TreeView_GetChild(tree, root);
    EXPECT_EQ(FolderPathOf(tree, lists), L"\\\\server\\share\\lists");
    // With no as the answer the delete stops at its question, which is the single message
    // expected.
    answer = IDNO;
    RunNodeCommand(tree, lists, IDS_DELETE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(L"'\\\\server\\share\\lists'"), std::wstring::npos) << "asks about the share's folder";
    // The first `..` leaves `lists`, the second has nothing left to remove because the share is
    // the root, and `x` is then added.
    EXPECT_EQ(path::CanonicalFolder(L"\\\\server\\share\\lists\\..\\..\\x"), L"\\\\server\\share\\x");
    DestroyManagerTree();
    DestroyWindow(host);
}

// A link loop in a search folder and a link to another search folder: the scan ends and
// lists each file once.
TEST_F(ManagerTest, ScanDoesNotFollowLinks)
{
    const std::wstring lists = kLinkRoot + L"\\loop\\lists", elsewhere = kLinkRoot + L"\\loop\\elsewhere";
    CreateFolders(lists);
    CreateFolders(elsewhere);
    ClearFiles(kLinkRoot + L"\\loop");
    // The first link points back to the folder it lies in, the second to the other search folder.
    // Following them would never end in one case and list e.TUR twice in the other.
    if (!FolderLink(lists + L"\\again", lists) || !FolderLink(lists + L"\\alias", elsewhere))
        GTEST_SKIP() << "no folder link can be made here";
    MakeList(lists + L"\\a.TUR");
    MakeList(elsewhere + L"\\e.TUR");
    SetSearchPaths({lists, elsewhere});
    ScanCatalogue(GetCatalogue(), nullptr);
    std::vector<std::wstring> listed;
    for (MAP *item = GetCatalogue().heads[kItemCacheList]; item; item = item->next)
        listed.push_back(item->path);
    // The order in the catalogue is not under test. After sorting, `elsewhere` comes before
    // `lists`, as in the expected vector.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::wstring>{elsewhere + L"\\e.TUR", lists + L"\\a.TUR"}));
    ClearFiles(kLinkRoot + L"\\loop");
}

// The refresh timer fires inside the context menu's own loop: the command still acts on the
// node the user chose.
TEST_F(ManagerTest, CommandChosenWhileTheRefreshComesDueActsOnTheChosenNode)
{
    HWND host = CreateTreeHost();
    MakeList(dir.File(L"Keep\\k.TUR"));
    MakeList(dir.File(L"Go\\g.TUR"));
    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    HWND tree = CreateManagerTree(host);
    ASSERT_NE(tree, nullptr);
    // A command arms the refresh.
    RunNodeCommand(tree, FindItemNode(tree, CacheList(L"k")), IDS_SELECTED);
    // The handle is taken while the refresh armed above is still to come; a tree rebuilt before
    // the command runs would make it stale.
    HTREEITEM go = TreeView_GetParent(tree, FindItemNode(tree, CacheList(L"g")));
    ASSERT_EQ(FolderPathOf(tree, go), dir.File(L"Go"));
    answer = IDYES;
    bool fired = false;
    // Stands in for the shown menu: it pumps messages, as a menu's own loop does, until the
    // refresh is waiting, and then returns the chosen command.
    SetNodeMenuHook([&](HMENU) {
        fired = PumpUntil([] { return TreeRefreshWaiting(); });
        return static_cast<UINT>(IDS_DELETE);
    });
    // Read before the menu opens, so the last wait proves that the held refresh was carried out
    // and not lost.
    const int refreshes = TreeRefreshCount();
    ShowNodeMenu(tree, go, POINT{0, 0});
    EXPECT_TRUE(fired) << "the timer came due inside the menu";
    EXPECT_FALSE(FileExists(dir.File(L"Go")));
    EXPECT_TRUE(FileExists(dir.File(L"Keep\\k.TUR")));
    EXPECT_TRUE(PumpUntil([&] { return TreeRefreshCount() > refreshes; })) << "the refresh follows";
    SetNodeMenuHook({});
    DestroyManagerTree();
    DestroyWindow(host);
}

// An imported list outside every search folder stays reachable after a restart: its folder
// becomes a search path (stored, said once); with all nine taken the user is told once.
TEST_F(ManagerTest, ImportedListOutsideTheSearchFoldersStaysReachable)
{
    SetSearchPaths({dir.File(L"Search")});
    // None of the lists named in this test is created; the decision rests on the path alone. A
    // deeper subfolder counts as covered by its search folder.
    KeepListReachable(dir.File(L"Search\\Deep\\in.TUR"));
    EXPECT_TRUE(messages.empty()) << "inside a search folder";
    KeepListReachable(dir.File(L"Downloads\\x.TUR"));
    std::wstring stored;
    ASSERT_TRUE(SettingsRegistry().ReadText(L"Folders", 1200, stored));
    EXPECT_EQ(stored, dir.File(L"Search") + L";" + dir.File(L"Downloads"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(dir.File(L"Downloads")), std::wstring::npos);
    // The same folder in another case is already covered, so it brings neither a second entry nor
    // a second message.
    KeepListReachable(dir.File(L"downloads\\y.TUR"));
    EXPECT_EQ(messages.size(), 1u) << "said once";

    // Nine paths fill the list, so the next folder finds no room.
    SetSearchPaths({L"C:\\1", L"C:\\2", L"C:\\3", L"C:\\4", L"C:\\5", L"C:\\6", L"C:\\7", L"C:\\8", L"C:\\9"});
    messages.clear();
    KeepListReachable(dir.File(L"Full\\z.TUR"));
    // A second list from the same folder must not repeat the message.
    KeepListReachable(dir.File(L"Full\\w.TUR"));
    ASSERT_EQ(messages.size(), 1u) << "told once that it will not be listed";
    EXPECT_NE(messages[0].text.find(L"will not be listed"), std::wstring::npos);
    EXPECT_EQ(GetAppConfig().folderCount, 9);
}

struct CanonicalCase {
    const char *name;
    const wchar_t *typed;
    const wchar_t *canonical;
};

class CanonicalPaths : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalPaths, NoPartNamesAParentAndRootsStayWhole)
{
    // The comparison is exact, so the result's separators and letter case count too.
    EXPECT_EQ(path::CanonicalFolder(GetParam().typed), GetParam().canonical);
}

// Roots differ in their ending: a drive root keeps its separator, so `D:` becomes `D:\`, while a
// share root loses it. A `..` at either root is dropped. A path with one leading separator gets no
// drive added, and `:na` comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalPaths,
    ::testing::Values(CanonicalCase{"dot_dot", L"D:\\Data\\A\\..\\B", L"D:\\Data\\B"},
                      CanonicalCase{"dot_and_trailing_separator", L"D:\\Data\\.\\B\\", L"D:\\Data\\B"},
                      CanonicalCase{"forward_and_doubled_separators", L"D:/Data//B", L"D:\\Data\\B"},
                      CanonicalCase{"never_above_the_drive", L"D:\\..\\..", L"D:\\"},
                      CanonicalCase{"bare_drive_is_its_root", L"D:", L"D:\\"},
                      CanonicalCase{"drive_root", L"D:\\", L"D:\\"},
                      CanonicalCase{"unc", L"\\\\server\\share\\lists", L"\\\\server\\share\\lists"},
                      CanonicalCase{"never_above_the_share", L"\\\\server\\share\\..\\x", L"\\\\server\\share\\x"},
                      CanonicalCase{"share_root", L"\\\\server\\share\\", L"\\\\server\\share"},
                      CanonicalCase{"root_of_the_current_drive", L"\\Storage Card\\Halvern\\..\\Maps",
                                    L"\\Storage Card\\Maps"},
                      CanonicalCase{"trailing_dots_and_blanks", L"D:\\Data\\B. \\", L"D:\\Data\\B"},
                      CanonicalCase{"marker_that_is_no_path", L":na", L":na"}),
    [](const ::testing::TestParamInfo<CanonicalCase> &info) { return std::string(info.param.name); });

TEST(CanonicalPathsRelative, TakenAgainstTheCurrentFolder)
{
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    // `rel` and the `..` after it cancel out, which leaves x directly in the current folder.
    EXPECT_EQ(path::CanonicalFolder(L"rel\\..\\x"), path::JoinPath(path::CanonicalFolder(current), L"x"));
    // Letter case does not matter, and the next line covers a folder that already ends in a
    // separator.
    EXPECT_TRUE(path::IsInsideFolder(L"C:\\A\\b.TUR", L"c:\\a"));
    EXPECT_TRUE(path::IsInsideFolder(L"C:\\b.TUR", L"C:\\"));
    EXPECT_FALSE(path::IsInsideFolder(L"C:\\AB\\x.TUR", L"C:\\A")) << "a sibling with the same beginning";
    EXPECT_FALSE(path::IsInsideFolder(L"C:\\A", L"C:\\A")) << "the folder itself";
}

// The scan holds the thread, so the bar must move by sent messages, not posted ones that are
// only handled after the window has gone.
std::vector<WPARAM> g_barPositions;
// A hook of this kind sees messages sent to a window procedure but not posted ones, so a recorded
// position proves that the bar was told directly. It gets no context argument, hence the global
// vector.
LRESULT CALLBACK WatchBar(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == PBM_SETPOS)
        g_barPositions.push_back(sent->wParam);
    // Passes the call on, so that other hooks still see the message.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ManagerTest, ProgressBarMovesWhileTheScanRuns)
{
    for (int i = 0; i < 5; ++i)
        MakeList(dir.File(L"Lists\\l" + std::to_wstring(i) + L".TUR"));
    SetSearchPaths({dir.Path()});
    g_barPositions.clear();
    // Limited to the current thread, which runs the scan; a hook procedure in the same process
    // needs no module handle.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchBar, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ScanCatalogue(GetCatalogue(), nullptr);
    // Removed before the check, so a failure cannot leave the hook recording during later tests.
    UnhookWindowsHookEx(hook);
    // Five lists give five positions, each 4 further than the last. A posted update would be
    // missing from the vector.
    EXPECT_EQ(g_barPositions, (std::vector<WPARAM>{4, 8, 12, 16, 20})) << "one step per list, during the scan";
}

}  // namespace
