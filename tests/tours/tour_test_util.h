// Helpers of the tour format and walker tests: temporary files, a walker that records what
// it is told, and small builders of hand-made files.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"

namespace tourtest {

// A point at a position with a time; word 0 is the point number.
inline TourPointRecord MakePoint(int32_t number, int32_t lon, int32_t lat, int32_t alt = 50000,
                                 TourTime time = 900000000, uint32_t speed = 100)
{
    TourPointRecord p;
    p.flags = number;
    p.longitude = lon;
    p.latitude = lat;
    p.altitude = alt;
    p.speedFixSats = speed | (3u << 16) | (7u << 24);
    p.time = time;
    return p;
}

// Adds a POI: the point (with the PoiExtra flag), the PoiExtra words, then the name and
// description blocks, whose offsets go into the PoiExtra's name and description words.
inline size_t AddPoiWithExtra(TourImage &image, TourPointRecord p, const std::vector<int32_t> &extra,
                              const std::wstring &name, const std::wstring &description)
{
    p.flags = static_cast<int32_t>(static_cast<uint32_t>(p.flags) | kPointPoiExtra);
    const size_t at = image.AddPoint(p);
    const size_t extraAt = image.size();
    image.AddWords(extra.data(), extra.size());
    if (!name.empty())
        PatchWord(image.bytes, extraAt + 4, image.AddText(kTagDataBlock, at, name));
    if (!description.empty())
        PatchWord(image.bytes, extraAt + 8, image.AddText(kTagNoteBlock, at, description));
    return at;
}

// Adds a POI (point with PoiExtra of a named symbol, name and description) to an image.
inline size_t AddPoi(TourImage &image, TourPointRecord p, const std::string &symbol,
                     const std::wstring &name, const std::wstring &description)
{
    return AddPoiWithExtra(image, p, BuildPoiExtra(symbol, 0, 0, 0, 0), name, description);
}

inline TourImage NewImage()
{
    TourImage image;
    TourAttributes a;
    a.dateText = L"2026/12/18";
    image.Start(1000, a);
    return image;
}

// What a walker was told, one line per callback.
struct WalkLog {
    std::vector<std::string> events;
    std::vector<TourPointRecord> points;
    std::vector<int32_t> pointOffsets;
    std::vector<std::vector<int32_t>> pois;
    std::vector<int32_t> cells;  // cell record offsets
    std::vector<int32_t> cellLengths;
    std::vector<int32_t> offsets;  // start of every record that had a callback
};

class LogWalker : public TourParser_base {
public:
    using CellAnswer = std::function<int(int32_t cellOffset, int index)>;
    LogWalker(TOURMAP *item, CellAnswer answer = {}) : TourParser_base(item), answer_(answer) {}

    void OnPoint(const int32_t *r) override
    {
        TourParser_base::OnPoint(r);
        log.points.push_back(PointFromWords(r));
        log.pointOffsets.push_back(recordOffset);
        log.offsets.push_back(recordOffset);
        log.events.push_back("P " + std::to_string(r[1]) + "," + std::to_string(r[2]));
    }
    void OnTimeMark(const int32_t *w) override { Add("T", w[0]); }
    void OnRecordingStart(const int32_t *w) override { Add("RS", w[0]); }
    void OnRecordingEnd(const int32_t *w) override { Add("E", w[2]); }
    void OnVersion(const int32_t *w) override
    {
        TourParser_base::OnVersion(w);
        Add("V", w[0]);
    }
    void OnFixInfo(const int32_t *w) override { Add("F", w[0]); }
    int OnPoi(const int32_t *w) override
    {
        const int n = TourParser_base::OnPoi(w);
        log.pois.emplace_back(w, w + n);
        Add("POI", static_cast<int32_t>(static_cast<uint32_t>(w[0]) & kSymbolNumberMask));
        return n;
    }
    void OnExtraWord(int32_t word) override { Add("X", word); }
    int OnDataBlock(const int32_t *w, int available) override
    {
        Add("D", w[1]);
        return TourParser_base::OnDataBlock(w, available);
    }
    int OnNoteBlock(const int32_t *w, int available) override
    {
        Add("N", w[1]);
        return TourParser_base::OnNoteBlock(w, available);
    }
    int OnCell(const int32_t *w, int32_t offset) override
    {
        log.cells.push_back(offset);
        log.cellLengths.push_back(w[4]);
        Add("C", offset);
        return answer_ ? answer_(offset, static_cast<int>(log.cells.size()) - 1) : 1;
    }

    WalkLog log;

private:
    void Add(const char *what, int32_t value)
    {
        if (what[0] != 'P' && what[0] != 'X')
            log.offsets.push_back(recordOffset);
        log.events.push_back(std::string(what) + " " + std::to_string(value));
    }
    CellAnswer answer_;
};

// Walks a file and returns the walker's log; `result` gets Walk's answer.
inline WalkLog WalkFile(const std::wstring &path, int *result = nullptr,
                        LogWalker::CellAnswer answer = {})
{
    TOURMAP item(L"t", path);
    LogWalker w(&item, answer);
    const int r = Walk(&w);
    if (result)
        *result = r;
    return w.log;
}

// Events without the header and the filler blocks.
inline std::vector<std::string> WithoutBlocks(const std::vector<std::string> &events)
{
    std::vector<std::string> out;
    for (const auto &e : events)
        if (e.rfind("D ", 0) != 0 && e.rfind("N ", 0) != 0)
            out.push_back(e);
    return out;
}

}  // namespace tourtest
