#include "StationModel.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr int kAgeRefreshMs = 1000;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kEarthDiameterMiles = 7917.6;
// Larger than any distance on Earth, so rows without one come last in ascending order.
constexpr double kNoDistanceSortKey = 1e18;
// Below every real bearing, so rows without one come first in ascending order.
constexpr double kNoBearingSortKey = -1.0;
constexpr double kStationMatchKhz = 1.0;
constexpr double kCoActivatorMaxFreqDiffKhz = 1.0;
constexpr qint64 kCoActivatorMaxTimeDiffSecs = 300;
// The widest frequency gap at which two spots can still be one activation.
constexpr double kActivationMaxFreqDiffKhz = 2.0;

const QString kNoValue = QStringLiteral("\u2014");

QString prefixBefore(const QString &reference, QChar separator)
{
    const int at = reference.indexOf(separator);
    return at < 0 ? reference : reference.left(at);
}

// Collects each non-empty prefix of one source's references once; prefixes that differ in letter
// case count as different.
QStringList sortedPrefixes(const QList<StationSpot> &spots, int source, QChar separator)
{
    QSet<QString> seen;
    QStringList result;
    for (const StationSpot &s : spots) {
        if (s.source != source)
            continue;
        const QString prefix = prefixBefore(s.reference, separator);
        if (prefix.isEmpty() || seen.contains(prefix))
            continue;
        seen.insert(prefix);
        result.append(prefix);
    }
    // The exact comparison breaks ties between texts equal but for case, which fixes their order:
    // "US" comes before "us".
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return result;
}

// Hash of a text under the same per-character case folding that
// QString::compare(Qt::CaseInsensitive) applies, so that texts equal ignoring
// case always hash alike; collisions only cost an extra pair test.
quint64 foldedHash(const QString &text)
{
    quint64 h = 1469598103934665603ULL;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        char32_t ucs = text.at(i).unicode();
        // A surrogate pair is folded as one code point, because its halves have no case folding of
        // their own.
        if (QChar::isHighSurrogate(ucs) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ucs = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (ucs < 0x80)
            ucs = (ucs >= u'A' && ucs <= u'Z') ? ucs + 32 : ucs;
        else
            ucs = QChar::toCaseFolded(ucs);
        h ^= ucs;
        h *= 1099511628211ULL;
    }
    return h;
}

// One candidate for grouping: the hash of its callsign or reference, its frequency for the window
// test, and its row in the list being grouped.
struct BucketEntry {
    quint64 hash;
    double freqKhz;
    int index;
};

// Union-find over row numbers. The lower root wins each union, so the root of a set is its lowest
// row, whatever the order of the unions.
class DisjointSets {
public:
    explicit DisjointSets(int n) : m_parent(static_cast<size_t>(n))
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }

    int find(int x)
    {
        while (m_parent[x] != x) {
            // Path halving: the node is hung onto its grandparent, which shortens later searches
            // and leaves the root as it is.
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    void unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (b < a)
            std::swap(a, b);
        m_parent[b] = a;
    }

private:
    std::vector<int> m_parent;
};

// Chains the entries of one hash into a bucket through an open-addressed
// table, then within each bucket of two or more tests only the pairs that lie
// within the activation's frequency window of each other.
void joinBucketPairs(const std::vector<BucketEntry> &entries, const QList<StationSpot> &spots,
                     DisjointSets &sets)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    // At least half of the slots stay free, so the probing below always ends. A power of two lets
    // a mask replace the modulo: 100 entries need 200 slots and get 256, with mask 255.
    size_t capacity = 16;
    while (capacity < 2 * n)
        capacity <<= 1;
    const size_t mask = capacity - 1;
    std::vector<int> head(capacity, -1);
    std::vector<quint64> slotHash(capacity, 0);
    std::vector<int> chain(n, -1);
    for (size_t e = 0; e < n; ++e) {
        const quint64 h = entries[e].hash;
        // The mask keeps only low bits, so the higher ones are mixed in first. This merely spreads
        // the slots; whether two entries share a bucket is decided on the full hash.
        size_t slot = size_t((h ^ (h >> 29)) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
        // Linear probing: a slot taken by another hash is passed over, and the search ends at a
        // free slot or at the one that already holds this hash.
        while (head[slot] != -1 && slotHash[slot] != h)
            slot = (slot + 1) & mask;
        slotHash[slot] = h;
        // The entry goes in front of its bucket. If entries 0, 3 and 7 share a hash, head ends at
        // 7 and the chain runs 7, 3, 0, -1.
        chain[e] = head[slot];
        head[slot] = int(e);
    }

    std::vector<BucketEntry> bucket;
    for (size_t slot = 0; slot < capacity; ++slot) {
        const int first = head[slot];
        // A bucket with a single entry has no pair to test.
        if (first == -1 || chain[size_t(first)] == -1)
            continue;
        bucket.clear();
        for (int e = first; e != -1; e = chain[size_t(e)])
            bucket.push_back(entries[size_t(e)]);
        std::sort(bucket.begin(), bucket.end(), [](const BucketEntry &a, const BucketEntry &b) {
            return a.freqKhz < b.freqKhz;
        });
        for (size_t i = 0; i < bucket.size(); ++i) {
            for (size_t j = i + 1; j < bucket.size(); ++j) {
                // The bucket is sorted by frequency, so every later entry lies farther away still.
                // With 14062.0, 14063.5 and 14065.0 the first and second are tested and the second
                // and third, but not the first and third, which are 3.0 kHz apart.
                if (bucket[j].freqKhz - bucket[i].freqKhz > kActivationMaxFreqDiffKhz)
                    break;
                // The frequency sort has mixed the rows, so the pair is put back into list order
                // before the test.
                const int lo = std::min(bucket[i].index, bucket[j].index);
                const int hi = std::max(bucket[i].index, bucket[j].index);
                // Unions chain: if the first matches the second and the second the third, all
                // three share a set even though the first and third never matched.
                if (spots.at(lo).isSameActivation(spots.at(hi)))
                    sets.unite(lo, hi);
            }
        }
    }
}

