// Logging a contact: Log Contact on the selected spot, which also marks its station as
// contacted, and the API's log by key. Each record is appended to the day's file of the
// spot's programme; a record that could not be written is said so in the status bar.
#include "desktop/MainWindow.h"

#include "desktop/records/ContactLog.h"
#include "desktop/records/ContactStatusStore.h"
#include "model/StationModel.h"

#include <QScopedValueRollback>
#include <QStatusBar>

namespace {

QString logFailureText(const QString &path)
{
    return QStringLiteral("Could not write contact log %1").arg(path);
}

} // namespace

bool MainWindow::logContact(const StationSpot &spot, QString *file)
{
    ensureDataDir();
    const QDate day = stationModel->currentUtc().date();
    const QString path = ContactLog::filePath(spot.source, day);
    const QJsonObject record =
        ContactLog::desktopRecord(spot, myCallsign, stationModel->currentUtc());
    const bool written = ContactLog::append(path, record);
    if (file)
        *file = written ? ContactLog::displayPath(spot.source, day) : path;
    return written;
}

void MainWindow::onAddToLog()
{
    // Taken once, as for the other marks.
    const QString key = selectedKey;
    if (key.isEmpty())
        return;
    const StationSpot spot = findSpotByKey(key);
    if (spot.key() != key)
        return;
    // Also covers the view moving the selection when marked rows leave it.
    const QScopedValueRollback<bool> marking(refreshingAfterMark, true);

    ContactStatusStore::markStation(*stationModel, contactStatus, spot, SpotStatus::Contacted,
                                    stationModel->currentUtc(),
                                    ContactStatusStore::Group::Ignore);
    saveContactStatus();
    QString file;
    const bool logged = logContact(spot, &file);
    saveSettings();
    notifySpotStatus(key, SpotStatus::Contacted);

    if (logged) {
        statusBar()->showMessage(
            QStringLiteral("Contact with %1 recorded — logged to %2").arg(spot.callsign, file),
            kContactLoggedMessageMs);
    }
    onSelectionChanged();
    // Shown after the refresh, so that a re-tune's note cannot hide it.
    if (!logged)
        statusBar()->showMessage(logFailureText(file), kFetchErrorMessageMs);
}

bool MainWindow::logSpot(const QString &key, QString *error)
{
    const StationSpot spot = findSpotByKey(key);
    if (!(spot.freqKhz > 0)) {
        if (error)
            *error = QStringLiteral("spot not found");
        return false;
    }
    QString file;
    if (!logContact(spot, &file)) {
        statusBar()->showMessage(logFailureText(file), kFetchErrorMessageMs);
        if (error)
            *error = logFailureText(file);
        return false;
    }
    return true;
}
