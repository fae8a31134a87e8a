// The window's reference look-ups against a local HTTPS server standing in for the SOTA and
// POTA reference services: which references are asked and how often, what the replies give
// the rows, what reaches coord-cache.json, and what is loaded from it at start.
#include "desktop/MainWindow.h"

#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/ReplySizeLimit.h"
#include "sources/SotaSpotFetcher.h"
#include "support/LocalHttpServer.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The second and later spots of one batch are given another callsign by the tests, so that each
// has a row of its own, even for the same park.
StationSpot park(const QString &reference, const QString &callsign = QStringLiteral("K1AAA"))
{
    return makeSpot(SpotSource::POTA, callsign, reference, 7032, QStringLiteral("CW"));
}

StationSpot summit(const QString &reference, const QString &callsign = QStringLiteral("W7ZZZ"))
{
    return makeSpot(SpotSource::SOTA, callsign, reference, 14062, QStringLiteral("CW"));
}

// Worked out anew on each call, not kept in a constant, because init() moves HOME to a new folder
// for each test.
QString cachePath()
{
    return DataFiles::dataFilePath(QStringLiteral("coord-cache.json"));
}

// A missing file, text that is not JSON and an empty list all give an empty array. Tests that mean
// "no file was written" check QFile::exists() instead.
QJsonArray cacheFile()
{
    QFile file(cachePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Reads the file again on each call, so QTRY_COMPARE can poll it. Until the reference is stored
// the object is empty and its numbers read as 0, which differs from the latitudes waited for.
QJsonObject cacheElement(const QString &reference)
{
    for (const QJsonValue &value : cacheFile()) {
        if (value.toObject().value(QStringLiteral("reference")).toString() == reference)
            return value.toObject();
    }
    return {};
}

// Both values are JSON numbers in compact form: position(10, 20) is the 30 bytes
// {"latitude":10,"longitude":20}. Replies with numbers as text are written out by hand in the
// tests.
QByteArray position(double lat, double lon)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("latitude"), lat},
                                     {QStringLiteral("longitude"), lon}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Each test function, and each data row, gets its own home folder, server and window from init(),
// so requests counted and files found belong to that run alone.
class TestCoordinateLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parkReplyReachesRowsAndFile();
    void summitPathAndNumericTexts();
    void withoutLocationNothingHappens();
    void oneRequestPerReferenceWhilePending();
    void unusableRepliesAreAskedAgain_data();
    void unusableRepliesAreAskedAgain();
    void oversizedRepliesAreAskedAgain_data();
    void oversizedRepliesAreAskedAgain();
    void stalledLookupGivesUp();
    void positionsGivenBackAfterMerge();
    void feedPositionKeptAnswerStillCached();
    void craftedReferencesStayInThePath();
    void cacheLoadedAtStartWithItsEdge();

private:
    // Needs home and server in place. Besides init(), the test of the stored cache calls it to
    // start a second window in the same home.
    void makeWindow();
    // The batch as the POTA or SOTA feed would deliver it, through the window's pipeline.
    void deliver(const QList<StationSpot> &spots);
    // The row of the first spot with this reference; -1 when none.
    int rowOf(const QString &reference) const;
    // For references that have been delivered: the row comes straight from rowOf(), whose -1 is
    // not handled here. With several rows for one reference, it is the first one.
    StationSpot rowSpot(const QString &reference) const;
    // Counts exact matches with the path as it was sent, percent signs included, so an escaped
    // reference has to be given in its escaped form.
    int requestsFor(const QByteArray &path) const;

    // The window uses the other two, so it is declared last and would be destroyed first, the same
    // order as in cleanup().
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<MainWindow> window;
};

void TestCoordinateLookups::initTestCase()
{
    // Comes before any window exists, so that even the first fetches a window makes at its start
    // cannot leave the machine.
    QVERIFY(sendNetworkNowhere());
    LocalHttpServer::trustTestCertificate();
}

void TestCoordinateLookups::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // Has to precede makeWindow(), which writes the settings file and starts a window that looks
    // for its data under this folder.
    qputenv("HOME", home->path().toLocal8Bit());
    server = std::make_unique<LocalHttpServer>(LocalHttpServer::Scheme::Https);
    // The server must be listening before makeWindow() asks for its origin.
    QVERIFY(server->listen());
    makeWindow();
}

