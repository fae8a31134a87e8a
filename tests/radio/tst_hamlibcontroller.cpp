/*
 * Exercises HamlibController from end to end: each test moves it through calls on its radio thread
 * and then compares the recorded signals, return values and radio contents with what is expected.
 * Three kinds of radio stand behind it: hamlib's built-in dummy, a real rigctld process reached
 * over the network, and a fake rigctld that can refuse, delay, garble or withhold answers.
 * RadioThread runs the controller and makes the calls, while its log keeps the signals in order of
 * arrival. Tests usually connect first, clear the log and the fake's record of commands, and only
 * then act, so that connection traffic stays out of the counts. Switches that make the fake refuse
 * are mostly set after connecting, except where the connection's own reads are under test.
 */
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include "radio/HamlibController.h"
#include "support/FakeRigctld.h"
#include "support/HamlibHarness.h"
#include "support/LoopbackPorts.h"
#include "support/RigctldProcess.h"

#include <hamlib/rig.h>

#include <clocale>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// hamlib's model numbers: 1 is its simulated rig, which needs no hardware, and 2 is the client
// that talks to a rigctld server. availableRigsSorted() checks that both carry these numbers.
constexpr int kDummyModel = 1;
constexpr int kNetModel = 2;
// Compared in full, dash included, by every test that loses its radio, so a change to the
// controller's wording has to be made here too.
const QString kLostText =
    QStringLiteral("Radio connection lost — auto-disconnecting after repeated errors");

RigConfig dummyConfig()
{
    RigConfig cfg;
    cfg.rigModel = kDummyModel;
    return cfg;
}

// The network rig takes its "host:port" address in the same field that holds the device path for a
// serial rig.
RigConfig netConfig(const QString &address)
{
    RigConfig cfg;
    cfg.rigModel = kNetModel;
    cfg.port = address;
    return cfg;
}

// A port on 127.0.0.1 where every connection is refused.
QString closedAddress()
{
    return QStringLiteral("127.0.0.1:%1").arg(refusedLoopbackPort());
}

// The controller side of a pseudo-terminal pair, standing in for a serial keying interface.
struct PseudoTerminal
{
    // -1 marks that nothing is open, so the destructor closes a descriptor only when
    // posix_openpt() delivered one.
    int master = -1;
    QString path;

    bool open()
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The other end can be opened by its path only after grantpt() and unlockpt() have both
        // succeeded. When one of them fails the master stays open until the destructor closes it.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        // ptsname() hands back a buffer that a later call may overwrite, so the path is copied
        // into a QString at once.
        path = QString::fromLocal8Bit(::ptsname(master));
        return !path.isEmpty();
    }
    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
    }
};

// Tells whether a set of capabilities is the blank one sent when a radio is closed. The flags are
// listed by hand: one added to RadioCaps has to be added here as well, or the disconnect tests
// will not notice it staying set.
bool allFalse(const RadioCaps &c)
{
    return !c.canVolume && !c.canRfPower && !c.canMute && !c.canFilter && !c.canSemiBreakIn
           && !c.canFullBreakIn && !c.canBreakIn && !c.canKeySpeed && !c.canTune;
}

// Asks rigctld itself for a level, so a test sees what reached the radio and not what the
// controller believes. An empty or non-numeric reply comes out as 0.0.
double levelOf(RigctldProcess &rigctld, const char *name)
{
    return rigctld.command(QStringLiteral("l %1").arg(QLatin1String(name))).value(0).toDouble();
}

// Works as levelOf() does, for an on/off function. Any reply other than "1", an empty one
// included, counts as off.
bool funcOf(RigctldProcess &rigctld, const char *name)
{
    return rigctld.command(QStringLiteral("u %1").arg(QLatin1String(name))).value(0) == "1";
}

} // namespace

// Lets a Profile be stored in a test data column and taken out again with QFETCH.
Q_DECLARE_METATYPE(FakeRigctld::Profile)

class TestHamlibController : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and, in data-driven tests, before each row. The
    // warning rule has to be set here because it lasts only for the test that is running.
    void init();

    void invokableNames_data();
    void invokableNames();
    void queuedCallsByNameArrive();

    void numericLocaleIsCBeforeTheRadioThread();
    void connectDummy();
    void connectTwiceClosesFirst();
    void connectFailures_data();
    void connectFailures();
    void failedConnectAfterOpenOne();
    void outOfRangeSerialSettingsStillOpen_data();
    void outOfRangeSerialSettingsStillOpen();
    void disconnectAndDestructorCloseOnce();

    void notConnected();
    void setFrequency();
    void frequencyLimits_data();
    void frequencyLimits();
    void invalidFrequencyNeverSent_data();
    void invalidFrequencyNeverSent();
    void tuneModes_data();
    void tuneModes();
    void tuneModeChangeFails();
    void frequencySetFails();
    void modeNames_data();
    void modeNames();
    void ptt_data();
    void ptt();

    void pollDummy();
    void pollKilledRigctldDisconnectsOnFifth();
    void pollFailuresCountOnlyInARow();
    void pollModeReadFailureIsNoFailure();
    void pollOfNoFiniteFrequencyIsAFailure();
    void pollsDoNotPileUp();
    void silentRadioBlocksForThePortTimeout();

    void levelsReachRadio();
    void breakIn_data();
    void breakIn();
    void filterWidth_data();
    void filterWidth();
    void startTune();
    void stateRead_data();
    void stateRead();
    void stateFromRadioReportingNothing_data();
    void stateFromRadioReportingNothing();
    void capabilities_data();
    void capabilities();
    void muteUsesFunctionWhenPresent();
    void muteFallbackKeepsVolume();
    void muteFallbackFailedRead();
    void missingControlsFailSilently();

    void availableRigsSorted();

private:
    // Both helpers hand ownership to the test and return null after recording a failure. The
    // caller has to check the pointer and leave, since a helper cannot end the test that called
    // it.
    std::unique_ptr<RigctldProcess> startRigctld();
    std::unique_ptr<FakeRigctld> startFake(const FakeRigctld::Profile &profile);
};

