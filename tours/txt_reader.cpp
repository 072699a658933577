/*
 * Cuts a byte stream into lines and reads the fields of a single line. TxtLineSplitter::Feed looks
 * for line ends, joins a line that spans several reads in partial_ and passes it to the callback
 * through Deliver; Finish comes after the last Feed and hands over what is left. ReadTxtLine is a
 * separate step that walks a fixed table with one position moving forward, and stops at the first
 * step that fails. It leaves the real numbers to ScanDecimal.
 */
#include "tours/txt_reader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSeparator(char c)
{
    return c == ',' || c == ';' || c == ':' || c == '/' || c == ' ';
}

// The text fields stop at these; a blank belongs to the text.
bool EndsText(char c)
{
    return c == ',' || c == ';' || c == ':' || c == '/';
}

size_t SkipSpace(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// The value of a number that from_chars finds out of range: zero when its first significant
// digit lies after the decimal point far enough, else infinite.
double OutOfRange(std::string_view digits, long long exponent, bool negative)
{
    // The power of ten of the first significant digit: "123.4" gives 2 and "0.001" gives -3, to
    // which the exponent is added. from_chars has already found the number out of range, so the
    // sign of the sum is enough to tell too large from too small.
    long long magnitude = 0;
    size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) {
        magnitude = static_cast<long long>(whole.size() - firstWhole) - 1;
    } else {
        std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
        size_t firstFraction = fraction.find_first_not_of('0');
        if (firstFraction == std::string_view::npos)
            return negative ? -0.0 : 0.0;
        magnitude = -static_cast<long long>(firstFraction) - 1;
    }
    magnitude += exponent;
    double value = magnitude >= 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

}  // namespace

size_t ScanDecimal(std::string_view text, double &value)
{
    size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t mantissaStart = pos;
    size_t digitCount = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
        ++digitCount;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
            ++digitCount;
        }
    }
    // A sign or a point alone is no number; value is left untouched.
    if (digitCount == 0)
        return 0;
    const size_t mantissaEnd = pos;
    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        // The exponent counts only when a digit follows: "5e+" is read as 5 with one character
        // used, and pos stays at the "e".
        size_t e = pos + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
            negativeExponent = text[e] == '-';
            ++e;
        }
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) {
                // Stops growing at 999999 at the latest, so a long run of digits cannot overflow,
                // while the loop still steps over the rest. The sum serves OutOfRange alone;
                // from_chars reads the exponent from the text itself.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[e] - '0');
                ++e;
            }
            if (negativeExponent)
                exponent = -exponent;
            pos = e;
        }
    }
    const char *first = text.data() + mantissaStart;
    const char *last = text.data() + pos;
    double parsed = 0.0;
    std::from_chars_result r = std::from_chars(first, last, parsed, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        parsed = OutOfRange(text.substr(mantissaStart, mantissaEnd - mantissaStart), exponent, false);
    else if (r.ec != std::errc() || r.ptr != last)
        return 0;  // cannot happen for the text checked above
    // The sign was stepped over before mantissaStart because from_chars does not accept a leading
    // "+". It is put back here, which is why OutOfRange gets false.
    value = negative ? -parsed : parsed;
    return pos;
}

