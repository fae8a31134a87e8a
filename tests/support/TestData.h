// Small builders the window tests share: a spot as a feed would deliver it, a file's bytes,
// and the settings file a window starts from.
#pragma once

#include "desktop/records/DataFiles.h"
#include "desktop/records/SettingsFile.h"
#include "model/StationSpot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

// The window makes the saves that clicks and commands ask for once the event loop turns. This
// delivers the queued calls of the turn, so a test reads what any reader after it would.
inline void finishEventLoopTurn()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Empty when the file cannot be read. Read as after the current event-loop turn.
inline QByteArray readFileBytes(const QString &path)
{
    finishEventLoopTurn();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes settings.json into the data folder of the current home, before a window reads it.
inline bool writeSettingsFile(const QByteArray &bytes)
{
    return QDir().mkpath(DataFiles::dataDirPath())
        && DataFiles::writeFileAtomically(SettingsFile::filePath(), bytes);
}

inline bool writeSettingsFile(const QJsonObject &settings)
{
    return writeSettingsFile(QJsonDocument(settings).toJson());
}
