/*
 * Builds and reads back logs of NMEA text. The writing helpers make the header, the timed lines
 * and the file name, and ParseNmeaLog turns a whole log into pieces of bytes with a time in
 * milliseconds. Text that begins with kNmeaLogHeader carries its own times and goes to
 * ParseRecorded; other text goes to ParsePlain, which derives times from a repeating sentence
 * type. Both copy each line out of the file's text.
 */
#include "gps/nmea_log.h"

#include <algorithm>
#include <cstdio>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The line at `pos` up to its line feed (inclusive); `pos` moves past it.
std::string_view NextLine(std::string_view file, size_t &pos)
{
    const size_t end = file.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? file.size() : end + 1;
    const std::string_view line = file.substr(pos, stop - pos);
    pos = stop;
    return line;
}

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// "GGA" of "$GPGGA,..." (the three letters after the talker), else empty.
std::string_view SentenceType(std::string_view line)
{
    const size_t dollar = line.find('$');
    // The size test must come before the index: the comma sits six characters after the "$", which
    // may itself stand anywhere in the line.
    if (dollar == std::string_view::npos || line.size() < dollar + 7 || line[dollar + 6] != ',')
        return {};
    return line.substr(dollar + 3, 3);
}

std::vector<LoggedPiece> ParseRecorded(std::string_view file, size_t pos)
{
    std::vector<LoggedPiece> pieces;
    uint64_t first = 0;
    while (pos < file.size()) {
        const std::string_view line = WithoutLineEnd(NextLine(file, pos));
        size_t digits = 0;
        uint64_t at = 0;
        // Stopping at 15 digits keeps the number well within 64 bits; a longer one leaves a digit
        // where the space must be, so the line is skipped.
        while (digits < line.size() && digits < 15 && line[digits] >= '0' && line[digits] <= '9')
            at = at * 10 + static_cast<uint64_t>(line[digits++] - '0');
        if (digits == 0 || digits >= line.size() || line[digits] != ' ')
            continue;
        if (pieces.empty())
            first = at;
        // A clock that went back keeps the order of the lines.
        const uint64_t relative = at >= first ? at - first : 0;
        // Times count from the first kept line and never fall: 5000, 5200, 5100 become 0, 200,
        // 200.
        LoggedPiece piece{pieces.empty() ? 0 : std::max(relative, pieces.back().at), std::string(line.substr(digits + 1))};
        piece.bytes += "\r\n";
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<LoggedPiece> ParsePlain(std::string_view file, size_t pos)
{
    std::vector<std::string_view> lines;
    bool anyGga = false;
    while (pos < file.size()) {
        lines.push_back(NextLine(file, pos));
        anyGga = anyGga || SentenceType(lines.back()) == "GGA";
    }
    // Without any GGA the marker starts empty, and the loop takes the first sentence type it
    // finds.
    std::string_view marker = anyGga ? std::string_view("GGA") : std::string_view();
    std::vector<LoggedPiece> pieces;
    uint64_t cycle = 0;
    bool markerSeen = false;
    for (std::string_view line : lines) {
        const std::string_view type = SentenceType(line);
        if (marker.empty())
            marker = type;
        if (!marker.empty() && type == marker) {
            // The first marker does not advance the cycle, so RMC, GGA, RMC, GGA get 0, 0, 0 and
            // 1000.
            if (markerSeen)
                ++cycle;
            markerSeen = true;
        }
        pieces.push_back(LoggedPiece{cycle * 1000, std::string(line)});
    }
    return pieces;
}

}  // namespace

std::string NmeaLogHeaderLine(std::string_view startTime)
{
    std::string line(kNmeaLogHeader);
    line += ", started ";
    line += startTime;
    line += "\r\n";
    return line;
}

// `line` comes without a line end, as one is added here.
std::string NmeaLogLine(uint64_t milliseconds, std::string_view line)
{
    std::string out = std::to_string(milliseconds);
    out += ' ';
    out += line;
    out += "\r\n";
    return out;
}

std::wstring NmeaLogFileName(int year, int month, int day, int hour, int minute, int second)
{
    wchar_t name[48];
    swprintf(name, sizeof name / sizeof name[0], L"nmea-%04d%02d%02d-%02d%02d%02d.log", year, month, day, hour,
             minute, second);
    return name;
}

std::vector<LoggedPiece> ParseNmeaLog(std::string_view file)
{
    size_t pos = 0;
    if (StartsWith(file, kNmeaLogHeader)) {
        NextLine(file, pos);
        return ParseRecorded(file, pos);
    }
    // Only leading "#" lines are dropped; later ones become pieces.
    while (pos < file.size() && file[pos] == '#')
        NextLine(file, pos);
    return ParsePlain(file, pos);
}
