/*
 * Holds the decisions behind tile fetching, free of network and file access. One group checks
 * address templates and turns them into tile addresses and folder names. Another tells whole
 * images from cut or foreign data. A third turns cache headers into an expiry time and stores it
 * as text: TileExpiry relies on ParseHttpDate, and FormatTileCacheInfo and ParseTileCacheInfo must
 * agree on the field names. The last two functions set the pause between retries and the order in
 * which a view's tiles are listed. No state is kept between calls.
 */
#include "maps/tile_fetch_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Only text is lowered, so prefix must be given in lower case.
bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (towlower(text[i]) != prefix[i])
            return false;
    return true;
}

// The host[:port] part of an http(s) address, empty when there is none.
std::wstring_view Authority(std::wstring_view url)
{
    size_t start = 0;
    if (StartsWith(url, L"https://"))
        start = 8;
    else if (StartsWith(url, L"http://"))
        start = 7;
    else
        return {};
    // The host ends at the first slash, question mark or hash, or at the end of the address; a
    // port stays part of it.
    const size_t end = url.find_first_of(L"/?#", start);
    std::wstring_view authority = url.substr(start, end == std::wstring_view::npos ? url.npos : end - start);
    // No user name in a tile address.
    if (authority.find(L'@') != std::wstring_view::npos)
        return {};
    return authority;
}

// PNG stores its lengths with the highest byte first, whatever the byte order of the machine.
uint32_t Read32(const uint8_t *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Days from 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, so a year starts in March and the
    // leap day falls at its end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives
    // era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int MonthOf(std::string_view name)
{
    static const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string lower = Lower(name.substr(0, 3));
    for (int i = 0; i < 12; ++i)
        if (lower == kMonths[i])
            return i + 1;
    return 0;
}

}  // namespace

bool TileTemplateUsable(std::wstring_view t)
{
    if (Authority(t).empty())
        return false;
    // Without all three placeholders, different tiles would share one address.
    if (t.find(L"{z}") == t.npos || t.find(L"{x}") == t.npos || t.find(L"{y}") == t.npos)
        return false;
    // Any other opening brace, as in "{s}", is refused because TileAddress would leave it in the
    // address as it stands.
    for (size_t open = t.find(L'{'); open != t.npos; open = t.find(L'{', open + 1)) {
        const std::wstring_view rest = t.substr(open);
        if (rest.rfind(L"{z}", 0) != 0 && rest.rfind(L"{x}", 0) != 0 && rest.rfind(L"{y}", 0) != 0)
            return false;
    }
    for (wchar_t c : t)
        if (c <= L' ' || c == L'"' || c == L'<' || c == L'>' || c == L'\\')
            return false;
    return true;
}

std::wstring TileAddress(std::wstring_view t, const mercator::TileId &tile)
{
    std::wstring out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == L'{' && i + 2 < t.size() && t[i + 2] == L'}') {
            const wchar_t k = t[i + 1];
            if (k == L'z' || k == L'x' || k == L'y') {
                out += std::to_wstring(k == L'z' ? tile.zoom : k == L'x' ? tile.x : tile.y);
                // Together with the loop's own step this passes over the three characters of the
                // placeholder. Tile 5, 2 at zoom 3 turns "/{z}/{x}/{y}.png" into "/3/5/2.png".
                i += 2;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

std::wstring TileServerFolderName(std::wstring_view t)
{
    if (!TileTemplateUsable(t))
        return {};
    std::wstring name;
    for (wchar_t c : Authority(t)) {
        const bool plain =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
        // Characters such as the colon before a port can't stand in a folder name: "Maps:8080"
        // becomes "maps_8080". Lower case gives one server the same folder however its name is
        // typed.
        name += plain ? static_cast<wchar_t>(towlower(c)) : L'_';
    }
    // Never "." or ".." or a name of dots only.
    if (name.find_first_not_of(L'.') == std::wstring::npos)
        return {};
    return name;
}

ImageKind WholeImageKind(const uint8_t *data, size_t size)
{
    if (!data)
        return ImageKind::kNone;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::equal(kPng, kPng + 8, data)) {
        size_t at = 8;
        bool first = true;
        // A chunk takes at least 12 bytes: length, type and checksum. The loop condition and the
        // length test keep at from passing size, so the subtraction can't wrap around.
        while (size - at >= 12) {
            const uint32_t length = Read32(data + at);
            const uint8_t *type = data + at + 4;
            if (length > size - at - 12)
                return ImageKind::kNone;  // cut off
            if (first && !std::equal(type, type + 4, "IHDR"))
                return ImageKind::kNone;
            first = false;
            at += 12 + length;
            // The end chunk must close exactly at the last byte; data after it makes the image
            // invalid. Checksums and pixels aren't examined.
            if (std::equal(type, type + 4, "IEND"))
                return at == size ? ImageKind::kPng : ImageKind::kNone;
        }
        return ImageKind::kNone;
    }
    // For JPEG only the markers at both ends are compared, so a download cut short fails unless it
    // happens to stop at an end marker.
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && data[size - 2] == 0xFF &&
        data[size - 1] == 0xD9)
        return ImageKind::kJpeg;
    return ImageKind::kNone;
}

