/*
 * Turns spots, switches and counts into the texts of the terminal screen, keeping no state between
 * calls and reading no clock: the caller passes the time in. A spot's text fields are cleaned by
 * terminalSafe, cut to whole characters, converted to UTF-8 and then padded. That order matters,
 * because the cuts count UTF-16 units while the padding counts bytes. statusLineParts paints
 * nothing either: it works out columns and shortened texts, and expects its caller to have cleaned
 * them.
 */
#include "tui/TuiText.h"

#include "model/BandRange.h"
#include "model/StationModel.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TuiText {

namespace {

// Field formats of the list: "%-Ns" pads on the right and "%Ns" on the left, both counting
// bytes, as printf would; longer texts are kept whole.
QByteArray padRight(const QByteArray &bytes, int width)
{
    return bytes.size() >= width ? bytes : bytes + QByteArray(width - bytes.size(), ' ');
}

// Right-aligns numbers; a value wider than its column keeps all its digits and pushes the rest of
// the line to the right.
QByteArray padLeft(const QByteArray &bytes, int width)
{
    return bytes.size() >= width ? bytes : QByteArray(width - bytes.size(), ' ') + bytes;
}

// Cleaning comes before the cut, so control characters that vanish do not use up places of
// maxChars. A letter that takes two bytes in UTF-8 also takes two of the padded width, leaving one
// blank fewer behind it.
QByteArray field(const QString &text, int maxChars, int width)
{
    return padRight(cutToChars(terminalSafe(text), maxChars).toUtf8(), width);
}

QString ageText(const QDateTime &spotTime, const QDateTime &nowUtc)
{
    const qint64 secs = std::max<qint64>(ageSecs(spotTime, nowUtc), 0);
    if (secs < 3600)
        return QString::number(secs / 60) + QLatin1Char('m');
    // Whole minutes of the remainder: 3900 s gives "1h5m", while 3599 s is still "59m" from the
    // branch above. Hours are not folded into days, so 90000 s reads "25h0m".
    return QString::number(secs / 3600) + QLatin1Char('h') + QString::number(secs % 3600 / 60)
        + QLatin1Char('m');
}

} // namespace

QString terminalSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        // An escape character is dropped here, and what followed it stays as harmless plain text:
        // ESC "[31m" comes out as "[31m".
        if (c.category() != QChar::Other_Control)
            safe.append(c);
        else if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            safe.append(QLatin1Char(' '));
    }
    return safe;
}

QString cutToChars(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(maxChars);
    // When maxChars falls inside a character the cut moves back to its start: "e" plus a combining
    // accent cut to 1 gives an empty text, not a bare "e". toPreviousBoundary gives -1 when there
    // is no boundary before, hence the max with 0 below.
    const qsizetype cut = graphemes.isAtBoundary() ? maxChars : graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(cut, 0));
}

QString cutWithEllipsis(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    // One place is kept for the ellipsis: "ABCDEFG" cut to 5 becomes "ABCD…", and with maxChars 1
    // only "…" is left.
    return cutToChars(text, maxChars - 1) + QChar(0x2026);
}

QString bandName(double khz)
{
    // The shared table without 60m, 30m, 2m and 70cm; the remaining edges are the same.
    static const QStringList kTerminalBands = {
        QStringLiteral("160m"), QStringLiteral("80m"), QStringLiteral("40m"),
        QStringLiteral("20m"),  QStringLiteral("17m"), QStringLiteral("15m"),
        QStringLiteral("12m"),  QStringLiteral("10m"), QStringLiteral("6m")};
    const QString name = bandForFrequency(khz);
    return kTerminalBands.contains(name) ? name : QStringLiteral("??");
}

qint64 ageSecs(const QDateTime &spotTime, const QDateTime &nowUtc)
{
    return spotTime.isValid() ? spotTime.secsTo(nowUtc) : 0;
}

QString rowAgeText(const QDateTime &spotTime, const QDateTime &nowUtc)
{
    return ageText(spotTime, nowUtc);
}

QString panelAgeText(const QDateTime &spotTime, const QDateTime &nowUtc)
{
    return ageText(spotTime, nowUtc) + QStringLiteral(" ago");
}

QByteArray columnHeaderLine()
{
    // Meant to be painted from column 1: "SRC  " is five wide, so CALLSIGN lands in column 6,
    // where a row painted from column 0 has its callsign after the marker, four source places and
    // a blank. The widths here and in spotRowLine must change together.
    return "SRC  " + padRight("CALLSIGN", 12) + ' ' + padRight("REFERENCE", 14) + ' '
        + padLeft("FREQ(kHz)", 9) + "  " + padRight("MODE", 6) + "  " + padRight("AGE", 5)
        + "  " + padRight("STATUS", 9);
}

QByteArray spotRowLine(const StationSpot &spot, bool selected, const QDateTime &nowUtc)
{
    QByteArray line;
    line += selected ? '>' : ' ';
    line += padRight(StationModel::sourceName(spot.source).toUtf8(), 4) + ' ';
    line += field(spot.callsign, 12, 12) + ' ';
    line += field(spot.reference, 14, 14) + ' ';
    // Three decimals make 14062.000 exactly nine wide; from 100000 kHz up the number is wider and
    // shifts the columns after it.
    line += padLeft(QByteArray::number(spot.freqKhz, 'f', 3), 9) + "  ";
    line += field(spot.mode, 6, 6) + "  ";
    line += padRight(rowAgeText(spot.spotTime, nowUtc).toUtf8(), 5) + "  ";
    line += padRight(StationModel::statusName(spot.status).toUtf8(), 9);
    return line;
}

