/*
 * Checks how SotaSpotFetcher reads SOTA rows in two shapes, a current and an older one, which name
 * the summit and its position with different members. The fixture holds one row of each. The
 * tables then mix members of both through parseRow() to pin down which one wins, when the other
 * takes over and when neither is used. Unusable values leave a field empty, zero or invalid
 * without losing the spot.
 */
#include "sources/SotaSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

namespace {

// Takes raw JSON members without a leading comma, for example "summitCode": "LD-001", and puts
// them behind a fixed callsign in an array of one row.
QList<StationSpot> parseRow(const QByteArray &members)
{
    QByteArray body = R"([{"activatorCallsign": "M0XYZ/P")";
    if (!members.isEmpty())
        body += ", " + members;
    body += "}]";
    const ParseResult result = parseWith<SotaSpotFetcher>(body);
    // A spurious error fails the case that parsed the row, not just a line in the log.
    if (!result.errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("unexpected parser error: ") + result.errors.join(u'|')),
                     __FILE__, __LINE__);
    // The list is returned even after a recorded failure; callers check its size before they use
    // at(0).
    return result.spots;
}

} // namespace

class TestSotaFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsBothShapes();
    void frequency_data();
    void frequency();
    void reference_data();
    void reference();
    void summitName_data();
    void summitName();
    void position_data();
    void position();
    void timeStamp_data();
    void timeStamp();
};

void TestSotaFeed::initTestCase()
{
    // Times without a zone must be read as UTC, and a mistake there would stay hidden on a machine
    // whose local time is UTC.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestSotaFeed::readsBothShapes()
{
    const ParseResult result = parseWith<SotaSpotFetcher>(readFeedFixture("sota_spots.json"));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 2);

    // The current shape: bare summit code, summitName, latitude/longitude, MHz number.
    const StationSpot &current = result.spots.at(0);
    QCOMPARE(current.source, int(SpotSource::SOTA));
    QCOMPARE(current.callsign, QStringLiteral("M0XYZ/P"));
    // Same form as in the older row, although this one arrives as a bare code: the association is
    // put in front with a slash.
    QCOMPARE(current.reference, QStringLiteral("G/LD-001"));
    QCOMPARE(current.referenceName, QStringLiteral("Scafell Pike"));
    QCOMPARE(current.freqKhz, 7032.0);
    QCOMPARE(current.mode, QStringLiteral("CW"));
    QCOMPARE(current.spotter, QStringLiteral("G4ABC"));
    QCOMPARE(current.comments, QStringLiteral("QRV 20 min"));
    QVERIFY(current.hasPosition);
    QCOMPARE(current.lat, 54.4542);
    QCOMPARE(current.lon, -3.2116);
    QCOMPARE(current.spotTime, QDateTime(QDate(2025, 5, 1), QTime(12, 34, 56, 123), Qt::UTC));
    // A SOTA spot has coordinates but no locator, and none is worked out from them.
    QCOMPARE(current.grid, QString());
    QCOMPARE(current.location, QString());

    // The older shape: full summit code, summitDetails, highlat/highlon, MHz text.
    const StationSpot &older = result.spots.at(1);
    QCOMPARE(older.callsign, QStringLiteral("HB9ABC/P"));
    QCOMPARE(older.reference, QStringLiteral("HB/BE-151"));
    QCOMPARE(older.referenceName, QStringLiteral("Niesen, 2362m, 10 Points"));
    QCOMPARE(older.freqKhz, 14285.0);
    QCOMPARE(older.mode, QStringLiteral("SSB"));
    QCOMPARE(older.spotter, QStringLiteral("HB9XYZ"));
    QCOMPARE(older.comments, QString());
    QVERIFY(older.hasPosition);
    QCOMPARE(older.lat, 46.6456);
    QCOMPARE(older.lon, 7.6513);
    QCOMPARE(older.spotTime, QDateTime(QDate(2025, 5, 1), QTime(12, 30), Qt::UTC));
}

