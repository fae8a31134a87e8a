/*
 * Answers a fetch with nothing and a response with no spots.
 */
#include "BotaSpotFetcher.h"

BotaSpotFetcher::BotaSpotFetcher(QObject *parent)
    : SpotFetcher(parent)
{
}

void BotaSpotFetcher::fetch()
{
}

QList<StationSpot> BotaSpotFetcher::parseResponse(const QByteArray &)
{
    return {};
}
