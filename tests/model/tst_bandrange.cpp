/*
 * Checks the band table and the two lookups built on it, one giving a band's name and the other
 * its index. The table must be ascending with gaps between bands, and both lookups must agree for
 * each frequency, edges included.
 */
#include <QTest>

#include "model/BandRange.h"

#include <limits>

class TestBandRange : public QObject {
    Q_OBJECT
private slots:
    void table();
    void lookup_data();
    void lookup();
};

void TestBandRange::table()
{
    const QList<BandRange> &t = bandTable();
    QCOMPARE(t.size(), 13);
    QCOMPARE(t.first().name, QStringLiteral("160m"));
    QCOMPARE(t.first().lowKhz, 1800.0);
    QCOMPARE(t.last().name, QStringLiteral("70cm"));
    QCOMPARE(t.last().highKhz, 450000.0);
    for (int i = 0; i < t.size(); ++i) {
        QVERIFY(t.at(i).lowKhz < t.at(i).highKhz);
        // Strictly less, so neighbouring bands never share an edge and a frequency belongs to one
        // band at most. The band's name is printed on failure.
        if (i > 0)
            QVERIFY2(t.at(i - 1).highKhz < t.at(i).lowKhz, qPrintable(t.at(i).name));
    }
}

void TestBandRange::lookup_data()
{
    QTest::addColumn<double>("khz");
    QTest::addColumn<QString>("band");

    QTest::newRow("160m low edge") << 1800.0 << "160m";
    QTest::newRow("160m high edge") << 2000.0 << "160m";
    QTest::newRow("just inside 160m") << 1999.99 << "160m";
    QTest::newRow("just above 160m") << 2000.01 << "";
    QTest::newRow("60m") << 5300.0 << "60m";
    QTest::newRow("30m high") << 10150.0 << "30m";
    QTest::newRow("20m") << 14062.0 << "20m";
    QTest::newRow("17m") << 18100.0 << "17m";
    QTest::newRow("10m top") << 29700.0 << "10m";
    QTest::newRow("6m") << 50313.0 << "6m";
    QTest::newRow("2m") << 144300.0 << "2m";
    QTest::newRow("70cm") << 432100.0 << "70cm";
    QTest::newRow("between bands") << 5000.0 << "";
    QTest::newRow("zero") << 0.0 << "";
    // NaN compares false with everything, so it must end up in no band.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestBandRange::lookup()
{
    QFETCH(double, khz);
    QFETCH(QString, band);
    QCOMPARE(bandForFrequency(khz), band);
    const int index = bandIndexForFrequency(khz);
    // An empty name and index -1 go together; otherwise the index must lead back to the same name
    // in the table.
    if (band.isEmpty())
        QCOMPARE(index, -1);
    else
        QCOMPARE(bandTable().at(index).name, band);
}

QTEST_GUILESS_MAIN(TestBandRange)
#include "tst_bandrange.moc"
