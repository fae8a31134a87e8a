// The settings file's reader and writer against real files in a temporary home: every key's
// type, range, fraction and missing-key rule, the cluster list and its older single-cluster
// form, the statuses of missing, unreadable and unparsable files, the exact bytes written and
// a write/read round trip.
#include "desktop/records/DataFiles.h"
#include "desktop/records/JsonRules.h"
#include "desktop/records/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Keeps order and duplicates, and gives an empty string for an empty list, so a list without
// entries can be told from one that holds the default cluster.
QString joinClusters(const QList<DxClusterEntry> &clusters)
{
    QStringList parts;
    for (const DxClusterEntry &entry : clusters)
        parts.append(entry.host + QLatin1Char(':') + QString::number(entry.port));
    return parts.join(QLatin1Char(','));
}

// A QSet has no fixed order, so the values are sorted to make the text comparable. An empty string
// sorts first and shows up as a leading '|'.
QString joinSet(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.join(QLatin1Char('|'));
}

// One field of the record by name, so that the table below can name what it checks.
QVariant field(const DesktopSettings &s, const QString &name)
{
    const RigConfig &r = s.rigConfig;
    // The whole table is built on each call, and lists and switches are flattened to text so that
    // one expected value covers them. The switches become a row of 1 and 0 in the order written
    // here, which the strings in the data table rely on: "1111110" has all sources on except the
    // last, dx.
    const QHash<QString, QVariant> fields = {
        {"callsign", s.callsign},
        {"sotaRef", s.sotaRef},
        {"maxAgeMins", s.maxAgeMins},
        {"refreshIntervalSecs", s.refreshIntervalSecs},
        {"hasUserLocation", s.hasUserLocation},
        {"latitude", s.latitude},
        {"longitude", s.longitude},
        {"hasRigConfig", s.hasRigConfig},
        {"rigModel", r.rigModel},
        {"port", r.port},
        {"baudRate", r.baudRate},
        {"dataBits", r.dataBits},
        {"stopBits", r.stopBits},
        {"parity", r.parity},
        {"handshake", r.handshake},
        {"dtrState", r.dtrState},
        {"rtsState", r.rtsState},
        {"pttType", r.pttType},
        {"sources", QStringList{QString::number(s.sources.sota), QString::number(s.sources.pota),
                                QString::number(s.sources.wwff), QString::number(s.sources.wwbota),
                                QString::number(s.sources.bota), QString::number(s.sources.gma),
                                QString::number(s.sources.dx)}
                        .join(QString())},
        {"dxClusters", joinClusters(s.dxClusters)},
        {"modes", QStringList{QString::number(s.modes.ssb), QString::number(s.modes.cw),
                              QString::number(s.modes.am), QString::number(s.modes.fm),
                              QString::number(s.modes.other)}
                      .join(QString())},
        {"statusFilter", s.statusFilter},
        {"sortColumn", s.sortColumn},
        {"sortDescending", s.sortDescending},
        {"disabledBands", s.disabledBands.join(QLatin1Char('|'))},
        {"potaPrograms", joinSet(s.potaPrograms)},
        {"sotaAssociations", joinSet(s.sotaAssociations)},
        {"watchCallsigns", s.watchCallsigns.join(QLatin1Char('|'))},
        {"watchReferences", s.watchReferences.join(QLatin1Char('|'))},
        {"wsEnabled", s.wsEnabled},
        {"wsPort", s.wsPort},
        {"wsHost", s.wsHost},
        {"ksEnabled", s.ksEnabled},
        {"ksHost", s.ksHost},
        {"ksPort", s.ksPort},
        {"autoAtu", s.autoAtu},
        {"windowGeometry", s.windowGeometry},
        {"windowState", s.windowState},
        {"splitterState", s.splitterState},
    };
    // value() would return an invalid QVariant for a mistyped name and the test would then report
    // a misleading difference, so an unknown name ends the program instead.
    if (!fields.contains(name))
        qFatal("no settings field %s", qPrintable(name));
    return fields.value(name);
}

const QString kDefaultCluster = QStringLiteral("dxc.ve7cc.net:23");

} // namespace

// The tests share one temporary home but no files: init() runs before each test function and each
// data row, and empties the data folder. A test may therefore assume that no settings.json exists
// until it creates one.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readsEveryKey_data();
    void readsEveryKey();
    void defaultsOfAnEmptyObject();
    void readStatuses_data();
    void readStatuses();
    void jsonIntRule_data();
    void jsonIntRule();
    void writesExactBytes();
    void writesEachSourceUnderItsKey_data();
    void writesEachSourceUnderItsKey();
    void roundTrip();
    void writeFailureKeepsFile();

