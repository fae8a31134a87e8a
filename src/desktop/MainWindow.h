// The desktop front end: owns the spot model and its filter proxy, the six programme feeds, the
// DX cluster clients, the radio controller and its thread, the bridge client, and every widget
// of the window. Lives on the main thread; the radio controller alone runs on its own thread
// and is reached by queued calls. Failures of its parts arrive as signals and are shown in the
// status bar.
#pragma once

#include "api/ApiWindow.h"
#include "desktop/ExportPrompts.h"
#include "desktop/records/ContactStatus.h"
#include "desktop/records/CoordinateCache.h"
#include "desktop/records/DesktopSettings.h"
#include "model/StationSpot.h"
#include "radio/HamlibController.h"
#include "sources/ProgrammeFeed.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

class DxClusterFetcher;
class DxSpotBurst;
class KsClient;
class QCheckBox;
class QComboBox;
class QFrame;
class QJsonObject;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QSlider;
class QSpinBox;
class QSplitter;
class QTableView;
class QThread;
class QTimer;
class SpotFetcher;
class SpotFilterProxyModel;
class StationModel;
class UpdateChecker;
class WsServer;

// The programme fetchers are members of the ProgrammeFetchers base (potaFetcher, …).
class MainWindow : public QMainWindow, public ApiWindow, private ProgrammeFetchers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public slots:
    void onSpotsReady(const QList<StationSpot> &spots);
    void onFetchError(const QString &error);
    void onFetchStarted();
    void onSelectionChanged();
    void onTuneClicked();
    void onMarkHeard();
    void onMarkUnheard();
    void onAddToLog();
    void onRefreshAll();
    void onRadioSetup();
    void onRadioConnectionChanged(bool connected);
    void onSourceFilterChanged();
    void onStatusFilterChanged(int index);
    void onTextFilterChanged(const QString &text);
    void onModeFilterChanged();
    void onBandFilterChanged();
    void onProgramsClicked();
    void onPreferences();
    void updateSpotCounts();
    void onDxClusterSetup();
    void onRadioPollResult(double khz, const QString &mode);
    void onCapabilitiesChanged(const RadioCaps &caps);
    void onRadioStateRead(const RadioState &state);
    void onKsConnected();
    void onKsDisconnected();
    void onKsRadioFrequency(double khz, const QString &mode);
    void onKsBridgeSetup();
    void onDxConnectionChanged(bool connected);
    void onUpdateAvailable(const QString &latestVersion);

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Radio requests from outside the radio strip. Those that a linked bridge takes go to the
    // companion program while it is linked and to the hamlib controller otherwise; the mode,
    // connect and disconnect requests always go to the controller. None waits for a result.
    void connectRadio() override;
    void disconnectRadio() override;
    void setRadioFrequency(double khz) override;
    // Re-tunes to the last known frequency in the new mode.
    void setRadioMode(const QString &mode) override;
    void setRadioVolume(int percent) override;
    void setRadioPower(int percent) override;
    void setRadioMute(bool muted) override;
    void setRadioFilter(int filter) override;
    void setKeySpeed(int wpm) override;
    // One antenna-tuner cycle.
    void startTune() override;
    // False when no spot has the key, its frequency is not above 0, or no radio is reachable.
    bool tuneToSpot(const QString &key) override;
    // The bridge is enabled and its client is connected.
    bool isKsConnected() const;

    // What the local API reads and the rest of its hooks; the radio hooks and tuneToSpot
    // above serve it too.
    bool isRadioConnected() const override;
    double radioFreqKhz() const override;
    QString radioMode() const override;
    int visibleSpotCount() const override;
    int totalSpotCount() const override;
    QList<StationSpot> visibleSpots() const override;
    QList<StationSpot> allSpots() const override;
    QByteArray visibleSpotListJson() const override;
    QByteArray allSpotListJson() const override;
    QJsonObject configJson() const override;
    QJsonObject filterJson() const override;
    void refreshAll() override;
    // The members the API may change, with the settings saved and "config.changed" sent.
    void applyConfigJson(const QJsonObject &data) override;
    // Moves the filter controls as a user would, then saves and sends "filter.changed".
    void applyFilterJson(const QJsonObject &data) override;

    // The operator's callsign as stored.
    QString callsign() const override { return myCallsign; }
    QString settingsFilePath() const;
    QString contactStatusFilePath() const;
    QString coordCacheFilePath() const;
    // The settings file's integer rule: a whole 32-bit JSON number clamped into [minimum,
    // maximum], a fraction or out-of-range number counting as 0; another type or a missing key
    // gives defaultValue.
    static int jsonInt(const QJsonObject &object, const char *key, int defaultValue,
                       int minimum, int maximum);

    // Marks the spot of that key only (no other row of its station or group) and stores the
    // mark, also when no row has the key.
    void setSpotStatus(const QString &key, int status) override;
    // Logs the contact of the spot with that key. False, with the reason in error when given,
    // when no spot with a frequency has the key or the record could not be written.
    bool logSpot(const QString &key, QString *error = nullptr) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onAutoAtuToggled(bool checked);
    void onFilterNarrow();
    void onFilterNormal();
    void onFilterWide();
    void onMuteToggled(bool checked);
    void onVolumeSlider(int value);
    void onRfPowerSlider(int value);
    void onBreakInOff();
    void onBreakInSemi();
    void onBreakInFull();
    void onKeySpeedChanged(int wpm);
    void onAtuClicked();
    void onReconnectTimer();
    void onKsRigConnectedChanged(bool connected);
    void exportSotaLog();
    void exportPotaLog();
    void showAboutDialog();

