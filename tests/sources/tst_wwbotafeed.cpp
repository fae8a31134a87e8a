/*
 * Runs WWBOTA spot JSON through WwbotaSpotFetcher and compares the resulting StationSpot values.
 * One test reads a stored feed and checks whole spots, including an object with two references
 * that becomes two spots. The table tests instead pass small JSON fragments to parseObject(),
 * which wraps them in an otherwise fixed object, so that only the member under test varies. They
 * cover how comment, frequency and time are converted, and that a bad or missing value leaves the
 * spot in place with that field empty, zero or invalid.
 */
#include "sources/WwbotaSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

namespace {

// One WWBOTA object with a call, one bunker and the given extra members.
QList<StationSpot> parseObject(const QByteArray &members)
{
    // The object is left open here and closed after the extra members. These must be raw "key":
    // value text without a leading comma; an empty argument adds no comma, which keeps the JSON
    // valid.
    QByteArray body = R"([{"call": "G0ABC", "references": [{"reference": "B/G-0001"}])";
    if (!members.isEmpty())
        body += ", " + members;
    body += "}]";
    const ParseResult result = parseWith<WwbotaSpotFetcher>(body);
    // A spurious error fails the case that parsed the row, not just a line in the log.
    if (!result.errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("unexpected parser error: ") + result.errors.join(u'|')),
                     __FILE__, __LINE__);
    // Reached after a parser error too: qFail() marks the running test as failed but does not
    // leave this function.
    return result.spots;
}

} // namespace

class TestWwbotaFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFixture();
    void comment_data();
    void comment();
    void frequency_data();
    void frequency();
    void time_data();
    void time();
};

void TestWwbotaFeed::initTestCase()
{
    // In a zone equal to UTC, the row for times without a zone could not tell UTC from local
    // reading. At +02:00, a local reading of 12:34:56 would give 10:34:56 UTC and be noticed. The
    // run therefore needs a time zone with an offset; otherwise this fails and no test is run.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestWwbotaFeed::readsFixture()
{
    const ParseResult result = parseWith<WwbotaSpotFetcher>(readFeedFixture("wwbota_spots.json"));
    QVERIFY(result.errors.isEmpty());
    // Two bunkers of the first object, then the last object's one.
    QCOMPARE(result.spots.size(), 3);

    const StationSpot &a = result.spots.at(0);
    const StationSpot &b = result.spots.at(1);
    QCOMPARE(a.source, int(SpotSource::WWBOTA));
    QCOMPARE(a.callsign, QStringLiteral("G0ABC"));
    QCOMPARE(a.reference, QStringLiteral("B/G-0001"));
    QCOMPARE(a.referenceName, QStringLiteral("Pillbox A"));
    // The feed gives MHz, the spot holds kHz.
    QCOMPARE(a.freqKhz, 7.151 * 1000.0);
    QCOMPARE(a.mode, QStringLiteral("SSB"));
    QCOMPARE(a.spotter, QStringLiteral("M0XYZ"));
    QCOMPARE(a.comments, QStringLiteral("CQ bunkers"));
    QCOMPARE(a.spotTime, QDateTime(QDate(2025, 5, 1), QTime(12, 34, 56, 123), Qt::UTC));
    // Checked separately because QDateTime's == compares moments: an equal time kept in another
    // zone would pass the line above.
    QCOMPARE(a.spotTime.timeSpec(), Qt::UTC);
    QVERIFY(!a.hasPosition);

    // The two bunkers of one object differ only in reference and name.
    QCOMPARE(b.reference, QStringLiteral("B/G-0002"));
    QCOMPARE(b.referenceName, QStringLiteral("Pillbox B"));
    QCOMPARE(b.callsign, a.callsign);
    QCOMPARE(b.freqKhz, a.freqKhz);
    QCOMPARE(b.mode, a.mode);
    QCOMPARE(b.spotter, a.spotter);
    QCOMPARE(b.comments, a.comments);
    QCOMPARE(b.spotTime, a.spotTime);

    const StationSpot &c = result.spots.at(2);
    QCOMPARE(c.callsign, QStringLiteral("ON7JKL"));
    QCOMPARE(c.reference, QStringLiteral("B/ON-0100"));
    QCOMPARE(c.mode, QStringLiteral("LSB"));
    QCOMPARE(c.comments, QStringLiteral("QRT thanks all"));
    QCOMPARE(c.freqKhz, 3700.0);
    QCOMPARE(c.spotTime, QDateTime(QDate(2025, 5, 1), QTime(12, 50), Qt::UTC));
}

void TestWwbotaFeed::comment_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("comments");

    QTest::newRow("live") << QByteArray(R"("type": "Live", "comment": "cq")") << "cq";
    // The type is matched regardless of case, and the prefix is upper case either way.
    QTest::newRow("qrt with comment") << QByteArray(R"("type": "qrt", "comment": "bye")")
                                      << "QRT bye";
    // The blank comment is trimmed away, so no space trails the prefix.
    QTest::newRow("QRT, empty comment") << QByteArray(R"("type": "QRT", "comment": " ")") << "QRT";
    QTest::newRow("QRT, no comment") << QByteArray(R"("type": " QRT ")") << "QRT";
    // A type that is no string is ignored without an error, and the comment stays as it is.
    QTest::newRow("type not text") << QByteArray(R"("type": 1, "comment": "x")") << "x";
}

