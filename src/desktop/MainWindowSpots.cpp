// The window's side of the spot flow: fetch starts, errors and batches, the merge into the
// model, the counts and refresh time, the selection kept across merges by spot key, the
// detail panel, and tuning the radio when the operator selects a spot.
#include "desktop/MainWindow.h"

#include "api/WsServer.h"
#include "desktop/records/ContactStatusStore.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/DxClusterFetcher.h"
#include "sources/DxSpotBurst.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QTableView>

#include <algorithm>

void MainWindow::onFetchStarted()
{
    // Held spots came first, and keep their place before this.
    mergeHeldDxSpots();
    ++pendingFetches;
    if (auto *dx = qobject_cast<DxClusterFetcher *>(sender())) {
        statusBar()->showMessage(QStringLiteral("Connecting to DX cluster %1…").arg(dx->serverHost()),
                                 kDxConnectMessageMs);
    } else {
        statusBar()->showMessage(QStringLiteral("Consulting the celestial registry…"),
                                 kFetchStartMessageMs);
    }
}

void MainWindow::onFetchError(const QString &error)
{
    mergeHeldDxSpots();
    pendingFetches = std::max(0, pendingFetches - 1);
    statusBar()->showMessage(QStringLiteral("The oracles have failed us: %1").arg(error),
                             kFetchErrorMessageMs);
}

void MainWindow::onSpotsReady(const QList<StationSpot> &spots)
{
    // A cluster can deliver thousands of lines in one read; its spots are held until the
    // event loop turns and then merged at once, so that the window, the API and the signals
    // are served between bursts. Every other batch is merged at once, after any held spots.
    if (m_dxBurst->hold(sender(), spots))
        return;
    mergeHeldDxSpots();
    mergeIntoTable(spots, 1, false);
}

void MainWindow::mergeHeldDxSpots()
{
    m_dxBurst->flush();
}

void MainWindow::mergeIntoTable(const QList<StationSpot> &spots, int answers, bool dxInOrder)
{
    pendingFetches -= answers;

    if (!spots.isEmpty() && !dxInOrder) {
        const int source = spots.first().source;
        if (source >= 0 && source < int(lastBatchSize.size()) && source != SpotSource::DX)
            lastBatchSize[std::size_t(source)] = int(spots.size());
    }

    const QString rememberedKey = selectedKey;
    int rememberedRow = -1;
    if (!rememberedKey.isEmpty()) {
        const QModelIndexList rows = spotTable->selectionModel()->selectedRows(0);
        if (!rows.isEmpty())
            rememberedRow = rows.first().row();
    }

    // The reset drops the view's selection without a selection signal, so selectedKey and
    // the detail panel keep the old spot until the restore below.
    if (dxInOrder)
        stationModel->mergeDxSpotsInOrder(spots);
    else
        stationModel->mergeSpots(spots);
    applyContactStatus();
    lookupCoordinates(spots);
    updateSpotCounts();
    if (wsServer)
        wsServer->notifySpotsUpdated();

    if (!rememberedKey.isEmpty()) {
        const int rowCount = spotProxy->rowCount();
        // The first shown row with the key; rows have one key each, so the model's row of
        // that key is the only candidate.
        int targetRow = -1;
        const int modelRow = stationModel->rowOfKey(rememberedKey);
        if (modelRow >= 0)
            targetRow = spotProxy->mapFromSource(stationModel->index(modelRow, 0)).row();
        if (targetRow < 0 && rowCount > 0)
            targetRow = std::clamp(rememberedRow, 0, rowCount - 1);
        if (targetRow >= 0) {
            const QModelIndex target = spotProxy->index(targetRow, 0);
            restoringSelection = true;
            spotTable->selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            spotTable->scrollTo(target, QAbstractItemView::EnsureVisible);
            restoringSelection = false;
        }
    }

    if (pendingFetches < 1) {
        pendingFetches = 0;
        statusRefresh->setText(QStringLiteral("Last refresh: %1")
                                   .arg(QDateTime::currentDateTime().toString(
                                       QStringLiteral("HH:mm:ss"))));
    }
}

void MainWindow::applyContactStatus()
{
    // Uses the model's clock rather than reading the system time here.
    ContactStatusStore::apply(*stationModel, contactStatus, stationModel->currentUtc());
}

void MainWindow::updateSpotCounts()
{
    const int modelRows = stationModel->rowCount();
    const int dxRows = stationModel->rowCountOfSource(SpotSource::DX);
    statusSpots->setText(QStringLiteral("Showing %1 of %2  S:%3 P:%4 W:%5 WB:%6 B:%7 DX:%8 G:%9")
                             .arg(spotProxy->rowCount())
                             .arg(modelRows)
                             .arg(lastBatchSize[SpotSource::SOTA])
                             .arg(lastBatchSize[SpotSource::POTA])
                             .arg(lastBatchSize[SpotSource::WWFF])
                             .arg(lastBatchSize[SpotSource::WWBOTA])
                             .arg(lastBatchSize[SpotSource::BOTA])
                             .arg(dxRows)
                             .arg(lastBatchSize[SpotSource::GMA]));
}

