/*
 * Handles each GPS event by refreshing the shared fix snapshot from the receiver, setting the
 * system clock once, recording the track and working out distance, height difference and arrow
 * angle to the destination. HandleGpsEvent runs these steps in a fixed order, because the track
 * and guidance read the snapshot and the views draw what guidance has stored. ComputeGuidance and
 * LocalClockTime work on passed values alone, while the results live in the shared GuidanceState.
 * Without a receiver the event still runs, but the arrow keeps its last angle.
 */
#include "app/gps_event.h"

#include <cmath>

#include "app/main_window.h"
#include "base/app_state.h"
#include "gps/gps_receiver.h"
#include "gps/nmea.h"
#include "gps/receiver_slot.h"
#include "base/resource_instance.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tours/track_recording.h"
#include "views/geocaching_view.h"
#include "views/navigation_view.h"
#include "views/proximity_sound.h"
#include "views/roadbook.h"
#include "views/target_choice.h"
#include "views/view.h"
#include "views/view_registry.h"

namespace {

// Set after the first attempt with a usable time, whether or not the system accepted it.
bool g_clockSet = false;

std::function<bool(const SYSTEMTIME &)> &ClockSetter()
{
    static std::function<bool(const SYSTEMTIME &)> setter;
    return setter;
}

// C remainder: the sign follows the dividend.
int CMod(int a, int b)
{
    // CMod(-90, 360) is -90, not 270; the 450 added to the arrow angle makes up for such negative
    // results.
    return a % b;
}

// The next target of the navigated list into the working copy of the destination, and the
// roadbook following it.
void FollowNextTarget(GuidanceState &guidance, const GpsFix &snapshot, TourPointRecord &destination)
{
    if (!guidance.navigatedList || !guidance.targetList)
        return;
    // -1 means no new target. A pinned GeoCaching view skips the choice, yet the roadbook is still
    // told, with -1; only without a roadbook is the destination set here.
    int t = -1;
    const auto *compass = dynamic_cast<const GeoCachingView *>(Views().geoCaching);
    if (!compass || !compass->pinned)
        t = ChooseNextTarget(*guidance.targetList, snapshot.smoothedLongitude, snapshot.smoothedLatitude,
                             destination, LoadText(IDS_DESTINATION_LABEL));
    if (auto *roadbook = dynamic_cast<NavigationView *>(Views().navigation)) {
        roadbook->FollowTarget(t, destination);
    } else if (t != -1) {
        destination.flags = 1;
        SetDestination(destination, false);
    }
}

}  // namespace

void SetClockSetter(std::function<bool(const SYSTEMTIME &)> setter)
{
    ClockSetter() = std::move(setter);
}

void ResetClockSetFlag()
{
    g_clockSet = false;
}

bool LocalClockTime(uint32_t utcSeconds, float clockOffset, SYSTEMTIME &local)
{
    // Written as a negated comparison so that a NaN offset is refused too.
    if (utcSeconds == 0 || !(clockOffset < 255.0f))
        return false;
    // The sign is turned round here and again by the subtraction below: an offset of 5.5 gives
    // -19800, so 19800 seconds are added to the UTC count.
    const double shift = static_cast<double>(clockOffset) * -60 * 60;
    // A stored offset that moves the time beyond the whole time count is no date at all.
    if (!(shift > -4294967296.0 && shift < 4294967296.0))
        return false;
    const int64_t offsetSeconds = static_cast<int64_t>(shift);
    const uint32_t count = static_cast<uint32_t>(static_cast<int64_t>(utcSeconds) - offsetSeconds);
    TimeParts t = DecodeTimeCount(count);
    local = SYSTEMTIME{};
    local.wYear = static_cast<WORD>(t.year);
    local.wMonth = static_cast<WORD>(t.month);
    local.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
    local.wDay = static_cast<WORD>(t.day);
    local.wHour = static_cast<WORD>(t.hour);
    local.wMinute = static_cast<WORD>(t.minute);
    local.wSecond = static_cast<WORD>(t.second);
    local.wMilliseconds = 0;
    return true;
}

