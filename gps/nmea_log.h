// NMEA logs: what the recorder writes (each line the receiver gave with its arrival time)
// and how a log or a plain capture is cut into timed pieces for the replay. Pure code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first line of a recorded log; each line after it is "<ms since start> <sentence>".
constexpr std::string_view kNmeaLogHeader = "# Halvern NMEA log";

// A piece of the stream and when it arrives, in milliseconds from the first piece.
struct LoggedPiece {
    uint64_t at = 0;
    std::string bytes;
};

// The header line with the local start time ("yyyy-mm-dd hh:mm:ss") and its CRLF.
std::string NmeaLogHeaderLine(std::string_view startTime);
// One recorded line: "<ms> <line>" and CRLF.
std::string NmeaLogLine(uint64_t milliseconds, std::string_view line);
// "nmea-yyyymmdd-hhmmss.log".
std::wstring NmeaLogFileName(int year, int month, int day, int hour, int minute, int second);

// A recorded log: each sentence with CRLF at its time (a damaged line is skipped). Anything
// else is a plain capture: leading "#" lines dropped, the rest byte for byte, cut after each
// line feed, one fix cycle a second (a cycle starts with each GGA, or with the first line's
// sentence when there is no GGA).
std::vector<LoggedPiece> ParseNmeaLog(std::string_view file);
