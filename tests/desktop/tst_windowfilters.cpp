// The filter row and band row as a user works them: the source buttons starting and stopping
// the feeds (their requests seen by a local HTTPS server), Refresh All fetching only ticked
// feeds, the mode, status and band controls, the search text (trimmed, never saved) and the
// Programs & Associations dialog's OK, Cancel, All and None.
#include "desktop/MainWindow.h"

#include "desktop/ProgramsDialog.h"
#include "desktop/records/DataFiles.h"
#include "desktop/records/SettingsFile.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/LocalHttpServer.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// Reaches the feeds' test hook from outside their class: a pointer to the inherited member
// is a pointer to SpotFetcher's own.
struct FeedEndpoint : SpotFetcher {
    // No FeedEndpoint is ever created: the struct only gives a place from which the member can be
    // named, and the call runs on the fetcher's real type, so one helper serves every feed.
    // Passing the feeds' own transfer timeout leaves the origin as the one thing set to a test
    // value.
    static void redirect(SpotFetcher *fetcher, const QUrl &origin)
    {
        (fetcher->*(&FeedEndpoint::setTestEndpoint))(origin, SpotFetcher::kTransferTimeout);
    }
};

// A feed's timer is found by type among its direct children, so a timer owned by something deeper
// inside the feed is not picked up. Callers dereference the result at once, so a feed handed in
// must own such a timer.
QTimer *pollTimerOf(SpotFetcher *fetcher)
{
    return fetcher->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// These are compared whole with the paths the server recorded, so even a trailing slash counts.
// BOTA and DX have no entry: no test here expects an HTTP request from either.
const QByteArray kSotaPath = "/api/spots/-72";
const QByteArray kPotaPath = "/spot/";
const QByteArray kWwffPath = "/static/spots.json";
const QByteArray kWwbotaPath = "/spots/";
const QByteArray kGmaPath = "/api/spots/gma/";

} // namespace

// Each test function, and each data row of one, gets a new home folder and server from init(). The
// window comes later, from start(), because its constructor reads the settings file that the test
// chooses. Spots are handed straight to the window, so the tests of filters need no feed to
// answer.
class TestWindowFilters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before everything else, and init() and cleanup() around every test
    // function and data row.
    void initTestCase();
    void init();
    void cleanup();

    void sourceButtonsSwitchFeeds();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row defined there.
    void refreshAllFetchesTickedFeedsOnly_data();
    void refreshAllFetchesTickedFeedsOnly();
    void modeButtons();
    void statusCombo_data();
    void statusCombo();
    void bandButtons_data();
    void bandButtons();
    void retickingBandShowsSpotsInNoBand();
    void searchTextTrimmedAndNotSaved();
    void programsDialog_data();
    void programsDialog();

private:
    // Index 1 of the status combo is "All", so with the default argument no row is hidden for its
    // status and a test sees only the filter it works on.
    void start(const QJsonObject &settings = QJsonObject{{"statusFilter", 1}});
    QStringList shown() const;
    QList<QByteArray> requestPaths() const;
    QString settingsPath() const { return DataFiles::dataFilePath(QStringLiteral("settings.json")); }
    // A missing or unparsable file gives an empty object, so a lookup yields an undefined value
    // and the comparison fails instead of crashing.
    QJsonObject savedSettings() const
    {
        return QJsonDocument::fromJson(readFileBytes(settingsPath())).object();
    }

    // Declared so that destruction in reverse order takes the window first, then the server, then
    // the folder, the same order that cleanup() follows.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<MainWindow> window;
};

void TestWindowFilters::initTestCase()
{
    // The feeds reach the local server over TLS; without this their handshakes would fail and the
    // server would have no requests to record.
    LocalHttpServer::trustTestCertificate();
}

void TestWindowFilters::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // HOME must point at the temporary folder before any settings path is asked for or a window is
    // built, so that the user's own files are neither read nor written.
    qputenv("HOME", home->path().toLocal8Bit());
    server = std::make_unique<LocalHttpServer>(LocalHttpServer::Scheme::Https);
    // Listening starts here because start() hands the server's origin to the feeds.
    QVERIFY(server->listen());
}

