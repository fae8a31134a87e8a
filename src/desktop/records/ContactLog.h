// The daily contact logs: one JSON object per line in contacts-<source>-<yyyy-MM-dd>.jsonl in
// the data folder, one file per programme source and UTC day, only ever appended to. Both
// front ends write here, each with its own record shape. Plain functions on the calling
// thread; a failed append returns false with a readable text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

struct StationSpot;

namespace ContactLog {

// "contacts-" + lower-case source name + "-" + date + ".jsonl"
QString fileName(int source, const QDate &utcDate);
// The file in the data folder.
QString filePath(int source, const QDate &utcDate);
// The same file as the operator is shown it: "~/.varnel/" + fileName.
QString displayPath(int source, const QDate &utcDate);

// The desktop's record of thirteen members.
QJsonObject desktopRecord(const StationSpot &spot, const QString &myCallsign,
                          const QDateTime &loggedAtUtc);
// The terminal front end's record of seven members.
QJsonObject terminalRecord(const StationSpot &spot, const QString &myCallsign,
                           const QDateTime &loggedAtUtc);

// Appends the compact record and "\n" in one write, creating the file when missing. The data
// folder must exist. On failure error (when given) says why in the system's words.
bool append(const QString &path, const QJsonObject &record, QString *error = nullptr);

} // namespace ContactLog
