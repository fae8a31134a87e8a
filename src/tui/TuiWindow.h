// The terminal front end: owns its own spot table, the six programme fetchers, one DX cluster
// client and an idle radio controller, reads part of the desktop's settings file and shares
// the contact-status store and the daily contact logs with the desktop. Main thread only:
// keys arrive through a notifier on standard input, painting happens on a 250 ms tick when
// something changed. Failures are shown in the status bar; nothing goes to the console.
// Every time of day (ages, marks, logs, the last fetch) is the model's clock, which a test
// may set; only how long a message stands is measured on a steady clock, which a test may
// set as well.
#pragma once

#include "desktop/records/ContactStatus.h"
#include "desktop/records/DesktopSettings.h"
#include "model/StationSpot.h"
#include "sources/ProgrammeFeed.h"
#include "tui/TuiText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <limits>

class DxClusterFetcher;
class DxSpotBurst;
class HamlibController;
class QSocketNotifier;
class QTimer;
class SpotFetcher;
class StationModel;
class UpdateChecker;

// The programme fetchers are members of the ProgrammeFetchers base (potaFetcher, …).
class TuiWindow : public QObject, private ProgrammeFetchers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TuiWindow)

public:
    static constexpr int kRedrawIntervalMs = 250;

    explicit TuiWindow(QObject *parent = nullptr);
    ~TuiWindow() override;

    // Reads the settings and the stored marks, takes over the terminal and starts the feeds.
    void start();

    // The steady clock, in milliseconds, that times how long a status-line message stands;
    // QDeadlineTimer's unless a test gives another.
    void setMessageClock(std::function<qint64()> elapsedMs);

private slots:
    void onSpotsReady(QList<StationSpot> spots);
    // The cluster's spots held since the last turn of the event loop, merged as one batch.
    void mergeHeldDxSpots();
    void onFetchError(QString error);
    void onFetchStarted();
    void onStdinReady();
    void redraw();

private:
    // Start-up and the terminal.
    void loadSettings();
    void initCurses();
    void endCurses();
    void quit();
    bool inputHasEnded() const;
    void followTerminalSize();
    QString dataDir() const;
    QString contactStatusPath() const;

    // Painting.
    int listRows() const;
    void drawTitleBar();
    void drawColumnHeader();
    void drawSpotRows();
    void drawDetailPanel();
    void drawStatusBar();
    void drawRule(int row);
    void blankRow(int row);
    void showStatusMessage(const QString &text, int milliseconds);
    void printClipped(int row, int column, int width, const QString &text);

    // Keys, the visible list and the marks.
    void handleKey(int key);
    void handleSearchKey(int key);
    void moveSelection(int step);
    void refetch();
    void rebuildVisibleList();
    // After a merge, with the key the selection had before it.
    void rebuildVisibleList(const QString &selectedKey);
    void mergeIntoTable(const QList<StationSpot> &spots, int answers, bool dxInOrder);
    StationSpot selectedSpot() const;
    // False when the contact of a Contacted mark could not be logged (logError says why);
    // the mark is made.
    bool markSelected(int status, QString *logError = nullptr);
    void applyContactStatus();
    void loadContactStatus();
    void saveContactStatus();
    bool logContact(const StationSpot &spot, QString *error);
    // A stored-data problem on the status line, where the fetch messages leave it standing
    // for kNoteMs.
    void showNote(const QString &text);
    bool noteShowing() const;
    void tuneSelected();

    StationModel *model;
    DxClusterFetcher *dxFetcher = nullptr;
    HamlibController *hamlibController = nullptr;
    UpdateChecker *updateChecker = nullptr;
    QSocketNotifier *stdinNotifier = nullptr;
    QTimer *redrawTimer = nullptr;

    QString myCallsign;
    int refreshIntervalSecs = DesktopSettings::kDefaultRefreshIntervalSecs;
    int maxAgeMins = DesktopSettings::kDefaultMaxAgeMins;
    TuiText::SourceSwitches switches;
    QString dxHost;
    quint16 dxPort = kDefaultDxClusterPort;

    QHash<QString, ContactStatus> contactStatus;
    int selectedIndex = 0;
    int scrollTop = 0;
    QString searchText;
    bool searchMode = false;
    QString statusMessage;
    // Durations, not times of day: a step of the wall clock neither holds nor drops them.
    // Both are readings of m_messageClock.
    std::function<qint64()> m_messageClock;
    qint64 statusExpiry = 0;
    qint64 noteExpiry = std::numeric_limits<qint64>::min();
    bool contactStatusWriteFailureShown = false;
    int pendingFetches = 0;
    // Local time, from the model's clock.
    QDateTime lastFetch;
    bool dirty = true;
    bool escPending = false;
    // The model rows shown, in model order; valid until the model next changes, after which
    // the list is rebuilt.
    QList<int> visibleList;
    std::array<int, 7> visiblePerSource{};
    // A cluster's spots of one event-loop turn, merged at the next.
    DxSpotBurst *m_dxBurst = nullptr;

    bool m_cursesActive = false;
    bool m_quitting = false;
    int m_savedStderr = -1;
};