// The window goes first: its destruction may still write pending changes into the home folder, and
// its feeds may still have requests open to the server. This also runs after a failed test, when
// the window may not exist; resetting an empty pointer does nothing.
void TestWindowFilters::cleanup()
{
    window.reset();
    server.reset();
    home.reset();
}

// The window's first fetches fail at a dead proxy; from then on every feed asks the local
// server.
void TestWindowFilters::start(const QJsonObject &settings)
{
    // The proxy has to be in place before the window exists, since the window begins fetching on
    // its own once it is built.
    QVERIFY(sendNetworkNowhere());
    // Written before the window is constructed, which is when the file is read.
    QVERIFY(writeSettingsFile(settings));
    window = std::make_unique<MainWindow>();
    // Waiting for these failures means no first fetch is left to reach the local server later and
    // be counted as a request of the test.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    // With the dead proxy still set, requests to the local server would be sent to it as well and
    // fail.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    for (SpotFetcher *fetcher : window->findChildren<SpotFetcher *>())
        FeedEndpoint::redirect(fetcher, server->origin());
}

// Rows are read through the proxy, so a spot that a filter hides is missing here although the
// model still holds it.
QStringList TestWindowFilters::shown() const
{
    QStringList callsigns;
    for (int row = 0; row < inside(window).spotProxy()->rowCount(); ++row)
        callsigns.append(
            inside(window).spotProxy()->index(row, StationModel::ColCallsign).data().toString());
    // Sorting makes the result independent of the table's sort column. Expected lists must
    // therefore be written in sorted order, such as K1POT before KP4PO, because '1' sorts before
    // 'P'.
    callsigns.sort();
    return callsigns;
}

QList<QByteArray> TestWindowFilters::requestPaths() const
{
    QList<QByteArray> paths;
    for (const HttpRequest &request : server->requests())
        paths.append(request.path);
    // Feeds ask in no fixed order, so the paths are sorted. Duplicates stay in, which is how a
    // feed that fetched twice would show.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void TestWindowFilters::sourceButtonsSwitchFeeds()
{
    start();
    auto *wwff = window->findChild<WwffSpotFetcher *>();
    auto *pota = window->findChild<PotaSpotFetcher *>();
    window->onSpotsReady({makeSpot(SpotSource::WWFF, "G4WWF", "GFF-0001", 7144),
                          makeSpot(SpotSource::WWFF, "G4WWG", "GFF-0002", 7145)});
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1POT", "US-0001", 14250)});
    QCOMPARE(shown(), (QStringList{"G4WWF", "G4WWG", "K1POT"}));

    // Unticking WWFF hides its rows at once, stops its timer and freezes its count.
    QTest::mouseClick(inside(window).wwffButton(), Qt::LeftButton);
    // The rows are only filtered out, not removed from the model: the status text below still
    // counts two WWFF spots, and both are back at the end of the test.
    QCOMPARE(shown(), QStringList{"K1POT"});
    QVERIFY(!pollTimerOf(wwff)->isActive());
    QVERIFY(pollTimerOf(pota)->isActive());
    QVERIFY(inside(window).statusSpots()->text().contains(QStringLiteral(" W:2 ")));
    QCOMPARE(savedSettings().value("sources").toObject().value("wwff"), QJsonValue(false));
    // A fetch started by mistake gets time to reach the server before the check that nothing
    // arrived.
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());

    // Ticking it again fetches WWFF at once and restarts every ticked feed's timer, without
    // an extra fetch for those that were running.
    QSignalSpy wwffStarted(wwff, &SpotFetcher::fetchStarted);
    // The local server's answer counts as an error for the feed, so this signal marks the end of
    // the fetch. Both spies are set up before the click so that no emission is missed.
    QSignalSpy wwffDone(wwff, &SpotFetcher::fetchError);
    // A running timer with another interval shows the restart: it takes the refresh interval.
    pollTimerOf(pota)->start(45000);
    QTest::mouseClick(inside(window).wwffButton(), Qt::LeftButton);
    // The settings written by start() name no interval, so the default of 60 seconds applies,
    // 60000 ms. Had the timer not been restarted, it would still say 45000.
    QCOMPARE(pollTimerOf(pota)->interval(), 60000);
    QVERIFY(pollTimerOf(pota)->isActive());
    QVERIFY(pollTimerOf(wwff)->isActive());
    QCOMPARE(pollTimerOf(wwff)->interval(), 60000);
    QVERIFY(wwffDone.wait());
    QCOMPARE(wwffStarted.count(), 1);
    // Time for a second request, from POTA or again from WWFF, to arrive; exactly one WWFF path
    // must be on record afterwards.
    QTest::qWait(50);
    QCOMPARE(requestPaths(), QList<QByteArray>{kWwffPath});
    // The WWFF rows are shown again although the fetch just failed, so a failed fetch leaves
    // earlier spots in place.
    QCOMPARE(shown(), (QStringList{"G4WWF", "G4WWG", "K1POT"}));
}

