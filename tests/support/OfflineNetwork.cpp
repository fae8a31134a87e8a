/*
 * Sends the process's proxied Qt traffic to a local port that refuses connections, then lets a
 * test wait until the feeds under a window have reported errors. The proxy has to be set before
 * the requests that are meant to fail.
 */
#include "support/OfflineNetwork.h"

#include "support/LoopbackPorts.h"

#include "sources/BotaSpotFetcher.h"
#include "sources/SpotFetcher.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>

#include <algorithm>
#include <memory>
#include <vector>

bool sendNetworkNowhere()
{
    const quint16 deadPort = refusedLoopbackPort();
    if (deadPort == 0)
        return false;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort));
    return true;
}

bool waitForFirstFetchFailures(QObject *window, int timeoutMs)
{
    // The BOTA feed has no source and never fetches.
    std::vector<std::unique_ptr<QSignalSpy>> errors;
    // A spy sees only errors emitted after its creation, so call this before the event loop can
    // deliver the first failures.
    for (SpotFetcher *fetcher : window->findChildren<SpotFetcher *>()) {
        if (!qobject_cast<BotaSpotFetcher *>(fetcher))
            errors.push_back(std::make_unique<QSignalSpy>(fetcher, &SpotFetcher::fetchError));
    }
    if (errors.empty())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    for (const auto &spy : errors) {
        // The spies share one deadline: of 5000 ms, a first wait of 3000 leaves 2000 for the next.
        // Errors that arrive during another spy's wait are recorded, so that feed needs no wait.
        if (spy->isEmpty() && !spy->wait(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return true;
}