void TestHamlibController::init()
{
    // A misspelt slot name or an unregistered argument type shows only as a Qt warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

std::unique_ptr<RigctldProcess> TestHamlibController::startRigctld()
{
    auto rigctld = std::make_unique<RigctldProcess>();
    QString why;
    if (!rigctld->start(&why)) {
        // qFail() is called directly because the QFAIL macro contains a plain return, which does
        // not compile in a function that returns a value.
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return nullptr;
    }
    return rigctld;
}

std::unique_ptr<FakeRigctld> TestHamlibController::startFake(const FakeRigctld::Profile &profile)
{
    auto fake = std::make_unique<FakeRigctld>(profile);
    if (!fake->start()) {
        QTest::qFail("fake rigctld could not listen", __FILE__, __LINE__);
        return nullptr;
    }
    return fake;
}

// ---- names the front end invokes ----

void TestHamlibController::invokableNames_data()
{
    // A signature is the method name with its bare argument types, the form in which the
    // meta-object system looks methods up. The second column tells slots, other invokable methods
    // and signals apart.
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("type");
    // The enum values are copied into ints because a value streamed into a row must have exactly
    // the type the column was declared with.
    const int slot = QMetaMethod::Slot;
    const int method = QMetaMethod::Method;
    const int signal = QMetaMethod::Signal;
    // With the argument types the callers name in Q_ARG.
    QTest::newRow("connectRig") << QByteArray("connectRig(RigConfig)") << slot;
    QTest::newRow("disconnectRig") << QByteArray("disconnectRig()") << slot;
    QTest::newRow("setFrequency") << QByteArray("setFrequency(double)") << slot;
    QTest::newRow("setPtt") << QByteArray("setPtt(bool)") << slot;
    QTest::newRow("tune") << QByteArray("tune(double,QString)") << slot;
    QTest::newRow("requestPoll") << QByteArray("requestPoll()") << slot;
    QTest::newRow("setVolume") << QByteArray("setVolume(int)") << slot;
    QTest::newRow("setRfPower") << QByteArray("setRfPower(int)") << slot;
    QTest::newRow("setMute") << QByteArray("setMute(bool)") << slot;
    QTest::newRow("setFilter") << QByteArray("setFilter(int)") << slot;
    QTest::newRow("setBreakIn") << QByteArray("setBreakIn(int)") << slot;
    QTest::newRow("setKeySpeed") << QByteArray("setKeySpeed(int)") << slot;
    QTest::newRow("startTune") << QByteArray("startTune()") << slot;
    QTest::newRow("getFrequency") << QByteArray("getFrequency()") << method;
    QTest::newRow("getMode") << QByteArray("getMode()") << method;
    QTest::newRow("connectionChanged") << QByteArray("connectionChanged(bool)") << signal;
    QTest::newRow("frequencyChanged") << QByteArray("frequencyChanged(double)") << signal;
    QTest::newRow("pollResult") << QByteArray("pollResult(double,QString)") << signal;
    QTest::newRow("capabilitiesChanged") << QByteArray("capabilitiesChanged(RadioCaps)") << signal;
    QTest::newRow("radioStateRead") << QByteArray("radioStateRead(RadioState)") << signal;
    QTest::newRow("error") << QByteArray("error(QString)") << signal;
}

void TestHamlibController::invokableNames()
{
    QFETCH(QByteArray, signature);
    QFETCH(int, type);
    const QMetaObject &mo = HamlibController::staticMetaObject;
    // indexOfMethod() gives -1 for a name or argument list it does not know, so a renamed slot or
    // a changed parameter type fails here and not as a call that silently goes nowhere at run
    // time.
    const int index = mo.indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    QVERIFY2(index >= 0, signature.constData());
    QCOMPARE(int(mo.method(index).methodType()), type);
    // Checked apart from the kind of method, since the meta-object also lists protected and
    // private slots.
    QCOMPARE(mo.method(index).access(), QMetaMethod::Public);
}

void TestHamlibController::queuedCallsByNameArrive()
{
    // Queued invocations fail at run time when an argument type is unknown to the meta-type
    // system; every call the window makes must be accepted.
    RadioThread radio;
    HamlibController *c = radio.controller;
    QVERIFY(radio.connectRig(dummyConfig()));
    radio.log->clear();

    // invokeMethod() returns true once the call is queued, which says nothing about its result;
    // the results are judged from the log after sync(). The order matters: tune comes after
    // setFrequency and before requestPoll, so the poll has to report 14062 kHz in CW.
    QVERIFY(QMetaObject::invokeMethod(c, "setFrequency", Qt::QueuedConnection, Q_ARG(double, 7032.0)));
    QVERIFY(QMetaObject::invokeMethod(c, "tune", Qt::QueuedConnection, Q_ARG(double, 14062.0),
                                      Q_ARG(QString, QStringLiteral("CW"))));
    QVERIFY(QMetaObject::invokeMethod(c, "requestPoll", Qt::QueuedConnection));
    QVERIFY(QMetaObject::invokeMethod(c, "setVolume", Qt::QueuedConnection, Q_ARG(int, 40)));
    QVERIFY(QMetaObject::invokeMethod(c, "setRfPower", Qt::QueuedConnection, Q_ARG(int, 50)));
    QVERIFY(QMetaObject::invokeMethod(c, "setMute", Qt::QueuedConnection, Q_ARG(bool, false)));
    QVERIFY(QMetaObject::invokeMethod(c, "setFilter", Qt::QueuedConnection, Q_ARG(int, 1)));
    QVERIFY(QMetaObject::invokeMethod(c, "setBreakIn", Qt::QueuedConnection, Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(c, "setKeySpeed", Qt::QueuedConnection, Q_ARG(int, 22)));
    QVERIFY(QMetaObject::invokeMethod(c, "startTune", Qt::QueuedConnection));
    // The dummy is still open at this point, so this call closes it first and opens it again.
    QVERIFY(QMetaObject::invokeMethod(c, "connectRig", Qt::QueuedConnection,
                                      Q_ARG(RigConfig, dummyConfig())));
    QVERIFY(QMetaObject::invokeMethod(c, "disconnectRig", Qt::QueuedConnection));
    // The log is read only after the radio thread has worked through the queued calls.
    radio.sync();

    QCOMPARE(radio.log->frequencies, (QList<double>{7032.0, 14062.0}));
    QCOMPARE(radio.log->polls.size(), 1);
    QCOMPARE(radio.log->polls.at(0).first, 14062.0);
    QCOMPARE(radio.log->polls.at(0).second, QStringLiteral("CW"));
    // The first three events are two frequencies and one poll, checked above. What follows is the
    // reconnect (disconnected, caps, connected, caps, state) and the final disconnect
    // (disconnected, caps). The setters for levels, mute, filter, break-in and key speed, and
    // startTune, therefore add no events.
    QCOMPARE(radio.log->events.mid(3), (QStringList{"disconnected", "caps", "connected", "caps",
                                                    "state", "disconnected", "caps"}));
    QVERIFY(radio.log->errors.isEmpty());
}

// ---- connection ----

void TestHamlibController::numericLocaleIsCBeforeTheRadioThread()
{
    // The test runs under LC_ALL=C.UTF-8; rig_open through rigctld switches LC_NUMERIC on the
    // radio thread and, from any other name than "C", restores from a freed pointer.
    QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), QByteArray("C.UTF-8"));
    RadioThread radio;
    // With a null second argument setlocale() only reports the current name. Numbers must be in
    // "C" once the radio thread exists, while the character type keeps its UTF-8 locale, so
    // setting every category at once would fail on the next line.
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), QByteArray("C.UTF-8"));

    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    radio.call("disconnectRig");
    // Asked again after a complete session with a real rigctld, because opening that kind of rig
    // is what switches the locale for a while.
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    QVERIFY(radio.log->errors.isEmpty());
}

void TestHamlibController::connectDummy()
{
    RadioThread radio;
    QVERIFY(!radio.controller->isConnected());
    QVERIFY(radio.connectRig(dummyConfig()));
    QVERIFY(radio.controller->isConnected());
    // The order is part of the contract: the connection is announced first, then what the radio
    // can do, then the values read from it.
    QCOMPARE(radio.log->events, (QStringList{"connected", "caps", "state"}));

    const RadioCaps caps = radio.log->caps.at(0);
    RadioCaps all;
    all.canVolume = all.canRfPower = all.canMute = all.canFilter = all.canSemiBreakIn = true;
    all.canFullBreakIn = all.canBreakIn = all.canKeySpeed = all.canTune = true;
    // The comparison goes through describe() so that a mismatch prints all the fields as text.
    QCOMPARE(describe(caps), describe(all));

    // The dummy starts with every level at 0 and FM at its normal passband; a key speed of 0
    // is below the lowest the program offers.
    RadioState expected;
    expected.volume = 0;
    expected.rfPower = 0;
    expected.keySpeed = 5;
    QCOMPARE(describe(radio.log->states.at(0)), describe(expected));
}

