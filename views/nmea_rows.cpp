/*
 * Cuts captured receiver text into sentences and works out where each one belongs on screen.
 * BuildNmeaRows takes a key from every sentence with SentenceKey and asks the table for its row,
 * so a later sentence of a known type gets the same row number. The rectangle and scroll helpers
 * are plain arithmetic without window calls.
 */
#include "views/nmea_rows.h"

#include <algorithm>
#include <cwctype>

#include "gps/line_framer.h"

namespace {

bool SameKey(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

constexpr int kScrollMaximum = 199;
constexpr int kScrollPage = 100;

}  // namespace

std::wstring_view SentenceKey(std::wstring_view sentence)
{
    // Every talker's satellites set ($GPGSV, $GLGSV, $GNGSV ...): a combined receiver sends
    // several at once, and their parts must not share a row.
    const bool gsv = sentence.size() >= 6 && sentence[0] == L'$' && sentence.substr(3, 3) == L"GSV";
    // Ten characters reach the part number: "$GPGSV,3,1" and "$GPGSV,3,2" are different keys. A
    // shorter sentence is its own key.
    const size_t n = gsv ? 10 : 6;
    return sentence.substr(0, n);
}

int SentenceTypeTable::Find(std::wstring_view key) const
{
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (SameKey(keys_[i], key))
            return static_cast<int>(i);
    }
    return -1;
}

int SentenceTypeTable::RowFor(std::wstring_view key)
{
    int row = Find(key);
    if (row >= 0)
        return row;
    keys_.emplace_back(key);
    return static_cast<int>(keys_.size() - 1);
}

std::vector<NmeaRow> BuildNmeaRows(const CaptureText &text, SentenceTypeTable &table)
{
    std::vector<NmeaRow> rows;
    uint32_t at = 0;
    // Sentences are separated by one zero, so an empty one ends the text. The returned views point
    // into text, which must outlive the rows.
    while (at < kTextChars && text.text[at]) {
        uint32_t end = at;
        while (end < kTextChars && text.text[end])
            ++end;
        std::wstring_view sentence(text.text + at, end - at);
        rows.push_back({table.RowFor(SentenceKey(sentence)), sentence, text.RejectedAt(at)});
        at = end + 1;
    }
    return rows;
}

RowRect NmeaRowRect(int originX, int top0, int width, int scrollPos, int lineHeight, int row)
{
    RowRect r;
    // With width 400 and scrollPos 50, the row starts 200 pixels left of originX.
    r.left = originX - width * scrollPos / 100;
    r.right = r.left + width;
    r.top = top0 + lineHeight * row;
    r.bottom = top0 + lineHeight * (row + 1);
    return r;
}

int NmeaScrollPosition(int current, NmeaScroll action, int trackPosition)
{
    int p = current;
    switch (action) {
    case NmeaScroll::LineLeft: p -= 1; break;
    case NmeaScroll::LineRight: p += 1; break;
    case NmeaScroll::PageLeft: p -= kScrollPage; break;
    case NmeaScroll::PageRight: p += kScrollPage; break;
    case NmeaScroll::Track: p = trackPosition; break;
    case NmeaScroll::None: break;
    }
    // A page right from 30 gives 130, which is cut to 99.
    return std::clamp(p, 0, kScrollMaximum - kScrollPage);
}
