#include "tui/TuiSettings.h"

#include "sources/DxClusterFetcher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

QString readString(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

bool readBool(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

// Only a whole JSON number within 32 bits counts; anything else gives the fallback.
int readWholeNumber(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number
        || number < double(std::numeric_limits<qint32>::min())
        || number > double(std::numeric_limits<qint32>::max()))
        return fallback;
    return int(number);
}

} // namespace

bool TuiSettings::load(const QString &path, TuiSettings &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    settings = fromJson(QJsonDocument::fromJson(file.readAll()).object());
    return true;
}

TuiSettings TuiSettings::fromJson(const QJsonObject &root)
{
    const TuiSettings defaults;
    TuiSettings settings;
    settings.myCallsign = readString(root, "callsign", defaults.myCallsign);
    settings.maxAgeMins = readWholeNumber(root, "maxAgeMins", defaults.maxAgeMins);
    settings.refreshIntervalSecs =
        readWholeNumber(root, "refreshIntervalSecs", defaults.refreshIntervalSecs);

    const QJsonObject sources = root.value(QLatin1String("sources")).toObject();
    settings.sources.sota = readBool(sources, "sota", defaults.sources.sota);
    settings.sources.pota = readBool(sources, "pota", defaults.sources.pota);
    settings.sources.wwff = readBool(sources, "wwff", defaults.sources.wwff);
    settings.sources.wwbota = readBool(sources, "wwbota", defaults.sources.wwbota);
    settings.sources.bota = readBool(sources, "bota", defaults.sources.bota);
    settings.sources.gma = readBool(sources, "gma", defaults.sources.gma);
    settings.sources.dx = readBool(sources, "dx", defaults.sources.dx);

    // Only the first cluster of the list is used; the older single entry stands in for an
    // empty list.
    const QJsonArray clusters = root.value(QLatin1String("dxClusters")).toArray();
    const QJsonObject entry = clusters.isEmpty()
        ? root.value(QLatin1String("dxcluster")).toObject()
        : clusters.first().toObject();
    settings.dxHost = readString(entry, "host", QString());
    settings.dxPort = quint16(quint32(readWholeNumber(entry, "port", defaults.dxPort)));
    if (settings.dxHost.isEmpty())
        settings.dxHost = QString::fromLatin1(kDefaultDxClusterHost);
    return settings;
}
