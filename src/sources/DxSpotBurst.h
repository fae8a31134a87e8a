// Holds the spots that DX clusters deliver line by line within one turn of the event loop and
// hands them on as one batch at the next turn, so that a burst of thousands of lines costs one
// merge and the program is served between bursts. Lives on its owner's thread; reports nothing
// itself.
#pragma once

#include "model/StationSpot.h"

#include <QList>
#include <QObject>

#include <functional>

class DxSpotBurst : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DxSpotBurst)

public:
    // Gets the held spots in the order they came, and how many batches they came in.
    using Merge = std::function<void(const QList<StationSpot> &spots, int batches)>;

    DxSpotBurst(Merge merge, QObject *parent);

    // Holds a batch of DX spots only that a DX cluster client (the sender) delivered, and
    // says so; any other batch is left to the caller, who flushes first to keep the order.
    bool hold(const QObject *sender, const QList<StationSpot> &spots);
    // Hands on what is held, if anything.
    void flush();

private:
    Merge m_merge;
    QList<StationSpot> m_spots;
    int m_batches = 0;
};
