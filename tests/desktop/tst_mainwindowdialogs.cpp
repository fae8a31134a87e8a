// The window's dialog handlers end to end: each dialog opened as the menu opens it, filled
// through its widgets and accepted or cancelled, and what OK changes in the window, the model,
// the feeds, the radio controller, the bridge (a WebSocket server on loopback playing the
// companion program) and the settings file, read back from a temporary HOME.
#include "desktop/AboutDialog.h"
#include "desktop/DxClusterDialog.h"
#include "desktop/KsBridgeDialog.h"
#include "desktop/MainWindow.h"
#include "desktop/PreferencesDialog.h"
#include "desktop/RadioSetupDialog.h"

#include "api/WsServer.h"
#include "desktop/records/DataFiles.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "sources/DxClusterFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/ApiTestClient.h"
#include "support/FakeCluster.h"
#include "support/FakeCompanion.h"
#include "support/LoopbackPorts.h"
#include "support/MainWindowTestAccess.h"
#include "support/ModalDialogs.h"
#include "support/OfflineNetwork.h"
#include "support/RigctldProcess.h"
#include "support/TestData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Null until initTestCase stores what qInstallMessageHandler returned. dropSizeHintRemarks calls
// through it without a check, so that filter must be installed only where this variable is set as
// well.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform remarks on every dialog it shows; nothing else may be said.
void dropSizeHintRemarks(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    // Everything that is not the size hint remark goes on unchanged to the earlier handler, so
    // real warnings still reach the test log.
    g_previousHandler(type, context, text);
}

// Types the text as key events instead of calling setText(), so the edit's validator and its
// textEdited signal act as they do for a user. Selecting all and pressing Delete empties the field
// first; without that the keys would be added to what the dialog had put there.
void replaceText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Gives the raw bytes, so the cancel tests can show that the file is identical and not merely
// equal in a few keys. The path is asked for on each call, after init() has pointed HOME at the
// temporary directory.
QByteArray settingsBytes()
{
    return readFileBytes(DataFiles::dataFilePath(QStringLiteral("settings.json")));
}

// A missing or malformed file gives an empty object, whose values read as 0, false or an empty
// string. Tests that expect false therefore call toBool(true), so that an absent key fails instead
// of passing by accident.
QJsonObject settingsFile()
{
    return QJsonDocument::fromJson(settingsBytes()).object();
}

// Returns the interval of the fetcher's running timer in whole seconds, and 0 when it has no timer
// or the timer is stopped: 300000 ms gives 300. It takes the first QTimer that findChild() meets
// below the fetcher, so a second timer added there could be read instead.
int pollSeconds(SpotFetcher *fetcher)
{
    auto *timer = fetcher->findChild<QTimer *>();
    return timer && timer->isActive() ? timer->interval() / 1000 : 0;
}

// The dialog must contain a button box holding that standard button, as neither lookup is checked.
// click() runs the connected slots before it returns, so the dialog has been accepted or rejected
// by the next line of the caller.
void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