// Connecting while a radio is open closes the old one and announces that in full before the new
// one is reported. The first capabilities in the log belong to the closing and are blank; the
// second set belongs to the new connection.
void TestHamlibController::connectTwiceClosesFirst()
{
    RadioThread radio;
    QVERIFY(radio.connectRig(dummyConfig()));
    radio.log->clear();
    QVERIFY(radio.connectRig(dummyConfig()));
    QCOMPARE(radio.log->events,
             (QStringList{"disconnected", "caps", "connected", "caps", "state"}));
    QVERIFY(allFalse(radio.log->caps.at(0)));
    QVERIFY(!allFalse(radio.log->caps.at(1)));
    QVERIFY(radio.controller->isConnected());
}

// Two ways to fail: hamlib has no such model, so no rig can be created, or the rig is created but
// its port cannot be opened. The message names the model in the first case and ends with hamlib's
// reason in the second.
void TestHamlibController::connectFailures_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("expected");   // a prefix
    QTest::newRow("unknown model") << 987654 << false
                                   << QStringLiteral("Failed to initialise rig model 987654");
    QTest::newRow("negative model") << -3 << false
                                    << QStringLiteral("Failed to initialise rig model -3");
    QTest::newRow("nothing listens") << kNetModel << true << QStringLiteral("Failed to open rig: ");
}

void TestHamlibController::connectFailures()
{
    QFETCH(int, model);
    QFETCH(bool, closedPort);
    QFETCH(QString, expected);

    RadioThread radio;
    RigConfig cfg;
    cfg.rigModel = model;
    if (closedPort)
        cfg.port = closedAddress();
    QVERIFY(!radio.connectRig(cfg));
    QVERIFY(!radio.controller->isConnected());
    // A single error and nothing else: no radio was open before, so there is no disconnect to
    // announce and no capabilities to withdraw.
    QCOMPARE(radio.log->events, QStringList{"error"});
    const QString message = radio.log->errors.at(0);
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    // hamlib's own text, without the debug dump or line breaks rigerror() would add.
    QCOMPARE(message, message.trimmed());
    QVERIFY2(!message.contains(QLatin1Char('\n')), qPrintable(message));
    // Something has to follow the prefix "Failed to open rig: ", namely the reason.
    if (closedPort)
        QVERIFY(message.size() > expected.size());

    // Nothing is open: the rig is gone, not half-initialised.
    QCOMPARE(radio.getFrequency(), 0.0);
    QVERIFY(!radio.callBool("setFrequency", 7032.0));
}

// The old radio is closed before the new model is tried. A failed attempt therefore leaves nothing
// connected, and the controller does not fall back to the radio that was working.
void TestHamlibController::failedConnectAfterOpenOne()
{
    RadioThread radio;
    QVERIFY(radio.connectRig(dummyConfig()));
    radio.log->clear();
    RigConfig cfg;
    cfg.rigModel = 987654;
    QVERIFY(!radio.connectRig(cfg));
    // The closing of the old radio is reported ahead of the error that belongs to the new one.
    QCOMPARE(radio.log->events, (QStringList{"disconnected", "caps", "error"}));
    QVERIFY(allFalse(radio.log->caps.at(0)));
    QVERIFY(!radio.controller->isConnected());
}

// Settings that match none of the known choices must not stop a connection or raise an error. The
// dummy model is used, so no serial device has to exist behind the path.
void TestHamlibController::outOfRangeSerialSettingsStillOpen_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("handshake");
    QTest::addColumn<int>("dtr");
    QTest::addColumn<int>("rts");
    QTest::addColumn<QString>("port");
    QTest::newRow("parity 7, DTR -1") << 7 << 0 << -1 << 0 << QString();
    QTest::newRow("every field odd") << -4 << 9 << 3 << 100 << QString();
    // The row for comparison: every setting is one the program knows, and the path names a device
    // that exists.
    QTest::newRow("in range") << 2 << 2 << 1 << 2 << QStringLiteral("/dev/null");
    // One slash and 599 letters make a path of 600 characters.
    QTest::newRow("port of 600 bytes") << 0 << 0 << 0 << 0
                                      << QLatin1Char('/') + QString(599, QLatin1Char('x'));
}

void TestHamlibController::outOfRangeSerialSettingsStillOpen()
{
    QFETCH(int, parity);
    QFETCH(int, handshake);
    QFETCH(int, dtr);
    QFETCH(int, rts);
    QFETCH(QString, port);
    RadioThread radio;
    RigConfig cfg = dummyConfig();
    cfg.parity = parity;
    cfg.handshake = handshake;
    cfg.dtrState = dtr;
    cfg.rtsState = rts;
    cfg.port = port;
    QVERIFY(radio.connectRig(cfg));
    QVERIFY(radio.log->errors.isEmpty());
}

void TestHamlibController::disconnectAndDestructorCloseOnce()
{
    // Held by pointer so that the test can destroy the thread and the controller at a chosen
    // moment and look at the signals afterwards.
    auto radio = std::make_unique<RadioThread>();
    QVERIFY(radio->connectRig(dummyConfig()));
    radio->call("disconnectRig");
    radio->call("disconnectRig");   // already closed: nothing more
    QCOMPARE(radio->log->events,
             (QStringList{"connected", "caps", "state", "disconnected", "caps"}));
    QVERIFY(!radio->controller->isConnected());

    QVERIFY(radio->connectRig(dummyConfig()));
    // A second log is needed because the one inside RadioThread goes away with it. It is attached
    // after the connect, so it holds nothing but the signals of the closing.
    SignalLog outlives(radio->controller);
    // Stopping the thread and deleting the controller, as the window's destructor does: the
    // close-out then runs on this thread and its two signals arrive at once.
    radio.reset();
    QCOMPARE(outlives.events, (QStringList{"disconnected", "caps"}));
    QVERIFY(allFalse(outlives.caps.at(0)));
}

// ---- frequency, mode, PTT ----

void TestHamlibController::notConnected()
{
    RadioThread radio;
    QVERIFY(!radio.callBool("setFrequency", 7032.0));
    QVERIFY(!radio.tune(7032.0, QStringLiteral("CW")));
    QCOMPARE(radio.log->errors, (QStringList{"Radio not connected", "Radio not connected"}));
    QCOMPARE(radio.getFrequency(), 0.0);
    QCOMPARE(radio.getMode(), QString());
    radio.log->clear();

    // A Vox radio keys nothing, so there is nothing to fail.
    QVERIFY(radio.callBool("setPtt", true));
    radio.call("requestPoll");
    radio.call("setVolume", 10);
    radio.call("setRfPower", 10);
    radio.call("setMute", true);
    radio.call("setFilter", 0);
    radio.call("setBreakIn", 1);
    radio.call("setKeySpeed", 30);
    radio.call("startTune");
    // None of the calls since clear() may have left an event, not even an error.
    QVERIFY(radio.log->events.isEmpty());
}

void TestHamlibController::setFrequency()
{
    RadioThread radio;
    QVERIFY(radio.connectRig(dummyConfig()));
    radio.log->clear();
    // The fraction has to survive the way to hertz and back: 7032.5 kHz is 7032500 Hz and must
    // read as 7032.5 again.
    QVERIFY(radio.callBool("setFrequency", 7032.5));
    QCOMPARE(radio.log->events, QStringList{"frequency"});
    QCOMPARE(radio.log->frequencies.at(0), 7032.5);
    QCOMPARE(radio.getFrequency(), 7032.5);
}

// The two ends of the accepted range, both of which must be sent: 0.001 kHz is 1 Hz, and 100000000
// kHz is 100 GHz.
void TestHamlibController::frequencyLimits_data()
{
    QTest::addColumn<double>("khz");
    QTest::newRow("1 Hz") << 0.001;
    QTest::newRow("100 GHz") << 100000000.0;
}

