// Helpers of the import tests: a clean program state to import into, an import run to its
// end, and what a cache list holds after it (read back by walking the file).
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/recording/recording_support.h"
#include "tests/support/files.h"
#include "tours/import_job.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"

namespace importtest {

struct Waypoint {
    int32_t offset = 0;  // file offset of the point record
    TourPointRecord point;
    uint32_t symbolWord = 0;
    std::string symbol;        // named symbols; "" otherwise
    TourTime datemarkTime = 0;  // Datemarks
    std::wstring name;
    std::wstring description;
};

struct ImportedList {
    bool walked = false;
    std::vector<Waypoint> waypoints;
    std::vector<TourPointRecord> trackPoints;
    int recordingStarts = 0;
    int versions = 0;
    int timeMarks = 0;
    std::wstring note;
};

class ListWalker : public TourParser_base {
public:
    explicit ListWalker(const std::wstring &path) : TourParser_base(path) {}

    void OnPoint(const int32_t *record) override
    {
        TourParser_base::OnPoint(record);
        lastOffset_ = recordOffset;
        const uint32_t flags = static_cast<uint32_t>(record[0]);
        if (!(flags & kPointPoiExtra))
            list.trackPoints.push_back(current);
        lastPoint_ = current;
    }
    int OnPoi(const int32_t *words) override
    {
        Waypoint w;
        w.offset = lastOffset_;
        w.point = lastPoint_;
        w.symbolWord = static_cast<uint32_t>(words[0]);
        const uint32_t number = w.symbolWord & kSymbolNumberMask;
        if (number == kSymbolNamed)
            w.symbol = PoiSymbolName(words, version);
        const int own = 1 + ((w.symbolWord >> 31) & 1) + ((w.symbolWord >> 30) & 1);
        if (number == kSymbolDatemark)
            w.datemarkTime = static_cast<TourTime>(words[own]);
        list.waypoints.push_back(w);
        return TourParser_base::OnPoi(words);
    }
    void OnRecordingStart(const int32_t *) override { ++list.recordingStarts; }
    void OnTimeMark(const int32_t *) override { ++list.timeMarks; }
    void OnVersion(const int32_t *words) override
    {
        TourParser_base::OnVersion(words);
        ++list.versions;
    }

    ImportedList list;

private:
    int32_t lastOffset_ = 0;
    TourPointRecord lastPoint_;
};

// Walks a cache list and reads every waypoint's texts and the tour note.
inline ImportedList ReadImported(const std::wstring &turPath)
{
    ListWalker walker(turPath);
    walker.list.walked = Walk(&walker) == 1;
    for (Waypoint &w : walker.list.waypoints)
        ReadPoiTexts(walker.item, w.offset, w.name, w.description);
    walker.list.note = GetTourNote(walker.item);
    return walker.list;
}

// The bytes of a file below tests/data/ ("gpx/pocket_query_10.gpx").
inline std::string DataFile(const std::string &relative)
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/tests/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 1e-8 rad of a value in degrees, rounded as the importers do.
inline int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 1745329.2519943295));
}

// A clean program to import into: settings in memory, an empty catalogue, no open tour,
// every message box recorded (answered with OK).
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rectest::ResetRecording(store, 0);
        RegisterImporters();
    }
    void TearDown() override
    {
        AbortImports(true);
        WaitForImports(60000);
        rectest::EndRecording();
    }

    // Writes the bytes to a file of the temporary folder; returns its path.
    std::wstring Write(const std::wstring &name, const std::string &bytes)
    {
        const std::wstring path = folder.File(name);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (!bytes.empty())
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return path;
    }

    // Starts the import of the file and waits for its end; false when none was started or
    // it did not end within a minute.
    bool RunImport(const std::wstring &path)
    {
        if (!StartImport(path))
            return false;
        return WaitForImports(60000);
    }

    // The target of a source file: its path with the extension ".TUR".
    static std::wstring TargetOf(const std::wstring &source)
    {
        return source.substr(0, source.rfind(L'.')) + L".TUR";
    }

    // Texts of the recorded messages, oldest first.
    std::vector<std::wstring> MessageTexts() const
    {
        std::vector<std::wstring> out;
        for (const auto &m : messages.messages)
            out.push_back(m.text);
        return out;
    }

    rectest::MemoryStore store;
    rectest::MessageRecorder messages;
    TempFolder folder;
};

}  // namespace importtest
