/*
 * Feeds hand-written JSON bodies to GmaSpotFetcher and checks the StationSpot values that come
 * back. One case reads a stored fixture of two spots; the table-driven ones build a single record
 * through parseRecord(), so that one odd member is tested at a time. Bad frequencies end as 0.0
 * and bad dates as an invalid QDateTime, while the spot itself is still delivered and no parser
 * error is raised.
 */
#include "sources/GmaSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

namespace {

// The text is pasted in as raw JSON members without a leading comma: "QRG": "7032" gives {"RCD":
// [{"ACTIVATOR": "DL1ABC", "QRG": "7032"}]}.
QList<StationSpot> parseRecord(const QByteArray &members)
{
    QByteArray body = R"({"RCD": [{"ACTIVATOR": "DL1ABC")";
    // With nothing to add the comma must go too, since JSON allows no trailing comma.
    if (!members.isEmpty())
        body += ", " + members;
    body += "}]}";
    const ParseResult result = parseWith<GmaSpotFetcher>(body);
    // A spurious error fails the case that parsed the row, not just a line in the log.
    if (!result.errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("unexpected parser error: ") + result.errors.join(u'|')),
                     __FILE__, __LINE__);
    // qFail only records the failure, so the spots are still returned and the caller's own checks
    // run on.
    return result.spots;
}

} // namespace

class TestGmaFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFixture();
    // Qt Test calls a _data slot once and then the slot of the same name for each row it added.
    void frequency_data();
    void frequency();
    void dateAndTime_data();
    void dateAndTime();
};

void TestGmaFeed::initTestCase()
{
    // On a machine at UTC a time wrongly read as local would look right, so the whole run fails
    // here instead.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
}

void TestGmaFeed::readsFixture()
{
    const ParseResult result = parseWith<GmaSpotFetcher>(readFeedFixture("gma_spots.json"));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 2);

    const StationSpot &first = result.spots.at(0);
    QCOMPARE(first.source, int(SpotSource::GMA));
    QCOMPARE(first.callsign, QStringLiteral("DL1ABC/P"));
    QCOMPARE(first.reference, QStringLiteral("DM/BW-001"));
    QCOMPARE(first.referenceName, QStringLiteral("Feldberg"));
    QCOMPARE(first.freqKhz, 7032.0);
    QCOMPARE(first.mode, QStringLiteral("CW"));
    QCOMPARE(first.spotter, QStringLiteral("DL2XYZ"));
    QCOMPARE(first.comments, QStringLiteral("tnx"));
    QCOMPARE(first.spotTime, QDateTime(QDate(2025, 5, 1), QTime(9, 30), Qt::UTC));
    // QDateTime compares instants, so a local time for the same moment would pass the line above;
    // the spec needs its own check.
    QCOMPARE(first.spotTime.timeSpec(), Qt::UTC);
    QVERIFY(!first.hasPosition);

    const StationSpot &second = result.spots.at(1);
    QCOMPARE(second.callsign, QStringLiteral("OE5XYZ"));
    QCOMPARE(second.freqKhz, 14062.0);
    QVERIFY(!second.spotTime.isValid()); // a date with dashes
}

void TestGmaFeed::frequency_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("khz");

    QTest::newRow("kHz text") << QByteArray(R"("QRG": "7032")") << 7032.0;
    QTest::newRow("MHz text") << QByteArray(R"("QRG": "14.062")") << 14062.0;
    // The boundary belongs to MHz: 1000 is multiplied by 1000, while 7032 above it is already kHz.
    QTest::newRow("1000 is MHz") << QByteArray(R"("QRG": "1000")") << 1000000.0;
    QTest::newRow("MHz number") << QByteArray(R"("QRG": 144.3)") << 144300.0;
    QTest::newRow("kHz number") << QByteArray(R"("QRG": 7032)") << 7032.0;
    QTest::newRow("no number") << QByteArray(R"("QRG": "7.032.1")") << 0.0;
    // Qt's text-to-double conversion accepts "inf", so a successful conversion alone does not make
    // a frequency.
    QTest::newRow("inf text") << QByteArray(R"("QRG": "inf")") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("negative") << QByteArray(R"("QRG": "-7032")") << 0.0;
    // Being below 1000 it counts as MHz, and -1e306 times 1000 exceeds the range of a double.
    QTest::newRow("infinite once in kHz") << QByteArray(R"("QRG": "-1e306")") << 0.0;
}

void TestGmaFeed::frequency()
{
    QFETCH(QByteArray, member);
    QFETCH(double, khz);
    const QList<StationSpot> spots = parseRecord(member);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).freqKhz, khz);
}

void TestGmaFeed::dateAndTime_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QDateTime>("expected");

    const QDate day(2025, 5, 1);
    QTest::newRow("short time padded") << QByteArray(R"("DATE": "20250501", "TIME": "930")")
                                       << QDateTime(day, QTime(9, 30), Qt::UTC);
    QTest::newRow("full time") << QByteArray(R"("DATE": "20250501", "TIME": "2359")")
                               << QDateTime(day, QTime(23, 59), Qt::UTC);
    // Short times are filled with zeros on the left: "5" becomes "0005", which is 00:05.
    QTest::newRow("one digit") << QByteArray(R"("DATE": "20250501", "TIME": "5")")
                               << QDateTime(day, QTime(0, 5), Qt::UTC);
    QTest::newRow("padded texts") << QByteArray(R"("DATE": " 20250501 ", "TIME": " 0930 ")")
                                  << QDateTime(day, QTime(9, 30), Qt::UTC);
    QTest::newRow("date with dashes") << QByteArray(R"("DATE": "2025-05-01", "TIME": "0930")")
                                      << QDateTime();
    // An empty time must not be padded into "0000" and pass for midnight.
    QTest::newRow("empty time") << QByteArray(R"("DATE": "20250501", "TIME": "")") << QDateTime();
    QTest::newRow("time missing") << QByteArray(R"("DATE": "20250501")") << QDateTime();
    QTest::newRow("time as number") << QByteArray(R"("DATE": "20250501", "TIME": 930)")
                                    << QDateTime();
    QTest::newRow("time too long") << QByteArray(R"("DATE": "20250501", "TIME": "09300")")
                                   << QDateTime();
    QTest::newRow("hour 24") << QByteArray(R"("DATE": "20250501", "TIME": "2400")") << QDateTime();
    // Already four characters long, and "+9" would convert to 9, so the digits themselves have to
    // be checked.
    QTest::newRow("signed time") << QByteArray(R"("DATE": "20250501", "TIME": "+930")")
                                 << QDateTime();
    QTest::newRow("no such day") << QByteArray(R"("DATE": "20250231", "TIME": "0930")")
                                 << QDateTime();
    QTest::newRow("date missing") << QByteArray(R"("TIME": "0930")") << QDateTime();
}

void TestGmaFeed::dateAndTime()
{
    QFETCH(QByteArray, members);
    QFETCH(QDateTime, expected);
    const QList<StationSpot> spots = parseRecord(members);
    QCOMPARE(spots.size(), 1);
    QCOMPARE(spots.at(0).spotTime.isValid(), expected.isValid());
    // A default QDateTime is in local time, so the UTC check makes sense only for rows that expect
    // a valid time.
    if (expected.isValid()) {
        QCOMPARE(spots.at(0).spotTime, expected);
        QCOMPARE(spots.at(0).spotTime.timeSpec(), Qt::UTC);
    }
}

QTEST_GUILESS_MAIN(TestGmaFeed)
#include "tst_gmafeed.moc"
