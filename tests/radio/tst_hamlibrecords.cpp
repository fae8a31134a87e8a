/*
 * Checks the radio records as values: what a fresh one holds, which numbers the related
 * enumerations stand for, and whether the records survive queued signals between threads. Two of
 * the tests construct a HamlibController first, because its constructor registers the record types
 * that lookup by name relies on. The thread test emits each record from a RecordEcho in a worker
 * thread to a second one in the test's thread, whose signals then reach the lambdas that store the
 * copies for comparison.
 */
#include <QTest>
#include <QThread>

#include "radio/HamlibController.h"

#include <memory>

// Carries the three records through queued signals to another thread and back.
class RecordEcho : public QObject
{
    Q_OBJECT
signals:
    void config(const RigConfig &cfg);
    void state(const RadioState &state);
    void caps(const RadioCaps &caps);
};

class TestHamlibRecords : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void enumerationNumbers();
    void registeredUnderTheirNames();
    void crossThreadsIntact();
};

void TestHamlibRecords::defaults()
{
    const RigConfig cfg;
    QCOMPARE(cfg.rigModel, 1);
    QVERIFY(cfg.port.isEmpty());   // not configured: nothing connects on its own
    QCOMPARE(cfg.baudRate, 9600);
    QCOMPARE(cfg.dataBits, 8);
    QCOMPARE(cfg.stopBits, 1);
    QCOMPARE(cfg.parity, 0);
    QCOMPARE(cfg.handshake, 0);
    QCOMPARE(cfg.dtrState, 0);
    QCOMPARE(cfg.rtsState, 0);
    QCOMPARE(cfg.pttType, 0);

    // Filter and break-in are plain ints in the record, so the enumerators are cast before the
    // comparison. The filter starts at Normal, which is 1, not at the 0 of a zeroed record.
    const RadioState state;
    QCOMPARE(state.volume, 75);
    QCOMPARE(state.rfPower, 100);
    QCOMPARE(state.filter, int(FilterWidth::Normal));
    QCOMPARE(state.keySpeed, 20);
    QCOMPARE(state.breakIn, int(BreakInMode::Off));
    QCOMPARE(state.muted, false);

    // A capability stays false until something sets it, so a record nobody has filled in offers no
    // control at all.
    const RadioCaps caps;
    QVERIFY(!caps.canVolume && !caps.canRfPower && !caps.canMute && !caps.canFilter);
    QVERIFY(!caps.canSemiBreakIn && !caps.canFullBreakIn && !caps.canBreakIn);
    QVERIFY(!caps.canKeySpeed && !caps.canTune);
}

void TestHamlibRecords::enumerationNumbers()
{
    // Stored in the settings file and spoken by the API: the numbers must not move.
    QCOMPARE(int(SerialParity::None), 0);
    QCOMPARE(int(SerialParity::Odd), 1);
    QCOMPARE(int(SerialParity::Even), 2);
    QCOMPARE(int(SerialHandshake::None), 0);
    QCOMPARE(int(SerialHandshake::XonXoff), 1);
    QCOMPARE(int(SerialHandshake::Hardware), 2);
    QCOMPARE(int(LineState::Unset), 0);
    QCOMPARE(int(LineState::On), 1);
    QCOMPARE(int(LineState::Off), 2);
    QCOMPARE(int(PttType::Vox), 0);
    QCOMPARE(int(PttType::Cat), 1);
    QCOMPARE(int(PttType::Dtr), 2);
    QCOMPARE(int(PttType::Rts), 3);
    QCOMPARE(int(FilterWidth::Narrow), 0);
    QCOMPARE(int(FilterWidth::Normal), 1);
    QCOMPARE(int(FilterWidth::Wide), 2);
    QCOMPARE(int(BreakInMode::Off), 0);
    QCOMPARE(int(BreakInMode::Semi), 1);
    QCOMPARE(int(BreakInMode::Full), 2);
}

