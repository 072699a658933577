// Reading point lists of TXT files: cutting a byte stream into lines, and the fields of one
// line. Pure code: no windows.h, no file access.
//
// A line holds latitude, longitude, altitude, speed, year, month, day, hour, minute, second,
// symbol and name, each field separated from the next by a run of ",", ";", ":", "/" and
// blank. The fields are read like the scanf template
//   %lf%[,;:/ ]%lf%[,;:/ ]%lf%[,;:/ ]%lf%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]
//   %d%[,;:/ ]%d%[,;:/ ]%[^,;:/]%[,;:/ ]%l[^,;:/]
// and the count of conversions is what that template would return: every separator run
// counts, so 20 conversions end after the separator that follows the seconds, 21 include the
// symbol and 23 the name; -1 for a line that ends before the first field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

struct TxtLineFields {
    int conversions = -1;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double altitude = 0.0;   // metres
    double speed = 0.0;      // km/h
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Views into the line: 8-bit text as the file holds it.
    std::string_view symbol;
    std::string_view name;
};

// Conversion counts at which the line reaches each field.
constexpr int kTxtHasSecond = 19;
constexpr int kTxtHasPoi = 20;     // a waypoint from here on (the symbol may be empty)
constexpr int kTxtHasSymbol = 21;
constexpr int kTxtHasNameField = 22;  // a name is taken from here on (it may be empty)

// The fields of one line (without its line end). Text after a zero byte is not read.
TxtLineFields ReadTxtLine(std::string_view line);

// A decimal number as "%lf" reads it: leading white space, an optional sign, digits with an
// optional point and an optional exponent. Returns the count of characters used (0 when no
// number starts there). Values beyond the range of a double become infinite.
size_t ScanDecimal(std::string_view text, double &value);

// Cuts a byte stream into lines of any length. A line ends at a carriage return, a line feed
// or the pair of both; the last line is delivered also without a line end. The callback gets
// the line without its end and the count of bytes consumed so far (the line end included);
// it returns false to stop.
class TxtLineSplitter {
public:
    using LineFunction = std::function<bool(std::string_view line, uint64_t consumed)>;

    explicit TxtLineSplitter(LineFunction onLine) : onLine_(std::move(onLine)) {}

    // Feeds the next bytes; false once the callback has asked to stop.
    bool Feed(std::string_view bytes);
    // The end of the stream: delivers a last line that has no line end.
    bool Finish();

private:
    bool Deliver(std::string_view line, uint64_t consumed);

    LineFunction onLine_;
    std::string partial_;       // start of a line that continues in the next bytes
    uint64_t consumed_ = 0;     // bytes of the lines already delivered, with their ends
    bool afterCarriageReturn_ = false;
    bool stopped_ = false;
};