void TestCoordinateLookups::cleanup()
{
    // The window goes first: it may still have a request held by the server, as at the end of
    // stalledLookupGivesUp(), and it keeps its files in the home folder.
    window.reset();
    server.reset();
    home.reset();
}

void TestCoordinateLookups::makeWindow()
{
    // The API off, so that this window never takes the default port other tests use.
    QVERIFY(writeSettingsFile(QJsonObject{{QStringLiteral("wsEnabled"), false}}));
    // Built only after the settings are on disk, since they are read at the start.
    window = std::make_unique<MainWindow>();
    // With the feeds' first fetches over, the batches that follow in a test are the ones it
    // delivers itself.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    // Only the look-ups reach the local server; the feeds stay cut off.
    inside(window).coordNetwork()->setProxy(QNetworkProxy::NoProxy);
    // Replaces only the front part of the address. The window still adds the path of each service,
    // /park/ or /api/summits/, which the tests check.
    inside(window).coordLookupOrigin() = server->origin();
    // The window's flag and the model's home location are separate. The distance column needs the
    // second; withoutLocationNothingHappens() takes both away again.
    inside(window).hasUserLocation() = true;
    inside(window).stationModel()->setHomeLocation(51.5, -0.1);
}

void TestCoordinateLookups::deliver(const QList<StationSpot> &spots)
{
    SpotFetcher *feed = nullptr;
    // The first spot decides for the whole batch, so a POTA batch may carry a WWFF spot, as in
    // oneRequestPerReferenceWhilePending(). An empty batch goes to the POTA feed.
    if (!spots.isEmpty() && spots.first().source == SpotSource::SOTA)
        feed = window->findChild<SotaSpotFetcher *>();
    else
        feed = window->findChild<PotaSpotFetcher *>();
    // The signal is emitted from outside the feed, which skips the fetching and parsing. Several
    // tests read the rows right after this call, so the merge has to be done when it returns.
    emit feed->spotsReady(spots);
}

int TestCoordinateLookups::rowOf(const QString &reference) const
{
    for (int row = 0; row < inside(window).stationModel()->rowCount(); ++row) {
        if (inside(window).stationModel()->spotAt(row).reference == reference)
            return row;
    }
    return -1;
}

StationSpot TestCoordinateLookups::rowSpot(const QString &reference) const
{
    return inside(window).stationModel()->spotAt(rowOf(reference));
}

int TestCoordinateLookups::requestsFor(const QByteArray &path) const
{
    int count = 0;
    for (const HttpRequest &request : server->requests())
        count += request.path == path;
    return count;
}

void TestCoordinateLookups::parkReplyReachesRowsAndFile()
{
    server->setReply("/park/US-0001",
                     HttpReply::json(R"({"reference":"US-0001","name":"Acadia National Park",)"
                                     R"("latitude":44.31,"longitude":-68.21,"grid6":"FN54vh"})"));
    // Two stations at one park: two rows, but a single look-up, whose answer must reach both.
    deliver({park(QStringLiteral("US-0001")), park(QStringLiteral("US-0001"), QStringLiteral("N2BBB"))});
    QTRY_VERIFY(rowSpot(QStringLiteral("US-0001")).hasPosition);
    QCOMPARE(server->requests().size(), 1);
    const HttpRequest &request = server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/park/US-0001"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Varnel/0.1 (Calvane)"));

    // Both rows of the park, and the distance column shows.
    for (int row = 0; row < inside(window).stationModel()->rowCount(); ++row) {
        const StationSpot spot = inside(window).stationModel()->spotAt(row);
        QVERIFY(spot.hasPosition);
        QCOMPARE(spot.lat, 44.31);
        QCOMPARE(spot.lon, -68.21);
        QVERIFY(!inside(window).stationModel()->index(row, StationModel::ColDistance)
                     .data().toString().isEmpty());
    }
    // Read without a retry: the file has to be written by the time the rows have their position.
    const QJsonObject saved = cacheElement(QStringLiteral("US-0001"));
    QCOMPARE(saved.value(QStringLiteral("latitude")).toDouble(), 44.31);
    QCOMPARE(saved.value(QStringLiteral("longitude")).toDouble(), -68.21);
    const QDateTime savedAt =
        QDateTime::fromString(saved.value(QStringLiteral("saved_at")).toString(), Qt::ISODate);
    // Without the Z, the text would be read back as local time and the age of the entry would be
    // off by the zone's offset.
    QVERIFY(saved.value(QStringLiteral("saved_at")).toString().endsWith(QLatin1Char('Z')));
    QVERIFY(qAbs(savedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // Cached now: later batches ask nothing.
    deliver({park(QStringLiteral("US-0001"))});
    // A request that must not come cannot be waited for, so the test allows 200 ms for one to show
    // up before it counts.
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 1);
}

