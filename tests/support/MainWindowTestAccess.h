// The one door through which the window tests reach inside MainWindow: every private member
// and function they read, set or call is named here, so a renamed member breaks one file and
// the list of what the tests depend on is in one place. Holds a reference to the window and
// owns nothing; main thread only, like the window.
#pragma once

#include "desktop/MainWindow.h"
#include "radio/KsClient.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <chrono>
#include <memory>

// Each accessor reads the window's member at the moment of the call and keeps nothing, so a test
// sees what the window holds now and not what it held when the door was made. Private names
// compile here only because access is granted to this class. Friendship does not pass on to the
// tests that use it, so they reach a member through a function below. The const on the functions
// covers the door alone: it holds a reference, and what lies behind that stays writable.
class MainWindowTestAccess
{
public:
    // The window must outlive the door. The non-const reference keeps a temporary window from
    // binding here.
    explicit MainWindowTestAccess(MainWindow &window) : m_window(window) {}

    // The models, the feeds and the radio.
    StationModel *stationModel() const { return m_window.stationModel; }
    SpotFilterProxyModel *spotProxy() const { return m_window.spotProxy; }
    PotaSpotFetcher *potaFetcher() const { return m_window.potaFetcher; }
    SotaSpotFetcher *sotaFetcher() const { return m_window.sotaFetcher; }
    WwffSpotFetcher *wwffFetcher() const { return m_window.wwffFetcher; }
    // This is the window's own list, not a copy, so take a copy before a loop whose body may
    // change the list. The list is read-only, but the fetchers it points to can be driven.
    const QList<DxClusterFetcher *> &dxFetchers() const { return m_window.dxFetchers; }
    HamlibController *hamlib() const { return m_window.hamlib; }
    QThread *radioThread() const { return m_window.radioThread; }
    KsClient *ksClient() const { return m_window.ksClient; }
    // Points the bridge at a companion on 127.0.0.1:port and turns it on; the link follows
    // once the client connects.
    void enableBridgeTo(quint16 port) const
    {
        // These first two writes only set members; the client learns of them from the two calls
        // that follow.
        m_window.ksEnabled = true;
        m_window.ksPort = port;
        // The host goes in as the window holds it; only the port comes from the caller. ksPort is
        // an int, but it was filled from a quint16 just above, so the cast loses nothing: 65535
        // stays 65535.
        m_window.ksClient->setEndpoint(m_window.ksHost, quint16(m_window.ksPort));
        // Enabling comes last, so that a client that was off starts out with the new endpoint and
        // not with the one before it.
        m_window.ksClient->setEnabled(true);
    }