// A plain name in the first column is a button to untick; a leading '+' means tick it instead.
void TestWindowFilters::refreshAllFetchesTickedFeedsOnly_data()
{
    QTest::addColumn<QStringList>("untick");
    QTest::addColumn<QList<QByteArray>>("paths");

    QList<QByteArray> all{kGmaPath, kSotaPath, kPotaPath, kWwbotaPath, kWwffPath};
    // requestPaths() returns sorted paths, so the expected list has to be sorted too. The shorter
    // list below is already written in that order.
    std::sort(all.begin(), all.end());
    QTest::newRow("every feed") << QStringList() << all;
    QTest::newRow("WWFF and GMA off") << QStringList{"WWFF", "GMA"}
                                      << QList<QByteArray>{kSotaPath, kPotaPath, kWwbotaPath};
    // Every other source goes off and DX goes on, and no HTTP request at all is expected.
    QTest::newRow("only DX") << QStringList{"SOTA", "POTA", "WWFF", "WWBOTA", "BOTA", "GMA", "+DX"}
                             << QList<QByteArray>();
}

void TestWindowFilters::refreshAllFetchesTickedFeedsOnly()
{
    QFETCH(QStringList, untick);
    QFETCH(QList<QByteArray>, paths);

    // No cluster to reach: DX ticked connects nothing.
    start(QJsonObject{{"statusFilter", 1}, {"callsign", "G4ABC"}});
    // The cluster list is emptied before the rebuild, so the rebuild finds no entry to connect to
    // when a row ticks DX.
    inside(window).dxClusters().clear();
    inside(window).rebuildDxClusters();
    for (const QString &name : std::as_const(untick)) {
        for (QPushButton *button : window->findChildren<QPushButton *>(QStringLiteral("sourceBtn"))) {
            // The '+' is stripped for matching the button's text, then decides the state: "+DX"
            // ticks DX, "SOTA" unticks SOTA. A button already in that state emits no change.
            if (button->text() == QString(name).remove(QLatin1Char('+')))
                button->setChecked(name.startsWith(QLatin1Char('+')));
        }
    }
    QTest::qWait(50);
    // Switching the buttons can itself cause fetches. They get a moment to arrive at the old
    // server, and a new one then starts with an empty record, so only requests made by Refresh All
    // are counted.
    server.reset(new LocalHttpServer(LocalHttpServer::Scheme::Https));
    QVERIFY(server->listen());
    // The new server has its own origin, and the feeds still point at the one just destroyed.
    for (SpotFetcher *fetcher : window->findChildren<SpotFetcher *>())
        FeedEndpoint::redirect(fetcher, server->origin());

    QAction *refresh = nullptr;
    for (QAction *action : window->findChild<QToolBar *>()->actions()) {
        if (action->text() == QLatin1String("Refresh All"))
            refresh = action;
    }
    QVERIFY(refresh);
    refresh->trigger();
    QTRY_COMPARE(server->requests().size(), paths.size());
    // The wait above ends as soon as the count matches, which is at once when no request is
    // expected. This pause is what lets a surplus request show up.
    QTest::qWait(50);
    QCOMPARE(requestPaths(), paths);
}