void TestSotaFeed::frequency_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("khz");

    QTest::newRow("MHz text") << QByteArray(R"("frequency": "14.062")") << 14062.0;
    QTest::newRow("kHz text") << QByteArray(R"("frequency": "14062")") << 14062.0;
    // Up to and including 1000 the value is MHz, so this becomes 1000000 kHz; 1000.5 in the next
    // row is taken as kHz and left alone.
    QTest::newRow("1000 is MHz") << QByteArray(R"("frequency": "1000")") << 1000000.0;
    QTest::newRow("just above 1000 is kHz") << QByteArray(R"("frequency": "1000.5")") << 1000.5;
    QTest::newRow("MHz number") << QByteArray(R"("frequency": 144.2)") << 144200.0;
    // Multiplying by 1000 can be off in the last bits. QCOMPARE allows doubles a tiny relative
    // difference, so such rounding does not fail the row.
    QTest::newRow("MHz number, HF") << QByteArray(R"("frequency": 7.015)") << 7015.0;
    QTest::newRow("kHz number") << QByteArray(R"("frequency": 14062)") << 14062.0;
    // The text must be a number as a whole; a leading 14.062 is not picked out of it.
    QTest::newRow("no number") << QByteArray(R"("frequency": "14.062 MHz")") << 0.0;
    QTest::newRow("nan text") << QByteArray(R"("frequency": "nan")") << 0.0;
    QTest::newRow("null") << QByteArray(R"("frequency": null)") << 0.0;
    QTest::newRow("array") << QByteArray(R"("frequency": [14.062])") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("negative") << QByteArray(R"("frequency": "-14.062")") << 0.0;
    // The value counts as MHz because it is below 1000, and scaling takes it to -1e309, beyond
    // what a double can hold.
    QTest::newRow("infinite once in kHz") << QByteArray(R"("frequency": -1e306)") << 0.0;
}

void TestSotaFeed::frequency()
{
    QFETCH(QByteArray, member);
    QFETCH(double, khz);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).freqKhz, khz);
}

void TestSotaFeed::reference_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("reference");

    // The association is already in the code and must not be added twice, as in "G/G/LD-001".
    QTest::newRow("full code") << QByteArray(R"("summitCode": "G/LD-001", "associationCode": "G")")
                               << "G/LD-001";
    QTest::newRow("bare code") << QByteArray(R"("summitCode": "LD-001", "associationCode": "G")")
                               << "G/LD-001";
    // Both parts are trimmed before they are joined; otherwise blanks would end up around the
    // slash.
    QTest::newRow("padded parts")
        << QByteArray(R"("summitCode": " LD-001 ", "associationCode": " G ")") << "G/LD-001";
    QTest::newRow("no association") << QByteArray(R"("summitCode": "LD-001")") << "LD-001";
    // An empty association counts as a missing one, so no lone slash is left in front of the code.
    QTest::newRow("empty association")
        << QByteArray(R"("summitCode": "LD-001", "associationCode": "")") << "LD-001";
    // An association alone names no summit, so the reference is empty and not "G/".
    QTest::newRow("no code") << QByteArray(R"("associationCode": "G")") << "";
}

void TestSotaFeed::reference()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, reference);
    const QList<StationSpot> spots = parseRow(members);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).reference, reference);
}

void TestSotaFeed::summitName_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("name");

    // When both names are present, summitDetails wins.
    QTest::newRow("details") << QByteArray(R"("summitDetails": "Niesen", "summitName": "N")")
                             << "Niesen";
    // Blank text counts as no details, so the choice has to be made after trimming.
    QTest::newRow("blank details")
        << QByteArray(R"("summitDetails": "  ", "summitName": "Scafell Pike")") << "Scafell Pike";
    QTest::newRow("details missing") << QByteArray(R"("summitName": "Scafell Pike")")
                                     << "Scafell Pike";
    // A value that is not text is treated like a missing one and lets summitName step in.
    QTest::newRow("details not text")
        << QByteArray(R"("summitDetails": 17, "summitName": "Scafell Pike")") << "Scafell Pike";
    QTest::newRow("neither") << QByteArray() << "";
}

void TestSotaFeed::summitName()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, name);
    const QList<StationSpot> spots = parseRow(members);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).referenceName, name);
}

