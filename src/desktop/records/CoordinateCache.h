// The reference-coordinate cache: positions of SOTA summits and POTA parks as the programmes'
// reference services answered them, kept in coord-cache.json for 30 days. Plain functions on
// the calling thread; the current time is always passed in, so the 30-day edge can be tested.
// Unreadable files and unusable replies give nothing; a failed save says why.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

struct ReferenceLocation
{
    double lat = 0; // degrees, positive north
    double lon = 0; // degrees, positive east
};

// Keyed by the reference exactly as the feed gave it (case-sensitive).
using CoordinateCache = QHash<QString, ReferenceLocation>;

namespace CoordinateCacheFile {

constexpr int kRetentionDays = 30;

// Entries saved before this are stale: the same time of day 30 calendar days earlier.
QDateTime cutoff(const QDateTime &nowUtc);

// The current entries of the file's bytes. A later element of a reference replaces an earlier
// one; elements without a reference, stale or undated, or without a usable position are left out.
CoordinateCache parse(const QByteArray &fileBytes, const QDateTime &nowUtc);
// As parse, from the file at path; a missing or unreadable file gives an empty cache.
CoordinateCache load(const QString &path, const QDateTime &nowUtc);

// The file's new contents: exactly the cache's entries, each keeping the "saved_at" that the
// previous contents gave it while that is current, the others stamped with nowUtc.
QByteArray serialise(const CoordinateCache &cache, const QByteArray &previousFileBytes,
                     const QDateTime &nowUtc);
// Rewrites the file at path whole from the cache (reading its previous contents first).
bool save(const QString &path, const CoordinateCache &cache, const QDateTime &nowUtc,
          QString *error = nullptr);

} // namespace CoordinateCacheFile

namespace ReferenceLookup {

enum class Service { SotaSummit, PotaPark };

// The look-up request's address. The reference is percent-encoded, so nothing in it can add a
// query, a fragment or another path; only a summit's "/" stays, as the one path separator.
// Invalid for an empty reference and for one with a "." or ".." segment, which would climb
// out of the service's path.
QUrl url(Service service, const QString &reference);

// A position is usable when both numbers are finite, within the globe's ranges and not both 0
// (what the services answer for a place they have no coordinates for).
bool isUsable(double lat, double lon);

// The position in a reply body: "latitude" and "longitude" of the top-level object, both JSON
// numbers or both numeric texts in the C locale. Nothing when either is missing, of another
// type or unusable.
std::optional<ReferenceLocation> readReply(const QByteArray &body);

} // namespace ReferenceLookup