// The text callsign + "|" + reference, split at its first bar: equal pairs mean
// equal texts, and a callsign without a bar (all real ones) needs no new text.
std::pair<QString, QString> identityText(const StationSpot &s)
{
    const int bar = s.callsign.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {s.callsign, s.reference};
    // Callsign "A|B" with reference "C" and callsign "A" with reference "B|C" both give {"A",
    // "B|C"}, just as both join to "A|B|C".
    return {s.callsign.left(bar), s.callsign.mid(bar + 1) + QLatin1Char('|') + s.reference};
}

QVariant alignment(int column)
{
    switch (column) {
    case StationModel::ColSource:
    case StationModel::ColMode:
    case StationModel::ColStatus:
        return int(Qt::AlignCenter);
    case StationModel::ColFrequency:
    case StationModel::ColAge:
    case StationModel::ColDistance:
    case StationModel::ColBearing:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

StationModel::StationModel(QObject *parent)
    : QAbstractTableModel(parent), ageTimer(new QTimer(this))
{
    registerStationSpotMetaTypes();
    ageTimer->setInterval(kAgeRefreshMs);
    connect(ageTimer, &QTimer::timeout, this, &StationModel::refreshAgeColumn);
    ageTimer->start();
}

StationModel::~StationModel() = default;

void StationModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Falls back to the system clock when no clock is set or the set one returns an invalid time, so
// callers can compute with the result unchecked.
QDateTime StationModel::currentUtc() const
{
    if (m_clock) {
        const QDateTime now = m_clock();
        if (now.isValid())
            return now;
    }
    return QDateTime::currentDateTimeUtc();
}

int StationModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : int(spots.size());
}

int StationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant StationModel::data(const QModelIndex &index, int role) const
{
    // The column has no upper check here: the switches below answer an unknown one with an empty
    // value or the default alignment.
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= spots.size())
        return {};
    const StationSpot &s = spots.at(index.row());
    const RowFold &fold = m_folds.at(index.row());
    const int column = index.column();

    // Distance and bearing need both positions; a non-finite result counts as none.
    auto geo = [this, &s](double &dist, double &bearing) {
        if (!hasHome || !s.hasPosition)
            return false;
        dist = distanceMiles(homeLat, homeLon, s.lat, s.lon);
        bearing = bearingDegrees(homeLat, homeLon, s.lat, s.lon);
        return std::isfinite(dist) && std::isfinite(bearing);
    };

    switch (role) {
    case Qt::DisplayRole: {
        switch (column) {
        case ColSource:
            // The plus marks a spot that shares its group with at least one other, as in "POTA+".
            return s.groupId >= 1 ? sourceName(s.source) + QLatin1Char('+') : sourceName(s.source);
        case ColCallsign:
            return s.callsign;
        case ColReference:
            return s.reference;
        case ColReferenceName:
            return s.referenceName;
        case ColFrequency:
            return formatFrequency(s.freqKhz);
        case ColMode:
            return s.mode;
        case ColAge:
            return formatAge(s.spotTime, currentUtc());
        case ColStatus:
            return statusName(s.status);
        case ColDistance:
        case ColBearing: {
            double dist = 0.0;
            double bearing = 0.0;
            if (!geo(dist, bearing))
                return kNoValue;
            if (column == ColDistance)
                return QStringLiteral("%1 mi").arg(std::llround(dist));
            return QStringLiteral("%1\u00b0").arg(std::llround(bearing));
        }
        default:
            return {};
        }
    }
    case Qt::TextAlignmentRole:
        return alignment(column);
    case Qt::BackgroundRole:
        // Tested before the group, so a heard row keeps its own background even inside the
        // highlighted group.
        if (s.status == SpotStatus::Heard)
            return QBrush(QColor(40, 30, 8));
        if (s.groupId >= 1 && s.groupId == highlightGroup)
            return QBrush(QColor(10, 34, 56));
        return {};
    case Qt::ForegroundRole:
        // The order sets the precedence: these three statuses hide the watch colours, and a
        // watched callsign wins over a watched reference.
        if (s.status == SpotStatus::Contacted)
            return QBrush(QColor(74, 139, 74));
        if (s.status == SpotStatus::NotHeard)
            return QBrush(QColor(85, 85, 85));
        if (s.status == SpotStatus::Heard)
            return QBrush(QColor(201, 168, 76));
        // Both the set and the fold are lower-cased, which makes the lookup ignore case without
        // converting texts for each cell drawn.
        if (!watchedCallsigns.isEmpty() && watchedCallsigns.contains(fold.callsign))
            return QBrush(QColor(64, 255, 128));
        if (!watchedReferences.isEmpty() && watchedReferences.contains(fold.reference))
            return QBrush(QColor(64, 176, 255));
        return QBrush(QColor(232, 224, 208));
    case Qt::UserRole:
        switch (column) {
        case ColSource:
            return s.source;
        case ColCallsign:
            return s.callsign;
        case ColReference:
            return s.reference;
        case ColReferenceName:
            return s.referenceName;
        case ColFrequency:
            return s.freqKhz;
        case ColMode:
            return s.mode;
        case ColAge:
            // The sort value is the spot's time, not its age, so ascending order puts the oldest
            // first and a sorted table keeps its order as time passes.
            return qint64(s.spotTime.toSecsSinceEpoch());
        case ColStatus:
            return s.status;
        case ColDistance:
        case ColBearing: {
            double dist = 0.0;
            double bearing = 0.0;
            if (!geo(dist, bearing))
                return column == ColDistance ? kNoDistanceSortKey : kNoBearingSortKey;
            return column == ColDistance ? dist : bearing;
        }
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant StationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColSource:
        return QStringLiteral("Source");
    case ColCallsign:
        return QStringLiteral("Callsign");
    case ColReference:
        return QStringLiteral("Reference");
    case ColReferenceName:
        return QStringLiteral("Summit / Park");
    case ColFrequency:
        return QStringLiteral("Freq (kHz)");
    case ColMode:
        return QStringLiteral("Mode");
    case ColAge:
        return QStringLiteral("Age");
    case ColStatus:
        return QStringLiteral("Status");
    case ColDistance:
        return QStringLiteral("Dist (mi)");
    case ColBearing:
        return QStringLiteral("Bearing");
    default:
        return {};
    }
}

void StationModel::mergeSpots(const QList<StationSpot> &batch)
{
    mergeBatch(batch, nullptr);
}

void StationModel::mergeDxSpotsInOrder(const QList<StationSpot> &dxSpots)
{
    if (dxSpots.isEmpty())
        return;
    const qint64 cutoffMs = currentUtc().addSecs(-kMaxSpotAgeSecs).toMSecsSinceEpoch();
    auto young = [cutoffMs](const StationSpot &s) {
        return s.spotTime.isValid() && s.spotTime.toMSecsSinceEpoch() >= cutoffMs;
    };

    // Each spot alone would carry the status of the row that holds its key at that moment:
    // the first one from every current row, the later ones from the rows the earlier merges
    // left, which no longer hold the aged-out rows nor the rows a newer spot of the same
    // callsign and reference pushed out. That is followed here by key and by identity.
    QHash<QString, int> statusOfKey;
    for (qsizetype r = 0; r < spots.size(); ++r)
        statusOfKey.insert(m_folds.at(r).key, spots.at(r).status);
    struct Holder {
        qint64 msecs;
        QString key;
    };
    QHash<std::pair<QString, QString>, Holder> holderOf;
    QHash<QString, int> youngStatusOfKey;
    for (qsizetype r = 0; r < spots.size(); ++r) {
        const StationSpot &row = spots.at(r);
        if (!young(row))
            continue;
        youngStatusOfKey.insert(m_folds.at(r).key, row.status);
        holderOf.insert(identityText(row), {row.spotTime.toMSecsSinceEpoch(), m_folds.at(r).key});
    }

    std::vector<int> preset(size_t(dxSpots.size()), -1);
    for (qsizetype i = 0; i < dxSpots.size(); ++i) {
        const StationSpot &spot = dxSpots.at(i);
        const QHash<QString, int> &carry = i == 0 ? statusOfKey : youngStatusOfKey;
        if (!young(spot))
            continue;
        const QString key = spot.key();
        const auto carried = carry.constFind(key);
        const int status = carried != carry.cend() ? carried.value() : spot.status;
        preset[size_t(i)] = status;
        const qint64 t = spot.spotTime.toMSecsSinceEpoch();
        const auto identity = identityText(spot);
        const auto holder = holderOf.find(identity);
        if (holder != holderOf.end()) {
            // A row of the same time was there first and stays.
            if (holder->msecs >= t)
                continue;
            youngStatusOfKey.remove(holder->key);
            *holder = {t, key};
        } else {
            holderOf.insert(identity, {t, key});
        }
        youngStatusOfKey.insert(key, status);
    }
    mergeBatch(dxSpots, &preset);
}

void StationModel::mergeBatch(const QList<StationSpot> &batch, const std::vector<int> *presetStatus)
{
    const QDateTime cutoff = currentUtc().addSecs(-kMaxSpotAgeSecs);
    const qint64 cutoffMs = cutoff.toMSecsSinceEpoch();
    auto young = [cutoffMs](const StationSpot &s) {
        return s.spotTime.isValid() && s.spotTime.toMSecsSinceEpoch() >= cutoffMs;
    };

    // Statuses to carry; only the batch's keys matter. For a callsign and a
    // reference without bars two keys are equal exactly when those texts and the
    // whole kHz are, which spares building a key text per row. The later of two
    // rows with one key wins.
    QSet<int> replaced;
    std::vector<int> carried(size_t(batch.size()), -1);
    QHash<QString, QList<int>> plainByCallsign;
    QHash<QString, QList<int>> byKeyText;
    for (int i = 0; i < batch.size(); ++i) {
        const StationSpot &s = batch.at(i);
        if (s.source != SpotSource::DX)
            replaced.insert(s.source);
        if (s.callsign.contains(QLatin1Char('|')) || s.reference.contains(QLatin1Char('|')))
            byKeyText[s.key()].append(i);
        else
            plainByCallsign[s.callsign].append(i);
    }
    // A few spots (a DX spot) are looked for by their key among the keys kept with the rows,
    // which costs less than a hash look-up per row.
    constexpr qsizetype kFewSpots = 16;
    const bool few = batch.size() <= kFewSpots;
    if (presetStatus) {
        carried = *presetStatus;
    } else if (few) {
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QString key = batch.at(i).key();
            for (qsizetype r = 0; r < m_folds.size(); ++r) {
                if (m_folds.at(r).key == key)
                    carried[size_t(i)] = spots.at(r).status;
            }
        }
    }
    if (presetStatus || few) {
        plainByCallsign.clear();
        byKeyText.clear();
    }
    for (const StationSpot &row : std::as_const(spots)) {
        if (presetStatus || few)
            break;
        if (!plainByCallsign.isEmpty()) {
            const auto it = plainByCallsign.constFind(row.callsign);
            if (it != plainByCallsign.constEnd()) {
                const qint64 khz = StationSpot::wholeKhz(row.freqKhz);
                for (int i : it.value()) {
                    const StationSpot &s = batch.at(i);
                    if (s.reference == row.reference && StationSpot::wholeKhz(s.freqKhz) == khz)
                        carried[size_t(i)] = row.status;
                }
            }
        }
        if (!byKeyText.isEmpty()) {
            const auto it = byKeyText.constFind(row.key());
            if (it != byKeyText.constEnd()) {
                for (int i : it.value())
                    carried[size_t(i)] = row.status;
            }
        }
    }

    // The current rows are already newest first, so the young batch spots, once
    // sorted, are woven in while the kept rows are copied; a full sort is left
    // for the case that the rows are somehow out of order.
    auto msecs = [](const StationSpot &s) { return s.spotTime.toMSecsSinceEpoch(); };
    std::vector<std::pair<qint64, int>> incoming;
    incoming.reserve(size_t(batch.size()));
    for (int i = 0; i < batch.size(); ++i) {
        if (young(batch.at(i)))
            incoming.emplace_back(msecs(batch.at(i)), i);
    }
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });

    // From here the old rows are moved into the new list, so the reset begins now; nothing
    // reads the model until it ends.
    beginResetModel();
    QList<StationSpot> next;
    QList<RowFold> nextFolds;
    next.reserve(spots.size() + qsizetype(incoming.size()));
    nextFolds.reserve(next.capacity());
    size_t woven = 0;
    auto weaveUntil = [&](qint64 rowMsecs) {
        while (woven < incoming.size() && incoming[woven].first > rowMsecs) {
            const int i = incoming[woven++].second;
            next.append(batch.at(i));
            nextFolds.append(foldOf(batch.at(i)));
            StationSpot &added = next.last();
            if (!std::isfinite(added.freqKhz))
                added.freqKhz = 0.0;
            if (carried[size_t(i)] != -1)
                added.status = carried[size_t(i)];
        }
    };
    bool ordered = true;
    qint64 previous = std::numeric_limits<qint64>::max();
    for (qsizetype r = 0; r < spots.size(); ++r) {
        const StationSpot &row = spots.at(r);
        if (replaced.contains(row.source) || !young(row))
            continue;
        const qint64 t = msecs(row);
        ordered = ordered && t <= previous;
        previous = t;
        weaveUntil(t);
        next.append(std::move(spots[r]));
        nextFolds.append(std::move(m_folds[r]));
    }
    weaveUntil(std::numeric_limits<qint64>::min());
    if (!ordered) {
        sortNewestFirst(next);
        nextFolds.clear();
        for (const StationSpot &row : std::as_const(next))
            nextFolds.append(foldOf(row));
    }

    // Keep the newest row per callsign + "|" + reference text. Every merge leaves its rows
    // with one identity each, so only an identity that a batch spot brings can repeat.
    // A callsign without a bar is the first part of its identity, so a row whose callsign is
    // neither barred nor the first part of a batch identity cannot repeat one.
    QSet<std::pair<QString, QString>> batchIdentities;
    QSet<QString> batchFirstParts;
    batchIdentities.reserve(qsizetype(incoming.size()));
    for (const auto &entry : incoming) {
        auto identity = identityText(batch.at(entry.second));
        batchFirstParts.insert(identity.first);
        batchIdentities.insert(std::move(identity));
    }
    // A few first parts (a DX spot, a cluster's burst) are compared with each row directly,
    // behind the case-folded hash the row already keeps: hashing every row's callsign for a
    // set look-up would cost more. Equal texts have equal folded hashes, so nothing is missed.
    struct FirstPart {
        quint64 foldedHash;
        QString text;
    };
    std::vector<FirstPart> fewFirstParts;
    const bool fewParts = batchFirstParts.size() <= kFewSpots;
    if (fewParts) {
        fewFirstParts.reserve(size_t(batchFirstParts.size()));
        for (const QString &part : std::as_const(batchFirstParts))
            fewFirstParts.push_back({foldedHash(part), part});
    }
    auto isBatchFirstPart = [&](const StationSpot &row, const RowFold &fold) {
        if (!fewParts)
            return batchFirstParts.contains(row.callsign);
        for (const FirstPart &part : fewFirstParts) {
            if (part.foldedHash == fold.callsignHash && part.text == row.callsign)
                return true;
        }
        return false;
    };
    QSet<std::pair<QString, QString>> seen;
    seen.reserve(batchIdentities.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const StationSpot &candidate = next.at(i);
        const RowFold &candidateFold = nextFolds.at(i);
        const bool mayRepeat = !batchFirstParts.isEmpty()
            && (candidateFold.callsignHasBar || isBatchFirstPart(candidate, candidateFold));
        std::pair<QString, QString> identity;
        if (mayRepeat)
            identity = identityText(candidate);
        if (mayRepeat && batchIdentities.contains(identity)) {
            const qsizetype before = seen.size();
            seen.insert(std::move(identity));
            if (seen.size() == before)
                continue;
        }
        if (kept != i) {
            next[kept] = std::move(next[i]);
            nextFolds[kept] = std::move(nextFolds[i]);
        }
        ++kept;
    }
    next.erase(next.begin() + kept, next.end());
    nextFolds.erase(nextFolds.begin() + kept, nextFolds.end());
    QList<StationSpot> unique = std::move(next);

    assignGroups(unique, &nextFolds);
    takeNewRows(std::move(unique), std::move(nextFolds));
}

