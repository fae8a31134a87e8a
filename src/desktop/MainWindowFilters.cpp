// The filter row and band row: each control's state goes to the filter proxy, then the counts
// are refreshed and (except for the search text) the settings saved. The source buttons also
// start and stop the feeds and connect or disconnect the DX clusters.
#include "desktop/MainWindow.h"

#include "desktop/ProgramsDialog.h"
#include "model/BandRange.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/ProgrammeFeed.h"
#include "sources/SpotFetcher.h"

#include <QComboBox>
#include <QPushButton>

QString MainWindow::programsButtonText() const
{
    return potaPrograms.isEmpty() && sotaAssociations.isEmpty() ? QStringLiteral("Programs…")
                                                                : QStringLiteral("Programs… ●");
}

void MainWindow::restartTickedFeeds()
{
    // Running timers restart with the current interval; feeds switched off stay off.
    for (const ProgrammeFeed &feed : ProgrammeFeed::inSourceOrder()) {
        if (sourceButton(feed.source)->isChecked())
            programmeFetcher(feed.source)->startPolling(refreshIntervalSecs);
    }
}

void MainWindow::onSourceFilterChanged()
{
    spotProxy->setSourceFilter(sotaButton->isChecked(), potaButton->isChecked(),
                               wwffButton->isChecked(), wwbotaButton->isChecked(),
                               botaButton->isChecked(), dxButton->isChecked(),
                               gmaButton->isChecked());
    // Restarting a running feed's timer fetches nothing extra; a stopped one fetches at once.
    for (const ProgrammeFeed &feed : ProgrammeFeed::inSourceOrder()) {
        SpotFetcher *fetcher = programmeFetcher(feed.source);
        if (sourceButton(feed.source)->isChecked())
            fetcher->startPolling(refreshIntervalSecs);
        else
            fetcher->stopPolling();
    }
    applyDxSourceToClusters();
    updateSpotCounts();
    saveSettings();
}

void MainWindow::onStatusFilterChanged(int index)
{
    spotProxy->setStatusFilter(statusCombo->itemData(index, Qt::UserRole).toInt());
    updateSpotCounts();
    saveSettings();
}

void MainWindow::onModeFilterChanged()
{
    spotProxy->setModeFilter(ssbButton->isChecked(), cwButton->isChecked(),
                             amButton->isChecked(), fmButton->isChecked(),
                             otherButton->isChecked());
    updateSpotCounts();
    saveSettings();
}

void MainWindow::onBandFilterChanged()
{
    QSet<QString> ticked;
    bool allTicked = true;
    const QList<BandRange> &bands = bandTable();
    for (int i = 0; i < bands.size() && i < bandButtons.size(); ++i) {
        if (bandButtons.at(i)->isChecked())
            ticked.insert(bands.at(i).name);
        else
            allTicked = false;
    }
    // Every band ticked needs no band test; no band ticked is an empty set too, which shows
    // every band again rather than nothing.
    spotProxy->setBandFilter(allTicked ? QSet<QString>() : ticked);
    updateSpotCounts();
    saveSettings();
}

void MainWindow::onTextFilterChanged(const QString &text)
{
    // The search text is no setting.
    spotProxy->setTextFilter(text.trimmed());
    updateSpotCounts();
}

void MainWindow::onRefreshAll()
{
    for (const ProgrammeFeed &feed : ProgrammeFeed::inSourceOrder()) {
        if (sourceButton(feed.source)->isChecked())
            programmeFetcher(feed.source)->fetch();
    }
}

void MainWindow::onProgramsClicked()
{
    // Only the prefixes of the spots now in the table are offered, so a stored prefix without
    // a current spot drops out when the dialog is accepted.
    ProgramsDialog dialog(stationModel->potaPrograms(), potaPrograms,
                          stationModel->sotaAssociations(), sotaAssociations, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    potaPrograms = dialog.chosenPrograms();
    spotProxy->setProgramFilter(potaPrograms);
    sotaAssociations = dialog.chosenAssociations();
    spotProxy->setAssociationFilter(sotaAssociations);
    programsButton->setText(programsButtonText());
    updateSpotCounts();
    saveSettings();
}
