// Handlers that the layout and the constructor already wire but that do nothing yet: the
// settings file, contact marks and coordinate cache, the dialogs, the filter controls, the
// DX cluster list and the log exports each take over one of these bodies.
// Until then the window runs on its built-in defaults, as it does without a settings file.
#include "desktop/MainWindow.h"

void MainWindow::loadContactStatus() {}

void MainWindow::rebuildDxClusters() {}

void MainWindow::onMarkHeard() {}
void MainWindow::onMarkUnheard() {}
void MainWindow::onAddToLog() {}
void MainWindow::onRefreshAll() {}
void MainWindow::onSourceFilterChanged() {}
void MainWindow::onStatusFilterChanged(int) {}
void MainWindow::onTextFilterChanged(const QString &) {}
void MainWindow::onModeFilterChanged() {}
void MainWindow::onBandFilterChanged() {}
void MainWindow::onProgramsClicked() {}
void MainWindow::exportSotaLog() {}
void MainWindow::exportPotaLog() {}