// The two clicks add up: CW goes first, then FT8, which falls under "other" and not under a button
// of its own. USB counts as SSB, so K1SSB stays throughout.
void TestWindowFilters::modeButtons()
{
    start();
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1SSB", "US-0001", 14250, "USB"),
                          makeSpot(SpotSource::POTA, "K1CW", "US-0002", 14060, "CW"),
                          makeSpot(SpotSource::POTA, "K1FT8", "US-0003", 14074, "FT8")});
    QTest::mouseClick(inside(window).cwButton(), Qt::LeftButton);
    QCOMPARE(shown(), (QStringList{"K1FT8", "K1SSB"}));
    QTest::mouseClick(inside(window).otherButton(), Qt::LeftButton);
    QCOMPARE(shown(), QStringList{"K1SSB"});
    const QJsonObject modes = savedSettings().value("modes").toObject();
    QCOMPARE(modes.value("cw"), QJsonValue(false));
    QCOMPARE(modes.value("other"), QJsonValue(false));
    QCOMPARE(modes.value("ssb"), QJsonValue(true));
}

// "Active" covers spots without a mark and those marked heard; it leaves out the contacted and the
// not heard.
void TestWindowFilters::statusCombo_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("Active") << "Active" << QStringList{"K1HRD", "K1NEW"};
    QTest::newRow("All") << "All" << QStringList{"K1CON", "K1HRD", "K1NEW", "K1NOT"};
    QTest::newRow("Heard") << "Heard" << QStringList{"K1HRD"};
    QTest::newRow("Contacted") << "Contacted" << QStringList{"K1CON"};
    QTest::newRow("Not Heard") << "Not Heard" << QStringList{"K1NOT"};
}

void TestWindowFilters::statusCombo()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, shown);

    // Start from another choice, so that picking this one is a change.
    start(QJsonObject{{"statusFilter", choice == QLatin1String("All") ? 0 : 1}});
    const QList<StationSpot> spots{makeSpot(SpotSource::POTA, "K1NEW", "US-0001", 14250),
                                   makeSpot(SpotSource::POTA, "K1HRD", "US-0002", 14251),
                                   makeSpot(SpotSource::POTA, "K1CON", "US-0003", 14252),
                                   makeSpot(SpotSource::POTA, "K1NOT", "US-0004", 14253)};
    window->onSpotsReady(spots);
    // Marks are set by key once the spots are in the model. The first spot gets none and stands
    // for a new station.
    inside(window).stationModel()->setStatusByKey(spots.at(1).key(), SpotStatus::Heard);
    inside(window).stationModel()->setStatusByKey(spots.at(2).key(), SpotStatus::Contacted);
    inside(window).stationModel()->setStatusByKey(spots.at(3).key(), SpotStatus::NotHeard);

    const int index = inside(window).statusCombo()->findText(choice);
    QVERIFY(index >= 0);
    // Setting the index a combo already has emits no signal, so the filter handler would not run
    // and the test would prove nothing.
    QVERIFY(index != inside(window).statusCombo()->currentIndex());
    inside(window).statusCombo()->setCurrentIndex(index);
    // The fetched column hides the method of the same name, hence the explicit this.
    QCOMPARE(this->shown(), shown);
    // The file stores the combo's index, not its text. The fallback of -1 can never equal the
    // index checked above, so a missing key fails.
    QCOMPARE(savedSettings().value("statusFilter").toInt(-1), index);
}