void TestHamlibController::frequencyLimits()
{
    QFETCH(double, khz);
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    QVERIFY(radio.callBool("setFrequency", khz));
    // The controller works in kHz and the radio in Hz, hence the factor of 1000. QCOMPARE allows
    // doubles a tiny relative difference, so rounding in the multiplication does no harm.
    QCOMPARE(fake->frequencyHz(), khz * 1000.0);
}

// The values that must be stopped before anything is sent, through both routes that set a
// frequency. NaN needs a row of its own because every ordering comparison with it is false, so a
// plain "less than the minimum" test lets it through.
void TestHamlibController::invalidFrequencyNeverSent_data()
{
    QTest::addColumn<double>("khz");
    QTest::addColumn<bool>("viaTune");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << false;
    QTest::newRow("negative") << -7032.0 << false;
    QTest::newRow("nan") << nan << false;
    QTest::newRow("inf") << inf << false;
    QTest::newRow("-inf") << -inf << false;
    QTest::newRow("tune zero") << 0.0 << true;
    QTest::newRow("tune negative") << -0.001 << true;
    QTest::newRow("tune nan") << nan << true;
    QTest::newRow("tune inf") << inf << true;
    // The radio counts in Hz: 1 Hz up to 100 GHz.
    QTest::newRow("under 1 Hz") << 0.0009 << false;
    QTest::newRow("subnormal") << 1e-320 << false;
    // One hertz above the upper end: 100000000.001 kHz is 100000000001 Hz.
    QTest::newRow("over 100 GHz") << 100000000.001 << false;
    // 1e308 is a finite number of kHz, but multiplying it by 1000 overflows to infinity. A check
    // of the kHz value for being finite is not enough; the value in Hz has to be checked too.
    QTest::newRow("infinite in Hz") << 1e308 << false;
    QTest::newRow("tune under 1 Hz") << 0.0001 << true;
    QTest::newRow("tune infinite in Hz") << 1e308 << true;
}

void TestHamlibController::invalidFrequencyNeverSent()
{
    QFETCH(double, khz);
    QFETCH(bool, viaTune);
    // Against the fake, which would take any number, so that nothing sent goes unseen.
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    // Connecting exchanges commands of its own, so the record is emptied here and the counts below
    // cover the one call under test.
    fake->clearReceived();
    radio.log->clear();

    const bool ok = viaTune ? radio.tune(khz, QStringLiteral("CW")) : radio.callBool("setFrequency", khz);
    QVERIFY(!ok);
    QCOMPARE(radio.log->events, QStringList{"error"});
    QVERIFY2(radio.log->errors.at(0).startsWith(QLatin1String("Invalid frequency")),
             qPrintable(radio.log->errors.at(0)));
    // F sets the frequency and M the mode. An invalid frequency passed to tune must hold back the
    // mode change as well.
    QCOMPARE(fake->receivedCount(QStringLiteral("F")), 0);
    QCOMPARE(fake->receivedCount(QStringLiteral("M")), 0);
    // The fake still has its starting frequency of 14074 kHz, and a refused value does not cost
    // the connection.
    QCOMPARE(fake->frequencyHz(), 14074000.0);
    QVERIFY(radio.controller->isConnected());
}

// Mode names are matched without regard to case. "SSB" is resolved by frequency: LSB below 10 MHz,
// USB from 10 MHz up, so 9999.99 kHz gives LSB and 10000 kHz gives USB. A name that is not
// recognised leaves the radio in the mode it had.
void TestHamlibController::tuneModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("khz");
    QTest::addColumn<QString>("expected");
    // The radio starts each row in AM.
    QTest::newRow("ssb below 10 MHz") << "ssb" << 7090.0 << "LSB";
    QTest::newRow("SSB at 10 MHz") << "SSB" << 10000.0 << "USB";
    QTest::newRow("Ssb just below") << "Ssb" << 9999.99 << "LSB";
    QTest::newRow("ssb above") << "sSb" << 14285.0 << "USB";
    QTest::newRow("usb low") << "usb" << 3600.0 << "USB";
    QTest::newRow("lsb high") << "LSB" << 14200.0 << "LSB";
    QTest::newRow("cwr") << "cwr" << 7030.0 << "CW-R";
    QTest::newRow("cw-r") << "CW-R" << 7030.0 << "CW-R";
    QTest::newRow("cw") << "cw" << 7030.0 << "CW";
    QTest::newRow("nfm") << "NFM" << 145500.0 << "FM";
    // Both NFM and WFM are set as plain FM, although a radio that is already in wide FM is
    // reported as "WFM", as modeNames() shows.
    QTest::newRow("wfm is fm") << "wfm" << 145500.0 << "FM";
    QTest::newRow("fm") << "Fm" << 29600.0 << "FM";
    QTest::newRow("ft8 keeps mode") << "FT8" << 14074.0 << "AM";
    QTest::newRow("empty keeps mode") << "" << 14074.0 << "AM";
    QTest::newRow("not trimmed") << " USB" << 14074.0 << "AM";
}

void TestHamlibController::tuneModes()
{
    QFETCH(QString, mode);
    QFETCH(double, khz);
    QFETCH(QString, expected);
    RadioThread radio;
    QVERIFY(radio.connectRig(dummyConfig()));
    // AM is the starting mode because no recognised name in the table leads to it. A result of AM
    // thus proves that the mode was left alone.
    QVERIFY(radio.tune(1000.0, QStringLiteral("AM")));
    radio.log->clear();

    QVERIFY(radio.tune(khz, mode));
    // Keeping the mode for a name such as FT8 is not an error: the call succeeds and reports the
    // new frequency only.
    QCOMPARE(radio.log->events, QStringList{"frequency"});
    QCOMPARE(radio.getFrequency(), khz);
    QCOMPARE(radio.getMode(), expected);
}

// tune sets the frequency first and the mode second. When the second step is refused the first one
// stands, so the call still returns true and the failure arrives as an error after the frequency
// signal.
void TestHamlibController::tuneModeChangeFails()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    // Refusing starts after the connection is up, and for M alone, so the F command before it goes
    // through.
    fake->setFailing(QStringLiteral("M"), true);

    QVERIFY(radio.tune(7030.0, QStringLiteral("CW")));
    QCOMPARE(radio.log->events, (QStringList{"frequency", "error"}));
    QCOMPARE(radio.log->errors.at(0),
             QStringLiteral("Frequency set, but mode change failed: Command rejected by the rig"));
    QCOMPARE(fake->frequencyHz(), 7030000.0);
}

// When the first step fails, tune stops there: it returns false, reports the same text as
// setFrequency and leaves the mode untouched.
void TestHamlibController::frequencySetFails()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    fake->setFailing(QStringLiteral("F"), true);

    QVERIFY(!radio.callBool("setFrequency", 7030.0));
    QVERIFY(!radio.tune(7030.0, QStringLiteral("CW")));
    QCOMPARE(radio.log->events, (QStringList{"error", "error"}));
    QCOMPARE(radio.log->errors.at(0), QStringLiteral("Failed to set frequency: Command rejected by the rig"));
    QCOMPARE(radio.log->errors.at(1), radio.log->errors.at(0));
    QCOMPARE(fake->receivedCount(QStringLiteral("M")), 0);   // no mode change after a failed set
    QCOMPARE(fake->mode(), QStringLiteral("USB"));
}

