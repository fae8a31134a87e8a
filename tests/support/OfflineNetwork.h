// Keeps a test's network traffic on the host: every request of the application's network
// managers goes through a proxy on a loopback port where nothing listens, so the main window's
// real feeds fail at once instead of reaching out. Main thread.
#pragma once

#include <QObject>

// False when no loopback port could be found.
bool sendNetworkNowhere();

// Waits until every programme feed under the window that fetches at all has failed its first
// fetch once, so that their answers cannot interleave with what a test sends.
bool waitForFirstFetchFailures(QObject *window, int timeoutMs = 20000);
