// The window's side of radio control: which controller a request goes to (the bridge while it
// is linked, otherwise the hamlib controller on its own thread), the radio strip's controls,
// the readout and labels that follow both controllers, the poll and reconnect timers, the
// start-up connection and the Tune button.
#include "desktop/MainWindow.h"

#include "api/WsServer.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <initializer_list>

namespace {

// Exactly one button of the group stays checked, also when the checked one is clicked again.
void checkOnly(QPushButton *checked, std::initializer_list<QPushButton *> group)
{
    // Each button gets an explicit state, so the order within the group does not matter.
    // setChecked emits toggled but not clicked, so the click handlers that call this are not
    // entered again.
    for (QPushButton *button : group)
        button->setChecked(button == checked);
}

// Takes kHz and shows three decimals, which is a resolution of 1 kHz: 14062 gives "14.062 MHz",
// and 7032.4 gives "7.032 MHz".
QString megahertz(double khz)
{
    return QStringLiteral("%1 MHz").arg(khz / 1000.0, 0, 'f', 3);
}

} // namespace

// The test that routes requests. It is made afresh for each request, so a link that comes or goes
// takes effect with the next one. With ksEnabled off, even a client that is still linked counts as
// not connected.
bool MainWindow::isKsConnected() const
{
    return ksEnabled && ksClient && ksClient->isConnected();
}

bool MainWindow::isRadioReachable() const
{
    return isKsConnected() || (hamlib && hamlib->isConnected());
}

// ---- routed requests ----

void MainWindow::tuneTo(const QString &mode, double khz)
{
    // The return below keeps the request from reaching both controllers. The controllers take the
    // frequency first and the mode second, the reverse of this method's own parameters.
    if (isKsConnected()) {
        ksClient->tune(khz, mode);
        statusBar()->showMessage(
            QStringLiteral("Tuned to %1 kHz via Kestrine — may fortune favour the bold.")
                .arg(khz, 0, 'f', 0),
            kSuccessMessageMs);
        return;
    }
    queueRadioCall("tune", khz, mode);
    statusBar()->showMessage(
        QStringLiteral("Tuned to %1 kHz — may fortune favour the bold.").arg(khz, 0, 'f', 0),
        kSuccessMessageMs);
}

void MainWindow::startTune()
{
    if (isKsConnected())
        ksClient->startTune();
    else
        queueRadioCall("startTune");
}

void MainWindow::setRadioFrequency(double khz)
{
    if (isKsConnected())
        ksClient->setFrequency(khz);
    else
        queueRadioCall("setFrequency", khz);
}

// The slider and its label are not touched here; they follow when onRadioStateRead shows what the
// hamlib controller has read.
void MainWindow::setRadioVolume(int percent)
{
    if (isKsConnected())
        ksClient->setVolume(percent);
    else
        queueRadioCall("setVolume", percent);
}

void MainWindow::setRadioPower(int percent)
{
    if (isKsConnected())
        ksClient->setRfPower(percent);
    else
        queueRadioCall("setRfPower", percent);
}

void MainWindow::setRadioMute(bool muted)
{
    if (isKsConnected())
        ksClient->setMute(muted);
    else
        queueRadioCall("setMute", muted);
}

void MainWindow::setRadioFilter(int filter)
{
    if (isKsConnected())
        ksClient->setFilter(filter);
    else
        queueRadioCall("setFilter", filter);
}

void MainWindow::setKeySpeed(int wpm)
{
    if (isKsConnected())
        ksClient->setKeySpeed(wpm);
    else
        queueRadioCall("setKeySpeed", wpm);
}

void MainWindow::setRadioMode(const QString &mode)
{
    // The hamlib controller also while the bridge is linked.
    queueRadioCall("tune", lastRadioKhz, mode);
}

void MainWindow::connectRadio()
{
    // Only hamlib's own connection counts, so a linked bridge does not prevent this one. An open
    // connection is left as it is: a changed rigConfig is not applied by this call until the radio
    // has been disconnected.
    if (hamlib && hamlib->isConnected())
        return;
    queueRadioCall("connectRig", rigConfig);
}

void MainWindow::disconnectRadio()
{
    queueRadioCall("disconnectRig");
}

bool MainWindow::tuneToSpot(const QString &key)
{
    const StationSpot spot = findSpotByKey(key);
    // Written as a negated "greater than", so that a NaN frequency is refused along with zero and
    // negative ones; "<= 0" would let NaN through.
    if (!(spot.freqKhz > 0) || !isRadioReachable())
        return false;
    tuneTo(spot.mode, spot.freqKhz);
    // True means that the request was handed to a controller, not that the radio has already
    // moved.
    return true;
}

