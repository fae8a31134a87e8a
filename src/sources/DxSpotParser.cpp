#include "DxSpotParser.h"

#include "DxccTable.h"

#include <QList>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace {

constexpr qint64 kMaxAheadMs = 12 * 3600 * 1000;

// The callsign classes list both cases and match with case respected: ignoring case, [A-Z]
// would also take U+212A KELVIN SIGN for K and U+017F LONG S for S, giving a callsign that
// looks like an ASCII one but has another key and no entity.
const QRegularExpression &spotLinePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^DX de ((?-i)[A-Za-z0-9/]+):\\s+(\\d+(?:\\.\\d+)?)\\s+((?-i)[A-Za-z0-9/]+)"
                       "\\s*(.*?)\\s+(\\d{4})Z?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

struct ModeKeyword {
    QString mode;
    QRegularExpression re;
};

// Order decides, not the position in the comment: "PSK31" must come before "PSK".
const QList<ModeKeyword> &modeKeywords()
{
    static const QList<ModeKeyword> keywords = [] {
        const char *const modes[] = {"FT8", "FT4", "RTTY", "PSK31", "PSK", "DIGI", "DATA",
                                     "USB", "LSB", "SSB", "CW", "AM", "FM"};
        QList<ModeKeyword> list;
        for (const char *mode : modes) {
            const QString text = QString::fromLatin1(mode);
            list.append({text, QRegularExpression(QStringLiteral("\\b") + text + QStringLiteral("\\b"),
                                                  QRegularExpression::CaseInsensitiveOption)});
        }
        return list;
    }();
    return keywords;
}

QDateTime spotTimeOf(const QString &hhmm, const QDateTime &nowUtc)
{
    const int n = hhmm.toInt();
    // An impossible time such as 2460 leaves the time invalid, which the date-time
    // turns into midnight at the start of the date.
    QDateTime when(nowUtc.date(), QTime(n / 100, n % 100, 0), Qt::UTC);
    if (nowUtc.msecsTo(when) > kMaxAheadMs)
        when = when.addDays(-1);
    return when;
}

} // namespace

QString cleanClusterLine(const QString &line)
{
    static const QRegularExpression ansi(QStringLiteral("\\x1B\\[[0-9;]*[mK]"));
    QString cleaned = line;
    cleaned.remove(ansi);
    cleaned.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t');
    });
    return cleaned.trimmed();
}

StationSpot parseDxSpotLine(const QString &line, const QDateTime &nowUtc)
{
    if (line.size() > kMaxSpotLineChars)
        return {};
    const QRegularExpressionMatch m = spotLinePattern().match(line);
    if (!m.hasMatch())
        return {};

    bool ok = false;
    const double freqKhz = m.captured(2).toDouble(&ok);
    const QString callsign = m.captured(3).toUpper();
    if (!ok || !std::isfinite(freqKhz) || freqKhz <= 0.0 || freqKhz > kMaxSpotFreqKhz
        || callsign.isEmpty())
        return {};

    StationSpot spot;
    spot.source = SpotSource::DX;
    spot.callsign = callsign;
    spot.referenceName = dxccEntityName(callsign);
    spot.freqKhz = freqKhz;
    spot.comments = m.captured(4).trimmed();
    spot.mode = modeFromComment(spot.comments);
    spot.spotTime = spotTimeOf(m.captured(5), nowUtc.toUTC());
    spot.spotter = m.captured(1).toUpper();
    return spot;
}

QString modeFromComment(const QString &comment)
{
    for (const ModeKeyword &keyword : modeKeywords()) {
        if (keyword.re.match(comment).hasMatch())
            return keyword.mode;
    }
    return {};
}
