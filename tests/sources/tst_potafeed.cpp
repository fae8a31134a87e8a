/*
 * Runs POTA feed bodies through PotaSpotFetcher and compares the resulting StationSpot values
 * field by field. A stored fixture covers whole rows, and parseRow() covers single members: the
 * frequency, the spot time and the grid locator with the position worked out from it. A member
 * that is missing, malformed or of the wrong JSON type leaves its field empty, zero or invalid,
 * but the row still yields one spot without an error.
 */
#include "sources/PotaSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

namespace {

// One POTA row with a callsign and the given extra members.
QList<StationSpot> parseRow(const QByteArray &members)
{
    // The callsign stays fixed so that the extra members are the only difference between the
    // cases.
    QByteArray body = R"([{"activator": "K1ABC")";
    if (!members.isEmpty())
        body += ", " + members;
    body += "}]";
    const ParseResult result = parseWith<PotaSpotFetcher>(body);
    // A spurious error fails the case that parsed the row, not just a line in the log.
    if (!result.errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("unexpected parser error: ") + result.errors.join(u'|')),
                     __FILE__, __LINE__);
    return result.spots;
}

// Fixes the date to 1 May 2025, the day used in the fixture checks and the time table, so that the
// cases name only the clock time.
QDateTime utc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2025, 5, 1), QTime(h, m, s, ms), Qt::UTC);
}

} // namespace

class TestPotaFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFixture();
    void frequency_data();
    void frequency();
    void spotTime_data();
    void spotTime();
    void grid_data();
    void grid();
};