void StationModel::takeNewRows(QList<StationSpot> rows, QList<RowFold> folds)
{
    spots = std::move(rows);
    m_folds = std::move(folds);
    m_sourceRows.fill(0, SpotSource::Unknown + 1);
    for (const StationSpot &row : std::as_const(spots))
        ++m_sourceRows[std::clamp(row.source, 0, int(SpotSource::Unknown))];
    m_rowByKey.clear();
    m_rowByKeyBuilt = false;
    m_keyLookedUp = false;
    endResetModel();
}

void StationModel::sortNewestFirst(QList<StationSpot> &list)
{
    // Sort on the epoch milliseconds once rather than comparing date-times.
    std::vector<std::pair<qint64, int>> order;
    order.reserve(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const QDateTime &t = list.at(i).spotTime;
        // Invalid times get the lowest value and so go to the end.
        order.emplace_back(t.isValid() ? t.toMSecsSinceEpoch()
                                       : std::numeric_limits<qint64>::min(),
                           i);
    }
    // Neighbours with equal times pass this check, so a list already in order is left untouched.
    if (std::is_sorted(order.begin(), order.end(),
                       [](const auto &a, const auto &b) { return a.first > b.first; }))
        return;
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<StationSpot> sorted;
    sorted.reserve(list.size());
    // Each index occurs exactly once, so no spot is moved from twice.
    for (const auto &entry : order)
        sorted.append(std::move(list[entry.second]));
    list = std::move(sorted);
}

