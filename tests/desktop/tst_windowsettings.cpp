// The window and its settings file in a temporary home: a first start writes the file and a
// second start reads it back unchanged; a stored file reaches the widgets, the proxy, the
// model and the members in load order; unusable files and a plain file in place of the data
// folder are moved aside with their bytes kept; a failed write is said once. The changes of
// one event-loop turn are written together when it ends, marks even while the settings file
// is kept, and a window destroyed before that still writes them. A first start is the
// records' defaults throughout, and every editor of a number keeps the file's range.
#include "desktop/MainWindow.h"

#include "desktop/KsBridgeDialog.h"
#include "desktop/PreferencesDialog.h"

#include "desktop/records/DataFiles.h"
#include "desktop/records/SettingsFile.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/DxClusterFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/FileLimits.h"
#include "support/MainWindowTestAccess.h"
#include "support/ModalDialogs.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include <sys/stat.h>

namespace {

// Yields an empty object when the file is missing, torn or holds no JSON object, so a caller sees
// a failed comparison on its keys and not a crash.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object();
}

// The file as it is now, without letting the current event-loop turn finish first.
QByteArray bytesBeforeTurnEnds(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each replacement of a file through a temporary one gives it a new inode.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The keys of the contact-status file, sorted.
QStringList markKeys()
{
    QStringList keys;
    const QJsonArray elements =
        QJsonDocument::fromJson(readFileBytes(DataFiles::dataFilePath(
                                    QStringLiteral("contact-status.json"))))
            .array();
    for (const QJsonValue &element : elements)
        keys.append(element.toObject().value(QStringLiteral("key")).toString());
    keys.sort();
    return keys;
}

const QString kMarkedKey = QStringLiteral("K1ABC|US-0001|14250");

// Gives a CW spot that is one minute old by the system clock, well inside the 45-minute limit that
// storedFileReachesWindow() stores. Callers with several spots pass different references, since an
// empty one becomes US-0001.
StationSpot spotAt(double khz, const QString &callsign, const QString &reference = QString())
{
    StationSpot spot;
    spot.source = SpotSource::POTA;
    spot.callsign = callsign;
    spot.reference = reference.isEmpty() ? QStringLiteral("US-0001") : reference;
    spot.freqKhz = khz;
    spot.mode = QStringLiteral("CW");
    spot.spotTime = QDateTime::currentDateTimeUtc().addSecs(-60);
    return spot;
}

// Reads the rows through the proxy, so filtered spots are absent. The result is sorted, which
// makes the expected lists alphabetical whatever column the table is sorted by.
QStringList shownCallsigns(const SpotFilterProxyModel *proxy)
{
    QStringList callsigns;
    for (int row = 0; row < proxy->rowCount(); ++row)
        callsigns.append(proxy->index(row, StationModel::ColCallsign).data().toString());
    callsigns.sort();
    return callsigns;
}

// One spot per source, per mode class, per mark and on both sides of the given age limit,
// each under its own callsign, so a filter that differs anywhere shows in the list of rows.
QList<StationSpot> spotsAcrossFilters(int maxAgeMins, QHash<QString, int> *marks)
{
    QList<StationSpot> spots;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int sources[] = {SpotSource::SOTA,   SpotSource::POTA, SpotSource::WWFF,
                           SpotSource::WWBOTA, SpotSource::BOTA, SpotSource::GMA,
                           SpotSource::DX};
    const char *modes[] = {"SSB", "CW", "AM", "FM", "FT8"};
    const int statuses[] = {SpotStatus::Unknown, SpotStatus::Heard, SpotStatus::Contacted,
                            SpotStatus::NotHeard};
    int n = 0;
    for (const int source : sources) {
        for (const char *mode : modes) {
            for (const int status : statuses) {
                for (const int ageMins : {maxAgeMins - 1, maxAgeMins + 1}) {
                    StationSpot spot;
                    spot.source = source;
                    spot.callsign = QStringLiteral("K%1X").arg(++n);
                    if (source != SpotSource::DX)
                        spot.reference = QStringLiteral("US-%1").arg(n, 4, 10, QLatin1Char('0'));
                    spot.freqKhz = 14060 + n;
                    spot.mode = QLatin1String(mode);
                    spot.spotTime = now.addSecs(-60 * ageMins);
                    spots.append(spot);
                    if (status != SpotStatus::Unknown)
                        marks->insert(spot.key(), status);
                }
            }
        }
    }
    return spots;
}

// What the rows show: the model's rows that the proxy lets through.
QStringList shownAcrossFilters(StationModel *model, const SpotFilterProxyModel *proxy,
                               int maxAgeMins)
{
    QHash<QString, int> marks;
    model->mergeSpots(spotsAcrossFilters(maxAgeMins, &marks));
    for (auto mark = marks.cbegin(); mark != marks.cend(); ++mark)
        model->setStatusByKey(mark.key(), mark.value());
    return shownCallsigns(proxy);
}

// The number that the settings file's reader makes of value under key.
int fileReading(const char *key, double value)
{
    const DesktopSettings read = SettingsFile::fromJson(QJsonObject{{QLatin1String(key), value}});
    const std::pair<const char *, int> fields[] = {
        {"maxAgeMins", read.maxAgeMins},
        {"refreshIntervalSecs", read.refreshIntervalSecs},
        {"wsPort", read.wsPort},
        {"ksPort", read.ksPort},
    };
    for (const auto &[name, number] : fields) {
        if (qstrcmp(name, key) == 0)
            return number;
    }
    return -1;
}

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWritesFileThatSecondStartKeeps();
    void firstStartIsTheDefaults();
    void editorsKeepTheFileRanges();
    void storedFileReachesWindow();
    void locationOffLeavesCoordinatesOut();
    void bandListsAsStored_data();
    void bandListsAsStored();
    void legacyClusterRewrittenAndUnknownKeysDropped();
    void unusableFileMovedAside_data();
    void unusableFileMovedAside();
    void unusableFileThatCannotBeMovedIsNeverWritten();
    void plainFileInPlaceOfDataFolder();
    void saveDuringLoadWritesNothing();
    void closeAlwaysWrites();
    void failedWriteSaidOnce();
    void changesOfOneTurnWrittenTogether();
    void markStoredWhileSettingsFileKept();
    void destructionWritesPendingChanges();

private:
    // Asked for anew at each use, because init() moves the home folder for each test.
    QString settingsPath() const { return DataFiles::dataFilePath(QStringLiteral("settings.json")); }
    void writeSettings(const QByteArray &bytes);
    void writeSettings(const QJsonObject &object);
    void start();
    QStringList messagesAfterStart();

    // Declared in order of dependence: the window saves below the home folder, and the spy watches
    // the window's status bar. cleanup() takes them down in the reverse order.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> messages;
};