void TestPotaFeed::initTestCase()
{
    // A zone-less time must not be read as local time; that only shows off UTC.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestPotaFeed::readsFixture()
{
    const ParseResult result = parseWith<PotaSpotFetcher>(readFeedFixture("pota_spots.json"));
    QVERIFY(result.errors.isEmpty());
    // QCOMPARE leaves the test on a mismatch, which keeps at(0) and at(1) below within the list.
    QCOMPARE(result.spots.size(), 2);

    const StationSpot &first = result.spots.at(0);
    QCOMPARE(first.source, int(SpotSource::POTA));
    QCOMPARE(first.callsign, QStringLiteral("K1ABC"));
    QCOMPARE(first.reference, QStringLiteral("US-0001"));
    QCOMPARE(first.referenceName, QStringLiteral("Acadia National Park"));
    QCOMPARE(first.freqKhz, 14062.0);
    QCOMPARE(first.mode, QStringLiteral("CW"));
    QCOMPARE(first.spotTime, utc(12, 34, 56));
    QCOMPARE(first.spotTime.timeSpec(), Qt::UTC);
    QCOMPARE(first.spotter, QStringLiteral("W2XYZ"));
    QCOMPARE(first.comments, QStringLiteral("QRV now"));
    QCOMPARE(first.location, QStringLiteral("US-ME"));
    QCOMPARE(first.grid, QStringLiteral("FN54vh"));
    QVERIFY(first.hasPosition);
    // FN54 spans longitude -70 .. -68; vh is sub-square 21 east, 7 north, taken at its centre.
    QCOMPARE(first.lon, -70.0 + 21.0 / 12.0 + 1.0 / 24.0);
    // A sub-square is 1/24 degree high and 1/12 wide, so its centre lies 1/48 north and 1/24 east
    // of its corner. Here that gives latitude 44.3125 and longitude about -68.2083.
    QCOMPARE(first.lat, 44.0 + 7.0 / 24.0 + 1.0 / 48.0);
    QCOMPARE(first.status, int(SpotStatus::Unknown));
    QCOMPARE(first.groupId, 0);

    const StationSpot &second = result.spots.at(1);
    QCOMPARE(second.callsign, QStringLiteral("VE3DEF/P"));
    QCOMPARE(second.freqKhz, 0.0);
    QCOMPARE(second.mode, QString());
    QCOMPARE(second.grid, QStringLiteral("FN"));
    // Two letters name only a field, too coarse for a position. The text is kept, but latitude and
    // longitude stay 0.0, which is also a real place, so hasPosition is what tells the two apart.
    QVERIFY(!second.hasPosition);
    QCOMPARE(second.lat, 0.0);
    QCOMPARE(second.lon, 0.0);
    QCOMPARE(second.spotTime, utc(13, 0, 0));
}

void TestPotaFeed::frequency_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("khz");

    QTest::newRow("text with fraction") << QByteArray(R"("frequency": "7074.0")") << 7074.0;
    // A comma is neither a thousands separator nor a decimal point here; the whole text is
    // refused.
    QTest::newRow("text with comma") << QByteArray(R"("frequency": "7,074")") << 0.0;
    QTest::newRow("padded text") << QByteArray(R"("frequency": " 14062.5 ")") << 14062.5;
    // POTA values are taken as kHz whatever their size. The GMA and SOTA tables expect small
    // values to be scaled from MHz, so the conversion cannot simply be shared.
    QTest::newRow("small text stays kHz") << QByteArray(R"("frequency": "7.074")") << 7.074;
    QTest::newRow("no number") << QByteArray(R"("frequency": "seven")") << 0.0;
    QTest::newRow("empty text") << QByteArray(R"("frequency": "")") << 0.0;
    // NaN survives text conversion, and as its comparisons with numbers are false, a test such as
    // "not above zero" has to be worded with care to catch it.
    QTest::newRow("nan text") << QByteArray(R"("frequency": "nan")") << 0.0;
    QTest::newRow("inf text") << QByteArray(R"("frequency": "inf")") << 0.0;
    QTest::newRow("json number") << QByteArray(R"("frequency": 14062.5)") << 14062.5;
    QTest::newRow("small json number stays kHz") << QByteArray(R"("frequency": 7.074)") << 7.074;
    // JSON types other than text and number give 0.0, the same as a missing member, and are not
    // reported as errors.
    QTest::newRow("null") << QByteArray(R"("frequency": null)") << 0.0;
    QTest::newRow("boolean") << QByteArray(R"("frequency": true)") << 0.0;
    QTest::newRow("object") << QByteArray(R"("frequency": {"khz": 7074})") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("negative text") << QByteArray(R"("frequency": "-7074")") << 0.0;
    QTest::newRow("negative number") << QByteArray(R"("frequency": -14062.5)") << 0.0;
}

void TestPotaFeed::frequency()
{
    QFETCH(QByteArray, member);
    QFETCH(double, khz);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).freqKhz, khz);
}

void TestPotaFeed::spotTime_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QDateTime>("expected");

    // The one instant, 12:34:56 UTC, that several spellings below must all arrive at.
    const QDateTime noon = utc(12, 34, 56);
    QTest::newRow("no zone is UTC") << QByteArray(R"("spotTime": "2025-05-01T12:34:56")") << noon;
    QTest::newRow("Z") << QByteArray(R"("spotTime": "2025-05-01T12:34:56Z")") << noon;
    QTest::newRow("lower-case z") << QByteArray(R"("spotTime": "2025-05-01T12:34:56z")") << noon;
    // An offset is taken off to reach UTC: 12:34:56 at +02:00 is 10:34:56, and at -05:00 in the
    // next row it is 17:34:56.
    QTest::newRow("plus offset") << QByteArray(R"("spotTime": "2025-05-01T12:34:56+02:00")")
                                 << utc(10, 34, 56);
    QTest::newRow("minus offset") << QByteArray(R"("spotTime": "2025-05-01T12:34:56-05:00")")
                                  << utc(17, 34, 56);
    QTest::newRow("milliseconds, padded") << QByteArray(R"("spotTime": " 2025-05-01T12:34:56.250 ")")
                                          << utc(12, 34, 56, 250);
    // QTime counts in milliseconds, so .123456 ends as 123.
    QTest::newRow("microseconds") << QByteArray(R"("spotTime": "2025-05-01T12:34:56.123456")")
                                  << utc(12, 34, 56, 123);
    QTest::newRow("space separator") << QByteArray(R"("spotTime": "2025-05-01 12:34:56")") << noon;
    QTest::newRow("empty") << QByteArray(R"("spotTime": "  ")") << QDateTime();
    QTest::newRow("not a time") << QByteArray(R"("spotTime": "yesterday")") << QDateTime();
    // Only text is read as a time; a JSON number is not interpreted.
    QTest::newRow("number") << QByteArray(R"("spotTime": 1746102896)") << QDateTime();
    QTest::newRow("missing") << QByteArray() << QDateTime();
}

