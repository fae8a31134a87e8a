#include "api/ApiJson.h"

#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ApiJson {

QString readText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int readInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

double readNumber(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

bool readBool(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

int clampMaxAgeMins(int minutes)
{
    return std::clamp(minutes, kMinMaxAgeMins, kMaxMaxAgeMins);
}

int clampRefreshIntervalSecs(int seconds)
{
    return std::clamp(seconds, kMinRefreshIntervalSecs, kMaxRefreshIntervalSecs);
}

QString sourceText(int source)
{
    switch (source) {
    case SpotSource::SOTA: return QStringLiteral("SOTA");
    case SpotSource::POTA: return QStringLiteral("POTA");
    case SpotSource::WWFF: return QStringLiteral("WWFF");
    case SpotSource::WWBOTA: return QStringLiteral("WWBOTA");
    case SpotSource::BOTA: return QStringLiteral("BOTA");
    case SpotSource::DX: return QStringLiteral("DX");
    case SpotSource::GMA: return QStringLiteral("GMA");
    default: return QStringLiteral("?");
    }
}

QString statusText(int status)
{
    switch (status) {
    case SpotStatus::Heard: return QStringLiteral("Heard");
    case SpotStatus::Contacted: return QStringLiteral("Contacted");
    case SpotStatus::NotHeard: return QStringLiteral("Not Heard");
    default: return QString();
    }
}

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if ((value % divisor) < 0)
        --quotient;
    return quotient;
}

void appendDigits(QString &out, qint64 value, int width)
{
    QChar digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = QChar(u'0' + int(value % 10));
        value /= 10;
    }
    out.append(digits, width);
}

void appendKey(QString &out, QLatin1String key)
{
    out.append(u'"');
    out.append(key);
    out.append(QLatin1String("\":"));
}

} // namespace

// Formatting by hand: the spot list holds thousands of times, and converting each through
// QDateTime::toString dominates the list otherwise.
QString spotTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const qint64 secs = floorDiv(time.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(secs, 86400);
    const qint64 secOfDay = secs - days * 86400;

    // Days since 1970-01-01 to a proleptic Gregorian date (year 0 is 1 BC).
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return QString();

    QString text;
    text.reserve(20);
    appendDigits(text, year, 4);
    text.append(u'-');
    appendDigits(text, month, 2);
    text.append(u'-');
    appendDigits(text, day, 2);
    text.append(u'T');
    appendDigits(text, secOfDay / 3600, 2);
    text.append(u':');
    appendDigits(text, secOfDay / 60 % 60, 2);
    text.append(u':');
    appendDigits(text, secOfDay % 60, 2);
    text.append(u'Z');
    return text;
}

void appendString(QString &out, QStringView text)
{
    out.append(u'"');
    const QChar *begin = text.data();
    const QChar *end = begin + text.size();
    const QChar *plain = begin;
    for (const QChar *p = begin; p != end; ++p) {
        const char16_t c = p->unicode();
        // Qt's own reader drops a raw byte-order mark inside a string; escaped it survives.
        const bool control = c < 0x20 || c == 0xFEFF;
        const bool special = c == u'"' || c == u'\\';
        const bool surrogate = QChar::isSurrogate(c);
        if (!control && !special && !surrogate)
            continue;
        if (surrogate && QChar::isHighSurrogate(c) && p + 1 != end
            && QChar::isLowSurrogate(p[1].unicode())) {
            ++p;
            continue;
        }
        out.append(plain, p - plain);
        plain = p + 1;
        if (special) {
            out.append(u'\\');
            out.append(QChar(c));
        } else if (surrogate) {
            // A lone half of a pair has no UTF-8 form; the reader gets the replacement
            // character instead.
            out.append(QChar(0xFFFD));
        } else {
            switch (c) {
            case u'\b': out.append(QLatin1String("\\b")); break;
            case u'\f': out.append(QLatin1String("\\f")); break;
            case u'\n': out.append(QLatin1String("\\n")); break;
            case u'\r': out.append(QLatin1String("\\r")); break;
            case u'\t': out.append(QLatin1String("\\t")); break;
            default: {
                static const char kHex[] = "0123456789abcdef";
                out.append(QLatin1String("\\u"));
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.append(QLatin1Char(kHex[(c >> shift) & 0xF]));
            }
            }
        }
    }
    out.append(plain, end - plain);
    out.append(u'"');
}

