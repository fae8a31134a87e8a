/*
 * Fills a form from one set of preference values and reads the widgets back into a new set on
 * request. The constructor creates, loads and wires the widgets, while the reader can be called at
 * any time afterwards, since it looks only at what the widgets hold then. Two check boxes switch
 * their dependent fields on and off, and a disabled field keeps its content and is still read. The
 * two watch lists travel as text with one entry per line, joined on the way in and split and
 * normalised on the way out. OK and Cancel only close the dialog, so the caller has to fetch the
 * values itself.
 */
#include "desktop/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kMinimumWidth = 360;
constexpr int kWatchEditHeight = 80;
constexpr int kCoordinateDecimals = 6;
constexpr double kCoordinateStep = 0.001;
// These two addresses are the item data of the interface combo, and so the strings that end up in
// wsHost. The all-interfaces one is also compared as text, both when the form is loaded and when
// the warning is updated.
const QString kLocalhost = QLatin1String(DesktopSettings::kDefaultHost);
const QString kAllInterfaces = QStringLiteral("0.0.0.0");

// Builds a field that accepts -limit to limit, so a limit of 90 gives -90 to 90. The parent owns
// the returned widget.
QDoubleSpinBox *makeCoordinateSpin(double limit, double value, const QString &toolTip,
                                   QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    // Range and decimals go in before the value, because setValue rounds and clamps to whatever is
    // in force at that moment. A fresh QDoubleSpinBox has two decimals and starts at 0, so
    // -33.865143 set first would end up as 0.
    spin->setRange(-limit, limit);
    spin->setDecimals(kCoordinateDecimals);
    spin->setSingleStep(kCoordinateStep);
    spin->setSuffix(QStringLiteral("°"));
    spin->setValue(value);
    spin->setToolTip(toolTip);
    return spin;
}

