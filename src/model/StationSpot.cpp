/*
 * Gives a spot its text identity, tests whether two spots tell of one activation, and checks
 * coordinates. The key uses whole kHz, so 7032.9 and 7032.1 share one, while the activation test
 * compares the full frequencies. The Qt type registration also runs by itself during static
 * initialisation.
 */
#include "StationSpot.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Anything non-finite or beyond int64 counts as unknown (0) so that the cast is
// always defined.
qint64 StationSpot::wholeKhz(double khz)
{
    if (!std::isfinite(khz))
        return 0;
    constexpr double kLimit = 9.2e18;
    if (khz >= kLimit || khz <= -kLimit)
        return 0;
    return static_cast<qint64>(std::trunc(khz));
}

void registerStationSpotMetaTypes()
{
    qRegisterMetaType<StationSpot>("StationSpot");
    qRegisterMetaType<QList<StationSpot>>("QList<StationSpot>");
    qRegisterMetaType<QList<StationSpot>>("StationSpotList");
}

Q_CONSTRUCTOR_FUNCTION(registerStationSpotMetaTypes)

QString StationSpot::key() const
{
    return callsign + QLatin1Char('|') + reference + QLatin1Char('|')
        + QString::number(wholeKhz(freqKhz));
}

bool StationSpot::isSameActivation(const StationSpot &other) const
{
    constexpr double kMaxFreqDiffKhz = 2.0;
    constexpr qint64 kMaxTimeDiffSecs = 1800;

    // Negated so that a NaN frequency fails; a difference of exactly 2 kHz still passes.
    if (!(std::fabs(freqKhz - other.freqKhz) <= kMaxFreqDiffKhz))
        return false;
    if (!spotTime.isValid() || !other.spotTime.isValid())
        return false;
    if (std::llabs(spotTime.secsTo(other.spotTime)) > kMaxTimeDiffSecs)
        return false;
    const bool sameCall = callsign.compare(other.callsign, Qt::CaseInsensitive) == 0;
    // One station heard through two sources matches whatever the references; two different
    // stations match only on a shared, non-empty reference.
    if (sameCall && source != other.source)
        return true;
    return !reference.isEmpty()
        && reference.compare(other.reference, Qt::CaseInsensitive) == 0
        && !sameCall;
}

bool StationSpot::isOnGlobe(double lat, double lon)
{
    // Written so that NaN fails it too.
    return std::abs(lat) <= kMaxLatitudeDegrees && std::abs(lon) <= kMaxLongitudeDegrees;
}
