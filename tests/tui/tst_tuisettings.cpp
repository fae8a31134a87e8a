// The terminal front end's own reading of the settings file: looser than the desktop's, only
// the first DX cluster, the built-in host for an empty one, and nothing written back.
#include "sources/DxClusterEntry.h"
#include "tui/TuiSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

// Qt Test calls the private slots one by one and runs readsValues() once for each row of
// readsValues_data(), matching the two by the _data suffix. A slot renamed without its partner
// loses its rows.
class TestTuiSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsValues_data();
    void readsValues();
    void sourceSwitches();
    void unreadableFileChangesNothing();
    void unparsableFileGivesDefaults();
};

namespace {

// A QString like the host column, so that the rows can stream it directly; the columns check the
// type of what they are given.
const QString kDefaultHost = QString::fromLatin1(kDefaultDxClusterHost);

} // namespace

void TestTuiSettings::readsValues_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<int>("refreshSecs");
    QTest::addColumn<int>("maxAgeMins");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // Each row gives the JSON, then the expected callsign, refresh seconds, maximum age, host and
    // port. "", 60, 30, the built-in host and 23 are the defaults, and they come back wherever a
    // key is absent or unusable.
    QTest::newRow("empty object") << QByteArray("{}") << "" << 60 << 30 << kDefaultHost << 23;
    QTest::newRow("values as written")
        << QByteArray(R"({"callsign":"g4abc/p","refreshIntervalSecs":30,"maxAgeMins":45,
                         "dxClusters":[{"host":"dx.example.net","port":7300}]})")
        << "g4abc/p" << 30 << 45 << "dx.example.net" << 7300;
    // No clamping: 0 and negative values pass as they are.
    QTest::newRow("zero and negative")
        << QByteArray(R"({"refreshIntervalSecs":0,"maxAgeMins":-5})") << "" << 0 << -5
        << kDefaultHost << 23;
    // A number in quotes is not converted, and 12.5 is not rounded: both fall back to the default
    // instead of giving 30 and 12.
    QTest::newRow("fractions and other types give the defaults")
        << QByteArray(R"({"callsign":42,"refreshIntervalSecs":"30","maxAgeMins":12.5})") << ""
        << 60 << 30 << kDefaultHost << 23;
    // 4294967296 is 2 to the power of 32, whose low 32 bits are 0, so a plain truncation would
    // show up as 0 instead of 60. The other value lies one below the smallest int.
    QTest::newRow("beyond 32 bits gives the default")
        << QByteArray(R"({"refreshIntervalSecs":4294967296,"maxAgeMins":-2147483649})") << ""
        << 60 << 30 << kDefaultHost << 23;
    // The minimum comes from numeric_limits because the literal -2147483648 has a type wider than
    // int and would not match the int column.
    QTest::newRow("the 32-bit edges pass")
        << QByteArray(R"({"refreshIntervalSecs":2147483647,"maxAgeMins":-2147483648})") << ""
        << 2147483647 << std::numeric_limits<int>::min() << kDefaultHost << 23;
    QTest::newRow("callsign kept untrimmed") << QByteArray(R"({"callsign":" n0call "})")
                                             << " n0call " << 60 << 30 << kDefaultHost << 23;
    QTest::newRow("first of two clusters")
        << QByteArray(R"({"dxClusters":[{"host":"one.example","port":2300},
                                         {"host":"two.example","port":23}]})")
        << "" << 60 << 30 << "one.example" << 2300;
    // Host and port fall back separately: the empty host is replaced while the given 2300 stays.
    QTest::newRow("empty host: the built-in host on the given port")
        << QByteArray(R"({"dxClusters":[{"host":"","port":2300}]})") << "" << 60 << 30
        << kDefaultHost << 2300;
    QTest::newRow("host kept with its blanks")
        << QByteArray(R"({"dxClusters":[{"host":" dx.example ","port":23}]})") << "" << 60 << 30
        << " dx.example " << 23;
    // The older single entry is spelt "dxcluster", in lower case and without the plural, and
    // counts only while the list has no element.
    QTest::newRow("empty list: the single entry")
        << QByteArray(R"({"dxClusters":[],"dxcluster":{"host":"old.example","port":8000}})")
        << "" << 60 << 30 << "old.example" << 8000;
    // The list entry has no port, so it gets 23.
    QTest::newRow("a list wins over the single entry")
        << QByteArray(R"({"dxClusters":[{"host":"new.example"}],"dxcluster":{"host":"old"}})")
        << "" << 60 << 30 << "new.example" << 23;
    // The second element is a valid cluster but is not tried: only the first position counts, and
    // a string there yields the defaults.
    QTest::newRow("first element not an object")
        << QByteArray(R"({"dxClusters":["dx.example",{"host":"two.example"}]})") << "" << 60
        << 30 << kDefaultHost << 23;
    // 67836 - 65536 = 2300. Ports wrap in this way, unlike the two intervals above, which fall
    // back to their defaults when out of range.
    QTest::newRow("port keeps its low 16 bits")
        << QByteArray(R"({"dxClusters":[{"host":"h","port":67836}]})") << "" << 60 << 30 << "h"
        << 2300;
    QTest::newRow("negative port wraps")
        << QByteArray(R"({"dxClusters":[{"host":"h","port":-1}]})") << "" << 60 << 30 << "h"
        << 65535;
    QTest::newRow("fractional port gives 23")
        << QByteArray(R"({"dxClusters":[{"host":"h","port":2300.5}]})") << "" << 60 << 30 << "h"
        << 23;
    QTest::newRow("host of another type")
        << QByteArray(R"({"dxClusters":[{"host":12,"port":2300}]})") << "" << 60 << 30
        << kDefaultHost << 2300;
}

