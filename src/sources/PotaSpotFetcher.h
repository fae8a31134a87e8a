// Parks on the Air feed: polls the park spot list and reads its array of spots,
// placing each park by its six-character locator.
// Lives on the main thread; an unusable body is reported through fetchError.
#pragma once

#include "sources/SpotFetcher.h"

class PotaSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PotaSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit PotaSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
