// The File menu's two log exports: the contacted SOTA and POTA rows of the table, with the
// contact times of the marks, written whole to a file the operator picks.
#include "desktop/MainWindow.h"

#include "desktop/records/DataFiles.h"
#include "desktop/records/LogExports.h"
#include "model/StationModel.h"

#include <QDir>
#include <QStatusBar>

namespace {
constexpr int kExportMessageMs = 6000;
} // namespace

struct MainWindow::ExportTexts {
    QString title;
    QString noRows;
    QString fileName;
    QString filter;
    QString success;
};

void MainWindow::exportSotaLog()
{
    static const ExportTexts texts{
        QStringLiteral("Export SOTA Log"),
        QStringLiteral("No contacted SOTA stations found to export."),
        QStringLiteral("/sota-log.csv"),
        QStringLiteral("CSV files (*.csv);;All files (*)"),
        QStringLiteral("SOTA log exported: %1 QSO(s) written to %2"),
    };
    const QList<SotaExportRow> rows = LogExports::collectSotaRows(
        allSpots(), [this](const QString &key) { return contactTimeOf(key); });
    finishExport(texts, int(rows.size()), LogExports::sotaCsv(rows, myCallsign, sotaRef));
}

void MainWindow::exportPotaLog()
{
    static const ExportTexts texts{
        QStringLiteral("Export POTA Log"),
        QStringLiteral("No contacted POTA stations found to export."),
        QStringLiteral("/pota-log.adi"),
        QStringLiteral("ADIF files (*.adi *.adif);;All files (*)"),
        QStringLiteral("POTA log exported: %1 QSO(s) written to %2"),
    };
    const QList<PotaExportRow> rows = LogExports::collectPotaRows(
        allSpots(), [this](const QString &key) { return contactTimeOf(key); });
    finishExport(texts, int(rows.size()),
                 LogExports::potaAdif(rows, myCallsign, QStringLiteral(VARNEL_VERSION)));
}

// The time of the row's mark, however old; a contacted row without one was contacted now, by
// the clock that the marks are made with.
QDateTime MainWindow::contactTimeOf(const QString &key) const
{
    const auto entry = contactStatus.constFind(key);
    if (entry != contactStatus.constEnd() && entry->timestamp.isValid())
        return entry->timestamp.toUTC();
    return stationModel->currentUtc().toUTC();
}

void MainWindow::finishExport(const ExportTexts &texts, int count, const QByteArray &bytes)
{
    if (count == 0) {
        exportPrompts->information(this, texts.title, texts.noRows);
        return;
    }
    const QString path = exportPrompts->saveFileName(this, texts.title,
                                                     QDir::homePath() + texts.fileName, texts.filter);
    if (path.isEmpty())
        return;
    // Written beside the target and moved over it whole, so a failure leaves an earlier file
    // at that path as it was.
    if (!DataFiles::writeFileAtomically(path, bytes)) {
        exportPrompts->warning(this, QStringLiteral("Export Failed"),
                               QStringLiteral("Could not open file for writing:\n%1").arg(path));
        return;
    }
    statusBar()->showMessage(texts.success.arg(QString::number(count), path), kExportMessageMs);
}
