/*
 * Builds the JSON texts the API sends and reads typed values leniently out of JSON it is given.
 * Output is appended straight to one QByteArray, mostly without a QJsonObject: the append
 * functions each add one value, appendSpot strings them into an object, and the list, reply and
 * event builders wrap finished bytes. Because those bytes are spliced in unparsed, each caller
 * must hand on complete JSON. The readers never report an error; a value of the wrong type becomes
 * an empty string, zero or false.
 */
#include "api/ApiJson.h"

#include "model/StationModel.h"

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

// Accepts whole numbers only: 15 and 15.0 give 15, while 15.5, 1e10 and the string "15" give 0. A
// caller cannot tell a refused value from a real 0.
int readInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that int cannot hold is
    // undefined behaviour.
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

// Only a JSON true counts; 1 and "true" read as false.
bool readBool(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// A value out of range is pulled to the nearer limit, not refused.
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
    return StationModel::sourceName(source);
}

QString statusText(int status)
{
    return StationModel::statusName(status);
}

namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero; the divisor must be
// positive. Times before 1970 depend on it: -1 ms gives second -1 and day -1, so the second of the
// day is 86399, or 23:59:59 on 1969-12-31.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if ((value % divisor) < 0)
        --quotient;
    return quotient;
}

template <std::size_t N>
void appendLiteral(QByteArray &out, const char (&text)[N])
{
    // The array's length includes the terminating zero, which must not reach the output.
    out.append(text, qsizetype(N - 1));
}

template <typename Integer>
void appendInteger(QByteArray &out, Integer value)
{
    // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room and its
    // error code is not looked at.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

// Fills from the right and pads with zeros: 7 in width 2 becomes "07". The value must not be
// negative, and digits beyond the width are lost. Returns the position after the field, where the
// caller puts the separator.
char *writeDigits(char *p, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// yyyy-MM-ddTHH:mm:ssZ; false, with nothing written, for a time the form cannot show. By
// hand: the spot list holds thousands of times, and QDateTime::toString dominates it otherwise.
bool appendIsoTime(QByteArray &out, const QDateTime &time)
{
    if (!time.isValid())
        return false;
    const qint64 secs = floorDiv(time.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(secs, 86400);
    const qint64 secOfDay = secs - days * 86400;

    // Days since 1970-01-01 to a proleptic Gregorian date (year 0 is 1 BC).
    const qint64 z = days + 719468;
    // Dates are counted in 400-year eras of 146097 days, with years that start on 1 March. The
    // leap day then falls at the end of a year and does not shift the months before it.
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For 1970-01-01, days is 0, z 719468, era 4, doe 135080, yoe
    // 369 and doy 306; mp is then 10, which gives day 1, month 1 and year 369 + 1600 + 1, the last
    // 1 because January and February belong to the next calendar year.
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Checked before anything is written, so the year fits its four digits and the text fills the
    // 20-byte buffer exactly.
    if (year < 1 || year > 9999)
        return false;

    char text[20];
    char *p = writeDigits(text, year, 4);
    *p++ = '-';
    p = writeDigits(p, month, 2);
    *p++ = '-';
    p = writeDigits(p, day, 2);
    *p++ = 'T';
    p = writeDigits(p, secOfDay / 3600, 2);
    *p++ = ':';
    p = writeDigits(p, secOfDay / 60 % 60, 2);
    *p++ = ':';
    p = writeDigits(p, secOfDay % 60, 2);
    *p++ = 'Z';
    out.append(text, qsizetype(p - text));
    return true;
}

// The UTF-8 of a JSON string without its quotes, written through a raw pointer into room
// made for the worst case (six bytes per UTF-16 unit), then trimmed.
void appendEscaped(QByteArray &out, QStringView text)
{
    static const char kHex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6);
    // Taken only after the resize, which may move the buffer.
    char *p = out.data() + start;
    const char16_t *c = text.utf16();
    const char16_t *end = c + text.size();
    for (; c != end; ++c) {
        const char32_t u = *c;
        if (u >= 0x20 && u < 0x80) {
            if (u == u'"' || u == u'\\')
                *p++ = '\\';
            *p++ = char(u);
            continue;
        }
        if (u < 0x20 || u == 0xFEFF) {
            // Qt's own reader drops a raw byte-order mark inside a string; escaped it survives.
            *p++ = '\\';
            switch (u) {
            case u'\b': *p++ = 'b'; break;
            case u'\f': *p++ = 'f'; break;
            case u'\n': *p++ = 'n'; break;
            case u'\r': *p++ = 'r'; break;
            case u'\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                for (int shift = 12; shift >= 0; shift -= 4)
                    *p++ = kHex[(u >> shift) & 0xF];
            }
            continue;
        }
        char32_t code = u;
        if (QChar::isSurrogate(u)) {
            // The end is tested before c[1] is read, since the view need not be followed by a
            // terminator.
            if (QChar::isHighSurrogate(u) && c + 1 != end && QChar::isLowSurrogate(c[1])) {
                code = QChar::surrogateToUcs4(char16_t(u), c[1]);
                // The low half is used up here; otherwise the loop would meet it again as a lone
                // surrogate.
                ++c;
            } else {
                // A lone half of a pair has no UTF-8 form; the reader gets the replacement
                // character instead.
                code = 0xFFFD;
            }
        }
        if (code < 0x800) {
            *p++ = char(0xC0 | (code >> 6));
            *p++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *p++ = char(0xE0 | (code >> 12));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
            *p++ = char(0x80 | (code & 0x3F));
        } else {
            *p++ = char(0xF0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3F));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
            *p++ = char(0x80 | (code & 0x3F));
        }
    }
    out.resize(p - out.constData());
}

} // namespace