void TestSotaFeed::position_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    QTest::newRow("high numbers") << QByteArray(R"("highlat": 46.5, "highlon": 7.25)") << true
                                  << 46.5 << 7.25;
    QTest::newRow("high wins over plain")
        << QByteArray(R"("highlat": 46.5, "highlon": 7.25, "latitude": 1.0, "longitude": 2.0)")
        << true << 46.5 << 7.25;
    // The choice between the two pairs is made once, on whether the high values are there. Being
    // present but text, they rule out the plain pair, so 1.0 and 2.0 must not appear.
    QTest::newRow("high as text, no fallback")
        << QByteArray(R"("highlat": "46.5", "highlon": 7.25, "latitude": 1.0, "longitude": 2.0)")
        << false << 0.0 << 0.0;
    QTest::newRow("plain numbers") << QByteArray(R"("latitude": 54.5, "longitude": -3.25)") << true
                                   << 54.5 << -3.25;
    // A JSON null counts as absent, unlike the text in the case above, so here the plain pair is
    // used.
    QTest::newRow("high null, plain numbers")
        << QByteArray(R"("highlat": null, "highlon": null, "latitude": 54.5, "longitude": -3.25)")
        << true << 54.5 << -3.25;
    // Half a pair is no position, and the latitude that was given is not kept.
    QTest::newRow("one high missing") << QByteArray(R"("highlat": 46.5)") << false << 0.0 << 0.0;
    QTest::newRow("plain as text") << QByteArray(R"("latitude": "54.5", "longitude": "-3.25")")
                                   << false << 0.0 << 0.0;
    QTest::newRow("none") << QByteArray() << false << 0.0 << 0.0;
    // Only a place on the globe is a position; its edges are.
    QTest::newRow("poles and date line") << QByteArray(R"("highlat": -90, "highlon": 180)") << true
                                         << -90.0 << 180.0;
    // The limits of 90 and 180 degrees are themselves allowed, as the row above shows; the
    // smallest step beyond them drops the whole position.
    QTest::newRow("latitude beyond the pole") << QByteArray(R"("highlat": 90.0001, "highlon": 7)")
                                              << false << 0.0 << 0.0;
    QTest::newRow("longitude beyond the date line")
        << QByteArray(R"("highlat": 46.5, "highlon": -180.5)") << false << 0.0 << 0.0;
    QTest::newRow("999") << QByteArray(R"("highlat": 999, "highlon": 999)") << false << 0.0 << 0.0;
    // A finite number, so a check for infinity alone would let it through; the range check also
    // has to cover the plain pair.
    QTest::newRow("-1e308") << QByteArray(R"("latitude": -1e308, "longitude": 7)") << false << 0.0 << 0.0;
}

void TestSotaFeed::position()
{
    QFETCH(QByteArray, members);
    QFETCH(bool, hasPosition);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const QList<StationSpot> spots = parseRow(members);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).hasPosition, hasPosition);
    // Both must be 0.0 when there is no position, even if one of them was fine by itself, like the
    // longitude 7 beside latitude 90.0001.
    QCOMPARE(spots.at(0).lat, lat);
    QCOMPARE(spots.at(0).lon, lon);
}

void TestSotaFeed::timeStamp_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime noon(QDate(2025, 5, 1), QTime(12, 34, 56), Qt::UTC);
    QTest::newRow("no zone is UTC") << QByteArray(R"("timeStamp": "2025-05-01T12:34:56")") << noon;
    QTest::newRow("Z") << QByteArray(R"("timeStamp": "2025-05-01T12:34:56Z")") << noon;
    // Ahead of UTC by two hours, so 14:34:56 is the same instant as noon.
    QTest::newRow("offset") << QByteArray(R"("timeStamp": "2025-05-01T14:34:56+02:00")") << noon;
    // A clock time without a date is not completed with today's date.
    QTest::newRow("garbage") << QByteArray(R"("timeStamp": "12:34")") << QDateTime();
}

void TestSotaFeed::timeStamp()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, expected);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).spotTime.isValid(), expected.isValid());
    // An invalid QDateTime has no instant to compare, and its default spec is local time, not UTC.
    if (expected.isValid()) {
        QCOMPARE(spots.at(0).spotTime, expected);
        QCOMPARE(spots.at(0).spotTime.timeSpec(), Qt::UTC);
    }
}

QTEST_GUILESS_MAIN(TestSotaFeed)
#include "tst_sotafeed.moc"
