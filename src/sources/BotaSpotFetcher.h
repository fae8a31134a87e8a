// Beaches on the Air has no spot feed: this fetcher exists so the front ends can
// treat all six programmes alike. It never sends a request or emits a signal.
// Lives on the main thread.
#pragma once

#include "sources/SpotFetcher.h"

class BotaSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BotaSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit BotaSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
