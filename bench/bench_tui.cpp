// The terminal front end with 20 000 rows in its table, all of them in the visible list: one
// DX spot through onSpotsReady (merge, stored marks, list rebuild with the selection kept)
// and the repaint of a 200 x 50 screen; then the same with 40 000 rows. The screen is a
// pseudo-terminal whose other end is read and thrown away by a thread. Each repetition times
// one spot.
#include "BenchSpots.h"
#include "model/StationSpot.h"
#include "tui/TuiWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kRowsPerSource = 4000;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Fixture {
    QTemporaryDir home;
    int master = -1;
    std::atomic<bool> draining{true};
    std::thread drain;
    std::unique_ptr<TuiWindow> window;
    QRandomGenerator random{20240601};
    int next = 0;
};

Fixture *g_fixture = nullptr;

void deliver(TuiWindow *window, const QList<StationSpot> &spots)
{
    QMetaObject::invokeMethod(window, "onSpotsReady", Qt::DirectConnection,
                              Q_ARG(QList<StationSpot>, spots));
}

// rowsPerSource spots of each of four programmes and of DX; a programme's batch replaces its
// earlier rows, and DX rows accumulate.
void fill(Fixture &fixture, int rowsPerSource)
{
    const std::pair<int, const char *> programmes[] = {{SpotSource::POTA, "US-%1"},
                                                      {SpotSource::SOTA, "W7A/MN-%1"},
                                                      {SpotSource::WWFF, "KFF-%1"},
                                                      {SpotSource::GMA, "DL/AL-%1"}};
    int serial = 0;
    for (const auto &[source, pattern] : programmes) {
        QList<StationSpot> batch;
        for (int i = 0; i < rowsPerSource; ++i, ++serial)
            batch.append(makeBenchSpot(source, QStringLiteral("K%1AB").arg(serial),
                                  QString::fromLatin1(pattern).arg(i), fixture.random));
        deliver(fixture.window.get(), batch);
    }
    QList<StationSpot> dx;
    for (int i = 0; i < rowsPerSource; ++i)
        dx.append(makeBenchSpot(SpotSource::DX, QStringLiteral("JA%1X").arg(i), QString(),
                           fixture.random));
    deliver(fixture.window.get(), dx);
}

bool setUp(Fixture &fixture)
{
    qputenv("HOME", fixture.home.path().toUtf8());
    qputenv("TERM", "xterm-256color");
    QDir().mkpath(fixture.home.path() + QStringLiteral("/.varnel"));
    QFile settings(fixture.home.path() + QStringLiteral("/.varnel/settings.json"));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    // Every list source on, the DX cluster on a port where nothing listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 deadPort = probe.serverPort();
    probe.close();
    settings.write(QStringLiteral(R"({"sources":{"dx":true},"dxClusters":[{"host":"127.0.0.1","port":%1}]})")
                       .arg(deadPort)
                       .toUtf8());
    settings.close();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort));

    winsize size = {};
    size.ws_row = 50;
    size.ws_col = 200;
    int slave = -1;
    if (::openpty(&fixture.master, &slave, nullptr, nullptr, &size) != 0)
        return false;
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    // The terminal side stays open (standard input and output), so read() would never see an
    // end: the thread polls briefly and looks at the flag between reads.
    fixture.drain = std::thread([&fixture] {
        char buffer[65536];
        while (fixture.draining.load()) {
            pollfd ready = {fixture.master, POLLIN, 0};
            const int n = ::poll(&ready, 1, 50);
            if (n < 0 || (n > 0 && ::read(fixture.master, buffer, sizeof buffer) <= 0))
                break;
        }
    });

    fixture.window = std::make_unique<TuiWindow>();
    fixture.window->start();
    QCoreApplication::processEvents();

    fill(fixture, kRowsPerSource);
    // A selection in the middle of the list, to be found again after every rebuild: 'j' keys
    // typed into the terminal, read as the notifier would have them read.
    const QByteArray keys(500, 'j');
    for (int i = 0; i < 20; ++i) {
        if (::write(fixture.master, keys.constData(), size_t(keys.size())) != keys.size())
            return false;
        QMetaObject::invokeMethod(fixture.window.get(), "onStdinReady", Qt::DirectConnection);
    }
    return true;
}

void oneDxSpotAndRepaint(benchmark::State &state)
{
    Fixture &fixture = *g_fixture;
    for (auto _ : state) {
        const StationSpot spot = makeBenchSpot(SpotSource::DX,
                                          QStringLiteral("DX%1NEW").arg(fixture.next++),
                                          QString(), fixture.random);
        deliver(fixture.window.get(), {spot});
        QMetaObject::invokeMethod(fixture.window.get(), "redraw", Qt::DirectConnection);
    }
}
void BM_TuiOneDxSpotAndRepaint(benchmark::State &state)
{
    oneDxSpotAndRepaint(state);
}

void BM_TuiOneDxSpotAndRepaint40000Rows(benchmark::State &state)
{
    static const bool grown = (fill(*g_fixture, 2 * kRowsPerSource), true);
    (void)grown;
    oneDxSpotAndRepaint(state);
}

BENCHMARK(BM_TuiOneDxSpotAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TuiOneDxSpotAndRepaint40000Rows)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(50)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropMessage);
    QCoreApplication app(argc, argv);
    // Curses paints into the pseudo-terminal on standard output; the report goes to the
    // original standard output, kept aside.
    const int reportFd = ::dup(STDOUT_FILENO);
    std::ofstream report("/proc/self/fd/" + std::to_string(reportFd));
    Fixture fixture;
    g_fixture = &fixture;
    if (!setUp(fixture))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fixture.window.reset();
    fixture.draining.store(false);
    ::close(fixture.master);
    fixture.drain.join();
    return 0;
}