void TestWindowFilters::bandButtons_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("saved");

    // Written in the order in which the window stores switched-off bands, because the saved list
    // is compared in order, without sorting.
    QStringList names;
    for (const char *name : {"160m", "80m", "60m", "40m", "30m", "20m", "17m", "15m", "12m",
                             "10m", "6m", "2m", "70cm"})
        names.append(QString::fromLatin1(name));
    const QStringList everything{"K1B20", "K1B40", "K1B6", "K1NONE"};
    QTest::newRow("all ticked: no band test") << names << everything << QStringList();
    // With no band ticked every spot is shown, the same as with all ticked, yet the file lists all
    // thirteen as disabled. K1NONE, at 5000 kHz, lies in no band and so passes only while there is
    // no band test.
    QTest::newRow("none ticked: no band test") << QStringList() << everything << names;
    QStringList others = names;
    others.removeAll("20m");
    others.removeAll("40m");
    QTest::newRow("20m and 40m") << QStringList{"20m", "40m"} << QStringList{"K1B20", "K1B40"}
                                 << others;
}

void TestWindowFilters::bandButtons()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, saved);

    start();
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1B20", "US-0001", 14250),
                          makeSpot(SpotSource::POTA, "K1B40", "US-0002", 7150),
                          makeSpot(SpotSource::POTA, "K1B6", "US-0003", 50150),
                          makeSpot(SpotSource::POTA, "K1NONE", "US-0004", 5000)});
    // With no disabled bands stored, every button starts ticked, and only those that differ from
    // the wanted state are clicked: eleven of thirteen for "20m and 40m", none for "all ticked".
    for (QPushButton *button : std::as_const(inside(window).bandButtons())) {
        if (button->isChecked() != ticked.contains(button->text()))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(this->shown(), shown);
    QStringList stored;
    for (const QJsonValue &name : savedSettings().value("disabledBands").toArray())
        stored.append(name.toString());
    QCOMPARE(stored, saved);
}

// One band off brings the band test in, which hides the spot in no band; ticked again, every
// band is on, the test goes, and that spot is back.
void TestWindowFilters::retickingBandShowsSpotsInNoBand()
{
    start();
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1B20", "US-0001", 14250),
                          makeSpot(SpotSource::POTA, "K1NONE", "US-0004", 5000)});
    QPushButton *band20 = nullptr;
    for (QPushButton *button : std::as_const(inside(window).bandButtons())) {
        if (button->text() == QLatin1String("20m"))
            band20 = button;
    }
    QVERIFY(band20);
    QTest::mouseClick(band20, Qt::LeftButton);
    // One click hides both rows for different reasons: K1B20 because its band is off, K1NONE
    // because the band test is now in force.
    QCOMPARE(shown(), QStringList());
    QTest::mouseClick(band20, Qt::LeftButton);
    QCOMPARE(shown(), QStringList({"K1B20", "K1NONE"}));
    QCOMPARE(savedSettings().value("disabledBands").toArray(), QJsonArray());
}

void TestWindowFilters::searchTextTrimmedAndNotSaved()
{
    start();
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1ABC", "US-0001", 14250),
                          makeSpot(SpotSource::POTA, "W2XYZ", "US-0002", 14251)});
    // Saving first brings the file up to date, so any difference after the typing comes from the
    // typing.
    inside(window).saveSettings();
    const QByteArray before = readFileBytes(settingsPath());
    // The spaces check the trimming and the lower case checks that matching ignores case: "  k1abc
    // " has to find K1ABC.
    QTest::keyClicks(inside(window).searchEdit(), QStringLiteral("  k1abc "));
    QCOMPARE(shown(), QStringList{"K1ABC"});
    QCOMPARE(readFileBytes(settingsPath()), before);
    // Closing the window writes the settings file, so this also covers a full save made while the
    // search box holds text.
    window->close();
    QVERIFY(!readFileBytes(settingsPath()).contains("k1abc"));

    // The new window is built before the assignment destroys the old one, so it reads the file
    // that the close left behind.
    window = std::make_unique<MainWindow>();
    QVERIFY(inside(window).searchEdit()->text().isEmpty());
}