void TestWindowSettings::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so no window is built with its
    // fetchers still able to reach the network.
    QVERIFY(sendNetworkNowhere());
}

void TestWindowSettings::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // Has to happen before the window is built or a settings file is written, since both find
    // their paths from the home folder.
    qputenv("HOME", home->path().toLocal8Bit());
}

// Runs after failed tests as well, so no window outlives its test. The window goes while its
// folder still exists, and the folder deletes itself with everything written in it.
void TestWindowSettings::cleanup()
{
    messages.reset();
    window.reset();
    home.reset();
}

// QVERIFY inside a helper records the failure but returns only from the helper; the calling test
// carries on with its next line.
void TestWindowSettings::writeSettings(const QByteArray &bytes)
{
    QVERIFY(writeSettingsFile(bytes));
}

void TestWindowSettings::writeSettings(const QJsonObject &object)
{
    writeSettings(QJsonDocument(object).toJson());
}

// The spy can attach only after the constructor has returned, so it misses any text shown during
// construction. What it records are the texts that arrive later, through the event loop or from
// calls made by the test.
void TestWindowSettings::start()
{
    window = std::make_unique<MainWindow>();
    messages = std::make_unique<QSignalSpy>(window->statusBar(), &QStatusBar::messageChanged);
}

// Every status-bar text shown from the start until the queued notes have had their turn.
QStringList TestWindowSettings::messagesAfterStart()
{
    // Several turns, because handling one queued event may queue another. There is no waiting
    // here, so a text that depends on a timer of some length would not be caught.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QStringList texts;
    // The signal's only argument is the new text. Qt also emits it with an empty string when a
    // message is cleared, so the list may hold empty entries.
    for (const QList<QVariant> &arguments : std::as_const(*messages))
        texts.append(arguments.at(0).toString());
    return texts;
}

void TestWindowSettings::firstStartWritesFileThatSecondStartKeeps()
{
    start();
    QVERIFY(QFileInfo(settingsPath()).isFile());
    // The default cluster is there from the first start, so ticking DX connects somewhere.
    QCOMPARE(inside(window).dxClusters(), QList<DxClusterEntry>{DxClusterEntry::defaultEntry()});
    QCOMPARE(readObject(settingsPath()).value(QStringLiteral("dxClusters")).toArray().size(), 1);
    QCOMPARE(window->size(), QSize(1200, 680));
    QList<QByteArray> files;
    for (int run = 0; run < 3; ++run) {
        if (run > 0)
            start();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->close();
        window.reset();
        files.append(readFileBytes(settingsPath()));
    }
    // Qt places a window restored on its first showing by its frame, so the first start's
    // geometry moves once; everything else reads back unchanged from the first start on.
    QJsonObject first = QJsonDocument::fromJson(files.at(0)).object();
    QJsonObject second = QJsonDocument::fromJson(files.at(1)).object();
    first.remove(QStringLiteral("windowGeometry"));
    second.remove(QStringLiteral("windowGeometry"));
    QCOMPARE(second, first);
    QCOMPARE(files.at(2), files.at(1));
}

