// Draws the pictures of the user manuals: the GeoCaching view under the info bar while the
// destination guide runs, and the Satellites view, from fixed made-up receiver data, into
// memory (no window, no display needed), as 24-bit BMP files.
//   manualpics OUTPUT_FOLDER      (English pictures into en\, German ones into de\)
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "base/language.h"
#include "base/resource_instance.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "views/geocaching_view.h"
#include "views/satellites_view.h"
#include "views/small_info_view.h"
#include "resources/resource_ids.h"

namespace {

// Renders the views without a window: main fills the shared application state and the receiver
// snapshot once, then DrawPictures runs for each language. It switches the language, writes the
// guidance values and lets the views draw into a Canvas, which copies its pixels into a file. The
// views take no data from main directly, so the global state has to be complete before the first
// Draw.
constexpr int kWidth = 480;
constexpr int kBarHeight = 36;
constexpr int kViewHeight = 320;

// A 32-bit DIB section selected into a memory device context: GDI draws through dc, and Save reads
// the same pixels through bits.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void *bits = nullptr;
    int width = 0, height = 0;
    Canvas(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, so row 0 in bits is the top of the
        // picture; Save relies on this when it flips the rows.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        HBRUSH back = CreateSolidBrush(kViewAreaBackground);
        FillRect(dc, &all, back);
        DeleteObject(back);
    }
    ~Canvas()
    {
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Bottom-up 24-bit BMP.
    bool Save(const std::wstring &path) const
    {
        // GDI may batch drawing calls; without the flush the last ones could be missing from bits.
        GdiFlush();
        // BMP rows are padded to a multiple of 4 bytes: 480 pixels give 1440, already even, while
        // 5 pixels would give 15, rounded up to 16.
        const int stride = (width * 3 + 3) & ~3;
        std::vector<unsigned char> rows(static_cast<size_t>(stride) * height, 0);
        const auto *px = static_cast<const uint32_t *>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = px[static_cast<size_t>(y) * width + x];
                // Flips the picture: with a height of 356, source row 0 lands in file row 355.
                unsigned char *d = &rows[static_cast<size_t>(height - 1 - y) * stride + x * 3];
                d[0] = p & 0xFF;
                d[1] = (p >> 8) & 0xFF;
                d[2] = (p >> 16) & 0xFF;
            }
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB,
                              static_cast<DWORD>(rows.size()), 2835, 2835, 0, 0};
        file.bfType = 0x4D42;
        // 14 bytes of file header and 40 of info header put the pixels at offset 54.
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + static_cast<DWORD>(rows.size());
        FILE *f = _wfopen(path.c_str(), L"wb");
        if (!f)
            return false;
        bool ok = fwrite(&file, sizeof file, 1, f) == 1 && fwrite(&info, sizeof info, 1, f) == 1 &&
                  fwrite(rows.data(), rows.size(), 1, f) == 1;
        // fclose stands first so that the file is closed even after a failed write, and an error
        // while flushing the last data counts too.
        return fclose(f) == 0 && ok;
    }
};

void MadeUpReceiver()
{
    GpsFix &fix = GpsSnapshot();
    fix.position.latitude = 84016000;  // about 48.14 N, 11.58 E
    fix.position.longitude = 20211000;
    fix.position.altitude = 51900;
    fix.position.speed = 140;  // a walk
    fix.position.fixMode = 3;
    fix.position.satellitesUsed = 7;
    fix.satellites.pdop = 18;
    fix.satellites.hdop = 10;
    fix.satellites.vdop = 15;
    // For example, 31000 is 3.1 rad, about 178 degrees, just short of pi. Seven of the nine
    // entries are marked used, in line with satellitesUsed above.
    const struct {
        uint16_t prn;
        int16_t azimuth, elevation;  // 1e-4 rad; azimuth from -pi to pi
        bool used;
    } sky[] = {
        {5, 6000, 9000, true},    {12, -14000, 5200, true}, {14, 25000, 2500, true},
        {19, -28000, 11000, true}, {22, 14000, 3000, true}, {24, 31000, 1200, false},
        {25, 10000, 7000, true},  {29, -20000, 800, false}, {31, -5000, 13500, true},
    };
    int slot = 0;
    for (const auto &s : sky) {
        // Appends at the current count, so a second call would add the nine satellites again; main
        // calls this once, outside the language loop.
        GpsSatellite &entry = fix.satellites.satellites[fix.satellites.satellitesInView++];
        entry.prn = s.prn;
        entry.azimuth = s.azimuth;
        entry.elevation = s.elevation;
        // Only used satellites take a channel, which packs them into consecutive slots whatever
        // their place in the sky table.
        if (s.used) {
            fix.channels.slots[slot].state = 5;
            fix.channels.slots[slot++].prn = s.prn;
        }
    }
}

}  // namespace

