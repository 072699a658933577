// The generated pocket query of the import benchmarks: GPX 1.0 with the geocache
// extension (HTML descriptions, hints, five logs per cache, attributes, now and then travel
// bugs), the same on every machine.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace benchgpx {

// A fixed sequence, the same on every machine and library.
class Random {
public:
    // The seed is the whole state, so two objects with equal seeds return equal sequences.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        // The state moves on by a fixed odd step, wrapping at 64 bits, so it takes every 64-bit
        // value once before it repeats. The lines below mix only a copy and leave the state alone.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 to n - 1; n must be positive, as 0 would divide by zero. The remainder is taken in
    // 64 bits before the cast, so the result cannot be negative.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the power 53.
    // The result can be 0 but never reaches 1.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    uint64_t state_;
};

// The escapes are UTF-8 bytes, matching the encoding the XML header declares. One literal is split
// before its "e" because a hex escape would otherwise take that letter as a further digit.
const char *const kWords[] = {
    "der",    "Weg",     "f\xc3\xbchrt",  "am",      "Bach",     "entlang", "bis",    "zur",     "alten",
    "M\xc3\xbchle", "the",     "cache",   "is",      "hidden",   "near",    "a",      "small",   "bridge",
    "bitte",  "leise",   "sein",    "Muggels", "parking",  "Stra\xc3\x9f" "e", "Wald",   "tree",    "stone",
    "Aussicht", "view",  "over",    "river",   "Schatz",   "Dose",    "log",    "book",    "pencil",
    "bring",  "your",    "own",     "pen",     "winter",   "Sommer",  "Familie", "kids",   "dogs",
};
const char *const kTypes[] = {"Traditional Cache", "Multi-cache", "Unknown Cache", "Letterbox Hybrid",
                              "Earthcache"};
// AppendCache draws from this table, kLogTypes, kAttributes and kPeople with literal bounds (5, 4,
// 10 and 10) in places, so a change of length must be carried over there.
const char *const kContainers[] = {"Micro", "Small", "Regular", "Large", "Other"};
const char *const kLogTypes[] = {"Found it", "Didn't find it", "Write note", "Owner Maintenance"};
const char *const kAttributes[] = {"Dogs", "Bicycles", "Scenic view", "Takes less than an hour",
                                   "Available at all times", "Stroller accessible", "Flashlight required",
                                   "Parking available", "Public transportation", "Recommended for kids"};
// Names go into the XML as they stand, so an ampersand must already be escaped here.
const char *const kPeople[] = {"Flussratte", "Bergziege", "Wanderer", "Kiwi", "Sucher", "M\xc3\xbcller &amp; Co",
                               "TeamNord", "geo_fox", "Eule", "Kletterer"};

inline std::string Sentence(Random &r, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i)
            s += ' ';
        s += kWords[r.Below(static_cast<int>(std::size(kWords)))];
    }
    // Only ASCII a to z is raised, by 32: "der" becomes "Der". No word starts with a multi-byte
    // character, so none is split.
    s[0] = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 32 : s[0]);
    return s + '.';
}

// Adds whole sentences of 5 to 16 words until the size is reached, so the result usually runs past
// `bytes`; it ends in a space.
inline std::string Text(Random &r, size_t bytes)
{
    std::string s;
    while (s.size() < bytes)
        s += Sentence(r, 5 + r.Below(12)) + ' ';
    return s;
}

// HTML as the files carry it: escaped, in lines ending in CR LF.
inline std::string Html(Random &r, size_t bytes)
{
    std::string s;
    while (s.size() < bytes) {
        // Half of the blocks are paragraphs, since 2 and 3 both fall to the default; headings and
        // images get a quarter each.
        switch (r.Below(4)) {
        case 0:
            s += "&lt;h3&gt;" + Sentence(r, 3) + "&lt;/h3&gt;\r\n";
            break;
        case 1:
            s += "&lt;img src=&quot;http://img.example.org/" + std::to_string(r.Next() % 100000) +
                 ".jpg&quot; alt=&quot;Bild&quot; /&gt;\r\n";
            break;
        default:
            // The space is escaped twice: reading the XML turns it into the HTML entity, which is
            // what belongs in the description.
            s += "&lt;p&gt;" + Text(r, 150 + r.Below(300)) + "&amp;nbsp;&lt;b&gt;" + Sentence(r, 4) +
                 "&lt;/b&gt;&lt;/p&gt;\r\n";
            break;
        }
    }
    return s;
}

// Days stop at 28, so every month gives a valid date. The years run from 2005 to 2024.
inline std::string Date(Random &r)
{
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", 2005 + r.Below(20), 1 + r.Below(12), 1 + r.Below(28),
                  r.Below(24), r.Below(60), r.Below(60));
    return b;
}