// Nothing but DesktopSettings says what a first start is: its members and controls, the
// proxy's filters, what Preferences and the bridge dialog show, what the API reads and the
// file it writes.
void TestWindowSettings::firstStartIsTheDefaults()
{
    const DesktopSettings defaults;
    start();

    QCOMPARE(inside(window).myCallsign(), defaults.callsign);
    QCOMPARE(inside(window).sotaRef(), defaults.sotaRef);
    QCOMPARE(inside(window).maxAgeMins(), defaults.maxAgeMins);
    QCOMPARE(inside(window).refreshIntervalSecs(), defaults.refreshIntervalSecs);
    QCOMPARE(inside(window).hasUserLocation(), defaults.hasUserLocation);
    QCOMPARE(inside(window).latitude(), defaults.latitude);
    QCOMPARE(inside(window).longitude(), defaults.longitude);
    QCOMPARE(inside(window).potaPrograms(), defaults.potaPrograms);
    QCOMPARE(inside(window).sotaAssociations(), defaults.sotaAssociations);
    QCOMPARE(inside(window).watchCallsigns(), defaults.watchCallsigns);
    QCOMPARE(inside(window).watchReferences(), defaults.watchReferences);
    QCOMPARE(inside(window).wsEnabled(), defaults.wsEnabled);
    QCOMPARE(inside(window).wsPort(), defaults.wsPort);
    QCOMPARE(inside(window).wsHost(), defaults.wsHost);
    QCOMPARE(inside(window).ksEnabled(), defaults.ksEnabled);
    QCOMPARE(inside(window).ksHost(), defaults.ksHost);
    QCOMPARE(inside(window).ksPort(), defaults.ksPort);
    QCOMPARE(inside(window).autoAtu(), defaults.autoAtu);
    QCOMPARE(inside(window).autoAtuCheck()->isChecked(), defaults.autoAtu);
    QCOMPARE(inside(window).spotTable()->isColumnHidden(StationModel::ColDistance),
             !defaults.hasUserLocation);

    // The members and every control as the file would store them. Two kinds of field are
    // the first start's own: the default cluster, given at once so that ticking DX connects
    // (a file's reading gives it too, DesktopSettings leaves the list empty), and the
    // window's, toolbars' and splitter's saved states, which are Qt's record of the window as
    // built rather than any setting's default.
    DesktopSettings expected = defaults;
    expected.dxClusters = {DxClusterEntry::defaultEntry()};
    const DesktopSettings current = inside(window).currentSettings();
    QVERIFY(!current.windowGeometry.isEmpty());
    expected.windowGeometry = current.windowGeometry;
    expected.windowState = current.windowState;
    expected.splitterState = current.splitterState;
    QCOMPARE(SettingsFile::toBytes(current), SettingsFile::toBytes(expected));
    QCOMPARE(window->size(), QSize(1200, 680));
    // The first start's file is those bytes.
    QTRY_VERIFY(QFileInfo(settingsPath()).isFile());
    QCOMPARE(readFileBytes(settingsPath()), SettingsFile::toBytes(expected));

    // The proxy filters as a proxy handed the defaults does, whatever its own initial values.
    StationModel model;
    SpotFilterProxyModel reference;
    reference.setSourceModel(&model);
    reference.setSourceFilter(defaults.sources.sota, defaults.sources.pota, defaults.sources.wwff,
                              defaults.sources.wwbota, defaults.sources.bota, defaults.sources.dx,
                              defaults.sources.gma);
    reference.setModeFilter(defaults.modes.ssb, defaults.modes.cw, defaults.modes.am,
                            defaults.modes.fm, defaults.modes.other);
    const int statusMode = inside(window).statusCombo()->itemData(defaults.statusFilter).toInt();
    reference.setStatusFilter(statusMode);
    reference.setMaxAgeMinutes(defaults.maxAgeMins);
    const QStringList shown = shownAcrossFilters(inside(window).stationModel(),
                                                 inside(window).spotProxy(), defaults.maxAgeMins);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, shownAcrossFilters(&model, &reference, defaults.maxAgeMins));

    // What "config.get" and "filter.get" answer.
    QCOMPARE(window->configJson(),
             (QJsonObject{{"callsign", defaults.callsign},
                          {"sotaRef", defaults.sotaRef},
                          {"maxAgeMins", defaults.maxAgeMins},
                          {"refreshIntervalSecs", defaults.refreshIntervalSecs},
                          {"wsEnabled", defaults.wsEnabled},
                          {"wsPort", defaults.wsPort},
                          {"wsHost", defaults.wsHost}}));
    QCOMPARE(window->filterJson(),
             (QJsonObject{{"sota", defaults.sources.sota},
                          {"pota", defaults.sources.pota},
                          {"wwff", defaults.sources.wwff},
                          {"wwbota", defaults.sources.wwbota},
                          {"bota", defaults.sources.bota},
                          {"gma", defaults.sources.gma},
                          {"dx", defaults.sources.dx},
                          {"mode_ssb", defaults.modes.ssb},
                          {"mode_cw", defaults.modes.cw},
                          {"mode_am", defaults.modes.am},
                          {"mode_fm", defaults.modes.fm},
                          {"mode_other", defaults.modes.other},
                          {"status_mode", statusMode},
                          {"max_age_mins", defaults.maxAgeMins}}));

    // What the two dialogs show.
    std::optional<PreferencesDialog::Values> preferences;
    whenModalOpens<PreferencesDialog>(this, [&](PreferencesDialog *dialog) {
        preferences = dialog->values();
        dialog->reject();
    });
    window->onPreferences();
    QVERIFY(preferences);
    QCOMPARE(preferences->myCallsign, defaults.callsign);
    QCOMPARE(preferences->sotaRef, defaults.sotaRef);
    QCOMPARE(preferences->maxAgeMins, defaults.maxAgeMins);
    QCOMPARE(preferences->refreshIntervalSecs, defaults.refreshIntervalSecs);
    QCOMPARE(preferences->hasUserLocation, defaults.hasUserLocation);
    QCOMPARE(preferences->latitude, defaults.latitude);
    QCOMPARE(preferences->longitude, defaults.longitude);
    QCOMPARE(preferences->watchCallsigns, defaults.watchCallsigns);
    QCOMPARE(preferences->watchReferences, defaults.watchReferences);
    QCOMPARE(preferences->wsEnabled, defaults.wsEnabled);
    QCOMPARE(preferences->wsPort, defaults.wsPort);
    QCOMPARE(preferences->wsHost, defaults.wsHost);
    std::optional<KsBridgeDialog::Values> bridge;
    whenModalOpens<KsBridgeDialog>(this, [&](KsBridgeDialog *dialog) {
        bridge = dialog->values();
        dialog->reject();
    });
    window->onKsBridgeSetup();
    QVERIFY(bridge);
    QCOMPARE(bridge->enabled, defaults.ksEnabled);
    QCOMPARE(bridge->host, defaults.ksHost);
    QCOMPARE(bridge->port, defaults.ksPort);
}

