// Global Mountain Activity feed: polls the spot list, an object whose "RCD"
// array holds the spots, with the date and the time as separate texts.
// Lives on the main thread; an unusable body is reported through fetchError.
#pragma once

#include "sources/SpotFetcher.h"

class GmaSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GmaSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit GmaSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
