// The local API against the real window: offscreen, in a temporary home, the server on a free
// port named in the settings file. The spot pipeline, hamlib's dummy rig and a fake companion
// program for the bridge raise the events; the commands move the window's own controls.
#include "desktop/MainWindow.h"

#include "api/ApiJson.h"
#include "api/WsServer.h"
#include "desktop/records/ContactLog.h"
#include "desktop/records/SettingsFile.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "sources/DxClusterFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/ApiTestClient.h"
#include "support/CanonicalJson.h"
#include "support/FakeCompanion.h"
#include "support/LoopbackPorts.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Model 1 is hamlib's dummy rig, which answers like a radio without any hardware. It needs no
// serial line, so the port is only a harmless placeholder that opens nothing real.
RigConfig dummyRig()
{
    RigConfig config;
    config.rigModel = 1;
    config.port = QStringLiteral("/dev/null");
    return config;
}

// The defaults matter to the tests that use them: the mode is CW unless given. The frequency's
// fraction is dropped in the key the API uses, so K1AAA on US-0001 at 7032.5 kHz is found as
// "K1AAA|US-0001|7032".
StationSpot spot(int source, const QString &callsign, const QString &reference, double khz,
                 const QString &mode = QStringLiteral("CW"))
{
    StationSpot s;
    s.source = source;
    s.callsign = callsign;
    s.reference = reference;
    s.freqKhz = khz;
    s.mode = mode;
    // Half a minute old is well inside the age limit of 30 minutes the tests start with, and even
    // inside the smallest limit of one minute. Tests that need a definite row order or an old spot
    // overwrite this time.
    s.spotTime = QDateTime::currentDateTimeUtc().addSecs(-30);
    return s;
}

// A message without "data" gives an empty object, so a comparison on it fails in the test instead
// of crashing.
QJsonObject dataOf(const QJsonObject &message)
{
    return message.value(QLatin1String("data")).toObject();
}

// Searching direct children only keeps timers that belong to deeper objects out of the result. The
// callers use the pointer without a null check, so they depend on the fetcher owning its poll
// timer directly.
QTimer *pollTimerOf(SpotFetcher *fetcher)
{
    return fetcher->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// A file that cannot be opened reads as empty, so a later check that it contains a key fails as it
// should.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file and broken JSON both end as an empty object: fromJson then gives a null document,
// whose object() is empty. A value read from it is 0 or an empty string, which the comparisons
// catch.
QJsonObject readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Set once by initTestCase() and used by the handler below without a null check, so the handler
// must only be installed together with this assignment.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform prints a remark about size hints for windows it shows, which would bury
// the test output. Only texts naming that call are swallowed; all other messages go on to the
// handler that was there before, so Qt Test still reports warnings.
void dropSizeHintRemarks(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    g_previousHandler(type, context, text);
}

} // namespace

// Each test works on a window, a home directory and a client of its own. Qt Test calls
// initTestCase() once, then init() and cleanup() around every test slot, so no test depends on
// what an earlier one left behind. The tests drive the window from two sides, through the client's
// commands and through inside(), and check that both show the same state.
class TestMainWindowApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupListensAndSaysSo();
    void portTakenIsSaid();
    void disabledApiDoesNotListen();
    void greetsWithTheWindowsState();
    void spotBatchesReachClients();
    void spotsGetFollowsTheFilter();
    void radioEventsAndCommandsWithTheDummyRig();
    void closingTheWindowSaysTheRadioIsGone();
    void bridgeTakesTheRoutedCommands();
    void pollFinishingAfterTheBridgeLinksIsDropped();
    void configCommands();
    void filterCommands();
    void filterHidingTheSelectedSpotLeavesTheRadio();
    void windowControlsRaiseNoEvent();
    void marksAndTheContactLog();
    void restartMovesTheServer();
    void refreshFetchesTheTickedFeeds();
    void windowMarksAreAnnounced();

private:
    bool connectDummyRig();
    // Starts the fake companion and links the window's bridge to it; true once the client
    // has heard "ks.connected".
    bool linkBridge();
    void emitSpots(const QList<StationSpot> &spots);

    // Holds the settings, marks and contact logs of one test. It has to outlive the window, which
    // works with files in it; its destructor deletes the directory.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
    // Stays null in disabledApiDoesNotListen, where there is no server to connect to; the other
    // tests get it already connected. It keeps the messages it receives until clearMessages(), so
    // the counts given to waitForEvent() are totals and not new arrivals.
    std::unique_ptr<ApiTestClient> client;
    // Made only by linkBridge(), so it is null in tests that never link the bridge.
    std::unique_ptr<FakeCompanion> companion;
    quint16 apiPort = 0;
};

// Both steps hold for the whole run. With the network diverted, the feeds' first fetches fail, and
// init() relies on those failures to know when a new window has settled.
void TestMainWindowApi::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(dropSizeHintRemarks);
    QVERIFY(sendNetworkNowhere());
}

// The order is fixed: HOME has to point to the temporary directory before the settings are
// written, and the settings have to exist before the window is built, because it reads its port
// and callsign while starting.
void TestMainWindowApi::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", home->path().toLocal8Bit());
    apiPort = freeLoopbackPort();
    // Qt Test already knows the coming test's name while init() runs, which lets this one function
    // prepare the single test that needs the API switched off in the settings.
    const QString name = QTest::currentTestFunction();
    QJsonObject settings{{QStringLiteral("wsPort"), int(apiPort)},
                         {QStringLiteral("callsign"), QStringLiteral("N0CALL")}};
    if (name == QLatin1String("disabledApiDoesNotListen"))
        settings.insert(QStringLiteral("wsEnabled"), false);
    QVERIFY(writeSettingsFile(settings));

    window = std::make_unique<MainWindow>();
    window->show();
    // Waiting before the client connects keeps the message counts exact. A failed fetch delivers
    // an empty batch, and that is announced as "spots.updated"; arriving later, it would add to
    // the two messages greetsWithTheWindowsState() expects.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    // The failures leave text in the status bar. Clearing it lets a test that later finds a
    // message there, or none, know it was caused by its own steps.
    window->statusBar()->clearMessage();
    if (name != QLatin1String("disabledApiDoesNotListen")) {
        client = std::make_unique<ApiTestClient>();
        QVERIFY(client->open(apiPort));
    }
}