private:
    QString settingsPath() const { return DataFiles::dataFilePath(QStringLiteral("settings.json")); }
    void writeRaw(const QByteArray &bytes);

    // Removes its folder, with all that the tests left in it, when the test object is destroyed.
    QTemporaryDir m_home;
};

// HOME has to point to the temporary folder before DataFiles is first asked for a path, because
// init() deletes the data folder it names. If the temporary folder could not be made, the failed
// check here stops Qt Test from running the test functions, and init() with them.
void TestSettingsFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
}

// Removing the folder recursively also clears the cases where a test put a folder in place of a
// file. The folder is made again because writeRaw() does not create it.
void TestSettingsFile::init()
{
    QDir(DataFiles::dataDirPath()).removeRecursively();
    QVERIFY(QDir().mkpath(DataFiles::dataDirPath()));
}

// The bytes are on disk only once the QFile is closed, which its destructor does on return, so
// callers can read the file straight away. A failing check here returns from the helper alone; the
// test goes on and then fails at its own comparison.
void TestSettingsFile::writeRaw(const QByteArray &bytes)
{
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestSettingsFile::readsEveryKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    // A shorthand for one row: the JSON text to read, the name that field() looks up, and the
    // value expected there.
    const auto row = [](const char *tag, const char *json, const char *name,
                        const QVariant &expected) {
        QTest::newRow(tag) << QByteArray(json) << QString::fromLatin1(name) << expected;
    };

    // Strings: only a JSON string counts, taken as it is.
    row("callsign", R"({"callsign": " g4abc "})", "callsign", QStringLiteral(" g4abc "));
    row("callsign number", R"({"callsign": 5})", "callsign", QString());
    row("sotaRef", R"({"sotaRef": "G/LD-001"})", "sotaRef", QStringLiteral("G/LD-001"));
    row("wsHost empty stays", R"({"wsHost": ""})", "wsHost", QString());
    row("wsHost number", R"({"wsHost": 1})", "wsHost", QStringLiteral("127.0.0.1"));
    row("wsHost missing", "{}", "wsHost", QStringLiteral("127.0.0.1"));
    row("ksHost", R"({"ksHost": "10.0.0.2"})", "ksHost", QStringLiteral("10.0.0.2"));
    row("ksHost null", R"({"ksHost": null})", "ksHost", QStringLiteral("127.0.0.1"));

    // Integers: fraction or out of range counts as 0, then clamped; other types the default.
    row("maxAge 0", R"({"maxAgeMins": 0})", "maxAgeMins", 1);
    row("maxAge 1000", R"({"maxAgeMins": 1000})", "maxAgeMins", 720);
    row("maxAge 45", R"({"maxAgeMins": 45})", "maxAgeMins", 45);
    // A fraction is neither rounded nor replaced by the default: 45.5 counts as 0, which is then
    // raised to the minimum, 1. The next row does the same for a number too large for an int, so
    // 1e12 gives 1 and not the maximum of 720.
    row("maxAge 45.5", R"({"maxAgeMins": 45.5})", "maxAgeMins", 1);
    row("maxAge huge", R"({"maxAgeMins": 1e12})", "maxAgeMins", 1);
    // A value of another type, or none, gives the default of 30, in contrast to the numbers above,
    // which are clamped.
    row("maxAge string", R"({"maxAgeMins": "45"})", "maxAgeMins", 30);
    row("maxAge missing", "{}", "maxAgeMins", 30);
    row("refresh 10", R"({"refreshIntervalSecs": 10})", "refreshIntervalSecs", 60);
    row("refresh 7200", R"({"refreshIntervalSecs": 7200})", "refreshIntervalSecs", 3600);
    row("refresh 120", R"({"refreshIntervalSecs": 120})", "refreshIntervalSecs", 120);
    row("refresh bool", R"({"refreshIntervalSecs": true})", "refreshIntervalSecs", 60);
    row("wsPort 80", R"({"wsPort": 80})", "wsPort", 1024);
    row("wsPort 70000", R"({"wsPort": 70000})", "wsPort", 65535);
    row("wsPort 3000", R"({"wsPort": 3000})", "wsPort", 3000);
    row("ksPort missing", "{}", "ksPort", 2104);
    row("ksPort 5000", R"({"ksPort": 5000})", "ksPort", 5000);
    // Would give 2104 if fractions fell back to the default or were cut off; the expected 1024
    // shows that the value counted as 0 and was raised to the lowest port.
    row("ksPort 2104.5", R"({"ksPort": 2104.5})", "ksPort", 1024);

    // Booleans: only a JSON boolean counts.
    row("wsEnabled false", R"({"wsEnabled": false})", "wsEnabled", false);
    // The wrong-typed values in this group mean the opposite of the default: 0 where the default
    // is true, "true" and 1 where it is false. A reader that converted them would be noticed.
    row("wsEnabled 0", R"({"wsEnabled": 0})", "wsEnabled", true);
    row("ksEnabled true", R"({"ksEnabled": true})", "ksEnabled", true);
    row("ksEnabled string", R"({"ksEnabled": "true"})", "ksEnabled", false);
    row("autoAtu true", R"({"autoAtu": true})", "autoAtu", true);
    row("autoAtu 1", R"({"autoAtu": 1})", "autoAtu", false);

    // The home location is read only with hasUserLocation true.
    row("location off", R"({"hasUserLocation": false, "latitude": 51.5})", "latitude", 0.0);
    row("location on", R"({"hasUserLocation": true, "latitude": 51.5})", "latitude", 51.5);
    // The flag itself must be a JSON boolean. The text "true" counts as false, so the latitude
    // beside it is ignored.
    row("location string flag", R"({"hasUserLocation": "true", "latitude": 51.5})",
        "latitude", 0.0);
    // Coordinates out of range go to the nearest limit, 95 to 90 and -200 to -90, and don't count
    // as 0 as oversized integers do.
    row("latitude 95", R"({"hasUserLocation": true, "latitude": 95})", "latitude", 90.0);
    row("latitude -200", R"({"hasUserLocation": true, "latitude": -200})", "latitude", -90.0);
    row("latitude string", R"({"hasUserLocation": true, "latitude": "51"})", "latitude", 0.0);
    row("longitude -200", R"({"hasUserLocation": true, "longitude": -200})", "longitude",
        -180.0);
    row("longitude 181", R"({"hasUserLocation": true, "longitude": 181})", "longitude", 180.0);
    row("longitude -0.12", R"({"hasUserLocation": true, "longitude": -0.12})", "longitude",
        -0.12);

    // "hamlib": read only when present; a non-object reads as an empty object.
    row("hamlib missing", "{}", "hasRigConfig", false);
    // The presence of the key is what sets hasRigConfig. The value 7 has no members to read, so
    // the radio's fields all take their defaults, as the next row shows for the model.
    row("hamlib not object", R"({"hamlib": 7})", "hasRigConfig", true);
    row("hamlib not object model", R"({"hamlib": 7})", "rigModel", 1);
    row("rigModel 0", R"({"hamlib": {"rigModel": 0}})", "rigModel", 1);
    row("rigModel 3073", R"({"hamlib": {"rigModel": 3073}})", "rigModel", 3073);
    row("rigModel 100000", R"({"hamlib": {"rigModel": 100000}})", "rigModel", 99999);
    row("port", R"({"hamlib": {"port": "/dev/ttyUSB0"}})", "port", QStringLiteral("/dev/ttyUSB0"));
    row("port number", R"({"hamlib": {"port": 4532}})", "port", QString());
    row("baud 100", R"({"hamlib": {"baudRate": 100}})", "baudRate", 300);
    row("baud 1e6", R"({"hamlib": {"baudRate": 1000000}})", "baudRate", 115200);
    // The quoted number is not converted, so the default of 9600 applies. The numeric rows above
    // are clamped to the range of 300 to 115200 instead.
    row("baud string", R"({"hamlib": {"baudRate": "38400"}})", "baudRate", 9600);
    row("dataBits 9", R"({"hamlib": {"dataBits": 9}})", "dataBits", 8);
    row("dataBits 5", R"({"hamlib": {"dataBits": 5}})", "dataBits", 7);
    row("stopBits 3", R"({"hamlib": {"stopBits": 3}})", "stopBits", 2);
    row("parity 2", R"({"hamlib": {"parity": 2}})", "parity", 2);
    row("parity -1", R"({"hamlib": {"parity": -1}})", "parity", 0);
    row("handshake 5", R"({"hamlib": {"handshake": 5}})", "handshake", 2);
    row("dtrState 1", R"({"hamlib": {"dtrState": 1}})", "dtrState", 1);
    row("rtsState 9", R"({"hamlib": {"rtsState": 9}})", "rtsState", 2);
    row("pttType 4", R"({"hamlib": {"pttType": 4}})", "pttType", 3);
    row("pttType 1.5", R"({"hamlib": {"pttType": 1.5}})", "pttType", 0);

    // Sources and modes, in the order sota pota wwff wwbota bota gma dx / ssb cw am fm other.
    row("sources missing", "{}", "sources", QStringLiteral("1111110"));
    row("sources not object", R"({"sources": [true]})", "sources", QStringLiteral("1111110"));
    row("sources dx 1", R"({"sources": {"dx": 1}})", "sources", QStringLiteral("1111110"));
    row("sources sota string", R"({"sources": {"sota": "false"}})", "sources",
        QStringLiteral("1111110"));
    // Reads from left to right as sota off, pota and wwff untouched, wwbota off, bota and gma
    // untouched, dx on. Keys that the object leaves out keep their defaults.
    row("sources set", R"({"sources": {"sota": false, "wwbota": false, "dx": true}})", "sources",
        QStringLiteral("0110111"));
    // Each key reaches its own switch and no other.
    const QByteArrayList sourceKeys = {"sota", "pota", "wwff", "wwbota", "bota", "gma", "dx"};
    // Six of the seven defaults are equal, so two keys mixed up in the reader would not show while
    // both are on. Turning one switch at a time reveals it: for sota the file holds false and the
    // text becomes "0111110"; for dx, whose default is off, it holds true and gives "1111111". The
    // order of sourceKeys must match the order in which field() joins the switches.
    for (int i = 0; i < sourceKeys.size(); ++i) {
        QString switches = QStringLiteral("1111110");
        const bool flipped = switches.at(i) == QLatin1Char('0');
        switches[i] = flipped ? QLatin1Char('1') : QLatin1Char('0');
        const QByteArray json = R"({"sources": {")" + sourceKeys.at(i) + R"(": )"
            + (flipped ? "true" : "false") + "}}";
        QTest::addRow("sources %s alone", sourceKeys.at(i).constData())
            << json << QStringLiteral("sources") << QVariant(switches);
    }
    // "no" is not a boolean, so fm keeps its default of true while cw and other go off.
    row("modes set", R"({"modes": {"cw": false, "other": false, "fm": "no"}})", "modes",
        QStringLiteral("10110"));
    row("modes not object", R"({"modes": 3})", "modes", QStringLiteral("11111"));

    // Cluster list: trimmed hosts, ports whole and clamped, the older key as a fallback, and
    // the default entry when nothing yields one.
    row("clusters missing", "{}", "dxClusters", kDefaultCluster);
    row("clusters two", R"({"dxClusters": [{"host": " a.example ", "port": 7300},
                                           {"host": "b.example", "port": 0}]})",
        "dxClusters", QStringLiteral("a.example:7300,b.example:1"));
    row("cluster port 70000", R"({"dxClusters": [{"host": "a", "port": 70000}]})", "dxClusters",
        QStringLiteral("a:65535"));
    row("cluster port string", R"({"dxClusters": [{"host": "a", "port": "7300"}]})",
        "dxClusters", QStringLiteral("a:23"));
    // Cluster ports follow another rule than the integers above: a fraction gives the default of
    // 23 and not the lower limit of 1. Whole numbers out of range are clamped, 0 to 1 and 70000 to
    // 65535.
    row("cluster port fraction", R"({"dxClusters": [{"host": "a", "port": 7300.5}]})",
        "dxClusters", QStringLiteral("a:23"));
    row("cluster port missing", R"({"dxClusters": [{"host": "a"}]})", "dxClusters",
        QStringLiteral("a:23"));
    // A number in place of an object, a blank host and a host that is not a string are each
    // skipped without ending the list, so the last entry is still read.
    row("cluster skips", R"({"dxClusters": [5, {"host": "  "}, {"host": 3}, {"host": "c"}]})",
        "dxClusters", QStringLiteral("c:23"));
    // What decides is whether the array is empty, not whether it yields a usable entry. Here it
    // has two elements, so the older key is not consulted and the default cluster is used; the
    // next row, with an empty array, does fall back to it.
    row("clusters only non-objects, legacy ignored",
        R"({"dxClusters": [1, "x"], "dxcluster": {"host": "old", "port": 7000}})", "dxClusters",
        kDefaultCluster);
    row("legacy when empty",
        R"({"dxClusters": [], "dxcluster": {"host": "old.example", "port": 7300}})",
        "dxClusters", QStringLiteral("old.example:7300"));
    row("legacy when missing", R"({"dxcluster": {"host": " old ", "port": 0}})", "dxClusters",
        QStringLiteral("old:1"));
    row("legacy when not array", R"({"dxClusters": {}, "dxcluster": {"host": "old"}})",
        "dxClusters", QStringLiteral("old:23"));
    row("legacy empty host", R"({"dxcluster": {"host": ""}})", "dxClusters", kDefaultCluster);
    row("legacy not object", R"({"dxcluster": "old"})", "dxClusters", kDefaultCluster);
    // The list is not a set: equal entries stay, in their order.
    row("duplicate clusters kept",
        R"({"dxClusters": [{"host": "a", "port": 1}, {"host": "a", "port": 1}]})", "dxClusters",
        QStringLiteral("a:1,a:1"));

    // Status combo index, sort.
    row("statusFilter 99", R"({"statusFilter": 99})", "statusFilter", 4);
    row("statusFilter -3", R"({"statusFilter": -3})", "statusFilter", 0);
    row("statusFilter 3", R"({"statusFilter": 3})", "statusFilter", 3);
    row("statusFilter string", R"({"statusFilter": "2"})", "statusFilter", 0);
    row("sortColumn 12", R"({"sortColumn": 12})", "sortColumn", 9);
    row("sortColumn 2", R"({"sortColumn": 2})", "sortColumn", 2);
    row("sortColumn missing", "{}", "sortColumn", 6);
    // Lands on column 0, not on 2 or the default of 6, by the rule that a fraction counts as 0.
    row("sortColumn 2.5", R"({"sortColumn": 2.5})", "sortColumn", 0);
    row("sortOrder 0", R"({"sortOrder": 0})", "sortDescending", false);
    row("sortOrder 1", R"({"sortOrder": 1})", "sortDescending", true);
    // Any whole number above 0 in this table means descending. Negative numbers and fractions end
    // at 0, ascending, while a missing key or a string gives the default, descending.
    row("sortOrder 5", R"({"sortOrder": 5})", "sortDescending", true);
    row("sortOrder -1", R"({"sortOrder": -1})", "sortDescending", false);
    row("sortOrder 0.5", R"({"sortOrder": 0.5})", "sortDescending", false);
    row("sortOrder missing", "{}", "sortDescending", true);
    row("sortOrder string", R"({"sortOrder": "0"})", "sortDescending", true);

    // String arrays.
    row("disabledBands", R"({"disabledBands": ["20m", "40m"]})", "disabledBands",
        QStringLiteral("20m|40m"));
    // An element that is not a string is kept as an empty one, so "20M|" stands for two entries.
    // The band name keeps its case.
    row("disabledBands case kept", R"({"disabledBands": ["20M", 5]})", "disabledBands",
        QStringLiteral("20M|"));
    row("disabledBands not array", R"({"disabledBands": "20m"})", "disabledBands", QString());
    // Three entries remain of four elements: the second US falls into the first, and the number 3
    // becomes an empty string, which sorts to the front.
    row("potaPrograms", R"({"potaPrograms": ["US", "K", "US", 3]})", "potaPrograms",
        QStringLiteral("|K|US"));
    row("sotaAssociations", R"({"sotaAssociations": ["W7A", "G"]})", "sotaAssociations",
        QStringLiteral("G|W7A"));
    // Nothing is trimmed, put in upper case or dropped on reading. Four elements give four
    // entries, the empty string and the null both showing as empty, hence the doubled and the
    // trailing bar.
    row("watchCallsigns kept as stored", R"({"watchCallsigns": [" k1abc", "", "K1ABC", null]})",
        "watchCallsigns", QStringLiteral(" k1abc||K1ABC|"));
    row("watchReferences", R"({"watchReferences": ["US-0001", "g/ld-001"]})", "watchReferences",
        QStringLiteral("US-0001|g/ld-001"));

    // Saved window states stay Base64 text.
    row("windowGeometry", R"({"windowGeometry": "AdnQyw=="})", "windowGeometry",
        QStringLiteral("AdnQyw=="));
    row("windowState number", R"({"windowState": 1})", "windowState", QString());
    row("splitterState", R"({"splitterState": "AAAA"})", "splitterState", QStringLiteral("AAAA"));
}

