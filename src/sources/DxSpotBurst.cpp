/*
 * The first batch that hold accepts queues a zero-delay flush and later ones only append, so the
 * merge callback runs once for the whole pile.
 */
#include "sources/DxSpotBurst.h"

#include "sources/DxClusterFetcher.h"

#include <QTimer>

#include <algorithm>
#include <utility>

DxSpotBurst::DxSpotBurst(Merge merge, QObject *parent)
    : QObject(parent)
    , m_merge(std::move(merge))
{
}

bool DxSpotBurst::hold(const QObject *sender, const QList<StationSpot> &spots)
{
    if (!qobject_cast<const DxClusterFetcher *>(sender))
        return false;
    const bool allDx = std::all_of(spots.cbegin(), spots.cend(), [](const StationSpot &s) {
        return s.source == SpotSource::DX;
    });
    if (!allDx)
        return false;
    if (m_batches == 0)
        QTimer::singleShot(0, this, &DxSpotBurst::flush);
    m_spots += spots;
    ++m_batches;
    return true;
}

void DxSpotBurst::flush()
{
    if (m_batches == 0)
        return;
    // Emptied before the callback runs, so a batch held during the merge counts from zero and
    // queues its own flush.
    const QList<StationSpot> spots = std::exchange(m_spots, {});
    const int batches = std::exchange(m_batches, 0);
    m_merge(spots, batches);
}