// Teardown runs from the user to the used: the client leaves first, then the window goes while the
// companion and the home directory still exist, and the directory is removed last. A test that has
// already destroyed the window, or never made a companion, is fine, since reset() on an empty
// pointer does nothing.
void TestMainWindowApi::cleanup()
{
    client.reset();
    window.reset();
    companion.reset();
    home.reset();
}

// Writes the configuration through the reference inside() hands out, then connects as the window
// does. The connection is made in the background, so the event loop runs for up to ten seconds;
// false means it never came up.
bool TestMainWindowApi::connectDummyRig()
{
    inside(window).rigConfig() = dummyRig();
    window->connectRadio();
    return QTest::qWaitFor([this] { return window->isRadioConnected(); }, 10000);
}

bool TestMainWindowApi::linkBridge()
{
    // The companion has to be listening before the bridge is pointed at it, because its port is
    // only known then.
    companion = std::make_unique<FakeCompanion>();
    if (!companion->listen())
        return false;
    inside(window).enableBridgeTo(companion->port());
    return client->waitForEvent(QStringLiteral("ks.connected"));
}

// Emits the fetcher's signal from outside, so the spots take the same path into the window as a
// finished fetch. The window has merged them when this returns, which is why tests read
// totalSpotCount() right afterwards. The source comes from the spots themselves, not from the
// fetcher that carries them.
void TestMainWindowApi::emitSpots(const QList<StationSpot> &spots)
{
    emit window->findChild<PotaSpotFetcher *>()->spotsReady(spots);
}

void TestMainWindowApi::startupListensAndSaysSo()
{
    // A second window beside the first, on a port of its own: the message is there before
    // the first fetches cover it.
    const quint16 port = freeLoopbackPort();
    QJsonObject settings = readFile(window->settingsFilePath());
    settings.insert(QStringLiteral("wsPort"), int(port));
    settings.insert(QStringLiteral("wsHost"), QStringLiteral("not-an-address"));
    QFile file(window->settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    // Closing writes out what is still buffered; the second window reads this file as soon as it
    // is constructed.
    file.close();

    // No event loop runs between the constructor and the comparison, so the server must already be
    // listening, and the message set, when the constructor returns.
    MainWindow second;
    QCOMPARE(second.statusBar()->currentMessage(),
             QStringLiteral("WebSocket API listening on 127.0.0.1:%1").arg(port));
    ApiTestClient other;
    QVERIFY(other.open(port));
    QCOMPARE(dataOf(other.events(QStringLiteral("hello")).first()).value(QLatin1String("port")).toInt(),
             int(port));
}

void TestMainWindowApi::portTakenIsSaid()
{
    // The same settings again: the first window holds the port.
    MainWindow second;
    QCOMPARE(second.statusBar()->currentMessage(),
             QStringLiteral("WebSocket API: failed to listen on port %1").arg(apiPort));
    // The server object exists even after a failed start; port 0 is how it shows that it listens
    // nowhere.
    QCOMPARE(inside(second).wsServer()->port(), quint16(0));
    // The first window's server is untouched.
    QCOMPARE(client->command(QStringLiteral("version.get")).value(QLatin1String("ok")), QJsonValue(true));
}

// Switching the API off leaves the window with a server object that does not listen, so code that
// asks for it need not handle null. The refused connection proves the port is really closed, not
// just reported as such.
void TestMainWindowApi::disabledApiDoesNotListen()
{
    QVERIFY(inside(window).wsServer());
    QVERIFY(!inside(window).wsServer()->isListening());
    ApiTestClient refused;
    QVERIFY(!refused.open(apiPort));
}

// A new client is greeted without asking: first "hello", then the status. The expected texts list
// their keys alphabetically, the order in which QJsonObject keeps them, and "ws_clients" is 1
// because the client being greeted is already counted.
void TestMainWindowApi::greetsWithTheWindowsState()
{
    const QString hello =
        QStringLiteral(R"({"app":"Varnel","port":%1,"version":"0.2.3-BETA"})").arg(apiPort);
    const QString status = QStringLiteral(
        R"({"callsign":"N0CALL","radio_connected":false,"radio_freq_khz":0,"radio_mode":"","total_spots":0,"visible_spots":0,"ws_clients":1,"ws_port":%1})")
                               .arg(apiPort);
    const QList<QJsonObject> messages = client->messages();
    // Exactly two: anything else sent on connecting, or a late batch from the first fetches, would
    // fail here.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(canonical(dataOf(messages.at(0))), hello);
    QCOMPARE(canonical(dataOf(messages.at(1))), status);
    const QJsonObject version = dataOf(client->command(QStringLiteral("version.get")));
    QCOMPARE(version.value(QLatin1String("build_time")).toInteger(), qint64(1776702779));
}

void TestMainWindowApi::spotBatchesReachClients()
{
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5)});
    QVERIFY(client->waitForEvent(QStringLiteral("spots.updated")));
    const QJsonObject first = dataOf(client->lastEvent(QStringLiteral("spots.updated")));
    QCOMPARE(first.value(QLatin1String("count")).toInt(), window->visibleSpotCount());
    QCOMPARE(first.value(QLatin1String("spots")).toArray().size(), window->visibleSpotCount());

    // A failed feed's empty batch still announces the table.
    emitSpots({});
    QVERIFY(client->waitForEvent(QStringLiteral("spots.updated"), 2));

    // One event per DX spot, each with the whole visible list.
    auto *dx = window->findChild<PotaSpotFetcher *>();
    // Three signals in one turn give three events, bringing the total from 2 to 5. They carry DX
    // spots but come from the POTA fetcher, so this is the path without merging; the cluster below
    // takes the other one.
    for (int i = 0; i < 3; ++i)
        emit dx->spotsReady({spot(SpotSource::DX, QStringLiteral("JA%1XYZ").arg(i), QString(), 14020 + i)});
    QVERIFY(client->waitForEvent(QStringLiteral("spots.updated"), 5));
    const QJsonObject last = dataOf(client->lastEvent(QStringLiteral("spots.updated")));
    // The client sends this after the last event arrived, and nothing changes the table in
    // between, so command and event must agree in full.
    const QJsonObject listed = dataOf(client->command(QStringLiteral("spots.get")));
    QCOMPARE(canonical(listed), canonical(last));

    // A cluster's spots of one turn are one merge and one event; the list, joined from the
    // texts kept with the rows, reads as the one written afresh.
    DxClusterFetcher cluster;
    connect(&cluster, &DxClusterFetcher::spotsReady, window.get(), &MainWindow::onSpotsReady);
    for (int i = 0; i < 4; ++i)
        emit cluster.spotsReady({spot(SpotSource::DX, QStringLiteral("VK%1XYZ").arg(i), QString(), 7010 + i)});
    QVERIFY(client->waitForEvent(QStringLiteral("spots.updated"), 6));
    const QJsonObject afterBurst = dataOf(client->command(QStringLiteral("spots.get")));
    // Checked after a command's reply, so a surplus event would already have arrived. The sum is 1
    // for the first spot, 1 for the empty batch, 3 for the single spots and 1 for the four cluster
    // spots: 6.
    QCOMPARE(client->events(QStringLiteral("spots.updated")).size(), 6);
    QCOMPARE(canonical(afterBurst), canonical(dataOf(client->lastEvent(QStringLiteral("spots.updated")))));
    QCOMPARE(afterBurst.value(QLatin1String("count")).toInt(), window->visibleSpotCount());
    const QByteArray fresh = ApiJson::spotListJson(window->visibleSpots());
    QCOMPARE(canonical(QJsonDocument::fromJson(fresh).object()), canonical(afterBurst));
}

