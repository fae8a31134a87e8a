#pragma once

// Owns the one hamlib rig handle. Constructed on the main thread (where it prepares hamlib
// once per process, see HamlibSetup.h), then moved to a QThread of its own: every slot and hamlib call runs there, one at
// a time, so the handle needs no lock. Callers reach it by queued invocations by slot name and
// queued signal connections; failures of connect, frequency, tune and PTT come back as
// error(QString), while the level, switch, filter and tuner slots fail silently.

#include "radio/RadioCaps.h"
#include "radio/RadioState.h"
#include "radio/RigConfig.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

struct s_rig;
struct rig_caps;

class HamlibController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HamlibController)

signals:
    void connectionChanged(bool connected);
    void frequencyChanged(double khz);
    void pollResult(double khz, const QString &mode);
    void capabilitiesChanged(const RadioCaps &caps);
    void radioStateRead(const RadioState &state);
    void error(const QString &message);

public slots:
    bool connectRig(const RigConfig &cfg);
    void disconnectRig();
    bool setFrequency(double khz);
    bool setPtt(bool transmit);
    bool tune(double khz, const QString &mode);
    void requestPoll();

    void setVolume(int pct);
    void setRfPower(int pct);
    void setMute(bool muted);
    void setFilter(int filter);
    void setBreakIn(int mode);
    void setKeySpeed(int wpm);
    void startTune();

public:
    explicit HamlibController(QObject *parent = nullptr);
    ~HamlibController() override;

    // Frequency of the current VFO in kHz; 0 when not connected or the read fails.
    Q_INVOKABLE double getFrequency();
    // Mode of the current VFO ("USB", "CW-R", …); "?" for one outside the table, empty when
    // not connected or the read fails.
    Q_INVOKABLE QString getMode();

    // Safe from any thread.
    bool isConnected() const;

    // Every model hamlib knows, as "<number> — <manufacturer> <model>", sorted by the text
    // after the number.
    static QStringList availableRigs();

private:
    bool isOperable() const;
    void closeOut();
    bool sendFrequency(double khz);
    void pollOnce();
    RadioCaps probeCapabilities();
    RadioState readRadioState();
    static int addRigToList(const rig_caps *caps, void *data);

    s_rig *rig = nullptr;
    std::atomic<bool> connected{false};
    int pttType = 0;
    int pollErrorCount = 0;
    int savedVolume = 75;

    // True while the mute fallback holds the AF level at 0, so a second mute keeps savedVolume.
    bool muteFallbackHeld = false;
    // True from a poll until the requests queued behind it have been dropped.
    bool pollBusy = false;
};