    // Widgets.
    QTableView *spotTable() const { return m_window.spotTable; }
    QPushButton *sotaButton() const { return m_window.sotaButton; }
    QPushButton *potaButton() const { return m_window.potaButton; }
    QPushButton *wwffButton() const { return m_window.wwffButton; }
    QPushButton *dxButton() const { return m_window.dxButton; }
    QPushButton *gmaButton() const { return m_window.gmaButton; }
    QComboBox *statusCombo() const { return m_window.statusCombo; }
    QLineEdit *searchEdit() const { return m_window.searchEdit; }
    QPushButton *ssbButton() const { return m_window.ssbButton; }
    QPushButton *cwButton() const { return m_window.cwButton; }
    QPushButton *fmButton() const { return m_window.fmButton; }
    QPushButton *otherButton() const { return m_window.otherButton; }
    const QList<QPushButton *> &bandButtons() const { return m_window.bandButtons; }
    QPushButton *programsButton() const { return m_window.programsButton; }
    QCheckBox *autoAtuCheck() const { return m_window.autoAtuCheck; }
    QLabel *radioFreqLabel() const { return m_window.radioFreqLabel; }
    QLabel *radioModeLabel() const { return m_window.radioModeLabel; }
    QPushButton *filterNarrowButton() const { return m_window.filterNarrowButton; }
    QPushButton *filterNormalButton() const { return m_window.filterNormalButton; }
    QPushButton *filterWideButton() const { return m_window.filterWideButton; }
    QPushButton *muteButton() const { return m_window.muteButton; }
    QSlider *volumeSlider() const { return m_window.volumeSlider; }
    QLabel *volumeLabel() const { return m_window.volumeLabel; }
    QSlider *rfPowerSlider() const { return m_window.rfPowerSlider; }
    QLabel *rfPowerLabel() const { return m_window.rfPowerLabel; }
    QPushButton *breakInOffButton() const { return m_window.breakInOffButton; }
    QPushButton *breakInSemiButton() const { return m_window.breakInSemiButton; }
    QPushButton *breakInFullButton() const { return m_window.breakInFullButton; }
    QSpinBox *cwWpmSpin() const { return m_window.cwWpmSpin; }
    QPushButton *atuButton() const { return m_window.atuButton; }
    // Every control of the radio strip, in the strip's order, Auto ATU last.
    QList<QWidget *> radioStripControls() const
    {
        // The list is built anew on each call, and tests may count on the positions: 0 is the
        // narrow filter, 3 mute, 5 RF power, 9 the CW speed, 10 the ATU button and 11 Auto ATU. A
        // new control goes in at its place in the strip, which shifts those after it.
        return {m_window.filterNarrowButton, m_window.filterNormalButton,
                m_window.filterWideButton,   m_window.muteButton,
                m_window.volumeSlider,       m_window.rfPowerSlider,
                m_window.breakInOffButton,   m_window.breakInSemiButton,
                m_window.breakInFullButton,  m_window.cwWpmSpin,
                m_window.atuButton,          m_window.autoAtuCheck};
    }
    QFrame *detailPanel() const { return m_window.detailPanel; }
    QLabel *detailCallsign() const { return m_window.detailCallsign; }
    QLabel *detailReference() const { return m_window.detailReference; }
    QLabel *detailReferenceName() const { return m_window.detailReferenceName; }
    QLabel *detailFrequency() const { return m_window.detailFrequency; }
    QLabel *detailMode() const { return m_window.detailMode; }
    QLabel *detailTime() const { return m_window.detailTime; }
    QLabel *detailSpotter() const { return m_window.detailSpotter; }
    QLabel *detailComments() const { return m_window.detailComments; }
    QPushButton *tuneButton() const { return m_window.tuneButton; }
    QPushButton *heardButton() const { return m_window.heardButton; }
    QPushButton *unheardButton() const { return m_window.unheardButton; }
    QPushButton *addToLogButton() const { return m_window.addToLogButton; }
    QLabel *detailMultiop() const { return m_window.detailMultiop; }
    QLabel *statusRadio() const { return m_window.statusRadio; }
    QLabel *statusSpots() const { return m_window.statusSpots; }
    QLabel *statusRefresh() const { return m_window.statusRefresh; }
    QLabel *toolbarDxStatus() const { return m_window.toolbarDxStatus; }
    QLabel *callsignLabel() const { return m_window.callsignLabel; }
    QFrame *updateBar() const { return m_window.updateBar; }
    QFrame *noteBar() const { return m_window.noteBar; }
    QLabel *noteBarLabel() const { return m_window.noteBarLabel; }
    QLabel *ksLinkedLabel() const { return m_window.ksLinkedLabel; }

