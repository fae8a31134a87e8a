// The holder of a DX cluster's line-by-line spots: only a cluster's all-DX batches are held,
// everything held in one turn reaches the merge once at the next turn and in order, and a
// flush hands it on at once without a second merge from the pending turn.
#include "sources/DxClusterFetcher.h"
#include "sources/DxSpotBurst.h"
#include "support/TestData.h"

#include <QTest>

class TestDxSpotBurst : public QObject
{
    Q_OBJECT

private slots:
    void heldOnlyFromAClusterAndAllDx_data();
    void heldOnlyFromAClusterAndAllDx();
    void oneMergePerTurnInOrder();
    void flushHandsOnAtOnce();

private:
    struct Merge {
        QList<QList<StationSpot>> spots;
        QList<int> batches;
    };
    static DxSpotBurst::Merge recorder(Merge &merge)
    {
        return [&merge](const QList<StationSpot> &spots, int batches) {
            merge.spots.append(spots);
            merge.batches.append(batches);
        };
    }
    static QStringList callsigns(const QList<StationSpot> &spots)
    {
        QStringList list;
        for (const StationSpot &spot : spots)
            list.append(spot.callsign);
        return list;
    }
};

void TestDxSpotBurst::heldOnlyFromAClusterAndAllDx_data()
{
    QTest::addColumn<bool>("fromCluster");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<bool>("held");

    QTest::newRow("cluster, one DX spot") << true << QList<int>{SpotSource::DX} << true;
    QTest::newRow("cluster, empty batch") << true << QList<int>{} << true;
    QTest::newRow("cluster, a programme spot among DX")
        << true << QList<int>{SpotSource::DX, SpotSource::POTA} << false;
    QTest::newRow("another sender, DX spot") << false << QList<int>{SpotSource::DX} << false;
}

void TestDxSpotBurst::heldOnlyFromAClusterAndAllDx()
{
    QFETCH(bool, fromCluster);
    QFETCH(QList<int>, sources);
    QFETCH(bool, held);

    Merge merge;
    QObject owner;
    DxSpotBurst burst(recorder(merge), &owner);
    DxClusterFetcher cluster;
    QObject other;
    QList<StationSpot> spots;
    for (int source : sources)
        spots.append(makeSpot(source, QStringLiteral("K1ABC"), QString(), 14025));

    QCOMPARE(burst.hold(fromCluster ? static_cast<QObject *>(&cluster) : &other, spots), held);
    burst.flush();
    QCOMPARE(merge.batches, held ? QList<int>{1} : QList<int>{});
}

void TestDxSpotBurst::oneMergePerTurnInOrder()
{
    Merge merge;
    DxSpotBurst burst(recorder(merge), nullptr);
    DxClusterFetcher cluster;
    for (const char *call : {"K1AAA", "K1BBB", "K1CCC"})
        QVERIFY(burst.hold(&cluster, {makeSpot(SpotSource::DX, QLatin1String(call), QString(), 7010)}));
    QVERIFY(merge.batches.isEmpty());

    QTRY_COMPARE(merge.batches, QList<int>{3});
    QCOMPARE(callsigns(merge.spots.first()), (QStringList{"K1AAA", "K1BBB", "K1CCC"}));

    // The next turn's lines make a batch of their own.
    QVERIFY(burst.hold(&cluster, {makeSpot(SpotSource::DX, QStringLiteral("K1DDD"), QString(), 7010)}));
    QTRY_COMPARE(merge.batches, (QList<int>{3, 1}));
    QCOMPARE(callsigns(merge.spots.last()), QStringList{"K1DDD"});
}

void TestDxSpotBurst::flushHandsOnAtOnce()
{
    Merge merge;
    DxSpotBurst burst(recorder(merge), nullptr);
    DxClusterFetcher cluster;
    QVERIFY(burst.hold(&cluster, {makeSpot(SpotSource::DX, QStringLiteral("K1AAA"), QString(), 7010)}));
    burst.flush();
    QCOMPARE(merge.batches, QList<int>{1});
    // The turn that was asked for finds nothing left to hand on.
    finishEventLoopTurn();
    QCoreApplication::processEvents();
    QCOMPARE(merge.batches, QList<int>{1});
    burst.flush();
    QCOMPARE(merge.batches, QList<int>{1});
}

QTEST_GUILESS_MAIN(TestDxSpotBurst)
#include "tst_dxspotburst.moc"
