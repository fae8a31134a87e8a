// The local API's cost on the spot pipeline: one DX spot through MainWindow::onSpotsReady into
// a window of 20 000 shown rows with 0 and with 10 API clients connected, timed until the
// "spots.updated" event is queued to every client; the status tick with 40 clients; and the
// spot list's text for 20 000 spots, beside the same list built through QJsonObject.
// The clients read everything between repetitions, outside the timing.
#include "BenchSpots.h"
#include "desktop/MainWindow.h"

#include "api/ApiJson.h"
#include "api/WsServer.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Four programme sources of 4000 rows each plus 4000 DX rows make the 20000 rows that oneDxSpot
// insists on before it measures.
constexpr int kProgrammeRowsPerSource = 4000;
constexpr int kDxRows = 4000;

// Discards Qt's debug and warning output, which would otherwise mix with the benchmark report.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Listening without naming a port lets the system pick an unused one. The probe closes on return,
// which leaves the number free for the window's server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The API's spot object carries the grid too, so the spots here have one.
StationSpot makeSpot(int source, const QString &callsign, const QString &reference,
                     QRandomGenerator &random)
{
    StationSpot spot = makeBenchSpot(source, callsign, reference, random);
    spot.grid = QStringLiteral("PM95");
    return spot;
}

// Connected clients that count what they receive.
struct Clients {
    // The handlers connected in open() capture this object's address, so a Clients must stay where
    // it is while its sockets live.
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    qint64 received = 0;

    // Opening a socket only starts the connection; the handshakes and greetings happen while
    // waitFor runs the event loop. With a count of 0 it succeeds at once.
    bool open(int count, quint16 port)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QWebSocket>();
            QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                             [this](const QString &) { ++received; });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            sockets.push_back(std::move(socket));
        }
        // Each is greeted with two messages.
        return waitFor(received + 0, 2 * count);
    }

    // Runs the event loop until the counter has grown by more since from, or gives up after 30
    // seconds. The caller must sample from before the action that causes the messages. The counter
    // does not tell senders or kinds of message apart, and with more at 0 no event is processed at
    // all.
    bool waitFor(qint64 from, qint64 more)
    {
        QElapsedTimer clock;
        clock.start();
        while (received < from + more) {
            if (clock.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Destroys the sockets, then turns the event loop so that the server can notice the
    // disconnections before the next repetition connects its own clients.
    void close()
    {
        sockets.clear();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// Built once in main and shared by all the benchmarks, since filling the window for each
// repetition would take far longer than the work measured.
struct Fixture {
    std::unique_ptr<MainWindow> window;
    QList<StationSpot> dxSpots;
    QList<StationSpot> allSpots;
    quint16 apiPort = 0;
    // Carries on across repetitions and benchmarks, so successive measurements re-spot successive
    // DX stations; the index wraps after kDxRows.
    int next = 0;
};

// Benchmark functions receive only their State, so they reach the fixture through this pointer. It
// does not own it: main sets it once the fixture is ready and clears it after the run.
Fixture *g_fixture = nullptr;

// The order matters: the proxy and the settings file come before the window is constructed, and
// the filters are opened before the rows are delivered.
void setUpFixture(Fixture &fixture)
{
    // Closing the probe leaves a port where nothing listens, so a request sent to this proxy is
    // refused quickly instead of reaching a real host.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 deadPort = probe.serverPort();
    probe.close();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort));
    // Feeds start polling their real hosts; send them to a dead loopback port instead. Qt
    // never sends loopback connections through the proxy, so the API's clients are unaffected.

    fixture.apiPort = freePort();
    // homePath() follows HOME, which main has already pointed at a temporary folder, so the user's
    // own settings are not overwritten.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.varnel"));
    QFile settings(QDir::homePath() + QStringLiteral("/.varnel/settings.json"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("wsPort"), int(fixture.apiPort)}}).toJson());
    settings.close();

    fixture.window = std::make_unique<MainWindow>();
    fixture.window->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // No source or mode is filtered out, because oneDxSpot skips its measurement unless every row
    // is visible.
    auto *proxy = fixture.window->findChild<SpotFilterProxyModel *>();
    proxy->setSourceFilter(true, true, true, true, true, true, true);
    proxy->setModeFilter(true, true, true, true, true);
    proxy->setStatusFilter(-1);

    // The fixed seed repeats the same frequencies, modes and ages on every run, though the ages
    // are counted back from the current time.
    QRandomGenerator random(20240601);
    const std::pair<int, const char *> programmes[] = {
        {SpotSource::POTA, "US-%1"}, {SpotSource::SOTA, "W7A/MN-%1"},
        {SpotSource::WWFF, "KFF-%1"}, {SpotSource::GMA, "DL/AL-%1"}};
    // serial runs on through all the programmes while i restarts in each, so callsigns never
    // repeat. The second programme begins with serial 4000 and i 0, giving K4000P at W7A/MN-0000.
    int serial = 0;
    for (const auto &[source, pattern] : programmes) {
        QList<StationSpot> batch;
        for (int i = 0; i < kProgrammeRowsPerSource; ++i, ++serial) {
            batch.append(makeSpot(source, QStringLiteral("K%1P").arg(serial),
                                  QString::fromLatin1(pattern).arg(i, 4, 10, QLatin1Char('0')),
                                  random));
        }
        fixture.allSpots += batch;
        fixture.window->onSpotsReady(batch);
    }
    for (int i = 0; i < kDxRows; ++i)
        fixture.dxSpots.append(makeSpot(SpotSource::DX, QStringLiteral("JA%1DX").arg(i), {}, random));
    fixture.allSpots += fixture.dxSpots;
    fixture.window->onSpotsReady(fixture.dxSpots);
    // Lets the events left by the filling run now, so that they are not charged to the first
    // measurement.
    QCoreApplication::processEvents();
}

