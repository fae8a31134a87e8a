/*
 * Checks how WwffSpotFetcher turns a feed body into spots, first on a stored fixture with two
 * rows, then field by field on small bodies built in memory. The frequency and time tests are
 * table-driven: a _data slot lists JSON members with the expected value, and its partner runs them
 * through parseRow, which also fails the case when the parser reports an error. No request is
 * sent, since the parser is called directly.
 */
#include "sources/WwffSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

namespace {

// Wraps the members in a one-row array with a fixed activator, so "frequency_khz": 7.1 becomes
// [{"activator": "DL1ABC", "frequency_khz": 7.1}]. Empty members add no comma, which keeps the
// JSON valid for the "missing" cases. qFail only records the failure and the spots are still
// returned, so callers check the size before they index.
QList<StationSpot> parseRow(const QByteArray &members)
{
    QByteArray body = R"([{"activator": "DL1ABC")";
    if (!members.isEmpty())
        body += ", " + members;
    body += "}]";
    const ParseResult result = parseWith<WwffSpotFetcher>(body);
    // A spurious error fails the case that parsed the row, not just a line in the log.
    if (!result.errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("unexpected parser error: ") + result.errors.join(u'|')),
                     __FILE__, __LINE__);
    return result.spots;
}

} // namespace

class TestWwffFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFixture();
    void frequency_data();
    void frequency();
    void spotTime_data();
    void spotTime();
};

void TestWwffFeed::initTestCase()
{
    // With a local offset of zero, a time wrongly read as local would equal the UTC one and pass
    // unseen, so the run needs a time zone away from UTC.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestWwffFeed::readsFixture()
{
    const ParseResult result = parseWith<WwffSpotFetcher>(readFeedFixture("wwff_spots.json"));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 2);

    const StationSpot &first = result.spots.at(0);
    QCOMPARE(first.source, int(SpotSource::WWFF));
    QCOMPARE(first.callsign, QStringLiteral("DL1ABC"));
    QCOMPARE(first.reference, QStringLiteral("DLFF-0001"));
    QCOMPARE(first.referenceName, QStringLiteral("Nationalpark Wattenmeer"));
    QCOMPARE(first.freqKhz, 7144.5);
    QCOMPARE(first.mode, QStringLiteral("SSB"));
    QCOMPARE(first.spotter, QStringLiteral("DL2XYZ"));
    QCOMPARE(first.comments, QStringLiteral("tnx"));
    QCOMPARE(first.spotTime, QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC));
    // QDateTime compares moments, so the comparison above would also pass for a local time; the
    // spec is checked apart.
    QCOMPARE(first.spotTime.timeSpec(), Qt::UTC);
    QVERIFY(!first.hasPosition);

    const StationSpot &second = result.spots.at(1);
    QCOMPARE(second.callsign, QStringLiteral("ON4AAA"));
    QCOMPARE(second.freqKhz, 0.0); // a text, not a number
    QVERIFY(!second.spotTime.isValid());
}

void TestWwffFeed::frequency_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("khz");

    QTest::newRow("number") << QByteArray(R"("frequency_khz": 14244)") << 14244.0;
    QTest::newRow("fraction") << QByteArray(R"("frequency_khz": 7144.5)") << 7144.5;
    // The size of the number does not decide its unit: 7.1 is not taken as MHz and scaled to 7100.
    QTest::newRow("small number stays kHz") << QByteArray(R"("frequency_khz": 7.1)") << 7.1;
    QTest::newRow("text") << QByteArray(R"("frequency_khz": "14244")") << 0.0;
    QTest::newRow("null") << QByteArray(R"("frequency_khz": null)") << 0.0;
    QTest::newRow("negative") << QByteArray(R"("frequency_khz": -14244)") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
}

void TestWwffFeed::frequency()
{
    QFETCH(QByteArray, member);
    QFETCH(double, khz);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).freqKhz, khz);
}

void TestWwffFeed::spotTime_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime spot(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC);
    QTest::newRow("whole seconds") << QByteArray(R"("spot_time": 1714566896)") << spot;
    // Cut, not rounded: .999 must not give 12:34:57.
    QTest::newRow("fraction cut") << QByteArray(R"("spot_time": 1714566896.999)") << spot;
    QTest::newRow("first second") << QByteArray(R"("spot_time": 1)")
                                  << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC);
    QTest::newRow("last second") << QByteArray(R"("spot_time": 253402300799)")
                                 << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("zero") << QByteArray(R"("spot_time": 0)") << QDateTime();
    // Cut to 0, which counts as no time, like the zero row.
    QTest::newRow("below one second") << QByteArray(R"("spot_time": 0.9)") << QDateTime();
    QTest::newRow("negative") << QByteArray(R"("spot_time": -60)") << QDateTime();
    QTest::newRow("past year 9999") << QByteArray(R"("spot_time": 253402300800)") << QDateTime();
    QTest::newRow("huge") << QByteArray(R"("spot_time": 1e300)") << QDateTime();
    QTest::newRow("text") << QByteArray(R"("spot_time": "1714566896")") << QDateTime();
    QTest::newRow("missing") << QByteArray() << QDateTime();
}

void TestWwffFeed::spotTime()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, expected);
    const QList<StationSpot> spots = parseRow(member);
    QCOMPARE(spots.size(), 1);
    // Validity comes first: a bad time must leave the spot in the list, only without a time.
    QCOMPARE(spots.at(0).spotTime.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(spots.at(0).spotTime, expected);
        QCOMPARE(spots.at(0).spotTime.timeSpec(), Qt::UTC);
    }
}

QTEST_GUILESS_MAIN(TestWwffFeed)
#include "tst_wwfffeed.moc"