std::wstring Wide(const char *s)
{
    std::wstring w;
    // Each byte becomes the character of the same number. The step through unsigned char keeps
    // 0xFC at 0x00FC; a signed char would extend it to 0xFFFC.
    for (; *s; ++s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return w;
}

// The two pictures of one language into folder.
bool DrawPictures(const std::wstring &folder, const wchar_t *language)
{
    // The language has to be applied before the LoadText call below, which puts the label into the
    // destination text.
    LanguageRecord().code = language;
    ApplyLanguage(LanguageRecord());
    // A missing language library would give English pictures in the other manual.
    if (*language && ResourceInstance() == ProgramInstance()) {
        std::fprintf(stderr, "manualpics: no resource library for %ls\n", language);
        return false;
    }
    GuidanceState &g = GetGuidanceState();
    // As the guidance writes it: the label, then the destination's name.
    g.destinationText = LoadText(IDS_DESTINATION_LABEL) + (*language ? L"Die alte Mühle" : L"The old mill");
    g.distance = 84;
    g.heightDifference = 600;
    g.arrowAngle = 60;
    g.hasDestination = true;

    bool ok = true;
    {
        Canvas canvas(kWidth, kBarHeight + kViewHeight);
        SmallInfoView bar(nullptr);
        bar.SetPlacement({0, 0, kWidth, kBarHeight});
        bar.SetDC(canvas.dc);
        bar.Draw({0, 0, kWidth, kBarHeight}, nullptr);
        GeoCachingView compass(nullptr);
        compass.SetPlacement({0, kBarHeight, kWidth, kBarHeight + kViewHeight});
        // Moves the origin below the bar, so that the compass can draw from (0, 0) and still land
        // at row 36 of the canvas.
        SetViewportOrgEx(canvas.dc, 0, kBarHeight, nullptr);
        compass.SetDC(canvas.dc);
        compass.Draw({0, 0, compass.width, compass.height}, nullptr);
        SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
        // Save stands before ok, so a picture is written even when an earlier one failed.
        ok = canvas.Save(folder + L"\\geocaching.bmp") && ok;
    }
    {
        Canvas canvas(kWidth, kViewHeight);
        VisSatView satellites(nullptr);
        satellites.SetPlacement({0, 0, kWidth, kViewHeight});
        // As with a running receiver: the dilution values and the fix dimension beside the plot.
        satellites.DrawPlot(canvas.dc, GpsSnapshot(), true, 1);
        ok = canvas.Save(folder + L"\\satellites.bmp") && ok;
    }
    return ok;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: manualpics OUTPUT_FOLDER   (writes en\\*.bmp and de\\*.bmp there)\n");
        return 2;
    }
    const std::wstring folder = Wide(argv[1]);
    AppState &app = GetAppState();
    app.viewFlags |= opt::kViewDestinationGuide;
    app.displayOptions = kInfoUpperRow | kInfoLowerRow;
    MadeUpReceiver();
    bool ok = true;
    for (const auto &[sub, code] : {std::pair{L"en", L""}, std::pair{L"de", L"DEU"}}) {
        const std::wstring target = folder + L"\\" + sub;
        // The result is not checked, as the folder may exist already. Only the last level is
        // created, so OUTPUT_FOLDER itself must exist; otherwise Save fails to open its file.
        CreateDirectoryW(target.c_str(), nullptr);
        ok = DrawPictures(target, code) && ok;
    }
    if (!ok)
        std::fprintf(stderr, "manualpics: cannot write the pictures\n");
    return ok ? 0 : 1;
}