void TestMainWindowApi::spotsGetFollowsTheFilter()
{
    // The newest row comes first in the model: the POTA spot.
    StationSpot newer = spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5);
    newer.spotTime = QDateTime::currentDateTimeUtc().addSecs(-10);
    StationSpot older = spot(SpotSource::DX, QStringLiteral("JA1XYZ"), QString(), 14025.7);
    older.spotTime = QDateTime::currentDateTimeUtc().addSecs(-60);
    emitSpots({newer});
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({older});
    QCOMPARE(window->totalSpotCount(), 2);
    // Hide POTA through the proxy, as its source button does. The hidden row comes first in
    // the model, so a list of model rows instead of the rows shown would carry it.
    QCOMPARE(inside(window).stationModel()->spotAt(0).callsign, QStringLiteral("K1AAA"));
    // The second switch is POTA, the only one turned off. This goes straight to the proxy and
    // leaves the source button as it was, so just the rows shown change, not the feeds.
    inside(window).spotProxy()->setSourceFilter(true, false, true, true, true, true, true);
    QCOMPARE(window->visibleSpotCount(), 1);

    const QJsonObject visible = dataOf(client->command(QStringLiteral("spots.get")));
    QCOMPARE(visible.value(QLatin1String("count")).toInt(), 1);
    QCOMPARE(visible.value(QLatin1String("spots")).toArray().size(), 1);
    // A DX spot has no reference, so its key keeps an empty middle part between the two bars;
    // 14025.7 kHz is cut to 14025, not rounded up to 14026.
    QCOMPARE(visible.value(QLatin1String("spots")).toArray().at(0).toObject().value(QLatin1String("key")).toString(),
             QStringLiteral("JA1XYZ||14025"));
    const QJsonObject all = dataOf(client->command(QStringLiteral("spots.get_all")));
    QCOMPARE(all.value(QLatin1String("count")).toInt(), 2);
    QStringList keys;
    for (const QJsonValue &v : all.value(QLatin1String("spots")).toArray())
        keys.append(v.toObject().value(QLatin1String("key")).toString());
    // Sorting takes the row order out of the comparison; this part is about which spots are
    // listed.
    keys.sort();
    QCOMPARE(keys, QStringList({QStringLiteral("JA1XYZ||14025"), QStringLiteral("K1AAA|US-0001|7032")}));

    const QJsonObject status = dataOf(client->command(QStringLiteral("status.get")));
    QCOMPARE(status.value(QLatin1String("visible_spots")).toInt(), 1);
    QCOMPARE(status.value(QLatin1String("total_spots")).toInt(), 2);

    // The event after the next batch lists the rows shown as well.
    client->clearMessages();
    emit window->findChild<PotaSpotFetcher *>()->spotsReady(
        {spot(SpotSource::DX, QStringLiteral("JA2XYZ"), QString(), 14030.2)});
    QVERIFY(client->waitForEvent(QStringLiteral("spots.updated")));
    QCOMPARE(window->totalSpotCount(), 3);
    const QJsonObject updated = dataOf(client->lastEvent(QStringLiteral("spots.updated")));
    // Three spots are in the table now, but the POTA one stays hidden, so the event counts JA1XYZ
    // and JA2XYZ only.
    QCOMPARE(updated.value(QLatin1String("count")).toInt(), 2);
    QStringList shown;
    for (const QJsonValue &v : updated.value(QLatin1String("spots")).toArray())
        shown.append(v.toObject().value(QLatin1String("key")).toString());
    shown.sort();
    QCOMPARE(shown, QStringList({QStringLiteral("JA1XYZ||14025"), QStringLiteral("JA2XYZ||14030")}));
}

