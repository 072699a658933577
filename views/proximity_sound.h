// The proximity sound of the destination guidance: one, two or three sounds per burst in
// the distance bands around 100, 50 and 15 m, each band driven by a timer of the main
// window (ids 200, 201, 202).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr unsigned kProximityTimerFar = 200;
constexpr unsigned kProximityTimerMiddle = 201;
constexpr unsigned kProximityTimerNear = 202;
constexpr uint32_t kNavigationSound = 0x10;  // navigationOptions
// The distance while nothing is guided (no destination, the guide off): every band ends at
// its next tick without another sound.
constexpr uint32_t kNoProximityDistance = 0xFFFFFFFFu;

struct ProximityBand {
    unsigned timerId;
    uint32_t nearest, farthest;  // metres, both included
    int burst;                   // sounds per burst
    unsigned pause;              // ms between the sounds of a burst
    unsigned pauseAfterBurst;    // ms
    int remaining = 0;
    bool active = false;
};

// What the sound needs of the outside world; tests record the calls.
struct ProximitySoundHooks {
    std::function<void(unsigned timerId, unsigned periodMs)> startTimer;  // (re)starts
    std::function<void(unsigned timerId)> stopTimer;
    std::function<bool(const std::wstring &path)> play;  // synchronous, no system default
    std::function<uint32_t()> currentDistance;
    std::function<std::wstring()> pointSoundPath;
    std::function<std::wstring()> defaultSoundPath;
};

class ProximitySound {
public:
    explicit ProximitySound(ProximitySoundHooks hooks);

    // A band entered that is not sounding yet starts its burst at once (1 ms timer). With
    // the option off every band stops.
    void Update(uint32_t distance, bool soundOn);
    // One tick of a band's timer: the next sound of the burst, a new burst while still in
    // the band, or the band's end once the user has left it (at once, mid-burst too, when
    // nothing is guided any more).
    void Tick(unsigned timerId);

    const ProximityBand *Band(unsigned timerId) const;

private:
    ProximityBand *FindBand(unsigned timerId);

    ProximityBand bands_[3];
    ProximitySoundHooks hooks_;
};

// The program's sound, on the main window's timers, the guidance record's paths and
// PlaySoundW.
void UpdateProximitySound(uint32_t distance);
void ProximitySoundTick(unsigned timerId);
bool IsProximityTimer(unsigned timerId);
