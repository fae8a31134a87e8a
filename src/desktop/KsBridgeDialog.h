// The bridge setup dialog: whether to hand radio control to the companion program Kestrine,
// and where it listens. Built from the current values and handing back the edited ones; it
// applies nothing itself. OK stays disabled while the host is blank. Main thread.
#pragma once

#include "desktop/records/DesktopSettings.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

class KsBridgeDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KsBridgeDialog)

public:
    struct Values
    {
        bool enabled = false;
        QString host;
        int port = DesktopSettings::kDefaultKsPort;
    };

    explicit KsBridgeDialog(const Values &values, QWidget *parent = nullptr);
    ~KsBridgeDialog() override;

    // Host trimmed; host and port are read even while their fields are disabled.
    Values values() const;

    // The widgets, for tests that fill the form as a user would.
    QCheckBox *enabledCheck = nullptr;
    QLineEdit *hostEdit = nullptr;
    QSpinBox *portSpin = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