// The spin boxes hold what the file's reader would clamp a stored number to, and the API
// clamps alike, but for the interval's cap: the API's is what the feeds' timer can hold.
void TestWindowSettings::editorsKeepTheFileRanges()
{
    constexpr double kFarBelow = -1e9;
    constexpr double kFarAbove = 1e9;
    start();

    // Each spin box's key with its minimum and maximum, read while its dialog is open.
    QList<std::tuple<const char *, int, int>> ranges;
    const auto note = [&ranges](const char *key, const QSpinBox *spin) {
        ranges.append({key, spin->minimum(), spin->maximum()});
    };
    whenModalOpens<PreferencesDialog>(this, [&](PreferencesDialog *dialog) {
        note("maxAgeMins", dialog->maxAgeSpin);
        note("refreshIntervalSecs", dialog->refreshSpin);
        note("wsPort", dialog->wsPortSpin);
        dialog->reject();
    });
    window->onPreferences();
    whenModalOpens<KsBridgeDialog>(this, [&](KsBridgeDialog *dialog) {
        note("ksPort", dialog->portSpin);
        dialog->reject();
    });
    window->onKsBridgeSetup();
    QCOMPARE(ranges.size(), 4);
    for (const auto &[key, minimum, maximum] : std::as_const(ranges)) {
        QCOMPARE(minimum, fileReading(key, kFarBelow));
        QCOMPARE(maximum, fileReading(key, kFarAbove));
    }

    // "config.set" and "filter.set" with numbers outside every range.
    window->applyConfigJson(QJsonObject{{"maxAgeMins", kFarBelow}});
    QCOMPARE(inside(window).maxAgeMins(), fileReading("maxAgeMins", kFarBelow));
    window->applyConfigJson(QJsonObject{{"maxAgeMins", kFarAbove}});
    QCOMPARE(inside(window).maxAgeMins(), fileReading("maxAgeMins", kFarAbove));
    window->applyFilterJson(QJsonObject{{"max_age_mins", kFarBelow}});
    QCOMPARE(inside(window).maxAgeMins(), fileReading("maxAgeMins", kFarBelow));
    window->applyFilterJson(QJsonObject{{"max_age_mins", kFarAbove}});
    QCOMPARE(inside(window).maxAgeMins(), fileReading("maxAgeMins", kFarAbove));
    window->applyConfigJson(QJsonObject{{"refreshIntervalSecs", kFarBelow}});
    QCOMPARE(inside(window).refreshIntervalSecs(), fileReading("refreshIntervalSecs", kFarBelow));
    window->applyConfigJson(QJsonObject{{"refreshIntervalSecs", kFarAbove}});
    QCOMPARE(inside(window).refreshIntervalSecs(), int(SpotFetcher::kMaxPollSecs));
    QVERIFY(inside(window).refreshIntervalSecs() > fileReading("refreshIntervalSecs", kFarAbove));
}

