// The per-user data folder and the one way files are written into it: whole, through a
// temporary file that replaces the old one only once every byte is on disk, so a crash or a
// full disk never leaves a torn file. Plain functions on the calling thread; failures come
// back as a false result with a readable text.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QJsonObject>
#include <QString>

namespace DataFiles {

// home + "/.varnel"
QString dataDirPath();
// home + "/.varnel/" + name
QString dataFilePath(const QString &name);

// Makes sure the data folder exists. Something other than a folder in its place is renamed
// aside first (".varnel.bak-<UTC time>", see moveAside), never deleted. False when no folder
// is there afterwards; movedTo (when given) receives the new name of what was moved.
bool ensureDataDir(const QDateTime &nowUtc, QString *movedTo = nullptr);

// Renames what is at path to path + tag + "-" + the UTC time as yyyyMMddTHHmmssZ, with "-2",
// "-3", … after it when that name is taken, so its bytes are kept unchanged. Returns the new
// path, or an empty text (with error set) when the rename failed.
QString moveAside(const QString &path, const QString &tag, const QDateTime &nowUtc,
                  QString *error = nullptr);

// Replaces the file at path with bytes. On failure the earlier file is left as it was and
// error (when given) says why in the system's words ("No space left on device"), without the
// path, which the caller names.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Why a write through file that took written of size bytes stopped short, in the system's
// words where it gave any; writeErrno is errno as the write left it (0 cleared beforehand).
QString shortWriteReason(const QFileDevice &file, qint64 written, qint64 size, int writeErrno);

// A failed write's note: text, then " — " and the reason when there is one.
QString failureNote(const QString &text, const QString &reason);

// The data folder's JSON form: indented by four spaces, members in ascending name order (as
// QJsonObject keeps them), a line break at the end.
QByteArray indentedJson(const QJsonObject &object);

} // namespace DataFiles