void TestSettingsFile::readsEveryKey()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    writeRaw(json);
    const SettingsFile::ReadResult result = SettingsFile::read(settingsPath());
    // Read is expected for all rows, those with wrong types too: a bad value affects its own field
    // and not the status of the file.
    QCOMPARE(result.status, SettingsFile::ReadStatus::Read);
    QCOMPARE(field(result.settings, name), expected);
}

void TestSettingsFile::defaultsOfAnEmptyObject()
{
    writeRaw("{}");
    const DesktopSettings read = SettingsFile::read(settingsPath()).settings;
    DesktopSettings expected;
    // The reader puts in the default cluster when a file names none, so the expected record needs
    // the same entry set by hand.
    expected.dxClusters = {DxClusterEntry::defaultEntry()};
    // Every field, including those the table samples only.
    QCOMPARE(SettingsFile::toBytes(read), SettingsFile::toBytes(expected));
    // This flag has no key of its own in the written file, so comparing the bytes cannot show it.
    QVERIFY(!read.hasRigConfig);
}

// The clusters column shows where defaults are filled in. A file that could be opened gets the
// default cluster even if its content is useless, while a missing file or a folder leaves the list
// empty. An empty file belongs to the first group: it exists but holds no JSON object.
void TestSettingsFile::readStatuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SettingsFile::ReadStatus>("status");
    QTest::addColumn<QString>("clusters");

    QTest::newRow("missing") << "missing" << QByteArray() << SettingsFile::ReadStatus::Missing
                             << QString();
    QTest::newRow("folder") << "folder" << QByteArray() << SettingsFile::ReadStatus::Unreadable
                            << QString();
    QTest::newRow("empty file") << "file" << QByteArray() << SettingsFile::ReadStatus::NotAnObject
                                << kDefaultCluster;
    QTest::newRow("torn") << "file" << QByteArray("{\"callsign\": \"G4A")
                          << SettingsFile::ReadStatus::NotAnObject << kDefaultCluster;
    QTest::newRow("array") << "file" << QByteArray("[{\"callsign\": \"G4ABC\"}]")
                           << SettingsFile::ReadStatus::NotAnObject << kDefaultCluster;
    QTest::newRow("object") << "file" << QByteArray("{\"callsign\": \"G4ABC\"}")
                            << SettingsFile::ReadStatus::Read << kDefaultCluster;
}