void TestWindowSettings::storedFileReachesWindow()
{
    QJsonObject object{
        {"callsign", "G4ABC"},
        {"sotaRef", "G/LD-001"},
        {"maxAgeMins", 45},
        {"refreshIntervalSecs", 300},
        {"hasUserLocation", true},
        {"latitude", 51.5},
        {"longitude", -0.12},
        {"hamlib", QJsonObject{{"rigModel", 3073}, {"port", "/dev/ttyUSB9"}}},
        {"sources", QJsonObject{{"wwff", false}, {"gma", false}}},
        {"dxClusters", QJsonArray{QJsonObject{{"host", " 127.0.0.1 "}, {"port", 1}}}},
        {"modes", QJsonObject{{"fm", false}}},
        {"statusFilter", 3},
        {"sortColumn", 1},
        {"sortOrder", 0},
        {"disabledBands", QJsonArray{"20m", "40m"}},
        {"potaPrograms", QJsonArray{"US"}},
        {"watchCallsigns", QJsonArray{"k1abc"}},
        {"watchReferences", QJsonArray{"us-0001"}},
        {"wsEnabled", false},
        {"wsPort", 4000},
        {"wsHost", ""},
        {"ksEnabled", false},
        {"ksHost", "10.0.0.2"},
        {"ksPort", 4001},
        {"autoAtu", true},
    };
    writeSettings(object);
    start();

    QCOMPARE(window->callsign(), QStringLiteral("G4ABC"));
    QCOMPARE(inside(window).callsignLabel()->text(), QStringLiteral("DE: G4ABC"));
    QCOMPARE(inside(window).sotaRef(), QStringLiteral("G/LD-001"));
    QCOMPARE(inside(window).maxAgeMins(), 45);
    QCOMPARE(inside(window).refreshIntervalSecs(), 300);
    QCOMPARE(inside(window).rigConfig().rigModel, 3073);
    QCOMPARE(inside(window).rigConfig().port, QStringLiteral("/dev/ttyUSB9"));
    QCOMPARE(inside(window).rigConfig().baudRate, 9600);
    QVERIFY(!inside(window).wwffButton()->isChecked());
    QVERIFY(!inside(window).gmaButton()->isChecked());
    QVERIFY(inside(window).sotaButton()->isChecked());
    QVERIFY(!inside(window).dxButton()->isChecked());
    // The source handler ran for each button as the load ticked it: the feeds switched off
    // are stopped and never fetch, not even the first fetch their brief start had queued.
    // GMA was started while WWFF's button went off, then stopped when its own did.
    QSignalSpy wwffStarted(window->findChild<WwffSpotFetcher *>(), &SpotFetcher::fetchStarted);
    auto *gma = window->findChild<GmaSpotFetcher *>();
    QSignalSpy gmaStarted(gma, &SpotFetcher::fetchStarted);
    QSignalSpy sotaStarted(window->findChild<SotaSpotFetcher *>(), &SpotFetcher::fetchStarted);
    QTRY_COMPARE(sotaStarted.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(gmaStarted.count(), 0);
    QCOMPARE(wwffStarted.count(), 0);
    QVERIFY(!gma->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)->isActive());
    QCOMPARE(inside(window).dxClusters(),
             (QList<DxClusterEntry>{DxClusterEntry{QStringLiteral("127.0.0.1"), 1}}));
    QVERIFY(!inside(window).fmButton()->isChecked());
    QVERIFY(inside(window).ssbButton()->isChecked());
    QCOMPARE(inside(window).statusCombo()->currentIndex(), 3);
    QCOMPARE(inside(window).statusCombo()->currentText(), QStringLiteral("Contacted"));
    QCOMPARE(inside(window).spotTable()->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(inside(window).spotTable()->horizontalHeader()->sortIndicatorOrder(),
             Qt::AscendingOrder);
    QVERIFY(!inside(window).bandButtons().at(5)->isChecked()); // 20m
    QVERIFY(!inside(window).bandButtons().at(3)->isChecked()); // 40m
    QVERIFY(inside(window).bandButtons().at(4)->isChecked());  // 30m
    QCOMPARE(inside(window).programsButton()->text(), QStringLiteral("Programs… ●"));
    QCOMPARE(inside(window).watchCallsigns(), QStringList{"k1abc"});
    QCOMPARE(inside(window).watchReferences(), QStringList{"us-0001"});
    QVERIFY(!inside(window).wsEnabled());
    QCOMPARE(inside(window).wsPort(), 4000);
    QCOMPARE(inside(window).wsHost(), QString());
    QCOMPARE(inside(window).ksHost(), QStringLiteral("10.0.0.2"));
    QCOMPARE(inside(window).ksPort(), 4001);
    QVERIFY(inside(window).autoAtu());
    QVERIFY(inside(window).autoAtuCheck()->isChecked());
    // Columns 8 and 9 show with a home location.
    QVERIFY(!inside(window).spotTable()->isColumnHidden(StationModel::ColDistance));
    QVERIFY(!inside(window).spotTable()->isColumnHidden(StationModel::ColBearing));
    QCOMPARE(inside(window).latitude(), 51.5);
    QCOMPARE(inside(window).longitude(), -0.12);

    // The proxy got the bands, programmes and status: only a contacted 30m spot in a US park.
    StationSpot shown = spotAt(10110, QStringLiteral("K1SHOW"), QStringLiteral("US-0001"));
    StationSpot otherBand = spotAt(14060, QStringLiteral("K1BAND"), QStringLiteral("US-0002"));
    StationSpot otherProgram = spotAt(10112, QStringLiteral("VE1PROG"), QStringLiteral("VE-0001"));
    StationSpot notContacted = spotAt(10114, QStringLiteral("K1NOTC"), QStringLiteral("US-0003"));
    inside(window).stationModel()->mergeSpots({shown, otherBand, otherProgram, notContacted});
    for (const StationSpot &spot : {shown, otherBand, otherProgram})
        inside(window).stationModel()->setStatusByKey(spot.key(), SpotStatus::Contacted);
    QCOMPARE(shownCallsigns(inside(window).spotProxy()), QStringList{"K1SHOW"});

    // The load itself saved nothing in between; the file now is the window's state.
    QCOMPARE(readFileBytes(settingsPath()),
             SettingsFile::toBytes(inside(window).currentSettings()));
    QCOMPARE(readObject(settingsPath()).value(QStringLiteral("disabledBands")).toArray(),
             (QJsonArray{"40m", "20m"}));
}

void TestWindowSettings::locationOffLeavesCoordinatesOut()
{
    writeSettings(QJsonObject{{"hasUserLocation", false}, {"latitude", 51.5}, {"longitude", 1.0}});
    start();
    QCOMPARE(inside(window).latitude(), 0.0);
    QCOMPARE(inside(window).longitude(), 0.0);
    QVERIFY(inside(window).spotTable()->isColumnHidden(StationModel::ColDistance));
    QVERIFY(inside(window).spotTable()->isColumnHidden(StationModel::ColBearing));
    const QJsonObject saved = readObject(settingsPath());
    QCOMPARE(saved.value(QStringLiteral("latitude")).toDouble(-1), 0.0);
    QCOMPARE(saved.value(QStringLiteral("longitude")).toDouble(-1), 0.0);
}

void TestWindowSettings::bandListsAsStored_data()
{
    QTest::addColumn<QJsonValue>("disabledBands");
    // Thirteen is the number of bands, one button for each.
    QTest::addColumn<int>("tickedButtons");
    QTest::addColumn<QStringList>("shown");

    // Spots on 20m, 40m and 5000 kHz (in no band).
    const QStringList all{"K1BAND20", "K1BAND40", "K1NOBAND"};
    QTest::newRow("none stored: no band test") << QJsonValue(QJsonArray()) << 13 << all;
    QTest::newRow("missing: no band test") << QJsonValue() << 13 << all;
    // With one band off the proxy receives the other twelve names. That switches the band test on,
    // so the spot on 5000 kHz disappears along with the one on 20m.
    QTest::newRow("20m off") << QJsonValue(QJsonArray{"20m"}) << 12 << QStringList{"K1BAND40"};
    // An unknown spelling ticks every button yet hands the proxy all thirteen names, so a
    // spot outside every band is hidden.
    QTest::newRow("20M unknown") << QJsonValue(QJsonArray{"20M"}) << 13
                                 << QStringList{"K1BAND20", "K1BAND40"};
}

void TestWindowSettings::bandListsAsStored()
{
    QFETCH(QJsonValue, disabledBands);
    QFETCH(int, tickedButtons);
    QFETCH(QStringList, shown);

    QJsonObject object{{"statusFilter", 1}};
    if (!disabledBands.isUndefined())
        object.insert(QStringLiteral("disabledBands"), disabledBands);
    writeSettings(object);
    start();
    int ticked = 0;
    for (QPushButton *button : std::as_const(inside(window).bandButtons()))
        ticked += button->isChecked() ? 1 : 0;
    QCOMPARE(ticked, tickedButtons);
    inside(window).stationModel()->mergeSpots({spotAt(14060, QStringLiteral("K1BAND20")),
                                      spotAt(7030, QStringLiteral("K1BAND40"), QStringLiteral("US-0002")),
                                      spotAt(5000, QStringLiteral("K1NOBAND"), QStringLiteral("US-0003"))});
    QCOMPARE(shownCallsigns(inside(window).spotProxy()), shown);
}

void TestWindowSettings::legacyClusterRewrittenAndUnknownKeysDropped()
{
    writeSettings(QJsonObject{{"dxClusters", QJsonArray()},
                              {"dxcluster", QJsonObject{{"host", "old.example"}, {"port", 7300}}},
                              {"someFutureKey", 5}});
    start();
    QCOMPARE(inside(window).dxClusters(),
             (QList<DxClusterEntry>{DxClusterEntry{QStringLiteral("old.example"), 7300}}));
    const QJsonObject saved = readObject(settingsPath());
    QVERIFY(!saved.contains(QStringLiteral("dxcluster")));
    QVERIFY(!saved.contains(QStringLiteral("someFutureKey")));
    QCOMPARE(saved.value(QStringLiteral("dxClusters")).toArray(),
             (QJsonArray{QJsonObject{{"host", "old.example"}, {"port", 7300}}}));
}

void TestWindowSettings::unusableFileMovedAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");

    QTest::newRow("torn write") << QByteArray("{\n    \"callsign\": \"G4A") << false;
    QTest::newRow("array") << QByteArray("[1, 2]\n") << false;
    // The length is given because the leading zero byte would end a plain C string at once. The
    // nine bytes include the literal's own terminating zero, and all of them must survive the
    // move.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe junk", 9) << false;
    QTest::newRow("folder in its place") << QByteArray("inside") << true;
}