    // State and settings: a writable reference where the tests set or fill a member, a copy
    // or a const reference where they only read it.
    QString &selectedKey() const { return m_window.selectedKey; }
    // Assigning through such a reference writes the member and runs no code of the window, so a
    // widget or client that depends on the value is not told by the write itself.
    int &pendingFetches() const { return m_window.pendingFetches; }
    // A copy: a value stored by the test does not follow later changes.
    int refreshIntervalSecs() const { return m_window.refreshIntervalSecs; }
    bool &autoAtu() const { return m_window.autoAtu; }
    RigConfig &rigConfig() const { return m_window.rigConfig; }
    // Writing this flag alone does not reach ksClient; enableBridgeTo sets the flag and tells the
    // client.
    bool &ksEnabled() const { return m_window.ksEnabled; }
    const QString &ksHost() const { return m_window.ksHost; }
    int &ksPort() const { return m_window.ksPort; }
    double &lastRadioKhz() const { return m_window.lastRadioKhz; }
    // To compare the mode before and after a step, store it in a QString. A stored reference would
    // follow the member and match in both places.
    const QString &lastRadioMode() const { return m_window.lastRadioMode; }
    QTimer *radioPollTimer() const { return m_window.radioPollTimer; }
    QTimer *radioReconnectTimer() const { return m_window.radioReconnectTimer; }
    bool &loadingSettings() const { return m_window.loadingSettings; }
    bool &tearingDown() const { return m_window.tearingDown; }
    WsServer *wsServer() const { return m_window.wsServer; }
    // Read with value() or contains(): operator[] on this writable hash inserts a default entry
    // for a key that is absent.
    QHash<QString, ContactStatus> &contactStatus() const { return m_window.contactStatus; }
    QString &myCallsign() const { return m_window.myCallsign; }
    QString &sotaRef() const { return m_window.sotaRef; }
    int maxAgeMins() const { return m_window.maxAgeMins; }
    // The flag and the two coordinates are separate members, so a test that places the user sets
    // all three.
    bool &hasUserLocation() const { return m_window.hasUserLocation; }
    double &latitude() const { return m_window.latitude; }
    double &longitude() const { return m_window.longitude; }
    // Editing an entry changes this list alone; the fetchers in dxFetchers() are separate objects
    // that the edit does not touch.
    QList<DxClusterEntry> &dxClusters() const { return m_window.dxClusters; }
    // A QSet has no fixed order, so compare it with another set, or sort its values first.
    const QSet<QString> &potaPrograms() const { return m_window.potaPrograms; }
    const QSet<QString> &sotaAssociations() const { return m_window.sotaAssociations; }
    const QStringList &watchCallsigns() const { return m_window.watchCallsigns; }
    const QStringList &watchReferences() const { return m_window.watchReferences; }
    bool &wsEnabled() const { return m_window.wsEnabled; }
    int &wsPort() const { return m_window.wsPort; }
    QString &wsHost() const { return m_window.wsHost; }
    QNetworkAccessManager *coordNetwork() const { return m_window.coordNetwork; }
    CoordinateCache &coordCache() const { return m_window.coordCache; }
    const QSet<QString> &pendingLookups() const { return m_window.pendingLookups; }
    QUrl &coordLookupOrigin() const { return m_window.coordLookupOrigin; }
    // The unit is part of the type: assigning std::chrono::seconds(2) stores 2000 ms, while a bare
    // 2000 does not compile.
    std::chrono::milliseconds &coordLookupTimeout() const { return m_window.coordLookupTimeout; }
    // The reference is to the owning pointer, so a test can move its own prompts in. That destroys
    // the previous object, and the window owns the new one; keep a raw pointer from before the
    // move to inspect it later.
    std::unique_ptr<ExportPrompts> &exportPrompts() const { return m_window.exportPrompts; }

    // Private functions the tests call.
    void onReconnectTimer() const { m_window.onReconnectTimer(); }
    void onKsRigConnectedChanged(bool connected) const
    {
        m_window.onKsRigConnectedChanged(connected);
    }
    void exportSotaLog() const { m_window.exportSotaLog(); }
    void exportPotaLog() const { m_window.exportPotaLog(); }
    void showAboutDialog() const { m_window.showAboutDialog(); }
    void updateDetailPanel(const StationSpot *spot) const { m_window.updateDetailPanel(spot); }
    // The spot comes back by value. To hand it to updateDetailPanel, keep it in a named variable
    // and pass that variable's address.
    StationSpot findSpotByKey(const QString &key) const { return m_window.findSpotByKey(key); }
    void scheduleAutoConnect() const { m_window.scheduleAutoConnect(); }
    void autoConnectRadio(const RigConfig &config) const { m_window.autoConnectRadio(config); }
    template <typename... Args>
    bool queueRadioCall(const char *slot, const Args &...args) const
    {
        // The arguments keep the types the caller wrote, with no conversion on the way: 14 goes on
        // as an int and 14.0 as a double. The result is the window's own.
        return m_window.queueRadioCall(slot, args...);
    }
    void saveSettings() const { m_window.saveSettings(); }
    // A snapshot by value, so one taken before a change can be compared with one taken after it.
    DesktopSettings currentSettings() const { return m_window.currentSettings(); }
    void rebuildDxClusters() const { m_window.rebuildDxClusters(); }
    void applyDxSourceToClusters() const { m_window.applyDxSourceToClusters(); }
    void restartApiServer() const { m_window.restartApiServer(); }

private:
    // A reference cannot be pointed at another window, so a test that replaces its window needs a
    // new door.
    MainWindow &m_window;
};

// The door of a test's window: inside(window).spotTable().
inline MainWindowTestAccess inside(MainWindow &window)
{
    // The temporary door ends with the statement, but the pointers and references it returned lead
    // into the window and stay usable as long as their targets live.
    return MainWindowTestAccess(window);
}

// For tests that hold the window in a unique_ptr. Ownership stays with the caller, and the pointer
// must not be null, as it is dereferenced at once.
inline MainWindowTestAccess inside(const std::unique_ptr<MainWindow> &window)
{
    return MainWindowTestAccess(*window);
}