void TestSettingsFile::readStatuses()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(SettingsFile::ReadStatus, status);
    QFETCH(QString, clusters);

    // For "missing" neither branch runs, because init() has already left the data folder empty. A
    // folder in place of the file exists but cannot be opened for reading, whatever rights the
    // user has.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(settingsPath()));
    else if (kind == QLatin1String("file"))
        writeRaw(bytes);

    const SettingsFile::ReadResult result = SettingsFile::read(settingsPath());
    QCOMPARE(result.status, status);
    // An error text is expected exactly for Unreadable and NotAnObject. A missing file counts as a
    // normal case and reports none.
    QCOMPARE(result.error.isEmpty(),
             status == SettingsFile::ReadStatus::Read || status == SettingsFile::ReadStatus::Missing);
    QCOMPARE(joinClusters(result.settings.dxClusters), clusters);
    // The torn file breaks off inside "G4A" and the array holds a whole callsign, yet neither may
    // leave anything behind in the settings.
    QCOMPARE(result.settings.callsign,
             status == SettingsFile::ReadStatus::Read ? QStringLiteral("G4ABC") : QString());
}

void TestSettingsFile::jsonIntRule_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");

    // Key "v", default 42 (outside the range, and not clamped), range 10 to 20.
    QTest::newRow("inside") << QByteArray(R"({"v": 15})") << 15;
    QTest::newRow("below") << QByteArray(R"({"v": 3})") << 10;
    QTest::newRow("above") << QByteArray(R"({"v": 300})") << 20;
    QTest::newRow("fraction counts as 0") << QByteArray(R"({"v": 15.5})") << 10;
    // The number is 2^32 + 15. Cut to 32 bits it would become 15, a value inside the range, so the
    // expected 10 proves that the size is checked before the conversion.
    QTest::newRow("beyond 32 bits counts as 0") << QByteArray(R"({"v": 4294967311})") << 10;
    QTest::newRow("whole in double form") << QByteArray(R"({"v": 1.5e1})") << 15;
    QTest::newRow("string") << QByteArray(R"({"v": "15"})") << 42;
    QTest::newRow("null") << QByteArray(R"({"v": null})") << 42;
    QTest::newRow("missing") << QByteArray(R"({})") << 42;
}