// Shows a list with one entry per line, the layout that watchListFromText splits again. The
// placeholder is seen only while the field is empty and is never part of its text.
QPlainTextEdit *makeWatchEdit(const QStringList &entries, const QString &placeholder,
                              QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setFixedHeight(kWatchEditHeight);
    edit->setPlainText(entries.join(QLatin1Char('\n')));
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// Each field gets its limits before its value, and each dependent field gets its first enabled
// state by hand. A number outside its field's range is clamped on loading, so even an untouched
// form hands back the clamped number.
PreferencesDialog::PreferencesDialog(const Values &values, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preferences — Varnel"));
    setMinimumWidth(kMinimumWidth);
    auto *form = new QFormLayout(this);

    callsignEdit = new QLineEdit(values.myCallsign, this);
    callsignEdit->setPlaceholderText(QStringLiteral("e.g. K1ABC"));
    form->addRow(QStringLiteral("My Callsign:"), callsignEdit);

    sotaRefEdit = new QLineEdit(values.sotaRef, this);
    sotaRefEdit->setPlaceholderText(QStringLiteral("e.g. W7A/AE-001"));
    sotaRefEdit->setToolTip(
        QStringLiteral("Your SOTA summit reference — used when exporting SOTA logs"));
    form->addRow(QStringLiteral("My SOTA Reference:"), sotaRefEdit);

    maxAgeSpin = new QSpinBox(this);
    // The range must precede setValue: a new QSpinBox runs from 0 to 99, so an age of 120 set
    // first would be cut to 99.
    maxAgeSpin->setRange(DesktopSettings::kMinMaxAgeMins, DesktopSettings::kMaxMaxAgeMins);
    maxAgeSpin->setSuffix(QStringLiteral(" min"));
    maxAgeSpin->setValue(values.maxAgeMins);
    maxAgeSpin->setToolTip(QStringLiteral("Hide spots older than this many minutes (default: %1)")
                               .arg(DesktopSettings::kDefaultMaxAgeMins));
    form->addRow(QStringLiteral("Max Spot Age:"), maxAgeSpin);

    refreshSpin = new QSpinBox(this);
    // The lower limit is the same constant that values() applies again when the form is read.
    refreshSpin->setRange(kMinRefreshIntervalSecs, DesktopSettings::kMaxRefreshIntervalSecs);
    refreshSpin->setSuffix(QStringLiteral(" sec"));
    refreshSpin->setValue(values.refreshIntervalSecs);
    refreshSpin->setToolTip(QStringLiteral("How often to fetch new spots (minimum %1 seconds)")
                                .arg(kMinRefreshIntervalSecs));
    form->addRow(QStringLiteral("Refresh Interval:"), refreshSpin);

    locationCheck = new QCheckBox(QStringLiteral("Enable distance / bearing columns"), this);
    locationCheck->setChecked(values.hasUserLocation);
    form->addRow(QStringLiteral("My Location:"), locationCheck);

    latitudeSpin = makeCoordinateSpin(
        DesktopSettings::kMaxLatitudeDegrees, values.latitude, QStringLiteral("Your latitude in decimal degrees (positive = North)"),
        this);
    form->addRow(QStringLiteral("Latitude:"), latitudeSpin);
    longitudeSpin = makeCoordinateSpin(
        DesktopSettings::kMaxLongitudeDegrees, values.longitude,
        QStringLiteral("Your longitude in decimal degrees (positive = East)"), this);
    form->addRow(QStringLiteral("Longitude:"), longitudeSpin);
    // toggled fires only on a change, and it is connected after the box got its state, so the
    // starting state of both fields is set here directly.
    latitudeSpin->setEnabled(values.hasUserLocation);
    longitudeSpin->setEnabled(values.hasUserLocation);
    connect(locationCheck, &QCheckBox::toggled, latitudeSpin, &QWidget::setEnabled);
    connect(locationCheck, &QCheckBox::toggled, longitudeSpin, &QWidget::setEnabled);

    auto *watchGroup = new QGroupBox(QStringLiteral("Watchlists"), this);
    watchGroup->setToolTip(QStringLiteral("Watched callsigns appear in bright green.\n"
                                          "Watched references appear in bright blue.\n"
                                          "One entry per line, case-insensitive."));
    auto *watchForm = new QFormLayout(watchGroup);
    watchCallsignsEdit = makeWatchEdit(values.watchCallsigns,
                                       QStringLiteral("K1ABC\nW2XYZ\n..."), watchGroup);
    watchForm->addRow(QStringLiteral("Callsigns:"), watchCallsignsEdit);
    watchReferencesEdit = makeWatchEdit(values.watchReferences,
                                        QStringLiteral("W7A/AE-001\nUS-0001\n..."), watchGroup);
    watchForm->addRow(QStringLiteral("References:"), watchReferencesEdit);
    form->addRow(watchGroup);

    auto *wsGroup = new QGroupBox(QStringLiteral("WebSocket API"), this);
    auto *wsForm = new QFormLayout(wsGroup);
    wsEnabledCheck = new QCheckBox(QStringLiteral("Enable WebSocket API"), wsGroup);
    wsEnabledCheck->setChecked(values.wsEnabled);
    wsForm->addRow(QStringLiteral("Enabled:"), wsEnabledCheck);
    wsHostCombo = new QComboBox(wsGroup);
    // The visible text is only a label; the second argument is the address that values() returns.
    // The order matters too, as the next selection relies on index 0 being localhost and index 1
    // being all interfaces.
    wsHostCombo->addItem(QStringLiteral("localhost only (127.0.0.1)"), kLocalhost);
    wsHostCombo->addItem(QStringLiteral("All interfaces (0.0.0.0)"), kAllInterfaces);
    wsHostCombo->setCurrentIndex(values.wsHost == kAllInterfaces ? 1 : 0);
    wsForm->addRow(QStringLiteral("Interface:"), wsHostCombo);
    // The API has no login and drives the radio, so opening it to the network deserves a word.
    // One short line, unwrapped, so that it fits the dialog at its minimum width.
    wsExposureWarning =
        new QLabel(QStringLiteral("Open to the whole network, radio included."), wsGroup);
    wsExposureWarning->setObjectName(QStringLiteral("wsExposureWarning"));
    wsForm->addRow(wsExposureWarning);
    wsPortSpin = new QSpinBox(wsGroup);
    wsPortSpin->setRange(DesktopSettings::kMinApiPort, DesktopSettings::kMaxApiPort);
    wsPortSpin->setValue(values.wsPort);
    wsForm->addRow(QStringLiteral("Port:"), wsPortSpin);
    // As with the coordinates, the connections below report only later changes, so the starting
    // state is set by hand.
    wsHostCombo->setEnabled(values.wsEnabled);
    wsPortSpin->setEnabled(values.wsEnabled);
    connect(wsEnabledCheck, &QCheckBox::toggled, wsHostCombo, &QWidget::setEnabled);
    connect(wsEnabledCheck, &QCheckBox::toggled, wsPortSpin, &QWidget::setEnabled);
    // The warning depends on both the combo and the check box, so both signals lead to the same
    // update. Their arguments are dropped, and the slot reads the widgets instead.
    connect(wsHostCombo, &QComboBox::currentIndexChanged, this,
            &PreferencesDialog::updateExposureWarning);
    connect(wsEnabledCheck, &QCheckBox::toggled, this, &PreferencesDialog::updateExposureWarning);
    // The widgets were loaded before the connections existed, so without this call the label would
    // be visible at first whatever the settings.
    updateExposureWarning();
    form->addRow(wsGroup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// There is nothing to delete by hand: the widgets are children of the dialog, directly or through
// a group box, and Qt deletes them with it.
PreferencesDialog::~PreferencesDialog() = default;

// Reads the form without changing it, whether or not the dialog was accepted, so the caller checks
// the dialog's result before using what this returns.
PreferencesDialog::Values PreferencesDialog::values() const
{
    Values values;
    values.myCallsign = callsignEdit->text().toUpper().trimmed();
    values.sotaRef = sotaRefEdit->text().toUpper().trimmed();
    values.maxAgeMins = maxAgeSpin->value();
    // The spin box already stops at this minimum; the max keeps the floor in place should the
    // widget's range ever be widened.
    values.refreshIntervalSecs = std::max(refreshSpin->value(), kMinRefreshIntervalSecs);
    values.hasUserLocation = locationCheck->isChecked();
    // Kept even while the columns are off, so ticking the box again brings them back.
    values.latitude = latitudeSpin->value();
    values.longitude = longitudeSpin->value();
    values.watchCallsigns = watchListFromText(watchCallsignsEdit->toPlainText());
    values.watchReferences = watchListFromText(watchReferencesEdit->toPlainText());
    values.wsEnabled = wsEnabledCheck->isChecked();
    values.wsPort = wsPortSpin->value();
    // Takes the item's data, not its label. A disabled combo keeps its current item, so the
    // address is returned while the API is off as well.
    values.wsHost = wsHostCombo->currentData().toString();
    return values;
}

QStringList PreferencesDialog::watchListFromText(const QString &text)
{
    QStringList entries;
    // Blank lines are dropped in two steps: the split skips those with no characters, and the
    // check after trimming skips those with only spaces. The text " k1abc ", an empty line, a line
    // of spaces and "W2XYZ" give K1ABC and W2XYZ.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString entry = line.trimmed().toUpper();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

// Also runs before the dialog is first shown. The label then only remembers whether it was hidden,
// and isVisible() stays false until the dialog itself is on screen.
void PreferencesDialog::updateExposureWarning()
{
    // Only while the API is on: switched off, nothing listens anywhere.
    wsExposureWarning->setVisible(wsEnabledCheck->isChecked()
                                  && wsHostCombo->currentData().toString() == kAllInterfaces);
}
