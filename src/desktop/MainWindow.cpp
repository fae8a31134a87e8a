// Construction order, teardown and closing of the main window. The layout is in
// MainWindowLayout.cpp, the spot pipeline in MainWindowSpots.cpp, the radio panel and the
// routing of radio requests in MainWindowRadio.cpp.
#include "desktop/MainWindow.h"

#include "api/WsServer.h"

#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "sources/DxClusterFetcher.h"
#include "sources/DxSpotBurst.h"
#include "sources/ProgrammeFeed.h"
#include "sources/SpotFetcher.h"
#include "sources/UpdateChecker.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QThread>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    stationModel = new StationModel(this);
    spotProxy = new SpotFilterProxyModel(this);

    createProgrammeFetchers(this);
    m_dxBurst = new DxSpotBurst(
        [this](const QList<StationSpot> &spots, int batches) {
            mergeIntoTable(spots, batches, true);
        },
        this);

    // No parent: it is moved to its own thread below. Constructing it loads hamlib's backends
    // here, on the main thread.
    hamlib = new HamlibController();

    updateChecker = new UpdateChecker(this);

    radioPollTimer = new QTimer(this);
    radioReconnectTimer = new QTimer(this);
    coordNetwork = new QNetworkAccessManager(this);

    spotProxy->setSourceModel(stationModel);
    // Before the view exists, so that the watch hears of a change before the view acts on it.
    watchTableChanges();
    ensureDataDir();

    setupUi();
    applyStyleSheet();
    // The letter keys must reach the window while the table has the focus, before its
    // keyboard search takes them.
    spotTable->installEventFilter(this);

    loadContactStatus();
    loadCoordinateCache();
    loadSettings();

    connect(spotTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder) { saveSettings(); });

    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        SpotFetcher *fetcher = programmeFetcher(feed.source);
        connect(fetcher, &SpotFetcher::spotsReady, this, &MainWindow::onSpotsReady);
        connect(fetcher, &SpotFetcher::fetchError, this, &MainWindow::onFetchError);
        connect(fetcher, &SpotFetcher::fetchStarted, this, &MainWindow::onFetchStarted);
    }

    connect(hamlib, &HamlibController::connectionChanged, this,
            &MainWindow::onRadioConnectionChanged);
    connect(hamlib, &HamlibController::capabilitiesChanged, this,
            &MainWindow::onCapabilitiesChanged);
    connect(hamlib, &HamlibController::radioStateRead, this, &MainWindow::onRadioStateRead);
    connect(hamlib, &HamlibController::error, this, &MainWindow::showRadioError);

    radioThread = new QThread(this);
    hamlib->moveToThread(radioThread);
    radioThread->start(QThread::InheritPriority);

    radioPollTimer->setInterval(kRadioPollIntervalMs);
    // Through the window rather than straight to the controller, so that a radio slow to
    // answer never has a second poll queued behind the one it is serving.
    connect(radioPollTimer, &QTimer::timeout, this, &MainWindow::pollRadio);
    connect(hamlib, &HamlibController::pollResult, this, &MainWindow::onRadioPollResult);

    radioReconnectTimer->setInterval(kRadioReconnectIntervalMs);
    connect(radioReconnectTimer, &QTimer::timeout, this, &MainWindow::onReconnectTimer);

    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        if (sourceButton(feed.source)->isChecked())
            programmeFetcher(feed.source)->startPolling(refreshIntervalSecs);
    }

    rebuildDxClusters();
    if (dxButton->isChecked()) {
        for (DxClusterFetcher *fetcher : std::as_const(dxFetchers))
            fetcher->connectToCluster();
    }

    connect(updateChecker, &UpdateChecker::updateAvailable, this, &MainWindow::onUpdateAvailable);
    updateChecker->checkForUpdates();

    scheduleAutoConnect();

    // At once, so that a first start has its file when the window is up.
    saveSettings();
    writePendingSaves();

    wsServer = new WsServer(this, this);
    if (wsEnabled)
        startApiServer();

    ksClient = new KsClient(this);
    ksClient->setEndpoint(ksHost, quint16(ksPort));
    connect(ksClient, &KsClient::connectedToKs, this, &MainWindow::onKsConnected);
    connect(ksClient, &KsClient::disconnectedFromKs, this, &MainWindow::onKsDisconnected);
    connect(ksClient, &KsClient::radioFrequency, this, &MainWindow::onKsRadioFrequency);
    connect(ksClient, &KsClient::radioConnectedChanged, this,
            &MainWindow::onKsRigConnectedChanged);
    if (ksEnabled)
        ksClient->setEnabled(true);
}

MainWindow::~MainWindow()
{
    // What was asked for since the last turn, before the window starts to go.
    writePendingSaves();
    tearingDown = true;
    // Last, after the radio's close-out has told the clients; before the window's bases go,
    // which the server reads through.
    const auto closeApi = qScopeGuard([this] {
        delete wsServer;
        wsServer = nullptr;
    });
    // Look-ups still in flight end here, while the members their replies reach still exist.
    delete coordNetwork;
    coordNetwork = nullptr;

    radioPollTimer->stop();
    radioReconnectTimer->stop();

    radioThread->quit();
    if (radioThread->wait(QDeadlineTimer(kRadioThreadStopWaitMs))) {
        // The thread has stopped, so the controller can go from here; its close-out signals
        // reach this window directly while every child still exists.
        delete hamlib;
        hamlib = nullptr;
        return;
    }

    // The controller is stuck in a hamlib call. Destroying a running QThread aborts the
    // process and deleting the controller would pull the rig handle from under the call, so
    // both are left to the process exit; only their ties to this window are cut.
    QObject::disconnect(hamlib, nullptr, nullptr, nullptr);
    radioThread->setParent(nullptr);
    radioThread = nullptr;
    hamlib = nullptr;
}

QPushButton *MainWindow::sourceButton(int source) const
{
    switch (source) {
    case SpotSource::SOTA:
        return sotaButton;
    case SpotSource::POTA:
        return potaButton;
    case SpotSource::WWFF:
        return wwffButton;
    case SpotSource::WWBOTA:
        return wwbotaButton;
    case SpotSource::BOTA:
        return botaButton;
    case SpotSource::DX:
        return dxButton;
    case SpotSource::GMA:
        return gmaButton;
    default:
        return nullptr;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveSettings();
    writePendingSaves();
    event->accept();
}