GuidanceResult ComputeGuidance(const GuidanceInput &in)
{
    GuidanceResult r;
    const TourPointRecord &d = in.destination;
    // A stored altitude of 0 counts as unknown, just like kNoAltitude, and gives the largest
    // 32-bit value instead of a difference.
    if (d.altitude != kNoAltitude && d.altitude != 0)
        r.heightDifference = static_cast<int32_t>(static_cast<int64_t>(d.altitude) - in.smoothedAltitude);
    else
        r.heightDifference = 2147483647;

    // Coordinates are radians times 1e8. The differences are taken in 64 bits so that they cannot
    // overflow, and the longitude part shrinks with the cosine of the latitude to match real
    // east-west length.
    const double dy = static_cast<double>(static_cast<int64_t>(d.latitude) - in.smoothedLatitude);
    const double dx = static_cast<double>(static_cast<int64_t>(d.longitude) - in.smoothedLongitude) *
                      std::cos(in.smoothedLatitude / 1e8);
    // Angles here run counter-clockwise from east: a target due north gives b = -90 and e = 450,
    // which is 90 after the remainder. e stays between 180 and 540.
    const int b = static_cast<int>(std::atan2(dy, dx) * -180 / 3.14159265);
    const int e = 360 - b;

    // Bits 8 to 14 hold the lowest speed, 0 to 127, at which the course is used. Both the smoothed
    // and the current speed must reach it, otherwise arrowUpdated stays false.
    const int threshold = (in.guidanceOptions >> 8) & 0x7F;
    if (in.receiverExists && Kmh(in.smoothedSpeed) >= threshold && Kmh(in.fixSpeed) >= threshold) {
        // Milliradians to whole degrees: 1571 gives 90. With that course and a target due north
        // the arrow is 90 - 0 + 450 = 540, a quarter turn to the left of straight ahead, which is
        // 450. Results lie between 91 and 1168, so they fit 16 bits.
        const int c = static_cast<int>(static_cast<int64_t>(in.courseAverage) * 573 / 10000);
        r.arrowAngle = static_cast<int16_t>(CMod(e, 360) - CMod(450 - c, 360) + 450);
        r.arrowUpdated = true;
    }
    // One unit of 1e-8 radian is 0.06378137 m on the earth's radius, so 10000 units give 637 m
    // after truncation.
    r.distance = static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy) * 0.06378137);
    return r;
}

void HandleGpsEvent()
{
    // The shared pointer keeps this receiver alive until the event is done, even if the slot gets
    // another one meanwhile.
    std::shared_ptr<GpsReceiver> receiver = CurrentReceiver();
    ReceiverReading reading;
    if (receiver)
        reading = receiver->Reading();
    GpsFix &snapshot = GpsSnapshot();
    // Without a sentence the snapshot keeps what it held, including the zeros Tick writes before
    // it sends this event.
    if (receiver && reading.sentenceSeen)
        receiver->CopyFix(snapshot);

    if (receiver && !g_clockSet) {
        SYSTEMTIME local;
        // While no usable time has come, the flag stays clear and the next event tries again.
        if (LocalClockTime(reading.utcSeconds, GetAppConfig().clockOffset, local)) {
            // A refused setting (no privilege) is not retried in this run.
            if (ClockSetter())
                ClockSetter()(local);
            else
                SetLocalTime(&local);
            g_clockSet = true;
        }
    }

    // The open tour's track follows the receiver.
    RecordTrackPoint();

    const AppState &app = GetAppState();
    if (app.viewFlags & opt::kViewDestinationGuide) {
        GuidanceState &guidance = GetGuidanceState();
        // A working copy: FollowNextTarget may put the next target into it, and the guidance below
        // then already uses that target in this event.
        TourPointRecord destination = guidance.destination;
        FollowNextTarget(guidance, snapshot, destination);
        // Tested after FollowNextTarget, which may just have called SetDestination.
        if (guidance.hasDestination) {
            GuidanceInput in;
            in.smoothedLongitude = snapshot.smoothedLongitude;
            in.smoothedLatitude = snapshot.smoothedLatitude;
            in.smoothedAltitude = snapshot.smoothedAltitude;
            in.smoothedSpeed = snapshot.smoothedSpeed;
            in.fixSpeed = snapshot.position.speed;
            in.receiverExists = receiver != nullptr;
            in.courseAverage = reading.courseAverage;
            in.guidanceOptions = app.guidanceOptions;
            in.destination = destination;
            GuidanceResult r = ComputeGuidance(in);
            guidance.heightDifference = r.heightDifference;
            if (r.arrowUpdated)
                guidance.arrowAngle = r.arrowAngle;
            guidance.distance = r.distance;
            UpdateProximitySound(guidance.distance);
        } else {
            // Nothing to guide to: no distance, and no band of the proximity sound.
            guidance.distance = 0;
            guidance.heightDifference = kNoHeightDifference;
            UpdateProximitySound(kNoProximityDistance);
        }
    }

    // After the guidance: the views drawn from this fix show its target, where the arrow was
    // and where it points now (before the main window clears startupPending).
    InvalidateViewIfActive(Views().geoCaching);
    if (Views().mapFix && IsViewActive(Views().tracking))
        Views().mapFix();
    InvalidateViewIfActive(Views().profile);
    InvalidateViewIfActive(Views().infoBar);

    // Cleared last, so that everything called above can still see what changed with this fix.
    snapshot.newPosition = 0;
    snapshot.satellitesChanged = 0;
    snapshot.reserved = 0;
}

void OnSatellitesMessage()
{
    OnGpsSatellites();
    InvalidateViewIfActive(Views().satellites);
}

void OnNmeaTextMessage()
{
    // Asked to redraw without the active-view test used for the other views; the pointer may be
    // null.
    if (View *nmea = Views().nmea)
        nmea->Invalidate(0);
}
