// The operator's marks: Heard, Not Heard and Contacted on the selected spot, the API's mark by
// key, the contact-status store they are kept in, the update bar, and the letter keys that
// mark, log, tune and move the selection.
#include "desktop/MainWindow.h"

#include "desktop/records/ContactStatusStore.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>

void MainWindow::loadContactStatus()
{
    contactStatus = ContactStatusStore::load(contactStatusFilePath(),
                                             stationModel->currentUtc());
}

// Written with the turn's other saves; a file that cannot be written leaves the earlier one
// as it was, and the marks stay in memory.
void MainWindow::saveContactStatus()
{
    contactStatusSavePending = true;
    scheduleSaves();
}

void MainWindow::onMarkHeard()
{
    markSelected(SpotStatus::Heard);
}

void MainWindow::onMarkUnheard()
{
    markSelected(SpotStatus::NotHeard);
}

// Heard and Not Heard mark the station and its group; Contacted marks the station only and
// logs the contact of the selected spot.
void MainWindow::markSelected(int status)
{
    // Taken once: a marked row may leave the view, and clearing the selection clears
    // selectedKey before the mark is done.
    const QString key = selectedKey;
    if (key.isEmpty())
        return;
    const StationSpot spot = findSpotByKey(key);
    if (spot.key() != key)
        return;
    const QScopedValueRollback<bool> marking(refreshingAfterMark, true);
    const bool logging = status == SpotStatus::Contacted;

    ContactStatusStore::markStation(
        *stationModel, contactStatus, spot, status, stationModel->currentUtc(),
        logging ? ContactStatusStore::Group::Ignore : ContactStatusStore::Group::Include);
    saveContactStatus();
    QString logFile;
    const bool logged = logging && logContact(spot, &logFile);
    saveSettings();

    if (logging)
        notifySpotStatus(key, status);
    // The refresh re-tunes the marked spot only. When the marked rows left the view, the
    // view moved the selection to a neighbour, which the operator never chose.
    const StationSpot shown = showSelectedSpot();
    if (shown.key() == key)
        tuneToChosenSpot(shown);
    if (!logging)
        notifySpotStatus(key, status);
    // Said after the refresh, so that a re-tune's note cannot hide it.
    if (logging) {
        if (logged) {
            statusBar()->showMessage(QStringLiteral("Contact with %1 recorded — logged to %2")
                                         .arg(spot.callsign, logFile),
                                     kContactLoggedMessageMs);
        } else {
            showContactLogFailure(logFile);
        }
    }
}

void MainWindow::setSpotStatus(const QString &key, int status)
{
    const QDateTime now = stationModel->currentUtc();
    stationModel->setStatusByKey(key, status);
    contactStatus.insert(key, {status, now});
    saveContactStatus();
    saveSettings();
    notifySpotStatus(key, status);
}

void MainWindow::onUpdateAvailable(const QString &)
{
    updateBar->show();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (!searchEdit->hasFocus() && handleLetterKey(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == spotTable && event->type() == QEvent::KeyPress
        && handleLetterKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Only the key code counts, so Shift and the other modifiers change nothing.
bool MainWindow::handleLetterKey(int key)
{
    const auto clickIfEnabled = [](QPushButton *button, auto action) {
        if (button->isEnabled())
            action();
        return true;
    };
    switch (key) {
    case Qt::Key_H:
        return clickIfEnabled(heardButton, [this] { onMarkHeard(); });
    case Qt::Key_U:
    case Qt::Key_Q:
        return clickIfEnabled(unheardButton, [this] { onMarkUnheard(); });
    case Qt::Key_L:
        return clickIfEnabled(addToLogButton, [this] { onAddToLog(); });
    case Qt::Key_T:
        return clickIfEnabled(tuneButton, [this] { onTuneClicked(); });
    case Qt::Key_J:
    case Qt::Key_K: {
        const int rows = spotProxy->rowCount();
        if (rows == 0)
            return false;
        const QModelIndexList selected = spotTable->selectionModel()->selectedRows(0);
        const bool down = key == Qt::Key_J;
        int target = down ? 0 : rows - 1;
        if (!selected.isEmpty()) {
            const int row = selected.first().row();
            target = down ? std::min(row + 1, rows - 1) : std::max(row - 1, 0);
        }
        selectProxyRow(target);
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::selectProxyRow(int row)
{
    const QModelIndex target = spotProxy->index(row, 0);
    spotTable->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    spotTable->scrollTo(target);
}
