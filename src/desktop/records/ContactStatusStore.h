// The contact-status store: the operator's marks per spot key, kept in contact-status.json
// for three hours and shared by both front ends. Plain functions on the calling thread; the
// time is always passed in, so callers decide the clock. Loading ignores what it cannot
// read; saving returns false with a readable text and leaves the earlier file as it was.
#pragma once

#include "desktop/records/ContactStatus.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class StationModel;
struct StationSpot;

namespace ContactStatusStore {

using Store = QHash<QString, ContactStatus>;

// A mark is current while it is no more than this old.
constexpr qint64 kMaxAgeSecs = 10800;

// home + "/.varnel/contact-status.json"
QString filePath();

bool isCurrent(const ContactStatus &entry, const QDateTime &nowUtc);

// The current marks of the file; a missing, unreadable or malformed file gives none. An
// element needs a non-empty "key" and a valid, current "timestamp"; a "status" that is not
// a whole JSON number reads as 0. A later element replaces an earlier one of the same key.
Store load(const QString &path, const QDateTime &nowUtc);

enum class Keep { CurrentOnly, Everything };

// Replaces the file with the marks of the store (only the current ones, or all of them).
// The data folder must exist.
bool save(const QString &path, const Store &store, const QDateTime &nowUtc, Keep keep,
          QString *error = nullptr);

// Gives the model's rows the current marks of the store, in one pass over the rows.
void apply(StationModel &model, const Store &store, const QDateTime &nowUtc);

// Marks the station of the spot in the model and stores the mark, stamped now, under the key
// of every row of the same callsign (ignoring case) within 1.0 kHz; with the group, also
// every row of the spot's group when it has one.
enum class Group { Ignore, Include };
void markStation(StationModel &model, Store &store, const StationSpot &spot, int status,
                 const QDateTime &nowUtc, Group group);

} // namespace ContactStatusStore