void TestMainWindowApi::radioEventsAndCommandsWithTheDummyRig()
{
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5)});
    // No radio yet.
    QCOMPARE(client->command(QStringLiteral("spot.tune"), {{QStringLiteral("key"), QStringLiteral("K1AAA|US-0001|7032")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("spot not found or radio not connected"));
    QCOMPARE(client->command(QStringLiteral("radio.mode.set"), {{QStringLiteral("mode"), QStringLiteral("CW")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("radio not connected"));

    QVERIFY(connectDummyRig());
    QVERIFY(client->waitForEvent(QStringLiteral("radio.connected")));
    // The last values known before the connection: none.
    QCOMPARE(canonical(dataOf(client->lastEvent(QStringLiteral("radio.connected")))),
             QStringLiteral("{\"freq_khz\":0,\"mode\":\"\"}"));
    // Every poll reports, about twice a second; the dummy rig starts at 145 MHz FM.
    QVERIFY(client->waitForEvent(QStringLiteral("radio.frequency"), 2));
    QCOMPARE(dataOf(client->lastEvent(QStringLiteral("radio.frequency"))).value(QLatin1String("freq_khz")).toDouble(),
             145000.0);

    // Keys are matched exactly: the same key in lower case finds no row. The error text is the one
    // given without a radio, so it alone does not tell the two causes apart.
    QCOMPARE(client->command(QStringLiteral("spot.tune"), {{QStringLiteral("key"), QStringLiteral("k1aaa|US-0001|7032")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("spot not found or radio not connected"));
    QCOMPARE(client->command(QStringLiteral("spot.tune"), {{QStringLiteral("key"), QStringLiteral("K1AAA|US-0001|7032")}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    // The reply to "spot.tune" does not prove that the radio moved. The proof is a later poll
    // reporting the new frequency and mode, so the test waits until one does; polls from before
    // the tuning may still arrive first.
    QVERIFY(client->waitUntil([this] {
        const QJsonObject d = dataOf(client->lastEvent(QStringLiteral("radio.frequency")));
        return d.value(QLatin1String("freq_khz")).toDouble() == 7032.5
            && d.value(QLatin1String("mode")).toString() == QLatin1String("CW");
    }));

    const QJsonObject set = client->command(QStringLiteral("radio.frequency.set"), {{QStringLiteral("freq_khz"), 14061.25}});
    QCOMPARE(canonical(dataOf(set)), QStringLiteral("{\"freq_khz\":14061.25}"));
    QVERIFY(client->waitUntil([this] {
        // Comparing doubles exactly works here because 14061.25 has an exact binary form and is a
        // whole number of hertz, 14061250, so nothing is lost on the way to the rig and back.
        return dataOf(client->lastEvent(QStringLiteral("radio.frequency"))).value(QLatin1String("freq_khz")).toDouble()
            == 14061.25;
    }));
    // Never 0 Hz to the radio.
    QCOMPARE(client->command(QStringLiteral("radio.frequency.set"), {{QStringLiteral("freq_khz"), QStringLiteral("14000")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("freq_khz must be above 0"));
    // Nor under 1 Hz, nor a number that is infinite in Hz; the radio stays where it was.
    for (const double khz : {1e308, 0.0001}) {
        QCOMPARE(client->command(QStringLiteral("radio.frequency.set"), {{QStringLiteral("freq_khz"), khz}})
                     .value(QLatin1String("error")).toString(),
                 QStringLiteral("freq_khz out of range"));
    }
    // Two more polls are awaited because one may have been under way while the refused commands
    // were handled; the second began after them and would show a frequency they had changed.
    const int polls = int(client->events(QStringLiteral("radio.frequency")).size());
    QVERIFY(client->waitForEvent(QStringLiteral("radio.frequency"), polls + 2));
    const QJsonValue polled = dataOf(client->command(QStringLiteral("radio.get"))).value(QLatin1String("freq_khz"));
    QVERIFY(polled.isDouble());
    QCOMPARE(polled.toDouble(), 14061.25);

    // A mode change re-tunes where the radio is.
    QCOMPARE(client->command(QStringLiteral("radio.mode.set"), {{QStringLiteral("mode"), QStringLiteral("USB")}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QVERIFY(client->waitUntil([this] {
        const QJsonObject d = dataOf(client->lastEvent(QStringLiteral("radio.frequency")));
        return d.value(QLatin1String("mode")).toString() == QLatin1String("USB")
            && d.value(QLatin1String("freq_khz")).toDouble() == 14061.25;
    }));
    const QJsonObject radio = dataOf(client->command(QStringLiteral("radio.get")));
    QCOMPARE(radio.value(QLatin1String("connected")), QJsonValue(true));

    QCOMPARE(client->command(QStringLiteral("radio.disconnect")).value(QLatin1String("ok")), QJsonValue(true));
    QVERIFY(client->waitForEvent(QStringLiteral("radio.disconnected")));
    // The last values stay known.
    const QJsonObject status = dataOf(client->command(QStringLiteral("status.get")));
    QCOMPARE(status.value(QLatin1String("radio_connected")), QJsonValue(false));
    QCOMPARE(status.value(QLatin1String("radio_freq_khz")).toDouble(), 14061.25);
    QCOMPARE(status.value(QLatin1String("radio_mode")).toString(), QStringLiteral("USB"));

    // Connecting again: "radio.connected" carries them.
    QCOMPARE(client->command(QStringLiteral("radio.connect")).value(QLatin1String("ok")), QJsonValue(true));
    // The count is 2 because the first connection's event is still in the client's list and would
    // otherwise end the wait at once.
    QVERIFY(client->waitForEvent(QStringLiteral("radio.connected"), 2));
    QCOMPARE(canonical(dataOf(client->lastEvent(QStringLiteral("radio.connected")))),
             QStringLiteral("{\"freq_khz\":14061.25,\"mode\":\"USB\"}"));
}

void TestMainWindowApi::closingTheWindowSaysTheRadioIsGone()
{
    QVERIFY(connectDummyRig());
    QVERIFY(client->waitForEvent(QStringLiteral("radio.connected")));
    // Destroying the window is the closing under test. The client must still hear
    // "radio.disconnected", as its last event, before the server ends the connection with the
    // normal close code; so the window has to announce the radio while the server is still
    // running.
    window.reset();
    QVERIFY(client->waitForDisconnected());
    QCOMPARE(client->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(client->eventNames().last(), QStringLiteral("radio.disconnected"));
}

void TestMainWindowApi::bridgeTakesTheRoutedCommands()
{
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5)});
    QVERIFY(linkBridge());
    const QString linked = QStringLiteral("{\"host\":\"127.0.0.1\",\"port\":%1}").arg(companion->port());
    QCOMPARE(canonical(dataOf(client->lastEvent(QStringLiteral("ks.connected")))), linked);
    // Linking makes the bridge send something of its own. Waiting for it before clearing the list
    // keeps it from turning up among the commands compared below.
    QVERIFY(QTest::qWaitFor([this] { return !companion->messages().isEmpty(); }, 5000));
    companion->clearMessages();

    // Only the bridge: tuning a spot goes there, the commands that need hamlib refuse.
    QCOMPARE(client->command(QStringLiteral("spot.tune"), {{QStringLiteral("key"), QStringLiteral("K1AAA|US-0001|7032")}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QCOMPARE(client->command(QStringLiteral("radio.frequency.set"), {{QStringLiteral("freq_khz"), 7000}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("radio not connected"));
    QCOMPARE(client->command(QStringLiteral("radio.mode.set"), {{QStringLiteral("mode"), QStringLiteral("CW")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("radio not connected"));
    QVERIFY(QTest::qWaitFor([this] { return companion->commandNames().size() >= 1; }, 5000));
    // Comparing the whole list also shows that the two refused commands passed nothing on to the
    // companion.
    QCOMPARE(companion->commandNames(), QStringList({QStringLiteral("link.tune")}));
    companion->clearMessages();

    // Every setter the bridge takes, handed on as given (the companion does its own clamping).
    const std::pair<QString, QJsonObject> setters[] = {
        {QStringLiteral("radio.volume.set"), {{QStringLiteral("volume"), 150}}},
        {QStringLiteral("radio.power.set"), {{QStringLiteral("power"), 30}}},
        {QStringLiteral("radio.mute"), {{QStringLiteral("muted"), true}}},
        {QStringLiteral("radio.filter.set"), {{QStringLiteral("filter"), 7}}},
        {QStringLiteral("radio.keyspeed.set"), {{QStringLiteral("wpm"), 99}}},
        {QStringLiteral("radio.tune"), {}},
    };
    for (const auto &[cmd, data] : setters)
        QCOMPARE(client->command(cmd, data).value(QLatin1String("ok")), QJsonValue(true));
    QVERIFY(QTest::qWaitFor([&] { return companion->messages().size() >= int(std::size(setters)); }, 5000));
    const QList<QJsonObject> received = companion->messages();
    QCOMPARE(received.size(), int(std::size(setters)));
    // Pairing by index is enough because the commands are sent one after another, each waiting for
    // its reply, and the companion keeps them in order of arrival.
    for (int i = 0; i < received.size(); ++i) {
        QCOMPARE(received.at(i).value(QLatin1String("cmd")).toString(), setters[i].first);
        QCOMPARE(canonical(received.at(i).value(QLatin1String("data")).toObject()), canonical(setters[i].second));
    }

    // Here the frequency travels the other way: the companion reports it and the window passes it
    // to the API clients as the same event a hamlib poll raises.
    companion->sendRadioFrequency(21074, QStringLiteral("USB"));
    QVERIFY(client->waitForEvent(QStringLiteral("radio.frequency")));
    QCOMPARE(canonical(dataOf(client->lastEvent(QStringLiteral("radio.frequency")))),
             QStringLiteral("{\"freq_khz\":21074,\"mode\":\"USB\"}"));
    // A linked bridge is not a hamlib connection.
    QCOMPARE(dataOf(client->command(QStringLiteral("status.get"))).value(QLatin1String("radio_connected")),
             QJsonValue(false));

    companion->closeClients();
    QVERIFY(client->waitForEvent(QStringLiteral("ks.disconnected")));
}

void TestMainWindowApi::pollFinishingAfterTheBridgeLinksIsDropped()
{
    QVERIFY(connectDummyRig());
    // A poll has to have reported before the bridge links; this shows that the path from the rig
    // to the window works, so the silence checked later comes from the link and not from a poll
    // that never got through.
    QVERIFY(client->waitForEvent(QStringLiteral("radio.frequency")));
    QVERIFY(linkBridge());
    companion->sendRadioFrequency(21074, QStringLiteral("USB"));
    QVERIFY(client->waitUntil([this] {
        return dataOf(client->lastEvent(QStringLiteral("radio.frequency"))).value(QLatin1String("freq_khz")).toDouble()
            == 21074;
    }));
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("21.074 MHz"));

    // A poll of the dummy rig (145 MHz FM) that reports while the bridge is linked, as one
    // under way at the moment of the link does.
    int delivered = 0;
    // Queued into this thread and connected after the window's own handler, the counter runs after
    // it: Qt serves connections in the order they were made. Once the count is 1, the window has
    // therefore already seen the poll and either used or dropped it.
    const QMetaObject::Connection counting = connect(
        inside(window).hamlib(), &HamlibController::pollResult, this, [&delivered] { ++delivered; },
        Qt::QueuedConnection);
    // Removes the companion's 21074 event too, so that any frequency event found at the end must
    // come from the poll.
    client->clearMessages();
    QVERIFY(inside(window).queueRadioCall("requestPoll"));
    QTRY_COMPARE(delivered, 1);
    disconnect(counting);
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("21.074 MHz"));
    QCOMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("USB"));
    // Asking the server also works as a barrier: an event raised by the poll would have been sent
    // before this reply, so the empty list checked below is not just a matter of looking too
    // early.
    const QJsonObject radio = dataOf(client->command(QStringLiteral("radio.get")));
    QCOMPARE(radio.value(QLatin1String("freq_khz")).toDouble(), 21074.0);
    QCOMPARE(radio.value(QLatin1String("mode")).toString(), QStringLiteral("USB"));
    QVERIFY(client->events(QStringLiteral("radio.frequency")).isEmpty());
}

void TestMainWindowApi::configCommands()
{
    const QJsonObject config = dataOf(client->command(QStringLiteral("config.get")));
    const QString expected = QStringLiteral(
        R"({"callsign":"N0CALL","maxAgeMins":30,"refreshIntervalSecs":60,"sotaRef":"","wsEnabled":true,"wsHost":"127.0.0.1","wsPort":%1})")
                                 .arg(apiPort);
    QCOMPARE(canonical(config), expected);

    // One "config.set" and the two settings expected after it.
    struct Case {
        QJsonObject data;
        int maxAge;
        int interval;
    };
    // The cases run in order on one window, so each expected pair includes what earlier cases
    // left. 10 seconds is raised to the minimum of 60; an age of 0 becomes 1 and 1000 becomes 720.
    // The text "45" is not read as a number, so the age falls from 720 to 1 instead of staying.
    const Case cases[] = {
        {{{QStringLiteral("refreshIntervalSecs"), 10}}, 30, 60},
        {{{QStringLiteral("refreshIntervalSecs"), 100000}}, 30, 100000},
        // Beyond what the poll timer can count: the largest that fits.
        {{{QStringLiteral("refreshIntervalSecs"), 99999999}}, 30, 2147483},
        {{{QStringLiteral("maxAgeMins"), 0}}, 1, 2147483},
        {{{QStringLiteral("maxAgeMins"), 1000}}, 720, 2147483},
        {{{QStringLiteral("maxAgeMins"), QStringLiteral("45")}, {QStringLiteral("refreshIntervalSecs"), 120}}, 1, 120},
        // Only the two members above can change.
        {{{QStringLiteral("wsPort"), 4000}, {QStringLiteral("callsign"), QStringLiteral("X1X")},
          {QStringLiteral("wsHost"), QStringLiteral("0.0.0.0")}, {QStringLiteral("wsEnabled"), false}}, 1, 120},
        {{}, 1, 120},
    };
    int events = 0;
    for (const Case &c : cases) {
        QCOMPARE(client->command(QStringLiteral("config.set"), c.data).value(QLatin1String("ok")), QJsonValue(true));
        // Raised for every case, since even an empty change is announced with "config.changed".
        QVERIFY(client->waitForEvent(QStringLiteral("config.changed"), ++events));
        const QJsonObject changed = dataOf(client->lastEvent(QStringLiteral("config.changed")));
        QCOMPARE(changed.value(QLatin1String("maxAgeMins")).toInt(), c.maxAge);
        QCOMPARE(changed.value(QLatin1String("refreshIntervalSecs")).toInt(), c.interval);
        QCOMPARE(inside(window).maxAgeMins(), c.maxAge);
        QCOMPARE(inside(window).refreshIntervalSecs(), c.interval);
        // The ticked feeds poll at the new interval.
        QTimer *potaPoll = pollTimerOf(inside(window).potaFetcher());
        QVERIFY(potaPoll->isActive());
        // Widened to 64 bits before multiplying, so the test's own arithmetic cannot overflow and
        // agree with a wrong interval by accident.
        QCOMPARE(qint64(potaPoll->interval()), qint64(c.interval) * 1000);
        QCOMPARE(inside(window).wsPort(), int(apiPort));
        QCOMPARE(inside(window).myCallsign(), QStringLiteral("N0CALL"));
        QCOMPARE(inside(window).wsHost(), QStringLiteral("127.0.0.1"));
        QVERIFY(inside(window).wsEnabled());
        // Saved before the reply.
        QCOMPARE(readFile(window->settingsFilePath()).value(QLatin1String("maxAgeMins")).toInt(), c.maxAge);
    }
    // The proxy took the age limit: a spot five minutes old is hidden now.
    StationSpot older = spot(SpotSource::POTA, QStringLiteral("K2BBB"), QStringLiteral("US-0002"), 7040);
    // 300 seconds is beyond the limit of one minute the last cases left, so the spot is stored but
    // not shown: 1 in total, 0 visible.
    older.spotTime = QDateTime::currentDateTimeUtc().addSecs(-300);
    emitSpots({older});
    QCOMPARE(window->totalSpotCount(), 1);
    QCOMPARE(window->visibleSpotCount(), 0);
    // The filter object shows the same age limit, and no filter event was sent.
    QCOMPARE(dataOf(client->command(QStringLiteral("filter.get"))).value(QLatin1String("max_age_mins")).toInt(), 1);
    QVERIFY(client->events(QStringLiteral("filter.changed")).isEmpty());
    // The API still listens where it did.
    QCOMPARE(inside(window).wsServer()->port(), apiPort);
}

void TestMainWindowApi::filterCommands()
{
    const QJsonObject initial = dataOf(client->command(QStringLiteral("filter.get")));
    // A member added to or removed from the filter object has to be counted here as well.
    QCOMPARE(initial.size(), 14);
    QCOMPARE(initial.value(QLatin1String("status_mode")).toInt(),
             inside(window).statusCombo()->currentData().toInt());

    // Deliberately mixed: source, mode and band switches, a status, an age above the limit and a
    // search text, all in one command and announced by one event. The age is limited to 720 just
    // as in "config.set".
    QJsonObject change{{QStringLiteral("dx"), true},
                       {QStringLiteral("sota"), false},
                       {QStringLiteral("mode_cw"), false},
                       {QStringLiteral("status_mode"), 2},
                       {QStringLiteral("max_age_mins"), 1000},
                       {QStringLiteral("search"), QStringLiteral("K1")},
                       {QStringLiteral("band_20m"), false}};
    QCOMPARE(client->command(QStringLiteral("filter.set"), change).value(QLatin1String("ok")), QJsonValue(true));
    QVERIFY(client->waitForEvent(QStringLiteral("filter.changed")));
    QVERIFY(inside(window).dxButton()->isChecked());
    QVERIFY(!inside(window).sotaButton()->isChecked());
    // The feeds follow the buttons, as after a click.
    QVERIFY(!pollTimerOf(inside(window).sotaFetcher())->isActive());
    QVERIFY(pollTimerOf(inside(window).potaFetcher())->isActive());
    QVERIFY(!inside(window).cwButton()->isChecked());
    QCOMPARE(inside(window).statusCombo()->currentText(), QStringLiteral("Contacted"));
    QCOMPARE(inside(window).maxAgeMins(), 720);
    QCOMPARE(inside(window).searchEdit()->text(), QStringLiteral("K1"));

    const QJsonObject changed = dataOf(client->lastEvent(QStringLiteral("filter.changed")));
    // The search text is applied to the window's field but is not part of the filter object,
    // neither in the event nor in the reply to "filter.get".
    QVERIFY(!changed.contains(QLatin1String("search")));
    QCOMPARE(changed.value(QLatin1String("dx")), QJsonValue(true));
    QCOMPARE(changed.value(QLatin1String("sota")), QJsonValue(false));
    QCOMPARE(changed.value(QLatin1String("mode_cw")), QJsonValue(false));
    QCOMPARE(changed.value(QLatin1String("status_mode")).toInt(), 2);
    QCOMPARE(changed.value(QLatin1String("max_age_mins")).toInt(), 720);
    QCOMPARE(canonical(changed), canonical(dataOf(client->command(QStringLiteral("filter.get")))));
    QCOMPARE(readFile(window->settingsFilePath()).value(QLatin1String("maxAgeMins")).toInt(), 720);

    // A status value no item carries changes nothing; a search that is no text clears it.
    client->command(QStringLiteral("filter.set"),
                    {{QStringLiteral("status_mode"), 0}, {QStringLiteral("search"), 5}});
    QVERIFY(client->waitForEvent(QStringLiteral("filter.changed"), 2));
    QCOMPARE(inside(window).statusCombo()->currentText(), QStringLiteral("Contacted"));
    QCOMPARE(inside(window).searchEdit()->text(), QString());
    // An empty change is announced all the same.
    client->command(QStringLiteral("filter.set"));
    QVERIFY(client->waitForEvent(QStringLiteral("filter.changed"), 3));
    // The age limit is also a setting and was saved by the first change, yet a change made through
    // "filter.set" is announced as a filter event only. configCommands() checks the same
    // separation from the other side.
    QVERIFY(client->events(QStringLiteral("config.changed")).isEmpty());
}

// The filter moves the selection to the spot left in view; that spot is shown, but only the
// operator or "spot.tune" tunes it.
void TestMainWindowApi::filterHidingTheSelectedSpotLeavesTheRadio()
{
    // Asks the rig itself instead of waiting for a poll. The blocking queued call runs in the
    // controller's thread behind whatever was queued there earlier, so a tuning already requested
    // is finished before the answer comes. It would deadlock if the controller lived in the test's
    // own thread.
    const auto radioKhz = [this] {
        double khz = 0;
        QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                  Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz));
        return khz;
    };
    QVERIFY(connectDummyRig());
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1ABC"), QStringLiteral("US-0001"), 21025.5,
                    QStringLiteral("SSB")),
               spot(SpotSource::POTA, QStringLiteral("OH2BH"), QStringLiteral("OH-0001"), 18080.0)});
    const QString selected = QStringLiteral("K1ABC|US-0001|21025");
    QTableView *table = inside(window).spotTable();
    // The row is searched by callsign because the proxy's sorting decides where each spot ends up.
    for (int row = 0; row < inside(window).spotProxy()->rowCount(); ++row) {
        const QModelIndex index = inside(window).spotProxy()->index(row, 0);
        if (index.siblingAtColumn(StationModel::ColCallsign).data().toString() == QLatin1String("K1ABC"))
            table->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QCOMPARE(inside(window).selectedKey(), selected);
    // Selecting a row in the table, as the operator does, tunes the radio. That is the contrast to
    // the selection moved by the filter below, and it gives a known frequency the radio must keep.
    QCOMPARE(radioKhz(), 21025.5);
    // Tuning leaves a message in the status bar; it is cleared so that the empty bar checked later
    // means no second tuning was announced.
    window->statusBar()->clearMessage();

    // The search ignores case: "oh2" keeps OH2BH and hides the selected K1ABC, which forces the
    // selection to move to the one row left.
    QCOMPARE(client->command(QStringLiteral("filter.set"), {{QStringLiteral("search"), QStringLiteral("oh2")}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QVERIFY(client->waitForEvent(QStringLiteral("filter.changed")));
    QCOMPARE(inside(window).spotProxy()->rowCount(), 1);
    QCOMPARE(inside(window).selectedKey(), QStringLiteral("OH2BH|OH-0001|18080"));
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("OH2BH"));
    // The selection and the detail panel have moved to OH2BH at 18080 kHz, but the rig still
    // stands at 21025.5.
    QCOMPARE(radioKhz(), 21025.5);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());

    QCOMPARE(client->command(QStringLiteral("spot.tune"), {{QStringLiteral("key"), QStringLiteral("OH2BH|OH-0001|18080")}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QCOMPARE(radioKhz(), 18080.0);
}

// "filter.changed" and "config.changed" answer commands from clients. The same changes made by
// hand in the window stay silent, even though they use the very controls the commands move.
void TestMainWindowApi::windowControlsRaiseNoEvent()
{
    inside(window).dxButton()->click();
    inside(window).statusCombo()->setCurrentIndex(1);
    inside(window).searchEdit()->setText(QStringLiteral("W1"));
    // Everything sent before the reply has arrived with it.
    client->command(QStringLiteral("version.get"));
    QVERIFY(client->events(QStringLiteral("filter.changed")).isEmpty());
    QVERIFY(client->events(QStringLiteral("config.changed")).isEmpty());
}

void TestMainWindowApi::marksAndTheContactLog()
{
    const QString key = QStringLiteral("K1AAA|US-0001|7032");
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5)});

    QCOMPARE(client->command(QStringLiteral("spot.status.set"), {{QStringLiteral("key"), key}, {QStringLiteral("status"), 1}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QVERIFY(client->waitForEvent(QStringLiteral("spot.status.changed")));
    const QString heard = QStringLiteral("{\"key\":\"%1\",\"status\":1}").arg(key);
    QCOMPARE(canonical(dataOf(client->lastEvent(QStringLiteral("spot.status.changed")))), heard);
    const QJsonObject listed = dataOf(client->command(QStringLiteral("spots.get_all")));
    QCOMPARE(listed.value(QLatin1String("spots")).toArray().at(0).toObject().value(QLatin1String("status_str")).toString(),
             QStringLiteral("Heard"));
    // The mark must be on disk by the time it is announced, not only in the table.
    QVERIFY(readBytes(window->contactStatusFilePath()).contains(key.toUtf8()));

    // A key no row has is stored and announced all the same; a bad status changes nothing.
    QCOMPARE(client->command(QStringLiteral("spot.status.set"),
                             {{QStringLiteral("key"), QStringLiteral("N0NE||14000")}, {QStringLiteral("status"), 3}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    QVERIFY(client->waitForEvent(QStringLiteral("spot.status.changed"), 2));
    QVERIFY(readBytes(window->contactStatusFilePath()).contains("N0NE||14000"));
    QCOMPARE(client->command(QStringLiteral("spot.status.set"), {{QStringLiteral("key"), key}, {QStringLiteral("status"), 4}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("status must be 0-3"));

    // Each log writes one record and marks nothing.
    const QString logPath = ContactLog::filePath(SpotSource::POTA, inside(window).stationModel()->currentUtc().date());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(client->command(QStringLiteral("spot.log"), {{QStringLiteral("key"), key}}).value(QLatin1String("ok")),
                 QJsonValue(true));
    }
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // One record ends in one newline, so two logs of the same spot give two: repeated contacts are
    // neither merged nor overwritten.
    QCOMPARE(log.readAll().count('\n'), 2);
    log.close();
    // The two events are those of the status commands above; logging a contact adds none.
    QCOMPARE(client->events(QStringLiteral("spot.status.changed")).size(), 2);
    QCOMPARE(client->command(QStringLiteral("spot.log"), {{QStringLiteral("key"), QStringLiteral("k1aaa|US-0001|7032")}})
                 .value(QLatin1String("error")).toString(),
             QStringLiteral("spot not found"));

    // A log that cannot be written is an error, not a success.
    QVERIFY(QFile::remove(logPath));
    // A directory with the log's name takes its place, so opening the log for writing fails
    // whatever rights the user running the test has.
    QVERIFY(QDir().mkpath(logPath));
    const QJsonObject failed = client->command(QStringLiteral("spot.log"), {{QStringLiteral("key"), key}});
    QCOMPARE(failed.value(QLatin1String("ok")), QJsonValue(false));
    QVERIFY2(failed.value(QLatin1String("error")).toString().startsWith(QLatin1String("Could not write contact log ")),
             qPrintable(failed.value(QLatin1String("error")).toString()));
}

void TestMainWindowApi::windowMarksAreAnnounced()
{
    const QString key = QStringLiteral("K1AAA|US-0001|7032");
    // The same station on another programme: the window's mark covers both rows.
    emitSpots({spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 7032.5),
               spot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0002"), 7032.6)});
    // Remains -1 if no row has the key, which the check after the loop catches before the row is
    // used.
    int row = -1;
    for (int r = 0; r < inside(window).spotProxy()->rowCount(); ++r) {
        // The loop counts rows as shown, while spotAt() takes rows of the model underneath;
        // sorting or filtering makes them differ, so each row is mapped first.
        const QModelIndex source =
            inside(window).spotProxy()->mapToSource(inside(window).spotProxy()->index(r, 0));
        if (inside(window).stationModel()->spotAt(source.row()).key() == key)
            row = r;
    }
    QVERIFY(row >= 0);
    inside(window).spotTable()->selectionModel()->setCurrentIndex(
        inside(window).spotProxy()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->onMarkHeard();
    client->command(QStringLiteral("version.get"));
    const QList<QJsonObject> changes = client->events(QStringLiteral("spot.status.changed"));
    // Marking covers both rows of the station, but clients get a single event with the key of the
    // selected row. A client that also wants the second row's state has to read the list again.
    QCOMPARE(changes.size(), 1);
    const QString heard = QStringLiteral("{\"key\":\"%1\",\"status\":1}").arg(key);
    QCOMPARE(canonical(dataOf(changes.first())), heard);
}

void TestMainWindowApi::restartMovesTheServer()
{
    // What OK in Preferences does when the API settings changed.
    const quint16 moved = freeLoopbackPort();
    // Assigning through the reference changes only the setting; the server stays on its old port
    // until restartApiServer() is called.
    inside(window).wsPort() = moved;
    inside(window).restartApiServer();
    QVERIFY(client->waitForDisconnected());
    QCOMPARE(client->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("WebSocket API listening on 127.0.0.1:%1").arg(moved));
    ApiTestClient again;
    QVERIFY(again.open(moved));
    // The old port must be given up as well, otherwise two servers would be answering.
    QVERIFY(!ApiTestClient().open(apiPort));

    // The message from the first restart is removed, because the next check expects that a restart
    // with the API switched off says nothing at all.
    window->statusBar()->clearMessage();
    inside(window).wsEnabled() = false;
    inside(window).restartApiServer();
    QVERIFY(again.waitForDisconnected());
    QVERIFY(!inside(window).wsServer()->isListening());
    QCOMPARE(window->statusBar()->currentMessage(), QString());
}

void TestMainWindowApi::refreshFetchesTheTickedFeeds()
{
    // The WWFF button starts out ticked, so one click turns it off; the check after it guards
    // against that default changing and turning the test around.
    inside(window).wwffButton()->click();
    QVERIFY(!inside(window).wwffButton()->isChecked());
    QSignalSpy pota(inside(window).potaFetcher(), &SpotFetcher::fetchStarted);
    QSignalSpy wwff(inside(window).wwffFetcher(), &SpotFetcher::fetchStarted);
    QCOMPARE(client->command(QStringLiteral("refresh")).value(QLatin1String("ok")), QJsonValue(true));
    // At once, inside the command.
    QCOMPARE(pota.size(), 1);
    QCOMPARE(wwff.size(), 0);
}

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The moc file is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestMainWindowApi)
#include "tst_mainwindowapi.moc"