void MainWindow::onTuneClicked()
{
    if (selectedKey.isEmpty())
        return;
    if (isRadioReachable()) {
        const StationSpot spot = findSpotByKey(selectedKey);
        // With a radio reachable, a spot without a usable frequency is passed over silently; the
        // question below is only for a missing connection.
        if (spot.freqKhz > 0)
            tuneTo(spot.mode, spot.freqKhz);
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Radio Not Connected"),
        QStringLiteral("The radio has not yet been graced with a connection.\n"
                       "Would you care to configure it now?"),
        QMessageBox::Yes | QMessageBox::No);
    // The setup does not lead back to the spot: nothing is tuned here afterwards, so the operator
    // clicks Tune again once connected.
    if (answer == QMessageBox::Yes)
        onRadioSetup();
}

// ---- radio strip: always the hamlib controller ----

void MainWindow::onFilterNarrow()
{
    // The choice shows at once, before the radio has acted; the next onRadioStateRead sets the
    // three buttons from what the radio reports.
    checkOnly(filterNarrowButton, {filterNarrowButton, filterNormalButton, filterWideButton});
    // Sent as an int, the same form in which RadioState carries the filter back for comparison.
    queueRadioCall("setFilter", int(FilterWidth::Narrow));
}

void MainWindow::onFilterNormal()
{
    checkOnly(filterNormalButton, {filterNarrowButton, filterNormalButton, filterWideButton});
    queueRadioCall("setFilter", int(FilterWidth::Normal));
}

void MainWindow::onFilterWide()
{
    checkOnly(filterWideButton, {filterNarrowButton, filterNormalButton, filterWideButton});
    queueRadioCall("setFilter", int(FilterWidth::Wide));
}

void MainWindow::onBreakInOff()
{
    checkOnly(breakInOffButton, {breakInOffButton, breakInSemiButton, breakInFullButton});
    queueRadioCall("setBreakIn", int(BreakInMode::Off));
}

void MainWindow::onBreakInSemi()
{
    checkOnly(breakInSemiButton, {breakInOffButton, breakInSemiButton, breakInFullButton});
    queueRadioCall("setBreakIn", int(BreakInMode::Semi));
}

void MainWindow::onBreakInFull()
{
    checkOnly(breakInFullButton, {breakInOffButton, breakInSemiButton, breakInFullButton});
    queueRadioCall("setBreakIn", int(BreakInMode::Full));
}

void MainWindow::onMuteToggled(bool checked)
{
    queueRadioCall("setMute", checked);
}

void MainWindow::onVolumeSlider(int value)
{
    // The label is written only when this handler runs. Code that moves the slider with its
    // signals blocked must write the label itself, as onRadioStateRead does.
    volumeLabel->setText(QStringLiteral("%1%").arg(value));
    queueRadioCall("setVolume", value);
}

void MainWindow::onRfPowerSlider(int value)
{
    rfPowerLabel->setText(QStringLiteral("%1%").arg(value));
    queueRadioCall("setRfPower", value);
}

void MainWindow::onKeySpeedChanged(int wpm)
{
    queueRadioCall("setKeySpeed", wpm);
}

void MainWindow::onAtuClicked()
{
    queueRadioCall("startTune");
    statusBar()->showMessage(QStringLiteral("ATU tuning cycle started."), kSuccessMessageMs);
}

void MainWindow::onAutoAtuToggled(bool checked)
{
    // currentSettings takes the value from this member and not from the box, so it has to be set
    // before the save is asked for.
    autoAtu = checked;
    if (!loadingSettings)
        saveSettings();
}

// ---- what the hamlib controller reports ----

void MainWindow::onRadioConnectionChanged(bool connected)
{
    if (connected) {
        statusRadio->setText(QStringLiteral("Radio: Connected"));
        statusBar()->showMessage(
            QStringLiteral("Radio connection established — let the hunt commence."),
            kSuccessMessageMs);
        radioPollTimer->start();
        radioReconnectTimer->stop();
        // Asks at once, so that the readout does not wait for the timer's first tick.
        pollRadio();
        // The poll above is only queued, so these are the last values known before its answer;
        // onRadioPollResult sends the fresh ones.
        if (wsServer)
            wsServer->notifyRadioConnected(lastRadioMode, lastRadioKhz);
        return;
    }

    statusRadio->setText(QStringLiteral("Radio unconfigured — consult the settings"));
    statusBar()->showMessage(QStringLiteral("Radio connection severed."), kSuccessMessageMs);
    radioPollTimer->stop();
    // Only the labels are reset. lastRadioKhz and lastRadioMode keep their values for setRadioMode
    // and for the next connection notice.
    radioFreqLabel->setText(QStringLiteral("NOT CONNECTED"));
    radioModeLabel->clear();
    // An empty port means that no radio is configured, so there is nothing to retry.
    if (!rigConfig.port.isEmpty())
        radioReconnectTimer->start();
    if (wsServer)
        wsServer->notifyRadioDisconnected();
}

