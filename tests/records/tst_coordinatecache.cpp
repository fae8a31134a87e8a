// The coordinate cache file (the 30-day edge through the clock, duplicates, unusable elements,
// the first "saved_at" kept, the exact bytes), the reading of a look-up reply and the look-up
// address built from a reference.
#include "desktop/records/CoordinateCache.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Every call that needs a clock gets this instant or one counted in days from it, so no result
// depends on when the tests run. Thirty days before it is 2026-11-26T17:30:15Z, the edge that the
// rows below are built around. It has no milliseconds, so writing it out as text and reading it
// back loses nothing.
const QDateTime kNow = QDateTime(QDate(2026, 12, 26), QTime(17, 30, 15), Qt::UTC);

// The three values are QJsonValue rather than double and QString so that a test can put a string,
// a number or null where another type belongs.
QJsonObject element(const QString &reference, const QJsonValue &lat, const QJsonValue &lon,
                    const QJsonValue &savedAt)
{
    return QJsonObject{{QStringLiteral("reference"), reference},
                       {QStringLiteral("latitude"), lat},
                       {QStringLiteral("longitude"), lon},
                       {QStringLiteral("saved_at"), savedAt}};
}

// Qt::ISODate writes whole seconds and, for a UTC time, a closing Z: kNow becomes
// 2026-12-26T17:30:15Z. The tests compare this text directly with saved_at fields, so it has to
// match the form the cache file writes.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Turns a list of elements into file bytes, so parse() and serialise() can be tested without
// touching the disk.
QByteArray fileOf(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a twin ending in
// _data runs once per row of that twin. The cache tests hand bytes and a clock to parse() and
// serialise(), and then go through load() and save() on a real file. The reply and address tests
// need no network, as they work on given bytes and strings.
class TestCoordinateCache : public QObject
{
    Q_OBJECT

private slots:
    // The first rows vary the age with a good position, the later ones vary the position with a
    // fresh date, so a failing row points at one of the two checks.
    void loadKeepsOnlyCurrentUsableElements_data()
    {
        QTest::addColumn<QJsonValue>("savedAt");
        QTest::addColumn<QJsonValue>("lat");
        QTest::addColumn<QJsonValue>("lon");
        QTest::addColumn<bool>("kept");

        const QJsonValue lat(47.5);
        const QJsonValue lon(-121.25);
        QTest::newRow("just now") << QJsonValue(isoUtc(kNow)) << lat << lon << true;
        QTest::newRow("29 days ago") << QJsonValue(isoUtc(kNow.addDays(-29))) << lat << lon << true;
        QTest::newRow("exactly 30 days ago")
            << QJsonValue(isoUtc(kNow.addDays(-30))) << lat << lon << true;
        // One second past the edge is enough to drop an element. Together with the row above this
        // sets the limit as inclusive and exact to the second, not to the calendar day.
        QTest::newRow("30 days and a second ago")
            << QJsonValue(isoUtc(kNow.addDays(-30).addSecs(-1))) << lat << lon << false;
        QTest::newRow("31 days ago")
            << QJsonValue(isoUtc(kNow.addDays(-31))) << lat << lon << false;
        // With an offset: the same instant as 30 days ago exactly.
        QTest::newRow("offset, on the edge")
            << QJsonValue(QStringLiteral("2026-11-26T23:00:15+05:30")) << lat << lon << true;
        // 23:00:14 at +05:30 is 17:30:14Z, one second too old. Comparing the clock digits without
        // the offset would make it look five and a half hours younger and keep it.
        QTest::newRow("offset, past the edge")
            << QJsonValue(QStringLiteral("2026-11-26T23:00:14+05:30")) << lat << lon << false;
        // No zone: UTC, not the local zone (the tests run 5:30 east of it).
        QTest::newRow("no zone, on the edge")
            << QJsonValue(QStringLiteral("2026-11-26T17:30:15")) << lat << lon << true;
        // Too old under either reading of the zone. The row above is the one that tells them
        // apart: read as local time, its 17:30:15 would be 12:00:15Z and the element would be
        // dropped.
        QTest::newRow("no zone, past the edge")
            << QJsonValue(QStringLiteral("2026-11-26T17:30:14")) << lat << lon << false;
        QTest::newRow("saved_at not a date") << QJsonValue(QStringLiteral("yesterday")) << lat
                                             << lon << false;
        // The date has to be a string; a number in its place makes the element unusable.
        QTest::newRow("saved_at a number") << QJsonValue(1766770215) << lat << lon << false;
        // A null here tells the test to take the key out of the element altogether.
        QTest::newRow("saved_at missing") << QJsonValue() << lat << lon << false;
        const QJsonValue now(isoUtc(kNow));
        // The pair 0, 0 counts as no position. The two rows after it show that a single 0 is a
        // real coordinate, on the equator or on the prime meridian.
        QTest::newRow("both 0") << now << QJsonValue(0) << QJsonValue(0) << false;
        QTest::newRow("latitude 0 only") << now << QJsonValue(0) << lon << true;
        QTest::newRow("longitude 0 only") << now << lat << QJsonValue(0) << true;
        // The cache file must hold numbers. Strings count as 0 here, so this pair falls under the
        // rule for both 0, although readReply() accepts numeric strings in a look-up reply.
        QTest::newRow("strings read as 0") << now << QJsonValue(QStringLiteral("47.5"))
                                           << QJsonValue(QStringLiteral("8")) << false;
        QTest::newRow("latitude beyond a pole") << now << QJsonValue(90.5) << lon << false;
        QTest::newRow("longitude beyond 180") << now << lat << QJsonValue(-180.5) << false;
        // The limits themselves, 90 degrees of latitude and 180 of longitude, are still in range.
        QTest::newRow("on the range edges") << now << QJsonValue(-90) << QJsonValue(180) << true;
    }

    // Each row becomes a file with one element, so whether its reference is in the parsed cache is
    // the whole verdict on that element.
    void loadKeepsOnlyCurrentUsableElements()
    {
        QFETCH(QJsonValue, savedAt);
        QFETCH(QJsonValue, lat);
        QFETCH(QJsonValue, lon);
        QFETCH(bool, kept);

        QJsonObject object = element(QStringLiteral("W7A/AE-001"), lat, lon, savedAt);
        // element() would write a null as "saved_at": null, which is not the same as an absent
        // key, so the key is removed to get the missing case.
        if (savedAt.isNull())
            object.remove(QStringLiteral("saved_at"));
        const CoordinateCache cache =
            CoordinateCacheFile::parse(fileOf(QJsonArray{object}), kNow);
        QCOMPARE(cache.contains(QStringLiteral("W7A/AE-001")), kept);
        // Positions are compared only for kept rows, since a dropped reference has no entry to
        // read them from.
        if (kept) {
            QCOMPARE(cache.value(QStringLiteral("W7A/AE-001")).lat, lat.toDouble());
            QCOMPARE(cache.value(QStringLiteral("W7A/AE-001")).lon, lon.toDouble());
        }
    }

    // One bad element costs only itself, while a file that is not a JSON array as a whole gives an
    // empty cache. Neither case is reported to the caller as an error.
    void loadDuplicatesAndBadFiles()
    {
        const QString now = isoUtc(kNow);
        const QJsonArray array{
            element(QStringLiteral("US-0001"), 1.0, 2.0, now),
            element(QStringLiteral("US-0001"), 3.0, 4.0, now),
            // An unusable later duplicate does not take the place of a usable one.
            element(QStringLiteral("US-0002"), 5.0, 6.0, now),
            element(QStringLiteral("US-0002"), 0.0, 0.0, now),
            element(QString(), 7.0, 8.0, now),
            QJsonValue(QStringLiteral("not an object")),
            // References are case-sensitive.
            element(QStringLiteral("us-0001"), 9.0, 10.0, now),
        };
        const CoordinateCache cache = CoordinateCacheFile::parse(fileOf(array), kNow);
        // Of the seven elements three entries remain: US-0001 with its later position 3, 4,
        // US-0002 with its first position 5, 6, and us-0001. The empty reference and the plain
        // string are skipped without ending the read.
        QCOMPARE(cache.size(), 3);
        QCOMPARE(cache.value(QStringLiteral("US-0001")).lat, 3.0);
        QCOMPARE(cache.value(QStringLiteral("US-0001")).lon, 4.0);
        QCOMPARE(cache.value(QStringLiteral("US-0002")).lat, 5.0);
        QCOMPARE(cache.value(QStringLiteral("us-0001")).lon, 10.0);

        // Valid JSON, but an object at the top level where an array is expected. The next two
        // lines try a file cut off in the middle and one with no bytes.
        QVERIFY(CoordinateCacheFile::parse("{\"reference\":\"x\"}", kNow).isEmpty());
        QVERIFY(CoordinateCacheFile::parse("[{\"refer", kNow).isEmpty());
        QVERIFY(CoordinateCacheFile::parse(QByteArray(), kNow).isEmpty());

        QTemporaryDir dir;
        // A file that does not exist is the normal state before the first save, so load() gives an
        // empty cache just as for unreadable bytes.
        QVERIFY(CoordinateCacheFile::load(dir.filePath(QStringLiteral("none.json")), kNow)
                    .isEmpty());
    }

    // The cache decides which references are written and where they lie; the previous file only
    // supplies dates. Each reference name says which case it covers, and both sides hold five
    // entries, of which four are shared.
    void saveKeepsFirstSavedAtAndTheCacheOnly()
    {
        const QString fresh = isoUtc(kNow.addDays(-29));
        const QString edge = isoUtc(kNow.addDays(-30));
        const QString stale = isoUtc(kNow.addDays(-31));
        // All positions here differ from those in the cache below, so a position copied from the
        // old file would show up in the checks.
        const QJsonArray previous{
            element(QStringLiteral("KEPT"), 1.0, 1.0, fresh),
            element(QStringLiteral("EDGE"), 2.0, 2.0, edge),
            element(QStringLiteral("STALE"), 3.0, 3.0, stale),
            element(QStringLiteral("GONE"), 4.0, 4.0, fresh),
            // A zero element still dates its reference; the cache holds the position.
            element(QStringLiteral("ZERO"), 0.0, 0.0, fresh),
        };
        CoordinateCache cache;
        cache.insert(QStringLiteral("KEPT"), {10.5, -20.25});
        cache.insert(QStringLiteral("EDGE"), {11, 21});
        cache.insert(QStringLiteral("STALE"), {12, 22});
        cache.insert(QStringLiteral("NEW"), {13, 23});
        cache.insert(QStringLiteral("ZERO"), {14, 24});

        // The previous file goes in as bytes, and the clock serves two purposes: it decides
        // whether an old date is still current and it dates the entries that have none.
        const QByteArray bytes = CoordinateCacheFile::serialise(cache, fileOf(previous), kNow);
        const QJsonArray written = QJsonDocument::fromJson(bytes).array();
        // Looking entries up by reference keeps the test independent of the order in which the
        // array is written.
        QHash<QString, QJsonObject> byReference;
        for (const QJsonValue &value : written)
            byReference.insert(value.toObject().value(QStringLiteral("reference")).toString(),
                               value.toObject());
        QCOMPARE(written.size(), 5);
        // A reference written twice would collapse into one key here, so equal sizes of 5 also
        // prove that there are no duplicates.
        QCOMPARE(byReference.size(), 5);
        // It was in the previous file with a current date, but is not in the cache, so it must not
        // come back.
        QVERIFY(!byReference.contains(QStringLiteral("GONE")));

        const QString now = isoUtc(kNow);
        QCOMPARE(byReference[QStringLiteral("KEPT")][QStringLiteral("saved_at")].toString(), fresh);
        // At exactly 30 days the old date still counts, the same inclusive edge as in parse(). If
        // the two differed, an entry could be loaded as current and then be given a new date on
        // saving.
        QCOMPARE(byReference[QStringLiteral("EDGE")][QStringLiteral("saved_at")].toString(), edge);
        // An expired date is not carried over. The entry is dated now, just like NEW, which the
        // old file never held.
        QCOMPARE(byReference[QStringLiteral("STALE")][QStringLiteral("saved_at")].toString(), now);
        QCOMPARE(byReference[QStringLiteral("NEW")][QStringLiteral("saved_at")].toString(), now);
        // parse() would refuse this element for its position, yet its date is used. The date must
        // therefore be taken without first asking whether the old position is usable.
        QCOMPARE(byReference[QStringLiteral("ZERO")][QStringLiteral("saved_at")].toString(), fresh);
        // Positions come from the cache, never from the old file.
        QCOMPARE(byReference[QStringLiteral("KEPT")][QStringLiteral("latitude")].toDouble(), 10.5);
        QCOMPARE(byReference[QStringLiteral("KEPT")][QStringLiteral("longitude")].toDouble(),
                 -20.25);
        QCOMPARE(byReference[QStringLiteral("ZERO")][QStringLiteral("latitude")].toDouble(), 14.0);
    }

    // The old date is 09:00:00Z six days before kNow, so it is current and must be kept.
    // Re-formatting it would give 2026-12-20T09:00:00Z, the same instant but other bytes.
    void savedAtCarriedOverAsWritten()
    {
        // Carried over as the file had it, not re-formatted.
        const QString withOffset = QStringLiteral("2026-12-20T10:00:00+01:00");
        CoordinateCache cache;
        cache.insert(QStringLiteral("G/LD-001"), {54.45, -3.21});
        const QByteArray bytes = CoordinateCacheFile::serialise(
            cache, fileOf({element(QStringLiteral("G/LD-001"), 1.0, 1.0, withOffset)}), kNow);
        QCOMPARE(QJsonDocument::fromJson(bytes).array().at(0)[QStringLiteral("saved_at")]
                     .toString(),
                 withOffset);
    }

    // Fixes the exact bytes: four spaces of indent, keys in sorted order, which QJsonObject gives
    // by itself, and a closing line feed. No previous file is passed, so the entry is dated with
    // kNow.
    void writtenForm()
    {
        CoordinateCache cache;
        cache.insert(QStringLiteral("W7A/AE-001"), {33.5, -111.75});
        const QByteArray bytes = CoordinateCacheFile::serialise(cache, QByteArray(), kNow);
        QCOMPARE(bytes, QByteArray("[\n"
                                   "    {\n"
                                   "        \"latitude\": 33.5,\n"
                                   "        \"longitude\": -111.75,\n"
                                   "        \"reference\": \"W7A/AE-001\",\n"
                                   "        \"saved_at\": \"2026-12-26T17:30:15Z\"\n"
                                   "    }\n"
                                   "]\n"));
        // An empty cache still gives a valid JSON array, not a file without bytes.
        QCOMPARE(CoordinateCacheFile::serialise(CoordinateCache(), QByteArray(), kNow),
                 QByteArray("[\n]\n"));
    }

    // Two saves a day apart to the same path show that save() finds the earlier dates by itself,
    // as the caller hands over only positions and a clock.
    void saveRoundTripsThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("coord-cache.json"));
        CoordinateCache cache;
        cache.insert(QStringLiteral("US-0001"), {44.123456, -70.654321});
        // There is no file at this path yet, and that must not make the first save fail.
        QVERIFY(CoordinateCacheFile::save(path, cache, kNow));

        // A day later the entry keeps its date; a second entry gets the new one.
        cache.insert(QStringLiteral("US-0002"), {45, -71});
        QVERIFY(CoordinateCacheFile::save(path, cache, kNow.addDays(1)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(array.size(), 2);
        for (const QJsonValue &value : array) {
            const QJsonObject object = value.toObject();
            // The array order is not assumed; each element is matched to its expected date by its
            // reference.
            const bool first = object[QStringLiteral("reference")] == QStringLiteral("US-0001");
            QCOMPARE(object[QStringLiteral("saved_at")].toString(),
                     isoUtc(first ? kNow : kNow.addDays(1)));
        }

        // Thirty days after the first save US-0001 is exactly 30 days old and US-0002 is 29, so
        // both load. A day later US-0001 is 31 days old and drops out, while US-0002 has just
        // reached the edge and stays.
        const CoordinateCache loaded = CoordinateCacheFile::load(path, kNow.addDays(30));
        QCOMPARE(loaded.size(), 2);
        // Six decimals must survive the way through the file. QCOMPARE allows doubles a tiny
        // relative difference, far smaller than the last decimal here.
        QCOMPARE(loaded.value(QStringLiteral("US-0001")).lat, 44.123456);
        QCOMPARE(loaded.value(QStringLiteral("US-0001")).lon, -70.654321);
        QCOMPARE(CoordinateCacheFile::load(path, kNow.addDays(31)).size(), 1);

        // save() reports failure through its result when the folder is missing, and does not
        // create the folders on the way.
        QVERIFY(!CoordinateCacheFile::save(dir.filePath(QStringLiteral("no/such/file.json")),
                                           cache, kNow));
    }

    // Refused rows carry 0.0 in the lat and lon columns only to fill them; the test does not read
    // them for those rows.
    void readReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");

        // Fields other than the two coordinates, here reference, name and grid, are ignored.
        QTest::newRow("park reply")
            << QByteArray(R"({"reference":"US-0001","name":"Acadia","latitude":44.31,)"
                          R"("longitude":-68.21,"grid":"FN54"})")
            << true << 44.31 << -68.21;
        // A reply may give the coordinates as strings, as long as both are strings.
        QTest::newRow("summit reply, numeric strings")
            << QByteArray(R"({"summitCode":"W7A/AE-001","latitude":"33.5","longitude":"-111.75"})")
            << true << 33.5 << -111.75;
        // Spaces around the number are tolerated, so " 1.5 " reads as 1.5.
        QTest::newRow("strings with spaces") << QByteArray(R"({"latitude":" 1.5 ","longitude":"2"})")
                                             << true << 1.5 << 2.0;
        // One number and one string is refused, even though each could be read on its own: the two
        // must have the same form.
        QTest::newRow("number and string")
            << QByteArray(R"({"latitude":33.5,"longitude":"-111.75"})") << false << 0.0 << 0.0;
        QTest::newRow("string not a number")
            << QByteArray(R"({"latitude":"33.5","longitude":"west"})") << false << 0.0 << 0.0;
        // Only a point is a decimal separator. The value must not be cut at the comma either, as
        // 33, 10 would then pass as a usable but wrong position.
        QTest::newRow("comma decimal")
            << QByteArray(R"({"latitude":"33,5","longitude":"10"})") << false << 0.0 << 0.0;
        QTest::newRow("unknown park") << QByteArray("null") << false << 0.0 << 0.0;
        QTest::newRow("nulls") << QByteArray(R"({"latitude":null,"longitude":null})") << false
                               << 0.0 << 0.0;
        // A missing field must not be read as 0, because 1, 0 would then pass as a position with a
        // single zero.
        QTest::newRow("missing longitude") << QByteArray(R"({"latitude":1})") << false << 0.0 << 0.0;
        QTest::newRow("both 0") << QByteArray(R"({"latitude":0,"longitude":0})") << false << 0.0
                                << 0.0;
        // The zero rule applies after the strings are turned into numbers, and -0 equals 0, so
        // this pair is refused too.
        QTest::newRow("both 0 as strings") << QByteArray(R"({"latitude":"0.0","longitude":"-0"})")
                                           << false << 0.0 << 0.0;
        QTest::newRow("one 0") << QByteArray(R"({"latitude":0,"longitude":-0.5})") << true << 0.0
                               << -0.5;
        QTest::newRow("latitude out of range")
            << QByteArray(R"({"latitude":91,"longitude":10})") << false << 0.0 << 0.0;
        QTest::newRow("longitude out of range")
            << QByteArray(R"({"latitude":"10","longitude":"-181"})") << false << 0.0 << 0.0;
        QTest::newRow("infinite string") << QByteArray(R"({"latitude":"inf","longitude":"10"})")
                                         << false << 0.0 << 0.0;
        // Every ordered comparison with NaN is false, so a check that only asks whether a value
        // lies outside the limits would let it through.
        QTest::newRow("nan string") << QByteArray(R"({"latitude":"10","longitude":"nan"})")
                                    << false << 0.0 << 0.0;
        // The object has to be the top level; an array around it is not unwrapped.
        QTest::newRow("array") << QByteArray(R"([{"latitude":1,"longitude":2}])") << false << 0.0
                               << 0.0;
        QTest::newRow("not JSON") << QByteArray("<html>Not found</html>") << false << 0.0 << 0.0;
        QTest::newRow("empty") << QByteArray() << false << 0.0 << 0.0;
    }

    // A refused reply gives an empty optional, which callers must test before reading the
    // location.
    void readReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        const std::optional<ReferenceLocation> location = ReferenceLookup::readReply(body);
        QCOMPARE(location.has_value(), accepted);
        if (accepted) {
            // Fetched inside the branch, as the location may only be dereferenced when it holds a
            // value.
            QFETCH(double, lat);
            QFETCH(double, lon);
            QCOMPARE(location->lat, lat);
            QCOMPARE(location->lon, lon);
        }
    }

    // Calls the range check directly with both infinities and NaN, then with two limits, 90 and
    // -180, which are still usable.
    void isUsableRejectsNonFinite()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!ReferenceLookup::isUsable(nan, 1));
        QVERIFY(!ReferenceLookup::isUsable(1, inf));
        QVERIFY(!ReferenceLookup::isUsable(-inf, 1));
        QVERIFY(ReferenceLookup::isUsable(90, -180));
    }

    // An empty encoded column means that no valid address may come out of that reference.
    void lookupUrl_data()
    {
        QTest::addColumn<bool>("summit");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("encoded");

        QTest::newRow("park") << false << QStringLiteral("US-0001")
                              << QByteArray("https://api.pota.app/park/US-0001");
        // A summit reference has two path segments, so its slash has to stay a separator. For a
        // park the slash is part of one segment and becomes %2F, as in the next row.
        QTest::newRow("summit keeps its slash")
            << true << QStringLiteral("W7A/AE-001")
            << QByteArray("https://api-db2.sota.org.uk/api/summits/W7A/AE-001");
        QTest::newRow("park slash encoded") << false << QStringLiteral("US/0001")
                                            << QByteArray("https://api.pota.app/park/US%2F0001");
        // Left as they are, ? and # would end the path and start a query and a fragment, and
        // another park would be looked up.
        QTest::newRow("query and fragment encoded")
            << false << QStringLiteral("US-0001?x=1#y")
            << QByteArray("https://api.pota.app/park/US-0001%3Fx%3D1%23y");
        // The percent sign itself is encoded, to %25, so the text %41 arrives as %2541 and cannot
        // be decoded to the letter A.
        QTest::newRow("percent and space encoded")
            << true << QStringLiteral("W7A/AE 0%41")
            << QByteArray("https://api-db2.sota.org.uk/api/summits/W7A/AE%200%2541");
        // The carriage return and line feed must not reach a request as raw bytes. The two dots
        // may stay, because with the backslash encoded they are not a path segment of their own.
        QTest::newRow("backslash and line feed encoded")
            << false << QStringLiteral("US\\..\r\nHost: x")
            << QByteArray("https://api.pota.app/park/US%5C..%0D%0AHost%3A%20x");
        QTest::newRow("non-ASCII as UTF-8") << false << QStringLiteral("ÅL-1")
                                            << QByteArray("https://api.pota.app/park/%C3%85L-1");
        QTest::newRow("dots inside a name stay") << true << QStringLiteral("W7A/AE..1")
                                                 << QByteArray("https://api-db2.sota.org.uk/api/summits/W7A/AE..1");
        // Resolving the dot segments would turn /api/summits/W7A/../../spots into /api/spots, a
        // different service path, so the reference is refused rather than encoded.
        QTest::newRow("summit climbing up") << true << QStringLiteral("W7A/../../spots")
                                            << QByteArray();
        QTest::newRow("summit dot segment") << true << QStringLiteral("./W7A") << QByteArray();
        // Encoding is no help here: dots are unreserved characters in an address, and a segment of
        // two dots means the parent folder.
        QTest::newRow("park dot dot") << false << QStringLiteral("..") << QByteArray();
        // Without a reference only the bare service path would be left, so no address is given.
        QTest::newRow("empty") << true << QString() << QByteArray();
    }

    // For refused references only the invalid QUrl is checked; accepted ones are compared in
    // encoded form.
    void lookupUrl()
    {
        QFETCH(bool, summit);
        QFETCH(QString, reference);
        QFETCH(QByteArray, encoded);
        const QUrl url = ReferenceLookup::url(
            summit ? ReferenceLookup::Service::SotaSummit : ReferenceLookup::Service::PotaPark,
            reference);
        if (encoded.isEmpty()) {
            QVERIFY(!url.isValid());
            return;
        }
        QVERIFY(url.isValid());
        // toEncoded() gives the percent-encoded bytes, while QUrl's display form may decode some
        // of them and hide a difference.
        QCOMPARE(url.toEncoded(), encoded);
        // Even for the reference holding ? and #, everything must have stayed in the path.
        QVERIFY(url.query().isEmpty());
        QVERIFY(url.fragment().isEmpty());
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include below
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCoordinateCache)
#include "tst_coordinatecache.moc"