void oneDxSpot(benchmark::State &state, int clientCount)
{
    Fixture &fixture = *g_fixture;
    // Checked on every repetition, so it also catches a table that has grown or shrunk through
    // earlier re-spots.
    if (fixture.window->visibleSpotCount() != 4 * kProgrammeRowsPerSource + kDxRows) {
        state.SkipWithError("the table does not show 20000 rows");
        return;
    }
    // Timing starts with the loop below, so connecting and greeting the clients is not measured.
    Clients clients;
    if (!clients.open(clientCount, fixture.apiPort)) {
        state.SkipWithError("the clients were not greeted");
        return;
    }
    for (auto _ : state) {
        // Re-spotting a station already in the table, with a fresh time, keeps the row count
        // steady between repetitions.
        StationSpot spot = fixture.dxSpots.at(fixture.next++ % kDxRows);
        spot.spotTime = QDateTime::currentDateTimeUtc();
        // Sampled before the spot goes in. With ten clients the 20 greetings are already counted,
        // so the wait below ends at 30.
        const qint64 before = clients.received;
        fixture.window->onSpotsReady({spot});
        // The pause has to come before waitFor, which runs the event loop and with it the clients'
        // reading.
        state.PauseTiming();
        // The view's repaint and the clients' reading, outside the timing.
        if (!clients.waitFor(before, clientCount))
            state.SkipWithError("an event did not arrive");
        state.ResumeTiming();
    }
    state.counters["rows"] = fixture.window->visibleSpotCount();
    state.counters["clients"] = clientCount;
    clients.close();
}

void BM_OneDxSpotNoClients(benchmark::State &state)
{
    oneDxSpot(state, 0);
}

void BM_OneDxSpotTenClients(benchmark::State &state)
{
    oneDxSpot(state, 10);
}

void BM_StatusTickFortyClients(benchmark::State &state)
{
    Fixture &fixture = *g_fixture;
    auto *server = fixture.window->findChild<WsServer *>();
    Clients clients;
    if (!server || !clients.open(40, fixture.apiPort)) {
        state.SkipWithError("the clients were not greeted");
        return;
    }
    for (auto _ : state) {
        const qint64 before = clients.received;
        // A direct call runs the handler before invokeMethod returns. A queued one would run
        // later, inside waitFor, while the timing is paused.
        QMetaObject::invokeMethod(server, "onStatusTimer", Qt::DirectConnection);
        state.PauseTiming();
        if (!clients.waitFor(before, 40))
            state.SkipWithError("a status event did not arrive");
        state.ResumeTiming();
    }
    clients.close();
}

// Serialises the fixture's own list, so neither the window nor a socket takes part; DoNotOptimize
// keeps the unused result from being optimised away.
void BM_SpotListJson20000(benchmark::State &state)
{
    const QList<StationSpot> &spots = g_fixture->allSpots;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApiJson::spotListJson(spots));
}

// The obvious road, for comparison: every spot through QJsonObject, then one serialisation.
void BM_SpotListQJsonObject20000(benchmark::State &state)
{
    const QList<StationSpot> &spots = g_fixture->allSpots;
    for (auto _ : state) {
        QJsonArray array;
        for (const StationSpot &spot : spots) {
            // Converting to UTC first makes the ISO text end in Z, whatever time zone the spot's
            // time was held in.
            QJsonObject o{{QStringLiteral("key"), spot.key()},
                          {QStringLiteral("source"), ApiJson::sourceText(spot.source)},
                          {QStringLiteral("callsign"), spot.callsign},
                          {QStringLiteral("reference"), spot.reference},
                          {QStringLiteral("reference_name"), spot.referenceName},
                          {QStringLiteral("freq_khz"), spot.freqKhz},
                          {QStringLiteral("mode"), spot.mode},
                          {QStringLiteral("spot_time"), spot.spotTime.toUTC().toString(Qt::ISODate)},
                          {QStringLiteral("spotter"), spot.spotter},
                          {QStringLiteral("comments"), spot.comments},
                          {QStringLiteral("grid"), spot.grid},
                          {QStringLiteral("status"), spot.status},
                          {QStringLiteral("status_str"), ApiJson::statusText(spot.status)}};
            array.append(o);
        }
        const QJsonObject list{{QStringLiteral("spots"), array},
                               {QStringLiteral("count"), int(spots.size())}};
        benchmark::DoNotOptimize(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
}

// One iteration per repetition makes each of the 51 samples a single spot, so the median is that
// of single spots and not of averages. Real time is used so that waiting counts as well as
// processor time.
void perSpot(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(51)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_OneDxSpotNoClients)->Apply(perSpot);
BENCHMARK(BM_OneDxSpotTenClients)->Apply(perSpot);
BENCHMARK(BM_StatusTickFortyClients)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1)
    ->Repetitions(101)->ReportAggregatesOnly(true);
// No iteration count is fixed here, so the library chooses how many passes to average within each
// repetition.
BENCHMARK(BM_SpotListJson20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SpotListQJsonObject20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropMessage);
    // A platform chosen by the caller is respected; otherwise no display is needed. This must be
    // set before QApplication is constructed, which is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the fixture, so it is destroyed after them and the
    // folder outlives the window that uses it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);

    // Declared after app, so the window is destroyed while the application object still exists.
    Fixture fixture;
    setUpFixture(fixture);
    g_fixture = &fixture;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