std::string FormatTileCacheInfo(const TileCacheInfo &info)
{
    // A line break inside a header value would start a new line in the file and be read back as
    // another field.
    auto clean = [](const std::string &v) {
        std::string out;
        for (char c : v)
            if (c != '\r' && c != '\n')
                out += c;
        return out;
    };
    std::string out = "Halvern tile cache 1\n";
    out += "Fetched: " + std::to_string(info.fetched) + "\n";
    // Expires-At is the computed Unix time that decides freshness, while Expires below keeps the
    // server's text.
    out += "Expires-At: " + std::to_string(info.expires) + "\n";
    out += "Cache-Control: " + clean(info.cacheControl) + "\n";
    out += "Expires: " + clean(info.expiresHeader) + "\n";
    out += "Last-Modified: " + clean(info.lastModified) + "\n";
    return out;
}

bool ParseTileCacheInfo(std::string_view text, TileCacheInfo &info)
{
    // Old contents are cleared first. After a false result info may still be partly filled, so
    // callers must go by the return value.
    info = TileCacheInfo();
    if (text.rfind("Halvern tile cache 1\n", 0) != 0)
        return false;
    bool fetched = false, expires = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == text.npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Splits at the first separator only, so a value may contain further colons. The title
        // line has none and is skipped, as are lines with unknown keys.
        const size_t colon = line.find(": ");
        if (colon == line.npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        const std::string value(line.substr(colon + 2));
        char *stop = nullptr;
        if (key == "Fetched") {
            info.fetched = std::strtoll(value.c_str(), &stop, 10);
            // The number must fill the whole value; "12x" or an empty value leaves the flag false,
            // and the file is then rejected.
            fetched = stop && *stop == '\0' && !value.empty();
        } else if (key == "Expires-At") {
            info.expires = std::strtoll(value.c_str(), &stop, 10);
            expires = stop && *stop == '\0' && !value.empty();
        } else if (key == "Cache-Control") {
            info.cacheControl = value;
        } else if (key == "Expires") {
            info.expiresHeader = value;
        } else if (key == "Last-Modified") {
            info.lastModified = value;
        }
    }
    return fetched && expires;
}

int64_t TileExpiry(std::string_view cacheControl, std::string_view expires, int64_t now)
{
    const std::string cc = Lower(cacheControl);
    int64_t maxAge = -1, sMaxAge = -1;
    bool noCache = false;
    size_t at = 0;
    while (at <= cc.size()) {
        size_t end = cc.find(',', at);
        if (end == cc.npos)
            end = cc.size();
        std::string item = cc.substr(at, end - at);
        at = end + 1;
        // An item of blanks only is erased whole: find_first_not_of returns npos here, and on the
        // emptied string the next line erases from 0.
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        auto number = [&](size_t from) {
            const std::string digits = item.substr(from);
            // At most 12 digits are taken, so neither the conversion nor adding it to the present
            // time can overflow. Anything else gives -1, which counts as not given.
            if (digits.empty() || digits.find_first_not_of("0123456789") != digits.npos || digits.size() > 12)
                return int64_t{-1};
            return static_cast<int64_t>(std::strtoll(digits.c_str(), nullptr, 10));
        };
        if (item == "no-cache" || item == "no-store")
            noCache = true;
        else if (item.rfind("max-age=", 0) == 0)
            maxAge = number(8);
        else if (item.rfind("s-maxage=", 0) == 0)
            sMaxAge = number(9);
    }
    // The order sets the precedence: no-cache or no-store, then s-maxage, then max-age, then the
    // Expires header, then the default lifetime. With now at 1000, "public, max-age=600" gives
    // 1600. A result equal to now is already expired, because Fetch asks for a later time.
    if (noCache)
        return now;
    if (sMaxAge >= 0)
        return now + sMaxAge;
    if (maxAge >= 0)
        return now + maxAge;
    int64_t when = 0;
    if (!expires.empty())
        return ParseHttpDate(expires, when) ? when : now;  // an invalid Expires means expired
    return now + kDefaultTileLifetime;
}