// The slash inside a summit reference stays a path separator, and a latitude and longitude that
// are both texts are read as numbers: "33.5123" becomes 33.5123.
void TestCoordinateLookups::summitPathAndNumericTexts()
{
    server->setReply("/api/summits/W7A/AE-001",
                     HttpReply::json(R"({"summitCode":"W7A/AE-001","latitude":"33.5123",)"
                                     R"("longitude":"-111.75"})"));
    deliver({summit(QStringLiteral("W7A/AE-001"))});
    QTRY_VERIFY(rowSpot(QStringLiteral("W7A/AE-001")).hasPosition);
    QCOMPARE(rowSpot(QStringLiteral("W7A/AE-001")).lat, 33.5123);
    QCOMPARE(rowSpot(QStringLiteral("W7A/AE-001")).lon, -111.75);
    QCOMPARE(requestsFor("/api/summits/W7A/AE-001"), 1);
    QTRY_COMPARE(cacheElement(QStringLiteral("W7A/AE-001")).value(QStringLiteral("latitude"))
                     .toDouble(),
                 33.5123);
}

void TestCoordinateLookups::withoutLocationNothingHappens()
{
    // A position already known makes the test stricter: without a home location even a cached one
    // must not be given to the row.
    inside(window).coordCache().insert(QStringLiteral("US-0002"), {40, -75});
    inside(window).hasUserLocation() = false;
    inside(window).stationModel()->clearHomeLocation();
    deliver({park(QStringLiteral("US-0002")), park(QStringLiteral("US-0003"), QStringLiteral("K3C"))});
    deliver({summit(QStringLiteral("G/LD-001"))});
    QTest::qWait(200);
    QVERIFY(server->requests().isEmpty());
    QVERIFY(!rowSpot(QStringLiteral("US-0002")).hasPosition);
    // Nothing may be left marked as pending either, since a pending reference is not asked again.
    QVERIFY(inside(window).pendingLookups().isEmpty());
}

void TestCoordinateLookups::oneRequestPerReferenceWhilePending()
{
    // The server takes requests but leaves them unanswered, which keeps both look-ups pending for
    // as long as the test needs.
    server->setHolding(true);
    deliver({park(QStringLiteral("US-0004")), park(QStringLiteral("US-0005"), QStringLiteral("K5E"))});
    // Again while pending; other programmes and parks without a reference are never asked.
    deliver({park(QStringLiteral("US-0004")), park(QStringLiteral("US-0005"), QStringLiteral("K5E")),
             makeSpot(SpotSource::WWFF, QStringLiteral("F1X"), QStringLiteral("FFF-0001"), 7100,
                      QStringLiteral("CW")),
             park(QString(), QStringLiteral("K6F"))});
    QTRY_COMPARE(server->heldCount(), 2);
    QTest::qWait(200);
    QCOMPARE(server->heldCount(), 2);
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(inside(window).pendingLookups().size(), 2);

    // The two requests run side by side and may arrive in either order, so the index of US-0004 is
    // looked up first.
    const int first = server->requests().at(0).path == "/park/US-0004" ? 0 : 1;
    server->answerHeld(first, HttpReply::json(position(40.1, -75.2)));
    QTRY_VERIFY(!inside(window).pendingLookups().contains(QStringLiteral("US-0004")));
    QVERIFY(inside(window).pendingLookups().contains(QStringLiteral("US-0005")));
    QTRY_VERIFY(rowSpot(QStringLiteral("US-0004")).hasPosition);
    // Answering a held request takes it off the list, so the one left is at index 0 whichever came
    // first.
    server->answerHeld(0, HttpReply::json(position(41, -76)));
    QTRY_VERIFY(inside(window).pendingLookups().isEmpty());
    QCOMPARE(cacheFile().size(), 2);

    server->setHolding(false);
    deliver({park(QStringLiteral("US-0004")), park(QStringLiteral("US-0005"), QStringLiteral("K5E"))});
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 2);
}

