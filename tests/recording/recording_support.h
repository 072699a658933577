// Helpers of the recording and catalogue tests: a settings store in memory, a temporary
// folder, recorded message boxes, a walker that lists what it is told, and a place to record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_dialog.h"
#include "base/message.h"
#include "base/registry_store.h"
#include "geo/catalogue.h"
#include "gps/receiver_slot.h"
#include "tests/support/files.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"

namespace rectest {

// A place in a city where the tests record.
constexpr int32_t kLon = 20202186;
constexpr int32_t kLat = 84015000;

// Opens the tour's file for appending ordinary points, as a track collector would.
inline void OpenForPoints(OpenTour &tour)
{
    ASSERT_TRUE(tour.item->OpenFile(TourFileMode::OpenOrCreate));
    TourSeekEnd(tour.item->file.get());
}

// The settings key in memory, so tests never touch the user's registry values.
class MemoryStore : public SettingsStore {
public:
    bool Exists() override { return true; }
    bool ReadText(const wchar_t *name, size_t, std::wstring &out) override
    {
        auto it = texts.find(name);
        if (it == texts.end())
            return false;
        out = it->second;
        return true;
    }
    bool ReadWord(const wchar_t *name, uint32_t &out) override
    {
        auto it = words.find(name);
        if (it == words.end())
            return false;
        out = it->second;
        return true;
    }
    bool HasValue(const wchar_t *name) override { return texts.count(name) || words.count(name); }
    bool WriteText(const wchar_t *name, const std::wstring &value) override
    {
        texts[name] = value;
        return true;
    }
    bool WriteWord(const wchar_t *name, uint32_t value) override
    {
        words[name] = value;
        ++wordWrites;
        return true;
    }
    bool DeleteValue(const wchar_t *name) override
    {
        texts.erase(name);
        words.erase(name);
        return true;
    }
    bool DeleteSubkey(const wchar_t *name) override
    {
        deletedKeys.push_back(name);
        return true;
    }

    uint32_t Word(const wchar_t *name) const
    {
        auto it = words.find(name);
        return it == words.end() ? 0xDEADBEEF : it->second;
    }

    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, uint32_t> words;
    std::vector<std::wstring> deletedKeys;
    int wordWrites = 0;
};

// A folder of its own under the temporary folder, removed with everything below it.
// A clean recording state for a test: settings in `store`, no open tour, an empty catalogue,
// no time mark yet, not paused, and a GPS snapshot with a 3-D fix of `satellites`.
inline void ResetRecording(MemoryStore &store, int16_t satellites)
{
    SetTourSettings(&store);
    DiscardOpenTour();
    DestroyCatalogue();
    SetLastTimeMark(0);
    SetPaused(false);
    GpsFix &fix = GpsSnapshot();
    fix = GpsFix{};
    fix.position.fixMode = 3;
    fix.position.satellitesUsed = satellites;
}

// Undoes ResetRecording.
inline void EndRecording()
{
    ui::SetFileDialogHook({});
    DiscardOpenTour();
    DestroyCatalogue();
    SetTourSettings(nullptr);
    SetPaused(false);
}

// Records every message box and answers with `answer`.
class MessageRecorder {
public:
    explicit MessageRecorder(int answer = IDOK) : answer_(answer)
    {
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages.push_back(m);
            return answer_;
        });
    }
    ~MessageRecorder() { ui::SetMessageHook({}); }
    void Answer(int answer) { answer_ = answer; }

    std::vector<ui::MessageRecord> messages;

private:
    int answer_;
};

// One reported record of a walk.
struct Event {
    enum Kind { RecordingStart, RecordingEnd, Version, TimeMark, FixInfo, Cell, Point, Poi } kind = Point;
    int32_t offset = 0;
    int32_t a = 0, b = 0, c = 0;  // kind-specific values
    TourPointRecord point;
};

// Lists the records of a walk. Points: a = word 0, b = longitude, c = latitude. Cells:
// a = left, b = bottom, c = length word. Poi: a = symbol word. RecordingEnd: a = distance,
// b = duration. Others: a = the value word.
class EventWalker : public TourParser_base {
public:
    explicit EventWalker(TOURMAP *item) : TourParser_base(item) {}
    explicit EventWalker(const std::wstring &path) : TourParser_base(path) {}

    void OnPoint(const int32_t *record) override
    {
        TourParser_base::OnPoint(record);
        events.push_back(Make(Event::Point, recordOffset, record[0], record[1], record[2]));
        events.back().point = current;
    }
    void OnTimeMark(const int32_t *w) override { Add(Event::TimeMark, w[0]); }
    void OnRecordingStart(const int32_t *w) override { Add(Event::RecordingStart, w[0]); }
    void OnRecordingEnd(const int32_t *w) override { Add(Event::RecordingEnd, w[0], w[1], w[2]); }
    void OnVersion(const int32_t *w) override
    {
        TourParser_base::OnVersion(w);
        Add(Event::Version, w[0]);
    }
    void OnFixInfo(const int32_t *w) override { Add(Event::FixInfo, w[0]); }
    int OnPoi(const int32_t *w) override
    {
        Add(Event::Poi, w[0]);
        return TourParser_base::OnPoi(w);
    }
    int OnCell(const int32_t *w, int32_t cellOffset) override
    {
        events.push_back(Make(Event::Cell, cellOffset, w[0], w[3], w[4]));
        return TourParser_base::OnCell(w, cellOffset);
    }

    std::vector<Event> Points() const
    {
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.kind == Event::Point)
                out.push_back(e);
        return out;
    }
    std::vector<Event::Kind> Kinds() const
    {
        std::vector<Event::Kind> out;
        for (const Event &e : events)
            out.push_back(e.kind);
        return out;
    }

    std::vector<Event> events;

private:
    void Add(Event::Kind k, int32_t a, int32_t b = 0, int32_t c = 0)
    {
        events.push_back(Make(k, recordOffset, a, b, c));
    }
    static Event Make(Event::Kind k, int32_t offset, int32_t a, int32_t b, int32_t c)
    {
        Event e;
        e.kind = k;
        e.offset = offset;
        e.a = a;
        e.b = b;
        e.c = c;
        return e;
    }
};

}  // namespace rectest
