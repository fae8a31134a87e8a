// The part of the desktop's settings file that the terminal front end uses, read by rules of
// its own: looser than the desktop's (no clamping, no trimming, only the first DX cluster),
// and never written back. Plain value record and functions on the calling thread.
#pragma once

#include "desktop/records/DesktopSettings.h"
#include "tui/TuiText.h"

#include <QJsonObject>
#include <QString>

// The defaults are the desktop's.
struct TuiSettings {
    QString myCallsign;
    int refreshIntervalSecs = DesktopSettings::kDefaultRefreshIntervalSecs;
    int maxAgeMins = DesktopSettings::kDefaultMaxAgeMins;
    TuiText::SourceSwitches sources;
    QString dxHost;
    quint16 dxPort = kDefaultDxClusterPort;

    // Reads the settings file at path into settings. A file that cannot be opened changes
    // nothing and gives false; any other content gives true, with the default for every key
    // that is missing or of the wrong kind.
    static bool load(const QString &path, TuiSettings &settings);
    // The reading of the file's top-level object (an empty one for content that is no object).
    static TuiSettings fromJson(const QJsonObject &root);
};
