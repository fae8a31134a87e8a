// Summits on the Air feed: polls the recent summit spots and reads both the
// current and the older shape of a spot object.
// Lives on the main thread; an unusable body is reported through fetchError.
#pragma once

#include "sources/SpotFetcher.h"

class SotaSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SotaSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit SotaSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