void StationModel::assignGroups(QList<StationSpot> &list)
{
    assignGroups(list, nullptr);
}

void StationModel::assignGroups(QList<StationSpot> &list, const QList<RowFold> *folds)
{
    const int n = int(list.size());
    for (StationSpot &s : list)
        s.groupId = 0;
    if (n < 2)
        return;

    // Only spots with the same callsign or the same reference (ignoring case)
    // can pair, so candidates come from those two buckets and are joined into
    // the same partition that testing every pair would give.
    std::vector<BucketEntry> byCallsign;
    std::vector<BucketEntry> byReference;
    byCallsign.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const StationSpot &s = list.at(i);
        if (!s.spotTime.isValid() || !std::isfinite(s.freqKhz))
            continue;
        const RowFold *fold = folds ? &folds->at(i) : nullptr;
        byCallsign.push_back({fold ? fold->callsignHash : foldedHash(s.callsign), s.freqKhz, i});
        if (!s.reference.isEmpty())
            byReference.push_back(
                {fold ? fold->referenceHash : foldedHash(s.reference), s.freqKhz, i});
    }

    DisjointSets sets(n);
    joinBucketPairs(byCallsign, list, sets);
    joinBucketPairs(byReference, list, sets);

    std::vector<int> members(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        ++members[size_t(sets.find(i))];
    std::vector<int> idOfRoot(size_t(n), 0);
    int nextId = 1;
    for (int i = 0; i < n; ++i) {
        const int root = sets.find(i);
        if (members[size_t(root)] < 2)
            continue;
        if (idOfRoot[size_t(root)] == 0)
            idOfRoot[size_t(root)] = nextId++;
        list[i].groupId = idOfRoot[size_t(root)];
    }
}

