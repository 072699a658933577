// NMEA simulator: writes a straight walk as $GPRMC/$GPGGA/$GPGSA/$GPGSV sentences, one
// set per interval, to standard output or to a file or port.
//
//   nmeasim [--out PATH] [--interval-ms N] [--count N] [--lat DEG] [--lon DEG]
//           [--speed KNOTS] [--course DEG] [--satellites N] [--combined]
//
// --count 0 (the default) runs until the output goes away. --combined sends what a
// multi-constellation receiver sends: GN position sentences, one GSA per constellation and
// the GSV cycles of GPS, GLONASS, Galileo and BeiDou (--satellites each).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gps/nmea_walk.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: nmeasim [--out PATH] [--interval-ms N] [--count N] [--lat DEG] [--lon DEG]\n"
                 "               [--speed KNOTS] [--course DEG] [--satellites N] [--combined]\n");
}

}  // namespace

int main(int argc, char **argv)
{
    WalkSettings s;
    std::string out;
    long intervalMs = 1000;
    long count = 0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--combined")) {
            s.combined = true;
            continue;
        }
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            Usage();
            return 2;
        }
        if (!std::strcmp(a, "--out"))
            out = v;
        else if (!std::strcmp(a, "--interval-ms"))
            intervalMs = std::strtol(v, nullptr, 10);
        else if (!std::strcmp(a, "--count"))
            count = std::strtol(v, nullptr, 10);
        else if (!std::strcmp(a, "--lat"))
            s.latitude = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--lon"))
            s.longitude = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--speed"))
            s.speedKnots = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--course"))
            s.courseDegrees = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--satellites"))
            s.satellites = static_cast<int>(std::strtol(v, nullptr, 10));
        else {
            Usage();
            return 2;
        }
        ++i;
    }
    if (intervalMs < 0)
        intervalMs = 0;

    HANDLE h;
    if (out.empty()) {
        h = GetStdHandle(STD_OUTPUT_HANDLE);
    } else {
        std::wstring path(out.begin(), out.end());
        // A port ("COM7:", "\\.\COM12") must exist; a file is written afresh.
        bool port = path.back() == L':' || path.rfind(L"\\\\.\\", 0) == 0;
        h = CreateFileW(path.c_str(), GENERIC_WRITE, port ? 0 : FILE_SHARE_READ, nullptr,
                        port ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "nmeasim: cannot open %s (error %lu)\n", out.c_str(), GetLastError());
            return 1;
        }
    }

    NmeaWalk walk(s);
    for (long n = 0; count == 0 || n < count; ++n) {
        std::string block;
        for (const std::string &sentence : walk.Step())
            block += sentence;
        DWORD written = 0;
        if (!WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) ||
            written != block.size())
            return 0;  // the reader went away
        if (intervalMs)
            Sleep(static_cast<DWORD>(intervalMs));
    }
    if (!out.empty())
        CloseHandle(h);
    return 0;
}
