// Handlers that the layout and the constructor already wire but that do nothing yet: contact
// marks and coordinate cache, the dialogs and the log exports each take over one of these
// bodies.
#include "desktop/MainWindow.h"

void MainWindow::loadCoordinateCache() {}

void MainWindow::lookupCoordinates(const QList<StationSpot> &) {}

void MainWindow::onPreferences() {}
void MainWindow::onDxClusterSetup() {}
// The local API server is told of marks here once it exists.
void MainWindow::notifySpotStatus(const QString &, int) {}