StationModel::RowFold StationModel::foldOf(const StationSpot &spot)
{
    return {spot.callsign.toLower(), spot.reference.toLower(), spot.key(), {},
            foldedHash(spot.callsign), foldedHash(spot.reference),
            spot.spotTime.toSecsSinceEpoch(), spot.callsign.contains(QLatin1Char('|'))};
}

StationSpot StationModel::spotAt(int row) const
{
    return spotRef(row);
}

const StationSpot &StationModel::spotRef(int row) const
{
    static const StationSpot kNoSpot;
    if (row < 0 || row >= spots.size())
        return kNoSpot;
    return spots.at(row);
}

int StationModel::rowOfKey(const QString &key) const
{
    // One look-up after a change (the selection restore) costs less as a walk over the kept
    // keys than building the index; from the second one on, the index is built.
    if (!m_rowByKeyBuilt && !m_keyLookedUp) {
        m_keyLookedUp = true;
        for (qsizetype row = 0; row < m_folds.size(); ++row) {
            if (m_folds.at(row).key == key)
                return int(row);
        }
        return -1;
    }
    if (!m_rowByKeyBuilt) {
        m_rowByKey.reserve(spots.size());
        // From the last row up, so that the first row of a key is the one kept.
        for (qsizetype row = spots.size() - 1; row >= 0; --row)
            m_rowByKey.insert(m_folds.at(row).key, int(row));
        m_rowByKeyBuilt = true;
    }
    return m_rowByKey.value(key, -1);
}

