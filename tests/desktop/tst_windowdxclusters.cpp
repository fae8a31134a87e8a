// The window's DX clusters against fake clusters on 127.0.0.1: one client per configured
// cluster, the DX button connecting and disconnecting them all, the toolbar's overall link
// state and each status-bar message, the callsign warning, spots reaching the table, and a
// rebuild closing every old link before the new clients exist.
#include "desktop/MainWindow.h"

#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "sources/DxClusterFetcher.h"
#include "support/FakeCluster.h"
#include "support/MainWindowTestAccess.h"
#include "support/TestData.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Scripts one connection as the fake expects it. With banner true the fake answers the login with
// a welcome line and then waits for SET/DX. With banner false the script ends after the login
// line, so the client stays in LoggingIn until the test sends some text itself.
FakeCluster::Session loginSession(const QByteArray &login, bool banner)
{
    FakeCluster::Session session{{FakeCluster::Step::Expect, login + "\r\n"}};
    if (banner) {
        session.append({FakeCluster::Step::Send, "Welcome to the test cluster\r\n"});
        session.append({FakeCluster::Step::Expect, "SET/DX\r\n"});
    }
    return session;
}

} // namespace

class TestWindowDxClusters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twoClustersAndTheOverallLinkState();
    void tickingAgainLeavesLoggedInClusterAlone();
    void emptyCallsignWarnsAndStillConnects();
    void rebuildClosesOldLinksFirst();
    void senderWithoutHostNamesNone();
    void noClusterNoClient();

private:
    // Two fake clusters, the window configured for both with the programme feeds off.
    void startWithClusters(const QString &callsign, bool secondBanner);
    QStringList texts() const;
    void clickDx() { QTest::mouseClick(inside(window).dxButton(), Qt::LeftButton); }

    // Declared so that members destroyed in reverse order go spy first and directory last, the
    // same order cleanup() uses.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<FakeCluster> first;
    std::unique_ptr<FakeCluster> second;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> messages;
};

void TestWindowDxClusters::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // HOME has to change before the settings file is written and the window is built, so that
    // paths taken from it fall inside the temporary directory.
    qputenv("HOME", home->path().toLocal8Bit());
}

void TestWindowDxClusters::cleanup()
{
    // The spy watches the window's status bar, so it goes before the window. The window goes
    // before the fakes, so its clients are gone when the listening ends, and the directory goes
    // last. A test that stopped early may leave some pointers null, for which reset() does
    // nothing.
    messages.reset();
    window.reset();
    first.reset();
    second.reset();
    home.reset();
}

void TestWindowDxClusters::startWithClusters(const QString &callsign, bool secondBanner)
{
    // With no callsign configured the client logs in as GUEST, so the script has to expect that
    // name.
    const QByteArray login = callsign.isEmpty() ? QByteArray("GUEST") : callsign.toUtf8();
    first = std::make_unique<FakeCluster>();
    second = std::make_unique<FakeCluster>();
    // Both fakes must be listening before their ports are read for the settings below.
    QVERIFY(first->listen());
    QVERIFY(second->listen());
    // Two sessions each, so that a fake can also serve a second connection, as the rebuild test
    // needs. secondBanner shapes only the first session of the second cluster.
    first->setSessions({loginSession(login, true), loginSession(login, true)});
    second->setSessions({loginSession(login, secondBanner), loginSession(login, true)});

    // No programme feed, so that nothing leaves the host and only cluster messages show.
    const QJsonObject settings{
        {"callsign", callsign},
        {"sources", QJsonObject{{"sota", false}, {"pota", false}, {"wwff", false},
                                {"wwbota", false}, {"bota", false}, {"gma", false}}},
        {"dxClusters", QJsonArray{QJsonObject{{"host", "127.0.0.1"}, {"port", first->port()}},
                                  QJsonObject{{"host", "127.0.0.1"}, {"port", second->port()}}}},
        {"statusFilter", 1},
    };
    // Written before the window exists, because the clients checked below are there as soon as its
    // constructor returns.
    QVERIFY(writeSettingsFile(settings));
    window = std::make_unique<MainWindow>();
    messages = std::make_unique<QSignalSpy>(window->statusBar(), &QStatusBar::messageChanged);
    // Clients keep the order of the configured list. The tests rely on this: index 0 talks to
    // first, index 1 to second.
    QCOMPARE(inside(window).dxFetchers().size(), 2);
    QCOMPARE(inside(window).dxFetchers().at(0)->serverPort(), first->port());
    QCOMPARE(inside(window).dxFetchers().at(1)->serverPort(), second->port());
    // Building the window only creates the clients; none connects until DX is ticked.
    // std::as_const keeps the range loop from detaching the Qt list.
    for (DxClusterFetcher *fetcher : std::as_const(inside(window).dxFetchers()))
        QCOMPARE(fetcher->clusterState(), DxClusterFetcher::Disconnected);
}

