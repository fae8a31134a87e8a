/*
 * Carries reference positions between three forms: the JSON bytes of the cache file, the in-memory
 * hash and the replies of the reference services. Reading a file and rewriting it go through the
 * same element filter, so both agree on which entries are still current. A rewrite reads the old
 * file first, because the save dates live only there and not in the hash. For a look-up, the
 * caller builds the address here, sends the request itself and hands the reply body back to be
 * decoded. Positions from the file and from a reply pass the same usability test.
 */
#include "desktop/records/CoordinateCache.h"

#include "desktop/records/DataFiles.h"
#include "model/StationSpot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>


namespace {

constexpr char kPotaHost[] = "api.pota.app";
constexpr char kSotaHost[] = "api-db2.sota.org.uk";

// A file that cannot be opened reads as no bytes, which parse as an empty array, so a first run
// starts with an empty cache and its first save still works.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Every time in the data files is written in UTC with a "Z"; one without a zone is taken as
// UTC too rather than as local time.
QDateTime readSavedAt(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    // Only the zone label changes, not the clock reading: "12:00:00" without a zone becomes 12:00
    // UTC, where toUTC() would shift it by the local offset.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time;
}

// Calls visit(reference, element) for each element of the file, in order, that names a
// reference and was saved no earlier than the cut-off.
template <typename Visit>
void forEachCurrentElement(const QByteArray &fileBytes, const QDateTime &nowUtc, Visit visit)
{
    const QDateTime oldest = CoordinateCacheFile::cutoff(nowUtc);
    const QJsonArray array = QJsonDocument::fromJson(fileBytes).array();
    for (const QJsonValue &value : array) {
        const QJsonObject element = value.toObject();
        const QString reference = element.value(QLatin1String("reference")).toString();
        if (reference.isEmpty())
            continue;
        const QDateTime savedAt = readSavedAt(element.value(QLatin1String("saved_at")));
        // The edge itself is still current: at noon UTC on 31 March the cut-off is noon on 1
        // March, so an entry saved at 12:00:00 is visited and one saved at 11:59:59 is not.
        if (!savedAt.isValid() || savedAt < oldest)
            continue;
        visit(reference, element);
    }
}

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

namespace CoordinateCacheFile {

QDateTime cutoff(const QDateTime &nowUtc)
{
    return nowUtc.toUTC().addDays(-kRetentionDays);
}

CoordinateCache parse(const QByteArray &fileBytes, const QDateTime &nowUtc)
{
    CoordinateCache cache;
    forEachCurrentElement(fileBytes, nowUtc, [&cache](const QString &reference,
                                                      const QJsonObject &element) {
        const double lat = element.value(QLatin1String("latitude")).toDouble();
        const double lon = element.value(QLatin1String("longitude")).toDouble();
        // An unusable element is skipped before the insert, so it does not displace a usable
        // earlier one of the same reference.
        if (ReferenceLookup::isUsable(lat, lon))
            cache.insert(reference, {lat, lon});
    });
    return cache;
}

CoordinateCache load(const QString &path, const QDateTime &nowUtc)
{
    return parse(readFile(path), nowUtc);
}

QByteArray serialise(const CoordinateCache &cache, const QByteArray &previousFileBytes,
                     const QDateTime &nowUtc)
{
    // Only the previous file's dates carry over, never its positions.
    QHash<QString, QJsonValue> previous;
    // Keeping the old date is what lets an entry expire: stamped anew on each save, a position
    // would stay current for as long as the cache was being saved.
    forEachCurrentElement(previousFileBytes, nowUtc,
                          [&previous](const QString &reference, const QJsonObject &element) {
                              previous.insert(reference, element.value(QLatin1String("saved_at")));
                          });
    const QString now = utcText(nowUtc);
    QJsonArray array;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        QJsonObject element;
        element.insert(QLatin1String("latitude"), it->lat);
        element.insert(QLatin1String("longitude"), it->lon);
        element.insert(QLatin1String("reference"), it.key());
        const auto earlier = previous.constFind(it.key());
        element.insert(QLatin1String("saved_at"),
                       earlier != previous.cend() ? *earlier : QJsonValue(now));
        array.append(element);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

bool save(const QString &path, const CoordinateCache &cache, const QDateTime &nowUtc,
          QString *error)
{
    // The old contents are read in full before the write begins. If they cannot be read, every
    // entry is stamped with nowUtc.
    return DataFiles::writeFileAtomically(path, serialise(cache, readFile(path), nowUtc), error);
}

} // namespace CoordinateCacheFile

namespace ReferenceLookup {

QUrl url(Service service, const QString &reference)
{
    if (reference.isEmpty())
        return QUrl();

    // A summit "G/LD-001" becomes two segments and keeps its slash in the path; a park reference
    // stays one segment, so a slash in it is encoded as %2F.
    QStringList segments = service == Service::SotaSummit
                               ? reference.split(QLatin1Char('/'))
                               : QStringList{reference};
    for (QString &segment : segments) {
        // Tested by hand because percent-encoding leaves dots as they are.
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QUrl();
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    if (service == Service::SotaSummit) {
        url.setHost(QLatin1String(kSotaHost));
        // The segments are already encoded. The default decoded mode would encode their percent
        // signs again, turning %2F into %252F.
        url.setPath(QStringLiteral("/api/summits/") + segments.join(QLatin1Char('/')),
                    QUrl::TolerantMode);
    } else {
        url.setHost(QLatin1String(kPotaHost));
        url.setPath(QStringLiteral("/park/") + segments.constFirst(), QUrl::TolerantMode);
    }
    return url;
}

bool isUsable(double lat, double lon)
{
    // A single zero is a real place on the equator or the prime meridian, so only the pair 0, 0 is
    // refused.
    return StationSpot::isOnGlobe(lat, lon) && (lat != 0 || lon != 0);
}

std::optional<ReferenceLocation> readReply(const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue latValue = object.value(QLatin1String("latitude"));
    const QJsonValue lonValue = object.value(QLatin1String("longitude"));

    double lat = 0;
    double lon = 0;
    if (latValue.isDouble() && lonValue.isDouble()) {
        lat = latValue.toDouble();
        lon = lonValue.toDouble();
    } else if (latValue.isString() && lonValue.isString()) {
        const QLocale c = QLocale::c();
        bool latOk = false;
        bool lonOk = false;
        lat = c.toDouble(latValue.toString(), &latOk);
        lon = c.toDouble(lonValue.toString(), &lonOk);
        // A failed conversion leaves 0, which beside a good second number would pass as a usable
        // position, so the flags are checked first.
        if (!latOk || !lonOk)
            return std::nullopt;
    } else {
        // A body that is not a JSON object also ends here, since both values are then undefined.
        return std::nullopt;
    }

    if (!isUsable(lat, lon))
        return std::nullopt;
    return ReferenceLocation{lat, lon};
}

} // namespace ReferenceLookup
