// What the NMEA view shows: one row per sentence type, in order of first appearance, each
// with the latest sentence of its type. Pure code over the receiver's captured text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CaptureText;

// The row key of a sentence: 10 characters for a satellites sentence of any talker ("$GPGSV",
// "$GLGSV", "$GNGSV" ..., so each part of each set has a row of its own), else 6.
std::wstring_view SentenceKey(std::wstring_view sentence);

// Keys in order of first appearance with their rows; keys compare without regard to case.
class SentenceTypeTable {
public:
    // The row of the key, appending it with the next row number when new.
    int RowFor(std::wstring_view key);
    // -1 when the key is not in the table.
    int Find(std::wstring_view key) const;
    size_t size() const { return keys_.size(); }
    const std::wstring &KeyAt(size_t row) const { return keys_[row]; }

private:
    std::vector<std::wstring> keys_;  // the row is the index
};

struct NmeaRow {
    int row = 0;
    std::wstring_view text;  // into the captured text
    bool rejected = false;   // bad checksum or a foreign talker: drawn red
};

// The sentences of the captured text, in order, each given its row (new types are appended
// to the table).
std::vector<NmeaRow> BuildNmeaRows(const CaptureText &text, SentenceTypeTable &table);

struct RowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Row `row` spans one view width from originX shifted left by scrollPos percent of the width.
RowRect NmeaRowRect(int originX, int top0, int width, int scrollPos, int lineHeight, int row);

// Line and page steps and thumb tracking of the horizontal bar, clamped to 0..99.
enum class NmeaScroll { LineLeft, LineRight, PageLeft, PageRight, Track, None };
int NmeaScrollPosition(int current, NmeaScroll action, int trackPosition);