void MainWindow::onSelectionChanged()
{
    const StationSpot spot = showSelectedSpot();
    // Only the operator's own choice tunes (a click, a movement key). A selection restored
    // after a merge, or moved by the view because the selected row left it (a mark, a filter,
    // a search, a merge), was chosen by no one.
    if (restoringSelection || tableChangesUnderWay > 0)
        return;
    tuneToChosenSpot(spot);
}

StationSpot MainWindow::showSelectedSpot()
{
    const QModelIndexList rows = spotTable->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) {
        selectedKey.clear();
        stationModel->setHighlightGroup(0);
        updateDetailPanel(nullptr);
        return {};
    }

    const StationSpot spot = stationModel->spotAt(spotProxy->mapToSource(rows.first()).row());
    selectedKey = spot.key();
    stationModel->setHighlightGroup(spot.groupId);
    updateDetailPanel(&spot);
    return spot;
}

void MainWindow::tuneToChosenSpot(const StationSpot &spot)
{
    if (!(spot.freqKhz > 0) || !isRadioReachable())
        return;
    tuneTo(spot.mode, spot.freqKhz);
    if (autoAtu && atuButton->isEnabled() && !refreshingAfterMark) {
        startTune();
        statusBar()->showMessage(QStringLiteral("Tuned to %1 kHz — ATU cycle triggered.")
                                     .arg(spot.freqKhz, 0, 'f', 0),
                                 kSuccessMessageMs);
    }
}

// Every path that changes the rows under the selection (marks, filters, the search, the
// API, the age-out re-filter, merges) passes through these signals, so one watch covers
// them all. It must be made before the view takes the proxy: the view picks the neighbour
// of a removed row in its own handler, and handlers run in the order they were connected.
void MainWindow::watchTableChanges()
{
    const auto begin = [this] { ++tableChangesUnderWay; };
    const auto end = [this] { --tableChangesUnderWay; };
    connect(spotProxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(spotProxy, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(spotProxy, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(spotProxy, &QAbstractItemModel::rowsRemoved, this, end);
    connect(spotProxy, &QAbstractItemModel::layoutChanged, this, end);
    connect(spotProxy, &QAbstractItemModel::modelReset, this, end);
}

void MainWindow::updateDetailPanel(const StationSpot *spot)
{
    // A null pointer means no selection: the labels are emptied and the spot buttons disabled.
    if (!spot) {
        detailCallsign->setText(QStringLiteral("No station selected"));
        for (QLabel *label : {detailReference, detailReferenceName, detailFrequency, detailMode,
                              detailTime, detailSpotter, detailComments, detailMultiop})
            label->clear();
        setSpotActionsEnabled(false);
        return;
    }

    setSpotActionsEnabled(true);
    detailCallsign->setText(spot->callsign);
    detailReference->setText(
        QStringLiteral("[%1] %2").arg(StationModel::sourceName(spot->source), spot->reference));
    detailReferenceName->setText(spot->referenceName);
    detailFrequency->setText(spot->freqKhz > 0
                                 ? QStringLiteral("%1 kHz").arg(spot->freqKhz, 0, 'f', 3)
                                 : QStringLiteral("? kHz"));
    detailMode->setText(spot->mode.isEmpty() ? QStringLiteral("—") : spot->mode);
    detailTime->setText(spot->spotTime.isValid()
                            ? QStringLiteral("Spotted: %1 UTC")
                                  .arg(spot->spotTime.toUTC().toString(
                                      QStringLiteral("yyyy-MM-dd HH:mm")))
                            : QStringLiteral("Spotted: unknown"));
    detailSpotter->setText(spot->spotter.isEmpty() ? QString()
                                                   : QStringLiteral("via %1").arg(spot->spotter));
    detailComments->setText(spot->comments);

    const QList<StationSpot> others = stationModel->findCoActivators(
        spot->reference, spot->spotTime, spot->callsign, spot->freqKhz);
    if (others.isEmpty()) {
        // Labels keep their text between spots, so without this the previous spot's callsigns
        // would remain.
        detailMultiop->clear();
    } else {
        QStringList callsigns;
        callsigns.reserve(others.size());
        for (const StationSpot &other : others)
            callsigns.append(other.callsign);
        detailMultiop->setText(
            QStringLiteral("Multi-op: %1").arg(callsigns.join(QStringLiteral(", "))));
    }
}

StationSpot MainWindow::findSpotByKey(const QString &key) const
{
    return stationModel->spotAt(stationModel->rowOfKey(key));
}

void MainWindow::setSpotActionsEnabled(bool enabled)
{
    // atuButton is not in this list, so selecting or clearing a spot leaves its state alone,
    // though onSelectionChanged reads it.
    for (QPushButton *button : {tuneButton, heardButton, unheardButton, addToLogButton})
        button->setEnabled(enabled);
}
