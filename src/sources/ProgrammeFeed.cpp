#include "sources/ProgrammeFeed.h"

#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"

#include <algorithm>

namespace {

template <typename Fetcher>
SpotFetcher *createFetcher(QObject *parent)
{
    return new Fetcher(parent);
}

constexpr std::array<ProgrammeFeed, ProgrammeFeed::kCount> kFeeds{{
    {SpotSource::POTA, "POTA", "pota", "pota", &createFetcher<PotaSpotFetcher>},
    {SpotSource::SOTA, "SOTA", "sota", "sota", &createFetcher<SotaSpotFetcher>},
    {SpotSource::WWFF, "WWFF", "wwff", "wwff", &createFetcher<WwffSpotFetcher>},
    {SpotSource::WWBOTA, "WWBOTA", "wwbota", "wwbota", &createFetcher<WwbotaSpotFetcher>},
    {SpotSource::BOTA, "BOTA", "bota", "bota", &createFetcher<BotaSpotFetcher>},
    {SpotSource::GMA, "GMA", "gma", "gma", &createFetcher<GmaSpotFetcher>},
}};

} // namespace

const std::array<ProgrammeFeed, ProgrammeFeed::kCount> &ProgrammeFeed::all()
{
    return kFeeds;
}

const std::array<ProgrammeFeed, ProgrammeFeed::kCount> &ProgrammeFeed::inSourceOrder()
{
    static const std::array<ProgrammeFeed, kCount> sorted = [] {
        std::array<ProgrammeFeed, kCount> feeds = kFeeds;
        std::sort(feeds.begin(), feeds.end(),
                  [](const ProgrammeFeed &a, const ProgrammeFeed &b) { return a.source < b.source; });
        return feeds;
    }();
    return sorted;
}
