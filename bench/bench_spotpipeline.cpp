// One DX spot through MainWindow::onSpotsReady into a window whose table holds 20 000 rows,
// all of them shown: the merge, the proxy's re-filter and re-sort, the view, the selection
// restore by key and the counts, then the event-loop turn that repaints the window.
// Each repetition times one spot, so the reported median is the per-spot median. The second
// run does the same with 2 000 stored marks, which every merge re-applies.
#include "BenchSpots.h"
#include "desktop/MainWindow.h"

#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/SpotFetcher.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProgrammeRowsPerSource = 4000;
constexpr int kDxRows = 4000;
constexpr int kSelectedRow = 10000;
constexpr int kStoredMarks = 2000;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Fixture {
    std::unique_ptr<MainWindow> window;
    QList<StationSpot> dxSpots;
    int next = 0;
};

Fixture *g_fixture = nullptr;

void setUpFixture(Fixture &fixture)
{
    // Feeds start polling their real hosts; send them to a dead loopback port instead.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 deadPort = probe.serverPort();
    probe.close();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort));

    fixture.window = std::make_unique<MainWindow>();
    fixture.window->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    auto *proxy = fixture.window->findChild<SpotFilterProxyModel *>();
    proxy->setSourceFilter(true, true, true, true, true, true, true);

    QRandomGenerator random(20240601);
    const std::pair<int, const char *> programmes[] = {
        {SpotSource::POTA, "US-%1"}, {SpotSource::SOTA, "W7A/MN-%1"},
        {SpotSource::WWFF, "KFF-%1"}, {SpotSource::GMA, "DL/AL-%1"}};
    int serial = 0;
    for (const auto &[source, pattern] : programmes) {
        QList<StationSpot> batch;
        for (int i = 0; i < kProgrammeRowsPerSource; ++i, ++serial) {
            batch.append(makeBenchSpot(source, QStringLiteral("K%1P").arg(serial),
                                  QString::fromLatin1(pattern).arg(i, 4, 10, QLatin1Char('0')),
                                  random));
        }
        fixture.window->onSpotsReady(batch);
    }
    for (int i = 0; i < kDxRows; ++i)
        fixture.dxSpots.append(makeBenchSpot(SpotSource::DX, QStringLiteral("JA%1DX").arg(i), {}, random));
    fixture.window->onSpotsReady(fixture.dxSpots);

    auto *table = fixture.window->findChild<QTableView *>();
    table->selectionModel()->setCurrentIndex(
        proxy->index(kSelectedRow, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

void BM_OneDxSpotInto20000Rows(benchmark::State &state)
{
    Fixture &fixture = *g_fixture;
    auto *model = fixture.window->findChild<StationModel *>();
    if (model->rowCount() != 4 * kProgrammeRowsPerSource + kDxRows) {
        state.SkipWithError("the table does not hold 20000 rows");
        return;
    }
    for (auto _ : state) {
        // A re-spot of a known DX station: it replaces that station's row, so the table
        // stays at 20 000 rows from one repetition to the next.
        StationSpot spot = fixture.dxSpots.at(fixture.next++ % kDxRows);
        spot.spotTime = QDateTime::currentDateTimeUtc();
        fixture.window->onSpotsReady({spot});
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = model->rowCount();
}

BENCHMARK(BM_OneDxSpotInto20000Rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

// Marks Heard (which the default Active filter still shows) on every tenth row, through the
// API's entry point, so they sit in the store the merge re-applies from.
void storeMarks(Fixture &fixture)
{
    auto *model = fixture.window->findChild<StationModel *>();
    for (int i = 0; i < kStoredMarks; ++i)
        fixture.window->setSpotStatus(model->spotAt(i * 10).key(), SpotStatus::Heard);
}

void BM_OneDxSpotInto20000RowsWith2000Marks(benchmark::State &state)
{
    static const bool marked = (storeMarks(*g_fixture), true);
    (void)marked;
    BM_OneDxSpotInto20000Rows(state);
}

BENCHMARK(BM_OneDxSpotInto20000RowsWith2000Marks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropMessage);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window makes its data folder under HOME; keep the user's own untouched.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);

    Fixture fixture;
    setUpFixture(fixture);
    g_fixture = &fixture;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
