// The table of the six programme feeds that both front ends walk: for each, its source, its
// member in the settings file's "sources" object and in the API's filter object, and the
// factory of its fetcher. Constant data that any thread may read; a fetcher made by a factory
// lives on the thread that calls it. Nothing here can fail.
#pragma once

#include "model/StationSpot.h"

#include <array>
#include <cstddef>

class BotaSpotFetcher;
class GmaSpotFetcher;
class PotaSpotFetcher;
class QObject;
class SotaSpotFetcher;
class SpotFetcher;
class WwbotaSpotFetcher;
class WwffSpotFetcher;

struct ProgrammeFeed {
    static constexpr std::size_t kCount = 6;

    SpotSource::Value source;
    const char *settingsKey;
    const char *apiKey;
    // A new fetcher of this feed, a child of parent.
    SpotFetcher *(*create)(QObject *parent);

    // In the order the front ends create, connect and start the feeds: POTA, SOTA, WWFF,
    // WWBOTA, BOTA, GMA.
    static const std::array<ProgrammeFeed, kCount> &all();
    // The same feeds in SpotSource order (SOTA, POTA, WWFF, WWBOTA, BOTA, GMA): the order of
    // the desktop's source buttons and of its filter handlers.
    static const std::array<ProgrammeFeed, kCount> &inSourceOrder();
};

// The six fetchers of one front end, each in the member that both front ends name it by. A
// front end holds them as a base, so the members keep those names; the fetchers are children
// of the object given at creation and go with it. With programmeFetcher, the one place that
// pairs a source with a member.
struct ProgrammeFetchers {
    PotaSpotFetcher *potaFetcher = nullptr;
    SotaSpotFetcher *sotaFetcher = nullptr;
    WwffSpotFetcher *wwffFetcher = nullptr;
    WwbotaSpotFetcher *wwbotaFetcher = nullptr;
    BotaSpotFetcher *botaFetcher = nullptr;
    GmaSpotFetcher *gmaFetcher = nullptr;

    // Every feed's fetcher, a child of parent, made in the table's order.
    void createProgrammeFetchers(QObject *parent);
    // Null for DX and for a value that is no source.
    SpotFetcher *programmeFetcher(int source) const;
};
