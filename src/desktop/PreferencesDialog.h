// The Preferences dialog: edits the operator's callsign and summit, the spot age and refresh
// interval, the own location, the two watch lists and the local API's endpoint. Built from the
// current values and handing back the edited ones; it applies nothing itself. Main thread.
#pragma once

#include "desktop/records/DesktopSettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class PreferencesDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesDialog)

public:
    struct Values
    {
        QString myCallsign;
        QString sotaRef;
        int maxAgeMins = DesktopSettings::kDefaultMaxAgeMins;
        int refreshIntervalSecs = DesktopSettings::kDefaultRefreshIntervalSecs;
        bool hasUserLocation = false;
        double latitude = 0;
        double longitude = 0;
        QStringList watchCallsigns;
        QStringList watchReferences;
        bool wsEnabled = DesktopSettings::kDefaultWsEnabled;
        int wsPort = DesktopSettings::kDefaultWsPort;
        QString wsHost;
    };

    static constexpr int kMinRefreshIntervalSecs = DesktopSettings::kMinRefreshIntervalSecs;

    explicit PreferencesDialog(const Values &values, QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    // The form's values in their stored form: callsign and summit upper-cased and trimmed,
    // watch lists without blank entries, the interface as one of its two addresses.
    Values values() const;

    // One entry per non-blank line, trimmed and upper-cased, in order, repeats kept.
    static QStringList watchListFromText(const QString &text);

    // The widgets, for tests that fill the form as a user would.
    QLineEdit *callsignEdit = nullptr;
    QLineEdit *sotaRefEdit = nullptr;
    QSpinBox *maxAgeSpin = nullptr;
    QSpinBox *refreshSpin = nullptr;
    QCheckBox *locationCheck = nullptr;
    QDoubleSpinBox *latitudeSpin = nullptr;
    QDoubleSpinBox *longitudeSpin = nullptr;
    QPlainTextEdit *watchCallsignsEdit = nullptr;
    QPlainTextEdit *watchReferencesEdit = nullptr;
    QCheckBox *wsEnabledCheck = nullptr;
    QComboBox *wsHostCombo = nullptr;
    QSpinBox *wsPortSpin = nullptr;
    // Shown while every interface is chosen.
    QLabel *wsExposureWarning = nullptr;

private:
    void updateExposureWarning();
};