// The names shown to the user differ from hamlib's for the reverse and packet modes, for example
// CWR becomes "CW-R" and PKTUSB becomes "PKT-U". A mode that the controller has no name for reads
// as "?".
void TestHamlibController::modeNames_data()
{
    QTest::addColumn<QString>("hamlibMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("AM") << "AM" << "AM";
    QTest::newRow("CWR") << "CWR" << "CW-R";
    QTest::newRow("RTTY") << "RTTY" << "RTTY";
    QTest::newRow("RTTYR") << "RTTYR" << "RTTY-R";
    QTest::newRow("WFM") << "WFM" << "WFM";
    QTest::newRow("PKTLSB") << "PKTLSB" << "PKT-L";
    QTest::newRow("PKTUSB") << "PKTUSB" << "PKT-U";
    QTest::newRow("PKTFM") << "PKTFM" << "PKT-F";
    QTest::newRow("outside the table") << "SAM" << "?";
}

void TestHamlibController::modeNames()
{
    QFETCH(QString, hamlibMode);
    QFETCH(QString, expected);
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    bool ok = false;
    // The mode is set through rigctld before the controller connects. A width of 0 asks hamlib for
    // the normal passband of that mode.
    rigctld->command(QStringLiteral("M %1 0").arg(hamlibMode), &ok);
    QVERIFY(ok);

    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    QCOMPARE(radio.getMode(), expected);
}

// The numbers are the raw PTT types as a configuration stores them. A type outside the known ones
// still connects but fails as soon as the transmitter is to be keyed.
void TestHamlibController::ptt_data()
{
    QTest::addColumn<int>("pttType");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("error");   // a prefix; empty for none
    QTest::newRow("vox") << 0 << true << QString();
    QTest::newRow("cat") << 1 << true << QString();
    QTest::newRow("unknown type keys nothing") << 7 << false << QStringLiteral("PTT ON failed: ");
    // Keying by a serial line opens the PTT port at the rig port's path: a radio without CAT
    // and with a DTR or RTS interface connects only when that path is passed on.
    QTest::newRow("dtr on a pseudo-terminal") << 2 << true << QString();
    QTest::newRow("rts on a pseudo-terminal") << 3 << true << QString();
}

void TestHamlibController::ptt()
{
    QFETCH(int, pttType);
    QFETCH(bool, expected);
    QFETCH(QString, error);
    RadioThread radio;
    RigConfig cfg = dummyConfig();
    cfg.pttType = pttType;
    // Has to stay open through the connect and both keying calls, since closing the master hangs
    // up the device that the path names.
    PseudoTerminal line;
    if (pttType == int(PttType::Dtr) || pttType == int(PttType::Rts)) {
        QVERIFY(line.open());
        cfg.port = line.path;
    }
    QVERIFY(radio.connectRig(cfg));
    // Even the unknown type gets this far without an error; its failure must show at setPtt and
    // not earlier.
    QVERIFY(radio.log->errors.isEmpty());
    radio.log->clear();
    QCOMPARE(radio.callBool("setPtt", true), expected);
    // Rows that expect success also release the transmitter again. The failing row checks for one
    // error, whose text goes on after the prefix with the reason.
    if (error.isEmpty()) {
        QVERIFY(radio.log->errors.isEmpty());
        QVERIFY(radio.callBool("setPtt", false));
    } else {
        QCOMPARE(radio.log->errors.size(), 1);
        QVERIFY2(radio.log->errors.at(0).startsWith(error), qPrintable(radio.log->errors.at(0)));
        QVERIFY(radio.log->errors.at(0).size() > error.size());
    }
}

// ---- polling ----

void TestHamlibController::pollDummy()
{
    RadioThread radio;
    QVERIFY(radio.connectRig(dummyConfig()));
    QVERIFY(radio.tune(14062.0, QStringLiteral("CW")));
    radio.log->clear();
    radio.call("requestPoll");
    QCOMPARE(radio.log->events, QStringList{"poll"});
    QCOMPARE(radio.log->polls.at(0).first, 14062.0);
    QCOMPARE(radio.log->polls.at(0).second, QStringLiteral("CW"));
}

// A radio that dies is given up at the fifth failed poll in a row. The first four are swallowed
// without any event and the connection stays up; the fifth reports the loss and closes.
void TestHamlibController::pollKilledRigctldDisconnectsOnFifth()
{
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    QVERIFY(radio.tune(7032.0, QStringLiteral("CW")));
    radio.log->clear();
    // A good poll first, so that frequency and mode have been read successfully shortly before the
    // process is killed.
    radio.call("requestPoll");
    QCOMPARE(radio.log->events, QStringList{"poll"});
    QCOMPARE(radio.log->polls.at(0), qMakePair(7032.0, QStringLiteral("CW")));
    radio.log->clear();

    rigctld->kill();
    // hamlib's cache would answer some of these with success and hide the dead radio.
    for (int i = 0; i < 4; ++i) {
        radio.call("requestPoll");
        QVERIFY2(radio.log->events.isEmpty(), qPrintable(radio.log->events.join(',')));
        QVERIFY(radio.controller->isConnected());
    }
    radio.call("requestPoll");
    // The error comes ahead of the closing signals, so the reason is known when the disconnect
    // arrives.
    QCOMPARE(radio.log->events, (QStringList{"error", "disconnected", "caps"}));
    QCOMPARE(radio.log->errors.at(0), kLostText);
    QVERIFY(allFalse(radio.log->caps.at(0)));
    QVERIFY(!radio.controller->isConnected());

    radio.log->clear();
    // A poll timer may fire once more after the loss. That poll must not repeat the error or the
    // disconnect.
    radio.call("requestPoll");
    QVERIFY(radio.log->events.isEmpty());
}

// The limit applies to failures in a row, and a reading of 0 Hz counts as a failure just like a
// refused command. Two of each make four, one short of the limit, and the good poll after them
// clears the count.
void TestHamlibController::pollFailuresCountOnlyInARow()
{
    // Once it has read a frequency, hamlib 4.5 answers a later 0 Hz with that frequency; a
    // radio that reports 0 Hz from the start gets through.
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    fake->setFrequencyHz(0);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();

    // Two reads of 0 Hz and two refused reads, then a good one: the count starts again.
    radio.call("requestPoll");
    radio.call("requestPoll");
    fake->setFailing(QStringLiteral("f"), true);
    radio.call("requestPoll");
    radio.call("requestPoll");
    QVERIFY(radio.log->events.isEmpty());
    fake->setFailing(QStringLiteral("f"), false);
    fake->setFrequencyHz(3573000.0);
    radio.call("requestPoll");
    QCOMPARE(radio.log->events, QStringList{"poll"});
    QCOMPARE(radio.log->polls.at(0).first, 3573.0);
    radio.log->clear();

    // Four more failures bring the total to eight. The radio is still connected after them, which
    // shows that the good poll did reset the count; the next failure is the fifth in this run and
    // closes the connection.
    fake->setFailing(QStringLiteral("f"), true);
    for (int i = 0; i < 4; ++i)
        radio.call("requestPoll");
    QVERIFY(radio.log->events.isEmpty());
    QVERIFY(radio.controller->isConnected());
    radio.call("requestPoll");
    QCOMPARE(radio.log->events, (QStringList{"error", "disconnected", "caps"}));
    QCOMPARE(radio.log->errors.at(0), kLostText);
    QVERIFY(allFalse(radio.log->caps.at(0)));

    // A new connection starts counting afresh.
    fake->setFailing(QStringLiteral("f"), false);
    // Answers are allowed again for the time of the connect, then refused. Four failures on the
    // new connection must not add up with the five that ended the old one.
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    fake->setFailing(QStringLiteral("f"), true);
    radio.log->clear();
    for (int i = 0; i < 4; ++i)
        radio.call("requestPoll");
    QVERIFY(radio.controller->isConnected());
    QVERIFY(radio.log->events.isEmpty());
}

// Only the frequency decides whether a poll has failed. With the mode refused, the poll still
// reports the frequency and passes an empty mode.
void TestHamlibController::pollModeReadFailureIsNoFailure()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    fake->setFailing(QStringLiteral("m"), true);
    // Six polls, one more than it takes to lose a connection, so a mode failure that was counted
    // would show.
    for (int i = 0; i < 6; ++i)
        radio.call("requestPoll");
    QCOMPARE(radio.log->polls.size(), 6);
    QCOMPARE(radio.log->polls.at(5), qMakePair(14074.0, QString()));
    QVERIFY(radio.controller->isConnected());
}