// Each recorded signal carries the new text as its one argument. Clearing the bar is recorded too,
// as an empty string.
QStringList TestWindowDxClusters::texts() const
{
    QStringList list;
    for (const QList<QVariant> &arguments : std::as_const(*messages))
        list.append(arguments.at(0).toString());
    return list;
}

void TestWindowDxClusters::twoClustersAndTheOverallLinkState()
{
    startWithClusters(QStringLiteral("G4ABC"), false);
    // The spies must exist before the click, since the counts are compared straight after it
    // without waiting.
    QSignalSpy firstStarted(inside(window).dxFetchers().at(0), &DxClusterFetcher::fetchStarted);
    QSignalSpy secondStarted(inside(window).dxFetchers().at(1), &DxClusterFetcher::fetchStarted);
    clickDx();
    QVERIFY(inside(window).dxButton()->isChecked());
    // Each connection start is announced.
    QCOMPARE(firstStarted.count(), 1);
    QCOMPARE(secondStarted.count(), 1);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Connecting to DX cluster 127.0.0.1…"));

    // One logged-in cluster is enough for the overall state: the second has been sent no banner
    // and cannot be connected yet.
    QTRY_COMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Connected"));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("DX cluster connected — 127.0.0.1"));
    QVERIFY(inside(window).dxFetchers().at(0)->isConnected());
    QTRY_COMPARE(inside(window).dxFetchers().at(1)->clusterState(), DxClusterFetcher::LoggingIn);
    window->statusBar()->clearMessage();
    second->send("Welcome\r\n");
    QTRY_VERIFY(inside(window).dxFetchers().at(1)->isConnected());
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("DX cluster connected — 127.0.0.1"));
    QCOMPARE(first->received(0), QByteArray("G4ABC\r\nSET/DX\r\n"));

    // A cluster's spot reaches the table.
    second->send("DX de W3LPL:     14025.0  JA1ABC       CW 599 up 2                    1830Z\r\n");
    // The spot crosses a real socket, so the row appears only after the event loop has run. The
    // table must show the spotted station, JA1ABC, not the spotter W3LPL.
    QTRY_COMPARE(inside(window).stationModel()->rowCount(), 1);
    QCOMPARE(inside(window).stationModel()->spotAt(0).callsign, QStringLiteral("JA1ABC"));
    QCOMPARE(inside(window).stationModel()->spotAt(0).source, int(SpotSource::DX));

    // Unticking closes both; the toolbar holds while one is still up, and the message shows
    // once, after the last.
    // The status bar sends no signal for a text it shows again, so the message itself is
    // read when the first link has closed.
    QStringList toolbarAfterFirstClose;
    QStringList messageAfterFirstClose;
    // Slots run in connection order, so this one reads the toolbar and message after slots
    // connected earlier have handled the same signal.
    connect(inside(window).dxFetchers().at(0), &DxClusterFetcher::connectionChanged, this, [&] {
        toolbarAfterFirstClose.append(inside(window).toolbarDxStatus()->text());
        messageAfterFirstClose.append(window->statusBar()->currentMessage());
    });
    window->statusBar()->clearMessage();
    // Emptied after clearMessage(), whose own empty text would otherwise be the first entry in
    // texts().
    messages->clear();
    clickDx();
    // Compared without waiting: the click closes both links before it returns. The single entry
    // also shows that the first client signalled just once.
    QCOMPARE(toolbarAfterFirstClose, QStringList{"DX: Connected"});
    QCOMPARE(messageAfterFirstClose, QStringList{QString()});
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("DX cluster disconnected."));
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Disconnected"));
    QCOMPARE(texts(), QStringList{"DX cluster disconnected."});
    for (DxClusterFetcher *fetcher : std::as_const(inside(window).dxFetchers())) {
        QCOMPARE(fetcher->clusterState(), DxClusterFetcher::Disconnected);
        // A disconnect asked for by the user must not leave a reconnect waiting.
        QVERIFY(!fetcher->isReconnectPending());
    }
    QVERIFY(first->failure().isEmpty());
    QVERIFY(second->failure().isEmpty());
}

