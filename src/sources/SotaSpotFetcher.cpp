/*
 * Requests the summit spot list and turns its elements into StationSpot records. fetch only sends
 * the request; the base class hands the finished body to parseResponse and emits what that
 * returns. An element that is no object or lacks an activator callsign is skipped, while other
 * absent fields leave their spot in the list with empty or default values.
 */
#include "SotaSpotFetcher.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char kFeedUrl[] = "https://api-db2.sota.org.uk/api/spots/-72";
constexpr char kFeed[] = "SOTA";

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

SotaSpotFetcher::SotaSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void SotaSpotFetcher::fetch()
{
    sendRequest(QString::fromLatin1(kFeedUrl));
}

QList<StationSpot> SotaSpotFetcher::parseResponse(const QByteArray &body)
{
    QJsonArray root;
    // A failed read has already emitted fetchError, so nothing more is reported here.
    if (!readArrayRoot(body, kFeed, root))
        return {};

    QList<StationSpot> spots;
    spots.reserve(root.size());
    for (const QJsonValue &element : root) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        StationSpot spot;
        spot.source = SpotSource::SOTA;
        spot.callsign = readCode(object, "activatorCallsign");
        if (spot.callsign.isEmpty())
            continue;

        // The current shape carries the summit code without its association.
        spot.reference = readCode(object, "summitCode");
        const QString association = readCode(object, "associationCode");
        // "W7A" and "AB-001" become "W7A/AB-001"; a code that already holds a slash is kept as it
        // stands.
        if (!spot.reference.isEmpty() && !spot.reference.contains(QLatin1Char('/'))
            && !association.isEmpty())
            spot.reference = association + QLatin1Char('/') + spot.reference;

        spot.referenceName = readText(object, "summitDetails");
        if (spot.referenceName.isEmpty())
            spot.referenceName = readText(object, "summitName");

        spot.mode = readCode(object, "mode").toUpper();
        spot.spotter = readText(object, "callsign");
        spot.comments = readText(object, "comments");

        QJsonValue lat = object.value(QLatin1String("highlat"));
        QJsonValue lon = object.value(QLatin1String("highlon"));
        // Both coordinates are replaced together, so a latitude from one pair of keys is never
        // combined with a longitude from the other.
        if (isMissing(lat) || isMissing(lon)) {
            lat = object.value(QLatin1String("latitude"));
            lon = object.value(QLatin1String("longitude"));
        }
        if (lat.isDouble() && lon.isDouble() && StationSpot::isOnGlobe(lat.toDouble(), lon.toDouble())) {
            spot.hasPosition = true;
            spot.lat = lat.toDouble();
            spot.lon = lon.toDouble();
        }

        // 14.062 and 14062 both end as 14062 kHz, whether sent as number or text; unreadable input
        // gives 0.
        spot.freqKhz = khzFromKhzOrMhz(readNumberOrNumericText(object.value(QLatin1String("frequency"))));
        spot.spotTime = readUtcTime(readText(object, "timeStamp"));
        spots.append(spot);
    }
    return spots;
}