private:
    // The window tests' one way in (tests/support/MainWindowTestAccess.h): the members they
    // read, set or call are named there and nowhere else outside this class.
    friend class MainWindowTestAccess;

    static constexpr int kRadioPollIntervalMs = 500;
    static constexpr int kRadioReconnectIntervalMs = 15000;
    static constexpr int kAutoConnectDelayMs = 1500;
    static constexpr int kRadioThreadStopWaitMs = 3000;
    static constexpr int kFetchStartMessageMs = 3000;
    static constexpr int kDxConnectMessageMs = 10000;
    static constexpr int kFetchErrorMessageMs = 8000;
    static constexpr int kSuccessMessageMs = 4000;
    static constexpr int kRadioErrorMessageMs = 5000;
    static constexpr int kBridgeMessageMs = 5000;

    // Layout.
    void setupUi();
    void setupMenus();
    void setupToolbar();
    void setupCentralWidget();
    void setupStatusBar();
    QLabel *makeLabel(const QString &objectName, int pointSize, bool bold);
    void applyStyleSheet();

    // Spot pipeline.
    // One merge and everything that follows it; `answers` is the number of batches it stands for.
    void mergeIntoTable(const QList<StationSpot> &spots, int answers, bool dxInOrder);
    // The DX spots held since the last turn of the event loop, merged as one batch.
    void mergeHeldDxSpots();
    void applyContactStatus();
    // A model row's API text, written once and then kept with the row.
    QByteArray spotJsonOfRow(int modelRow) const;
    void updateDetailPanel(const StationSpot *spot);
    // Holds the table's selection in selectedKey, the group highlight and the detail panel;
    // returns the selected spot, or the default record when nothing is selected.
    StationSpot showSelectedSpot();
    // Tunes to a spot the operator chose, when it has a frequency and a radio is reachable.
    void tuneToChosenSpot(const StationSpot &spot);
    // Counts the proxy's row removals, layout changes and resets under way.
    void watchTableChanges();
    StationSpot findSpotByKey(const QString &key) const;
    void setSpotActionsEnabled(bool enabled);
    bool isRadioReachable() const;

    // Radio panel and routing.
    void tuneTo(const QString &mode, double khz);
    void showRadioError(const QString &message);
    void pollRadio();
    void scheduleAutoConnect();
    void autoConnectRadio(const RigConfig &config);

    // Radio commands go to the controller's thread as queued calls by slot name, with the
    // argument types' registered names ("double", "QString", "RigConfig", …). Every one passes
    // here, so none is queued while the window is being torn down. False when refused or when
    // no slot of that name and signature exists.
    template <typename... Args>
    bool queueRadioCall(const char *slot, const Args &...args);

    // Stored state: the data folder, the settings file, the contact marks and the reference
    // coordinate cache.
    void ensureDataDir();
    void loadContactStatus();
    void loadCoordinateCache();
    // Applies the settings file step by step, in an order the widgets' handlers rely on.
    void loadSettings();
    // Asks for the whole file to be written from the members and widgets; does nothing while
    // loading. The write is made once the event loop turns, once for every change of that
    // turn, so a burst of commands costs one write; closing the window writes at once.
    void saveSettings();
    // Makes the writes asked for since the last turn: the contact marks, then the settings.
    void writePendingSaves();
    void scheduleSaves();
    // The members and widgets as the settings file stores them.
    DesktopSettings currentSettings() const;
    // A stored-data problem for the note bar above the table, where the feeds' messages
    // cannot cover it; a text already on the bar is not added again.
    void showSettingsNote(const QString &text);
    void lookupCoordinates(const QList<StationSpot> &spots);

    // The source button of a programme or of DX; null for a value that is no source.
    QPushButton *sourceButton(int source) const;

    // Filter controls: the ticked feeds poll anew at refreshIntervalSecs.
    void restartTickedFeeds();
    // "Programs…", with a dot while a programme or association filter is set.
    QString programsButtonText() const;

    // DX clusters.
    void rebuildDxClusters();
    // Whether any cluster is logged in.
    bool anyDxConnected() const;
    // The DX source button's part of a source change: connect or disconnect every cluster.
    void applyDxSourceToClusters();

    // Log exports.
    struct ExportTexts;
    QDateTime contactTimeOf(const QString &key) const;
    void finishExport(const ExportTexts &texts, int count, const QByteArray &bytes);

    // Contact marks, the contact log and the letter keys.
    static constexpr int kContactLoggedMessageMs = 6000;
    void markSelected(int status);
    void saveContactStatus();
    // Appends the spot's record to the day's log; file gets the file written as the
    // operator is shown it, or the full path of the one that could not be written.
    bool logContact(const StationSpot &spot, QString *file);
    // Returns the text it showed, which ends with the reason of the last failed logContact.
    QString showContactLogFailure(const QString &path);
    // Tells API clients; one call per mark, for the key the mark started from.
    void notifySpotStatus(const QString &key, int status);
    // True when the key is one of the window's letter keys and was dealt with.
    bool handleLetterKey(int key);
    void selectProxyRow(int row);

    StationModel *stationModel = nullptr;
    SpotFilterProxyModel *spotProxy = nullptr;
    QList<DxClusterFetcher *> dxFetchers;
    HamlibController *hamlib = nullptr;
    QThread *radioThread = nullptr;
    // Created last in construction; null before.
    KsClient *ksClient = nullptr;

    // Widgets, owned by their Qt parents.
    QTableView *spotTable = nullptr;
    QPushButton *sotaButton = nullptr;
    QPushButton *potaButton = nullptr;
    QPushButton *wwffButton = nullptr;
    QPushButton *wwbotaButton = nullptr;
    QPushButton *botaButton = nullptr;
    QPushButton *dxButton = nullptr;
    QPushButton *gmaButton = nullptr;
    QComboBox *statusCombo = nullptr;
    QLineEdit *searchEdit = nullptr;
    QPushButton *ssbButton = nullptr;
    QPushButton *cwButton = nullptr;
    QPushButton *amButton = nullptr;
    QPushButton *fmButton = nullptr;
    QPushButton *otherButton = nullptr;
    QList<QPushButton *> bandButtons;
    QPushButton *programsButton = nullptr;
    QCheckBox *autoAtuCheck = nullptr;
    QLabel *radioFreqLabel = nullptr;
    QLabel *radioModeLabel = nullptr;
    QPushButton *filterNarrowButton = nullptr;
    QPushButton *filterNormalButton = nullptr;
    QPushButton *filterWideButton = nullptr;
    QPushButton *muteButton = nullptr;
    QSlider *volumeSlider = nullptr;
    QLabel *volumeLabel = nullptr;
    QSlider *rfPowerSlider = nullptr;
    QLabel *rfPowerLabel = nullptr;
    QPushButton *breakInOffButton = nullptr;
    QPushButton *breakInSemiButton = nullptr;
    QPushButton *breakInFullButton = nullptr;
    QSpinBox *cwWpmSpin = nullptr;
    QPushButton *atuButton = nullptr;
    QFrame *detailPanel = nullptr;
    QLabel *detailCallsign = nullptr;
    QLabel *detailReference = nullptr;
    QLabel *detailReferenceName = nullptr;
    QLabel *detailFrequency = nullptr;
    QLabel *detailMode = nullptr;
    QLabel *detailTime = nullptr;
    QLabel *detailSpotter = nullptr;
    QLabel *detailComments = nullptr;
    QPushButton *tuneButton = nullptr;
    QPushButton *heardButton = nullptr;
    QPushButton *unheardButton = nullptr;
    QPushButton *addToLogButton = nullptr;
    QLabel *detailMultiop = nullptr;
    QLabel *statusRadio = nullptr;
    QLabel *statusSpots = nullptr;
    QLabel *statusRefresh = nullptr;
    QLabel *toolbarDxStatus = nullptr;
    QLabel *callsignLabel = nullptr;
    QSplitter *splitter = nullptr;
    QFrame *updateBar = nullptr;
    // Notes about stored data that the operator must be able to read; dismissed by its ×.
    QFrame *noteBar = nullptr;
    QLabel *noteBarLabel = nullptr;
    QStringList notesShown;
    QLabel *ksLinkedLabel = nullptr;

    // Spot pipeline state.
    QString selectedKey;
    int pendingFetches = 0;
    // Size of the last non-empty batch per programme source, indexed by SpotSource; the DX
    // entry is unused (DX rows are counted in the table instead).
    std::array<int, SpotSource::Unknown> lastBatchSize{};
    // A cluster's spots of one event-loop turn, merged at the next.
    DxSpotBurst *m_dxBurst = nullptr;

    // Settings read by this window's own code; the settings file sets them. Their initial
    // values, which a first start keeps, are DesktopSettings' defaults.
    int refreshIntervalSecs = DesktopSettings::kDefaultRefreshIntervalSecs;
    bool autoAtu = DesktopSettings::kDefaultAutoAtu;
    // A radio counts as configured when its port is not empty.
    RigConfig rigConfig;
    bool ksEnabled = DesktopSettings::kDefaultKsEnabled;
    QString ksHost = QLatin1String(DesktopSettings::kDefaultHost);
    int ksPort = DesktopSettings::kDefaultKsPort;

    // Last radio frequency and mode reported by a hamlib poll or by the bridge.
    double lastRadioKhz = 0;
    QString lastRadioMode;
    // True from queueing a poll until the radio thread has finished it, whatever the poll did,
    // so a radio that answers slowly never has polls queued up behind the one it is serving.
    // Shared with the marker that clears it on the radio thread, which may outlive the window
    // when that thread is stuck in hamlib.
    std::shared_ptr<std::atomic<bool>> pollOutstanding = std::make_shared<std::atomic<bool>>(false);

    QTimer *radioPollTimer = nullptr;
    QTimer *radioReconnectTimer = nullptr;
    bool loadingSettings = false;
    bool restoringSelection = false;
    // Above 0 while the proxy removes, rearranges or resets rows: the view then moves the
    // selection itself, and such a move is no choice of the operator's.
    int tableChangesUnderWay = 0;
    // Set for the whole destructor: the controller's close-out runs the window's radio
    // handlers then, and they must neither queue radio commands nor write the settings.
    bool tearingDown = false;

    // Local API: created near the end of construction (null before) and closed at the end of
    // the destructor, so no client outlives the window it reads.
    WsServer *wsServer = nullptr;
    static constexpr int kApiListeningMessageMs = 4000;
    static constexpr int kApiListenFailedMessageMs = 8000;
    // Listens on wsHost:wsPort and says in the status bar whether it could.
    void startApiServer();

    QHash<QString, ContactStatus> contactStatus;

    // Settings (the settings file holds them; refreshIntervalSecs, autoAtu, rigConfig and the
    // bridge's are above), initially DesktopSettings' defaults.
    QString myCallsign;
    QString sotaRef;
    int maxAgeMins = DesktopSettings::kDefaultMaxAgeMins;
    bool hasUserLocation = false;
    double latitude = DesktopSettings::kDefaultLatitude;
    double longitude = DesktopSettings::kDefaultLongitude;
    QList<DxClusterEntry> dxClusters;
    QSet<QString> potaPrograms;
    QSet<QString> sotaAssociations;
    QStringList watchCallsigns;
    QStringList watchReferences;
    bool wsEnabled = DesktopSettings::kDefaultWsEnabled;
    int wsPort = DesktopSettings::kDefaultWsPort;
    QString wsHost = QLatin1String(DesktopSettings::kDefaultHost);
    // A failed write is said once per run.
    bool settingsWriteFailureShown = false;
    bool contactStatusWriteFailureShown = false;
    // Why the last logContact failed, in the system's words.
    QString contactLogError;
    // Writes asked for and not yet made; one run of writePendingSaves is queued at a time. A
    // failed contact-mark write stays pending, so the next turn or the close tries again.
    bool settingsSavePending = false;
    bool contactStatusSavePending = false;
    bool savesScheduled = false;
    // Set when an unusable settings file could not be moved aside: it is then never written
    // over, so its bytes survive for the operator to rescue.
    bool settingsFileKept = false;

    // Reference coordinates: the look-ups in flight and what they and the cache file gave.
    void onCoordinateReply(QNetworkReply *reply, const QString &reference);
    void saveCoordinateCache();
    // Applies the Preferences dialog's API endpoint: closes every client and listens anew.
    void restartApiServer();
    QNetworkAccessManager *coordNetwork = nullptr;
    CoordinateCache coordCache;
    QSet<QString> pendingLookups;
    // Tests only: where the look-ups go instead (scheme, host and port), and how long one may
    // take.
    QUrl coordLookupOrigin;
    std::chrono::milliseconds coordLookupTimeout{30000};
    // The exports' file dialog and message boxes; tests replace them.
    std::unique_ptr<ExportPrompts> exportPrompts = std::make_unique<DialogExportPrompts>();

    UpdateChecker *updateChecker = nullptr;
    // Set while a mark runs: its re-tune of the marked spot must never start an
    // antenna-tuner cycle, which transmits.
    bool refreshingAfterMark = false;
};

template <typename... Args>
bool MainWindow::queueRadioCall(const char *slot, const Args &...args)
{
    if (tearingDown || !hamlib)
        return false;
    return QMetaObject::invokeMethod(
        hamlib, slot, Qt::QueuedConnection,
        QArgument<Args>(QMetaType::fromType<Args>().name(), args)...);
}