TxtLineFields ReadTxtLine(std::string_view line)
{
    line = line.substr(0, line.find('\0'));

    TxtLineFields f;
    enum class Step { Number, Separator, Integer, Symbol, Name };
    using S = Step;
    // Each finished step adds one to n, separators too: "50.1;8.2" finishes three steps and
    // returns 3.
    static constexpr Step kTemplate[] = {
        S::Number, S::Separator, S::Number, S::Separator, S::Number, S::Separator, S::Number, S::Separator,
        S::Integer, S::Separator, S::Integer, S::Separator, S::Integer, S::Separator,
        S::Integer, S::Separator, S::Integer, S::Separator, S::Integer, S::Separator,
        S::Symbol, S::Separator, S::Name,
    };
    // Both lists follow the order of the Number and Integer steps in kTemplate; a further step of
    // either kind needs its entry here, or the index runs past the end.
    double *numbers[] = {&f.latitude, &f.longitude, &f.altitude, &f.speed};
    int *integers[] = {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second};
    int numberIndex = 0, integerIndex = 0;

    int n = 0;
    size_t pos = 0;
    // Running out of text ends the line like scanf's input failure: -1 before the first
    // conversion, else the count so far. A field that does not match ends it with the count.
    auto inputEnded = [&] { return n == 0 ? -1 : n; };
    for (Step step : kTemplate) {
        if (step == S::Number || step == S::Integer) {
            // White space is skipped before numbers but not before separators: a tab between 50.1
            // and 8.2 is no separator, so that line ends with a count of 1.
            pos = SkipSpace(line, pos);
            if (pos >= line.size()) {
                f.conversions = inputEnded();
                return f;
            }
        } else if (pos >= line.size()) {
            f.conversions = inputEnded();
            return f;
        }
        switch (step) {
        case S::Number: {
            double value = 0.0;
            size_t used = ScanDecimal(line.substr(pos), value);
            if (used == 0) {
                f.conversions = n;
                return f;
            }
            *numbers[numberIndex++] = value;
            pos += used;
            break;
        }
        case S::Integer: {
            size_t p = pos;
            bool negative = false;
            if (line[p] == '+' || line[p] == '-') {
                negative = line[p] == '-';
                ++p;
            }
            if (p >= line.size() || !IsDigit(line[p])) {
                f.conversions = n;
                return f;
            }
            // Held at the limits of int: a longer digit run never wraps into another value.
            long long value = 0;
            while (p < line.size() && IsDigit(line[p])) {
                // The last multiplication starts from INT_MAX at most and gives at most
                // 21474836479, which fits long long; later digits are stepped over.
                if (value <= INT_MAX)
                    value = value * 10 + (line[p] - '0');
                ++p;
            }
            if (negative)
                value = -value;
            *integers[integerIndex++] = static_cast<int>(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
            pos = p;
            break;
        }
        case S::Separator: {
            size_t p = pos;
            // Takes the whole run, so an empty field leaves no trace: in "50.1;;8.2" the 8.2
            // becomes the longitude.
            while (p < line.size() && IsSeparator(line[p]))
                ++p;
            if (p == pos) {
                f.conversions = n;
                return f;
            }
            pos = p;
            break;
        }
        case S::Symbol:
        case S::Name: {
            size_t p = pos;
            // Blanks inside stay, but a colon ends the text: "Old hut: north" gives "Old hut".
            while (p < line.size() && !EndsText(line[p]))
                ++p;
            if (p == pos) {
                f.conversions = n;
                return f;
            }
            (step == S::Symbol ? f.symbol : f.name) = line.substr(pos, p - pos);
            pos = p;
            break;
        }
        }
        ++n;
    }
    f.conversions = n;
    return f;
}

// ---- TxtLineSplitter ----------------------------------------------------------------

bool TxtLineSplitter::Deliver(std::string_view line, uint64_t consumed)
{
    if (!onLine_(line, consumed))
        stopped_ = true;
    return !stopped_;
}

bool TxtLineSplitter::Feed(std::string_view bytes)
{
    if (stopped_)
        return false;
    size_t start = 0;
    // An empty read must leave the flag set, as the line feed may still come.
    if (afterCarriageReturn_ && !bytes.empty()) {
        // The line feed of a pair split between two reads.
        afterCarriageReturn_ = false;
        if (bytes[0] == '\n') {
            start = 1;
            // This byte counts towards the next line, since the previous one is already delivered:
            // "ab\r" and then "\ncd\n" report 3 and 7.
            consumed_ += 1;
        }
    }
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            break;
        size_t lineEnd = 1;
        if (bytes[end] == '\r') {
            if (end + 1 < bytes.size()) {
                if (bytes[end + 1] == '\n')
                    lineEnd = 2;
            } else {
                afterCarriageReturn_ = true;
            }
        }
        std::string_view piece = bytes.substr(start, end - start);
        consumed_ += partial_.size() + piece.size() + lineEnd;
        bool goOn;
        // A line that lies whole in this read is passed on without a copy. A joined one is a view
        // of partial_, which is cleared right after the call, so the callback must copy what it
        // keeps.
        if (partial_.empty()) {
            goOn = Deliver(piece, consumed_);
        } else {
            partial_.append(piece);
            goOn = Deliver(partial_, consumed_);
            partial_.clear();
        }
        if (!goOn)
            return false;
        start = end + lineEnd;
    }
    if (start < bytes.size())
        partial_.append(bytes.substr(start));
    return true;
}

bool TxtLineSplitter::Finish()
{
    if (stopped_)
        return false;
    afterCarriageReturn_ = false;
    // Input that ended with a line end gives no extra empty line.
    if (partial_.empty())
        return true;
    consumed_ += partial_.size();
    std::string last;
    // Moves the text out first, so partial_ is empty during the callback and a second Finish
    // delivers nothing.
    last.swap(partial_);
    return Deliver(last, consumed_);
}
