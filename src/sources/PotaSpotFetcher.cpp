/*
 * Polls the POTA spot feed and turns its JSON array into StationSpot records. fetch starts the
 * request; the base class later passes the reply body to parseResponse, whose list goes out
 * through spotsReady, empty when the root is no array.
 */
#include "PotaSpotFetcher.h"

#include "model/StationModel.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char kFeedUrl[] = "https://api.pota.app/spot/";
constexpr char kFeed[] = "POTA";

} // namespace

PotaSpotFetcher::PotaSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void PotaSpotFetcher::fetch()
{
    sendRequest(QString::fromLatin1(kFeedUrl));
}

QList<StationSpot> PotaSpotFetcher::parseResponse(const QByteArray &body)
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
        spot.source = SpotSource::POTA;
        spot.callsign = readCode(object, "activator");
        if (spot.callsign.isEmpty())
            continue;
        spot.reference = readCode(object, "reference");
        spot.referenceName = readText(object, "name");
        spot.mode = readCode(object, "mode").toUpper();
        spot.spotter = readText(object, "spotter");
        spot.comments = readText(object, "comments");
        spot.location = readText(object, "locationDesc");
        spot.grid = readText(object, "grid6");
        double lat = 0.0;
        double lon = 0.0;
        // The conversion writes to locals and the spot takes them only on success, so a short or
        // unreadable locator leaves hasPosition and the coordinates at their defaults.
        if (spot.grid.size() >= 4 && StationModel::gridToLatLon(spot.grid, lat, lon)) {
            spot.hasPosition = true;
            spot.lat = lat;
            spot.lon = lon;
        }
        // Taken as kHz as it stands, without the MHz guess of khzFromKhzOrMhz; a negative or
        // unreadable value becomes 0.
        spot.freqKhz = knownKhz(readNumberOrNumericText(object.value(QLatin1String("frequency"))));
        spot.spotTime = readUtcTime(readText(object, "spotTime"));
        spots.append(spot);
    }
    return spots;
}
