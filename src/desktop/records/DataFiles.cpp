#include "desktop/records/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

namespace DataFiles {

QString dataDirPath()
{
    return QDir::homePath() + QStringLiteral("/.varnel");
}

QString dataFilePath(const QString &name)
{
    return dataDirPath() + QLatin1Char('/') + name;
}

bool ensureDataDir(const QDateTime &nowUtc, QString *movedTo)
{
    const QString path = dataDirPath();
    const QFileInfo info(path);
    // A dangling link counts as something in the way too.
    if ((info.exists() || info.isSymLink()) && !info.isDir()) {
        // A failed rename gives an empty text here; the obstacle then stays and the final folder
        // test returns false.
        const QString moved = moveAside(path, QStringLiteral(".bak"), nowUtc);
        if (movedTo)
            *movedTo = moved;
    }
    // A fresh QFileInfo is needed, as the one above may hold what it cached before the rename.
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString moveAside(const QString &path, const QString &tag, const QDateTime &nowUtc,
                  QString *error)
{
    const QString stem =
        path + tag + QLatin1Char('-') + nowUtc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    // The link test catches dangling links, which exists reports as absent. Without the search, a
    // rename could overwrite an earlier backup on systems where it replaces its target.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    // The plain system rename: QFile::rename would fall back to copying and deleting, and
    // refuses folders and dangling links, all of which can be in the way.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData())
        != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, qt_error_string(errno));
        return QString();
    }
    return target;
}

QString shortWriteReason(const QFileDevice &file, qint64 written, qint64 size, int writeErrno)
{
    // QFile sets no error for a write that took part of the bytes, although the system call
    // that stopped it left its reason in errno.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (writeErrno != 0)
        return qt_error_string(writeErrno);
    return QStringLiteral("Only %1 of %2 bytes could be written")
        .arg(qMax<qint64>(written, 0))
        .arg(size);
}

QString failureNote(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral(" — ") + reason;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // Unbuffered, so that every write reaches the system at once and its failure shows here.
    // Buffered, Qt 6.4's QSaveFile holds the bytes until commit(), and when the write fails
    // there (a full disk, a file size limit) it still renames the short temporary file over
    // the target and reports success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) {
            // QSaveFile refuses a folder or a read-only file itself, before the system is
            // asked, in words of its own that name the path; these are the system's words.
            const QFileInfo target(path);
            if (target.isDir())
                *error = qt_error_string(EISDIR);
            else if (target.exists() && !target.isWritable())
                *error = qt_error_string(EACCES);
            else
                *error = file.errorString();
        }
        return false;
    }
    errno = 0;
    const qint64 written = file.write(bytes);
    const int writeErrno = errno;
    if (written != bytes.size()) {
        if (error)
            *error = shortWriteReason(file, written, bytes.size(), writeErrno);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray indentedJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace DataFiles