// An infinite frequency parses as a number but is useless. getFrequency turns it into 0.0, and
// polls treat it as a failed read that leads to the same disconnect after the fifth.
void TestHamlibController::pollOfNoFiniteFrequencyIsAFailure()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    fake->setFrequencyHz(std::numeric_limits<double>::infinity());
    QCOMPARE(radio.getFrequency(), 0.0);
    for (int i = 0; i < 4; ++i)
        radio.call("requestPoll");
    QVERIFY(radio.log->polls.isEmpty());
    radio.call("requestPoll");
    QCOMPARE(radio.log->events, (QStringList{"error", "disconnected", "caps"}));
    QCOMPARE(radio.log->errors.at(0), kLostText);
}

// While one poll waits for a slow radio, further requests queue up behind it. They have to be
// dropped when their turn comes, or the thread would spend 1.2 s on each of the five and fall ever
// further behind the timer.
void TestHamlibController::pollsDoNotPileUp()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    fake->clearReceived();
    fake->setReplyDelayMs(QStringLiteral("f"), 1200);

    // A poll timer keeps firing while the radio is slow to answer.
    QVERIFY(QMetaObject::invokeMethod(radio.controller, "requestPoll", Qt::QueuedConnection));
    // Waits until the first poll is really at the radio. Requests made before that moment would
    // not arrive during a running poll, which is the case under test.
    QTRY_COMPARE(fake->receivedCount(QStringLiteral("f")), 1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(QMetaObject::invokeMethod(radio.controller, "requestPoll", Qt::QueuedConnection));
    radio.sync();
    // The second round also waits for anything that the queue put behind the first one while it
    // was being worked off.
    radio.sync();
    QCOMPARE(fake->receivedCount(QStringLiteral("f")), 1);
    QCOMPARE(radio.log->polls.size(), 1);

    // Once the backlog is gone the next tick polls again.
    fake->setReplyDelayMs(QStringLiteral("f"), 0);
    radio.call("requestPoll");
    // The record was not cleared in between, so 2 means the delayed poll and this one.
    QCOMPARE(fake->receivedCount(QStringLiteral("f")), 2);
    QCOMPARE(radio.log->polls.size(), 2);
}

void TestHamlibController::silentRadioBlocksForThePortTimeout()
{
    // hamlib's network rig waits 10 s by default; the controller's 2 s keep a dead radio from
    // holding the radio thread that long.
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    // Set after the connection is up, because opening the network rig needs answers too.
    fake->setSilent(true);
    QElapsedTimer clock;
    clock.start();
    radio.call("requestPoll");
    const qint64 ms = clock.elapsed();
    // Wide bounds around the 2 s timeout: at least 1.5 s shows that the call did wait for the
    // radio, and less than 5 s rules out the 10 s default even on a busy machine.
    QVERIFY2(ms >= 1500 && ms < 5000, qPrintable(QString::number(ms)));
    // A single timeout is one failed poll, too few to report or to disconnect.
    QVERIFY(radio.log->events.isEmpty());
    QVERIFY(radio.controller->isConnected());
}

// ---- levels, switches, capabilities, state ----

void TestHamlibController::levelsReachRadio()
{
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    radio.log->clear();

    radio.call("setVolume", 42);
    QCOMPARE(levelOf(*rigctld, "AF"), 0.42);
    radio.call("setVolume", 150);
    QCOMPARE(levelOf(*rigctld, "AF"), 1.0);
    radio.call("setVolume", -5);
    QCOMPARE(levelOf(*rigctld, "AF"), 0.0);

    radio.call("setRfPower", 25);
    QCOMPARE(levelOf(*rigctld, "RFPOWER"), 0.25);
    radio.call("setRfPower", 101);
    QCOMPARE(levelOf(*rigctld, "RFPOWER"), 1.0);

    // Key speed is sent as it is, not as a fraction, and is clamped to 5 to 60: 3 becomes 5 and 99
    // becomes 60.
    radio.call("setKeySpeed", 28);
    QCOMPARE(levelOf(*rigctld, "KEYSPD"), 28.0);
    radio.call("setKeySpeed", 3);
    QCOMPARE(levelOf(*rigctld, "KEYSPD"), 5.0);
    radio.call("setKeySpeed", 99);
    QCOMPARE(levelOf(*rigctld, "KEYSPD"), 60.0);

    QVERIFY(radio.log->events.isEmpty());
}

// Semi and full break-in are two separate functions on the radio but one choice in the program: 0
// is off, 1 semi, 2 full, and any other number acts as off.
void TestHamlibController::breakIn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("semi");
    QTest::addColumn<bool>("full");
    QTest::newRow("off") << 0 << false << false;
    QTest::newRow("semi") << 1 << true << false;
    QTest::newRow("full") << 2 << false << true;
    QTest::newRow("other") << 7 << false << false;
}

void TestHamlibController::breakIn()
{
    QFETCH(int, mode);
    QFETCH(bool, semi);
    QFETCH(bool, full);
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    // Both functions are switched on beforehand, so a row passes only if the controller switches
    // off the one that is not wanted. Sending just the wanted one would leave both on.
    rigctld->command(QStringLiteral("U SBKIN 1"));
    rigctld->command(QStringLiteral("U FBKIN 1"));
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    radio.call("setBreakIn", mode);
    QCOMPARE(funcOf(*rigctld, "SBKIN"), semi);
    QCOMPARE(funcOf(*rigctld, "FBKIN"), full);
}

// The numbers 0, 1 and 2 stand for narrow, normal and wide, and any other one for normal. The
// width in Hz depends on the radio's present mode: narrow is 1800 in USB but 50 in CW.
void TestHamlibController::filterWidth_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("expected");
    QTest::newRow("usb narrow") << 0 << "USB" << 1800;
    QTest::newRow("usb normal") << 1 << "USB" << 2400;
    QTest::newRow("usb wide") << 2 << "USB" << 3000;
    QTest::newRow("other is normal") << 7 << "USB" << 2400;
    QTest::newRow("cw narrow") << 0 << "CW" << 50;
    QTest::newRow("cw wide") << 2 << "CW" << 2400;
}

void TestHamlibController::filterWidth()
{
    QFETCH(int, filter);
    QFETCH(QString, mode);
    QFETCH(int, expected);
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    // The starting width of 1000 Hz is none of the expected ones, so a filter command that did
    // nothing cannot pass.
    rigctld->command(QStringLiteral("M %1 1000").arg(mode));
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    radio.call("setFilter", filter);
    const QStringList now = rigctld->command(QStringLiteral("m"));
    // hamlib sets mode and width with one command, so changing the filter has to send the present
    // mode back unchanged.
    QCOMPARE(now.value(0), mode);
    QCOMPARE(now.value(1).toInt(), expected);
}