void TestWindowSettings::unusableFileMovedAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);

    if (folder) {
        QVERIFY(QDir().mkpath(settingsPath()));
        QVERIFY(DataFiles::writeFileAtomically(settingsPath() + QStringLiteral("/note"), bytes));
    } else {
        writeSettings(bytes);
    }
    start();

    const QStringList aside = QDir(DataFiles::dataDirPath())
                                  .entryList({QStringLiteral("settings.json.bad-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^settings\\.json\\.bad-\\d{8}T\\d{6}Z$"))
                 .match(aside.first())
                 .hasMatch(),
             qPrintable(aside.first()));
    const QString movedTo = DataFiles::dataFilePath(aside.first());
    QCOMPARE(readFileBytes(folder ? movedTo + QStringLiteral("/note") : movedTo), bytes);

    // Defaults are in use and written as a proper file.
    QVERIFY(QFileInfo(settingsPath()).isFile());
    QCOMPARE(readFileBytes(settingsPath()),
             SettingsFile::toBytes(inside(window).currentSettings()));
    QCOMPARE(inside(window).dxClusters(), QList<DxClusterEntry>{DxClusterEntry::defaultEntry()});

    // On the note bar, where the first fetches' status-bar messages leave it readable.
    const QStringList texts = messagesAfterStart();
    QVERIFY(texts.contains(QStringLiteral("Consulting the celestial registry…")));
    QVERIFY(!inside(window).noteBar()->isHidden());
    const QString note = inside(window).noteBarLabel()->text();
    QVERIFY2(note.startsWith(QStringLiteral("Settings file was unusable ("))
                 && note.endsWith(QStringLiteral(") — kept as ") + movedTo
                                  + QStringLiteral(", defaults in use")),
             qPrintable(note));
    QCOMPARE(inside(window).noteBarLabel()->textFormat(), Qt::PlainText);
}

