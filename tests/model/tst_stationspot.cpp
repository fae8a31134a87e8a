#include <QTest>

#include "model/StationSpot.h"

#include <limits>

class TestStationSpot : public QObject {
    Q_OBJECT
private slots:
    void key_data();
    void key();
    void defaultRecord();
};

void TestStationSpot::key_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("freq");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fraction truncated") << "G4ABC" << "G/LD-001" << 14062.9 << "G4ABC|G/LD-001|14062";
    QTest::newRow("whole") << "G4ABC" << "G/LD-001" << 7032.0 << "G4ABC|G/LD-001|7032";
    QTest::newRow("zero") << "G4ABC" << "" << 0.0 << "G4ABC||0";
    QTest::newRow("case kept") << "g4abc" << "k-0001" << 7032.5 << "g4abc|k-0001|7032";
    QTest::newRow("negative") << "X" << "" << -3.7 << "X||-3";
    QTest::newRow("nan") << "X" << "" << std::numeric_limits<double>::quiet_NaN() << "X||0";
    QTest::newRow("inf") << "X" << "" << std::numeric_limits<double>::infinity() << "X||0";
}

void TestStationSpot::key()
{
    QFETCH(QString, callsign);
    QFETCH(QString, reference);
    QFETCH(double, freq);
    QFETCH(QString, expected);
    StationSpot s;
    s.callsign = callsign;
    s.reference = reference;
    s.freqKhz = freq;
    QCOMPARE(s.key(), expected);
}

void TestStationSpot::defaultRecord()
{
    const StationSpot s;
    QCOMPARE(s.source, int(SpotSource::Unknown));
    QVERIFY(!s.spotTime.isValid());
    QCOMPARE(s.freqKhz, 0.0);
    QVERIFY(!s.hasPosition);
    QCOMPARE(s.status, int(SpotStatus::Unknown));
    QCOMPARE(s.groupId, 0);
}

QTEST_GUILESS_MAIN(TestStationSpot)
#include "tst_stationspot.moc"
