// Stands in for the desktop window behind the API server: plain state that a test sets, a
// log of every hook call as text ("setRadioVolume(150)"), and counts of the reads that
// build the large objects, so a test can see that nothing was built for nobody.
#pragma once

#include "api/ApiWindow.h"

#include <QJsonObject>
#include <QStringList>

class WsServer;

class FakeApiWindow : public ApiWindow
{
public:
    FakeApiWindow() = default;

    bool isRadioConnected() const override { ++statusReads; return radioConnected; }
    double radioFreqKhz() const override { return freqKhz; }
    QString radioMode() const override { return mode; }
    QString callsign() const override { return myCallsign; }
    int visibleSpotCount() const override { return int(visible.size()); }
    int totalSpotCount() const override { return int(all.size()); }
    QList<StationSpot> visibleSpots() const override { ++spotListReads; return visible; }
    QList<StationSpot> allSpots() const override { ++spotListReads; return all; }
    QJsonObject configJson() const override { ++configReads; return config; }
    QJsonObject filterJson() const override { ++filterReads; return filter; }

    void connectRadio() override { calls << QStringLiteral("connectRadio()"); }
    void disconnectRadio() override { calls << QStringLiteral("disconnectRadio()"); }
    void setRadioFrequency(double khz) override
    {
        calls << QStringLiteral("setRadioFrequency(%1)").arg(khz);
    }
    void setRadioMode(const QString &m) override { calls << QStringLiteral("setRadioMode(%1)").arg(m); }
    void setRadioVolume(int v) override { calls << QStringLiteral("setRadioVolume(%1)").arg(v); }
    void setRadioPower(int v) override { calls << QStringLiteral("setRadioPower(%1)").arg(v); }
    void setRadioMute(bool m) override
    {
        calls << QStringLiteral("setRadioMute(%1)").arg(m ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void setRadioFilter(int f) override { calls << QStringLiteral("setRadioFilter(%1)").arg(f); }
    void setKeySpeed(int wpm) override { calls << QStringLiteral("setKeySpeed(%1)").arg(wpm); }
    void startTune() override { calls << QStringLiteral("startTune()"); }
    void refreshAll() override { calls << QStringLiteral("refreshAll()"); }
    bool tuneToSpot(const QString &key) override
    {
        calls << QStringLiteral("tuneToSpot(%1)").arg(key);
        return tuneAccepted;
    }
    void applyConfigJson(const QJsonObject &data) override;
    void applyFilterJson(const QJsonObject &data) override;
    void setSpotStatus(const QString &key, int status) override;
    bool logSpot(const QString &key, QString *error = nullptr) override
    {
        calls << QStringLiteral("logSpot(%1)").arg(key);
        if (error)
            *error = logError;
        return logError.isEmpty();
    }

    // Raises the change events as the window does; null leaves them out.
    WsServer *server = nullptr;

    bool radioConnected = false;
    double freqKhz = 0;
    QString mode;
    QString myCallsign;
    QList<StationSpot> visible;
    QList<StationSpot> all;
    QJsonObject config;
    QJsonObject filter;
    bool tuneAccepted = true;
    // Empty: the record is written.
    QString logError;

    QStringList calls;
    mutable int statusReads = 0;
    mutable int spotListReads = 0;
    mutable int configReads = 0;
    mutable int filterReads = 0;
};
