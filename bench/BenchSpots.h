// Spots for the benchmarks: on the HF bands, in CW or SSB, young enough for the default
// 30-minute age limit of both front ends, so that every one of them is shown.
#pragma once

#include "model/StationSpot.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

inline StationSpot makeBenchSpot(int source, const QString &callsign, const QString &reference,
                                 QRandomGenerator &random)
{
    static const double kBandStartsKhz[] = {3550, 7030, 10110, 14060, 18080, 21060, 28060};
    StationSpot spot;
    spot.source = source;
    spot.callsign = callsign;
    spot.reference = reference;
    spot.referenceName = reference.isEmpty() ? QStringLiteral("Japan") : QStringLiteral("Some Park");
    spot.freqKhz = kBandStartsKhz[random.bounded(7)] + random.bounded(200) * 0.5;
    spot.mode = random.bounded(2) ? QStringLiteral("CW") : QStringLiteral("SSB");
    spot.spotTime = QDateTime::currentDateTimeUtc().addSecs(-random.bounded(20 * 60));
    spot.spotter = QStringLiteral("SP0TTER");
    spot.comments = QStringLiteral("tnx qso");
    return spot;
}
