#include "PotaSpotFetcher.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char kFeedUrl[] = "https://api.pota.app/spot/";
constexpr char kFeed[] = "POTA";

// TEMPORARY: stands in for StationModel::gridToLatLon until the model's geodesy
// lands on main; replace the call below with it and delete this function.
bool temporaryGridToLatLon(const QString &grid, double &lat, double &lon)
{
    if (grid.size() < 4)
        return false;
    const QChar field1 = grid.at(0).toUpper();
    const QChar field2 = grid.at(1).toUpper();
    if (field1 < QLatin1Char('A') || field1 > QLatin1Char('R') || field2 < QLatin1Char('A')
        || field2 > QLatin1Char('R'))
        return false;
    const int square1 = grid.at(2).digitValue();
    const int square2 = grid.at(3).digitValue();
    if (!grid.at(2).isDigit() || !grid.at(3).isDigit() || square1 < 0 || square2 < 0)
        return false;
    double lonOut = (field1.unicode() - 'A') * 20.0 - 180.0 + 2.0 * square1;
    double latOut = (field2.unicode() - 'A') * 10.0 - 90.0 + square2;
    const QChar sub1 = grid.size() >= 6 ? grid.at(4).toLower() : QChar();
    const QChar sub2 = grid.size() >= 6 ? grid.at(5).toLower() : QChar();
    if (grid.size() >= 6 && sub1 >= QLatin1Char('a') && sub1 <= QLatin1Char('x')
        && sub2 >= QLatin1Char('a') && sub2 <= QLatin1Char('x')) {
        lonOut += (sub1.unicode() - 'a') * 0.08333333333333333;
        lonOut += 0.041666666666666664;
        latOut += (sub2.unicode() - 'a') * 0.041666666666666664;
        latOut += 0.020833333333333332;
    } else {
        lonOut += 1.0;
        latOut += 0.5;
    }
    lat = latOut;
    lon = lonOut;
    return true;
}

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
        spot.callsign = readText(object, "activator");
        if (spot.callsign.isEmpty())
            continue;
        spot.reference = readText(object, "reference");
        spot.referenceName = readText(object, "name");
        spot.mode = readText(object, "mode").toUpper();
        spot.spotter = readText(object, "spotter");
        spot.comments = readText(object, "comments");
        spot.location = readText(object, "locationDesc");
        spot.grid = readText(object, "grid6");
        double lat = 0.0;
        double lon = 0.0;
        if (spot.grid.size() >= 4 && temporaryGridToLatLon(spot.grid, lat, lon)) {
            spot.hasPosition = true;
            spot.lat = lat;
            spot.lon = lon;
        }
        spot.freqKhz = readNumberOrNumericText(object.value(QLatin1String("frequency")));
        spot.spotTime = readUtcTime(readText(object, "spotTime"));
        spots.append(spot);
    }
    return spots;
}
