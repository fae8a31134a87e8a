#include "tui/TuiSettings.h"

#include "desktop/records/JsonRules.h"
#include "desktop/records/SettingsFile.h"
#include "sources/DxClusterEntry.h"

#include <QJsonArray>

using JsonRules::jsonString;
using JsonRules::wholeNumber;

bool TuiSettings::load(const QString &path, TuiSettings &settings)
{
    SettingsFile::ReadStatus status = SettingsFile::ReadStatus::Missing;
    const QJsonObject root = SettingsFile::readObject(path, &status);
    if (status == SettingsFile::ReadStatus::Missing
        || status == SettingsFile::ReadStatus::Unreadable)
        return false;
    settings = fromJson(root);
    return true;
}

TuiSettings TuiSettings::fromJson(const QJsonObject &root)
{
    const TuiSettings defaults;
    TuiSettings settings;
    settings.myCallsign = jsonString(root, "callsign", defaults.myCallsign);
    // Unlike the desktop's, no range: 0 and negative values pass.
    settings.maxAgeMins = wholeNumber(root.value(QLatin1String("maxAgeMins")), defaults.maxAgeMins);
    settings.refreshIntervalSecs = wholeNumber(root.value(QLatin1String("refreshIntervalSecs")),
                                               defaults.refreshIntervalSecs);

    settings.sources = SettingsFile::readSources(root);

    // Only the first cluster of the list is used; the older single entry stands in for an
    // empty list.
    const QJsonArray clusters = root.value(QLatin1String("dxClusters")).toArray();
    const QJsonObject entry = clusters.isEmpty()
        ? root.value(QLatin1String("dxcluster")).toObject()
        : clusters.first().toObject();
    // Neither trimmed nor range-checked: the port keeps its low 16 bits.
    settings.dxHost = jsonString(entry, "host", QString());
    settings.dxPort =
        quint16(quint32(wholeNumber(entry.value(QLatin1String("port")), defaults.dxPort)));
    if (settings.dxHost.isEmpty())
        settings.dxHost = QString::fromLatin1(kDefaultDxClusterHost);
    return settings;
}