// An action is a verb, with a target after a colon where it needs one: "uncheck:VE", "none:POTA
// Programs", "ok". They run from left to right, and the last one in each row closes the dialog.
void TestWindowFilters::programsDialog_data()
{
    QTest::addColumn<QStringList>("storedPrograms");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("checksAtStart");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("associations");
    QTest::addColumn<QStringList>("shown");

    // Offered: POTA K, US, VE; SOTA G, W7A. checksAtStart lists both lists' items as 1 or 0.
    const QStringList all{"G4SOT", "K1POT", "KP4PO", "VE1PO", "W7SOT"};
    // Every box starts ticked when nothing is stored, and accepting that stores an empty list, not
    // all the names. A prefix first spotted later is thus not filtered out.
    QTest::newRow("OK unchanged keeps no filter")
        << QStringList() << QStringList{"ok"} << "111|11" << QStringList() << QStringList() << all;
    QTest::newRow("one programme off")
        << QStringList() << QStringList{"uncheck:VE", "ok"} << "111|11"
        << QStringList{"K", "US"} << QStringList() << QStringList{"G4SOT", "K1POT", "KP4PO", "W7SOT"};
    QTest::newRow("None is no filter")
        << QStringList() << QStringList{"none:POTA Programs", "ok"} << "111|11" << QStringList()
        << QStringList() << all;
    // The two lists filter their own source only: choosing G drops W7SOT but leaves the three POTA
    // spots alone.
    QTest::newRow("association chosen")
        << QStringList() << QStringList{"none:SOTA Associations", "check:G", "ok"} << "111|11"
        << QStringList() << QStringList{"G"} << QStringList{"G4SOT", "K1POT", "KP4PO", "VE1PO"};
    // "010|11" reads as K off, US on, VE off, then both associations on. XX has no spot, so the
    // dialog doesn't offer it, and OK stores US alone.
    QTest::newRow("stored prefix without a spot drops out")
        << QStringList{"US", "XX"} << QStringList{"ok"} << "010|11" << QStringList{"US"}
        << QStringList() << QStringList{"G4SOT", "K1POT", "W7SOT"};
    QTest::newRow("All then OK clears")
        << QStringList{"US"} << QStringList{"all:POTA Programs", "ok"} << "010|11"
        << QStringList() << QStringList() << all;
    // Both edits would change the filter if accepted; after Cancel the members, the rows and the
    // file must still say US only.
    QTest::newRow("Cancel changes nothing")
        << QStringList{"US"} << QStringList{"none:SOTA Associations", "uncheck:US", "cancel"}
        << "010|11" << QStringList{"US"} << QStringList() << QStringList{"G4SOT", "K1POT", "W7SOT"};
}

