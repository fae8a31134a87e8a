// World Wide Flora & Fauna feed: polls the static spot file, whose frequencies
// are kHz numbers and whose times are epoch seconds.
// Lives on the main thread; an unusable body is reported through fetchError.
#pragma once

#include "sources/SpotFetcher.h"

class WwffSpotFetcher : public SpotFetcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WwffSpotFetcher)

public slots:
    void fetch() override;

public:
    explicit WwffSpotFetcher(QObject *parent = nullptr);

    QList<StationSpot> parseResponse(const QByteArray &body) override;
};
