// Reading and writing the desktop's settings.json. The reader turns the file into a
// DesktopSettings record by the data folder's reading rules, clamping numbers into their
// ranges; the writer stores a record whole and atomically in the indented, key-sorted form.
// Plain functions on the calling thread; failures come back as a status and a readable text.
#pragma once

#include "desktop/records/DesktopSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace SettingsFile {

// settings.json in the data folder, which both front ends read.
QString filePath();

enum class ReadStatus {
    Read,        // the file held a JSON object
    Missing,     // no file at the path
    Unreadable,  // something is there but cannot be opened for reading
    NotAnObject, // opened, but its content is no JSON object (read as an empty object)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    // For Read and NotAnObject the file's reading (every default for NotAnObject); for
    // Missing and Unreadable the initial values, with no cluster entry.
    DesktopSettings settings;
    // Why the file could not be opened or parsed; empty otherwise.
    QString error;
};

// The whole file as a JSON object: an empty object, with status and error set, when it is
// missing, cannot be opened or holds no object. Shared with readers that apply rules of their
// own to the same file.
QJsonObject readObject(const QString &path, ReadStatus *status, QString *error = nullptr);

ReadResult read(const QString &path);

// The "sources" switches of a settings object, each by the boolean rule with its default;
// a value that is no object reads as an empty one. The terminal front end reads them alike.
DesktopSettings::Sources readSources(const QJsonObject &settingsObject);

// The reading of one settings object. A cluster list that yields no entry gets the default
// entry.
DesktopSettings fromJson(const QJsonObject &object);
QJsonObject toJson(const DesktopSettings &settings);

// The exact bytes that write stores.
QByteArray toBytes(const DesktopSettings &settings);
// Replaces the file whole; the earlier file stays as it was when this fails.
bool write(const QString &path, const DesktopSettings &settings, QString *error = nullptr);

} // namespace SettingsFile
