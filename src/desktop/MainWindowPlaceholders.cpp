// Handlers that the layout and the constructor already wire but that do nothing yet: the
// contact marks take over these bodies.
#include "desktop/MainWindow.h"

void MainWindow::loadContactStatus() {}

void MainWindow::onMarkHeard() {}
void MainWindow::onMarkUnheard() {}
void MainWindow::onAddToLog() {}

// The contact marks and the contact log take these over.
void MainWindow::setSpotStatus(const QString &, int) {}
bool MainWindow::logSpot(const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("spot not found");
    return false;
}