void TestPotaFeed::spotTime()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, expected);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    const QDateTime time = spots.at(0).spotTime;
    // Validity is compared first, so that a row expecting no time fails when one is made up.
    QCOMPARE(time.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(time, expected);
        QCOMPARE(time.timeSpec(), Qt::UTC);
    }
}

void TestPotaFeed::grid_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    // FN31: longitude -74 .. -72, latitude 41 .. 42; p = 15, r = 17.
    const double subLon = -74.0 + 15 * 0.08333333333333333 + 0.041666666666666664;
    // The first product counts sub-squares from the corner and the last term moves to the centre:
    // 41 + 0.70833 + 0.02083 is about 41.7292, and the longitude comes to about -72.7083.
    const double subLat = 41.0 + 17 * 0.041666666666666664 + 0.020833333333333332;
    QTest::newRow("sub-square") << QByteArray(R"("grid6": "FN31pr")") << "FN31pr" << true << subLat
                                << subLon;
    // The blanks are cut off but the letter case is kept in the stored grid, while the position
    // ignores case.
    QTest::newRow("mixed case, padded") << QByteArray(R"("grid6": " fn31PR ")") << "fn31PR" << true
                                        << subLat << subLon;
    // Four characters give the centre of a square 2 degrees wide and 1 degree high: -74 + 1 and 41
    // + 0.5.
    QTest::newRow("square only") << QByteArray(R"("grid6": "FN31")") << "FN31" << true << 41.5
                                 << -73.0;
    // Sub-square letters end at X. A bad pair does not spoil the valid square before it, so the
    // position falls back to the centre of FN31.
    QTest::newRow("sub-square out of range") << QByteArray(R"("grid6": "FN31zz")") << "FN31zz"
                                             << true << 41.5 << -73.0;
    QTest::newRow("field only") << QByteArray(R"("grid6": "FN")") << "FN" << false << 0.0 << 0.0;
    // Field letters end at R, so nothing valid is left to fall back on; the text is stored all the
    // same.
    QTest::newRow("field beyond R") << QByteArray(R"("grid6": "ZZ99")") << "ZZ99" << false << 0.0
                                    << 0.0;
    QTest::newRow("letters for digits") << QByteArray(R"("grid6": "FNAB")") << "FNAB" << false
                                        << 0.0 << 0.0;
    // A number is not turned into the text "1234", although that would fit no locator either.
    QTest::newRow("number") << QByteArray(R"("grid6": 1234)") << "" << false << 0.0 << 0.0;
    QTest::newRow("missing") << QByteArray() << "" << false << 0.0 << 0.0;
}

void TestPotaFeed::grid()
{
    QFETCH(QByteArray, member);
    QFETCH(QString, grid);
    QFETCH(bool, hasPosition);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).grid, grid);
    QCOMPARE(spots.at(0).hasPosition, hasPosition);
    // Checked for rows without a position too: both values must stay at 0.0 then, not hold a
    // half-finished result.
    QCOMPARE(spots.at(0).lat, lat);
    QCOMPARE(spots.at(0).lon, lon);
}

QTEST_GUILESS_MAIN(TestPotaFeed)
#include "tst_potafeed.moc"
