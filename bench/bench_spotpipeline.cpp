// One DX spot through MainWindow::onSpotsReady into a window whose table holds 20 000 rows,
// all of them shown: the merge, the proxy's re-filter and re-sort, the view, the selection
// restore by key and the counts, then the event-loop turn that repaints the window.
// Each repetition times one spot, so the reported median is the per-spot median. Another run
// does the same with 2 000 stored marks, which every merge re-applies.
// The local API's share: the same spot with 0 and with 10 API clients, timed until every
// client has received the "spots.updated" event over its socket; the status tick with 40
// clients; and the spot list's JSON for 20 000 spots, beside the same list built through
// QJsonObject. The window and API runs are repeated with 40 000 rows.
// Last, a POTA refresh of 4 000 spots into 20 000 and 40 000 rows in a window with a home
// location whose coordinate cache holds every park, so each refresh places 4 000 positions.
#include "BenchSpots.h"
#include "desktop/MainWindow.h"

#include "api/ApiJson.h"
#include "api/WsServer.h"
#include "desktop/records/CoordinateCache.h"
#include "desktop/records/DataFiles.h"
#include "desktop/records/SettingsFile.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/SpotFetcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int kProgrammeRowsPerSource = 4000;
// Sources in the table: four programmes and DX.
constexpr int kSourcesInTable = 5;
constexpr int kStoredMarks = 2000;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Fixture {
    std::unique_ptr<MainWindow> window;
    QList<StationSpot> dxSpots;
    QList<StationSpot> potaSpots;
    QList<StationSpot> allSpots;
    int rowsPerSource = 0;
    int totalRows = 0;
    bool withHome = false;
    bool marked = false;
    int next = 0;
};

Fixture *g_fixture = nullptr;

int tableRows(const Fixture &fixture)
{
    return fixture.totalRows;
}

// A home location in the settings file and every park of the POTA batches in the coordinate
// cache, for the window built next.
void writeHomeAndCache(int rowsPerSource)
{
    QDir().mkpath(DataFiles::dataDirPath());
    QFile settings(SettingsFile::filePath());
    settings.open(QIODevice::WriteOnly);
    settings.write(R"({"hasUserLocation":true,"latitude":40.5,"longitude":-75.25})");
    settings.close();
    CoordinateCache cache;
    for (int i = 0; i < rowsPerSource; ++i)
        cache.insert(QStringLiteral("US-%1").arg(i, 4, 10, QLatin1Char('0')),
                     {30.0 + (i % 200) * 0.1, -120.0 + (i % 300) * 0.15});
    CoordinateCacheFile::save(DataFiles::dataFilePath(QStringLiteral("coord-cache.json")), cache,
                              QDateTime::currentDateTimeUtc());
}