// Writes i + 40000 in base 31 with the digits below, so different indexes get different codes. For
// i = 0, 40000 splits into 1, 10, 19, 10, which gives "GC1AKA".
inline std::string Code(int i)
{
    static const char kDigits[] = "0123456789ABCDEFGHJKMNPQRTVWXYZ";
    std::string s;
    // Remainders come out lowest digit first, so each goes in at the front.
    for (int n = i + 40000; n; n /= 31)
        s.insert(s.begin(), kDigits[n % 31]);
    return "GC" + s;
}

// Position in degrees, distance from the centre in kilometres.
struct Place {
    double latitude, longitude, distance;
};

// A query lists the caches around its centre by distance, as the query service does.
inline std::vector<Place> Places(Random &r, int caches)
{
    // The bounds written in the header of WritePocketQuery enclose this circle, so a new centre or
    // radius needs new bounds there.
    const double kCentreLat = 48.137154, kCentreLon = 11.575382, kRadiusKm = 30.0, kPi = 3.14159265358979;
    std::vector<Place> places;
    places.reserve(static_cast<size_t>(caches));
    for (int i = 0; i < caches; ++i) {
        // The square root spreads the caches evenly over the area; without it they would crowd at
        // the centre. A draw of 0.25 gives 15 km, so a quarter of them lie within half the radius.
        const double d = kRadiusKm * std::sqrt(r.Unit()), a = 2 * kPi * r.Unit();
        // A degree of latitude is taken as 111.2 km. A degree of longitude is shorter by the
        // cosine of the latitude, about 74.2 km here.
        places.push_back({kCentreLat + d * std::cos(a) / 111.2,
                          kCentreLon + d * std::sin(a) / (111.2 * std::cos(kCentreLat * kPi / 180)), d});
    }
    std::sort(places.begin(), places.end(), [](const Place &x, const Place &y) { return x.distance < y.distance; });
    return places;
}

