/*
 * Turns the spots marked as contacted into upload text: CSV for SOTA and ADIF for POTA. Each
 * export has two steps: collecting filters the rows by source and status and pairs each with its
 * contact time, then the writer formats those rows into bytes. Callsigns and references stay raw
 * in the rows and are made fit for the format only by the writer. Modes are settled earlier, as a
 * class for SOTA and in upper case for POTA, and the POTA writer's mode table depends on that.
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

// The upload format asks for CR LF line ends.
constexpr char kCsvLineEnd[] = "\r\n";

// Plain SSB is the lower side band below this, except on 60 m, where channels are USB.
constexpr double kLowerSidebandBelowKhz = 10000.0;

// The ADIF version whose mode and submode names the log uses.
const QString kAdifVersion = QStringLiteral("3.1.4");

// The CSV is written without quoting, so a comma or a line break in outside text would split
// a record or start a new one, and a double quote would open a quoted field for a CSV reader.
QString csvField(QString text)
{
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

QString ownCallsign(const QString &call)
{
    return call.isEmpty() ? kUnknownCallsign : call;
}

struct AdifMode {
    QString mode;
    QString submode;
};

// ADIF names a few modes only as submodes of a wider mode, and knows no CW-R, SSB side band or
// FM width as a mode of its own. Plain SSB takes the side band that convention gives the
// frequency.
AdifMode adifMode(const QString &mode, double freqKhz, const QString &band)
{
    // The comparisons are case-sensitive and expect the upper-case mode that collectPotaRows
    // stores. For plain SSB, 7100 kHz gives LSB, 14250 kHz gives USB and exactly 10000 kHz gives
    // USB; 5330.5 kHz gives USB too when the band is "60m".
    if (mode == QLatin1String("SSB")) {
        const bool lower = freqKhz < kLowerSidebandBelowKhz && band != QLatin1String("60m");
        return {QStringLiteral("SSB"), lower ? QStringLiteral("LSB") : QStringLiteral("USB")};
    }
    if (mode == QLatin1String("USB"))
        return {QStringLiteral("SSB"), QStringLiteral("USB")};
    if (mode == QLatin1String("LSB"))
        return {QStringLiteral("SSB"), QStringLiteral("LSB")};
    // The spot's own mode name moves to the submode: FT4 is logged as mode MFSK with submode FT4.
    if (mode == QLatin1String("FT4") || mode == QLatin1String("FST4")
        || mode == QLatin1String("JS8") || mode == QLatin1String("Q65"))
        return {QStringLiteral("MFSK"), mode};
    if (mode == QLatin1String("PSK31") || mode == QLatin1String("PSK63"))
        return {QStringLiteral("PSK"), mode};
    // The empty submode makes potaAdif leave the SUBMODE field out.
    if (mode == QLatin1String("CW-R") || mode == QLatin1String("CWR"))
        return {QStringLiteral("CW"), QString()};
    if (mode == QLatin1String("NFM") || mode == QLatin1String("WFM"))
        return {QStringLiteral("FM"), QString()};
    if (mode == QLatin1String("DSTAR") || mode == QLatin1String("C4FM")
        || mode == QLatin1String("DMR") || mode == QLatin1String("FREEDV")
        || mode == QLatin1String("M17"))
        return {QStringLiteral("DIGITALVOICE"), mode};
    // Other modes, FT8 among them, pass through unchanged, and so does an empty one, for which
    // potaAdif writes no MODE field.
    return {mode, QString()};
}

// Row comes first among the template parameters because it cannot be deduced and callers have to
// name it. The output keeps the order of the input rows.
template <typename Row, typename Make>
QList<Row> collect(const QList<StationSpot> &rows, int source, const ContactTimeLookup &contactTime,
                   Make make)
{
    QList<Row> out;
    for (const StationSpot &spot : rows) {
        // The time comes from the look-up by spot key, not from the spot, whose own time is when
        // it was spotted. It is asked for only once a row has passed both tests.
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
                                      return SotaExportRow{spot.callsign, spot.reference,
                                                           spot.freqKhz, sotaModeClass(spot.mode),
                                                           time};
                                  });
}

QList<PotaExportRow> collectPotaRows(const QList<StationSpot> &rows, const ContactTimeLookup &contactTime)
{
    return collect<PotaExportRow>(rows, SpotSource::POTA, contactTime,
                                  [](const StationSpot &spot, const QDateTime &time) {
                                      // Upper case is needed here, not just tidy: adifMode would
                                      // pass "ssb" through as an unknown mode and lose the side
                                      // band.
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
    // Leaves the switch so that the name tests below can tell digital voice from data: M17 becomes
    // DV, and a name not listed there becomes DATA.
    case ModeClass::Other:
        break;
    }
    const QString upper = mode.toUpper();
    if (upper == QLatin1String("DV") || upper == QLatin1String("DSTAR")
        || upper == QLatin1String("C4FM") || upper == QLatin1String("DMR")
        || upper == QLatin1String("FREEDV") || upper == QLatin1String("M17"))
        return QStringLiteral("DV");
    return QStringLiteral("DATA");
}

QString frequencyMhz(double khz)
{
    // The fixed decimals guarantee a point in the text, and that stops the zero stripping: 10000
    // kHz goes from "10.000000" to "10." and then "10", never to "1". 14285 kHz gives "14.285".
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
    // Sorts a copy by contact time, leaving the caller's list alone. Contacts with equal times
    // keep their given order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SotaExportRow &a, const SotaExportRow &b) {
                         return a.contactTime < b.contactTime;
                     });

    // Cleaned before the fallback is applied, so a callsign made up only of removed characters
    // becomes UNKNOWN rather than an empty column.
    const QString own = ownCallsign(csvField(myCallsign));
    const QString ownSummit = csvField(sotaRef);
    QString text;
    for (const SotaExportRow &row : ordered) {
        const QDateTime utc = row.contactTime.toUTC();
        // Columns are recognised by position, so the order is fixed and a missing value must still
        // take its place: an empty own summit leaves two commas side by side. An invalid contact
        // time likewise gives an empty date and an empty time.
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
        text += fields.join(QLatin1Char(',')) + QLatin1String(kCsvLineEnd);
    }
    return text.toUtf8();
}

QByteArray adifField(const QString &name, const QString &value)
{
    // ADIF's String type holds no line breaks.
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The length counts UTF-8 bytes, not characters, and must be taken after the line breaks are
    // replaced: "Zoë" has three characters but length 4. A reader uses it to find the end of the
    // value, so commas, quotes and even "<" need no escaping. The closing space only separates
    // fields and is not counted.
    const QByteArray bytes = line.toUtf8();
    return '<' + name.toUtf8() + ':' + QByteArray::number(bytes.size()) + '>' + bytes + ' ';
}

QByteArray potaAdif(const QList<PotaExportRow> &rows, const QString &myCallsign,
                    const QString &programVersion)
{
    const QString own = ownCallsign(myCallsign);
    // ADIF recognises a header by a file that does not start with "<", so some plain text has to
    // come before the first field.
    QByteArray out = "ADIF Export from Varnel\n";
    out += adifField(QStringLiteral("ADIF_VER"), kAdifVersion);
    out += adifField(QStringLiteral("PROGRAMID"), QStringLiteral("Varnel"));
    out += adifField(QStringLiteral("PROGRAMVERSION"), programVersion);
    out += "\n<EOH>\n\n";
    // Records follow the order of the rows as given; unlike the CSV, they are not sorted by time.
    for (const PotaExportRow &row : rows) {
        const QDateTime utc = row.contactTime.toUTC();
        const QString band = bandForFrequency(row.freqKhz);
        const AdifMode mode = adifMode(row.mode, row.freqKhz, band);

        out += adifField(QStringLiteral("CALL"), row.callsign);
        // Keeps all six decimals, so 14285 kHz is written as 14.285000, where the CSV shortens it.
        out += adifField(QStringLiteral("FREQ"),
                         QString::number(row.freqKhz / 1000.0, 'f', kMhzDecimals));
        // The optional fields are left out when empty, instead of being written with length 0.
        if (!band.isEmpty())
            out += adifField(QStringLiteral("BAND"), band);
        if (!mode.mode.isEmpty())
            out += adifField(QStringLiteral("MODE"), mode.mode);
        if (!mode.submode.isEmpty())
            out += adifField(QStringLiteral("SUBMODE"), mode.submode);
        // Date and time come from the same UTC value, so they agree across midnight: 01:30 on 2
        // May at UTC+2 is logged as 1 May, 233000.
        out += adifField(QStringLiteral("QSO_DATE"), utc.toString(QStringLiteral("yyyyMMdd")));
        out += adifField(QStringLiteral("TIME_ON"), utc.toString(QStringLiteral("HHmmss")));
        out += adifField(QStringLiteral("STATION_CALLSIGN"), own);
        out += adifField(QStringLiteral("SIG"), QStringLiteral("POTA"));
        out += adifField(QStringLiteral("SIG_INFO"), row.reference);
        out += adifField(QStringLiteral("COMMENT"), QStringLiteral("POTA ") + row.reference);
        out += "<EOR>\n\n";
    }
    return out;
}

} // namespace LogExports