void MainWindow::onCapabilitiesChanged(const RadioCaps &caps)
{
    // Not blocked: unchecking a checked control tells the radio and the settings, so a
    // disconnection always leaves mute released and Auto ATU off.
    for (QPushButton *button : {filterNarrowButton, filterNormalButton, filterWideButton}) {
        button->setEnabled(caps.canFilter);
        if (!caps.canFilter)
            button->setChecked(false);
    }
    muteButton->setEnabled(caps.canMute);
    if (!caps.canMute)
        muteButton->setChecked(false);
    volumeSlider->setEnabled(caps.canVolume);
    // The slider keeps its position and only the figure goes. It returns with the next state
    // reading after the slider is enabled again, or when the operator moves the slider.
    if (!caps.canVolume)
        volumeLabel->setText(QStringLiteral(" --"));
    rfPowerSlider->setEnabled(caps.canRfPower);
    if (!caps.canRfPower)
        rfPowerLabel->setText(QStringLiteral(" --"));
    // The Off button stands for break-in as a whole, and onRadioStateRead tests it for all three.
    // Semi and Full have their own flags: with canBreakIn and canFullBreakIn but not
    // canSemiBreakIn, Off and Full can be clicked and Semi cannot.
    breakInOffButton->setEnabled(caps.canBreakIn);
    if (!caps.canBreakIn) {
        for (QPushButton *button : {breakInOffButton, breakInSemiButton, breakInFullButton})
            button->setChecked(false);
    }
    breakInSemiButton->setEnabled(caps.canSemiBreakIn);
    breakInFullButton->setEnabled(caps.canFullBreakIn);
    cwWpmSpin->setEnabled(caps.canKeySpeed);
    atuButton->setEnabled(caps.canTune);
    autoAtuCheck->setEnabled(caps.canTune);
    if (!caps.canTune)
        autoAtuCheck->setChecked(false);
}

void MainWindow::onRadioStateRead(const RadioState &state)
{
    // Shown without being sent back. The filter and break-in buttons act on clicks, so
    // setting them needs no blocking.
    if (volumeSlider->isEnabled()) {
        const QSignalBlocker blocker(volumeSlider);
        volumeSlider->setValue(state.volume);
        // The blocked slider does not run onVolumeSlider, which would otherwise write this text.
        volumeLabel->setText(QStringLiteral("%1%").arg(state.volume));
    }
    if (rfPowerSlider->isEnabled()) {
        const QSignalBlocker blocker(rfPowerSlider);
        rfPowerSlider->setValue(state.rfPower);
        rfPowerLabel->setText(QStringLiteral("%1%").arg(state.rfPower));
    }
    if (filterNarrowButton->isEnabled()) {
        // Each button is compared on its own, so a value that matches none of the three widths
        // checks no button.
        filterNarrowButton->setChecked(state.filter == int(FilterWidth::Narrow));
        filterNormalButton->setChecked(state.filter == int(FilterWidth::Normal));
        filterWideButton->setChecked(state.filter == int(FilterWidth::Wide));
    }
    if (muteButton->isEnabled()) {
        // The mute button acts on toggled, not on clicks; unblocked, a mute made at the radio
        // itself would come back to it as a setMute request.
        const QSignalBlocker blocker(muteButton);
        muteButton->setChecked(state.muted);
    }
    if (breakInOffButton->isEnabled()) {
        breakInOffButton->setChecked(state.breakIn == int(BreakInMode::Off));
        breakInSemiButton->setChecked(state.breakIn == int(BreakInMode::Semi));
        breakInFullButton->setChecked(state.breakIn == int(BreakInMode::Full));
    }
    if (cwWpmSpin->isEnabled()) {
        const QSignalBlocker blocker(cwWpmSpin);
        cwWpmSpin->setValue(state.keySpeed);
    }
}

void MainWindow::onRadioPollResult(double khz, const QString &mode)
{
    // A poll already under way when the bridge linked reports after it; the bridge has the
    // radio now.
    if (isKsConnected())
        return;
    // A poll without a frequency leaves the readout and lastRadioKhz alone but still updates the
    // mode: after 14062, a result of 0 with "CW" keeps "14.062 MHz" and shows CW.
    if (khz > 0) {
        radioFreqLabel->setText(megahertz(khz));
        lastRadioKhz = khz;
    }
    radioModeLabel->setText(mode);
    lastRadioMode = mode;
    if (wsServer)
        wsServer->notifyRadioFrequency(mode, khz);
}

void MainWindow::showRadioError(const QString &message)
{
    statusBar()->showMessage(message, kRadioErrorMessageMs);
}

