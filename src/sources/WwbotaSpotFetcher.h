// Bunkers on the Air feed: polls the spot list, in which one spot object can
// name several bunkers; it yields one spot per bunker.
// Lives on the main thread; an unusable body is reported through fetchError.
#pragma once

#include "sources/SpotFetcher.h"

class WwbotaSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WwbotaSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit WwbotaSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
