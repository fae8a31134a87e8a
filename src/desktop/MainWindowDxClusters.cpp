// One DX cluster client per configured cluster: made and replaced from the cluster list,
// switched by the DX source button, and the overall link state in the toolbar and status bar.
#include "desktop/MainWindow.h"

#include "sources/DxClusterFetcher.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {

constexpr int kDxLinkMessageMs = 5000;
constexpr int kDxDisconnectedMessageMs = 4000;
constexpr int kDxWarningMessageMs = 8000;

} // namespace

void MainWindow::rebuildDxClusters()
{
    // An old link that closes here still reports to the window before its ties are cut.
    for (DxClusterFetcher *fetcher : std::as_const(dxFetchers)) {
        fetcher->disconnectFromCluster();
        disconnect(fetcher, nullptr, this, nullptr);
        fetcher->deleteLater();
    }
    dxFetchers.clear();

    for (const DxClusterEntry &entry : std::as_const(dxClusters)) {
        auto *fetcher = new DxClusterFetcher(this);
        fetcher->setServer(entry.host, entry.port);
        fetcher->setCallsign(myCallsign);
        connect(fetcher, &DxClusterFetcher::spotsReady, this, &MainWindow::onSpotsReady);
        connect(fetcher, &DxClusterFetcher::fetchError, this, &MainWindow::onFetchError);
        connect(fetcher, &DxClusterFetcher::fetchStarted, this, &MainWindow::onFetchStarted);
        connect(fetcher, &DxClusterFetcher::connectionChanged, this,
                &MainWindow::onDxConnectionChanged);
        dxFetchers.append(fetcher);
    }
}

bool MainWindow::anyDxConnected() const
{
    for (const DxClusterFetcher *fetcher : dxFetchers) {
        if (fetcher->isConnected())
            return true;
    }
    return false;
}

void MainWindow::onDxConnectionChanged(bool connected)
{
    const bool any = anyDxConnected();
    toolbarDxStatus->setText(any ? QStringLiteral("DX: Connected")
                                 : QStringLiteral("DX: Disconnected"));
    if (connected) {
        QString where;
        if (const auto *fetcher = qobject_cast<const DxClusterFetcher *>(sender());
            fetcher && !fetcher->serverHost().isEmpty())
            where = QStringLiteral(" — %1").arg(fetcher->serverHost());
        statusBar()->showMessage(QStringLiteral("DX cluster connected%1").arg(where),
                                 kDxLinkMessageMs);
    } else if (!any) {
        statusBar()->showMessage(QStringLiteral("DX cluster disconnected."),
                                 kDxDisconnectedMessageMs);
    }
}

void MainWindow::applyDxSourceToClusters()
{
    if (dxButton->isChecked()) {
        // Without a callsign the clusters still connect, with the fallback login.
        if (myCallsign.isEmpty())
            statusBar()->showMessage(
                QStringLiteral("DX cluster: set your callsign in Preferences first"),
                kDxWarningMessageMs);
        for (DxClusterFetcher *fetcher : std::as_const(dxFetchers))
            fetcher->connectToCluster();
    } else {
        for (DxClusterFetcher *fetcher : std::as_const(dxFetchers))
            fetcher->disconnectFromCluster();
    }
}