void TestCoordinateLookups::unusableRepliesAreAskedAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Valid JSON, but not an object.
    QTest::newRow("unknown park") << 200 << QByteArray("null");
    // Both values are in range, yet 0 and 0 together count as no position.
    QTest::newRow("0 and 0") << 200 << QByteArray(R"({"latitude":0,"longitude":0})");
    QTest::newRow("latitude out of range") << 200 << QByteArray(R"({"latitude":95,"longitude":10})");
    QTest::newRow("longitude out of range")
        << 200 << QByteArray(R"({"latitude":"10","longitude":"-200"})");
    // Either value would do alone; the pair is refused because one is a number and the other a
    // text.
    QTest::newRow("number and text") << 200 << QByteArray(R"({"latitude":10,"longitude":"20"})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html></html>");
    // The body would be usable, so this row shows that the status decides before the content is
    // looked at.
    QTest::newRow("not found") << 404 << QByteArray(R"({"latitude":10,"longitude":20})");
    QTest::newRow("server error") << 500 << QByteArray();
}

void TestCoordinateLookups::unusableRepliesAreAskedAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    server->setReply("/park/US-0006", HttpReply{status, body, {}});
    deliver({park(QStringLiteral("US-0006"))});
    QTRY_COMPARE(requestsFor("/park/US-0006"), 1);
    QTRY_VERIFY(inside(window).pendingLookups().isEmpty());
    QVERIFY(!inside(window).coordCache().contains(QStringLiteral("US-0006")));
    QVERIFY(!rowSpot(QStringLiteral("US-0006")).hasPosition);
    // A failed look-up must not create the cache file, not even an empty one.
    QVERIFY(!QFile::exists(cachePath()));
    // Some other message may be showing; what is ruled out is one that names the park.
    QVERIFY(window->statusBar()->currentMessage().isEmpty()
            || !window->statusBar()->currentMessage().contains(QStringLiteral("US-0006")));

    // The failure is not remembered: the next batch with the park sends a second request.
    deliver({park(QStringLiteral("US-0006"))});
    QTRY_COMPARE(requestsFor("/park/US-0006"), 2);
}

void TestCoordinateLookups::oversizedRepliesAreAskedAgain_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<bool>("accepted");

    // Taken from the program's own constant, so the rows stay on the edge if it changes: exactly
    // the limit is accepted, one byte more is refused.
    constexpr qsizetype limit = ReplySizeLimit::kSmallReplyMaxBytes;
    QTest::newRow("1 MiB") << limit << true << true;
    // With no length announced, the size is known only by counting the bytes as they arrive.
    QTest::newRow("1 MiB, no length") << limit << false << true;
    QTest::newRow("over 1 MiB") << limit + 1 << true << false;
    QTest::newRow("over 1 MiB, no length") << limit + 1 << false << false;
}

void TestCoordinateLookups::oversizedRepliesAreAskedAgain()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, announceLength);
    QFETCH(bool, accepted);

    // A usable position padded with white space, which alone would not stop it.
    QByteArray body = position(10, 20);
    // Brings the body to exactly the wanted size: 30 bytes of JSON and size - 30 spaces. White
    // space after the value is still valid JSON.
    body.append(size - body.size(), ' ');
    HttpReply reply = HttpReply::json(body);
    reply.announceLength = announceLength;
    server->setReply("/park/US-0008", reply);
    deliver({park(QStringLiteral("US-0008"))});
    QTRY_COMPARE(requestsFor("/park/US-0008"), 1);
    QTRY_VERIFY(inside(window).pendingLookups().isEmpty());
    QCOMPARE(inside(window).coordCache().contains(QStringLiteral("US-0008")), accepted);
    QCOMPARE(rowSpot(QStringLiteral("US-0008")).hasPosition, accepted);
    if (accepted)
        return;
    // From here on only the refused sizes: nothing was cached, so the next batch has to ask again.
    QVERIFY(!QFile::exists(cachePath()));
    deliver({park(QStringLiteral("US-0008"))});
    QTRY_COMPARE(requestsFor("/park/US-0008"), 2);
}