// The rename aside fails while the window starts (a folder this user may not change; root
// too, without its file capabilities). The folder is writable again afterwards, so only the
// window's own rule keeps every later save off the operator's bytes.
void TestWindowSettings::unusableFileThatCannotBeMovedIsNeverWritten()
{
    const QByteArray bytes("{\n    \"callsign\": \"G4A");
    writeSettings(bytes);
    const QString folder = DataFiles::dataDirPath();
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    {
        const WithoutFileCapabilities asUser;
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        start();
        QVERIFY(QFile::setPermissions(folder, writable));
    }
    QVERIFY(!inside(window).noteBar()->isHidden());
    const QString note = inside(window).noteBarLabel()->text();
    QVERIFY2(note.startsWith(QStringLiteral("Settings file %1 is unusable (").arg(settingsPath()))
                 && note.endsWith(QStringLiteral(") — settings will not be saved this run")),
             qPrintable(note));

    inside(window).autoAtuCheck()->setChecked(true);
    inside(window).saveSettings();
    QCOMPARE(readFileBytes(settingsPath()), bytes);
    window->show();
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(readFileBytes(settingsPath()), bytes);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("settings.json*")},
                                    QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.json")});
}

// Here the obstacle sits one level higher: a plain file has the name of the data folder itself. It
// must be renamed before the folder can be made and the settings written into it.
void TestWindowSettings::plainFileInPlaceOfDataFolder()
{
    QVERIFY(DataFiles::writeFileAtomically(DataFiles::dataDirPath(), "someone's file"));
    start();
    QVERIFY(QFileInfo(DataFiles::dataDirPath()).isDir());
    QVERIFY(QFileInfo(settingsPath()).isFile());
    const QStringList aside =
        QDir(home->path()).entryList({QStringLiteral(".varnel.bak-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFileBytes(home->filePath(aside.first())), QByteArray("someone's file"));
}

void TestWindowSettings::saveDuringLoadWritesNothing()
{
    start();
    QVERIFY(QFile::remove(settingsPath()));
    inside(window).loadingSettings() = true;
    inside(window).saveSettings();
    // The Auto ATU box and the filter handlers save through the same door.
    inside(window).autoAtuCheck()->setChecked(true);
    QVERIFY(!QFileInfo::exists(settingsPath()));
    finishEventLoopTurn();
    QVERIFY(!QFileInfo::exists(settingsPath()));
    inside(window).loadingSettings() = false;
    inside(window).saveSettings();
    finishEventLoopTurn();
    QVERIFY(QFileInfo::exists(settingsPath()));
}

// Nothing has changed since the start, yet closing must write the file again; a save that skipped
// unchanged settings would leave it missing.
void TestWindowSettings::closeAlwaysWrites()
{
    start();
    QVERIFY(QFile::remove(settingsPath()));
    window->show();
    QVERIFY(window->close());
    QVERIFY(QFileInfo(settingsPath()).isFile());
}

void TestWindowSettings::failedWriteSaidOnce()
{
    start();
    messagesAfterStart();
    // A folder with something in it where the file belongs: the rename onto it fails.
    QVERIFY(QFile::remove(settingsPath()));
    QVERIFY(QDir().mkpath(settingsPath() + QStringLiteral("/inside")));
    inside(window).saveSettings();
    finishEventLoopTurn();
    inside(window).saveSettings();
    finishEventLoopTurn();
    const QString text =
        QStringLiteral("Cannot write settings file %1 — Is a directory").arg(settingsPath());
    QVERIFY(!inside(window).noteBar()->isHidden());
    QCOMPARE(inside(window).noteBarLabel()->text(), text);
    // Dismissed, it does not come back for the next failure of the run.
    QTest::mouseClick(
        inside(window).noteBar()->findChild<QPushButton *>(QStringLiteral("noteBarDismiss")),
        Qt::LeftButton);
    QVERIFY(inside(window).noteBar()->isHidden());
    inside(window).saveSettings();
    finishEventLoopTurn();
    QVERIFY(inside(window).noteBar()->isHidden());
    QVERIFY(QFileInfo(settingsPath() + QStringLiteral("/inside")).isDir());
}

// Several changes in one turn, a mark among them: neither file is touched until the turn
// ends, and then each is replaced by one write that holds every change.
void TestWindowSettings::changesOfOneTurnWrittenTogether()
{
    start();
    finishEventLoopTurn();
    const QString marksPath = DataFiles::dataFilePath(QStringLiteral("contact-status.json"));
    const QByteArray before = bytesBeforeTurnEnds(settingsPath());
    QVERIFY(!before.isEmpty());
    const auto inodeBefore = inodeOf(settingsPath());
    QVERIFY(inodeBefore != 0);

    inside(window).autoAtuCheck()->setChecked(true);
    window->setSpotStatus(kMarkedKey, SpotStatus::Heard);
    inside(window).statusCombo()->setCurrentIndex(1);
    QCOMPARE(bytesBeforeTurnEnds(settingsPath()), before);
    QVERIFY(!QFileInfo::exists(marksPath));

    finishEventLoopTurn();
    QVERIFY(inodeOf(settingsPath()) != inodeBefore);
    const QByteArray after = bytesBeforeTurnEnds(settingsPath());
    QCOMPARE(after, SettingsFile::toBytes(inside(window).currentSettings()));
    const QJsonObject stored = QJsonDocument::fromJson(after).object();
    QCOMPARE(stored.value(QStringLiteral("autoAtu")), QJsonValue(true));
    QCOMPARE(stored.value(QStringLiteral("statusFilter")), QJsonValue(1));
    QCOMPARE(markKeys(), QStringList{kMarkedKey});
}

// While an unusable settings file is kept (it could not be moved aside), settings are never
// written; marks still are, in the turn they were made.
void TestWindowSettings::markStoredWhileSettingsFileKept()
{
    const QByteArray bytes("{\n    \"callsign\": \"G4A");
    writeSettings(bytes);
    const QString folder = DataFiles::dataDirPath();
    {
        const WithoutFileCapabilities asUser;
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        start();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner));
    }
    QVERIFY(inside(window).noteBarLabel()->text().endsWith(
        QStringLiteral(" — settings will not be saved this run")));

    window->setSpotStatus(kMarkedKey, SpotStatus::Contacted);
    finishEventLoopTurn();
    QCOMPARE(markKeys(), QStringList{kMarkedKey});
    QCOMPARE(readFileBytes(settingsPath()), bytes);
}

// A change, and the window goes in the same turn without being closed: the change is stored.
void TestWindowSettings::destructionWritesPendingChanges()
{
    start();
    finishEventLoopTurn();
    inside(window).autoAtuCheck()->setChecked(true);
    window->setSpotStatus(kMarkedKey, SpotStatus::NotHeard);
    window.reset();
    QCOMPARE(readObject(settingsPath()).value(QStringLiteral("autoAtu")), QJsonValue(true));
    QCOMPARE(markKeys(), QStringList{kMarkedKey});
}

// The window needs a full QApplication, which this macro creates in a widgets build.
QTEST_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
