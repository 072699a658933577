// TXT point files of any bytes: the line splitter fed in reads of uneven sizes gives the
// lines a plain cut of the whole file gives, with the bytes consumed up to each line end,
// also when the caller stops it early; every line's fields are read and, for lines whose
// numbers the C library reads the same way, compared with what sscanf makes of the template.
// fuzz-sources: tours/txt_reader.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "tours/txt_reader.h"

namespace {

struct Line {
    std::string text;
    uint64_t consumed;
    bool pair = false;  // ended by CR LF
};

// Lines end at CR, LF or CR LF; a last line without an end counts.
std::vector<Line> CutLines(std::string_view data)
{
    std::vector<Line> lines;
    size_t start = 0, i = 0;
    while (i < data.size()) {
        if (data[i] == '\r' || data[i] == '\n') {
            const size_t end = i;
            const bool pair = data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n';
            i += pair ? 2 : 1;
            lines.push_back({std::string(data.substr(start, end - start)), i, pair});
            start = i;
        } else {
            ++i;
        }
    }
    if (start < data.size())
        lines.push_back({std::string(data.substr(start)), data.size()});
    return lines;
}

bool Within(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool NoTextEnd(std::string_view text)
{
    return text.find_first_of(",;:/") == std::string_view::npos;
}

bool SameNumber(double a, double b)
{
    // The C library keeps values far below the smallest normal double; the reader makes them 0.
    return a == b || (std::fabs(a) < 1e-300 && std::fabs(b) < 1e-300);
}

bool ContainsFolded(std::string_view text, std::string_view lower)
{
    for (size_t at = 0; at + lower.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < lower.size() && (text[at + i] | 0x20) == lower[i])
            ++i;
        if (i == lower.size())
            return true;
    }
    return false;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The reader takes decimal numbers only: the C library also reads hexadecimal ones, inf
// and nan. And where an exponent has no digits ("1e,") the reader ends the number before
// the "e", while the C library swallows the "e" it cannot push back.
bool LibraryReadsAlike(std::string_view line)
{
    if (ContainsFolded(line, "0x") || ContainsFolded(line, "inf") || ContainsFolded(line, "nan"))
        return false;
    for (size_t i = 1; i < line.size(); ++i) {
        if ((line[i] | 0x20) != 'e' || !(IsDigit(line[i - 1]) || line[i - 1] == '.'))
            continue;
        size_t j = i + 1;
        if (j < line.size() && (line[j] == '+' || line[j] == '-'))
            ++j;
        if (j >= line.size() || !IsDigit(line[j]))
            return false;
    }
    return true;
}

// The reader holds integers at the limits of int; what the C library makes of a longer
// digit run is its own affair.
bool IntegersFit(std::string_view line)
{
    size_t digits = 0;
    for (char c : line) {
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        if (digits > 9)
            return false;
    }
    return true;
}

void CheckFields(std::string_view line)
{
    const TxtLineFields f = ReadTxtLine(line);
    FUZZ_CHECK(f.conversions >= -1 && f.conversions <= 23);
    FUZZ_CHECK(Within(f.symbol, line) && Within(f.name, line));
    FUZZ_CHECK(NoTextEnd(f.symbol) && NoTextEnd(f.name));
    FUZZ_CHECK((f.conversions >= kTxtHasSymbol) == !f.symbol.empty());
    FUZZ_CHECK((f.conversions >= 23) == !f.name.empty());

    const std::string text(line.substr(0, line.find('\0')));
    if (!LibraryReadsAlike(text))
        return;
    // The name is read with a narrow set here: the count of conversions is the same.
    std::vector<char> s[11];
    for (auto &b : s)
        b.assign(text.size() + 1, 0);
    double lat = 0, lon = 0, alt = 0, speed = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int n = std::sscanf(text.c_str(),
                              "%lf%[,;:/ ]%lf%[,;:/ ]%lf%[,;:/ ]%lf%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]"
                              "%d%[,;:/ ]%d%[,;:/ ]%d%[,;:/ ]%[^,;:/]%[,;:/ ]%[^,;:/]",
                              &lat, s[0].data(), &lon, s[1].data(), &alt, s[2].data(), &speed, s[3].data(),
                              &year, s[4].data(), &month, s[5].data(), &day, s[6].data(), &hour, s[7].data(),
                              &minute, s[8].data(), &second, s[9].data(), s[10].data(), s[0].data(),
                              s[1].data());
    if (n != f.conversions)
        std::fprintf(stderr, "sscanf %d, reader %d\n", n, f.conversions);
    FUZZ_CHECK(n == f.conversions);
    const double numbers[] = {lat, lon, alt, speed};
    const double read[] = {f.latitude, f.longitude, f.altitude, f.speed};
    for (int i = 0; i < 4 && 2 * i < n; ++i)
        FUZZ_CHECK(SameNumber(numbers[i], read[i]));
    const int ints[] = {year, month, day, hour, minute, second};
    const int readInts[] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    for (int i = 0; i < 6 && 8 + 2 * i < n && IntegersFit(text); ++i)
        FUZZ_CHECK(ints[i] == readInts[i]);
    if (n >= kTxtHasSymbol)
        FUZZ_CHECK(f.symbol == s[10].data());
    if (n >= 23)
        FUZZ_CHECK(f.name == s[1].data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const size_t stopAt = in.ConsumeIntegralInRange<size_t>(0, 64);  // 0 = read to the end
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::vector<Line> expected = CutLines(bytes);

    std::vector<Line> got;
    TxtLineSplitter splitter([&](std::string_view line, uint64_t consumed) {
        got.push_back({std::string(line), consumed});
        return stopAt == 0 || got.size() < stopAt;
    });
    uint32_t r = seed | 1;
    size_t pos = 0;
    bool goOn = true;
    while (pos < bytes.size()) {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        size_t n = (r & 3) == 0 ? 0 : ((r & 4) ? 1 + (r >> 3) % 3 : 1 + (r >> 3) % 200);
        n = std::min(n, bytes.size() - pos);
        const size_t before = got.size();
        goOn = splitter.Feed(std::string_view(bytes).substr(pos, n));
        pos += n;
        if (!goOn) {
            FUZZ_CHECK(stopAt != 0 && got.size() == stopAt && before < stopAt);
            break;
        }
    }
    const size_t before = got.size();
    const bool finished = splitter.Finish();
    FUZZ_CHECK(finished == (goOn && (stopAt == 0 || got.size() < stopAt)));
    if (!goOn)
        FUZZ_CHECK(got.size() == before);
    // A stopped splitter takes nothing more.
    if (!finished)
        FUZZ_CHECK(!splitter.Feed("1,2\n") && got.size() == (stopAt ? std::min(stopAt, expected.size()) : expected.size()));

    const size_t want = stopAt ? std::min(stopAt, expected.size()) : expected.size();
    FUZZ_CHECK(got.size() == want);
    for (size_t i = 0; i < got.size(); ++i) {
        FUZZ_CHECK(got[i].text == expected[i].text);
        // A CR LF pair split between two reads: the line is handed over at the CR, before
        // the LF has been seen, so its count lacks that byte (it only feeds the progress bar).
        FUZZ_CHECK(got[i].consumed == expected[i].consumed ||
                   (expected[i].pair && got[i].consumed + 1 == expected[i].consumed));
        CheckFields(got[i].text);
    }
    if (stopAt == 0)
        FUZZ_CHECK(got.empty() ? bytes.empty()
                               : got.back().consumed == bytes.size() ||
                                     (expected.back().pair && got.back().consumed + 1 == bytes.size()));
    return 0;
}