// rowsPerSource rows of each source, or potaRows of POTA and the rest shared by the others.
void setUpFixture(Fixture &fixture, int rowsPerSource, int potaRows = 0)
{
    fixture.rowsPerSource = rowsPerSource;
    fixture.totalRows = kSourcesInTable * rowsPerSource;
    const int otherRows = potaRows > 0 ? (fixture.totalRows - potaRows) / (kSourcesInTable - 1)
                                       : rowsPerSource;
    if (potaRows == 0)
        potaRows = rowsPerSource;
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
        const int rows = source == SpotSource::POTA ? potaRows : otherRows;
        for (int i = 0; i < rows; ++i, ++serial) {
            batch.append(makeBenchSpot(source, QStringLiteral("K%1P").arg(serial),
                                  QString::fromLatin1(pattern).arg(i, 4, 10, QLatin1Char('0')),
                                  random));
        }
        fixture.allSpots += batch;
        if (source == SpotSource::POTA)
            fixture.potaSpots = batch;
        fixture.window->onSpotsReady(batch);
    }
    for (int i = 0; i < otherRows; ++i)
        fixture.dxSpots.append(makeBenchSpot(SpotSource::DX, QStringLiteral("JA%1DX").arg(i), {}, random));
    fixture.allSpots += fixture.dxSpots;
    fixture.window->onSpotsReady(fixture.dxSpots);

    auto *table = fixture.window->findChild<QTableView *>();
    table->selectionModel()->setCurrentIndex(
        proxy->index(tableRows(fixture) / 2, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

// The window of g_fixture, rebuilt when the row count asked for differs.
Fixture &fixtureWith(int rowsPerSource)
{
    if (g_fixture->rowsPerSource != rowsPerSource || g_fixture->withHome) {
        *g_fixture = Fixture();
        setUpFixture(*g_fixture, rowsPerSource);
    }
    return *g_fixture;
}

void oneDxSpotIntoWindow(benchmark::State &state, Fixture &fixture)
{
    auto *model = fixture.window->findChild<StationModel *>();
    if (model->rowCount() != tableRows(fixture)) {
        state.SkipWithError("the table does not hold every row");
        return;
    }
    for (auto _ : state) {
        // A re-spot of a known DX station: it replaces that station's row, so the table
        // keeps its size from one repetition to the next.
        StationSpot spot = fixture.dxSpots.at(fixture.next++ % fixture.dxSpots.size());
        spot.spotTime = QDateTime::currentDateTimeUtc();
        fixture.window->onSpotsReady({spot});
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = model->rowCount();
}

void BM_OneDxSpotInto20000Rows(benchmark::State &state)
{
    oneDxSpotIntoWindow(state, fixtureWith(kProgrammeRowsPerSource));
}

void BM_OneDxSpotInto40000Rows(benchmark::State &state)
{
    oneDxSpotIntoWindow(state, fixtureWith(2 * kProgrammeRowsPerSource));
}

BENCHMARK(BM_OneDxSpotInto20000Rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

// ---- the local API ----

// A client on a plain TCP socket that upgrades to WebSocket and then counts the whole frames
// it receives, and among them the events it waits for, told by the first bytes of the text.
// Counting bytes, rather than decoding every list into a QString as QWebSocket would, keeps
// the clients' own work from swamping what is timed: the window's merge, its sending, and the
// transport. The clients run on a thread of their own, as real clients are programs of their
// own: their reading goes on beside the window's thread, not inside it.
struct RawClient {
    QTcpSocket *socket = nullptr;
    // Written on the clients' thread, read by the benchmark's.
    std::atomic<qint64> frames{0};
    std::atomic<qint64> spotsEvents{0};
    std::atomic<qint64> statusEvents{0};
    std::vector<char> buffer = std::vector<char>(1 << 20);
    bool upgraded = false;
    QByteArray pending;   // the answer to the upgrade, then a frame header being read
    QByteArray head;      // the first bytes of the frame's text
    qint64 payloadLeft = 0;

    static constexpr char kSpotsEvent[] = R"({"type":"event","event":"spots.updated")";
    static constexpr char kStatusEvent[] = R"({"type":"event","event":"status")";
    static constexpr qsizetype kHeadSize = sizeof(kSpotsEvent) - 1;

    void frameDone()
    {
        if (head.startsWith(kSpotsEvent))
            spotsEvents.fetch_add(1);
        else if (head.startsWith(kStatusEvent))
            statusEvents.fetch_add(1);
        head.clear();
        frames.fetch_add(1);
    }

    void consume(const char *data, qint64 size)
    {
        while (size > 0) {
            if (!upgraded) {
                pending.append(*data++);
                --size;
                if (pending.endsWith("\r\n\r\n")) {
                    upgraded = true;
                    pending.clear();
                }
                continue;
            }
            if (payloadLeft > 0) {
                const qint64 take = std::min(payloadLeft, size);
                if (head.size() < kHeadSize)
                    head.append(data, qsizetype(std::min(take, qint64(kHeadSize - head.size()))));
                payloadLeft -= take;
                data += take;
                size -= take;
                if (payloadLeft == 0)
                    frameDone();
                continue;
            }
            pending.append(*data++);
            --size;
            if (pending.size() < 2)
                continue;
            const int shortLength = quint8(pending.at(1)) & 0x7f;
            const int headerSize = 2 + (shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0);
            if (pending.size() < headerSize)
                continue;
            qint64 length = shortLength;
            if (shortLength >= 126) {
                length = 0;
                for (int i = 2; i < headerSize; ++i)
                    length = (length << 8) | quint8(pending.at(i));
            }
            pending.clear();
            if (length == 0)
                frameDone();
            payloadLeft = length;
        }
    }

    void readAvailable()
    {
        qint64 n;
        while ((n = socket->read(buffer.data(), qint64(buffer.size()))) > 0)
            consume(buffer.data(), n);
    }
};

// Connected clients that count what they receive. A wait is for something every client must
// have: a total over all of them could be made up by one client's extra status tick while
// another still lacks its event.
struct Clients {
    using Counter = std::atomic<qint64> RawClient::*;

    std::vector<std::unique_ptr<RawClient>> sockets;
    QThread thread;
    // Lives on the clients' thread; the sockets are its children.
    QObject *host = nullptr;

    ~Clients() { close(); }

    bool open(int count, quint16 port)
    {
        thread.start();
        host = new QObject;
        host->moveToThread(&thread);
        QMetaObject::invokeMethod(host, [this, count, port] { connectAll(count, port); },
                                  Qt::BlockingQueuedConnection);
        // Each is greeted with two messages.
        return waitForEach(&RawClient::frames, counts(&RawClient::frames), 2);
    }

    // On the clients' thread.
    void connectAll(int count, quint16 port)
    {
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<RawClient>();
            client->socket = new QTcpSocket(host);
            RawClient *raw = client.get();
            // What waits beyond this stays in the kernel until read, as in a client that
            // processes its messages as they come.
            raw->socket->setReadBufferSize(256 * 1024);
            QObject::connect(raw->socket, &QTcpSocket::readyRead, [raw] { raw->readAvailable(); });
            QObject::connect(raw->socket, &QTcpSocket::connected, [raw, port] {
                raw->socket->write(QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                                 "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                 "Sec-WebSocket-Version: 13\r\n\r\n")
                                      .arg(port)
                                      .toLatin1());
            });
            raw->socket->connectToHost(QHostAddress::LocalHost, port);
            sockets.push_back(std::move(client));
        }
    }

    std::vector<qint64> counts(Counter counter) const
    {
        std::vector<qint64> out;
        out.reserve(sockets.size());
        for (const auto &client : sockets)
            out.push_back(((*client).*counter).load());
        return out;
    }

    // Until every client's counter has grown by `more` from what `from` holds for it.
    bool waitForEach(Counter counter, const std::vector<qint64> &from, qint64 more)
    {
        QElapsedTimer clock;
        clock.start();
        for (size_t i = 0; i < sockets.size(); ++i) {
            while (((*sockets[i]).*counter).load() < from[i] + more) {
                if (clock.elapsed() > 30000)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        return true;
    }

    void close()
    {
        if (!host)
            return;
        // The sockets go on their own thread, then the thread ends and takes the host with it.
        QMetaObject::invokeMethod(host, [this] {
            for (const auto &client : sockets)
                delete client->socket;
        }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        delete host;
        host = nullptr;
        sockets.clear();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// The window's server, moved to a free port so that a program running beside the benchmark
// cannot hold it.
quint16 apiPort(Fixture &fixture)
{
    auto *server = fixture.window->findChild<WsServer *>();
    if (!server)
        return 0;
    if (!server->isListening() || server->port() == 2103) {
        server->stop();
        server->start(0, QStringLiteral("127.0.0.1"));
    }
    return server->port();
}

void oneDxSpot(benchmark::State &state, Fixture &fixture, int clientCount)
{
    if (fixture.window->visibleSpotCount() != tableRows(fixture)) {
        state.SkipWithError("the table does not show every row");
        return;
    }
    Clients clients;
    if (!clients.open(clientCount, apiPort(fixture))) {
        state.SkipWithError("the clients were not greeted");
        return;
    }
    for (auto _ : state) {
        StationSpot spot = fixture.dxSpots.at(fixture.next++ % fixture.dxSpots.size());
        spot.spotTime = QDateTime::currentDateTimeUtc();
        const std::vector<qint64> before = clients.counts(&RawClient::spotsEvents);
        fixture.window->onSpotsReady({spot});
        // Until every client holds the event; the window repaints meanwhile.
        if (!clients.waitForEach(&RawClient::spotsEvents, before, 1))
            state.SkipWithError("an event did not arrive");
        if (clientCount == 0)
            QCoreApplication::processEvents();
    }
    state.counters["rows"] = fixture.window->visibleSpotCount();
    state.counters["clients"] = clientCount;
    clients.close();
}

void BM_OneDxSpotNoApiClients(benchmark::State &state)
{
    oneDxSpot(state, fixtureWith(kProgrammeRowsPerSource), 0);
}

void BM_OneDxSpotTenApiClients(benchmark::State &state)
{
    oneDxSpot(state, fixtureWith(kProgrammeRowsPerSource), 10);
}

void BM_OneDxSpotTenApiClients40000Rows(benchmark::State &state)
{
    oneDxSpot(state, fixtureWith(2 * kProgrammeRowsPerSource), 10);
}

void BM_ApiStatusTickFortyClients(benchmark::State &state)
{
    Fixture &fixture = fixtureWith(kProgrammeRowsPerSource);
    auto *server = fixture.window->findChild<WsServer *>();
    Clients clients;
    if (!server || !clients.open(40, apiPort(fixture))) {
        state.SkipWithError("the clients were not greeted");
        return;
    }
    for (auto _ : state) {
        const std::vector<qint64> before = clients.counts(&RawClient::statusEvents);
        QMetaObject::invokeMethod(server, "onStatusTimer", Qt::DirectConnection);
        state.PauseTiming();
        if (!clients.waitForEach(&RawClient::statusEvents, before, 1))
            state.SkipWithError("a status event did not arrive");
        state.ResumeTiming();
    }
    clients.close();
}

void BM_ApiSpotListJson20000(benchmark::State &state)
{
    const QList<StationSpot> &spots = fixtureWith(kProgrammeRowsPerSource).allSpots;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApiJson::spotListJson(spots));
}

// The obvious road, for comparison: every spot through QJsonObject, then one serialisation.
void BM_ApiSpotListQJsonObject20000(benchmark::State &state)
{
    const QList<StationSpot> &spots = fixtureWith(kProgrammeRowsPerSource).allSpots;
    for (auto _ : state) {
        QJsonArray array;
        for (const StationSpot &spot : spots) {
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

void perSpot(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(51)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_OneDxSpotNoApiClients)->Apply(perSpot);
BENCHMARK(BM_OneDxSpotTenApiClients)->Apply(perSpot);
BENCHMARK(BM_ApiStatusTickFortyClients)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1)
    ->Repetitions(101)->ReportAggregatesOnly(true);
BENCHMARK(BM_ApiSpotListJson20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ApiSpotListQJsonObject20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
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
    Fixture &fixture = fixtureWith(kProgrammeRowsPerSource);
    if (!fixture.marked)
        storeMarks(fixture);
    fixture.marked = true;
    oneDxSpotIntoWindow(state, fixture);
}

BENCHMARK(BM_OneDxSpotInto20000RowsWith2000Marks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_OneDxSpotInto40000Rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(51)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OneDxSpotTenApiClients40000Rows)->Apply(perSpot);

// A fresh POTA answer: the same parks, spotted again, without positions.
void potaRefresh(benchmark::State &state, int rowsPerSource)
{
    if (g_fixture->rowsPerSource != rowsPerSource || !g_fixture->withHome) {
        *g_fixture = Fixture();
        writeHomeAndCache(kProgrammeRowsPerSource);
        setUpFixture(*g_fixture, rowsPerSource, kProgrammeRowsPerSource);
        g_fixture->withHome = true;
    }
    Fixture &fixture = *g_fixture;
    auto *model = fixture.window->findChild<StationModel *>();
    for (auto _ : state) {
        QList<StationSpot> batch = fixture.potaSpots;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (StationSpot &spot : batch)
            spot.spotTime = now.addSecs(-(fixture.next++ % 600));
        fixture.window->onSpotsReady(batch);
        QCoreApplication::processEvents();
    }
    int placed = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        placed += model->spotRef(row).hasPosition ? 1 : 0;
    state.counters["rows"] = model->rowCount();
    state.counters["placed"] = placed;
}

void BM_PotaRefreshWithHomeInto20000Rows(benchmark::State &state)
{
    potaRefresh(state, kProgrammeRowsPerSource);
}

void BM_PotaRefreshWithHomeInto40000Rows(benchmark::State &state)
{
    potaRefresh(state, 2 * kProgrammeRowsPerSource);
}

BENCHMARK(BM_PotaRefreshWithHomeInto20000Rows)->Apply(perSpot);
BENCHMARK(BM_PotaRefreshWithHomeInto40000Rows)->Apply(perSpot);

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
    g_fixture = &fixture;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