void TestHamlibController::startTune()
{
    auto fake = startFake(FakeRigctld::dummyProfile());
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    fake->clearReceived();
    radio.call("startTune");
    // Exactly one command may go out. Comparing the whole list also catches extra traffic.
    QCOMPARE(fake->received(), QStringList{"G TUNE"});
}

void TestHamlibController::stateRead_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("expected");
    // Traces the conversion of what the radio reports. AF 0.426 is 42.6 percent and rounds to 43,
    // 1800 Hz is the narrow USB filter and gives 0, and with both break-in functions on the result
    // is 2, full.
    QTest::newRow("narrow, full wins over semi")
        << QStringList{"L AF 0.426", "L RFPOWER 0.5", "L KEYSPD 25", "U MUTE 1", "U SBKIN 1",
                       "U FBKIN 1", "M USB 1800"}
        << "volume=43 rfPower=50 filter=0 keySpeed=25 breakIn=2 muted=1";
    // Here 0.054 is 5.4 percent and rounds down to 5, a key speed of 70 is clamped to 60, and 2400
    // Hz counts as wide because the mode is CW; in USB the same width is the normal one.
    QTest::newRow("wide, semi, clamped speed")
        << QStringList{"L AF 1.0", "L RFPOWER 0.054", "L KEYSPD 70", "U SBKIN 1", "M CW 2400"}
        << "volume=100 rfPower=5 filter=2 keySpeed=60 breakIn=1 muted=0";
    // 2000 Hz matches none of the dummy's USB filters of 1800, 2400 and 3000 Hz and is reported as
    // normal. A key speed of 4 is raised to 5.
    QTest::newRow("between narrow and wide is normal")
        << QStringList{"L KEYSPD 4", "M USB 2000"}
        << "volume=0 rfPower=0 filter=1 keySpeed=5 breakIn=0 muted=0";
}

void TestHamlibController::stateRead()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, expected);
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    // The radio is prepared before the connect because the state is read once, while connecting.
    // Each command is checked, since a refused one would leave a value that the row does not
    // expect.
    for (const QString &cmd : std::as_const(setup)) {
        bool ok = false;
        rigctld->command(cmd, &ok);
        QVERIFY2(ok, qPrintable(cmd));
    }
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    QCOMPARE(radio.log->states.size(), 1);
    QCOMPARE(describe(radio.log->states.at(0)), expected);
}

// Three ways to learn nothing useful: the radio offers no readable controls, it offers them but
// refuses each read, or it answers levels with text that is no finite number. In all three the
// state must keep its defaults.
void TestHamlibController::stateFromRadioReportingNothing_data()
{
    QTest::addColumn<FakeRigctld::Profile>("profile");
    QTest::addColumn<QStringList>("failing");
    QTest::newRow("reads nothing") << FakeRigctld::Profile() << QStringList();
    QTest::newRow("every read refused")
        << FakeRigctld::dummyProfile() << QStringList{"l", "u", "m"};
    QTest::newRow("levels not numbers") << FakeRigctld::dummyProfile() << QStringList{"u", "m"};
}

void TestHamlibController::stateFromRadioReportingNothing()
{
    QFETCH(FakeRigctld::Profile, profile);
    QFETCH(QStringList, failing);
    auto fake = startFake(profile);
    QVERIFY(fake);
    // The row is recognised by its name, so the text here and in the data function has to change
    // together.
    const bool garbled = QByteArray(QTest::currentDataTag()) == "levels not numbers";
    fake->setLevel(QStringLiteral("AF"), garbled ? QStringLiteral("nan") : QStringLiteral("0.1"));
    fake->setLevel(QStringLiteral("RFPOWER"), garbled ? QStringLiteral("inf") : QStringLiteral("0.2"));
    // Only AF and RFPOWER are garbled. In that row KEYSPD stays an ordinary 20, and the outcome
    // must still match a default RadioState. The 33 of the other rows would show up if it were
    // taken over.
    fake->setLevel(QStringLiteral("KEYSPD"), garbled ? QStringLiteral("20") : QStringLiteral("33"));
    // Muted, full break-in and a narrow filter are chosen so that a value slipping through despite
    // the refusal changes the result.
    fake->setFunc(QStringLiteral("MUTE"), true);
    fake->setFunc(QStringLiteral("FBKIN"), true);
    fake->setMode(QStringLiteral("USB"), 1800);
    // Set before connecting, unlike in most tests, because the reads made during the connect are
    // the ones that have to fail.
    for (const QString &cmd : std::as_const(failing))
        fake->setFailing(cmd, true);

    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    QCOMPARE(radio.log->states.size(), 1);
    QCOMPARE(describe(radio.log->states.at(0)), describe(RadioState()));
}

// Each row gives the fake a few abilities and lists the controls that may be offered for them. The
// profile is reset to a blank one before each new row, so that nothing carries over from the row
// above.
void TestHamlibController::capabilities_data()
{
    QTest::addColumn<FakeRigctld::Profile>("profile");
    QTest::addColumn<QString>("expected");
    const quint64 usb = RIG_MODE_USB;

    FakeRigctld::Profile p;
    QTest::newRow("nothing") << p
        << "volume=0 rfPower=0 mute=0 filter=0 semi=0 full=0 breakIn=0 keySpeed=0 tune=0";

    p = FakeRigctld::Profile();
    // Without a mute function the radio can still be muted by turning the AF level to 0, so being
    // able to set that level is enough for mute.
    p.setLevel = RIG_LEVEL_AF;
    p.getFunc = RIG_FUNC_MUTE;   // readable only: no use for muting
    QTest::newRow("AF level, mute by fallback") << p
        << "volume=1 rfPower=0 mute=1 filter=0 semi=0 full=0 breakIn=0 keySpeed=0 tune=0";

    p = FakeRigctld::Profile();
    p.setFunc = RIG_FUNC_MUTE;
    QTest::newRow("mute function only") << p
        << "volume=0 rfPower=0 mute=1 filter=0 semi=0 full=0 breakIn=0 keySpeed=0 tune=0";

    p = FakeRigctld::Profile();
    // Either kind of break-in makes the general break-in flag true; semi and full tell which one
    // the radio has.
    p.setFunc = RIG_FUNC_SBKIN;
    p.getLevel = RIG_LEVEL_KEYSPD | RIG_LEVEL_RFPOWER;   // readable only
    QTest::newRow("semi break-in only") << p
        << "volume=0 rfPower=0 mute=0 filter=0 semi=1 full=0 breakIn=1 keySpeed=0 tune=0";

    p = FakeRigctld::Profile();
    p.setFunc = RIG_FUNC_FBKIN;
    p.setLevel = RIG_LEVEL_KEYSPD | RIG_LEVEL_RFPOWER;
    QTest::newRow("full break-in, key speed, power") << p
        << "volume=0 rfPower=1 mute=0 filter=0 semi=0 full=1 breakIn=1 keySpeed=1 tune=0";

    p = FakeRigctld::Profile();
    p.vfoOps = RIG_OP_TUNE;
    // The order matters: hamlib takes the first filter listed for a mode as the normal one and
    // looks for narrower and wider ones after it. Here 2400 is normal and 1800 is narrow.
    p.filters = {{usb, 2400}, {usb, 1800}};
    QTest::newRow("tuner, narrow USB") << p
        << "volume=0 rfPower=0 mute=0 filter=1 semi=0 full=0 breakIn=0 keySpeed=0 tune=1";

    p = FakeRigctld::Profile();
    // Other VFO operations do not count as a tuner, so tune stays 0. One wider filter is enough to
    // offer the filter control, just as one narrower filter was above.
    p.vfoOps = RIG_OP_UP | RIG_OP_DOWN;
    p.filters = {{usb, 2400}, {usb, 3000}};
    QTest::newRow("wide USB, no tuner") << p
        << "volume=0 rfPower=0 mute=0 filter=1 semi=0 full=0 breakIn=0 keySpeed=0 tune=0";

    p = FakeRigctld::Profile();
    // CW has a choice of widths here but USB has a single one, and the filter control is offered
    // according to USB.
    p.filters = {{usb, 2400}, {RIG_MODE_CW, 500}, {RIG_MODE_CW, 250}};
    QTest::newRow("narrow CW only: USB decides") << p
        << "volume=0 rfPower=0 mute=0 filter=0 semi=0 full=0 breakIn=0 keySpeed=0 tune=0";
}