qint64 StationModel::spotTimeSecs(int row) const
{
    if (row < 0 || row >= m_folds.size())
        return 0;
    return m_folds.at(row).timeSecs;
}

int StationModel::rowCountOfSource(int source) const
{
    if (source < 0 || source >= m_sourceRows.size())
        return 0;
    return m_sourceRows.at(source);
}

QByteArray StationModel::rowText(int row) const
{
    if (row < 0 || row >= m_folds.size())
        return {};
    return m_folds.at(row).text;
}

void StationModel::keepRowText(int row, const QByteArray &text) const
{
    if (row >= 0 && row < m_folds.size())
        m_folds.at(row).text = text;
}

void StationModel::rowChanged(int row)
{
    m_folds[row].text.clear();
}

void StationModel::clear()
{
    beginResetModel();
    takeNewRows({}, {});
}

QList<StationSpot> StationModel::findCoActivators(const QString &reference,
                                                  const QDateTime &spotTime,
                                                  const QString &callsign, double freqKhz) const
{
    QList<StationSpot> result;
    if (reference.isEmpty())
        return result;
    // The exact reference test first: it turns away nearly every row, and the case-folding
    // compare of the callsign is left for the few at that reference.
    for (const StationSpot &s : spots) {
        if (s.reference != reference)
            continue;
        if (s.callsign.compare(callsign, Qt::CaseInsensitive) == 0)
            continue;
        if (!(std::fabs(s.freqKhz - freqKhz) <= kCoActivatorMaxFreqDiffKhz))
            continue;
        if (spotTime.isValid() && s.spotTime.isValid()
            && std::llabs(spotTime.secsTo(s.spotTime)) > kCoActivatorMaxTimeDiffSecs)
            continue;
        result.append(s);
    }
    return result;
}

QStringList StationModel::keysInGroup(int groupId) const
{
    QStringList keys;
    if (groupId == 0)
        return keys;
    for (qsizetype row = 0; row < spots.size(); ++row) {
        if (spots.at(row).groupId == groupId)
            keys.append(m_folds.at(row).key);
    }
    return keys;
}

void StationModel::refreshAgeColumn()
{
    // With no rows the last index would be row -1, which is not valid in a change signal.
    if (spots.isEmpty())
        return;
    emit dataChanged(index(0, ColAge), index(int(spots.size()) - 1, ColAge));
}

void StationModel::emitRowChanged(int row, int firstColumn, int lastColumn,
                                  const QList<int> &roles)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn), roles);
}

void StationModel::emitAllRowsChanged(int firstColumn, int lastColumn, const QList<int> &roles)
{
    if (spots.isEmpty())
        return;
    emit dataChanged(index(0, firstColumn), index(int(spots.size()) - 1, lastColumn), roles);
}

void StationModel::setStatusByKey(const QString &key, int status)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    spots[row].status = status;
    rowChanged(row);
    emitRowChanged(row, 0, kColumnCount - 1);
}

void StationModel::setStatusesByKey(const QHash<QString, int> &statusByKey)
{
    if (statusByKey.isEmpty())
        return;
    // Rows are one per callsign and reference, so their keys differ and each key reaches
    // one row, the first that has it, as with setStatusByKey.
    int matched = 0;
    for (int row = 0; row < spots.size() && matched < statusByKey.size(); ++row) {
        const auto it = statusByKey.constFind(m_folds.at(row).key);
        if (it == statusByKey.cend())
            continue;
        ++matched;
        if (spots.at(row).status == it.value())
            continue;
        spots[row].status = it.value();
        rowChanged(row);
        emitRowChanged(row, 0, kColumnCount - 1);
    }
}

