/*
 * Checks the static geometry helpers of StationModel: locator to coordinates, distance in miles,
 * and bearing in degrees. The first tests compare table rows with values worked out by hand, and
 * the last one runs many random near-antipodal pairs through distance and bearing. No model object
 * is needed, since each helper works on its arguments alone.
 */
#include <QRandomGenerator>
#include <QTest>

#include "model/StationModel.h"

#include <cmath>

class TestGeodesy : public QObject {
    Q_OBJECT
private slots:
    void locator_data();
    void locator();
    void badLocator_data();
    void badLocator();
    void distance_data();
    void distance();
    void bearing_data();
    void bearing();
    void neverNaN();
};

// A locator stands for the centre of its square. JO01 starts at 50+1 north and 0 east and measures
// 1 by 2 degrees, which gives 51.5 and 1.0. With "aa" added the square shrinks to 1/24 by 1/12
// degree, so the centre is 51+1/48 and 1/24.
void TestGeodesy::locator_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    QTest::newRow("AA00") << "AA00" << -89.5 << -179.0;
    QTest::newRow("aa00") << "aa00" << -89.5 << -179.0;
    QTest::newRow("JO01") << "JO01" << 51.5 << 1.0;
    // Sub-square letters end at x, so "zz" is ignored and the centre of the four-character square
    // is used.
    QTest::newRow("JO01zz") << "JO01zz" << 51.5 << 1.0;
    QTest::newRow("JO01aa") << "JO01aa" << 51.020833333333336 << 0.041666666666666664;
    QTest::newRow("JO01AA upper sub-square") << "JO01AA" << 51.020833333333336
                                             << 0.041666666666666664;
    QTest::newRow("five characters") << "JO01a" << 51.5 << 1.0;
    QTest::newRow("trailing ignored") << "JO01aa55" << 51.020833333333336
                                      << 0.041666666666666664;
    QTest::newRow("RR99xx") << "RR99xx" << 89.97916666666667 << 179.95833333333334;
    // Arabic-Indic digits are decimal digits too.
    QTest::newRow("other decimal digits") << QString::fromUtf8("JO\u0660\u0661") << 51.5 << 1.0;
    QTest::newRow("FN31pr") << "FN31pr" << 41.729166666666664 << -72.70833333333333;
}

void TestGeodesy::locator()
{
    QFETCH(QString, grid);
    QFETCH(double, lat);
    QFETCH(double, lon);
    // Neither value is a possible coordinate in its place, so an output that was never written
    // would show.
    double outLat = 123.0;
    double outLon = 456.0;
    QVERIFY(StationModel::gridToLatLon(grid, outLat, outLon));
    QCOMPARE(outLat, lat);
    QCOMPARE(outLon, lon);
}

void TestGeodesy::badLocator_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("empty") << "";
    QTest::newRow("three characters") << "JO0";
    QTest::newRow("field letter S") << "SO01";
    QTest::newRow("second field letter S") << "JS01";
    QTest::newRow("letter as digit") << "JOA1";
    QTest::newRow("letter as second digit") << "JO0A";
    QTest::newRow("digit as field") << "1O01";
}

void TestGeodesy::badLocator()
{
    QFETCH(QString, grid);
    double lat = 12.5;
    double lon = -7.25;
    // A rejected locator must leave both outputs as they were, so a caller keeps its earlier
    // position.
    QVERIFY(!StationModel::gridToLatLon(grid, lat, lon));
    QCOMPARE(lat, 12.5);
    QCOMPARE(lon, -7.25);
}

void TestGeodesy::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("miles");

    QTest::newRow("same point") << 51.5 << -0.1 << 51.5 << -0.1 << 0.0;
    // A quarter of the circumference along the equator.
    QTest::newRow("quarter") << 0.0 << 0.0 << 0.0 << 90.0 << 7917.6 * M_PI / 4;
    QTest::newRow("antipodal") << 0.0 << 0.0 << 0.0 << 180.0 << 7917.6 * M_PI / 2;
    QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << 7917.6 * M_PI / 2;
    QTest::newRow("one degree of latitude") << 10.0 << 20.0 << 11.0 << 20.0
                                            << 7917.6 * M_PI / 360;
}

