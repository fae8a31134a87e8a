/*
 * Turns contacted spots into the bytes of a SOTA or a POTA log in two steps. The collect functions
 * filter the table's rows by source and status and ask the caller's look-up for each contact time;
 * sotaCsv and potaAdif then format the collected rows. The CSV is sorted by time and has
 * separators removed from outside text, while the ADIF keeps the given order and relies on byte
 * lengths instead.
 */
#include "desktop/records/LogExports.h"

#include "model/BandRange.h"
#include "model/ModeClass.h"

#include <algorithm>

namespace LogExports {

namespace {

// Six decimals of MHz are whole hertz, finer than any spot reports.
constexpr int kMhzDecimals = 6;

const QString kUnknownCallsign = QStringLiteral("UNKNOWN");

// The CSV is written without quoting, so a comma or a line break in outside text would split
// a record or start a new one.
QString csvField(QString text)
{
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// The test sees only an empty text. sotaCsv cleans the callsign first, so one that consisted only
// of separators also becomes "UNKNOWN".
QString ownCallsign(const QString &call)
{
    return call.isEmpty() ? kUnknownCallsign : call;
}

// An ADIF mode with its submode. An empty member means that potaAdif leaves the field out.
struct AdifMode {
    QString mode;
    QString submode;
};

// ADIF names a few modes only as submodes of a wider mode, and knows no CW-R or SSB side band
// as a mode of its own. Plain SSB is written as the upper side band.
AdifMode adifMode(const QString &mode)
{
    // The comparisons are case-sensitive and expect the upper case that collectPotaRows produces.
    if (mode == QLatin1String("SSB") || mode == QLatin1String("USB"))
        return {QStringLiteral("SSB"), QStringLiteral("USB")};
    if (mode == QLatin1String("LSB"))
        return {QStringLiteral("SSB"), QStringLiteral("LSB")};
    // The input name becomes the submode: "FT4" gives MFSK with submode FT4. "FT8" is not listed
    // and passes through as a mode of its own.
    if (mode == QLatin1String("FT4") || mode == QLatin1String("FST4")
        || mode == QLatin1String("JS8") || mode == QLatin1String("Q65"))
        return {QStringLiteral("MFSK"), mode};
    if (mode == QLatin1String("PSK31") || mode == QLatin1String("PSK63"))
        return {QStringLiteral("PSK"), mode};
    if (mode == QLatin1String("CW-R") || mode == QLatin1String("CWR"))
        return {QStringLiteral("CW"), QString()};
    // Other names go out unchanged, and an empty mode stays empty.
    return {mode, QString()};
}

// Row appears only in the result type, so callers must name it, while Make is deduced. The look-up
// is called only for rows that pass both tests, with the spot's key.
template <typename Row, typename Make>
QList<Row> collect(const QList<StationSpot> &rows, int source, const ContactTimeLookup &contactTime,
                   Make make)
{
    QList<Row> out;
    for (const StationSpot &spot : rows) {
        if (spot.source == source && spot.status == SpotStatus::Contacted)
            out.append(make(spot, contactTime(spot.key()).toUTC()));
    }
    return out;
}

} // namespace

QList<SotaExportRow> collectSotaRows(const QList<StationSpot> &rows, const ContactTimeLookup &contactTime)
{
    return collect<SotaExportRow>(rows, SpotSource::SOTA, contactTime,
                                  [](const StationSpot &spot, const QDateTime &time) {
                                      // The mode is reduced to its class here, so the CSV writer
                                      // gets one of a few fixed words and can write it without
                                      // cleaning.
                                      return SotaExportRow{spot.callsign, spot.reference,
                                                           spot.freqKhz, sotaModeClass(spot.mode),
                                                           time};
                                  });
}

QList<PotaExportRow> collectPotaRows(const QList<StationSpot> &rows, const ContactTimeLookup &contactTime)
{
    return collect<PotaExportRow>(rows, SpotSource::POTA, contactTime,
                                  [](const StationSpot &spot, const QDateTime &time) {
                                      // Upper case is needed for adifMode to recognise the name
                                      // later.
                                      return PotaExportRow{spot.callsign, spot.reference,
                                                           spot.freqKhz, spot.mode.toUpper(), time};
                                  });
}

QString sotaModeClass(const QString &mode)
{
    switch (ModeClass::classify(mode)) {
    case ModeClass::SSB:
        return QStringLiteral("SSB");
    case ModeClass::CW:
        return QStringLiteral("CW");
    case ModeClass::AM:
        return QStringLiteral("AM");
    case ModeClass::FM:
        return QStringLiteral("FM");
    // Digital and unrecognised modes leave the switch and get the common class below.
    case ModeClass::Other:
        break;
    }
    return QStringLiteral("DATA");
}

QString frequencyMhz(double khz)
{
    // The fixed decimals guarantee a point, so the trimming stops there and leaves the zeros of
    // the whole part: 10000 kHz goes from "10.000000" through "10." to "10".
    QString text = QString::number(khz / 1000.0, 'f', kMhzDecimals);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QByteArray sotaCsv(const QList<SotaExportRow> &rows, const QString &myCallsign, const QString &sotaRef)
{
    QList<SotaExportRow> ordered = rows;
    // The stable sort keeps contacts of the same time in the order they were given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SotaExportRow &a, const SotaExportRow &b) {
                         return a.contactTime < b.contactTime;
                     });