void TestCoordinateLookups::stalledLookupGivesUp()
{
    // Long enough that a loaded or instrumented run still sees the request pending.
    inside(window).coordLookupTimeout() = std::chrono::milliseconds(3000);
    server->setHolding(true);
    deliver({park(QStringLiteral("US-0007"))});
    QTRY_COMPARE(server->heldCount(), 1);
    QVERIFY(inside(window).pendingLookups().contains(QStringLiteral("US-0007")));
    // The server never answers, so only the window's own time limit can end the look-up. The wait
    // is much longer than the 3 seconds set above, to leave room for a slow run.
    QTRY_VERIFY_WITH_TIMEOUT(inside(window).pendingLookups().isEmpty(), 20000);
    deliver({park(QStringLiteral("US-0007"))});
    // The request given up still counts as held, so 2 means one new request.
    QTRY_COMPARE(server->heldCount(), 2);
}

void TestCoordinateLookups::positionsGivenBackAfterMerge()
{
    server->setReply("/park/US-0008", HttpReply::json(position(45.5, -73.5)));
    deliver({park(QStringLiteral("US-0008"))});
    QTRY_VERIFY(rowSpot(QStringLiteral("US-0008")).hasPosition);

    // A fresh poll replaces the row with one that has no position; it gets the cached one at
    // once, without asking again.
    deliver({park(QStringLiteral("US-0008"), QStringLiteral("K9NEW"))});
    QCOMPARE(inside(window).stationModel()->rowCount(), 1);
    // The new callsign shows that the row really was replaced, so its position cannot be left over
    // from the old one.
    QCOMPARE(rowSpot(QStringLiteral("US-0008")).callsign, QStringLiteral("K9NEW"));
    QVERIFY(rowSpot(QStringLiteral("US-0008")).hasPosition);
    QCOMPARE(rowSpot(QStringLiteral("US-0008")).lat, 45.5);
    QCOMPARE(requestsFor("/park/US-0008"), 1);
}

void TestCoordinateLookups::feedPositionKeptAnswerStillCached()
{
    server->setReply("/api/summits/G/LD-001", HttpReply::json(position(54.45, -3.21)));
    // The feed's position differs a little from the service's answer, 54.5 against 54.45, so the
    // checks can tell which of the two the row and the file hold.
    StationSpot spot = summit(QStringLiteral("G/LD-001"));
    spot.hasPosition = true;
    spot.lat = 54.5;
    spot.lon = -3.2;
    deliver({spot});
    QTRY_VERIFY(inside(window).coordCache().contains(QStringLiteral("G/LD-001")));
    QCOMPARE(requestsFor("/api/summits/G/LD-001"), 1);
    QCOMPARE(rowSpot(QStringLiteral("G/LD-001")).lat, 54.5);
    QCOMPARE(rowSpot(QStringLiteral("G/LD-001")).lon, -3.2);
    QTRY_COMPARE(cacheElement(QStringLiteral("G/LD-001")).value(QStringLiteral("latitude"))
                     .toDouble(),
                 54.45);
}

void TestCoordinateLookups::craftedReferencesStayInThePath()
{
    // Unescaped, ? and # would start a query and a fragment, and the slashes would lead to another
    // path. A park reference is one path segment, so its slashes are escaped too.
    deliver({park(QStringLiteral("US-0009?x=1#top")),
             park(QStringLiteral("US 0010/../../spot"), QStringLiteral("K2X"))});
    // The percent sign is itself escaped, %2F becoming %252F, so that decoding once gives back the
    // reference as it was and not a slash.
    deliver({summit(QStringLiteral("W7A/../../api/spots")),
             summit(QStringLiteral("W7A/AE%2F1"), QStringLiteral("K3X"))});
    // Four references delivered, three requests expected.
    QTRY_COMPARE(server->requests().size(), 3);
    QStringList paths;
    for (const HttpRequest &request : server->requests())
        paths.append(QString::fromLatin1(request.path));
    // The order of arrival is not fixed; sorted, the list can be compared as a whole.
    paths.sort();
    QCOMPARE(paths, QStringList({QStringLiteral("/api/summits/W7A/AE%252F1"),
                                 QStringLiteral("/park/US%200010%2F..%2F..%2Fspot"),
                                 QStringLiteral("/park/US-0009%3Fx%3D1%23top")}));
    // The summit that would climb out of its path is never asked, nor kept pending.
    QTRY_VERIFY(inside(window).pendingLookups().isEmpty());
}