bool ParseHttpDate(std::string_view text, int64_t &unixSeconds)
{
    // Letters and digits make tokens; everything else separates them.
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            current += c;
        } else if (!current.empty()) {
            tokens.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    auto number = [&](size_t i, int &out) {
        // The limit of four digits fits a year and keeps atoi within the range of int.
        if (i >= tokens.size() || tokens[i].empty() || tokens[i].size() > 4 ||
            tokens[i].find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::atoi(tokens[i].c_str());
        return true;
    };
    size_t mi = 0;
    int month = 0;
    // The month is the fixed point from which the other fields are counted. Weekday names don't
    // match: short ones are no month, and long ones aren't three letters.
    for (; mi < tokens.size(); ++mi)
        if (tokens[mi].size() == 3 && (month = MonthOf(tokens[mi])) != 0)
            break;
    if (!month)
        return false;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    bool ok;
    // A number before the month means the day comes first. In the other form the token before it
    // is a weekday, so number fails and the year is read last.
    if (mi >= 1 && number(mi - 1, day))  // "06 Nov 1994 08:49:37" and "06-Nov-94 08:49:37"
        ok = number(mi + 1, year) && number(mi + 2, hour) && number(mi + 3, minute) && number(mi + 4, second);
    else  // "Nov  6 08:49:37 1994"
        ok = number(mi + 1, day) && number(mi + 2, hour) && number(mi + 3, minute) && number(mi + 4, second) &&
             number(mi + 5, year);
    if (!ok)
        return false;
    // Two-digit years split at 70: 94 becomes 1994 and 25 becomes 2025.
    if (year < 100)
        year += year < 70 ? 2000 : 1900;
    // Second 60 is let through for leap seconds. No sign can occur, since the tokens hold only
    // letters and digits.
    if (day < 1 || day > 31 || year < 1970 || hour > 23 || minute > 59 || second > 60)
        return false;
    // The zone name isn't looked at; the time is taken as GMT. "06 Nov 1994 08:49:37" gives day
    // 9075 and 31777 seconds, together 784111777.
    unixSeconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
                  minute * 60 + second;
    return true;
}

std::string FormatHttpDate(int64_t t)
{
    // Starts with Thursday because day 0, 1 January 1970, was one; day 9075 leaves 3 when divided
    // by 7, a Sunday. The names are fixed English since HTTP asks for them in every locale.
    static const char *const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t < 0)
        t = 0;
    const int64_t days = t / 86400, rest = t % 86400;
    // Civil date from days (Howard Hinnant's algorithm).
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first makes the division by 365 exact. Day 9075 has doe 144155,
    // which gives yoe 394, doy 250 and mp 8, so 6 November.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the calendar year is one
    // higher for them.
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02lld:%02lld:%02lld GMT", kDays[days % 7], d, kMonths[m - 1],
                  static_cast<long long>(y), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

uint32_t TileRetryPauseMs(int failures, uint32_t baseMs)
{
    constexpr uint64_t kMaxPause = 5 * 60 * 1000;
    if (failures < 1)
        failures = 1;
    uint64_t pause = baseMs;
    // Doubles once for each failure after the first: a base of 2000 gives 2000, 4000, 8000 and
    // from the ninth failure on the cap of 300000. Stopping at the cap keeps a long run of
    // failures from overflowing the product.
    for (int i = 1; i < failures && pause < kMaxPause; ++i)
        pause *= 2;
    return static_cast<uint32_t>(std::min<uint64_t>(pause, kMaxPause));
}

std::vector<mercator::TileId> TilesWithRing(int zoom, int x0, int y0, int x1, int y1)
{
    std::vector<mercator::TileId> tiles;
    if (zoom < 0 || zoom > 30 || x1 < x0 || y1 < y0)
        return tiles;
    const int64_t n = int64_t{1} << zoom;
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    struct Candidate {
        mercator::TileId tile;
        bool ring;
        double distance;
    };
    std::vector<Candidate> candidates;
    // At most the whole world once.
    const bool wholeWidth = int64_t{x1} - x0 + 3 > n;
    // The range includes both ends and gets one column on each side, hence plus 3. If that is more
    // than the n columns of the world, it starts at x0 without the left ring column and takes each
    // column once.
    const int64_t width = wholeWidth ? n : int64_t{x1} - x0 + 3;
    const int64_t first = wholeWidth ? x0 : int64_t{x0} - 1;
    for (int64_t y = int64_t{y0} - 1; y <= int64_t{y1} + 1; ++y) {
        // Rows don't wrap: there is nothing beyond the north and south edges.
        if (y < 0 || y >= n)
            continue;
        for (int64_t i = 0; i < width; ++i) {
            const int64_t x = first + i;
            const bool ring = x < x0 || x > x1 || y < y0 || y > y1;
            // The remainder of a negative number is negative in C++, so n is added before the
            // second one: column -1 at zoom 3 becomes 7.
            const int wrapped = static_cast<int>(((x % n) + n) % n);
            candidates.push_back(
                {{zoom, wrapped, static_cast<int>(y)}, ring, (x - cx) * (x - cx) + (y - cy) * (y - cy)});
        }
    }
    // Visible tiles come before the ring, and each group runs outwards from the centre, which is
    // the order Want expects. Distance uses the unwrapped column, so a neighbour across the date
    // line counts as near. For tile 0, 0 at zoom 3 the list is 0,0, then 7,0, 1,0, 0,1, then 7,1
    // and 1,1.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.ring != b.ring ? !a.ring : a.distance < b.distance;
    });
    for (const Candidate &c : candidates) {
        const bool seen = std::any_of(tiles.begin(), tiles.end(),
                                      [&](const mercator::TileId &t) { return t.x == c.tile.x && t.y == c.tile.y; });
        if (!seen)
            tiles.push_back(c.tile);
    }
    return tiles;
}
