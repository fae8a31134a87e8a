// The two log files that the programmes' databases import: a SOTA CSV log (version 2) and a
// POTA ADIF log, made from the contacted rows of the spot table and their contact times.
// Pure functions on the calling thread, no failure modes: rows and times in, bytes out; the
// caller writes the bytes and reports a failed write.
#pragma once

#include "model/StationSpot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// One contacted SOTA row as the CSV log needs it.
struct SotaExportRow {
    QString callsign;
    QString reference;  // the contacted summit
    double freqKhz = 0.0;
    QString modeClass;  // "CW", "SSB", "AM", "FM", "DV" or "DATA"
    QDateTime contactTime;  // UTC
};

// One contacted POTA row as the ADIF log needs it.
struct PotaExportRow {
    QString callsign;
    QString reference;  // the park
    double freqKhz = 0.0;
    QString mode;  // upper case
    QDateTime contactTime;  // UTC
};

namespace LogExports {

// The contact time of a row, by its spot key.
using ContactTimeLookup = std::function<QDateTime(const QString &key)>;

// The rows of SOTA (resp. POTA) whose status is Contacted, in the order given, one export row
// each; a station contacted on two references gives two rows.
QList<SotaExportRow> collectSotaRows(const QList<StationSpot> &rows, const ContactTimeLookup &contactTime);
QList<PotaExportRow> collectPotaRows(const QList<StationSpot> &rows, const ContactTimeLookup &contactTime);

// The SOTA log's class of a mode: the shared mode classes, the digital-voice modes "DV", and
// every other mode "DATA".
QString sotaModeClass(const QString &mode);

// The frequency in MHz without trailing zeros: 14062 kHz gives "14.062", 7000 kHz "7".
QString frequencyMhz(double khz);

// One line per row, oldest contact first, no header, each ended by CR LF. An empty own
// callsign is "UNKNOWN"; an empty own summit stays empty, which the database files as a
// chaser's contact.
QByteArray sotaCsv(const QList<SotaExportRow> &rows, const QString &myCallsign, const QString &sotaRef);

// The header, naming the ADIF version and this program at programVersion, then one record per
// row in the order given.
QByteArray potaAdif(const QList<PotaExportRow> &rows, const QString &myCallsign,
                    const QString &programVersion);

// "<NAME:length>value " with the length in UTF-8 bytes, as the file is UTF-8; a CR or LF in
// the value becomes a space.
QByteArray adifField(const QString &name, const QString &value);

} // namespace LogExports
