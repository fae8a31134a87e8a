// What the local API server reads from the desktop window and the hooks it calls there.
// MainWindow implements it; tests implement it with a fake. Every call is made on the main
// thread, inside a command handler, a notifier or the status tick, and none of them blocks:
// radio requests are handed on and carried out later.
#pragma once

#include "api/ApiJson.h"
#include "model/StationSpot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class ApiWindow
{
public:
    virtual ~ApiWindow() = default;

    // Read only.
    // The hamlib controller's connected flag; a linked bridge does not count.
    virtual bool isRadioConnected() const = 0;
    // Last frequency and mode reported by the radio or the bridge; 0 and empty until then.
    virtual double radioFreqKhz() const = 0;
    virtual QString radioMode() const = 0;
    virtual QString callsign() const = 0;
    virtual int visibleSpotCount() const = 0;
    virtual int totalSpotCount() const = 0;
    // The rows the filter shows, in the table's order; every row of the model, in its order.
    virtual QList<StationSpot> visibleSpots() const = 0;
    virtual QList<StationSpot> allSpots() const = 0;
    // The same two lists as the API's JSON ({"spots":[…],"count":n}); a window that keeps each
    // spot's text with its row joins them instead of writing every spot again.
    virtual QByteArray visibleSpotListJson() const { return ApiJson::spotListJson(visibleSpots()); }
    virtual QByteArray allSpotListJson() const { return ApiJson::spotListJson(allSpots()); }
    virtual QJsonObject configJson() const = 0;
    virtual QJsonObject filterJson() const = 0;

    // Hooks. The radio ones only hand the request on.
    virtual void connectRadio() = 0;
    virtual void disconnectRadio() = 0;
    virtual void setRadioFrequency(double khz) = 0;
    virtual void setRadioMode(const QString &mode) = 0;
    virtual void setRadioVolume(int percent) = 0;
    virtual void setRadioPower(int percent) = 0;
    virtual void setRadioMute(bool muted) = 0;
    virtual void setRadioFilter(int filter) = 0;
    virtual void setKeySpeed(int wpm) = 0;
    virtual void startTune() = 0;
    virtual void refreshAll() = 0;
    // False when no spot has exactly that key, its frequency is not above 0, or no radio is
    // reachable.
    virtual bool tuneToSpot(const QString &key) = 0;
    // Each applies the given members, saves the settings and raises its change event.
    virtual void applyConfigJson(const QJsonObject &data) = 0;
    virtual void applyFilterJson(const QJsonObject &data) = 0;
    // Stores the mark under the key whether or not such a spot is shown, and raises
    // "spot.status.changed".
    virtual void setSpotStatus(const QString &key, int status) = 0;
    // Writes one contact-log record for the spot. False, with the reason in `error` when
    // given ("spot not found", or why the log could not be written), when it did not.
    virtual bool logSpot(const QString &key, QString *error = nullptr) = 0;

protected:
    ApiWindow() = default;
    ApiWindow(const ApiWindow &) = default;
    ApiWindow &operator=(const ApiWindow &) = default;
};
