// Small builders the window tests share: a spot as a feed would deliver it, and a file's bytes.
#pragma once

#include "model/StationSpot.h"

#include <QDateTime>
#include <QFile>
#include <QString>

// A spot seen a minute ago; the tests give the fields their case is about.
inline StationSpot makeSpot(int source, const QString &callsign, const QString &reference,
                            double khz, const QString &mode = QStringLiteral("SSB"))
{
    StationSpot spot;
    spot.source = source;
    spot.callsign = callsign;
    spot.reference = reference;
    spot.freqKhz = khz;
    spot.mode = mode;
    spot.spotTime = QDateTime::currentDateTimeUtc().addSecs(-60);
    return spot;
}

// Empty when the file cannot be read.
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
