/*
 * Pins down how StationSpot behaves as a value: the text key, the defaults of a fresh record, the
 * rule for when two spots describe one activation, and the delivery of spot lists between threads.
 * The key and activation checks are table driven: a _data slot fills the rows, then the slot with
 * the same base name runs once per row. The threading check emits from an object living on a
 * worker thread and records what arrived, and on which thread, in a receiver on the test's own
 * thread.
 */
#include <QTest>

#include "model/StationSpot.h"

#include <QThread>

#include <limits>

class TestStationSpot : public QObject {
    Q_OBJECT
private slots:
    void key_data();
    void key();
    void defaultRecord();
    void sameActivation_data();
    void sameActivation();
    void queuedAcrossThreads();
};

void TestStationSpot::key_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("freq");
    QTest::addColumn<QString>("expected");

    // The frequency is cut to whole kHz, not rounded: 14062.9 gives 14062, and 7032.0 and 7032.5
    // share a key while 7033.0 starts a new one.
    QTest::newRow("fraction truncated") << "G4ABC" << "G/LD-001" << 14062.9 << "G4ABC|G/LD-001|14062";
    QTest::newRow("whole") << "G4ABC" << "G/LD-001" << 7032.0 << "G4ABC|G/LD-001|7032";
    QTest::newRow("half kHz same key") << "G4ABC" << "G/LD-001" << 7032.5 << "G4ABC|G/LD-001|7032";
    QTest::newRow("next kHz") << "G4ABC" << "G/LD-001" << 7033.0 << "G4ABC|G/LD-001|7033";
    // An empty reference keeps its place, so both bars remain and the fields stay in fixed
    // positions.
    QTest::newRow("dx two bars") << "VK2XYZ" << "" << 14025.1 << "VK2XYZ||14025";
    QTest::newRow("no grouping") << "X" << "" << 1296000.0 << "X||1296000";
    QTest::newRow("zero") << "G4ABC" << "" << 0.0 << "G4ABC||0";
    QTest::newRow("case kept") << "g4abc" << "k-0001" << 7032.5 << "g4abc|k-0001|7032";
    // Truncation goes toward zero; rounding down would give -4 here.
    QTest::newRow("negative") << "X" << "" << -3.7 << "X||-3";
    // Converting NaN, an infinity or an out-of-range double to an integer is undefined in C++, so
    // these rows demand a fixed 0 instead.
    QTest::newRow("nan") << "X" << "" << std::numeric_limits<double>::quiet_NaN() << "X||0";
    QTest::newRow("inf") << "X" << "" << std::numeric_limits<double>::infinity() << "X||0";
    QTest::newRow("-inf") << "X" << "" << -std::numeric_limits<double>::infinity() << "X||0";
    QTest::newRow("beyond 64 bits") << "X" << "" << 1e300 << "X||0";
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
    // QCOMPARE needs both sides to have the same type, hence the cast of the enumerator to int.
    QCOMPARE(s.source, int(SpotSource::Unknown));
    QVERIFY(!s.spotTime.isValid());
    QCOMPARE(s.freqKhz, 0.0);
    QVERIFY(!s.hasPosition);
    QCOMPARE(s.status, int(SpotStatus::Unknown));
    QCOMPARE(s.groupId, 0);
}

void TestStationSpot::sameActivation_data()
{
    QTest::addColumn<int>("sourceA");
    QTest::addColumn<QString>("callA");
    QTest::addColumn<QString>("refA");
    QTest::addColumn<double>("freqA");
    QTest::addColumn<int>("sourceB");
    QTest::addColumn<QString>("callB");
    QTest::addColumn<QString>("refB");
    QTest::addColumn<double>("freqB");
    QTest::addColumn<int>("secondsApart");
    QTest::addColumn<bool>("expected");

    // Held as int because a streamed value must match the type of its column.
    const int pota = SpotSource::POTA;
    const int dx = SpotSource::DX;
    const int sota = SpotSource::SOTA;
    QTest::newRow("one call two sources") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14063.5 << 1200 << true;
    QTest::newRow("one call two sources, case") << pota << "k1abc" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14062.0 << 0 << true;
    // The frequency limit is inclusive: 2.0 kHz apart still matches, 2.5 does not.
    QTest::newRow("2.5 kHz apart") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14064.5 << 1200 << false;
    QTest::newRow("2.0 kHz apart") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14064.0 << 0 << true;
    // The time limit is inclusive too, and applies in both directions: 1800 s matches, 1801 and
    // -1801 do not.
    QTest::newRow("1800 s apart") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14062.0 << 1800 << true;
    QTest::newRow("1801 s apart") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14062.0 << 1801 << false;
    QTest::newRow("-1801 s apart") << pota << "K1ABC" << "K-0001" << 14062.0
        << dx << "K1ABC" << "" << 14062.0 << -1801 << false;
    // Different callsigns can match through a shared reference, compared without regard to case.
    // Two empty references do not count as shared, as the next row shows.
    QTest::newRow("two operators one reference") << pota << "K1ABC" << "K-0001" << 14062.0
        << pota << "W2XYZ" << "k-0001" << 14063.0 << 600 << true;
    QTest::newRow("two operators, no reference") << dx << "K1ABC" << "" << 14062.0
        << dx << "W2XYZ" << "" << 14062.0 << 0 << false;
    QTest::newRow("one call one source two refs") << sota << "G4ABC" << "G/LD-001" << 7032.0
        << sota << "G4ABC" << "G/LD-002" << 7032.0 << 0 << false;
    // The same callsign from the same source is no match, even with an equal reference.
    QTest::newRow("one call one source one ref") << sota << "G4ABC" << "G/LD-001" << 7032.0
        << sota << "g4abc" << "G/LD-001" << 7032.0 << 0 << false;
    QTest::newRow("nan frequency") << pota << "K1ABC" << "K-0001"
        << std::numeric_limits<double>::quiet_NaN() << dx << "K1ABC" << "" << 14062.0 << 0 << false;
    // Infinity minus infinity is NaN, so equal infinite frequencies have no usable difference and
    // must not match.
    QTest::newRow("infinite frequencies") << pota << "K1ABC" << "K-0001"
        << std::numeric_limits<double>::infinity() << dx << "K1ABC" << ""
        << std::numeric_limits<double>::infinity() << 0 << false;
}

