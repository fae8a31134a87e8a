// Merge and grouping cost of the spot table at busy-cluster sizes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "model/PairwiseGrouping.h"

namespace {

// A fixed present for both the spots and the models' clocks. With the real clock these spots would
// grow older with every run.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A plausible table: mostly DX spots of distinct callsigns, the rest programme
// spots whose activators are often also spotted on a cluster near the same frequency.
QList<StationSpot> makeTable(int rows)
{
    // The fixed seed gives the same table for the same row count, so benchmarks that call
    // makeTable separately still work on equal data.
    QRandomGenerator rng(20240501);
    const double bandStarts[] = {1810, 3510, 7005, 10105, 14005, 18070, 21005, 24895, 28005};
    const int programmes[] = {SpotSource::POTA, SpotSource::SOTA, SpotSource::WWFF,
                              SpotSource::GMA, SpotSource::WWBOTA};
    QList<StationSpot> spots;
    spots.reserve(rows);
    // The size, not i, ends the loop, because one pass may add two spots. i numbers the passes and
    // so keeps the callsigns of different passes distinct.
    for (int i = 0; spots.size() < rows; ++i) {
        StationSpot s;
        s.freqKhz = bandStarts[rng.bounded(9)] + rng.bounded(300.0);
        s.mode = rng.bounded(2) ? QStringLiteral("CW") : QStringLiteral("SSB");
        s.spotTime = kNow.addSecs(-qint64(rng.bounded(3 * 3600)));
        // About 35 of 100 passes make a programme spot, and a third of those add a DX twin. That
        // is some 117 spots per 100 passes, of which about 30 percent are programme spots.
        if (rng.bounded(100) < 35) {
            s.source = programmes[rng.bounded(5)];
            s.callsign = QStringLiteral("P%1X").arg(i);
            // Drawing from a limited range makes some spots share a reference: 1000 rows give
            // REF-0 to REF-333. The added 1 keeps the bound above zero for tables of fewer than
            // three rows.
            s.reference = QStringLiteral("REF-%1").arg(rng.bounded(rows / 3 + 1));
            spots.append(s);
            // The size is tested again so that a twin never takes the table past the requested
            // number of rows.
            if (rng.bounded(3) == 0 && spots.size() < rows) {
                StationSpot dx = s;
                dx.source = SpotSource::DX;
                dx.reference.clear();
                // The twin keeps the callsign and mode but lies within 1 kHz either way and up to
                // ten minutes later, so grouping has near matches to find.
                dx.freqKhz += rng.bounded(2.0) - 1.0;
                dx.spotTime = s.spotTime.addSecs(rng.bounded(600));
                spots.append(dx);
            }
        } else {
            s.source = SpotSource::DX;
            s.callsign = QStringLiteral("D%1Y").arg(i);
            spots.append(s);
        }
    }
    return spots;
}

// The table is built and merged before timing starts. Every iteration then merges the same
// one-spot batch, and the rows counter gives the table size after the last one.
void BM_MergeDxSpot(benchmark::State &state)
{
    const int rows = int(state.range(0));
    StationModel model;
    model.setClock([] { return kNow; });
    model.mergeSpots(makeTable(rows));

    StationSpot dx;
    dx.source = SpotSource::DX;
    dx.callsign = QStringLiteral("BENCH1");
    dx.freqKhz = 14025.0;
    dx.mode = QStringLiteral("CW");
    dx.spotTime = kNow;
    const QList<StationSpot> batch{dx};
    for (auto _ : state)
        model.mergeSpots(batch);
    state.counters["rows"] = double(model.rowCount());
}

// The same merge as seen by the desktop: the proxy re-filters and re-sorts
// every row after the model reset.
void BM_MergeDxSpotThroughProxy(benchmark::State &state)
{
    const int rows = int(state.range(0));
    StationModel model;
    model.setClock([] { return kNow; });
    model.mergeSpots(makeTable(rows));
    SpotFilterProxyModel proxy;
    proxy.setClock([] { return kNow; });
    proxy.setSourceFilter(true, true, true, true, true, true, true);
    proxy.setMaxAgeMinutes(0);
    proxy.setSourceModel(&model);
    proxy.sort(StationModel::ColAge, Qt::DescendingOrder);

    StationSpot dx;
    dx.source = SpotSource::DX;
    dx.callsign = QStringLiteral("BENCH1");
    dx.freqKhz = 14025.0;
    dx.mode = QStringLiteral("CW");
    dx.spotTime = kNow;
    const QList<StationSpot> batch{dx};
    for (auto _ : state) {
        model.mergeSpots(batch);
        // Asking for the row count inside the loop makes the proxy finish any filtering it has put
        // off until asked, so that work is timed too.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["shown"] = double(proxy.rowCount());
}

void BM_AssignGroups(benchmark::State &state)
{
    QList<StationSpot> spots = makeTable(int(state.range(0)));
    // Sorting is done once, outside the timing. Grouping writes into the same list, so every
    // iteration after the first starts from spots that are already grouped.
    StationModel::sortNewestFirst(spots);
    for (auto _ : state) {
        StationModel::assignGroups(spots);
        benchmark::DoNotOptimize(spots.constData());
    }
}

// Same seed, same sorting and same loop as BM_AssignGroups, so the two differ only in the grouping
// function.
void BM_AssignGroupsPairwise(benchmark::State &state)
{
    QList<StationSpot> spots = makeTable(int(state.range(0)));
    StationModel::sortNewestFirst(spots);
    for (auto _ : state) {
        pairwiseAssignGroups(spots);
        benchmark::DoNotOptimize(spots.constData());
    }
}

// One repaint's colour look-ups with a watch list set: every row's foreground, its callsign
// a long text whose lower-case form is longer (İ → i̇), as a damaged feed could send.
void BM_WatchedColourRepaint(benchmark::State &state)
{
    const int rows = int(state.range(0));
    StationModel model;
    model.setClock([] { return kNow; });
    QList<StationSpot> table = makeTable(rows);
    // Each of the 64 added characters becomes two in lower case, so the suffix grows from 64 to
    // 128 code units. It is added before the merge so that the model holds the long form.
    for (StationSpot &s : table)
        s.callsign += QString(64, QChar(0x0130));
    model.mergeSpots(table);
    // No row carries this callsign, so every look-up runs its comparison without finding a match.
    model.setWatchedCallsigns({QStringLiteral("BENCH1")});
    for (auto _ : state) {
        // One iteration covers every row of the table, not just a screenful.
        for (int row = 0; row < model.rowCount(); ++row)
            benchmark::DoNotOptimize(model.data(model.index(row, 1), Qt::ForegroundRole));
    }
}

} // namespace

BENCHMARK(BM_WatchedColourRepaint)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeDxSpot)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeDxSpotThroughProxy)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
// The same three sizes serve both grouping functions, so their growth can be compared from 1000 to
// 20000 rows, a factor of 20.
BENCHMARK(BM_AssignGroups)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignGroupsPairwise)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over is reported and ends the
    // program with status 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