void appendNumber(QString &out, double value)
{
    if (!std::isfinite(value)) {
        out.append(QLatin1String("null"));
        return;
    }
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(QLatin1String(buffer, int(result.ptr - buffer)));
}

void appendSpot(QString &out, const StationSpot &spot)
{
    out.append(u'{');
    appendKey(out, QLatin1String("key"));
    appendString(out, spot.key());
    out.append(u',');
    appendKey(out, QLatin1String("source"));
    appendString(out, sourceText(spot.source));
    out.append(u',');
    appendKey(out, QLatin1String("callsign"));
    appendString(out, spot.callsign);
    out.append(u',');
    appendKey(out, QLatin1String("reference"));
    appendString(out, spot.reference);
    out.append(u',');
    appendKey(out, QLatin1String("reference_name"));
    appendString(out, spot.referenceName);
    out.append(u',');
    appendKey(out, QLatin1String("freq_khz"));
    appendNumber(out, spot.freqKhz);
    out.append(u',');
    appendKey(out, QLatin1String("mode"));
    appendString(out, spot.mode);
    out.append(u',');
    appendKey(out, QLatin1String("spot_time"));
    appendString(out, spotTimeText(spot.spotTime));
    out.append(u',');
    appendKey(out, QLatin1String("spotter"));
    appendString(out, spot.spotter);
    out.append(u',');
    appendKey(out, QLatin1String("comments"));
    appendString(out, spot.comments);
    out.append(u',');
    appendKey(out, QLatin1String("grid"));
    appendString(out, spot.grid);
    out.append(u',');
    appendKey(out, QLatin1String("status"));
    out.append(QString::number(spot.status));
    out.append(u',');
    appendKey(out, QLatin1String("status_str"));
    appendString(out, statusText(spot.status));
    if (spot.hasPosition) {
        out.append(u',');
        appendKey(out, QLatin1String("lat"));
        appendNumber(out, spot.lat);
        out.append(u',');
        appendKey(out, QLatin1String("lon"));
        appendNumber(out, spot.lon);
    }
    out.append(u'}');
}

QString spotListText(const QList<StationSpot> &spots)
{
    // About 300 characters per spot; one allocation up front saves many regrowths.
    constexpr qsizetype kCharsPerSpotGuess = 320;
    QString out;
    out.reserve(32 + spots.size() * kCharsPerSpotGuess);
    out.append(QLatin1String("{\"spots\":["));
    bool first = true;
    for (const StationSpot &spot : spots) {
        if (!first)
            out.append(u',');
        first = false;
        appendSpot(out, spot);
    }
    out.append(QLatin1String("],\"count\":"));
    out.append(QString::number(spots.size()));
    out.append(u'}');
    return out;
}

QString objectText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString replyText(const QString &id, const QString &dataText)
{
    QString out;
    out.reserve(40 + id.size() + dataText.size());
    out.append(QLatin1String("{\"type\":\"reply\",\"id\":"));
    appendString(out, id);
    out.append(QLatin1String(",\"ok\":true,\"data\":"));
    out.append(dataText);
    out.append(u'}');
    return out;
}

QString errorReplyText(const QString &id, const QString &error)
{
    QString out;
    out.append(QLatin1String("{\"type\":\"reply\",\"id\":"));
    appendString(out, id);
    out.append(QLatin1String(",\"ok\":false,\"error\":"));
    appendString(out, error);
    out.append(u'}');
    return out;
}

QString eventText(const QString &name, const QString &dataText)
{
    QString out;
    out.reserve(32 + name.size() + dataText.size());
    out.append(QLatin1String("{\"type\":\"event\",\"event\":"));
    appendString(out, name);
    out.append(QLatin1String(",\"data\":"));
    out.append(dataText);
    out.append(u'}');
    return out;
}

} // namespace ApiJson
