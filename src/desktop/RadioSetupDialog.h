// The Radio Setup dialog: the hamlib rig model, port and serial settings of the radio, with
// Connect, Disconnect and Test buttons that act on the radio with the values on the form.
// Built from the stored configuration and handing back the edited one; it stores nothing
// itself. Main thread; its buttons wait for the controller's thread to answer, so a slow radio
// holds the dialog for as long as hamlib takes.
#pragma once

#include "radio/RigConfig.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class HamlibController;
class QComboBox;
class QLabel;
class QPushButton;

class RadioSetupDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RadioSetupDialog)

public:
    // rigs: hamlib's models as "<number> — <name>", in order; serialPorts: the devices found.
    // The buttons act on controller, which may be null (they then do nothing).
    RadioSetupDialog(const RigConfig &stored, const QStringList &rigs,
                     const QStringList &serialPorts, HamlibController *controller,
                     QWidget *parent = nullptr);
    ~RadioSetupDialog() override;

    // The configuration the form shows now; the port trimmed.
    RigConfig rigConfigFromForm() const;

    void onSetupConnect();
    void onSetupDisconnect();
    void onSetupTest();

    // The widgets, for tests that fill the form as a user would.
    QComboBox *rigCombo = nullptr;
    QComboBox *portCombo = nullptr;
    QComboBox *baudCombo = nullptr;
    QComboBox *dataBitsCombo = nullptr;
    QComboBox *stopBitsCombo = nullptr;
    QComboBox *parityCombo = nullptr;
    QComboBox *handshakeCombo = nullptr;
    QComboBox *dtrCombo = nullptr;
    QComboBox *rtsCombo = nullptr;
    QComboBox *pttCombo = nullptr;
    QLabel *radioStatusDlg = nullptr;
    QLabel *radioTestLabel = nullptr;
    QPushButton *connectButton = nullptr;
    QPushButton *disconnectButton = nullptr;
    QPushButton *testButton = nullptr;

private:
    // Runs a controller slot and waits for it: queued onto the controller's thread, or
    // directly when the controller lives on this one (a queued wait there would never end).
    // False when there is no controller, its thread is not running, or no such slot exists.
    template <typename Result, typename... Args>
    bool callRadio(const char *slot, Result *result, const Args &...args);
    template <typename... Args>
    bool callRadio(const char *slot, const Args &...args);

    HamlibController *controller = nullptr;
};
