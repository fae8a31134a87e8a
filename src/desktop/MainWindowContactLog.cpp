// Logging a contact: the record Log Contact writes (its mark is with the other marks) and the
// API's log by key. Each record is appended to the day's file of the spot's programme; a
// record that could not be written is said so, with the system's reason, in the status bar
// and the note bar.
#include "desktop/MainWindow.h"

#include "desktop/records/ContactLog.h"
#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"

#include <QStatusBar>

bool MainWindow::logContact(const StationSpot &spot, QString *file)
{
    ensureDataDir();
    const QDate day = stationModel->currentUtc().date();
    const QString path = ContactLog::filePath(spot.source, day);
    const QJsonObject record =
        ContactLog::desktopRecord(spot, myCallsign, stationModel->currentUtc());
    contactLogError.clear();
    const bool written = ContactLog::append(path, record, &contactLogError);
    if (file)
        *file = written ? ContactLog::displayPath(spot.source, day) : path;
    return written;
}

void MainWindow::onAddToLog()
{
    markSelected(SpotStatus::Contacted);
}

QString MainWindow::showContactLogFailure(const QString &path)
{
    const QString text = DataFiles::failureNote(
        QStringLiteral("Could not write contact log %1").arg(path), contactLogError);
    statusBar()->showMessage(text, kFetchErrorMessageMs);
    // Also where the next fetch message cannot replace it.
    showSettingsNote(text);
    return text;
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
        const QString text = showContactLogFailure(file);
        if (error)
            *error = text;
        return false;
    }
    return true;
}