void TestHamlibController::capabilities()
{
    QFETCH(FakeRigctld::Profile, profile);
    QFETCH(QString, expected);
    auto fake = startFake(profile);
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    // One set of capabilities per connection; a second one would mean they were announced twice.
    QCOMPARE(radio.log->caps.size(), 1);
    QCOMPARE(describe(radio.log->caps.at(0)), expected);
}

void TestHamlibController::muteUsesFunctionWhenPresent()
{
    auto rigctld = startRigctld();
    QVERIFY(rigctld);
    rigctld->command(QStringLiteral("L AF 0.6"));
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(rigctld->address())));
    radio.call("setMute", true);
    QVERIFY(funcOf(*rigctld, "MUTE"));
    QCOMPARE(levelOf(*rigctld, "AF"), 0.6);
    radio.call("setMute", false);
    QVERIFY(!funcOf(*rigctld, "MUTE"));
    QCOMPARE(levelOf(*rigctld, "AF"), 0.6);
}

// This radio can read and set its AF level but has no mute function, so muting saves the level and
// sets it to 0, and unmuting puts the saved level back.
void TestHamlibController::muteFallbackKeepsVolume()
{
    FakeRigctld::Profile p;
    p.getLevel = RIG_LEVEL_AF;
    p.setLevel = RIG_LEVEL_AF;
    auto fake = startFake(p);
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));

    // Unmuting with nothing saved restores the default level.
    radio.call("setMute", false);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.75);

    // Changed at the radio and not through the controller, so the mute has to read the level to
    // learn about the 0.42.
    fake->setLevel(QStringLiteral("AF"), QStringLiteral("0.42"));
    radio.call("setMute", true);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.0);
    // A second mute finds the level at 0; it must not become the level to restore.
    radio.call("setMute", true);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.0);
    radio.call("setMute", false);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.42);

    // A level the operator sets while muted is the one the next mute saves.
    radio.call("setMute", true);
    // Setting the volume to 30 while muted makes the level 0.3. The next mute has to save that
    // value, and not go on holding the 0.42 from before.
    radio.call("setVolume", 30);
    radio.call("setMute", true);
    radio.call("setMute", false);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.3);
    QVERIFY(radio.log->errors.isEmpty());
}

// Muting goes ahead even when the level cannot be read. With nothing saved, the later unmute falls
// back to the default of 0.75 and not to the 0.2 the radio had.
void TestHamlibController::muteFallbackFailedRead()
{
    FakeRigctld::Profile p;
    p.getLevel = RIG_LEVEL_AF;
    p.setLevel = RIG_LEVEL_AF;
    auto fake = startFake(p);
    QVERIFY(fake);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    fake->setLevel(QStringLiteral("AF"), QStringLiteral("0.2"));
    fake->setFailing(QStringLiteral("l"), true);
    radio.call("setMute", true);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.0);
    radio.call("setMute", false);
    QCOMPARE(fake->level(QStringLiteral("AF")).toDouble(), 0.75);
}

// The front end may call a control that the radio lacks or refuses. Such a call must not raise an
// error, change the capabilities or close the connection.
void TestHamlibController::missingControlsFailSilently()
{
    FakeRigctld::Profile p;
    p.filters = {{RIG_MODE_USB, 2400}};   // a normal passband only
    auto fake = startFake(p);
    QVERIFY(fake);
    // A width that no filter has, so that the normal filter set further down shows as a change
    // from 2100 to 2400 Hz.
    fake->setMode(QStringLiteral("USB"), 2100);
    RadioThread radio;
    QVERIFY(radio.connectRig(netConfig(fake->address())));
    radio.log->clear();
    fake->clearReceived();
    fake->setFailing(QStringLiteral("L"), true);
    fake->setFailing(QStringLiteral("U"), true);
    fake->setFailing(QStringLiteral("G"), true);

    radio.call("setVolume", 50);
    radio.call("setRfPower", 50);
    radio.call("setKeySpeed", 20);
    radio.call("setMute", true);   // neither a mute function nor an AF level: nothing sent
    radio.call("setBreakIn", 2);
    radio.call("startTune");
    radio.call("setFilter", 0);    // no narrow passband defined: nothing sent
    radio.call("setFilter", 2);
    // M is not among the refused commands, so a count of 0 means that neither narrow nor wide was
    // attempted.
    QCOMPARE(fake->receivedCount(QStringLiteral("M")), 0);
    radio.call("setFilter", 1);
    QVERIFY(radio.log->events.isEmpty());
    QVERIFY(radio.controller->isConnected());
    QCOMPARE(fake->widthHz(), 2400);

    // The filter command needs the present mode. Sending a width with a guessed mode could switch
    // the radio to another one.
    fake->setFailing(QStringLiteral("m"), true);
    fake->clearReceived();
    radio.call("setFilter", 1);   // the mode cannot be read: nothing set
    QCOMPARE(fake->receivedCount(QStringLiteral("M")), 0);
}

// ---- rig list ----

void TestHamlibController::availableRigsSorted()
{
    RadioThread radio;   // loads the backends, as the window's controller does
    const QStringList rigs = HamlibController::availableRigs();
    QVERIFY(rigs.size() > 100);
    QVERIFY(rigs.contains(QStringLiteral("1 — Hamlib Dummy")));
    QVERIFY(rigs.contains(QStringLiteral("2 — Hamlib NET rigctl")));
    QStringList unique = rigs;
    // removeDuplicates() returns how many entries it took out and alters the list it works on,
    // hence the copy.
    QCOMPARE(unique.removeDuplicates(), 0);

    // An entry is the model number, a dash between spaces, the manufacturer and the model name.
    const QRegularExpression shape(QStringLiteral("^\\d+ — \\S.* .+$"));
    // Cuts off the number and the three characters of the separator, so "1 — Hamlib Dummy" is
    // compared as "Hamlib Dummy".
    auto key = [](const QString &entry) { return entry.mid(entry.indexOf(QStringLiteral(" — ")) + 3); };
    for (int i = 0; i < rigs.size(); ++i) {
        QVERIFY2(shape.match(rigs.at(i)).hasMatch(), qPrintable(rigs.at(i)));
        // Each entry is compared with the one before it, which is enough to prove the order of the
        // whole list. Equal keys are allowed, since two models may share a name under different
        // numbers.
        if (i > 0)
            QVERIFY2(QString::compare(key(rigs.at(i - 1)), key(rigs.at(i)), Qt::CaseInsensitive) <= 0,
                     qPrintable(rigs.at(i - 1) + " / " + rigs.at(i)));
    }
    // By manufacturer and model, not by number.
    QVERIFY(rigs.indexOf(QStringLiteral("1 — Hamlib Dummy")) > 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestHamlibController)
#include "tst_hamlibcontroller.moc"
