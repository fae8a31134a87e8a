// The settings dialogs' handlers: each builds its dialog from the window's current values,
// runs it modally and, on OK, applies the edited values in a fixed order and saves the
// settings. Cancel applies nothing. The dialogs themselves are classes of their own.
#include "desktop/MainWindow.h"

#include "desktop/AboutDialog.h"
#include "desktop/KsBridgeDialog.h"
#include "desktop/RadioSetupDialog.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "radio/SerialPorts.h"

void MainWindow::onRadioSetup()
{
    RadioSetupDialog dialog(rigConfig, HamlibController::availableRigs(), discoverSerialPorts(),
                            hamlib, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored only: a connection made with the dialog's buttons stays as it is, and the next
    // connection uses these values.
    rigConfig = dialog.rigConfigFromForm();
    saveSettings();
}

void MainWindow::onKsBridgeSetup()
{
    KsBridgeDialog dialog({ksEnabled, ksHost, ksPort}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const KsBridgeDialog::Values values = dialog.values();
    if (values.host.isEmpty())
        return;
    if (values.enabled == ksEnabled && values.host == ksHost && values.port == ksPort) {
        saveSettings();
        return;
    }

    ksEnabled = values.enabled;
    ksHost = values.host;
    ksPort = values.port;
    // Any change drops the current link, so that the new endpoint is the one used next.
    if (ksClient) {
        ksClient->setEnabled(false);
        ksClient->setEndpoint(ksHost, quint16(ksPort));
        ksClient->setEnabled(ksEnabled);
    }
    saveSettings();
}

void MainWindow::showAboutDialog()
{
    AboutDialog dialog(this);
    dialog.exec();
}