void TestSettingsFile::jsonIntRule()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expected);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // The default lies outside the range on purpose: 42 comes back unchanged for a missing or
    // wrong-typed value, while a clamped one would give 20.
    QCOMPARE(JsonRules::jsonInt(object, "v", 42, 10, 20), expected);
}

// Pins the layout and not only the values: a change in indentation, key order or line ends fails
// here, even if the reader would accept it.
void TestSettingsFile::writesExactBytes()
{
    DesktopSettings s;
    s.callsign = QStringLiteral("G4ABC");
    s.dxClusters = {DxClusterEntry::defaultEntry(), {QStringLiteral("b.example"), 7300}};
    s.disabledBands = {QStringLiteral("160m"), QStringLiteral("20m")};
    s.potaPrograms = {QStringLiteral("US")};
    s.watchCallsigns = {QStringLiteral("k1abc"), QStringLiteral("w2xyz")};
    // The location flag is left at its default, off, and the expected text holds the latitude
    // nevertheless.
    s.latitude = 51.5;
    s.sources.dx = true;
    s.modes.am = false;
    s.sortDescending = false;
    QVERIFY(SettingsFile::write(settingsPath(), s));

    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Keys stand in alphabetical order, which is how QJsonObject keeps them, and lists in the
    // order of the record. Two details are easily lost when editing: an empty array takes two
    // lines, and the file ends with one line break after the last brace. sortDescending false is
    // written as sortOrder 0.
    const QByteArray expected = R"({
    "autoAtu": false,
    "callsign": "G4ABC",
    "disabledBands": [
        "160m",
        "20m"
    ],
    "dxClusters": [
        {
            "host": "dxc.ve7cc.net",
            "port": 23
        },
        {
            "host": "b.example",
            "port": 7300
        }
    ],
    "hamlib": {
        "baudRate": 9600,
        "dataBits": 8,
        "dtrState": 0,
        "handshake": 0,
        "parity": 0,
        "port": "",
        "pttType": 0,
        "rigModel": 1,
        "rtsState": 0,
        "stopBits": 1
    },
    "hasUserLocation": false,
    "ksEnabled": false,
    "ksHost": "127.0.0.1",
    "ksPort": 2104,
    "latitude": 51.5,
    "longitude": 0,
    "maxAgeMins": 30,
    "modes": {
        "am": false,
        "cw": true,
        "fm": true,
        "other": true,
        "ssb": true
    },
    "potaPrograms": [
        "US"
    ],
    "refreshIntervalSecs": 60,
    "sortColumn": 6,
    "sortOrder": 0,
    "sotaAssociations": [
    ],
    "sotaRef": "",
    "sources": {
        "bota": true,
        "dx": true,
        "gma": true,
        "pota": true,
        "sota": true,
        "wwbota": true,
        "wwff": true
    },
    "splitterState": "",
    "statusFilter": 0,
    "watchCallsigns": [
        "k1abc",
        "w2xyz"
    ],
    "watchReferences": [
    ],
    "windowGeometry": "",
    "windowState": "",
    "wsEnabled": true,
    "wsHost": "127.0.0.1",
    "wsPort": 2103
}
)";
    QCOMPARE(file.readAll(), expected);
}