void TestHamlibRecords::registeredUnderTheirNames()
{
    // Lookup by name finds a type only once it is registered, so the controller has to exist
    // before the loop runs.
    const HamlibController controller;
    for (const char *name : {"RigConfig", "RadioCaps", "RadioState"}) {
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY2(type.isValid(), name);
        QCOMPARE(QByteArray(type.name()), QByteArray(name));
    }
    QCOMPARE(QMetaType::fromName("RigConfig"), QMetaType::fromType<RigConfig>());
    QCOMPARE(QMetaType::fromName("RadioCaps"), QMetaType::fromType<RadioCaps>());
    QCOMPARE(QMetaType::fromName("RadioState"), QMetaType::fromType<RadioState>());
}

void TestHamlibRecords::crossThreadsIntact()
{
    const HamlibController controller;   // registers the records
    QThread thread;
    RecordEcho there;
    there.moveToThread(&thread);
    RecordEcho back;
    // Sender and receiver live in different threads, so these automatic connections queue a copy
    // of the record instead of handing over the emitter's reference.
    connect(&there, &RecordEcho::config, &back, &RecordEcho::config);
    connect(&there, &RecordEcho::state, &back, &RecordEcho::state);
    connect(&there, &RecordEcho::caps, &back, &RecordEcho::caps);
    thread.start();

    // Every field gets a value other than its default, such as 7 data bits against 8, so a freshly
    // constructed record arriving in its place would be noticed.
    RigConfig cfg;
    cfg.rigModel = 3073;
    cfg.port = QStringLiteral("/dev/ttyUSB0");
    cfg.baudRate = 38400;
    cfg.dataBits = 7;
    cfg.stopBits = 2;
    cfg.parity = 2;
    cfg.handshake = 1;
    cfg.dtrState = 1;
    cfg.rtsState = 2;
    cfg.pttType = 3;
    // Positional: volume, rfPower, filter, keySpeed, breakIn, muted. The numbers all differ, so
    // two swapped fields fail below.
    RadioState state{12, 34, 0, 41, 2, true};
    RadioCaps caps;
    caps.canFilter = caps.canTune = true;

    RigConfig gotCfg;
    RadioState gotState;
    RadioCaps gotCaps;
    int arrived = 0;
    // With this as context the lambdas run in the test's thread, so the counter and the copies
    // need no lock.
    connect(&back, &RecordEcho::config, this, [&](const RigConfig &c) { gotCfg = c; ++arrived; });
    connect(&back, &RecordEcho::state, this, [&](const RadioState &s) { gotState = s; ++arrived; });
    connect(&back, &RecordEcho::caps, this, [&](const RadioCaps &c) { gotCaps = c; ++arrived; });
    // Queued to the worker's event loop, because the signals must be emitted from that thread for
    // the crossing to take place.
    QMetaObject::invokeMethod(&there, [&] {
        emit there.config(cfg);
        emit there.state(state);
        emit there.caps(caps);
    }, Qt::QueuedConnection);
    QTRY_COMPARE(arrived, 3);
    // The worker must have stopped before the locals go out of scope: a running QThread may not be
    // destroyed, and its object is deleted from this thread.
    thread.quit();
    thread.wait();

    QCOMPARE(gotCfg.rigModel, 3073);
    QCOMPARE(gotCfg.port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(gotCfg.baudRate, 38400);
    QCOMPARE(gotCfg.dataBits, 7);
    QCOMPARE(gotCfg.stopBits, 2);
    QCOMPARE(gotCfg.parity, 2);
    QCOMPARE(gotCfg.handshake, 1);
    QCOMPARE(gotCfg.dtrState, 1);
    QCOMPARE(gotCfg.rtsState, 2);
    QCOMPARE(gotCfg.pttType, 3);
    QCOMPARE(gotState.volume, 12);
    QCOMPARE(gotState.rfPower, 34);
    QCOMPARE(gotState.filter, 0);
    QCOMPARE(gotState.keySpeed, 41);
    QCOMPARE(gotState.breakIn, 2);
    QCOMPARE(gotState.muted, true);
    QVERIFY(gotCaps.canFilter && gotCaps.canTune && !gotCaps.canVolume && !gotCaps.canBreakIn);
}

QTEST_GUILESS_MAIN(TestHamlibRecords)
#include "tst_hamlibrecords.moc"