// Empty for an invalid time or a year outside 1 to 9999.
QString spotTimeText(const QDateTime &time)
{
    QByteArray text;
    appendIsoTime(text, time);
    return QString::fromLatin1(text);
}

void appendString(QByteArray &out, QStringView text)
{
    out.append('"');
    appendEscaped(out, text);
    out.append('"');
}

void appendNumber(QByteArray &out, double value)
{
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) {
        appendLiteral(out, "null");
        return;
    }
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 14060.5 stays "14060.5" and 14060.0 becomes "14060".
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

void appendSpot(QByteArray &out, const StationSpot &spot)
{
    // The spot key written in place: callsign|reference|whole kHz.
    appendLiteral(out, "{\"key\":\"");
    // The key is one JSON string made of several pieces, so its parts go through appendEscaped,
    // which adds no quotes of its own.
    appendEscaped(out, spot.callsign);
    out.append('|');
    appendEscaped(out, spot.reference);
    out.append('|');
    appendInteger(out, StationSpot::wholeKhz(spot.freqKhz));
    appendLiteral(out, "\",\"source\":");
    appendString(out, sourceText(spot.source));
    appendLiteral(out, ",\"callsign\":");
    appendString(out, spot.callsign);
    appendLiteral(out, ",\"reference\":");
    appendString(out, spot.reference);
    appendLiteral(out, ",\"reference_name\":");
    appendString(out, spot.referenceName);
    appendLiteral(out, ",\"freq_khz\":");
    appendNumber(out, spot.freqKhz);
    appendLiteral(out, ",\"mode\":");
    appendString(out, spot.mode);
    // The quotes belong to the literals around the time, so a time that cannot be shown leaves ""
    // and the object stays valid.
    appendLiteral(out, ",\"spot_time\":\"");
    appendIsoTime(out, spot.spotTime);
    appendLiteral(out, "\",\"spotter\":");
    appendString(out, spot.spotter);
    appendLiteral(out, ",\"comments\":");
    appendString(out, spot.comments);
    appendLiteral(out, ",\"grid\":");
    appendString(out, spot.grid);
    appendLiteral(out, ",\"status\":");
    appendInteger(out, spot.status);
    appendLiteral(out, ",\"status_str\":");
    appendString(out, statusText(spot.status));
    // A spot without a position has neither key, so a reader cannot mistake it for one at 0, 0.
    if (spot.hasPosition) {
        appendLiteral(out, ",\"lat\":");
        appendNumber(out, spot.lat);
        appendLiteral(out, ",\"lon\":");
        appendNumber(out, spot.lon);
    }
    out.append('}');
}

QByteArray spotListJson(const QList<StationSpot> &spots)
{
    // About 300 bytes per spot; one allocation up front saves many regrowths.
    constexpr qsizetype kBytesPerSpotGuess = 320;
    QByteArray out;
    out.reserve(32 + spots.size() * kBytesPerSpotGuess);
    appendLiteral(out, "{\"spots\":[");
    bool first = true;
    for (const StationSpot &spot : spots) {
        if (!first)
            out.append(',');
        first = false;
        appendSpot(out, spot);
    }
    appendLiteral(out, "],\"count\":");
    appendInteger(out, spots.size());
    out.append('}');
    return out;
}

// Gives the same bytes as spotListJson when the elements were written by appendSpot, without
// serialising the spots again.
QByteArray joinSpotList(const QList<QByteArray> &spotObjects)
{
    // One byte per element covers the commas; the 32 cover the fixed text, 21 bytes, and the
    // digits of the count.
    qsizetype size = 32 + spotObjects.size();
    for (const QByteArray &object : spotObjects)
        size += object.size();
    QByteArray out;
    out.reserve(size);
    appendLiteral(out, "{\"spots\":[");
    for (qsizetype i = 0; i < spotObjects.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(spotObjects.at(i));
    }
    appendLiteral(out, "],\"count\":");
    appendInteger(out, spotObjects.size());
    out.append('}');
    return out;
}

QByteArray objectJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The id is escaped here, but data goes in as it is and must be one complete JSON value; empty
// data would leave the reply malformed.
QByteArray replyJson(const QString &id, const QByteArray &data)
{
    QByteArray out;
    out.reserve(40 + id.size() + data.size());
    appendLiteral(out, "{\"type\":\"reply\",\"id\":");
    appendString(out, id);
    appendLiteral(out, ",\"ok\":true,\"data\":");
    out.append(data);
    out.append('}');
    return out;
}

QByteArray errorReplyJson(const QString &id, const QString &error)
{
    QByteArray out;
    appendLiteral(out, "{\"type\":\"reply\",\"id\":");
    appendString(out, id);
    appendLiteral(out, ",\"ok\":false,\"error\":");
    appendString(out, error);
    out.append('}');
    return out;
}

// The benchmark's clients recognise events by the first bytes of this text, so "type" and "event"
// must stay first, in this order and without spaces.
QByteArray eventJson(const QString &name, const QByteArray &data)
{
    QByteArray out;
    out.reserve(32 + name.size() + data.size());
    appendLiteral(out, "{\"type\":\"event\",\"event\":");
    appendString(out, name);
    appendLiteral(out, ",\"data\":");
    out.append(data);
    out.append('}');
    return out;
}

} // namespace ApiJson