void TestTuiSettings::readsValues()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, callsign);
    QFETCH(int, refreshSecs);
    QFETCH(int, maxAgeMins);
    QFETCH(QString, host);
    QFETCH(int, port);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Without this check, a typing mistake in a row's JSON would give an empty object, and the
    // rows that expect defaults would pass for the wrong reason.
    QCOMPARE(error.error, QJsonParseError::NoError);
    const TuiSettings settings = TuiSettings::fromJson(document.object());
    QCOMPARE(settings.myCallsign, callsign);
    QCOMPARE(settings.refreshIntervalSecs, refreshSecs);
    QCOMPARE(settings.maxAgeMins, maxAgeMins);
    QCOMPARE(settings.dxHost, host);
    // QCOMPARE wants the same type on both sides, hence the conversion to int.
    QCOMPARE(int(settings.dxPort), port);
}

void TestTuiSettings::sourceSwitches()
{
    const auto read = [](const char *json) {
        return TuiSettings::fromJson(QJsonDocument::fromJson(json).object()).sources;
    };
    // Naming one source leaves the others at their defaults, which are on for all but the DX
    // cluster.
    TuiText::SourceSwitches switches = read(R"({"sources":{"pota":false}})");
    QVERIFY(!switches.pota);
    QVERIFY(switches.sota && switches.wwff && switches.wwbota && switches.bota && switches.gma);
    QVERIFY(!switches.dx);

    // Only a real JSON boolean switches anything: 0 and "false" are ignored, so sota and gma stay
    // on.
    switches = read(R"({"sources":{"dx":true,"sota":0,"gma":"false","bota":false}})");
    QVERIFY(switches.dx);
    QVERIFY(switches.sota);
    QVERIFY(switches.gma);
    QVERIFY(!switches.bota);

    // An array in place of the object is ignored as a whole, leaving the defaults.
    switches = read(R"({"sources":[false,false]})");
    QVERIFY(switches.pota && switches.sota && !switches.dx);

    // A source outside the seven is never switched off.
    QVERIFY(TuiText::isSourceOn(switches, 7));
    QVERIFY(TuiText::isSourceOn(switches, -1));
    // Judged by the switches of the last read: 5 is the DX cluster, off by default, and 1 is POTA,
    // which is on.
    QVERIFY(!TuiText::isSourceOn(switches, 5));
    QVERIFY(TuiText::isSourceOn(switches, 1));
}

void TestTuiSettings::unreadableFileChangesNothing()
{
    // load() returns false here and must leave the caller's struct as it was, so a value set
    // beforehand has to survive.
    TuiSettings settings;
    settings.myCallsign = QStringLiteral("KEEP");
    QVERIFY(!TuiSettings::load(QStringLiteral("/nonexistent/settings.json"), settings));
    QCOMPARE(settings.myCallsign, QStringLiteral("KEEP"));
    // With no file the host stays empty, so the cluster is never contacted.
    QCOMPARE(settings.dxHost, QString());
    // A folder in the file's place cannot be read either.
    QTemporaryDir dir;
    QVERIFY(!TuiSettings::load(dir.path(), settings));
    QCOMPARE(settings.myCallsign, QStringLiteral("KEEP"));
}

void TestTuiSettings::unparsableFileGivesDefaults()
{
    // The counterpart of the unreadable file: once the bytes can be read, load() returns true and
    // replaces the old values, even if the content is no JSON object.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    // Text that does not parse, valid JSON that is an array, and an empty file must all end the
    // same way.
    for (const QByteArray &content : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the bytes, so load() sees the full content.
        file.close();
        TuiSettings settings;
        // Neither value is a default, so a field that load() left alone would be noticed.
        settings.myCallsign = QStringLiteral("GONE");
        settings.maxAgeMins = 5;
        QVERIFY(TuiSettings::load(path, settings));
        QCOMPARE(settings.myCallsign, QString());
        QCOMPARE(settings.maxAgeMins, 30);
        // Here the built-in host is filled in, whereas an unreadable file leaves the host empty.
        QCOMPARE(settings.dxHost, kDefaultHost);
        QCOMPARE(int(settings.dxPort), 23);
    }
}

// Creates a QCoreApplication only, so the test needs no display. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTuiSettings)
#include "tst_tuisettings.moc"
