// Helpers of the POI tests: an open tour to add POIs to, driving modal dialogs from inside
// their own message loop, small bitmap files and window pictures.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "tests/recording/recording_support.h"
#include "tests/support/screenshot_png.h"
#include "tools/process_windows.h"
#include "tours/poi_editor.h"

namespace poitest {

// The folder of build/bin, where the tests run from, with its trailing backslash.
inline std::wstring BinFolder()
{
    return RunningProgramFolder();
}

// A 24-bit bitmap file of w x h pixels in one colour.
inline void WriteBitmapFile(const std::wstring &path, int w, int h, COLORREF colour)
{
    const int stride = (w * 3 + 3) & ~3;
    TourBytes bytes(54 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &bytes[54 + static_cast<size_t>(y) * stride + 3 * x];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    WriteBytes(path, bytes);
}

// Runs `open` (which shows a modal dialog); once a dialog with `templateId` has opened,
// `script` runs inside that dialog's own message loop and must close it. Dialogs of other
// templates go to `others` (which must close them) when given.
class DialogDriver {
public:
    using Script = std::function<void(HWND dialog)>;

    DialogDriver()
    {
        Current() = this;
        SetDialogOpenedHook([this](HWND dialog, UINT id) { Opened(dialog, id); });
    }
    ~DialogDriver()
    {
        SetDialogOpenedHook({});
        Current() = nullptr;
    }

    void On(UINT templateId, Script script) { scripts_.push_back({templateId, std::move(script), false}); }
    bool Ran(UINT templateId) const
    {
        for (const Entry &e : scripts_)
            if (e.id == templateId && e.ran)
                return true;
        return false;
    }

private:
    struct Entry {
        UINT id;
        Script script;
        bool ran;
    };

    void Opened(HWND dialog, UINT id)
    {
        for (Entry &e : scripts_) {
            if (e.id != id || e.ran)
                continue;
            e.ran = true;
            pending_.push_back({dialog, &e});
            // The script runs from the dialog's own loop, once it is fully shown.
            SetTimer(nullptr, 0, 1, &DialogDriver::Tick);
            return;
        }
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        KillTimer(nullptr, timer);
        DialogDriver *self = Current();
        if (!self || self->pending_.empty())
            return;
        auto next = self->pending_.front();
        // A dialog is shown once its loop first finds the queue empty: wait for that.
        if (IsWindow(next.first) && !IsWindowVisible(next.first)) {
            SetTimer(nullptr, 0, 1, &DialogDriver::Tick);
            return;
        }
        self->pending_.erase(self->pending_.begin());
        next.second->script(next.first);
    }

    static DialogDriver *&Current()
    {
        static DialogDriver *current = nullptr;
        return current;
    }

    std::vector<Entry> scripts_;
    std::vector<std::pair<HWND, Entry *>> pending_;
};

// What a user's typing does to an edit control: the text and its change notifications.
inline void Type(HWND dialog, int id, const wchar_t *text)
{
    SetDlgItemTextW(dialog, id, text);
}

inline std::wstring TextOf(HWND dialog, int id)
{
    wchar_t buffer[512] = L"";
    GetDlgItemTextW(dialog, id, buffer, 512);
    return buffer;
}

// The whole window as drawn, frame included, written to build/screenshots/<name>.png.
inline std::wstring SaveWindowPicture(HWND window, const std::wstring &name)
{
    return screenshots::SaveWindow(window, name, screenshots::Source::Window);
}

// One pixel of the window's client area as drawn.
inline COLORREF ClientPixel(HWND window, POINT at)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, 1, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 1, 1, source, at.x, at.y, SRCCOPY);
    const COLORREF colour = GetPixel(memory, 0, 0);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return colour;
}

// A tour open for POIs at a known position, with the sheet and picker of the tests.
class OpenTourFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rectest::ResetRecording(store, 7);
        GpsFix &fix = GpsSnapshot();
        fix.smoothedLongitude = rectest::kLon;
        fix.smoothedLatitude = rectest::kLat;
        fix.smoothedAltitude = 52000;
        fix.position.longitude = rectest::kLon;
        fix.position.latitude = rectest::kLat;
        fix.position.altitude = 52000;
        AppConfig &config = GetAppConfig();
        savedFolders = config.folderCount;
        savedFirst = config.folders[0];
        config.folders[0] = folder.Path();
        config.folderCount = 1;
        ResetPoiEditor(GetPoiEditor());
        GetPoiEditor().open = 0;
    }
    void TearDown() override
    {
        SetPoiSheetHooks({});
        rectest::EndRecording();
        AppConfig &config = GetAppConfig();
        config.folders[0] = savedFirst;
        config.folderCount = savedFolders;
    }

    // A new recorded tour at `name` in the folder.
    OpenTour *StartTour(const std::wstring &name = L"walk.TUR")
    {
        const std::wstring file = folder.File(name);
        ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
        EXPECT_TRUE(StartNewTour(nullptr));
        return CurrentOpenTour();
    }

    std::vector<rectest::Event> Walked(const std::wstring &path)
    {
        rectest::EventWalker walker(path);
        EXPECT_EQ(1, Walk(&walker));
        return walker.events;
    }

    static std::vector<rectest::Event> OfKind(const std::vector<rectest::Event> &events, rectest::Event::Kind kind)
    {
        std::vector<rectest::Event> out;
        for (const rectest::Event &e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    rectest::MemoryStore store;
    TempFolder folder;
    rectest::MessageRecorder messages;
    int savedFolders = 0;
    std::wstring savedFirst;
};

}  // namespace poitest