    const QString own = ownCallsign(csvField(myCallsign));
    const QString ownSummit = csvField(sotaRef);
    QString text;
    for (const SotaExportRow &row : ordered) {
        // Date and time are both taken from this one UTC value, so they agree around midnight.
        const QDateTime utc = row.contactTime.toUTC();
        // The columns are known by position alone, so their order and number must not change. An
        // empty own summit still takes its place, as two commas in a row.
        const QStringList fields = {
            QStringLiteral("V2"),
            own,
            ownSummit,
            utc.toString(QStringLiteral("dd/MM/yyyy")),
            utc.toString(QStringLiteral("HH:mm")),
            frequencyMhz(row.freqKhz) + QStringLiteral("MHz"),
            row.modeClass,
            csvField(row.callsign),
            csvField(row.reference),
        };
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray adifField(const QString &name, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    // The frequency 14.062000 becomes "<FREQ:9>14.062000 ". A reader takes exactly that many
    // bytes, so the value needs no escaping. A character count would be too small for text outside
    // ASCII.
    return '<' + name.toUtf8() + ':' + QByteArray::number(bytes.size()) + '>' + bytes + ' ';
}

QByteArray potaAdif(const QList<PotaExportRow> &rows, const QString &myCallsign)
{
    const QString own = ownCallsign(myCallsign);
    // The free text up to the end-of-header tag is the ADIF header; records start after it.
    QByteArray out = "ADIF Export from Varnel\n<EOH>\n\n";
    for (const PotaExportRow &row : rows) {
        const QDateTime utc = row.contactTime.toUTC();
        const AdifMode mode = adifMode(row.mode);
        // The band is empty when the frequency belongs to none, and the field is then omitted
        // rather than written with length 0.
        const QString band = bandForFrequency(row.freqKhz);

        out += adifField(QStringLiteral("CALL"), row.callsign);
        // Unlike the CSV, this keeps all six decimals: 7000 kHz is written as "7.000000".
        out += adifField(QStringLiteral("FREQ"),
                         QString::number(row.freqKhz / 1000.0, 'f', kMhzDecimals));
        if (!band.isEmpty())
            out += adifField(QStringLiteral("BAND"), band);
        if (!mode.mode.isEmpty())
            out += adifField(QStringLiteral("MODE"), mode.mode);
        if (!mode.submode.isEmpty())
            out += adifField(QStringLiteral("SUBMODE"), mode.submode);
        out += adifField(QStringLiteral("QSO_DATE"), utc.toString(QStringLiteral("yyyyMMdd")));
        out += adifField(QStringLiteral("TIME_ON"), utc.toString(QStringLiteral("HHmmss")));
        out += adifField(QStringLiteral("STATION_CALLSIGN"), own);
        out += adifField(QStringLiteral("SIG"), QStringLiteral("POTA"));
        out += adifField(QStringLiteral("SIG_INFO"), row.reference);
        out += adifField(QStringLiteral("COMMENT"), QStringLiteral("POTA ") + row.reference);
        // The tag closes the record; without it the next row's fields would run into this one.
        out += "<EOR>\n\n";
    }
    return out;
}

} // namespace LogExports