void TestCoordinateLookups::cacheLoadedAtStartWithItsEdge()
{
    // The window from init() has to be gone before the file is written, as the cache is loaded
    // when a window starts. Home and server stay.
    window.reset();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 29 days here and 31 days for US-0012 lie on either side of the age limit. The text is kept
    // because the entry's date must come back unchanged.
    const QString recent = now.addDays(-29).toString(Qt::ISODate);
    const auto element = [](const QString &reference, double lat, double lon, const QString &at) {
        return QJsonObject{{QStringLiteral("reference"), reference},
                           {QStringLiteral("latitude"), lat},
                           {QStringLiteral("longitude"), lon},
                           {QStringLiteral("saved_at"), at}};
    };
    const QJsonArray stored{
        element(QStringLiteral("US-0011"), 42.0, -71.0, recent),
        element(QStringLiteral("US-0012"), 43.0, -72.0, now.addDays(-31).toString(Qt::ISODate)),
        element(QStringLiteral("US-0013"), 0.0, 0.0, recent),
    };
    QDir().mkpath(DataFiles::dataDirPath());
    QVERIFY(DataFiles::writeFileAtomically(cachePath(),
                                           QJsonDocument(stored).toJson(QJsonDocument::Indented)));
    makeWindow();
    // Only US-0011 is loaded; the old entry and the one at 0 and 0 are dropped at the start.
    QCOMPARE(inside(window).coordCache().size(), 1);

    // The answer differs from the stored 43.0, so the last check can tell a fresh position from
    // the old one.
    server->setReply("/park/US-0012", HttpReply::json(position(43.5, -72.5)));
    server->setReply("/park/US-0013", HttpReply::json(position(44.5, -73.5)));
    deliver({park(QStringLiteral("US-0011")), park(QStringLiteral("US-0012"), QStringLiteral("K2B")),
             park(QStringLiteral("US-0013"), QStringLiteral("K3C"))});
    // The current entry is used at once and never asked; the stale and the zero ones are.
    QVERIFY(rowSpot(QStringLiteral("US-0011")).hasPosition);
    QCOMPARE(rowSpot(QStringLiteral("US-0011")).lat, 42.0);
    QTRY_VERIFY(inside(window).pendingLookups().isEmpty());
    QCOMPARE(requestsFor("/park/US-0011"), 0);
    QCOMPARE(requestsFor("/park/US-0012"), 1);
    QCOMPARE(requestsFor("/park/US-0013"), 1);

    // One entry kept and two fetched: saving writes the whole cache, and US-0012 is replaced
    // instead of being listed twice.
    QTRY_COMPARE(cacheFile().size(), 3);
    // The current entry keeps its date; the stale one is dated anew.
    QCOMPARE(cacheElement(QStringLiteral("US-0011")).value(QStringLiteral("saved_at")).toString(),
             recent);
    const QDateTime restamped = QDateTime::fromString(
        cacheElement(QStringLiteral("US-0012")).value(QStringLiteral("saved_at")).toString(),
        Qt::ISODate);
    // A new date is at most moments away from now, while the old one would give 31 days, or
    // 2678400 seconds.
    QVERIFY(restamped.secsTo(now) < 60);
    QCOMPARE(cacheElement(QStringLiteral("US-0012")).value(QStringLiteral("latitude")).toDouble(),
             43.5);
}

// The window is made of widgets and needs a full QApplication, so the main without a GUI would not
// do here.
QTEST_MAIN(TestCoordinateLookups)
#include "tst_coordinatelookups.moc"
