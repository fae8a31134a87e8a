// Positions for SOTA summits and POTA parks: asked once of the programmes' reference services,
// kept in memory and in the coordinate cache file, and handed to the rows that still lack one.
// Look-up failures of any kind are silent; the reference is simply asked again with its next
// batch.
#include "desktop/MainWindow.h"

#include "model/StationModel.h"
#include "sources/SpotFetcher.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>

void MainWindow::loadCoordinateCache()
{
    coordCache = CoordinateCacheFile::load(coordCacheFilePath(), QDateTime::currentDateTimeUtc());
}

void MainWindow::lookupCoordinates(const QList<StationSpot> &spots)
{
    if (!hasUserLocation)
        return;

    for (const StationSpot &spot : spots) {
        if (spot.source != SpotSource::SOTA && spot.source != SpotSource::POTA)
            continue;
        const QString &reference = spot.reference;
        if (reference.isEmpty() || coordCache.contains(reference)
            || pendingLookups.contains(reference))
            continue;
        QUrl url = ReferenceLookup::url(spot.source == SpotSource::SOTA
                                            ? ReferenceLookup::Service::SotaSummit
                                            : ReferenceLookup::Service::PotaPark,
                                        reference);
        if (!url.isValid())
            continue;
        if (coordLookupOrigin.isValid()) {
            url.setScheme(coordLookupOrigin.scheme());
            url.setHost(coordLookupOrigin.host());
            url.setPort(coordLookupOrigin.port());
        }
        pendingLookups.insert(reference);
        QNetworkReply *reply = coordNetwork->get(SpotFetcher::serviceRequest(url, coordLookupTimeout));
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, reference] { onCoordinateReply(reply, reference); });
    }

    // Fresh rows arrive without the positions that the rows they replaced had been given;
    // one pass over the model gives every such reference's position to all its rows.
    QHash<QString, StationModel::Position> positions;
    for (const StationSpot &spot : spots) {
        if (spot.hasPosition || positions.contains(spot.reference))
            continue;
        const auto cached = coordCache.constFind(spot.reference);
        if (cached == coordCache.cend())
            continue;
        positions.insert(spot.reference, {cached->lat, cached->lon});
    }
    stationModel->setReferenceLocations(positions);
}

void MainWindow::onCoordinateReply(QNetworkReply *reply, const QString &reference)
{
    reply->deleteLater();
    pendingLookups.remove(reference);
    if (tearingDown || reply->error() != QNetworkReply::NoError)
        return;
    const std::optional<ReferenceLocation> location = ReferenceLookup::readReply(reply->readAll());
    if (!location)
        return;
    coordCache.insert(reference, *location);
    stationModel->setReferenceLocation(reference, location->lat, location->lon);
    saveCoordinateCache();
}

void MainWindow::saveCoordinateCache()
{
    ensureDataDir();
    // A cache that cannot be written costs only a look-up at the next start.
    CoordinateCacheFile::save(coordCacheFilePath(), coordCache, QDateTime::currentDateTimeUtc());
}
