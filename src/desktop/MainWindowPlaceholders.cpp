// Handlers that the layout and the constructor already wire but that do nothing yet: the
// contact marks take over these bodies.
#include "desktop/MainWindow.h"

void MainWindow::loadContactStatus() {}

void MainWindow::onMarkHeard() {}
void MainWindow::onMarkUnheard() {}
void MainWindow::onAddToLog() {}
