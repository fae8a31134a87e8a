/*
 * Ties each programme source to its keys and a factory, and builds the fetchers from that table.
 * createProgrammeFetchers walks the table and files each new fetcher in the member for its source,
 * and programmeFetcher reads those members back. The table and both switches must stay in step: a
 * source left out of one of them yields no fetcher.
 */
#include "sources/ProgrammeFeed.h"

#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"

#include <algorithm>

namespace {

// One instantiation per fetcher class gives the table function pointers of a single type. The
// conversion to the base pointer needs the complete class, hence the feed headers above.
template <typename Fetcher>
SpotFetcher *createFetcher(QObject *parent)
{
    return new Fetcher(parent);
}

constexpr std::array<ProgrammeFeed, ProgrammeFeed::kCount> kFeeds{{
    {SpotSource::POTA, "pota", "pota", &createFetcher<PotaSpotFetcher>},
    {SpotSource::SOTA, "sota", "sota", &createFetcher<SotaSpotFetcher>},
    {SpotSource::WWFF, "wwff", "wwff", &createFetcher<WwffSpotFetcher>},
    {SpotSource::WWBOTA, "wwbota", "wwbota", &createFetcher<WwbotaSpotFetcher>},
    {SpotSource::BOTA, "bota", "bota", &createFetcher<BotaSpotFetcher>},
    {SpotSource::GMA, "gma", "gma", &createFetcher<GmaSpotFetcher>},
}};

} // namespace

const std::array<ProgrammeFeed, ProgrammeFeed::kCount> &ProgrammeFeed::all()
{
    return kFeeds;
}

const std::array<ProgrammeFeed, ProgrammeFeed::kCount> &ProgrammeFeed::inSourceOrder()
{
    // Sorted once, on the first call, by the numeric value of source; kFeeds itself keeps its
    // order.
    static const std::array<ProgrammeFeed, kCount> sorted = [] {
        std::array<ProgrammeFeed, kCount> feeds = kFeeds;
        std::sort(feeds.begin(), feeds.end(),
                  [](const ProgrammeFeed &a, const ProgrammeFeed &b) { return a.source < b.source; });
        return feeds;
    }();
    return sorted;
}

void ProgrammeFetchers::createProgrammeFetchers(QObject *parent)
{
    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        // Call this once per object: a second call would replace the members while the earlier
        // fetchers live on under their parent.
        SpotFetcher *fetcher = feed.create(parent);
        // qobject_cast rather than static_cast: a factory of the wrong class leaves a null
        // member, which the table's test catches, instead of undefined behaviour.
        switch (feed.source) {
        case SpotSource::POTA:
            potaFetcher = qobject_cast<PotaSpotFetcher *>(fetcher);
            break;
        case SpotSource::SOTA:
            sotaFetcher = qobject_cast<SotaSpotFetcher *>(fetcher);
            break;
        case SpotSource::WWFF:
            wwffFetcher = qobject_cast<WwffSpotFetcher *>(fetcher);
            break;
        case SpotSource::WWBOTA:
            wwbotaFetcher = qobject_cast<WwbotaSpotFetcher *>(fetcher);
            break;
        case SpotSource::BOTA:
            botaFetcher = qobject_cast<BotaSpotFetcher *>(fetcher);
            break;
        case SpotSource::GMA:
            gmaFetcher = qobject_cast<GmaSpotFetcher *>(fetcher);
            break;
        // Listed instead of a default, so that a compiler can warn about a source value without a
        // case.
        case SpotSource::DX:
        case SpotSource::Unknown:
            break;
        }
    }
}

// Takes a plain int, so numbers outside the enum can arrive. Before createProgrammeFetchers has
// run, the answer is null for the six sources too.
SpotFetcher *ProgrammeFetchers::programmeFetcher(int source) const
{
    switch (source) {
    case SpotSource::POTA:
        return potaFetcher;
    case SpotSource::SOTA:
        return sotaFetcher;
    case SpotSource::WWFF:
        return wwffFetcher;
    case SpotSource::WWBOTA:
        return wwbotaFetcher;
    case SpotSource::BOTA:
        return botaFetcher;
    case SpotSource::GMA:
        return gmaFetcher;
    default:
        return nullptr;
    }
}