// Appends one complete waypoint to `out`. Name, owner and type are drawn once and repeated in
// several elements so that these agree. Each draw advances the shared generator, so one added or
// dropped here changes everything generated after it.
inline void AppendCache(std::string &out, Random &r, int i, const Place &place)
{
    char b[512];
    const std::string code = Code(i);
    const std::string name = Sentence(r, 2 + r.Below(3));
    const char *type = kTypes[r.Below(static_cast<int>(std::size(kTypes)))];
    const char *owner = kPeople[r.Below(static_cast<int>(std::size(kPeople)))];
    // Half steps from 1.0 to 5.0, as the draw runs from 0 to 8.
    const double difficulty = 1 + 0.5 * r.Below(9), terrain = 1 + 0.5 * r.Below(9);
    std::snprintf(b, sizeof b, "  <wpt lat=\"%.6f\" lon=\"%.6f\">\r\n", place.latitude, place.longitude);
    out += b;
    out += "    <time>" + Date(r) + "</time>\r\n";
    out += "    <name>" + code + "</name>\r\n";
    std::snprintf(b, sizeof b, "    <desc>%s by %s, %s (%.1f/%.1f)</desc>\r\n", name.c_str(), owner, type, difficulty,
                  terrain);
    out += b;
    out += "    <url>http://www.example.org/seek/cache_details.aspx?guid=" + std::to_string(r.Next()) + "</url>\r\n";
    out += "    <urlname>" + name + "</urlname>\r\n";
    out += "    <sym>Geocache</sym>\r\n";
    out += std::string("    <type>Geocache|") + type + "</type>\r\n";
    // Counts up with the index as the code does, so ids stay unique within a file.
    out += "    <groundspeak:cache id=\"" + std::to_string(100000 + i) +
           "\" available=\"True\" archived=\"False\" xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\">\r\n";
    out += "      <groundspeak:name>" + name + "</groundspeak:name>\r\n";
    out += std::string("      <groundspeak:placed_by>") + owner + "</groundspeak:placed_by>\r\n";
    out += "      <groundspeak:owner id=\"" + std::to_string(r.Below(100000)) + "\">" + owner +
           "</groundspeak:owner>\r\n";
    out += std::string("      <groundspeak:type>") + type + "</groundspeak:type>\r\n";
    out += std::string("      <groundspeak:container>") + kContainers[r.Below(5)] + "</groundspeak:container>\r\n";
    out += "      <groundspeak:attributes>\r\n";
    // The count, 2 to 6, is drawn once in the initialiser; drawn in the condition it would change
    // on each pass. Id and text are drawn separately, so they need not match and may repeat.
    for (int a = 0, n = 2 + r.Below(5); a < n; ++a)
        out += "        <groundspeak:attribute id=\"" + std::to_string(1 + r.Below(60)) + "\" inc=\"" +
               std::to_string(r.Below(2)) + "\">" + kAttributes[r.Below(10)] + "</groundspeak:attribute>\r\n";
    out += "      </groundspeak:attributes>\r\n";
    std::snprintf(b, sizeof b,
                  "      <groundspeak:difficulty>%.1f</groundspeak:difficulty>\r\n"
                  "      <groundspeak:terrain>%.1f</groundspeak:terrain>\r\n",
                  difficulty, terrain);
    out += b;
    out += "      <groundspeak:country>Germany</groundspeak:country>\r\n";
    out += "      <groundspeak:state>Bayern</groundspeak:state>\r\n";
    out += "      <groundspeak:short_description html=\"True\">" + Html(r, 150 + r.Below(250)) +
           "</groundspeak:short_description>\r\n";
    // The bulk of a cache: at least 1,500 to 5,499 bytes, plus whatever the last block runs over.
    out += "      <groundspeak:long_description html=\"True\">" + Html(r, 1500 + r.Below(4000)) +
           "</groundspeak:long_description>\r\n";
    out += "      <groundspeak:encoded_hints>" + Text(r, 20 + r.Below(120)) + "</groundspeak:encoded_hints>\r\n";
    out += "      <groundspeak:logs>\r\n";
    for (int l = 0; l < 5; ++l) {
        out += "        <groundspeak:log id=\"" + std::to_string(r.Next() % 900000000) + "\">\r\n";
        out += "          <groundspeak:date>" + Date(r) + "</groundspeak:date>\r\n";
        out += std::string("          <groundspeak:type>") + kLogTypes[r.Below(4)] + "</groundspeak:type>\r\n";
        out += "          <groundspeak:finder id=\"" + std::to_string(r.Below(1000000)) + "\">" +
               kPeople[r.Below(10)] + "</groundspeak:finder>\r\n";
        out += "          <groundspeak:text encoded=\"False\">" + Text(r, 40 + r.Below(500)) +
               "</groundspeak:text>\r\n";
        out += "        </groundspeak:log>\r\n";
    }
    out += "      </groundspeak:logs>\r\n";
    // About one cache in ten carries one or two travel bugs; the others get the empty element.
    if (r.Below(10) == 0) {
        out += "      <groundspeak:travelbugs>\r\n";
        for (int t = 0, n = 1 + r.Below(2); t < n; ++t)
            out += "        <groundspeak:travelbug id=\"" + std::to_string(r.Below(100000)) + "\" ref=\"TB" +
                   std::to_string(1000 + r.Below(9000)) + "\">\r\n          <groundspeak:name>" + Sentence(r, 2) +
                   "</groundspeak:name>\r\n        </groundspeak:travelbug>\r\n";
        out += "      </groundspeak:travelbugs>\r\n";
    } else {
        out += "      <groundspeak:travelbugs />\r\n";
    }
    out += "    </groundspeak:cache>\r\n  </wpt>\r\n";
}

// Streams the file out in pieces, so that the generator adds nothing to the peak memory.
inline bool WritePocketQuery(const std::wstring &path, int caches)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    // After the first failed or short write `ok` stays false and later writes are skipped. The
    // buffer is emptied even then, so memory stays bounded.
    auto flush = [&](std::string &s) {
        DWORD put = 0;
        ok = ok && WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
        s.clear();
    };
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "version=\"1.0\" creator=\"Pocket Query\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
        "http://www.topografix.com/GPX/1/0/gpx.xsd http://www.groundspeak.com/cache/1/0/1 "
        "http://www.groundspeak.com/cache/1/0/1/cache.xsd\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
        "  <name>Benchmark query</name>\r\n"
        "  <desc>Geocache file generated for the import benchmark</desc>\r\n"
        "  <author>Query service</author>\r\n"
        "  <time>2026-12-18T07:06:18.5938576-08:00</time>\r\n"
        "  <bounds minlat=\"47.86\" minlon=\"11.17\" maxlat=\"48.41\" maxlon=\"11.98\" />\r\n";
    // One generator serves the places and then the texts. The places take two draws per cache
    // first, so a smaller query is not the beginning of a larger one.
    Random r(20261218);
    const std::vector<Place> places = Places(r, caches);
    for (int i = 0; i < caches; ++i) {
        AppendCache(out, r, i, places[static_cast<size_t>(i)]);
        // Checked after each whole cache, so the buffer passes 1 MiB by less than one cache.
        if (out.size() > (1u << 20))
            flush(out);
    }
    out += "</gpx>\r\n";
    // Writes the remainder, and for zero caches the whole file. On failure the partial file stays
    // on disk and the caller gets false.
    flush(out);
    CloseHandle(h);
    return ok;
}


}  // namespace benchgpx