// Copies the texts out, so the result can still be compared after the dialog and its list are
// gone.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Picks the entry by its leading number, since the position in the list depends on the models
// offered. The separator belongs to the prefix: "2 — " cannot match an entry that begins "2028 —
// ". With no match the selection stays as it was, and the caller's later comparison shows it.
void selectRigModel(RadioSetupDialog *dialog, int model)
{
    const QString prefix = QString::number(model) + QStringLiteral(" — ");
    for (int i = 0; i < dialog->rigCombo->count(); ++i) {
        if (dialog->rigCombo->itemText(i).startsWith(prefix)) {
            dialog->rigCombo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// Each dialog test follows one order: set the window's state through inside(window), arm
// whenModalOpens with a lambda, then call the window's handler. The handler does not return until
// the dialog closes, so the lambda must be armed first and must end by closing the dialog, or the
// test hangs. The checks after the call see what the handler did with the result. Values needed
// from the dialog are copied out through captures, because its widgets are used only while it is
// open.
class TestMainWindowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void preferencesAppliesAndSaves();
    void preferencesClearedCallsignAndLocationOff();
    void preferencesRefreshRestartsOnlyTickedFeeds();
    void preferencesCancelChangesNothing();
    void preferencesRestartsApiOnlyWhenChanged();
    void preferencesApiHostNormalised();

    void dxClusterSetupStoresRows();
    void dxClusterSetupStoresTypedClusters();
    void dxClusterSetupEmptiedGivesDefault();
    void dxClusterSetupCancelDiscards();
    void dxClusterSetupRebuildsAndReconnects();
    void dxClusterSetupWithDxOffConnectsNothing();

    void autoAtuSavedOutsideTheLoad();

    void radioSetupOkStoresTheForm();
    void radioSetupCancelKeepsStored();
    void radioSetupConnectThenCancel();

    void bridgeUnchangedKeepsTheLink();
    void bridgeNewPortMovesTheLink();
    void bridgeSwitchedOff();
    void bridgeBlankHostChangesNothing();

    void aboutOpensAndCloses();

private:
    bool linkBridge(FakeCompanion &companion);

    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first, while its directory still exists.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
};

// Runs once, before the first init(), so the message filter and the diverted network are in place
// before any MainWindow exists and starts its feeds.
void TestMainWindowDialogs::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(dropSizeHintRemarks);
    QVERIFY(sendNetworkNowhere());
}

void TestMainWindowDialogs::init()
{
    // Each test starts from a new home: what one test's OK saved must not reach the next,
    // nor the user's own settings.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // HOME has to change before the settings file is written and before the window is built, since
    // both find their files through it.
    qputenv("HOME", home->path().toLocal8Bit());
    // The API listens on a port of its own, never on the default one that other tests use.
    QVERIFY(writeSettingsFile(QJsonObject{{QStringLiteral("wsPort"), int(freeLoopbackPort())}}));
    // Built after the settings file is written, so that the window reads the free port from it
    // when it starts.
    window = std::make_unique<MainWindow>();
    window->show();
    // The feeds start fetching with the window and fail on the diverted network. Waiting for those
    // failures and then clearing the status bar keeps a late error message from replacing one that
    // a test compares.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    window->statusBar()->clearMessage();
}

// The order matters: the window goes while its home still exists, and then QTemporaryDir deletes
// the directory with everything saved in it.
void TestMainWindowDialogs::cleanup()
{
    window.reset();
    home.reset();
}

// Brings the window to a live link with the fake companion, the starting point of the bridge
// tests. It gives false when the companion cannot listen or the link is not up within 10 seconds,
// so callers wrap it in QVERIFY.
bool TestMainWindowDialogs::linkBridge(FakeCompanion &companion)
{
    if (!companion.listen())
        return false;
    // Set before the bridge is enabled so that even the first retry comes quickly.
    // bridgeSwitchedOff also relies on this short interval when it waits to see that no retry
    // follows.
    inside(window).ksClient()->setRetryIntervalMs(100);
    inside(window).enableBridgeTo(companion.port());
    return QTest::qWaitFor([this] { return window->isKsConnected(); }, 10000);
}

// ---- Preferences ----

void TestMainWindowDialogs::preferencesAppliesAndSaves()
{
    // Starts with the location off, so the one click on the check box in the dialog switches it
    // on.
    inside(window).hasUserLocation() = false;
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({});
    StationSpot watched;
    watched.source = SpotSource::POTA;
    watched.callsign = QStringLiteral("W1AW");
    watched.reference = QStringLiteral("US-0001");
    watched.freqKhz = 7030;
    watched.mode = QStringLiteral("CW");
    watched.spotTime = QDateTime::currentDateTimeUtc();
    StationSpot other = watched;
    other.callsign = QStringLiteral("K9ZZZ");
    other.reference = QStringLiteral("US-0002");
    other.freqKhz = 7040;
    StationSpot older = other;
    older.callsign = QStringLiteral("K8OLD");
    older.reference = QStringLiteral("US-0003");
    older.freqKhz = 7050;
    older.spotTime = QDateTime::currentDateTimeUtc().addSecs(-60 * 60);
    // The spots go in through the fetcher's own signal, so they take the path of a real fetch into
    // the model without any network.
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({watched, other, older});
    // Three spots went in, but the one that is 60 minutes old is beyond the age limit in force, so
    // two rows pass the filter. The dialog later raises the limit to 90, and as 60 is less than 90
    // the third row appears.
    QCOMPARE(inside(window).spotProxy()->rowCount(), 2);
    // The callsign colour of a row while nothing is watched. It must be read before the dialog
    // sets the watch lists, because the loop further down compares every row with it.
    const QColor plain = inside(window).stationModel()->index(0, StationModel::ColCallsign)
                             .data(Qt::ForegroundRole).value<QBrush>().color();

    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        // The stray blanks and lower case are deliberate: "  g4xyz/p " has to come out as
        // "G4XYZ/P" in the member, the label, the cluster logins and the file.
        replaceText(dialog->callsignEdit, QStringLiteral("  g4xyz/p "));
        replaceText(dialog->sotaRefEdit, QStringLiteral(" g/ld-001 "));
        dialog->maxAgeSpin->setValue(90);
        QTest::mouseClick(dialog->locationCheck, Qt::LeftButton);
        dialog->latitudeSpin->setValue(54.5);
        dialog->longitudeSpin->setValue(-3.25);
        // Six lines, of which three are blank or only spaces. The blank ones are dropped, the
        // others trimmed and put in upper case, and the order and the repeated entry are kept:
        // W1AW, N0NE, W1AW.
        dialog->watchCallsignsEdit->setPlainText(QStringLiteral("\n w1aw \n\n  \nn0ne\nW1AW"));
        dialog->watchReferencesEdit->setPlainText(QStringLiteral("us-0002\n"));
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();

    QCOMPARE(inside(window).myCallsign(), QStringLiteral("G4XYZ/P"));
    QCOMPARE(inside(window).callsignLabel()->text(), QStringLiteral("DE: G4XYZ/P"));
    // Without this check an empty list would let the loop below pass without comparing anything.
    QVERIFY(!inside(window).dxFetchers().isEmpty());
    // std::as_const keeps the range-for from detaching the shared QList when the accessor hands
    // out a reference to it.
    for (DxClusterFetcher *fetcher : std::as_const(inside(window).dxFetchers()))
        QCOMPARE(fetcher->loginCallsign(), QStringLiteral("G4XYZ/P"));
    QCOMPARE(inside(window).sotaRef(), QStringLiteral("G/LD-001"));
    QCOMPARE(inside(window).maxAgeMins(), 90);
    // The hour-old spot shows under the new age limit.
    QCOMPARE(inside(window).spotProxy()->rowCount(), 3);
    QVERIFY(inside(window).hasUserLocation());
    QVERIFY(!inside(window).spotTable()->isColumnHidden(StationModel::ColDistance));
    QVERIFY(!inside(window).spotTable()->isColumnHidden(StationModel::ColBearing));
    QCOMPARE(inside(window).watchCallsigns(),
             QStringList({QStringLiteral("W1AW"), QStringLiteral("N0NE"), QStringLiteral("W1AW")}));
    QCOMPARE(inside(window).watchReferences(), QStringList{QStringLiteral("US-0002")});
    // The model marks the watched rows in their colours, and only those.
    for (int row = 0; row < inside(window).stationModel()->rowCount(); ++row) {
        // W1AW is watched by its callsign and K9ZZZ by its reference US-0002, while K8OLD matches
        // neither list. That covers both kinds of match and the case of none.
        const StationSpot spot = inside(window).stationModel()->spotAt(row);
        const QColor colour = inside(window).stationModel()->index(row, StationModel::ColCallsign)
                                  .data(Qt::ForegroundRole).value<QBrush>().color();
        // Compares two truth values: the colour must differ from the plain one exactly when the
        // spot is not K8OLD. A watched row left plain fails, and so does an unwatched row that is
        // coloured.
        QCOMPARE(colour != plain, spot.callsign != QLatin1String("K8OLD"));
    }

    const QJsonObject saved = settingsFile();
    QCOMPARE(saved.value(QStringLiteral("callsign")).toString(), QStringLiteral("G4XYZ/P"));
    QCOMPARE(saved.value(QStringLiteral("sotaRef")).toString(), QStringLiteral("G/LD-001"));
    QCOMPARE(saved.value(QStringLiteral("maxAgeMins")).toInt(), 90);
    QCOMPARE(saved.value(QStringLiteral("hasUserLocation")).toBool(), true);
    QCOMPARE(saved.value(QStringLiteral("latitude")).toDouble(), 54.5);
    QCOMPARE(saved.value(QStringLiteral("longitude")).toDouble(), -3.25);
    // The repeated W1AW is written to the file too, hence 3 and not 2.
    QCOMPARE(saved.value(QStringLiteral("watchCallsigns")).toArray().size(), 3);
    QCOMPARE(saved.value(QStringLiteral("wsHost")).toString(), QStringLiteral("127.0.0.1"));
}

// A callsign of nothing but spaces counts as none, and switching the location off hides the
// distance and bearing columns. The coordinates themselves are kept, so they are still there when
// the location is switched on again.
void TestMainWindowDialogs::preferencesClearedCallsignAndLocationOff()
{
    inside(window).myCallsign() = QStringLiteral("K1ABC");
    inside(window).hasUserLocation() = true;
    inside(window).latitude() = 40.25;
    inside(window).longitude() = -75.5;
    // The members alone do not move the model or the table, so both are set by hand to match. With
    // the columns visible at the start, finding them hidden afterwards proves that OK did it.
    inside(window).stationModel()->setHomeLocation(40.25, -75.5);
    inside(window).spotTable()->setColumnHidden(StationModel::ColDistance, false);
    inside(window).spotTable()->setColumnHidden(StationModel::ColBearing, false);
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        QCOMPARE(dialog->callsignEdit->text(), QStringLiteral("K1ABC"));
        replaceText(dialog->callsignEdit, QStringLiteral("   "));
        // The box opens ticked because hasUserLocation was set to true above, so this click clears
        // it.
        QTest::mouseClick(dialog->locationCheck, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QCOMPARE(inside(window).myCallsign(), QString());
    QCOMPARE(inside(window).callsignLabel()->text(), QStringLiteral("DE: [not set]"));
    QVERIFY(!inside(window).hasUserLocation());
    QCOMPARE(inside(window).latitude(), 40.25);
    QCOMPARE(inside(window).longitude(), -75.5);
    QVERIFY(inside(window).spotTable()->isColumnHidden(StationModel::ColDistance));
    QVERIFY(inside(window).spotTable()->isColumnHidden(StationModel::ColBearing));
    QCOMPARE(settingsFile().value(QStringLiteral("hasUserLocation")).toBool(true), false);
}

void TestMainWindowDialogs::preferencesRefreshRestartsOnlyTickedFeeds()
{
    inside(window).wwffButton()->setChecked(false);
    auto *wwff = window->findChild<WwffSpotFetcher *>();
    // setChecked() emits toggled but not clicked. Stopping the polling explicitly makes the
    // starting state certain whichever of the two the window listens to.
    wwff->stopPolling();
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        dialog->refreshSpin->setValue(300);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QCOMPARE(inside(window).refreshIntervalSecs(), 300);
    QCOMPARE(pollSeconds(window->findChild<PotaSpotFetcher *>()), 300);
    QCOMPARE(pollSeconds(window->findChild<SotaSpotFetcher *>()), 300);
    // 0 means no running timer: the new interval must not start a feed whose button is off.
    QCOMPARE(pollSeconds(wwff), 0);
    QCOMPARE(settingsFile().value(QStringLiteral("refreshIntervalSecs")).toInt(), 300);
}

void TestMainWindowDialogs::preferencesCancelChangesNothing()
{
    // Writes the file from the window's current state first, so the later comparison is with a
    // complete file and not with the single wsPort key that init() wrote.
    inside(window).saveSettings();
    const QByteArray before = settingsBytes();
    QVERIFY(!before.isEmpty());
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        replaceText(dialog->callsignEdit, QStringLiteral("g0abc"));
        dialog->refreshSpin->setValue(900);
        QTest::mouseClick(dialog->wsEnabledCheck, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Cancel);
    });
    window->onPreferences();
    QCOMPARE(inside(window).myCallsign(), QString());
    // 60 is what the window uses when the file names no interval, as here; the 900 typed into the
    // dialog must not reach it.
    QCOMPARE(inside(window).refreshIntervalSecs(), 60);
    QVERIFY(inside(window).wsEnabled());
    QCOMPARE(inside(window).callsignLabel()->text(), QStringLiteral("DE: [not set]"));
    QCOMPARE(settingsBytes(), before);
}