void TestStationSpot::sameActivation()
{
    QFETCH(int, sourceA);
    QFETCH(QString, callA);
    QFETCH(QString, refA);
    QFETCH(double, freqA);
    QFETCH(int, sourceB);
    QFETCH(QString, callB);
    QFETCH(QString, refB);
    QFETCH(double, freqB);
    QFETCH(int, secondsApart);
    QFETCH(bool, expected);

    const QDateTime t(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    StationSpot a;
    a.source = sourceA;
    a.callsign = callA;
    a.reference = refA;
    a.freqKhz = freqA;
    a.spotTime = t;
    StationSpot b;
    b.source = sourceB;
    b.callsign = callB;
    b.reference = refB;
    b.freqKhz = freqB;
    b.spotTime = t.addSecs(secondsApart);

    // The relation must be symmetric, so each row is checked both ways round.
    QCOMPARE(a.isSameActivation(b), expected);
    QCOMPARE(b.isSameActivation(a), expected);

    // Without a valid time on one side there is no match, even for rows that matched above.
    b.spotTime = QDateTime();
    QVERIFY(!a.isSameActivation(b));
    QVERIFY(!b.isSameActivation(a));
}

// A spot list must survive a queued connection, which needs the registered type.
class SpotEmitter : public QObject {
    Q_OBJECT
signals:
    void spotsReady(const QList<StationSpot> &spots);
};

class SpotReceiver : public QObject {
    Q_OBJECT
public:
    QList<StationSpot> received;
    // Written in the slot and read by the test on the same thread, so no lock is needed.
    QThread *thread = nullptr;
public slots:
    void onSpotsReady(const QList<StationSpot> &spots)
    {
        received = spots;
        thread = QThread::currentThread();
    }
};

void TestStationSpot::queuedAcrossThreads()
{
    QVERIFY(QMetaType::fromName("QList<StationSpot>").isValid());

    QThread worker;
    SpotEmitter emitter;
    emitter.moveToThread(&worker);
    SpotReceiver receiver;
    connect(&emitter, &SpotEmitter::spotsReady, &receiver, &SpotReceiver::onSpotsReady,
            Qt::QueuedConnection);
    worker.start();

    StationSpot s;
    s.callsign = QStringLiteral("G4ABC");
    s.freqKhz = 7032.0;
    // The lambda runs on the worker because the emitter lives there; it carries its own copy of
    // the spot.
    QMetaObject::invokeMethod(&emitter, [&emitter, s] { emit emitter.spotsReady({s}); },
                              Qt::QueuedConnection);
    // The retrying compare runs the event loop while it waits, which is what lets the queued slot
    // execute.
    QTRY_COMPARE(receiver.received.size(), 1);
    QCOMPARE(receiver.received.first().callsign, QStringLiteral("G4ABC"));
    QCOMPARE(receiver.thread, QThread::currentThread());

    // Invocation by name, as the front ends do across threads.
    const QList<StationSpot> two{s, s};
    // The slot is looked up by its name at run time. Two spots are sent so that a size of 2 can't
    // be mistaken for the earlier delivery.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "onSpotsReady", Qt::QueuedConnection,
                                      Q_ARG(QList<StationSpot>, two)));
    QTRY_COMPARE(receiver.received.size(), 2);

    worker.quit();
    // A QThread must have finished before it is destroyed, so block until its event loop has
    // ended.
    worker.wait();
}

QTEST_GUILESS_MAIN(TestStationSpot)
#include "tst_stationspot.moc"
