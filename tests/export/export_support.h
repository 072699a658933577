// Fixtures of the export tests: small tours written to a temporary folder, and the files the
// writers produce.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/recording/recording_support.h"
#include "tests/tours/tour_test_util.h"
#include "tours/export_run.h"
#include "tours/tour_export.h"

namespace exporttest {

constexpr TourTime kNoTime = 0xFFFFFFFFu;

inline TourTime At(int hour, int minute, int second)
{
    return TourTimeFromCalendar(2026, 12, 18, hour, minute, second);
}

// A POI whose symbol is a number of the type table (or a time mark with its time).
inline size_t AddCodedPoi(TourImage &image, TourPointRecord p, uint32_t code,
                          const std::wstring &name, const std::wstring &description,
                          int32_t ownWord = 0)
{
    p.flags = static_cast<int32_t>(static_cast<uint32_t>(p.flags) | kPointIsolated);
    std::vector<int32_t> extra = {static_cast<int32_t>(kSymbolHasName | kSymbolHasNote | code), 0, 0};
    for (int i = 0; i < SymbolOwnWords(code); ++i)
        extra.push_back(ownWord);
    return tourtest::AddPoiWithExtra(image, p, extra, name, description);
}

inline TourPointRecord Isolated(TourPointRecord p)
{
    p.flags = static_cast<int32_t>(static_cast<uint32_t>(p.flags) | kPointIsolated);
    return p;
}

// The cache list "Caches & <Co>": four POIs without a track, made while recording (the
// TimeMark a recording writes before its first point: its times are the local clock's).
//  A: named symbol "Geocache", name "A & B <C>", description "Müller" and a character
//     beyond the 16-bit range, -12.50 m
//  B: type 526 (Hotel), name "Zimmer", 1234.56 m
//  C: a time mark of 2026-12-18 09:05:07 (local), 0 m
//  D: the unknown type 600, no texts, no altitude, no time
inline TourImage CacheListImage()
{
    TourImage image = tourtest::NewImage();
    image.AddWordRecord(kTagTimeMark, static_cast<int32_t>(At(8, 0, 0)));
    tourtest::AddPoi(image,
                     Isolated(tourtest::MakePoint(1, 20202186, 84015000, -1250, At(8, 0, 0))),
                     "Geocache", L"A & B <C>", L"M\u00fcller \xD83D\xDE00");
    AddCodedPoi(image, tourtest::MakePoint(2, 20203186, 84016000, 123456, At(8, 10, 0)), 526,
                L"Zimmer", L"");
    AddCodedPoi(image, tourtest::MakePoint(3, 20204186, 84017000, 0, At(8, 20, 0)), kSymbolDatemark,
                L"", L"", static_cast<int32_t>(At(9, 5, 7)));
    AddCodedPoi(image, tourtest::MakePoint(4, 20205186, 84018000, kNoAltitude, kNoTime), 600, L"", L"");
    image.StoreBox();
    return image;
}

// The tour "Walk": two joined track points, a POI, and a track point that starts a new
// segment.
inline TourImage TrackImage()
{
    TourImage image = tourtest::NewImage();
    image.AddPoint(tourtest::MakePoint(1, 20202186, 84015000, 50000, At(10, 0, 0), 123));
    TourPointRecord second = tourtest::MakePoint(2, 20203186, 84016000, 50100, kNoTime, 0);
    second.speedFixSats = 1u << 16;  // no fix, no satellites
    image.AddPoint(second);
    AddCodedPoi(image, tourtest::MakePoint(3, 20204186, 84017000, 50200, At(10, 0, 5)), 526,
                L"Rast", L"");
    image.AddPoint(tourtest::MakePoint(static_cast<int32_t>(4 | kPointSegmentStart), 20205186,
                                       84018000, 49900, At(10, 0, 10), 5));
    image.StoreBox();
    return image;
}

inline std::string Text(const TourBytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline std::string ReadText(const std::wstring &path)
{
    return Text(ReadBytes(path));
}

// A tour file of its own in a temporary folder, and an output folder beside it.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetExportOptions() = ExportOptions{};
        out = dir.Path() + L"\\out\\";
        CreateDirectoryW(out.c_str(), nullptr);
    }
    void TearDown() override
    {
        GetExportOptions() = ExportOptions{};
        SetExportWriteHook({});
    }

    // Writes the image as <folder>\<file>.tur and makes an item of it.
    std::unique_ptr<TOURMAP> Tour(const TourImage &image, const std::wstring &name,
                                  const std::wstring &file, const std::wstring &note = L"")
    {
        const std::wstring path = dir.File(file + L".tur");
        WriteBytes(path, image.bytes);
        auto item = std::make_unique<TOURMAP>(name, path);
        item->dateText = L"2026/12/18";
        if (!note.empty()) {
            EXPECT_TRUE(SetTourNote(item.get(), note.c_str()));
        }
        return item;
    }

    TempFolder dir;
    std::wstring out;
    rectest::MessageRecorder messages;
};

}  // namespace exporttest