void TestWindowFilters::programsDialog()
{
    QFETCH(QStringList, storedPrograms);
    QFETCH(QStringList, actions);
    QFETCH(QString, checksAtStart);
    QFETCH(QStringList, programs);
    QFETCH(QStringList, associations);
    QFETCH(QStringList, shown);

    start(QJsonObject{{"statusFilter", 1}, {"potaPrograms", QJsonArray::fromStringList(storedPrograms)}});
    window->onSpotsReady({makeSpot(SpotSource::POTA, "K1POT", "US-0001", 14250),
                          makeSpot(SpotSource::POTA, "VE1PO", "VE-0001", 14251),
                          makeSpot(SpotSource::POTA, "KP4PO", "K-0001", 14252)});
    window->onSpotsReady({makeSpot(SpotSource::SOTA, "G4SOT", "G/LD-001", 7032),
                          makeSpot(SpotSource::SOTA, "W7SOT", "W7A/AW-001", 7033)});
    // The dot on the button marks a filter in force, here one that came from the file before the
    // dialog was ever opened.
    QCOMPARE(inside(window).programsButton()->text(), storedPrograms.isEmpty()
                                                          ? QStringLiteral("Programs…")
                                                          : QStringLiteral("Programs… ●"));

    QString checks;
    bool handled = false;
    // The click further down does not return while the modal dialog is open. This callback is
    // therefore queued beforehand and runs inside the dialog's own event loop, where it works the
    // controls and closes it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<ProgramsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Tells a dialog that was really found and worked from a click that opened nothing, since
        // the callback returns quietly in that case.
        handled = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Programs & Associations — Varnel"));
        QCOMPARE(dialog->minimumSize(), QSize(520, 420));
        const auto lists = dialog->findChildren<QListWidget *>();
        QCOMPARE(lists.size(), 2);
        for (const QListWidget *list : lists) {
            // The separator goes in before the second list only, as the text is still empty at the
            // first: three POTA items and two SOTA ones give "111|11".
            if (!checks.isEmpty())
                checks += QLatin1Char('|');
            for (int row = 0; row < list->count(); ++row)
                checks += list->item(row)->checkState() == Qt::Checked ? QLatin1Char('1')
                                                                      : QLatin1Char('0');
        }
        for (const QString &action : std::as_const(actions)) {
            // "uncheck:VE" splits into "uncheck" and "VE"; "ok" has no colon, so its second part
            // is empty and goes unused.
            const QString verb = action.section(QLatin1Char(':'), 0, 0);
            const QString what = action.section(QLatin1Char(':'), 1);
            if (verb == QLatin1String("ok") || verb == QLatin1String("cancel")) {
                auto *box = dialog->findChild<QDialogButtonBox *>();
                box->button(verb == QLatin1String("ok") ? QDialogButtonBox::Ok
                                                        : QDialogButtonBox::Cancel)
                    ->click();
            } else if (verb == QLatin1String("all") || verb == QLatin1String("none")) {
                // Both groups have buttons called All and None, so the group's title decides which
                // pair is meant.
                for (QGroupBox *group : dialog->findChildren<QGroupBox *>()) {
                    if (group->title() != what)
                        continue;
                    for (QPushButton *button : group->findChildren<QPushButton *>()) {
                        if (button->text() == (verb == QLatin1String("all") ? "All" : "None"))
                            button->click();
                    }
                }
            } else {
                // Both lists are searched, which is unambiguous because no offered prefix appears
                // in both.
                for (QListWidget *list : lists) {
                    for (QListWidgetItem *item : list->findItems(what, Qt::MatchExactly))
                        item->setCheckState(verb == QLatin1String("check") ? Qt::Checked
                                                                           : Qt::Unchecked);
                }
            }
        }
    });
    // Returns once the callback has closed the dialog, so the checks below see the outcome.
    QTest::mouseClick(inside(window).programsButton(), Qt::LeftButton);
    QVERIFY(handled);
    QCOMPARE(checks, checksAtStart);

    QStringList chosen(inside(window).potaPrograms().cbegin(),
                       inside(window).potaPrograms().cend());
    // Sorted so that the comparison does not depend on the container's order. The associations
    // below need no sorting, as no row expects more than one.
    chosen.sort();
    QCOMPARE(chosen, programs);
    QStringList chosenAssociations(inside(window).sotaAssociations().cbegin(), inside(window).sotaAssociations().cend());
    QCOMPARE(chosenAssociations, associations);
    QCOMPARE(this->shown(), shown);
    // The dot goes only when both lists are empty; a choice in either one keeps it.
    QCOMPARE(inside(window).programsButton()->text(), programs.isEmpty() && associations.isEmpty()
                                                          ? QStringLiteral("Programs…")
                                                          : QStringLiteral("Programs… ●"));
    QStringList saved;
    for (const QJsonValue &value : savedSettings().value("potaPrograms").toArray())
        saved.append(value.toString());
    saved.sort();
    QCOMPARE(saved, programs);
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the meta-object code for the class, which is needed here because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TestWindowFilters)
#include "tst_windowfilters.moc"