void TestGeodesy::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, miles);
    const double d = StationModel::distanceMiles(lat1, lon1, lat2, lon2);
    // An absolute tolerance, because QCOMPARE on doubles is relative and would reject the smallest
    // deviation from the expected 0.
    QVERIFY2(std::fabs(d - miles) < 1e-6, qPrintable(QString::number(d, 'f', 9)));
    const double back = StationModel::distanceMiles(lat2, lon2, lat1, lon1);
    QVERIFY(std::fabs(back - d) < 1e-6);
}

void TestGeodesy::bearing_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("degrees");

    QTest::newRow("north") << 40.0 << -75.0 << 50.0 << -75.0 << 0.0;
    QTest::newRow("east on the equator") << 0.0 << 10.0 << 0.0 << 20.0 << 90.0;
    QTest::newRow("south") << 40.0 << -75.0 << 30.0 << -75.0 << 180.0;
    QTest::newRow("west on the equator") << 0.0 << 10.0 << 0.0 << 0.0 << 270.0;
    // No direction exists between equal points; the result is defined as 0.
    QTest::newRow("same point") << 51.5 << -0.1 << 51.5 << -0.1 << 0.0;
}

void TestGeodesy::bearing()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, degrees);
    const double b = StationModel::bearingDegrees(lat1, lon1, lat2, lon2);
    // The difference is not taken around the circle, so for north a result just under 360 would
    // fail.
    QVERIFY2(std::fabs(b - degrees) < 1e-9, qPrintable(QString::number(b, 'f', 12)));
    QVERIFY(b >= 0.0 && b < 360.0);
}

// Near-antipodal pairs push the haversine term a hair past 1; neither the
// distance nor the bearing may come out NaN, and no bearing may be 360.
void TestGeodesy::neverNaN()
{
    // A fixed seed repeats the same pairs on each run, so a failure can be reproduced.
    QRandomGenerator rng(20240501);
    const double maxMiles = 7917.6 * M_PI / 2;
    int outside = 0;
    for (int i = 0; i < 200000; ++i) {
        const double lat1 = rng.bounded(180.0) - 90.0;
        const double lon1 = rng.bounded(360.0) - 180.0;
        // The antipode, nudged by at most a few millionths of a degree.
        const double lat2 = -lat1 + (rng.bounded(2e-6) - 1e-6);
        // May reach 360 and is not wrapped, so the helpers must cope with longitudes beyond 180.
        const double lon2 = lon1 + 180.0 + (rng.bounded(2e-6) - 1e-6);
        // Repeats the haversine term here, with pi/180 as the factor, only to count how often
        // rounding lifts it above 1.
        const double s1 = std::sin((lat2 - lat1) * 0.017453292519943295 * 0.5);
        const double s2 = std::sin((lon2 - lon1) * 0.017453292519943295 * 0.5);
        const double a = s1 * s1
            + std::cos(lat1 * 0.017453292519943295) * std::cos(lat2 * 0.017453292519943295)
                * s2 * s2;
        if (a > 1.0)
            ++outside;
        const double d = StationModel::distanceMiles(lat1, lon1, lat2, lon2);
        QVERIFY2(std::isfinite(d), qPrintable(QStringLiteral("%1,%2").arg(lat1).arg(lon1)));
        // Half the circumference is the greatest distance possible on the sphere.
        QVERIFY(d <= maxMiles + 1e-9);
        const double b = StationModel::bearingDegrees(lat1, lon1, lat2, lon2);
        QVERIFY(std::isfinite(b));
        QVERIFY(b >= 0.0 && b < 360.0);
        QCOMPARE(StationModel::distanceMiles(lat1, lon1, lat1, lon1), 0.0);
        QVERIFY(std::isfinite(StationModel::bearingDegrees(lat1, lon1, lat1, lon1)));
    }
    // The sample has to contain the case that used to fail.
    QVERIFY(outside > 0);

    // Just west of north: a result that would be 360 is 0 or just below 360.
    const double b = StationModel::bearingDegrees(0.0, 0.0, 10.0, -1e-15);
    QVERIFY(b >= 0.0 && b < 360.0);
}

QTEST_GUILESS_MAIN(TestGeodesy)
#include "tst_geodesy.moc"