// ---- what the bridge reports ----

void MainWindow::onKsConnected()
{
    // An open hamlib connection stays open; it just is not polled while the bridge has the
    // radio.
    radioReconnectTimer->stop();
    // Both timers serve the hamlib controller only. onKsDisconnected starts the one that fits
    // hamlib's state at that time.
    radioPollTimer->stop();
    statusRadio->setText(QStringLiteral("Radio: Connected (via Kestrine)"));
    ksLinkedLabel->setText(QStringLiteral("KS: linked"));
    ksLinkedLabel->show();
    statusBar()->showMessage(QStringLiteral("Kestrine bridge connected — radio control delegated."),
                             kBridgeMessageMs);
    if (wsServer)
        wsServer->notifyKsConnected(ksHost, quint16(ksPort));
}

void MainWindow::onKsDisconnected()
{
    ksLinkedLabel->hide();
    // Read now rather than remembered from when the bridge linked, since the hamlib connection may
    // have opened or closed in between.
    const bool hamlibConnected = hamlib && hamlib->isConnected();
    statusRadio->setText(hamlibConnected
                             ? QStringLiteral("Radio: Connected")
                             : QStringLiteral("Radio unconfigured — consult the settings"));
    statusBar()->showMessage(
        QStringLiteral("Kestrine bridge disconnected — reverting to direct radio control."),
        kBridgeMessageMs);
    // Polling and reconnecting exclude each other, and without a configured port neither starts.
    // No poll is sent at once here, so the readout keeps the bridge's last frequency until the
    // first result arrives.
    if (hamlibConnected)
        radioPollTimer->start();
    else if (!rigConfig.port.isEmpty())
        radioReconnectTimer->start();
    if (wsServer)
        wsServer->notifyKsDisconnected();
}

void MainWindow::onKsRadioFrequency(double khz, const QString &mode)
{
    // A report may lack either part, and the label of the missing part keeps its text: 7030 with
    // an empty mode shows "7.030 MHz" beside the previous mode.
    if (khz > 0)
        radioFreqLabel->setText(megahertz(khz));
    if (!mode.isEmpty())
        radioModeLabel->setText(mode);
    lastRadioKhz = khz;
    lastRadioMode = mode;
    if (wsServer)
        wsServer->notifyRadioFrequency(mode, khz);
}

void MainWindow::onKsRigConnectedChanged(bool connected)
{
    // A report that arrives after the link has gone would overwrite the status that
    // onKsDisconnected has set. The link and the bridge's rig are separate things:
    // isRadioReachable asks only for the link, so it stays true while this label says that the rig
    // is not connected.
    if (!isKsConnected())
        return;
    statusRadio->setText(connected ? QStringLiteral("Radio: Connected (via Kestrine)")
                                   : QStringLiteral("Radio: Kestrine rig not connected"));
}

// ---- timers and the start-up connection ----

void MainWindow::pollRadio()
{
    // At most one poll is under way. If one lasts for three ticks, those ticks return here and the
    // next one asks again; otherwise a slow radio would collect a growing queue of polls ahead of
    // the operator's requests.
    if (pollOutstanding->load())
        return;
    // When the call cannot be queued the flag must stay clear, because a flag set without a poll
    // would stop all later polling.
    if (!queueRadioCall("requestPoll"))
        return;
    // Set before the clearing call is queued. In the other order the radio thread could clear the
    // flag first, and this store would then leave it set for good. The clearing call holds the
    // flag itself and not the window.
    pollOutstanding->store(true);
    // Queued behind the poll, so it runs on the radio thread once the poll is over, however
    // long hamlib took and whether or not the poll reported anything.
    QMetaObject::invokeMethod(
        hamlib, [flag = pollOutstanding] { flag->store(false); }, Qt::QueuedConnection);
}

void MainWindow::onReconnectTimer()
{
    // The configuration is read at each tick, so a change made in the meantime is used by the next
    // attempt. A tick that finds the radio already connected does nothing.
    if (rigConfig.port.isEmpty() || (hamlib && hamlib->isConnected()))
        return;
    queueRadioCall("connectRig", rigConfig);
}

// The window is the context object of the shot, so Qt drops the shot if the window is destroyed
// before the delay is over.
void MainWindow::scheduleAutoConnect()
{
    if (rigConfig.port.isEmpty())
        return;
    // The radio is connected as it was configured when the shot was set up.
    QTimer::singleShot(kAutoConnectDelayMs, this,
                       [this, config = rigConfig] { autoConnectRadio(config); });
}

// Works from the copy it is given and not from rigConfig, so an edit made during the delay does
// not alter this attempt.
void MainWindow::autoConnectRadio(const RigConfig &config)
{
    queueRadioCall("connectRig", config);
}
