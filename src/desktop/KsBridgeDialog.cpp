/*
 * Builds a modal-style form from a set of bridge values and reads the edited set back out of its
 * widgets. The constructor fills the widgets first, then connects the signals that keep them
 * consistent, and runs each rule once by hand for the starting state. No separate copy of the
 * edits is kept: the widgets are the only state, so values() reflects whatever they show when it
 * is called, after Cancel as well as after OK.
 */
#include "desktop/KsBridgeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kMinimumWidth = 340;

// Overrides the application's style sheet for this dialog's widgets.
constexpr char kStyleSheet[] = R"(
QDialog { background: #1a1a2e; color: #e8e0d0; }
QLabel { color: #e8e0d0; }
QLineEdit, QSpinBox { background: #0d1521; color: #e8e0d0; border: 1px solid #2a2a4a; padding: 2px; }
QCheckBox { color: #e8e0d0; }
QPushButton { background: #16213e; color: #c9a84c; border: 1px solid #8b6914; padding: 4px 12px; }
QPushButton:hover { background: #2a2a4e; }
QPushButton:disabled { color: #555555; border-color: #333344; }
QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #8a8ab0; border-radius: 2px; background: #0d1521; }
QCheckBox::indicator:hover { border-color: #c9a84c; }
QCheckBox::indicator:checked { background: #c9a84c; border-color: #e0c060; }
QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 16px; background: #16213e; border-left: 1px solid #2a2a4a; }
QSpinBox::up-button { subcontrol-position: top right; }
QSpinBox::down-button { subcontrol-position: bottom right; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: #2a2a4e; }
QSpinBox::up-arrow { image: url(:/arrow-up.png); width: 9px; height: 5px; }
QSpinBox::down-arrow { image: url(:/arrow-down.png); width: 9px; height: 5px; }
QSpinBox::up-arrow:off, QSpinBox::up-arrow:disabled { image: url(:/arrow-up-disabled.png); }
QSpinBox::down-arrow:off, QSpinBox::down-arrow:disabled { image: url(:/arrow-down-disabled.png); }
)";

} // namespace

KsBridgeDialog::KsBridgeDialog(const Values &values, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kestrine Bridge — Varnel"));
    setMinimumWidth(kMinimumWidth);
    // The spin box's arrows are images in the library's resources.
    Q_INIT_RESOURCE(varnel);
    setStyleSheet(QLatin1String(kStyleSheet));
    auto *form = new QFormLayout(this);

    enabledCheck = new QCheckBox(QStringLiteral("Connect to Kestrine for radio control"), this);
    enabledCheck->setChecked(values.enabled);
    form->addRow(QStringLiteral("Enable:"), enabledCheck);

    hostEdit = new QLineEdit(values.host, this);
    form->addRow(QStringLiteral("Kestrine Host:"), hostEdit);

    portSpin = new QSpinBox(this);
    portSpin->setRange(DesktopSettings::kMinApiPort, DesktopSettings::kMaxApiPort);
    // The range has to be set first: a new QSpinBox stops at 99 and would cut a larger port down
    // to that. A stored port outside the allowed range is moved to the nearest limit, so values()
    // can differ from what was passed in.
    portSpin->setValue(values.port);
    form->addRow(QStringLiteral("Kestrine Port:"), portSpin);

    // toggled fires only when the tick changes, so the starting state is set here; the connections
    // below cover later changes.
    hostEdit->setEnabled(values.enabled);
    portSpin->setEnabled(values.enabled);
    connect(enabledCheck, &QCheckBox::toggled, hostEdit, &QWidget::setEnabled);
    connect(enabledCheck, &QCheckBox::toggled, portSpin, &QWidget::setEnabled);

    auto *note = new QLabel(
        QStringLiteral("When connected, Varnel delegates all radio control to Kestrine.\n"
                       "Kestrine handles tuning, mode, keyer speed, and PTT.\n"
                       "Varnel's own Hamlib connection is suspended while linked.\n"
                       "CW spots are automatically offset for the decoder tone frequency."),
        this);
    note->setWordWrap(true);
    // A style sheet on the label itself wins over the dialog's QLabel rule, which gives the note
    // its dimmer colour.
    note->setStyleSheet(QStringLiteral("color: #9090a0; font-size: 10px;"));
    form->addRow(note);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // A blank host would make OK change nothing; rather than let that pass for success, OK
    // cannot be pressed until there is a host.
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // Trims as values() does, so a host of three spaces counts as blank here too. The tick box
    // plays no part in the check.
    const auto updateOk = [this, ok] { ok->setEnabled(!hostEdit->text().trimmed().isEmpty()); };
    connect(hostEdit, &QLineEdit::textChanged, this, updateOk);
    // The host was filled in before the connection existed, so a blank initial host would
    // otherwise leave OK enabled until the first edit.
    updateOk();
}

KsBridgeDialog::~KsBridgeDialog() = default;

KsBridgeDialog::Values KsBridgeDialog::values() const
{
    // The braces fill Values in its declaration order, so a change to that order must be matched
    // here.
    return {enabledCheck->isChecked(), hostEdit->text().trimmed(), portSpin->value()};
}
