/*
 * Fetches the flora and fauna spot file and maps each usable array element to one spot. The
 * request goes out through the base class; parseResponse reads the body without keeping state, and
 * readEpochSeconds guards the conversion of the times. Only the callsign is required: an element
 * with other fields missing or of the wrong type still yields a spot.
 */
#include "WwffSpotFetcher.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr char kFeedUrl[] = "https://spots.wwff.co/static/spots.json";
constexpr char kFeed[] = "WWFF";
// 9999-12-31 23:59:59 UTC, the last second a date-time can show.
constexpr double kLastEpochSecs = 253402300799.0;

// Gives an invalid date-time for whatever is no JSON number or lies outside second 1 to
// kLastEpochSecs, so 0 means no time rather than 1970.
QDateTime readEpochSeconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return QDateTime();
    // The fraction goes before the range test: 0.9 becomes 0 and is refused, while 253402300799.5
    // still counts as the last second.
    const double seconds = std::trunc(value.toDouble());
    // This has to precede the cast below, since converting a double that qint64 cannot hold is
    // undefined behaviour.
    if (!std::isfinite(seconds) || seconds < 1.0 || seconds > kLastEpochSecs)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

} // namespace

WwffSpotFetcher::WwffSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void WwffSpotFetcher::fetch()
{
    sendRequest(QString::fromLatin1(kFeedUrl));
}

QList<StationSpot> WwffSpotFetcher::parseResponse(const QByteArray &body)
{
    QJsonArray root;
    if (!readArrayRoot(body, kFeed, root))
        return {};

    QList<StationSpot> spots;
    spots.reserve(root.size());
    for (const QJsonValue &element : root) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        StationSpot spot;
        spot.source = SpotSource::WWFF;
        spot.callsign = readCode(object, "activator");
        if (spot.callsign.isEmpty())
            continue;
        spot.reference = readCode(object, "reference");
        spot.referenceName = readText(object, "reference_name");
        spot.mode = readCode(object, "mode").toUpper();
        spot.spotter = readText(object, "spotter");
        spot.comments = readText(object, "remarks");
        const QJsonValue frequency = object.value(QLatin1String("frequency_khz"));
        // Any other type leaves the frequency as StationSpot sets it up.
        if (frequency.isDouble())
            spot.freqKhz = knownKhz(frequency.toDouble());
        spot.spotTime = readEpochSeconds(object.value(QLatin1String("spot_time")));
        spots.append(spot);
    }
    return spots;
}
