/*
 * Polls the GMA spot feed and turns its JSON reply into StationSpot records. fetch hands the
 * address to the base class, whose handleReply later passes the received body to parseResponse and
 * emits the resulting list. An entry that is no object or has no activator is dropped, while other
 * missing fields leave the spot in the list.
 */
#include "GmaSpotFetcher.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTime>

namespace {

constexpr char kFeedUrl[] = "https://www.cqgma.org/api/spots/gma/";
constexpr char kFeed[] = "GMA";

// An empty text passes, so the caller checks the lengths first. QChar::isDigit would also accept
// the digits of other scripts.
bool isAsciiDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// DATE is yyyyMMdd, TIME is HHmm with its leading zeros dropped. The pair is
// built directly as UTC: read through local time, a spot in a local
// daylight-saving gap would be lost. A missing time gives no time rather than midnight.
QDateTime readDateAndTime(const QString &dateText, const QString &timeText)
{
    if (timeText.isEmpty())
        return QDateTime();
    // "905" becomes "0905" and is read as 09:05; a text longer than four characters stays as it is
    // and fails the size check below.
    const QString paddedTime = timeText.rightJustified(4, QLatin1Char('0'));
    if (dateText.size() != 8 || paddedTime.size() != 4 || !isAsciiDigits(dateText)
        || !isAsciiDigits(paddedTime))
        return QDateTime();
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(paddedTime, QStringLiteral("HHmm"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

GmaSpotFetcher::GmaSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void GmaSpotFetcher::fetch()
{
    sendRequest(QString::fromLatin1(kFeedUrl));
}

QList<StationSpot> GmaSpotFetcher::parseResponse(const QByteArray &body)
{
    QJsonObject root;
    if (!readObjectRoot(body, kFeed, root))
        return {};
    const QJsonValue records = root.value(QLatin1String("RCD"));
    if (!records.isArray())
        return {};
    const QJsonArray array = records.toArray();

    QList<StationSpot> spots;
    spots.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        StationSpot spot;
        spot.source = SpotSource::GMA;
        spot.callsign = readCode(object, "ACTIVATOR").toUpper();
        if (spot.callsign.isEmpty())
            continue;
        spot.reference = readCode(object, "REF");
        spot.referenceName = readText(object, "NAME");
        spot.mode = readCode(object, "MODE").toUpper();
        spot.spotter = readCode(object, "SPOTTER").toUpper();
        spot.comments = readText(object, "TEXT");
        // A value above 1000 is kept as kHz and any other is taken as MHz, so 14285 and 14.285
        // both give 14285; an absent or unreadable one gives 0.
        spot.freqKhz = khzFromKhzOrMhz(readNumberOrNumericText(object.value(QLatin1String("QRG"))));
        spot.spotTime = readDateAndTime(readText(object, "DATE"), readText(object, "TIME"));
        spots.append(spot);
    }
    return spots;
}
