/*
 * Keeps the operator's marks between runs and puts them back on the model's spots. load fills a
 * Store from a JSON array, apply hands its current entries to the model, markStation changes model
 * and Store together, and save writes the Store out. Entries age out after kMaxAgeSecs, measured
 * against the nowUtc each caller passes in. The Store in memory is not pruned here; old entries
 * are just skipped on the way in or out.
 */
#include "desktop/records/ContactStatusStore.h"

#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "model/StationSpot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>


namespace ContactStatusStore {

QString filePath()
{
    return DataFiles::dataFilePath(QStringLiteral("contact-status.json"));
}

// The limit is inclusive: an entry exactly kMaxAgeSecs old is still current, and so is one with a
// time in the future.
bool isCurrent(const ContactStatus &entry, const QDateTime &nowUtc)
{
    return entry.timestamp >= nowUtc.addSecs(-kMaxAgeSecs);
}

// A file that is missing or cannot be opened gives an empty store, with no error reported. Bad
// entries are skipped one by one, so the rest of the file still loads.
Store load(const QString &path, const QDateTime &nowUtc)
{
    Store store;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return store;

    // A parse error or a root that is no array reads as an empty array.
    const QJsonArray elements = QJsonDocument::fromJson(file.readAll()).array();
    // The same limit as isCurrent, worked out once for the whole file.
    const QDateTime cutoff = nowUtc.addSecs(-kMaxAgeSecs);
    for (const QJsonValue &element : elements) {
        // An element that is not an object becomes an empty object, so its key is empty and it is
        // skipped below.
        const QJsonObject object = element.toObject();
        const QString key = object.value(QLatin1String("key")).toString();
        if (key.isEmpty())
            continue;
        const QDateTime timestamp = QDateTime::fromString(
            object.value(QLatin1String("timestamp")).toString(), Qt::ISODate);
        if (!timestamp.isValid() || timestamp < cutoff)
            continue;
        // toInt gives 0 for anything but a whole number in the int range.
        store.insert(key, {object.value(QLatin1String("status")).toInt(), timestamp.toUTC()});
    }
    return store;
}

// keep decides whether aged entries are left out of the file; the store itself is not changed
// either way.
bool save(const QString &path, const Store &store, const QDateTime &nowUtc, Keep keep,
          QString *error)
{
    QJsonArray elements;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        if (keep == Keep::CurrentOnly && !isCurrent(it.value(), nowUtc))
            continue;
        elements.append(QJsonObject{
            {QStringLiteral("key"), it.key()},
            {QStringLiteral("status"), it.value().status},
            {QStringLiteral("timestamp"), it.value().timestamp.toUTC().toString(Qt::ISODate)},
        });
    }
    return DataFiles::writeFileAtomically(
        path, QJsonDocument(elements).toJson(QJsonDocument::Indented), error);
}

void apply(StationModel &model, const Store &store, const QDateTime &nowUtc)
{
    QHash<QString, int> current;
    current.reserve(store.size());
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        if (isCurrent(it.value(), nowUtc))
            current.insert(it.key(), it.value().status);
    }
    model.setStatusesByKey(current);
}

// The model is updated first because it decides which spots match and returns their keys. The
// store then records exactly those keys.
void markStation(StationModel &model, Store &store, const StationSpot &spot, int status,
                 const QDateTime &nowUtc, Group group)
{
    QStringList marked = model.setStatusForStation(spot.callsign, status, spot.freqKhz);
    // Only a positive groupId counts as belonging to a group.
    if (group == Group::Include && spot.groupId > 0)
        marked += model.setGroupStatus(spot.groupId, status);
    // A key returned by both calls is simply stored twice with the same value. Each mark restarts
    // the entry's age, and status 0 is stored like the others instead of removing the entry.
    for (const QString &key : marked)
        store.insert(key, {status, nowUtc});
}

} // namespace ContactStatusStore