void TestWwbotaFeed::comment()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, comments);
    const QList<StationSpot> spots = parseObject(members);
    // Also guards at(0) below, since a failed QCOMPARE returns.
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).comments, comments);
}

void TestWwbotaFeed::frequency_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("khz");

    QTest::newRow("MHz") << QByteArray(R"("freq": 14.31)") << 14.31 * 1000.0;
    QTest::newRow("whole MHz") << QByteArray(R"("freq": 7)") << 7000.0;
    // Numbers in quotes are not converted. Zero stands for an unknown frequency, and the spot
    // itself is kept.
    QTest::newRow("text") << QByteArray(R"("freq": "14.31")") << 0.0;
    QTest::newRow("null") << QByteArray(R"("freq": null)") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("negative") << QByteArray(R"("freq": -14.31)") << 0.0;
    // 1e306 is still a finite double, but times 1000 it passes the maximum of about 1.8e308. A
    // check for finite values made only before the conversion would let infinity through.
    QTest::newRow("infinite once in kHz") << QByteArray(R"("freq": 1e306)") << 0.0;
}

void TestWwbotaFeed::frequency()
{
    QFETCH(QByteArray, member);
    QFETCH(double, khz);
    const QList<StationSpot> spots = parseObject(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).freqKhz, khz);
}

void TestWwbotaFeed::time_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime at(QDate(2025, 5, 1), QTime(12, 34, 56), Qt::UTC);
    QTest::newRow("no zone is UTC, not local")
        << QByteArray(R"("time": "2025-05-01T12:34:56")") << at;
    // 999 microseconds are 0.999 ms and must round to 1 ms; cutting off the digits would give 0.
    QTest::newRow("microseconds, no zone")
        << QByteArray(R"("time": "2025-05-01T12:34:56.000999")") << at.addMSecs(1);
    QTest::newRow("UTC offset") << QByteArray(R"("time": "2025-05-01T12:34:56+00:00")") << at;
    // 08:34:56 at four hours behind UTC is 12:34:56 UTC, the same moment as the other rows.
    QTest::newRow("other offset") << QByteArray(R"("time": "2025-05-01T08:34:56-04:00")") << at;
    QTest::newRow("Z") << QByteArray(R"("time": "2025-05-01T12:34:56Z")") << at;
    // An unreadable time gives an invalid QDateTime, yet the spot is still delivered and no error
    // is reported.
    QTest::newRow("garbage") << QByteArray(R"("time": "soon")") << QDateTime();
    QTest::newRow("missing") << QByteArray() << QDateTime();
}

void TestWwbotaFeed::time()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, expected);
    const QList<StationSpot> spots = parseObject(member);
    QCOMPARE(spots.size(), 1);
    // Validity is compared first, as the moment and the time spec are only worth checking for rows
    // that expect a real time.
    QCOMPARE(spots.at(0).spotTime.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(spots.at(0).spotTime, expected);
        QCOMPARE(spots.at(0).spotTime.timeSpec(), Qt::UTC);
    }
}

QTEST_GUILESS_MAIN(TestWwbotaFeed)
#include "tst_wwbotafeed.moc"
