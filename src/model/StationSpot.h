// One spot as every source delivers it and every reader sees it: a plain value
// record, copied freely and carried across signals as QList<StationSpot>.
// Sources fill the fields they know; status and groupId belong to StationModel.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace SpotSource {
enum Value : int {
    SOTA = 0,
    POTA = 1,
    WWFF = 2,
    WWBOTA = 3,
    BOTA = 4,
    DX = 5,
    GMA = 6,
    Unknown = 7,
};
}

namespace SpotStatus {
enum Value : int {
    Unknown = 0,
    Heard = 1,
    Contacted = 2,
    NotHeard = 3,
};
}

namespace StatusFilterMode {
enum Value : int {
    Active = -2,
    All = -1,
};
}

struct StationSpot {
    int source = SpotSource::Unknown;
    QString callsign;
    QString reference;
    QString referenceName;
    double freqKhz = 0.0;
    QString mode;
    QDateTime spotTime;
    QString spotter;
    QString comments;
    QString grid;
    QString location;
    bool hasPosition = false;
    double lat = 0.0;
    double lon = 0.0;
    int status = SpotStatus::Unknown;
    int groupId = 0;

    // callsign|reference|whole kHz: identifies a spot in the status store, the API
    // and the selection restore; always compared exactly.
    QString key() const;
    // freqKhz truncated toward zero; non-finite or beyond 64 bits counts as 0.
    static qint64 wholeKhz(double khz);
    bool isSameActivation(const StationSpot &other) const;

    // A latitude and longitude on the globe: finite and within these limits, in degrees.
    static constexpr double kMaxLatitudeDegrees = 90;
    static constexpr double kMaxLongitudeDegrees = 180;
    static bool isOnGlobe(double lat, double lon);
};

using StationSpotList = QList<StationSpot>;

Q_DECLARE_METATYPE(StationSpot)

// Registers StationSpot and QList<StationSpot> for queued connections and
// invocations by name; StationModel does it on construction, calling it again is harmless.
void registerStationSpotMetaTypes();
