/*
 * Fetches the bunker spot list and flattens it, so that an activation naming three bunkers becomes
 * three spots that share everything but the reference and its name. The request goes out through
 * the base class, and parseResponse works on a reply body alone, keeping nothing between calls.
 * Its outer loop reads what the bunkers of one object have in common, its inner loop adds what
 * differs. Elements that lack a callsign or a bunker list are skipped without spoiling the rest of
 * the reply.
 */
#include "WwbotaSpotFetcher.h"

#include <QJsonArray>
#include <QJsonObject>


namespace {

constexpr char kFeedUrl[] = "https://api.wwbota.org/spots/";
constexpr char kFeed[] = "WWBOTA";

} // namespace

WwbotaSpotFetcher::WwbotaSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void WwbotaSpotFetcher::fetch()
{
    sendRequest(QString::fromLatin1(kFeedUrl));
}

QList<StationSpot> WwbotaSpotFetcher::parseResponse(const QByteArray &body)
{
    QJsonArray root;
    if (!readArrayRoot(body, kFeed, root))
        return {};

    QList<StationSpot> spots;
    // A first guess only: the list grows past it when an object names more than one bunker.
    spots.reserve(root.size());
    for (const QJsonValue &element : root) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QJsonArray references = object.value(QLatin1String("references")).toArray();
        // toArray gives an empty array for a missing key or another type, so those objects end
        // here too.
        if (references.isEmpty())
            continue;
        const QString call = readCode(object, "call");
        if (call.isEmpty())
            continue;

        const QJsonValue freq = object.value(QLatin1String("freq"));
        // The feed sends MHz, and only a JSON number counts: 14.285 becomes 14285 kHz below, while
        // a text or a missing key stays 0, the value for unknown.
        const double freqMhz = freq.isDouble() ? freq.toDouble() : 0.0;
        const QString mode = readCode(object, "mode").toUpper();
        const QString spotter = readText(object, "spotter");
        QString comment = readText(object, "comment");
        // The end of an activation survives only in the comment: "tnx" becomes "QRT tnx", and an
        // empty comment becomes plain "QRT".
        if (readText(object, "type").compare(QLatin1String("QRT"), Qt::CaseInsensitive) == 0)
            comment = comment.isEmpty() ? QStringLiteral("QRT") : QStringLiteral("QRT ") + comment;
        const QDateTime time = readUtcTime(readText(object, "time"));

        for (const QJsonValue &entry : references) {
            const QJsonObject bunker = entry.toObject();
            const QString reference = readCode(bunker, "reference");
            if (reference.isEmpty())
                continue;
            StationSpot spot;
            spot.source = SpotSource::WWBOTA;
            spot.callsign = call;
            spot.reference = reference;
            spot.referenceName = readText(bunker, "name");
            spot.freqKhz = knownKhz(freqMhz * 1000.0);
            spot.mode = mode;
            spot.spotter = spotter;
            spot.comments = comment;
            spot.spotTime = time;
            spots.append(spot);
        }
    }
    return spots;
}
