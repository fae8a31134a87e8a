#include "desktop/records/ContactLog.h"

#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "model/StationSpot.h"

#include <QFile>
#include <QJsonDocument>

#include <cerrno>

namespace ContactLog {

namespace {

// Converting to UTC first makes the text end in "Z". An invalid time becomes an empty string, so
// the member is still present in the record.
QString isoText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

} // namespace

// A source named "POTA" on 1 May 2024 gives "contacts-pota-2024-05-01.jsonl".
QString fileName(int source, const QDate &utcDate)
{
    return QStringLiteral("contacts-%1-%2.jsonl")
        .arg(StationModel::sourceName(source).toLower(),
             utcDate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString filePath(int source, const QDate &utcDate)
{
    return DataFiles::dataFilePath(fileName(source, utcDate));
}

QString displayPath(int source, const QDate &utcDate)
{
    // For display only: QFile does not expand "~", so append needs filePath. The folder is spelled
    // out here and must be kept in step with DataFiles.
    return QStringLiteral("~/.varnel/") + fileName(source, utcDate);
}

QJsonObject desktopRecord(const StationSpot &spot, const QString &myCallsign,
                          const QDateTime &loggedAtUtc)
{
    return QJsonObject{
        {QStringLiteral("callsign"), spot.callsign},
        {QStringLiteral("comments"), spot.comments},
        {QStringLiteral("frequency_khz"), spot.freqKhz},
        {QStringLiteral("grid"), spot.grid},
        {QStringLiteral("location"), spot.location},
        {QStringLiteral("mode"), spot.mode},
        {QStringLiteral("my_callsign"), myCallsign},
        {QStringLiteral("reference"), spot.reference},
        {QStringLiteral("reference_name"), spot.referenceName},
        {QStringLiteral("source"), StationModel::sourceName(spot.source).toUpper()},
        {QStringLiteral("spot_time"), isoText(spot.spotTime)},
        {QStringLiteral("spotter"), spot.spotter},
        {QStringLiteral("timestamp"), isoText(loggedAtUtc)},
    };
}

// The key spelling differs from the desktop's, "frequencyKHz" against "frequency_khz", so a reader
// of these files has to accept both.
QJsonObject terminalRecord(const StationSpot &spot, const QString &myCallsign,
                           const QDateTime &loggedAtUtc)
{
    return QJsonObject{
        {QStringLiteral("callsign"), spot.callsign},
        {QStringLiteral("frequencyKHz"), spot.freqKhz},
        {QStringLiteral("mode"), spot.mode},
        {QStringLiteral("myCallsign"), myCallsign},
        {QStringLiteral("reference"), spot.reference},
        {QStringLiteral("source"), StationModel::sourceName(spot.source).toUpper()},
        {QStringLiteral("timestamp"), isoText(loggedAtUtc)},
    };
}

bool append(const QString &path, const QJsonObject &record, QString *error)
{
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // Unbuffered, so the line goes out in one write on a file opened for appending and the
    // other front end's lines never land inside it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    errno = 0;
    const qint64 written = file.write(line);
    const int writeErrno = errno;
    if (written == line.size())
        return true;
    // Taken before the cut below can change errno or the file's error.
    const QString reason = DataFiles::shortWriteReason(file, written, line.size(), writeErrno);
    // A full disk or a size limit can take part of the line: it is cut off again, or the next
    // contact would be glued to the fragment and lost to a reader of lines as well.
    if (written > 0)
        file.resize(file.size() - written);
    if (error)
        *error = reason;
    return false;
}

} // namespace ContactLog
