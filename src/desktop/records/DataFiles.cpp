#include "desktop/records/DataFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace DataFiles {

QString dataDirPath()
{
    return QDir::homePath() + QStringLiteral("/.varnel");
}

QString dataFilePath(const QString &name)
{
    return dataDirPath() + QLatin1Char('/') + name;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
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
