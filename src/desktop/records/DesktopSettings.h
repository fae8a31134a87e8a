// Every setting of the desktop's settings file as one plain value: what the reader makes of
// the file and what the writer turns into it. The initial values are the desktop's defaults
// (those of a run without a settings file), and the constants below are the one place for
// each default and range that the window, its dialogs, the local API and the terminal share.
// No behaviour of its own.
#pragma once

#include "model/SpotFilterProxyModel.h"
#include "model/StationSpot.h"
#include "radio/RigConfig.h"
#include "sources/DxClusterEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct DesktopSettings {
    // The source toggle buttons.
    struct Sources {
        bool sota = true;
        bool pota = true;
        bool wwff = true;
        bool wwbota = true;
        bool bota = true;
        bool gma = true;
        bool dx = false;
    };
    // The mode toggle buttons.
    struct Modes {
        bool ssb = true;
        bool cw = true;
        bool am = true;
        bool fm = true;
        bool other = true;
    };

    // The filter proxy's own default: a proxy that the settings have not reached yet already
    // shows what a run without a settings file shows.
    static constexpr int kDefaultMaxAgeMins = SpotFilterProxyModel::kDefaultMaxAgeMinutes;
    static constexpr int kMinMaxAgeMins = 1;
    static constexpr int kMaxMaxAgeMins = 720;
    static constexpr int kDefaultRefreshIntervalSecs = 60;
    static constexpr int kMinRefreshIntervalSecs = 60;
    static constexpr int kMaxRefreshIntervalSecs = 3600;
    static constexpr double kDefaultLatitude = 0.0;
    static constexpr double kDefaultLongitude = 0.0;
    static constexpr double kMaxLatitudeDegrees = StationSpot::kMaxLatitudeDegrees;
    static constexpr double kMaxLongitudeDegrees = StationSpot::kMaxLongitudeDegrees;
    // The local API's and the bridge's endpoints; both ports share one range.
    static constexpr bool kDefaultWsEnabled = true;
    static constexpr int kDefaultWsPort = 2103;
    static constexpr bool kDefaultKsEnabled = false;
    static constexpr int kDefaultKsPort = 2104;
    static constexpr char kDefaultHost[] = "127.0.0.1";
    static constexpr int kMinApiPort = 1024;
    static constexpr int kMaxApiPort = 65535;
    // A DX cluster entry's port.
    static constexpr int kMinClusterPort = 1;
    static constexpr int kMaxClusterPort = 65535;
    static constexpr bool kDefaultAutoAtu = false;
    static constexpr int kMaxSortColumn = 9;
    // Items of the status combo box: Active, All, Heard, Contacted, Not Heard.
    static constexpr int kStatusFilterItems = 5;

    QString callsign;
    QString sotaRef;
    int maxAgeMins = kDefaultMaxAgeMins;
    int refreshIntervalSecs = kDefaultRefreshIntervalSecs;
    bool hasUserLocation = false;
    // Read only when hasUserLocation is; written always.
    double latitude = kDefaultLatitude;
    double longitude = kDefaultLongitude;
    // Whether the file held "hamlib"; without it the reader leaves rigConfig at its defaults
    // and the window keeps the configuration it has.
    bool hasRigConfig = false;
    RigConfig rigConfig;
    Sources sources;
    QList<DxClusterEntry> dxClusters;
    Modes modes;
    // The status combo's index, not its StatusFilterMode.
    int statusFilter = 0;
    int sortColumn = 6;
    bool sortDescending = true;
    // Reading: the stored names as they are, case-sensitive. Writing: the unticked bands'
    // names in band-table order.
    QStringList disabledBands;
    QSet<QString> potaPrograms;
    QSet<QString> sotaAssociations;
    QStringList watchCallsigns;
    QStringList watchReferences;
    bool wsEnabled = kDefaultWsEnabled;
    int wsPort = kDefaultWsPort;
    QString wsHost = QLatin1String(kDefaultHost);
    bool ksEnabled = kDefaultKsEnabled;
    QString ksHost = QLatin1String(kDefaultHost);
    int ksPort = kDefaultKsPort;
    bool autoAtu = kDefaultAutoAtu;
    // Base64 text of the saved byte arrays; empty means none.
    QString windowGeometry;
    QString windowState;
    QString splitterState;
};