void TestWindowDxClusters::tickingAgainLeavesLoggedInClusterAlone()
{
    startWithClusters(QStringLiteral("G4ABC"), true);
    clickDx();
    QTRY_VERIFY(inside(window).dxFetchers().at(0)->isConnected() &&
                inside(window).dxFetchers().at(1)->isConnected());
    // Drops the connecting messages of the first click, so that one found below could come only
    // from the source changes.
    messages->clear();
    // Any source change passes the DX step again while DX stays ticked.
    QTest::mouseClick(inside(window).sotaButton(), Qt::LeftButton);
    // The second click puts the source back as it was, so the DX step is passed twice.
    QTest::mouseClick(inside(window).sotaButton(), Qt::LeftButton);
    // Gives an unwanted new connection the chance to reach the fakes before they are counted.
    QCoreApplication::processEvents();
    QCOMPARE(first->connectionCount(), 1);
    QCOMPARE(second->connectionCount(), 1);
    QVERIFY(inside(window).dxFetchers().at(0)->isConnected());
    QVERIFY(!texts().contains(QStringLiteral("Connecting to DX cluster 127.0.0.1…")));
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Connected"));
}

void TestWindowDxClusters::emptyCallsignWarnsAndStillConnects()
{
    startWithClusters(QString(), true);
    clickDx();
    // Looked up in the recorded list, because a later connecting message may already have replaced
    // the warning in the bar.
    QVERIFY(texts().contains(QStringLiteral("DX cluster: set your callsign in Preferences first")));
    QTRY_VERIFY(inside(window).dxFetchers().at(0)->isConnected() &&
                inside(window).dxFetchers().at(1)->isConnected());
    QCOMPARE(first->received(0), QByteArray("GUEST\r\nSET/DX\r\n"));
}

void TestWindowDxClusters::rebuildClosesOldLinksFirst()
{
    startWithClusters(QStringLiteral("G4ABC"), true);
    clickDx();
    QTRY_VERIFY(inside(window).dxFetchers().at(0)->isConnected() &&
                inside(window).dxFetchers().at(1)->isConnected());
    // QPointer turns null when its object is destroyed, so it can be tested after the rebuild has
    // dropped the client.
    const QPointer<DxClusterFetcher> old = inside(window).dxFetchers().at(0);
    messages->clear();

    // This changes only the configured list; the clients follow when rebuildDxClusters() runs.
    inside(window).dxClusters() = {DxClusterEntry{QStringLiteral("127.0.0.1"), second->port()}};
    inside(window).rebuildDxClusters();
    // Read with no wait, so the old links must have closed within the call. Two links end but only
    // one message is shown.
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Disconnected"));
    QCOMPARE(texts(), QStringList{"DX cluster disconnected."});
    QCOMPARE(inside(window).dxFetchers().size(), 1);
    // A rebuild leaves the new client idle even though DX is still ticked, but it already carries
    // the callsign.
    QCOMPARE(inside(window).dxFetchers().at(0)->clusterState(), DxClusterFetcher::Disconnected);
    QCOMPARE(inside(window).dxFetchers().at(0)->loginCallsign(), QStringLiteral("G4ABC"));
    // Waits, because the old client may be destroyed only on a later pass of the event loop.
    QTRY_VERIFY(old.isNull());

    // The new client connects when the DX step runs with DX ticked.
    inside(window).applyDxSourceToClusters();
    QTRY_VERIFY(inside(window).dxFetchers().at(0)->isConnected());
    // One connection from before the rebuild and one from the new client, which uses the second
    // scripted session.
    QCOMPARE(second->connectionCount(), 2);
}

void TestWindowDxClusters::senderWithoutHostNamesNone()
{
    startWithClusters(QStringLiteral("G4ABC"), true);
    // Owned by the window but not in its client list, so it has no part in the overall link state.
    auto *hostless = new DxClusterFetcher(window.get());
    hostless->setServer(QString(), 23);
    connect(hostless, &DxClusterFetcher::connectionChanged, window.get(),
            &MainWindow::onDxConnectionChanged);
    // Emitted rather than calling the slot directly, so that the slot has a sender. With an empty
    // host the message ends after "connected", with no dash or name.
    emit hostless->connectionChanged(true);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("DX cluster connected"));
    // Nothing is logged in, so the toolbar stays as it was.
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Disconnected"));
}

void TestWindowDxClusters::noClusterNoClient()
{
    startWithClusters(QStringLiteral("G4ABC"), true);
    // Empties the list that startWithClusters() filled, while both fakes keep listening and would
    // count a stray connection.
    inside(window).dxClusters().clear();
    inside(window).rebuildDxClusters();
    QVERIFY(inside(window).dxFetchers().isEmpty());
    clickDx();
    QCoreApplication::processEvents();
    QCOMPARE(first->connectionCount(), 0);
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Disconnected"));
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestWindowDxClusters)
#include "tst_windowdxclusters.moc"