void TestSettingsFile::writesEachSourceUnderItsKey_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"sota", "pota", "wwff", "wwbota", "bota", "gma", "dx"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// One switch turned from its default is written under its own key, the others as they were.
void TestSettingsFile::writesEachSourceUnderItsKey()
{
    QFETCH(QString, key);
    using S = DesktopSettings::Sources;
    // Maps each key to a pointer to the matching member, so that the test can turn a switch by
    // name. The keys must cover those in the data slot: value() returns a null member pointer for
    // an unknown one, and using that is undefined behaviour.
    const QHash<QString, bool S::*> members = {
        {"sota", &S::sota}, {"pota", &S::pota}, {"wwff", &S::wwff}, {"wwbota", &S::wwbota},
        {"bota", &S::bota}, {"gma", &S::gma},   {"dx", &S::dx}};
    // Parses the writer's bytes directly, so no file is involved and the reader under test cannot
    // hide a mistake of the writer.
    const auto sourcesOf = [](const DesktopSettings &s) {
        return QJsonDocument::fromJson(SettingsFile::toBytes(s))
            .object()
            .value(QLatin1String("sources"))
            .toObject();
    };
    DesktopSettings turned;
    turned.sources.*members.value(key) = !(turned.sources.*members.value(key));
    const QJsonObject written = sourcesOf(turned);
    const QJsonObject defaults = sourcesOf(DesktopSettings());
    QCOMPARE(written.keys(), defaults.keys());
    QCOMPARE(written.size(), 7);
    // Walks over all seven keys, not just the turned one. If two keys were swapped in the writer,
    // the change would appear under the wrong name and fail twice. Comparing as QJsonValue also
    // requires a real boolean; a written 1 would not match.
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const bool expected = it.key() == key ? !it.value().toBool() : it.value().toBool();
        QCOMPARE(written.value(it.key()), QJsonValue(expected));
    }
}