// Four stages on one window: a changed port, an unrelated change, the API switched off, and a port
// that is taken. Each stage starts from the state the one before left, so they cannot be
// reordered. Connected clients serve as the evidence, because a restart of the server would drop
// them.
void TestMainWindowDialogs::preferencesRestartsApiOnlyWhenChanged()
{
    const quint16 firstPort = freeLoopbackPort();
    whenModalOpens<PreferencesDialog>(this, [firstPort](PreferencesDialog *dialog) {
        dialog->wsPortSpin->setValue(firstPort);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QCOMPARE(inside(window).wsPort(), int(firstPort));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("WebSocket API listening on 127.0.0.1:%1").arg(firstPort));
    ApiTestClient client;
    QVERIFY(client.open(firstPort));

    // Nothing about the API changed: the server and its client stay.
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        dialog->maxAgeSpin->setValue(45);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    // Passes only by waiting out the full 300 ms, which gives an unwanted restart time to reach
    // the client.
    QVERIFY(!client.waitForDisconnected(300));
    QVERIFY(client.isConnected());

    // A new port: the client is closed normally and the server listens there.
    const quint16 secondPort = freeLoopbackPort();
    whenModalOpens<PreferencesDialog>(this, [secondPort](PreferencesDialog *dialog) {
        dialog->wsPortSpin->setValue(secondPort);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QVERIFY(client.waitForDisconnected());
    QCOMPARE(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(inside(window).wsServer()->port(), secondPort);
    ApiTestClient again;
    QVERIFY(again.open(secondPort));

    // Switched off: closed, not listening, and no message.
    window->statusBar()->clearMessage();
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        QTest::mouseClick(dialog->wsEnabledCheck, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QVERIFY(again.waitForDisconnected());
    QVERIFY(!inside(window).wsServer()->isListening());
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    QCOMPARE(settingsFile().value(QStringLiteral("wsEnabled")).toBool(true), false);
    QCOMPARE(settingsFile().value(QStringLiteral("wsPort")).toInt(), int(secondPort));

    // A port already taken: said in the status bar, the settings kept.
    QTcpServer taken;
    // Port 0 lets the system choose a free port. This socket then holds it until the end of the
    // test, so the window's attempt to listen there has to fail.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 takenPort = taken.serverPort();
    whenModalOpens<PreferencesDialog>(this, [takenPort](PreferencesDialog *dialog) {
        // The stage before left the API off, so this click switches it on again.
        QTest::mouseClick(dialog->wsEnabledCheck, Qt::LeftButton);
        dialog->wsPortSpin->setValue(takenPort);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("WebSocket API: failed to listen on port %1").arg(takenPort));
    // Failing to listen does not switch the setting off: the user's choice and the port stay
    // stored although nothing is listening.
    QVERIFY(inside(window).wsEnabled());
    QCOMPARE(settingsFile().value(QStringLiteral("wsPort")).toInt(), int(takenPort));
}

void TestMainWindowDialogs::preferencesApiHostNormalised()
{
    // A stored host other than "0.0.0.0" shows as localhost, and OK stores "127.0.0.1" and
    // restarts because the host changed.
    inside(window).wsServer()->stop();
    inside(window).wsHost() = QStringLiteral("192.168.1.5");
    // Put in the member before the dialog opens, so the dialog shows this same port and hands it
    // back, leaving the host as the only API setting that OK changes.
    inside(window).wsPort() = freeLoopbackPort();
    whenModalOpens<PreferencesDialog>(this, [](PreferencesDialog *dialog) {
        QCOMPARE(dialog->wsHostCombo->currentIndex(), 0);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onPreferences();
    QCOMPARE(inside(window).wsHost(), QStringLiteral("127.0.0.1"));
    QVERIFY(inside(window).wsServer()->isListening());
    QCOMPARE(inside(window).wsServer()->port(), quint16(inside(window).wsPort()));
    QCOMPARE(settingsFile().value(QStringLiteral("wsHost")).toString(), QStringLiteral("127.0.0.1"));
}

// ---- DX Cluster Setup ----

void TestMainWindowDialogs::dxClusterSetupStoresRows()
{
    inside(window).dxClusters() = {{QStringLiteral("dx.example.net"), 7300}};
    QStringList shown;
    whenModalOpens<DxClusterDialog>(this, [&shown](DxClusterDialog *dialog) {
        shown = rows(dialog->clusterList);
        // Only the first entry needs replaceText(). The later ones simply type, which gives the
        // right host only because Add leaves the field empty.
        replaceText(dialog->hostEdit, QStringLiteral("  cluster.example.org "));
        dialog->portSpin->setValue(8000);
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
        // The same host again, with the port left at 8000 from the entry before. Duplicates are
        // not merged, so the expected list holds this cluster twice.
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("cluster.example.org"));
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
        // An address with colons of its own. The host must come back whole with port 23 beside it,
        // which would fail if the row were split at its first colon.
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("2001:db8::1"));
        dialog->portSpin->setValue(23);
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onDxClusterSetup();
    QCOMPARE(shown, QStringList{QStringLiteral("dx.example.net:7300")});
    const QList<DxClusterEntry> expected{{QStringLiteral("dx.example.net"), 7300},
                                         {QStringLiteral("cluster.example.org"), 8000},
                                         {QStringLiteral("cluster.example.org"), 8000},
                                         {QStringLiteral("2001:db8::1"), 23}};
    QCOMPARE(inside(window).dxClusters(), expected);
    const QJsonArray saved = settingsFile().value(QStringLiteral("dxClusters")).toArray();
    QCOMPARE(saved.size(), 4);
    QCOMPARE(saved.at(3).toObject().value(QStringLiteral("host")).toString(),
             QStringLiteral("2001:db8::1"));
    QCOMPARE(saved.at(3).toObject().value(QStringLiteral("port")).toInt(), 23);
}

void TestMainWindowDialogs::dxClusterSetupStoresTypedClusters()
{
    // One cluster typed and entered with Enter, one typed and left in the fields for OK.
    inside(window).dxClusters() = {{QStringLiteral("dx.example.net"), 7300}};
    bool stillOpenAfterEnter = false;
    whenModalOpens<DxClusterDialog>(this, [&stillOpenAfterEnter](DxClusterDialog *dialog) {
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("cluster.example.org"));
        dialog->portSpin->setValue(7373);
        QTest::keyClick(dialog->hostEdit, Qt::Key_Return);
        // Read straight after the key, because Enter in the host field must add the cluster and
        // not press the dialog's OK button.
        stillOpenAfterEnter = dialog->isVisible();
        // Never added to the list: OK itself has to take what is still in the fields, trimmed, as
        // the last entry.
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("  typed.example.com "));
        dialog->portSpin->setValue(8000);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onDxClusterSetup();
    QVERIFY(stillOpenAfterEnter);
    const QList<DxClusterEntry> expected{{QStringLiteral("dx.example.net"), 7300},
                                         {QStringLiteral("cluster.example.org"), 7373},
                                         {QStringLiteral("typed.example.com"), 8000}};
    QCOMPARE(inside(window).dxClusters(), expected);
    QCOMPARE(inside(window).dxFetchers().size(), 3);
    const QJsonArray saved = settingsFile().value(QStringLiteral("dxClusters")).toArray();
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved.at(1).toObject().value(QStringLiteral("host")).toString(),
             QStringLiteral("cluster.example.org"));
    QCOMPARE(saved.at(1).toObject().value(QStringLiteral("port")).toInt(), 7373);
    QCOMPARE(saved.at(2).toObject().value(QStringLiteral("host")).toString(),
             QStringLiteral("typed.example.com"));
    QCOMPARE(saved.at(2).toObject().value(QStringLiteral("port")).toInt(), 8000);
}

// Removing every row does not leave the window without a cluster: the empty list is replaced by
// the one default entry, in memory and in the file.
void TestMainWindowDialogs::dxClusterSetupEmptiedGivesDefault()
{
    inside(window).dxClusters() = {{QStringLiteral("a.example.net"), 23}, {QStringLiteral("b.example.net"), 24}};
    whenModalOpens<DxClusterDialog>(this, [](DxClusterDialog *dialog) {
        dialog->clusterList->setCurrentRow(0);
        QTest::mouseClick(dialog->removeButton, Qt::LeftButton);
        // Row 0 again, as the second cluster has moved up into the place of the first.
        dialog->clusterList->setCurrentRow(0);
        QTest::mouseClick(dialog->removeButton, Qt::LeftButton);
        QCOMPARE(dialog->clusterList->count(), 0);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onDxClusterSetup();
    QCOMPARE(inside(window).dxClusters(), QList<DxClusterEntry>{DxClusterEntry::defaultEntry()});
    QCOMPARE(settingsFile().value(QStringLiteral("dxClusters")).toArray().size(), 1);
}

// The dialog both removes a row and adds one before Cancel, so its edits must work on a copy. The
// member and the bytes of the file have to be exactly as before.
void TestMainWindowDialogs::dxClusterSetupCancelDiscards()
{
    const QList<DxClusterEntry> before{{QStringLiteral("a.example.net"), 23}};
    inside(window).dxClusters() = before;
    inside(window).saveSettings();
    const QByteArray bytes = settingsBytes();
    whenModalOpens<DxClusterDialog>(this, [](DxClusterDialog *dialog) {
        dialog->clusterList->setCurrentRow(0);
        QTest::mouseClick(dialog->removeButton, Qt::LeftButton);
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("c.example.net"));
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Cancel);
    });
    window->onDxClusterSetup();
    QCOMPARE(inside(window).dxClusters(), before);
    QCOMPARE(settingsBytes(), bytes);
}

void TestMainWindowDialogs::dxClusterSetupRebuildsAndReconnects()
{
    FakeCluster first;
    FakeCluster second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    inside(window).dxClusters() = {{QStringLiteral("127.0.0.1"), first.port()}};
    // Assigning the list does not touch the existing fetchers; this call makes new ones for it, so
    // that the click below connects to the fake cluster.
    inside(window).rebuildDxClusters();
    QTest::mouseClick(inside(window).dxButton(), Qt::LeftButton);
    QVERIFY(inside(window).dxButton()->isChecked());
    QTRY_COMPARE(first.connectionCount(), 1);

    const quint16 secondPort = second.port();
    whenModalOpens<DxClusterDialog>(this, [secondPort](DxClusterDialog *dialog) {
        QTest::keyClicks(dialog->hostEdit, QStringLiteral("127.0.0.1"));
        dialog->portSpin->setValue(secondPort);
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onDxClusterSetup();
    QCOMPARE(inside(window).dxFetchers().size(), 2);
    QCOMPARE(inside(window).dxFetchers().at(0)->serverPort(), first.port());
    QCOMPARE(inside(window).dxFetchers().at(1)->serverPort(), secondPort);
    QCOMPARE(inside(window).dxFetchers().at(1)->serverHost(), QStringLiteral("127.0.0.1"));
    // The unchanged cluster's link is dropped and made again, the new one made.
    QTRY_COMPARE(first.connectionCount(), 2);
    QTRY_COMPARE(second.connectionCount(), 1);
}

void TestMainWindowDialogs::dxClusterSetupWithDxOffConnectsNothing()
{
    QVERIFY(!inside(window).dxButton()->isChecked());
    // Kept only to compare addresses. The handler replaces the fetchers, so these pointers must
    // not be dereferenced afterwards.
    const QList<DxClusterFetcher *> old = inside(window).dxFetchers();
    whenModalOpens<DxClusterDialog>(this, [](DxClusterDialog *dialog) {
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    window->onDxClusterSetup();
    QCOMPARE(inside(window).dxFetchers().size(), inside(window).dxClusters().size());
    for (DxClusterFetcher *fetcher : std::as_const(inside(window).dxFetchers())) {
        // The fetchers are rebuilt even when the list was not edited, but with the DX button off
        // none of them may begin to connect.
        QVERIFY(!old.contains(fetcher));
        QCOMPARE(fetcher->clusterState(), DxClusterFetcher::Disconnected);
    }
    QVERIFY(QFile::exists(DataFiles::dataFilePath(QStringLiteral("settings.json"))));
}

// ---- Auto ATU ----

void TestMainWindowDialogs::autoAtuSavedOutsideTheLoad()
{
    inside(window).autoAtuCheck()->setChecked(true);
    QVERIFY(inside(window).autoAtu());
    QCOMPARE(settingsFile().value(QStringLiteral("autoAtu")).toBool(), true);
    inside(window).autoAtuCheck()->setChecked(false);
    QCOMPARE(settingsFile().value(QStringLiteral("autoAtu")).toBool(true), false);

    // Set from the file while loading: stored in the member, nothing written.
    const QByteArray before = settingsBytes();
    // While this flag is set, a change of the check box is taken as coming from the file: the
    // member follows but nothing is saved. It must be cleared again, or later changes in this
    // window would not be written either.
    inside(window).loadingSettings() = true;
    inside(window).autoAtuCheck()->setChecked(true);
    inside(window).loadingSettings() = false;
    QVERIFY(inside(window).autoAtu());
    QCOMPARE(settingsBytes(), before);
}

// ---- Radio Setup ----

void TestMainWindowDialogs::radioSetupOkStoresTheForm()
{
    QString title;
    whenModalOpens<RadioSetupDialog>(this, [&title](RadioSetupDialog *dialog) {
        title = dialog->windowTitle();
        selectRigModel(dialog, 2);
        dialog->portCombo->setEditText(QStringLiteral("  localhost:4599 "));
        // findText() gives -1 for a rate that is not offered, which leaves the box without a
        // selection. The check for 4800 below then fails instead of passing on some other rate.
        dialog->baudCombo->setCurrentIndex(dialog->baudCombo->findText(QStringLiteral("4800")));
        dialog->pttCombo->setCurrentIndex(1);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->onRadioSetup();
    QCOMPARE(title, QStringLiteral("Radio Setup — Varnel"));
    QCOMPARE(inside(window).rigConfig().rigModel, 2);
    QCOMPARE(inside(window).rigConfig().port, QStringLiteral("localhost:4599"));
    QCOMPARE(inside(window).rigConfig().baudRate, 4800);
    QCOMPARE(inside(window).rigConfig().pttType, 1);
    const QJsonObject saved = settingsFile().value(QStringLiteral("hamlib")).toObject();
    QCOMPARE(saved.value(QStringLiteral("rigModel")).toInt(), 2);
    QCOMPARE(saved.value(QStringLiteral("port")).toString(), QStringLiteral("localhost:4599"));
    QCOMPARE(saved.value(QStringLiteral("baudRate")).toInt(), 4800);
    // Nothing connects on OK.
    QVERIFY(!inside(window).hamlib()->isConnected());

    // Opened again, the dialog starts from what was stored.
    RigConfig shown;
    whenModalOpens<RadioSetupDialog>(this, [&shown](RadioSetupDialog *dialog) {
        // Read inside the lambda, from the widgets as they were filled on opening, because the
        // dialog is there only until the handler returns.
        shown = dialog->rigConfigFromForm();
        dialog->reject();
    });
    window->onRadioSetup();
    QCOMPARE(shown.rigModel, 2);
    QCOMPARE(shown.port, QStringLiteral("localhost:4599"));
    QCOMPARE(shown.baudRate, 4800);
}

// Only the member is set, not the file: the form must start from a copy, so the port typed before
// Cancel never reaches the stored configuration.
void TestMainWindowDialogs::radioSetupCancelKeepsStored()
{
    inside(window).rigConfig().port = QStringLiteral("/dev/ttyUSB3");
    whenModalOpens<RadioSetupDialog>(this, [](RadioSetupDialog *dialog) {
        dialog->portCombo->setEditText(QStringLiteral("/dev/ttyUSB9"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    window->onRadioSetup();
    QCOMPARE(inside(window).rigConfig().port, QStringLiteral("/dev/ttyUSB3"));
}

void TestMainWindowDialogs::radioSetupConnectThenCancel()
{
    RigctldProcess rigctld;
    QString why;
    // Without a running rigctld there is nothing to connect to, so the test fails here with the
    // reason given by start() instead of with a puzzling status text later.
    if (!rigctld.start(&why))
        QFAIL(qPrintable(why));
    QString status;
    whenModalOpens<RadioSetupDialog>(this, [&status, &rigctld](RadioSetupDialog *dialog) {
        selectRigModel(dialog, 2);
        dialog->portCombo->setEditText(rigctld.address());
        QTest::mouseClick(dialog->connectButton, Qt::LeftButton);
        // Read right after the click with no waiting, so the connection attempt has to finish
        // within the button's handler.
        status = dialog->radioStatusDlg->text();
        dialog->reject();
    });
    window->onRadioSetup();
    QCOMPARE(status, QStringLiteral("● Connected"));
    // Connected with values that were never stored; the window heard of it as usual.
    QVERIFY(inside(window).hamlib()->isConnected());
    // Connecting from the dialog uses the form's values, and Cancel stores none of them. The port
    // is still empty because this home's settings file never named one.
    QCOMPARE(inside(window).rigConfig().port, QString());
    QTRY_COMPARE(inside(window).statusRadio()->text(), QStringLiteral("Radio: Connected"));
}

// ---- Bridge ----

void TestMainWindowDialogs::bridgeUnchangedKeepsTheLink()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    whenModalOpens<KsBridgeDialog>(this, [](KsBridgeDialog *dialog) {
        QVERIFY(dialog->enabledCheck->isChecked());
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QVERIFY(inside(window).ksEnabled());
    // The link stays: nothing goes down, even a little later.
    QTest::qWait(300);
    QCOMPARE(companion.disconnectionsSeen(), 0);
    QCOMPARE(companion.connectionsSeen(), 1);
    QVERIFY(window->isKsConnected());
}

void TestMainWindowDialogs::bridgeNewPortMovesTheLink()
{
    FakeCompanion first;
    QVERIFY(linkBridge(first));
    FakeCompanion second;
    QVERIFY(second.listen());
    // The lambda captures the number by value; the companion itself is needed only for the counts
    // afterwards.
    const quint16 newPort = second.port();
    whenModalOpens<KsBridgeDialog>(this, [newPort](KsBridgeDialog *dialog) {
        replaceText(dialog->hostEdit, QStringLiteral("  127.0.0.1 "));
        dialog->portSpin->setValue(newPort);
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QCOMPARE(inside(window).ksHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(inside(window).ksPort(), int(newPort));
    // The old companion must see its link end and the new one must see a link begin. Checking
    // isKsConnected() alone could be satisfied by the old link.
    QTRY_COMPARE(first.disconnectionsSeen(), 1);
    QTRY_COMPARE(second.connectionsSeen(), 1);
    QTRY_VERIFY(window->isKsConnected());
}

void TestMainWindowDialogs::bridgeSwitchedOff()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    whenModalOpens<KsBridgeDialog>(this, [](KsBridgeDialog *dialog) {
        QTest::mouseClick(dialog->enabledCheck, Qt::LeftButton);
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QVERIFY(!inside(window).ksEnabled());
    // Checked without waiting: the window counts the link as down as soon as the handler returns,
    // while the companion hears of it a little later.
    QVERIFY(!window->isKsConnected());
    QTRY_COMPARE(companion.disconnectionsSeen(), 1);
    // Three times the 100 ms retry interval set in linkBridge, so a retry still running would show
    // up as a second connection.
    QTest::qWait(300);
    QCOMPARE(companion.connectionsSeen(), 1);
}

void TestMainWindowDialogs::bridgeBlankHostChangesNothing()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    // Starts as true, so the test also fails if the lambda never runs.
    bool okEnabled = true;
    whenModalOpens<KsBridgeDialog>(this, [&okEnabled](KsBridgeDialog *dialog) {
        replaceText(dialog->hostEdit, QStringLiteral("   "));
        // Changes a second setting as well. ksEnabled still being true afterwards shows that
        // nothing of the form was taken, and not only that the blank host was refused.
        QTest::mouseClick(dialog->enabledCheck, Qt::LeftButton);
        QPushButton *ok = dialog->buttons->button(QDialogButtonBox::Ok);
        okEnabled = ok->isEnabled();
        QTest::mouseClick(ok, Qt::LeftButton);
        // The button is disabled, so the click does nothing and the dialog stays open. It has to
        // be closed here or the handler would never return.
        if (dialog->isVisible())
            dialog->reject();
    });
    window->onKsBridgeSetup();
    QVERIFY(!okEnabled);
    QVERIFY(inside(window).ksEnabled());
    QCOMPARE(inside(window).ksHost(), QStringLiteral("127.0.0.1"));
    QVERIFY(window->isKsConnected());
    QCOMPARE(companion.disconnectionsSeen(), 0);
}

// ---- About ----

void TestMainWindowDialogs::aboutOpensAndCloses()
{
    QWidget *parent = nullptr;
    bool logo = false;
    whenModalOpens<AboutDialog>(this, [&parent, &logo](AboutDialog *dialog) {
        parent = dialog->parentWidget();
        // Reduced to a yes or no while the dialog is open, because the label belongs to it and
        // would be a dangling pointer after it closes.
        logo = dialog->findChild<QLabel *>(QStringLiteral("aboutLogo")) != nullptr;
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    inside(window).showAboutDialog();
    QCOMPARE(parent, window.get());
    QVERIFY(logo);
    // Opening the dialog must leave nothing behind: one kept as a child of the window would pile
    // up with every use of the menu.
    QVERIFY(window->findChildren<AboutDialog *>().isEmpty());
}

// Defines main() with a QApplication, which the widgets need, and runs the private slots. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestMainWindowDialogs)
#include "tst_mainwindowdialogs.moc"
