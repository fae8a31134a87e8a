// The data folder and the settings file: where they are, how the file's values reach the
// members, the widgets, the filter proxy and the model, and how the current state is written
// back, together with the contact marks, once per event-loop turn. Failures are noted on the
// note bar. The file's reading rules and its exact form belong to the records library.
#include "desktop/MainWindow.h"

#include "desktop/records/ContactStatusStore.h"
#include "desktop/records/DataFiles.h"
#include "desktop/records/JsonRules.h"
#include "desktop/records/SettingsFile.h"
#include "model/BandRange.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 680;

QByteArray fromBase64Text(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

QString base64Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

QString MainWindow::settingsFilePath() const
{
    return SettingsFile::filePath();
}

QString MainWindow::contactStatusFilePath() const
{
    return ContactStatusStore::filePath();
}

QString MainWindow::coordCacheFilePath() const
{
    return DataFiles::dataFilePath(QStringLiteral("coord-cache.json"));
}

int MainWindow::jsonInt(const QJsonObject &object, const char *key, int defaultValue,
                        int minimum, int maximum)
{
    return JsonRules::jsonInt(object, key, defaultValue, minimum, maximum);
}

void MainWindow::ensureDataDir()
{
    // Nothing is said here: the first call comes before the window exists, and every writer
    // that follows reports its own failure.
    DataFiles::ensureDataDir(QDateTime::currentDateTimeUtc());
}

void MainWindow::showSettingsNote(const QString &text)
{
    if (notesShown.contains(text))
        return;
    notesShown.append(text);
    noteBarLabel->setText(notesShown.join(QLatin1Char('\n')));
    noteBar->show();
}

void MainWindow::loadSettings()
{
    // Every save that a widget's handler asks for while the values go in is skipped, so the
    // file is never rewritten from a half-loaded state.
    loadingSettings = true;

    const SettingsFile::ReadResult read = SettingsFile::read(settingsFilePath());
    if (read.status == SettingsFile::ReadStatus::Unreadable
        || read.status == SettingsFile::ReadStatus::NotAnObject) {
        // The operator's file is kept, never replaced by defaults.
        QString error;
        const QString movedTo = DataFiles::moveAside(
            settingsFilePath(), QStringLiteral(".bad"), QDateTime::currentDateTimeUtc(), &error);
        if (movedTo.isEmpty()) {
            settingsFileKept = true;
            showSettingsNote(
                QStringLiteral("Settings file %1 is unusable (%2) and could not be moved aside "
                               "(%3) — settings will not be saved this run")
                    .arg(settingsFilePath(), read.error, error));
        } else {
            showSettingsNote(QStringLiteral("Settings file was unusable (%1) — kept as %2, "
                                            "defaults in use")
                                 .arg(read.error, movedTo));
        }
    }
    if (read.status == SettingsFile::ReadStatus::Missing
        || read.status == SettingsFile::ReadStatus::Unreadable) {
        // No file to apply: the members and the controls keep the values they were built
        // with, which are DesktopSettings' defaults. The proxy is handed the same, since its
        // own initial values belong to the model; no filter handler runs, so no feed starts
        // before the constructor starts them and the status bar keeps its first text.
        spotProxy->setMaxAgeMinutes(maxAgeMins);
        spotProxy->setSourceFilter(sotaButton->isChecked(), potaButton->isChecked(),
                                   wwffButton->isChecked(), wwbotaButton->isChecked(),
                                   botaButton->isChecked(), dxButton->isChecked(),
                                   gmaButton->isChecked());
        spotProxy->setModeFilter(ssbButton->isChecked(), cwButton->isChecked(),
                                 amButton->isChecked(), fmButton->isChecked(),
                                 otherButton->isChecked());
        spotProxy->setStatusFilter(statusCombo->currentData().toInt());
        // A first start gets the default cluster at once, so that ticking DX connects.
        dxClusters = {DxClusterEntry::defaultEntry()};
        loadingSettings = false;
        resize(kDefaultWidth, kDefaultHeight);
        return;
    }
    const DesktopSettings &s = read.settings;

    // The values below act on the widgets, the proxy and the model as they are set, so their
    // order counts: the source buttons' handler reads the callsign and the interval set
    // before them, and the filters are handed over once more after the last control is set.

    // The operator: the toolbar label keeps "[not set]" for an empty callsign.
    myCallsign = s.callsign;
    if (!myCallsign.isEmpty())
        callsignLabel->setText(QStringLiteral("DE: %1").arg(myCallsign));
    sotaRef = s.sotaRef;
    // Without "hamlib" in the file the radio keeps the configuration it has.
    if (s.hasRigConfig)
        rigConfig = s.rigConfig;
    maxAgeMins = s.maxAgeMins;
    spotProxy->setMaxAgeMinutes(maxAgeMins);
    // The fetchers take the interval when they are started.
    refreshIntervalSecs = s.refreshIntervalSecs;
    // The coordinates only with a location; otherwise they stay as they are (0 at start-up).
    hasUserLocation = s.hasUserLocation;
    if (hasUserLocation) {
        latitude = s.latitude;
        longitude = s.longitude;
    }
    // The source buttons: each change runs onSourceFilterChanged at once, which starts or
    // stops that feed with the interval set above.
    sotaButton->setChecked(s.sources.sota);
    potaButton->setChecked(s.sources.pota);
    wwffButton->setChecked(s.sources.wwff);
    wwbotaButton->setChecked(s.sources.wwbota);
    botaButton->setChecked(s.sources.bota);
    gmaButton->setChecked(s.sources.gma);
    dxButton->setChecked(s.sources.dx);
    // The clusters: the reader has applied the legacy key and the default entry.
    dxClusters = s.dxClusters;
    // The mode buttons.
    ssbButton->setChecked(s.modes.ssb);
    cwButton->setChecked(s.modes.cw);
    amButton->setChecked(s.modes.am);
    fmButton->setChecked(s.modes.fm);
    otherButton->setChecked(s.modes.other);
    // The status combo, by index.
    statusCombo->setCurrentIndex(std::clamp(s.statusFilter, 0, statusCombo->count() - 1));
    // The band buttons and the proxy's bands: a stored list, even of unknown names only,
    // hands the proxy the ticked bands; the toggles' own rule (all ticked means no band test)
    // is overruled here.
    const QSet<QString> disabled(s.disabledBands.cbegin(), s.disabledBands.cend());
    QSet<QString> enabled;
    const QList<BandRange> &bands = bandTable();
    for (int i = 0; i < bands.size() && i < bandButtons.size(); ++i) {
        const bool ticked = !disabled.contains(bands.at(i).name);
        bandButtons.at(i)->setChecked(ticked);
        if (ticked)
            enabled.insert(bands.at(i).name);
    }
    spotProxy->setBandFilter(disabled.isEmpty() ? QSet<QString>() : enabled);
    // The programme and association filters, then the watch lists for the model's colours.
    potaPrograms = s.potaPrograms;
    spotProxy->setProgramFilter(potaPrograms);
    sotaAssociations = s.sotaAssociations;
    spotProxy->setAssociationFilter(sotaAssociations);
    watchCallsigns = s.watchCallsigns;
    stationModel->setWatchedCallsigns(watchCallsigns);
    watchReferences = s.watchReferences;
    stationModel->setWatchedReferences(watchReferences);
    // The programmes button's dot, from the two filters just set.
    programsButton->setText(programsButtonText());
    // With every control set, the filter handlers run whether or not a button changed, so
    // the proxy and the feeds match the final controls (their saves do nothing while
    // loading); then the status filter, and the counts last.
    onSourceFilterChanged();
    onModeFilterChanged();
    spotProxy->setStatusFilter(statusCombo->currentData().toInt());
    updateSpotCounts();
    // The table's sort.
    spotTable->sortByColumn(s.sortColumn,
                            s.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The window, its toolbars and the splitter; only a missing geometry gives the default
    // size, and a state that does not restore leaves the window as built.
    if (!s.windowGeometry.isEmpty())
        restoreGeometry(fromBase64Text(s.windowGeometry));
    else
        resize(kDefaultWidth, kDefaultHeight);
    if (!s.windowState.isEmpty())
        restoreState(fromBase64Text(s.windowState), 0);
    if (!s.splitterState.isEmpty())
        splitter->restoreState(fromBase64Text(s.splitterState));
    // The home location and its distance and bearing columns.
    if (hasUserLocation)
        stationModel->setHomeLocation(latitude, longitude);
    spotTable->setColumnHidden(StationModel::ColDistance, !hasUserLocation);
    spotTable->setColumnHidden(StationModel::ColBearing, !hasUserLocation);
    // The local API's and the bridge's endpoints; the constructor starts both afterwards.
    wsEnabled = s.wsEnabled;
    wsPort = s.wsPort;
    wsHost = s.wsHost;
    ksEnabled = s.ksEnabled;
    ksHost = s.ksHost;
    ksPort = s.ksPort;
    // Auto ATU: the box's handler does not save while loading.
    autoAtu = s.autoAtu;
    autoAtuCheck->setChecked(autoAtu);

    loadingSettings = false;
}

DesktopSettings MainWindow::currentSettings() const
{
    DesktopSettings s;
    s.callsign = myCallsign;
    s.sotaRef = sotaRef;
    s.maxAgeMins = maxAgeMins;
    s.refreshIntervalSecs = refreshIntervalSecs;
    s.hasUserLocation = hasUserLocation;
    s.latitude = latitude;
    s.longitude = longitude;
    s.hasRigConfig = true;
    s.rigConfig = rigConfig;
    s.sources.sota = sotaButton->isChecked();
    s.sources.pota = potaButton->isChecked();
    s.sources.wwff = wwffButton->isChecked();
    s.sources.wwbota = wwbotaButton->isChecked();
    s.sources.bota = botaButton->isChecked();
    s.sources.gma = gmaButton->isChecked();
    s.sources.dx = dxButton->isChecked();
    s.dxClusters = dxClusters;
    s.modes.ssb = ssbButton->isChecked();
    s.modes.cw = cwButton->isChecked();
    s.modes.am = amButton->isChecked();
    s.modes.fm = fmButton->isChecked();
    s.modes.other = otherButton->isChecked();
    s.statusFilter = statusCombo->currentIndex();
    const QHeaderView *header = spotTable->horizontalHeader();
    s.sortColumn = header->sortIndicatorSection();
    s.sortDescending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    const QList<BandRange> &bands = bandTable();
    for (int i = 0; i < bands.size() && i < bandButtons.size(); ++i) {
        if (!bandButtons.at(i)->isChecked())
            s.disabledBands.append(bands.at(i).name);
    }
    s.potaPrograms = potaPrograms;
    s.sotaAssociations = sotaAssociations;
    s.watchCallsigns = watchCallsigns;
    s.watchReferences = watchReferences;
    s.wsEnabled = wsEnabled;
    s.wsPort = wsPort;
    s.wsHost = wsHost;
    s.ksEnabled = ksEnabled;
    s.ksHost = ksHost;
    s.ksPort = ksPort;
    s.autoAtu = autoAtu;
    s.windowGeometry = base64Text(saveGeometry());
    s.windowState = base64Text(saveState(0));
    s.splitterState = base64Text(splitter->saveState());
    return s;
}

void MainWindow::saveSettings()
{
    if (loadingSettings || tearingDown || settingsFileKept)
        return;
    settingsSavePending = true;
    scheduleSaves();
}

void MainWindow::scheduleSaves()
{
    if (savesScheduled)
        return;
    savesScheduled = true;
    QMetaObject::invokeMethod(this, &MainWindow::writePendingSaves, Qt::QueuedConnection);
}

void MainWindow::writePendingSaves()
{
    savesScheduled = false;
    if (contactStatusSavePending) {
        ensureDataDir();
        QString error;
        // Left pending on failure: the marks stay in memory, and the next turn that saves or
        // the close tries again.
        contactStatusSavePending = !ContactStatusStore::save(
            contactStatusFilePath(), contactStatus, stationModel->currentUtc(),
            ContactStatusStore::Keep::CurrentOnly, &error);
        if (contactStatusSavePending && !contactStatusWriteFailureShown) {
            contactStatusWriteFailureShown = true;
            showSettingsNote(DataFiles::failureNote(
                QStringLiteral("Cannot write contact marks %1").arg(contactStatusFilePath()),
                error));
        }
    }
    if (!settingsSavePending || loadingSettings || tearingDown || settingsFileKept)
        return;
    settingsSavePending = false;
    ensureDataDir();
    QString error;
    if (SettingsFile::write(settingsFilePath(), currentSettings(), &error))
        return;
    if (!settingsWriteFailureShown) {
        settingsWriteFailureShown = true;
        showSettingsNote(DataFiles::failureNote(
            QStringLiteral("Cannot write settings file %1").arg(settingsFilePath()), error));
    }
}