// The values must stay inside the ranges the reader allows, or clamping would make a correct pair
// of reader and writer look wrong: a maxAgeMins of 1000 would come back as 720. Several are odd on
// purpose, such as the space after the callsign, the doubled cluster and the empty watch entry,
// which must all survive.
void TestSettingsFile::roundTrip()
{
    DesktopSettings s;
    s.callsign = QStringLiteral("g4abc ");
    s.sotaRef = QStringLiteral("G/LD-001");
    s.maxAgeMins = 45;
    s.refreshIntervalSecs = 300;
    s.hasUserLocation = true;
    s.latitude = -33.8688;
    s.longitude = 151.2093;
    s.hasRigConfig = true;
    // Filled by position, as are the sources and modes below, so a new or moved member in these
    // types changes which field each number reaches.
    s.rigConfig = {3073, QStringLiteral("/dev/ttyUSB0"), 38400, 7, 2, 2, 1, 1, 2, 1};
    s.sources = {false, true, false, true, false, true, true};
    s.dxClusters = {{QStringLiteral("a.example"), 7300}, {QStringLiteral("a.example"), 7300}};
    s.modes = {true, false, true, false, true};
    s.statusFilter = 3;
    s.sortColumn = 1;
    s.sortDescending = false;
    s.disabledBands = {QStringLiteral("60m"), QStringLiteral("2m")};
    s.potaPrograms = {QStringLiteral("US"), QStringLiteral("VE")};
    s.sotaAssociations = {QStringLiteral("W7A")};
    s.watchCallsigns = {QStringLiteral("k1abc"), QString()};
    s.watchReferences = {QStringLiteral("us-0001")};
    s.wsEnabled = false;
    s.wsPort = 4000;
    s.wsHost = QStringLiteral("0.0.0.0");
    s.ksEnabled = true;
    s.ksHost = QString();
    s.ksPort = 4001;
    s.autoAtu = true;
    s.windowGeometry = QStringLiteral("AQID");
    s.windowState = QStringLiteral("BAUG");
    s.splitterState = QStringLiteral("BwgJ");

    QString error;
    QVERIFY2(SettingsFile::write(settingsPath(), s, &error), qPrintable(error));
    const SettingsFile::ReadResult result = SettingsFile::read(settingsPath());
    QCOMPARE(result.status, SettingsFile::ReadStatus::Read);
    // Comparing the written bytes covers all the fields that have a key without listing them here.
    // A field that the writer forgot would be absent on both sides and pass, which is why the
    // exact-bytes test is needed as well.
    QCOMPARE(SettingsFile::toBytes(result.settings), SettingsFile::toBytes(s));
    QVERIFY(result.settings.hasRigConfig);

    // The location is written even when it is off, and then not read back.
    s.hasUserLocation = false;
    // Writes over the file from the first half, so replacing an existing file is covered too.
    QVERIFY(SettingsFile::write(settingsPath(), s));
    const DesktopSettings off = SettingsFile::read(settingsPath()).settings;
    QCOMPARE(off.latitude, 0.0);
    QCOMPARE(off.longitude, 0.0);
}

void TestSettingsFile::writeFailureKeepsFile()
{
    writeRaw("{\"callsign\": \"KEEP\"}\n");
    // A folder where the temporary file's rename must land cannot be replaced.
    const QString blocked = DataFiles::dataFilePath(QStringLiteral("blocked"));
    // The inner folder makes the target a folder with content, which a rename cannot replace, and
    // gives the checks below something that must still be there.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
    QString error;
    QVERIFY(!SettingsFile::write(blocked, DesktopSettings(), &error));
    // This is the system's own text for the error, so the comparison holds where the platform
    // words it this way.
    QCOMPARE(error, QStringLiteral("Is a directory"));
    QVERIFY(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    // The failed write went to another path in the same folder; the settings beside it must read
    // as before.
    QCOMPARE(SettingsFile::read(settingsPath()).settings.callsign, QStringLiteral("KEEP"));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
