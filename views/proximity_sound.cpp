/*
 * Turns the distance to the destination into bursts of sound, one timer for each distance band.
 * Update starts a band when the distance enters it; from then on Tick keeps the band going,
 * setting its timer again after each step and asking the hooks for a fresh distance.
 * ProximitySound reaches timers, guidance and playback through its hooks alone, and the free
 * functions at the end bind one shared instance to the main window and PlaySoundW.
 */
#include "views/proximity_sound.h"

#include <windows.h>
#include <mmsystem.h>

#include "base/app_state.h"
#include "manager/guidance_state.h"

ProximitySound::ProximitySound(ProximitySoundHooks hooks)
    : bands_{{kProximityTimerFar, 95, 105, 1, 10000, 10000},
             {kProximityTimerMiddle, 45, 55, 2, 1000, 9000},
             {kProximityTimerNear, 10, 20, 3, 1000, 8000}},
      hooks_(std::move(hooks))
{
}

ProximityBand *ProximitySound::FindBand(unsigned timerId)
{
    for (ProximityBand &b : bands_)
        if (b.timerId == timerId)
            return &b;
    return nullptr;
}

const ProximityBand *ProximitySound::Band(unsigned timerId) const
{
    return const_cast<ProximitySound *>(this)->FindBand(timerId);
}

void ProximitySound::Update(uint32_t distance, bool soundOn)
{
    if (!soundOn) {
        // The bands go quiet too, so that switching the option on again starts them anew.
        for (ProximityBand &b : bands_) {
            hooks_.stopTimer(b.timerId);
            b.active = false;
            b.remaining = 0;
        }
        return;
    }
    for (ProximityBand &b : bands_) {
        // The active flag keeps repeated updates from restarting a burst. The bands leave gaps
        // between them: 70 m starts nothing.
        if (distance >= b.nearest && distance <= b.farthest && !b.active) {
            b.remaining = b.burst;
            b.active = true;
            hooks_.startTimer(b.timerId, 1);
            return;
        }
    }
}

void ProximitySound::Tick(unsigned timerId)
{
    ProximityBand *b = FindBand(timerId);
    if (!b)
        return;
    const uint32_t d = hooks_.currentDistance();
    if (d == kNoProximityDistance) {
        b->active = false;
        b->remaining = 0;
        hooks_.stopTimer(b->timerId);
        return;
    }
    // The distance is tested only between bursts, so leaving the band does not cut one short.
    // Middle band: a sound, 1000 ms, a sound, 9000 ms, then this test.
    if (b->remaining == 0) {
        if (d >= b->nearest && d <= b->farthest) {
            b->remaining = b->burst;
        } else {
            b->active = false;
            hooks_.stopTimer(b->timerId);
            return;
        }
    }
    --b->remaining;
    // Set before playing, because play blocks: the pause counts from the start of the sound, not
    // from its end.
    hooks_.startTimer(b->timerId, b->remaining > 0 ? b->pause : b->pauseAfterBurst);
    if (!hooks_.play(hooks_.pointSoundPath()))
        hooks_.play(hooks_.defaultSoundPath());
}

namespace {

ProximitySound &ProgramSound()
{
    static ProximitySound sound({
        [](unsigned id, unsigned period) { SetTimer(GetAppState().mainWindow, id, period, nullptr); },
        [](unsigned id) { KillTimer(GetAppState().mainWindow, id); },
        [](const std::wstring &path) {
            return PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) != FALSE;
        },
        [] {
            const GuidanceState &g = GetGuidanceState();
            const bool guiding = (GetAppState().viewFlags & opt::kViewDestinationGuide) != 0;
            return guiding && g.hasDestination ? g.distance : kNoProximityDistance;
        },
        [] { return GetGuidanceState().pointSoundPath; },
        [] { return GetGuidanceState().defaultSoundPath; },
    });
    return sound;
}

}  // namespace

void UpdateProximitySound(uint32_t distance)
{
    ProgramSound().Update(distance, (GetAppState().navigationOptions & kNavigationSound) != 0);
}

void ProximitySoundTick(unsigned timerId)
{
    ProgramSound().Tick(timerId);
}

bool IsProximityTimer(unsigned timerId)
{
    // Holds only while the three ids stay consecutive.
    return timerId >= kProximityTimerFar && timerId <= kProximityTimerNear;
}
