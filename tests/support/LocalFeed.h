// Test wrappers around the feed classes: one that sends its requests to a local
// server, and a parse helper that collects what a parser returns and reports.
#pragma once

#include "sources/SpotFetcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>

template <class Feed>
class LocalFeed : public Feed
{
public:
    explicit LocalFeed(const QUrl &origin,
                       std::chrono::milliseconds transferTimeout = SpotFetcher::kTransferTimeout)
    {
        this->setTestEndpoint(origin, transferTimeout);
    }

    QTimer *timer() const { return this->pollTimer; }
};

struct ParseResult {
    QList<StationSpot> spots;
    QStringList errors;
};

template <class Feed>
ParseResult parseWith(const QByteArray &body)
{
    Feed feed;
    QSignalSpy errors(&feed, &SpotFetcher::fetchError);
    ParseResult result;
    result.spots = feed.parseResponse(body);
    for (const QList<QVariant> &arguments : errors)
        result.errors.append(arguments.at(0).toString());
    return result;
}

// A fixture file of tests/data/feeds, as bytes; fails the test run when missing.
inline QByteArray readFeedFixture(const char *name)
{
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/data/feeds/")
               + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("feed fixture %s is missing", name);
    return file.readAll();
}