QStringList StationModel::setStatusForStation(const QString &callsign, int status, double freqKhz)
{
    QStringList marked;
    for (int row = 0; row < spots.size(); ++row) {
        const StationSpot &s = spots.at(row);
        if (s.callsign.compare(callsign, Qt::CaseInsensitive) != 0
            || !(std::fabs(s.freqKhz - freqKhz) <= kStationMatchKhz))
            continue;
        spots[row].status = status;
        rowChanged(row);
        marked.append(m_folds.at(row).key);
        emitRowChanged(row, 0, kColumnCount - 1);
    }
    return marked;
}

QStringList StationModel::setGroupStatus(int groupId, int status)
{
    QStringList marked;
    if (groupId == 0)
        return marked;
    for (int row = 0; row < spots.size(); ++row) {
        if (spots.at(row).groupId != groupId)
            continue;
        spots[row].status = status;
        rowChanged(row);
        marked.append(m_folds.at(row).key);
        emitRowChanged(row, 0, kColumnCount - 1);
    }
    return marked;
}

void StationModel::setHighlightGroup(int groupId)
{
    if (groupId == highlightGroup)
        return;
    const int old = highlightGroup;
    highlightGroup = groupId;
    for (int row = 0; row < spots.size(); ++row) {
        const int g = spots.at(row).groupId;
        // Only rows that gain or lose the highlight are announced. When the old or new id is 0,
        // the lower bound keeps the ungrouped rows out.
        if (g >= 1 && (g == old || g == groupId))
            emitRowChanged(row, 0, kColumnCount - 1, {Qt::BackgroundRole});
    }
}

void StationModel::setReferenceLocation(const QString &reference, double lat, double lon)
{
    setReferenceLocations({{reference, {lat, lon}}});
}

void StationModel::setReferenceLocations(const QHash<QString, Position> &positions)
{
    if (positions.isEmpty())
        return;
    for (int row = 0; row < spots.size(); ++row) {
        const StationSpot &s = spots.at(row);
        if (s.hasPosition)
            continue;
        const auto it = positions.constFind(s.reference);
        if (it == positions.cend())
            continue;
        StationSpot &target = spots[row];
        target.hasPosition = true;
        target.lat = it->lat;
        target.lon = it->lon;
        rowChanged(row);
        emitRowChanged(row, ColDistance, ColBearing);
    }
}

void StationModel::setHomeLocation(double lat, double lon)
{
    // A separate flag marks the home as known, since latitude 0 and longitude 0 are valid
    // coordinates.
    hasHome = true;
    homeLat = lat;
    homeLon = lon;
    emitAllRowsChanged(ColDistance, ColBearing);
}

void StationModel::clearHomeLocation()
{
    // The old coordinates stay in their fields, but data() does not use them while the flag is
    // off.
    hasHome = false;
    emitAllRowsChanged(ColDistance, ColBearing);
}

namespace {

// Brings the entries into the form of the folds. Blank ones are dropped, because an empty text in
// the set would match every spot without a reference.
QSet<QString> watchSet(const QStringList &entries)
{
    QSet<QString> set;
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            set.insert(trimmed.toLower());
    }
    return set;
}

} // namespace

// Callsigns match as a whole: an entry "w1aw" colours "W1AW" but not "W1AW/P".
void StationModel::setWatchedCallsigns(const QStringList &callsigns)
{
    watchedCallsigns = watchSet(callsigns);
    emitAllRowsChanged(0, kColumnCount - 1, {Qt::ForegroundRole});
}

void StationModel::setWatchedReferences(const QStringList &references)
{
    watchedReferences = watchSet(references);
    emitAllRowsChanged(0, kColumnCount - 1, {Qt::ForegroundRole});
}

QStringList StationModel::sotaAssociations() const
{
    return sortedPrefixes(spots, SpotSource::SOTA, QLatin1Char('/'));
}

QStringList StationModel::potaPrograms() const
{
    return sortedPrefixes(spots, SpotSource::POTA, QLatin1Char('-'));
}

QString StationModel::sourceName(int source)
{
    switch (source) {
    case SpotSource::SOTA:
        return QStringLiteral("SOTA");
    case SpotSource::POTA:
        return QStringLiteral("POTA");
    case SpotSource::WWFF:
        return QStringLiteral("WWFF");
    case SpotSource::WWBOTA:
        return QStringLiteral("WWBOTA");
    case SpotSource::BOTA:
        return QStringLiteral("BOTA");
    case SpotSource::DX:
        return QStringLiteral("DX");
    case SpotSource::GMA:
        return QStringLiteral("GMA");
    default:
        return QStringLiteral("?");
    }
}

QString StationModel::statusName(int status)
{
    switch (status) {
    case SpotStatus::Heard:
        return QStringLiteral("Heard");
    case SpotStatus::Contacted:
        return QStringLiteral("Contacted");
    case SpotStatus::NotHeard:
        return QStringLiteral("Not Heard");
    // Any other status gives an empty text, so its cell in the status column stays blank.
    default:
        return QString();
    }
}