bool isSourceOn(const SourceSwitches &switches, int source)
{
    switch (source) {
    case SpotSource::SOTA:
        return switches.sota;
    case SpotSource::POTA:
        return switches.pota;
    case SpotSource::WWFF:
        return switches.wwff;
    case SpotSource::WWBOTA:
        return switches.wwbota;
    case SpotSource::BOTA:
        return switches.bota;
    case SpotSource::DX:
        return switches.dx;
    case SpotSource::GMA:
        return switches.gma;
    default:
        return true;
    }
}

QString titleRightText(const SourceSwitches &switches, bool fetching)
{
    // Both words are two characters long, so switching a source never moves the rest of the title.
    const auto onOff = [](bool on) { return on ? QStringLiteral("ON") : QStringLiteral("--"); };
    QString text = QStringLiteral(" SOTA:") + onOff(switches.sota) + QStringLiteral(" POTA:")
        + onOff(switches.pota) + QStringLiteral(" WWFF:") + onOff(switches.wwff)
        + QStringLiteral(" WWBOTA:") + onOff(switches.wwbota) + QStringLiteral(" BOTA:")
        + onOff(switches.bota) + QStringLiteral(" GMA:") + onOff(switches.gma)
        + QStringLiteral(" DX:") + onOff(switches.dx);
    if (fetching)
        text += QStringLiteral("  [fetching…]");
    return text;
}

QString statusCentreText(const QList<StationSpot> &visible)
{
    std::array<int, 7> counts{};
    for (const StationSpot &spot : visible) {
        // A source outside 0 to 6 has no counter; the spot still counts in the total, so the total
        // can exceed the sum of the counts.
        if (spot.source >= 0 && spot.source < 7)
            ++counts[size_t(spot.source)];
    }
    return statusCentreText(visible.size(), counts);
}

QString statusCentreText(qsizetype shown, const std::array<int, 7> &counts)
{
    return QString::number(shown) + QStringLiteral(" spots  S:")
        + QString::number(counts[SpotSource::SOTA]) + QStringLiteral(" P:")
        + QString::number(counts[SpotSource::POTA]) + QStringLiteral(" W:")
        + QString::number(counts[SpotSource::WWFF]) + QStringLiteral(" WB:")
        + QString::number(counts[SpotSource::WWBOTA]) + QStringLiteral(" B:")
        + QString::number(counts[SpotSource::BOTA]) + QStringLiteral(" DX:")
        + QString::number(counts[SpotSource::DX]) + QStringLiteral(" G:")
        + QString::number(counts[SpotSource::GMA]);
}

QList<StatusLinePart> statusLineParts(int columns, const QString &left, const QString &centre,
                                      const QString &right)
{
    constexpr int kLeftColumn = 1;
    QList<StatusLinePart> parts;

    // On 80 columns a 14-character text starts in column 65 and ends in 78. A text too long to
    // start in column 1 or later is left out, and the others then get the whole width.
    const int rightColumn = columns - int(right.size()) - 1;
    const bool hasRight = rightColumn > 0;
    // The column the centre and the left must end before, a blank between.
    const int centreLimit = hasRight ? rightColumn - 1 : columns;

    const QString leftText = cutWithEllipsis(left, columns / 3);
    int centreColumn = (columns - int(centre.size())) / 2;
    QString centreText = centre;
    const bool hasCentre = centreColumn > 0;
    if (hasCentre) {
        const int leftNeeds =
            leftText.isEmpty() ? kLeftColumn : kLeftColumn + int(leftText.size()) + 1;
        // With 80 columns, that right text, a centre of 40 and a left of 26, the centre would
        // start at 20. The left needs it at 28, but the right allows 24 at most, so it goes to 24.
        const int latestColumn = centreLimit - int(centre.size());
        if (centreColumn > latestColumn)
            centreColumn = latestColumn;
        else if (centreColumn < leftNeeds)
            centreColumn = std::min(leftNeeds, latestColumn);
        // Even at its leftmost the centre would reach the right part, so it starts in column 1 and
        // is cut; no room is then left for the left text.
        if (centreColumn < kLeftColumn) {
            centreColumn = kLeftColumn;
            centreText = cutWithEllipsis(centre, centreLimit - kLeftColumn);
        }
    }
    const bool showCentre = hasCentre && !centreText.isEmpty();

    // In the example above the limit is 23, so the left is cut to 22 characters and column 23
    // stays blank.
    const int leftLimit = showCentre ? centreColumn - 1 : centreLimit;
    const QString shownLeft = cutWithEllipsis(leftText, leftLimit - kLeftColumn);
    if (!shownLeft.isEmpty())
        parts.append({kLeftColumn, shownLeft});
    if (showCentre)
        parts.append({centreColumn, centreText});
    if (hasRight)
        parts.append({rightColumn, right});
    return parts;
}

} // namespace TuiText
