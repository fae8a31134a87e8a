// The settings dialogs' handlers: each builds its dialog from the window's current values,
// runs it modally and, on OK, applies the edited values in a fixed order and saves the
// settings. Cancel applies nothing. The dialogs themselves are classes of their own.
#include "desktop/MainWindow.h"

#include "api/WsServer.h"
#include "desktop/AboutDialog.h"
#include "desktop/DxClusterDialog.h"
#include "desktop/KsBridgeDialog.h"
#include "desktop/PreferencesDialog.h"
#include "desktop/RadioSetupDialog.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "radio/SerialPorts.h"
#include "sources/DxClusterFetcher.h"
#include "sources/SpotFetcher.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <utility>

void MainWindow::onPreferences()
{
    PreferencesDialog dialog({myCallsign, sotaRef, maxAgeMins, refreshIntervalSecs,
                              hasUserLocation, latitude, longitude, watchCallsigns,
                              watchReferences, wsEnabled, wsPort, wsHost},
                             this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const PreferencesDialog::Values values = dialog.values();

    myCallsign = values.myCallsign;
    callsignLabel->setText(myCallsign.isEmpty() ? QStringLiteral("DE: [not set]")
                                                : QStringLiteral("DE: %1").arg(myCallsign));
    // Used at each cluster's next login; no link is restarted for it.
    for (DxClusterFetcher *fetcher : std::as_const(dxFetchers))
        fetcher->setCallsign(myCallsign);

    sotaRef = values.sotaRef;
    maxAgeMins = values.maxAgeMins;
    spotProxy->setMaxAgeMinutes(maxAgeMins);

    refreshIntervalSecs = values.refreshIntervalSecs;
    restartTickedFeeds();

    hasUserLocation = values.hasUserLocation;
    latitude = values.latitude;
    longitude = values.longitude;
    if (hasUserLocation)
        stationModel->setHomeLocation(latitude, longitude);
    else
        stationModel->clearHomeLocation();
    spotTable->setColumnHidden(StationModel::ColDistance, !hasUserLocation);
    spotTable->setColumnHidden(StationModel::ColBearing, !hasUserLocation);

    watchCallsigns = values.watchCallsigns;
    watchReferences = values.watchReferences;
    stationModel->setWatchedCallsigns(watchCallsigns);
    stationModel->setWatchedReferences(watchReferences);

    // Compared before storing: an unchanged endpoint keeps the server and its clients.
    const bool apiChanged = values.wsEnabled != wsEnabled || values.wsPort != wsPort
                            || values.wsHost != wsHost;
    wsEnabled = values.wsEnabled;
    wsPort = values.wsPort;
    wsHost = values.wsHost;
    if (apiChanged)
        restartApiServer();

    updateSpotCounts();
    saveSettings();
}

void MainWindow::restartApiServer()
{
    if (!wsServer)
        return;
    // Closes every client; switching the API off says nothing more.
    wsServer->stop();
    if (wsEnabled)
        startApiServer();
}

void MainWindow::onDxClusterSetup()
{
    DxClusterDialog dialog(dxClusters, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dxClusters = dialog.clusters();
    // Every link is dropped and, with DX ticked, made again, even for an unchanged list.
    const bool dxOn = dxButton->isChecked();
    rebuildDxClusters();
    if (dxOn) {
        for (DxClusterFetcher *fetcher : std::as_const(dxFetchers))
            fetcher->connectToCluster();
    }
    saveSettings();
}

void MainWindow::onRadioSetup()
{
    RadioSetupDialog dialog(rigConfig, HamlibController::availableRigs(), discoverSerialPorts(),
                            hamlib, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored only: a connection made with the dialog's buttons stays as it is, and the next
    // connection uses these values.
    rigConfig = dialog.rigConfigFromForm();
    saveSettings();
}

void MainWindow::onKsBridgeSetup()
{
    KsBridgeDialog dialog({ksEnabled, ksHost, ksPort}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const KsBridgeDialog::Values values = dialog.values();
    if (values.host.isEmpty())
        return;
    if (values.enabled == ksEnabled && values.host == ksHost && values.port == ksPort) {
        saveSettings();
        return;
    }

    ksEnabled = values.enabled;
    ksHost = values.host;
    ksPort = values.port;
    // Any change drops the current link, so that the new endpoint is the one used next.
    if (ksClient) {
        ksClient->setEnabled(false);
        ksClient->setEndpoint(ksHost, quint16(ksPort));
        ksClient->setEnabled(ksEnabled);
    }
    saveSettings();
}

void MainWindow::showAboutDialog()
{
    AboutDialog dialog(this);
    dialog.exec();
}