QString StationModel::formatFrequency(double khz)
{
    // The negation catches NaN as well as zero and below; infinity needs the second test.
    if (!(khz > 0.0) || !std::isfinite(khz))
        return QStringLiteral("?");
    return QString::number(khz, 'f', 3);
}

QString StationModel::formatAge(const QDateTime &spotTime)
{
    return formatAge(spotTime, QDateTime::currentDateTimeUtc());
}

// Whole units, with the remainder dropped: 59 s gives "59s ago", 3599 s "59m ago", 7199 s "1h ago"
// and 86400 s "1d ago". A spot time ahead of the clock reads "now".
QString StationModel::formatAge(const QDateTime &spotTime, const QDateTime &now)
{
    if (!spotTime.isValid())
        return QStringLiteral("?");
    const qint64 s = spotTime.secsTo(now);
    if (s < 0)
        return QStringLiteral("now");
    if (s < 60)
        return QStringLiteral("%1s ago").arg(s);
    if (s < 3600)
        return QStringLiteral("%1m ago").arg(s / 60);
    // Must come before the hours, which take whatever is left.
    if (s >= 86400)
        return QStringLiteral("%1d ago").arg(s / 86400);
    return QStringLiteral("%1h ago").arg(s / 3600);
}

// Turns a Maidenhead locator into the centre of its square or subsquare, in any letter case. The
// outputs are written only on success, so after false the caller's values are unchanged.
bool StationModel::gridToLatLon(const QString &grid, double &lat, double &lon)
{
    if (grid.size() < 4)
        return false;
    const char16_t field1 = grid.at(0).toUpper().unicode();
    const char16_t field2 = grid.at(1).toUpper().unicode();
    // Eighteen letters, A to R, cover the globe: 18 times 20 degrees of longitude and 18 times 10
    // of latitude.
    if (field1 < u'A' || field1 > u'R' || field2 < u'A' || field2 > u'R')
        return false;
    const QChar square1 = grid.at(2);
    const QChar square2 = grid.at(3);
    if (!square1.isDigit() || !square2.isDigit())
        return false;

    // Gives the south-west corner of the square. For "FN31" the longitude is 5 * 20 - 180 + 2 * 3
    // = -74 and the latitude 13 * 10 - 90 + 1 = 41.
    double lonOut = (field1 - u'A') * 20 - 180 + 2 * square1.digitValue();
    double latOut = (field2 - u'A') * 10 - 90 + square2.digitValue();

    bool subSquare = false;
    char16_t sub1 = 0;
    char16_t sub2 = 0;
    // A fifth and sixth character outside a to x are ignored rather than refused, so "FN31zz"
    // reads like "FN31".
    if (grid.size() >= 6) {
        sub1 = grid.at(4).toLower().unicode();
        sub2 = grid.at(5).toLower().unicode();
        subSquare = sub1 >= u'a' && sub1 <= u'x' && sub2 >= u'a' && sub2 <= u'x';
    }
    if (subSquare) {
        // Steps of 5 minutes of longitude and 2.5 of latitude, each followed by half a step to
        // reach the centre: "FN31pr" gives about -72.708 and 41.729.
        lonOut += (sub1 - u'a') * 0.08333333333333333;
        lonOut += 0.041666666666666664;
        latOut += (sub2 - u'a') * 0.041666666666666664;
        latOut += 0.020833333333333332;
    } else {
        // Half of a square that is 2 degrees wide and 1 degree high, so "FN31" gives -73 and 41.5.
        lonOut += 1;
        latOut += 0.5;
    }
    lat = latOut;
    lon = lonOut;
    return true;
}

double StationModel::distanceMiles(double lat1, double lon1, double lat2, double lon2)
{
    const double s1 = std::sin((lat2 - lat1) * kDegToRad * 0.5);
    const double s2 = std::sin((lon2 - lon1) * kDegToRad * 0.5);
    double a = s1 * s1 + std::cos(lat1 * kDegToRad) * std::cos(lat2 * kDegToRad) * s2 * s2;
    // Rounding can push the haversine term just outside [0, 1] for near-antipodal
    // points, where a square root of a negative number would give NaN.
    a = std::clamp(a, 0.0, 1.0);
    return kEarthDiameterMiles * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

// Initial bearing of the great circle from the first point to the second, clockwise from north;
// swapping the points does not simply turn it by 180 degrees.
double StationModel::bearingDegrees(double lat1, double lon1, double lat2, double lon2)
{
    const double delta = (lon2 - lon1) * kDegToRad;
    const double phi1 = lat1 * kDegToRad;
    const double phi2 = lat2 * kDegToRad;
    const double theta = std::atan2(std::sin(delta) * std::cos(phi2),
                                    std::cos(phi1) * std::sin(phi2)
                                        - std::sin(phi1) * std::cos(phi2) * std::cos(delta));
    // The arc tangent lies between -180 and 180 degrees. Adding 360 before the remainder turns -90
    // into 270, while 90 becomes 450 and then 90 again.
    return std::fmod(theta / kDegToRad + 360.0, 360.0);
}
