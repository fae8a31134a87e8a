// The main window's radio panel as the operator meets it: hamlib's dummy rig in the process,
// a real rigctld -m 1 behind hamlib's network rig, and a scripted rigctld that records every
// command; the bridge to the companion program played by a WebSocket server on loopback.
// Covers tune on the operator's own selection (never on one the table makes) and the Tune
// button, the strip's levels and switches, enabling by capabilities, five failed polls, the
// reconnect timer and the start-up connection, polls against a slow radio, and which
// controller each kind of request reaches while the bridge is linked and while it is not.
#include "desktop/MainWindow.h"
#include "desktop/RadioSetupDialog.h"

#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "support/FakeCompanion.h"
#include "support/FakeRigctld.h"
#include "support/HamlibHarness.h"
#include "support/LoopbackPorts.h"
#include "support/MainWindowTestAccess.h"
#include "support/ModalDialogs.h"
#include "support/OfflineNetwork.h"
#include "support/RigctldProcess.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <hamlib/rig.h>

#include <atomic>
#include <functional>
#include <memory>

// Drives a real MainWindow through its widgets and public calls, then checks what arrives at the
// radio, at the bridge and on the screen. init() builds a new window with a log of the
// controller's signals, and most tests then open a radio with connectVia() or link the bridge with
// linkBridge(). The controller works on a thread of its own, so a test acts, calls settle() to let
// queued work run and its answers return, and compares after that. Data-driven tests carry their
// action as a Request, a function called with the test object. cleanup() takes the shared objects
// down in a fixed order, the window before the peers it talks to.
class TestRadioPanel;
using Request = std::function<void(TestRadioPanel &)>;
// QTest data columns need a type known to Qt's meta-type system, and a std::function is not known
// by itself. The macro has to stand at global scope and before the first addColumn<Request>(). The
// forward declaration above is enough, because Request takes the test object by reference.
Q_DECLARE_METATYPE(Request)

namespace {

// The status label falls back to this text after any loss of the radio, so tests expect it even
// when a port is configured.
const QString kUnconfigured = QStringLiteral("Radio unconfigured — consult the settings");
const QString kLostText =
    QStringLiteral("Radio connection lost — auto-disconnecting after repeated errors");
// The key of the spot that cwSpot() builds by default: callsign, reference and kHz joined by bars.
// If the defaults there change, this must follow, or tuneToSpot(kSpotKey) finds no spot.
const QString kSpotKey = QStringLiteral("K1AAA|US-0001|7032");

// Model 1 is hamlib's dummy backend, which runs inside the process and needs no device. The port
// is filled in all the same, because the window treats an empty port as "no radio configured" and
// then makes no automatic connection.
RigConfig dummyRig()
{
    RigConfig config;
    config.rigModel = 1;
    config.port = QStringLiteral("/dev/null");
    return config;
}

// Model 2 is hamlib's network rig, a client for rigctld. Its port field holds host:port, so the
// same helper serves the real rigctld, the scripted one and a closed address.
RigConfig netRig(const QString &address)
{
    RigConfig config;
    config.rigModel = 2;
    config.port = address;
    return config;
}

// An address on 127.0.0.1 where every connection is refused.
QString closedAddress()
{
    return QStringLiteral("127.0.0.1:%1").arg(refusedLoopbackPort());
}

// Builds the one spot most tests use. The time is taken relative to now, so the spot has the same
// age on every run. Tests that need several stations change the fields of the returned copy.
StationSpot cwSpot(double khz = 7032.0)
{
    StationSpot spot;
    spot.source = SpotSource::POTA;
    spot.callsign = QStringLiteral("K1AAA");
    spot.reference = QStringLiteral("US-0001");
    spot.freqKhz = khz;
    spot.mode = QStringLiteral("CW");
    spot.spotTime = QDateTime::currentDateTimeUtc().addSecs(-30);
    return spot;
}

// The commands that change the radio, as hamlib's network rig sends them; reads, VFO
// selection and lock queries are left out.
QStringList setCommands(const FakeRigctld &rig)
{
    static const QStringList kinds = {"F", "M", "L", "U", "G"};
    QStringList lines;
    for (const QString &line : rig.received()) {
        // The first word is compared whole and with its case: "F 7032000.000000" gives "F" and
        // stays, while the read command "f" is dropped. The order of arrival is kept, so callers
        // can check sequences as well as contents.
        if (kinds.contains(line.section(QLatin1Char(' '), 0, 0)))
            lines.append(line);
    }
    return lines;
}

// A bridge message without its envelope's "type" and "id": {"cmd":…,"data":…}.
QString commandText(QJsonObject message)
{
    message.remove(QStringLiteral("type"));
    message.remove(QStringLiteral("id"));
    // QJsonObject keeps its keys sorted, so "cmd" comes before "data" and the text can be compared
    // literally. Whole numbers print without decimals: a freq_khz of 7032.0 becomes 7032.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The starting point for the capability rows, which switch single abilities off again. A default
// RadioCaps() is the other extreme, a radio that can do nothing.
RadioCaps allCaps()
{
    RadioCaps caps;
    caps.canVolume = caps.canRfPower = caps.canMute = caps.canFilter = true;
    caps.canSemiBreakIn = caps.canFullBreakIn = caps.canBreakIn = true;
    caps.canKeySpeed = caps.canTune = true;
    return caps;
}

// The handler in force before initTestCase(). Each message that is not dropped is passed on to it,
// so warnings still show up in the test's output.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform remarks on every message box it shows; nothing else is dropped.
void dropSizeHintRemarks(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    g_previousHandler(type, context, text);
}

// Counts the queued calls delivered to one object on its own thread.
class MetaCallCounter : public QObject
{
public:
    // Atomic because the filter counts on the radio thread while the test resets and reads the
    // value on its own.
    std::atomic<int> count{0};

protected:
    // Qt calls an event filter only when it lives in the same thread as the object it watches, so
    // the counter must be moved to the radio thread before it is installed. Calls queued with
    // invokeMethod arrive as MetaCall events, which is what makes them countable here.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        // False lets the event travel on to the controller. True would swallow the very calls
        // being counted.
        return false;
    }
};

} // namespace

// QTest runs the private slots as tests in the order they are declared, with init() and cleanup()
// around each data row, and a slot ending in _data fills the table for its namesake. A helper must
// therefore stay out of that section, or it would be run as a test.
class TestRadioPanel : public QObject
{
    Q_OBJECT

public:
    // The window keeps its settings in here, so the directory has to outlive it. cleanup() leaves
    // it alone; the next init() replaces it, when the old window is already gone.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
    // What the window's controller reports, received on this thread.
    std::unique_ptr<SignalLog> radio;
    // Null unless the test calls startFakeRig().
    std::unique_ptr<FakeRigctld> rig;
    // Null until linkBridge() makes it. The unlinked half of routing() makes one too, to show that
    // nobody connects to it.
    std::unique_ptr<FakeCompanion> companion;

    // Everything queued to the radio thread so far has run, and what it sent back has been
    // delivered to the window.
    void settle();
    void selectRow(int row);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void slotNamesResolve_data();
    void slotNamesResolve();

    void dummyRigFillsAndEmptiesTheStrip();
    void capabilitiesEnableControls_data();
    void capabilitiesEnableControls();
    void radioWithoutBreakInOrTuner();
    void stateReadIsShownWithoutBeingSentBack();
    void stripControlsReachRigctld();
    void exclusiveButtonsResendWhenClickedAgain();

    void tuneOnSelectionAndTuneButton();
    void tuneButtonWithoutRadioAsks_data();
    void tuneButtonWithoutRadioAsks();
    void tuneButtonWithoutFrequencyDoesNothing();
    void tuneToSpotRefuses();
    void onlyTheOperatorsSelectionTunes_data();
    void onlyTheOperatorsSelectionTunes();

    void fiveFailedPollsThenReconnect();
    void reconnectTimerLeavesConnectedRadioAlone();
    void startupConnectionAfterDelay();
    void failedStartupConnectionIsNotRetried();
    void pollsDoNotQueueUpBehindSlowRadio();

    void bridgeTakesOverAndGivesBack_data();
    void bridgeTakesOverAndGivesBack();
    void routing_data();
    void routing();
    void connectionRequestsAlwaysGoToHamlib_data();
    void connectionRequestsAlwaysGoToHamlib();
    void teardownWhileLinked();

private:
    // Gives just the message showing now. Tests clear the status bar before an action when they
    // must prove that a text is new or that none was written.
    QString message() const { return window->statusBar()->currentMessage(); }
    bool connectVia(const RigConfig &config);
    bool startFakeRig(const FakeRigctld::Profile &profile = FakeRigctld::dummyProfile());
    bool linkBridge();
    // Waits until everything the window sent over the bridge so far has arrived.
    bool bridgeDrained();
    void addSpot(double khz = 7032.0);
    // Answers the next question box with the button; its title, text and buttons are kept.
    void answerQuestion(QMessageBox::StandardButton answer);
    QString enabledText() const;
    QString checkedText() const;

    // The three question fields are filled by answerQuestion() at the moment it clicks. An empty
    // title afterwards means that no box was answered; init() clears them for each test.
    QString m_questionTitle;
    QString m_questionText;
    QMessageBox::StandardButtons m_questionButtons;
};

void TestRadioPanel::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(dropSizeHintRemarks);
    // Done once, before the first window exists, so the spot fetchers cannot reach the public
    // services and fill the table with live spots.
    QVERIFY(sendNetworkNowhere());
}

void TestRadioPanel::init()
{
    // A fresh home per test: the window writes its settings file, which the next window
    // would otherwise read.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // This has to come before the MainWindow is constructed, because the window looks for its
    // settings under the home directory.
    qputenv("HOME", home->path().toLocal8Bit());
    window = std::make_unique<MainWindow>();
    window->show();
    radio = std::make_unique<SignalLog>(inside(window).hamlib());
    // With the network leading nowhere the first fetches are bound to fail. Waiting for that here,
    // and then clearing the status bar, keeps a late failure from overwriting a message that a
    // test compares.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    window->statusBar()->clearMessage();
    m_questionTitle.clear();
    m_questionText.clear();
    m_questionButtons = {};
}

void TestRadioPanel::cleanup()
{
    // The log listens to the window's controller, so it goes first. The window goes before the
    // companion and the rig, so its links are closed while their other ends still exist. A member
    // that is already null, like the window after teardownWhileLinked(), does no harm.
    radio.reset();
    window.reset();
    companion.reset();
    rig.reset();
}

void TestRadioPanel::settle()
{
    // An empty call takes its place behind everything already queued to the controller, and the
    // blocking connection waits until it has run. The controller's signals are then waiting in
    // this thread's queue, and processEvents() delivers them. Calls queued later are not covered.
    // It must not be called from the radio thread, which would wait for itself.
    QMetaObject::invokeMethod(inside(window).hamlib(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

void TestRadioPanel::selectRow(int row)
{
    // The row is counted in the sorted and filtered view, not in the source model. A selection set
    // this way counts as the operator's own, so it tunes if a radio or the bridge is reachable.
    inside(window).spotTable()->selectionModel()->setCurrentIndex(
        inside(window).spotProxy()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TestRadioPanel::connectVia(const RigConfig &config)
{
    // Writes straight into the window's settings, so no setup dialog is needed.
    inside(window).rigConfig() = config;
    window->connectRadio();
    // A connection reports "connected", "caps" and "state" in that order. Waiting for the last one
    // means that the strip already shows the radio's values when the helper returns.
    if (!QTest::qWaitFor([this] { return radio->events.contains(QStringLiteral("state")); }, 10000))
        return false;
    settle();
    // Later checks should see just what the test itself causes. The next connectVia() also relies
    // on this, since an old "state" in the log would end its wait at once.
    radio->clear();
    return inside(window).statusRadio()->text() == QLatin1String("Radio: Connected");
}

bool TestRadioPanel::startFakeRig(const FakeRigctld::Profile &profile)
{
    rig = std::make_unique<FakeRigctld>(profile);
    return rig->start();
}

bool TestRadioPanel::linkBridge()
{
    companion = std::make_unique<FakeCompanion>();
    if (!companion->listen())
        return false;
    inside(window).enableBridgeTo(companion->port());
    if (!QTest::qWaitFor([this] { return window->isKsConnected(); }, 10000))
        return false;
    // Being connected on the window's side does not mean that the companion has read anything yet,
    // hence the second wait. The greeting must be exactly one link.announce; anything more fails
    // the helper. It is then cleared, so tests see their own commands alone.
    if (!QTest::qWaitFor([this] { return !companion->messages().isEmpty(); }, 5000)
        || companion->commandNames() != QStringList{"link.announce"})
        return false;
    companion->clearMessages();
    return true;
}

bool TestRadioPanel::bridgeDrained()
{
    // The window never asks the bridge to change the mode, so this marks the end.
    inside(window).ksClient()->setMode(QStringLiteral("MARK"));
    // Messages on one connection arrive in the order they were sent, so once the marker is in, so
    // is everything before it. The marker stays in the companion's list: routing() cuts it off,
    // connectionRequestsAlwaysGoToHamlib() expects it. An older radio.mode.set in the list would
    // end the wait too early.
    return QTest::qWaitFor(
        [this] { return companion->commandNames().contains(QStringLiteral("radio.mode.set")); },
        5000);
}

void TestRadioPanel::addSpot(double khz)
{
    // Emits the fetcher's own signal in place of a network answer, so the spot enters the window
    // on the usual path. Callers use the row straight afterwards, without returning to the event
    // loop.
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({cwSpot(khz)});
}

void TestRadioPanel::answerQuestion(QMessageBox::StandardButton answer)
{
    // Must be set up before the click that opens the box, because that click does not return until
    // the box is closed. The timer keeps firing inside the box's own event loop and finds it
    // there.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No modal window yet, or one that is not a message box: try again on the next tick.
        if (!box)
            return;
        // The timer is in the middle of its own signal, so it is deleted later rather than now. It
        // is stopped before the click so that it answers one box and no other.
        poll->deleteLater();
        poll->stop();
        m_questionTitle = box->windowTitle();
        m_questionText = box->text();
        m_questionButtons = box->standardButtons();
        // The box must offer the button asked for. Its texts are copied first because the click
        // closes it.
        box->button(answer)->click();
    });
    poll->start(10);
}

QString TestRadioPanel::enabledText() const
{
    QString text;
    // One digit per control, in the order NAR NOR WID MUTE AF PWR Off Semi Full WPM ATU Auto.
    // "000110000100", for instance, means that just MUTE, AF and WPM can be used.
    for (QWidget *w : inside(window).radioStripControls())
        text += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

QString TestRadioPanel::checkedText() const
{
    QString text;
    // The order is NAR NOR WID MUTE Off Semi Full Auto, so "01001000" means NOR and Off. Some
    // tests cut the string: left(3) is the filter group and mid(4, 3) the break-in group. A button
    // added in the middle would shift both.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             inside(window).filterNarrowButton(), inside(window).filterNormalButton(),
             inside(window).filterWideButton(), inside(window).muteButton(),
             inside(window).breakInOffButton(), inside(window).breakInSemiButton(),
             inside(window).breakInFullButton(), inside(window).autoAtuCheck()})
        text += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// ---- names ----

void TestRadioPanel::slotNamesResolve_data()
{
    QTest::addColumn<Request>("queue");
    // A QVERIFY that fails inside one of these functions leaves that function, not the test slot.
    // The test is marked as failed all the same.
    const auto row = [](const char *name, Request queue) { QTest::newRow(name) << queue; };
    row("connectRig", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("connectRig", RigConfig())); });
    row("disconnectRig", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("disconnectRig")); });
    row("setFrequency", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setFrequency", 7000.0)); });
    row("tune", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("tune", 7000.0, QString())); });
    row("requestPoll", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("requestPoll")); });
    row("setVolume", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setVolume", 1)); });
    row("setRfPower", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setRfPower", 1)); });
    row("setMute", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setMute", false)); });
    row("setFilter", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setFilter", 1)); });
    row("setBreakIn", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setBreakIn", 0)); });
    row("setKeySpeed", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("setKeySpeed", 20)); });
    row("startTune", [](TestRadioPanel &t) { QVERIFY(inside(t.window).queueRadioCall("startTune")); });
}

void TestRadioPanel::slotNamesResolve()
{
    // Every slot the window queues by name, with the argument types it passes.
    QFETCH(Request, queue);
    // A slot called by name is looked up at run time, so a renamed slot or a changed argument type
    // still compiles. The result of queueRadioCall() is what reveals it.
    queue(*this);
    // Lets the queued call run before cleanup() removes the window. What the call achieves is not
    // checked, just that it could be queued.
    settle();
}

// ---- the strip ----

void TestRadioPanel::dummyRigFillsAndEmptiesTheStrip()
{
    auto *toolbarRadio = window->findChild<QLabel *>(QStringLiteral("toolbarRadioStatus"));
    QVERIFY(connectVia(dummyRig()));
    QCOMPARE(toolbarRadio->text(), QStringLiteral("Radio: Connected"));
    QCOMPARE(message(), QStringLiteral("Radio connection established — let the hunt commence."));
    QVERIFY(inside(window).radioPollTimer()->isActive());
    QCOMPARE(inside(window).radioPollTimer()->interval(), 500);
    QVERIFY(!inside(window).radioReconnectTimer()->isActive());

    // The dummy rig can do everything; its levels read as 0 % and 5 wpm.
    QCOMPARE(enabledText(), QStringLiteral("111111111111"));
    // NOR and Off are checked, everything else is not.
    QCOMPARE(checkedText(), QStringLiteral("01001000"));
    QCOMPARE(inside(window).volumeSlider()->value(), 0);
    QCOMPARE(inside(window).volumeLabel()->text(), QStringLiteral("0%"));
    QCOMPARE(inside(window).rfPowerLabel()->text(), QStringLiteral("0%"));
    QCOMPARE(inside(window).cwWpmSpin()->value(), 5);

    // The poll fills the readout: the dummy rig starts at 145 MHz FM.
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("145.000 MHz"));
    QCOMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("FM"));
    QCOMPARE(inside(window).lastRadioKhz(), 145000.0);
    QCOMPARE(inside(window).lastRadioMode(), QStringLiteral("FM"));

    // A checked mute and Auto ATU are released by the disconnection; so is the setting.
    inside(window).muteButton()->setChecked(true);
    inside(window).autoAtuCheck()->setChecked(true);
    QVERIFY(inside(window).autoAtu());
    // The menu entry is found by its visible text, ampersand included, and triggered like a click.
    // This checks the entry's wiring as well, which a direct disconnectRadio() would not.
    QAction *disconnect = nullptr;
    for (QAction *menu : window->menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions()) {
            if (item->text() == QLatin1String("&Disconnect Radio"))
                disconnect = item;
        }
    }
    QVERIFY(disconnect);
    disconnect->trigger();
    settle();
    // The second report, "caps", follows the disconnection itself. The emptied strip is compared
    // after both have been delivered.
    QCOMPARE(radio->events, (QStringList{"disconnected", "caps"}));

    QCOMPARE(inside(window).statusRadio()->text(), kUnconfigured);
    QCOMPARE(toolbarRadio->text(), QStringLiteral("Radio: Not Connected"));
    QCOMPARE(message(), QStringLiteral("Radio connection severed."));
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("NOT CONNECTED"));
    QVERIFY(inside(window).radioModeLabel()->text().isEmpty());
    QCOMPARE(enabledText(), QStringLiteral("000000000000"));
    QCOMPARE(checkedText(), QStringLiteral("00000000"));
    QVERIFY(!inside(window).autoAtu());
    QCOMPARE(inside(window).volumeLabel()->text(), QStringLiteral(" --"));
    QVERIFY(!inside(window).radioPollTimer()->isActive());
    // The port is configured, so a reconnection is tried later; the values stay known.
    QVERIFY(inside(window).radioReconnectTimer()->isActive());
    QCOMPARE(inside(window).radioReconnectTimer()->interval(), 15000);
    // The last known frequency has a use after this: setRadioMode() sends it along with the mode,
    // as the routing table shows.
    QCOMPARE(inside(window).lastRadioKhz(), 145000.0);
}

void TestRadioPanel::capabilitiesEnableControls_data()
{
    QTest::addColumn<RadioCaps>("caps");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("volumeText");
    QTest::addColumn<QString>("powerText");

    // Before each row every control is enabled and NOR, MUTE, Full and Auto ATU are checked.
    // enabled: NAR NOR WID MUTE AF PWR Off Semi Full WPM ATU Auto
    // checked: NAR NOR WID MUTE Off Semi Full Auto
    QTest::newRow("everything") << allCaps() << "111111111111" << "01010011" << "50%" << "60%";
    QTest::newRow("nothing") << RadioCaps() << "000000000000" << "00000000" << " --" << " --";
    RadioCaps c = allCaps();
    c.canFilter = false;
    // Without filter control the three width buttons are greyed and none of them stays checked:
    // the checked text goes from 01010011 to 00010011.
    QTest::newRow("no filter") << c << "000111111111" << "00010011" << "50%" << "60%";
    c = allCaps();
    c.canMute = false;
    QTest::newRow("no mute") << c << "111011111111" << "01000011" << "50%" << "60%";
    c = allCaps();
    c.canVolume = false;
    c.canRfPower = false;
    // The sliders are greyed and their labels change to dashes, while MUTE stays usable and
    // checked: it hangs on canMute, not on the volume.
    QTest::newRow("no levels") << c << "111100111111" << "01010011" << " --" << " --";
    c = allCaps();
    c.canBreakIn = c.canSemiBreakIn = c.canFullBreakIn = false;
    // With all three break-in flags off the whole group is greyed and unchecked: the checked text
    // goes from 01010011 to 01010001.
    QTest::newRow("no break-in") << c << "111111000111" << "01010001" << "50%" << "60%";
    c = allCaps();
    c.canFullBreakIn = false;
    // canBreakIn still holds here, so the group is not cleared. Full is greyed, the ninth digit of
    // the enabled text, yet remains checked, the seventh digit of the checked text.
    QTest::newRow("semi break-in only") << c << "111111110111" << "01010011" << "50%" << "60%";
    c = allCaps();
    c.canKeySpeed = false;
    QTest::newRow("no keyer") << c << "111111111011" << "01010011" << "50%" << "60%";
    c = allCaps();
    c.canTune = false;
    // One flag governs two controls, the ATU button and Auto ATU. Both are greyed and Auto ATU is
    // unchecked, which must also clear the setting behind it.
    QTest::newRow("no tuner") << c << "111111111100" << "01010010" << "50%" << "60%";
}

void TestRadioPanel::capabilitiesEnableControls()
{
    QFETCH(RadioCaps, caps);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);
    QFETCH(QString, volumeText);
    QFETCH(QString, powerText);

    // The slot is called directly with no radio open, so the outcome depends on the capabilities
    // alone.
    window->onCapabilitiesChanged(allCaps());
    inside(window).volumeSlider()->setValue(50);
    inside(window).rfPowerSlider()->setValue(60);
    inside(window).muteButton()->setChecked(true);
    inside(window).breakInFullButton()->click();
    inside(window).autoAtuCheck()->setChecked(true);
    // Proves the starting state, so that a row which keeps a check mark shows that it was kept and
    // not newly set.
    QCOMPARE(checkedText(), QStringLiteral("01010011"));

    window->onCapabilitiesChanged(caps);
    QCOMPARE(enabledText(), enabled);
    QCOMPARE(checkedText(), checked);
    QCOMPARE(inside(window).volumeLabel()->text(), volumeText);
    QCOMPARE(inside(window).rfPowerLabel()->text(), powerText);
    QCOMPARE(inside(window).autoAtu(), caps.canTune);
}

void TestRadioPanel::radioWithoutBreakInOrTuner()
{
    // A radio announcing AF and keyer but neither break-in function nor a tuner.
    FakeRigctld::Profile profile;
    // hamlib's network rig learns what the radio can do from the server while it opens, so the
    // profile has to be complete before the connection. The same levels are announced for setting
    // and for reading.
    profile.setLevel = RIG_LEVEL_AF | RIG_LEVEL_KEYSPD;
    profile.getLevel = RIG_LEVEL_AF | RIG_LEVEL_KEYSPD;
    QVERIFY(startFakeRig(profile));
    QVERIFY(connectVia(netRig(rig->address())));
    // The fourth, fifth and tenth digits are set: MUTE, AF and WPM.
    QCOMPARE(enabledText(), QStringLiteral("000110000100"));
    QCOMPARE(checkedText(), QStringLiteral("00000000"));
    QCOMPARE(inside(window).rfPowerLabel()->text(), QStringLiteral(" --"));
}

void TestRadioPanel::stateReadIsShownWithoutBeingSentBack()
{
    QVERIFY(startFakeRig());
    // Levels are stored the way rigctld speaks them, as fractions of 1, so 0.42 has to appear as
    // 42 %. The keyer speed is the exception and is plain words per minute.
    rig->setLevel(QStringLiteral("AF"), QStringLiteral("0.42"));
    rig->setLevel(QStringLiteral("RFPOWER"), QStringLiteral("0.1"));
    rig->setLevel(QStringLiteral("KEYSPD"), QStringLiteral("33"));
    rig->setFunc(QStringLiteral("MUTE"), true);
    rig->setFunc(QStringLiteral("FBKIN"), true);
    rig->setMode(QStringLiteral("USB"), 1800);   // the narrow passband
    QVERIFY(connectVia(netRig(rig->address())));

    QCOMPARE(inside(window).volumeSlider()->value(), 42);
    QCOMPARE(inside(window).volumeLabel()->text(), QStringLiteral("42%"));
    QCOMPARE(inside(window).rfPowerSlider()->value(), 10);
    QCOMPARE(inside(window).rfPowerLabel()->text(), QStringLiteral("10%"));
    QCOMPARE(inside(window).cwWpmSpin()->value(), 33);
    // NAR, MUTE and Full checked; the others not.
    QCOMPARE(checkedText(), QStringLiteral("10010010"));
    settle();
    // Showing a value moves sliders and buttons, and their change signals could send the same
    // value straight back to the radio. The received list has not been cleared since the start, so
    // this also covers the connecting itself.
    QCOMPARE(setCommands(*rig), QStringList());
}

void TestRadioPanel::stripControlsReachRigctld()
{
    RigctldProcess rigctld;
    QString why;
    QVERIFY2(rigctld.start(&why), qPrintable(why));
    QVERIFY(connectVia(netRig(rigctld.address())));

    // setValue() emits the same change signal as dragging the slider. The label is updated at once
    // on this thread; the radio follows on its own thread, hence the settle() before the reads.
    inside(window).volumeSlider()->setValue(30);
    QCOMPARE(inside(window).volumeLabel()->text(), QStringLiteral("30%"));
    inside(window).rfPowerSlider()->setValue(25);
    QCOMPARE(inside(window).rfPowerLabel()->text(), QStringLiteral("25%"));
    inside(window).cwWpmSpin()->setValue(28);
    QTest::mouseClick(inside(window).muteButton(), Qt::LeftButton);
    QTest::mouseClick(inside(window).breakInSemiButton(), Qt::LeftButton);
    QTest::mouseClick(inside(window).atuButton(), Qt::LeftButton);
    QCOMPARE(message(), QStringLiteral("ATU tuning cycle started."));
    settle();

    // The value is asked from rigctld itself, not from the window, so the whole way through hamlib
    // is covered: 30 % went out as a level of 0.30. QCOMPARE allows for rounding when it compares
    // doubles.
    QCOMPARE(rigctld.command(QStringLiteral("l AF")).value(0).toDouble(), 0.30);
    QCOMPARE(rigctld.command(QStringLiteral("l RFPOWER")).value(0).toDouble(), 0.25);
    QCOMPARE(rigctld.command(QStringLiteral("l KEYSPD")).value(0).toInt(), 28);
    QCOMPARE(rigctld.command(QStringLiteral("u MUTE")).value(0), QStringLiteral("1"));
    QCOMPARE(rigctld.command(QStringLiteral("u SBKIN")).value(0), QStringLiteral("1"));
    // Semi and full break-in are two separate functions on the radio. Choosing one must switch the
    // other off, which is why both are read after each choice.
    QCOMPARE(rigctld.command(QStringLiteral("u FBKIN")).value(0), QStringLiteral("0"));

    QTest::mouseClick(inside(window).breakInFullButton(), Qt::LeftButton);
    QTest::mouseClick(inside(window).muteButton(), Qt::LeftButton);
    settle();
    QCOMPARE(rigctld.command(QStringLiteral("u FBKIN")).value(0), QStringLiteral("1"));
    QCOMPARE(rigctld.command(QStringLiteral("u SBKIN")).value(0), QStringLiteral("0"));
    QCOMPARE(rigctld.command(QStringLiteral("u MUTE")).value(0), QStringLiteral("0"));
}

void TestRadioPanel::exclusiveButtonsResendWhenClickedAgain()
{
    QVERIFY(startFakeRig());
    QVERIFY(connectVia(netRig(rig->address())));
    rig->clearReceived();

    // NOR is checked already; clicking it keeps it checked and asks for the width again.
    QVERIFY(inside(window).filterNormalButton()->isChecked());
    // Clicking a checked button of an exclusive group does not toggle it, so no toggle signal
    // comes. The repeated command has to come from the click itself.
    QTest::mouseClick(inside(window).filterNormalButton(), Qt::LeftButton);
    QTest::mouseClick(inside(window).filterNormalButton(), Qt::LeftButton);
    QCOMPARE(checkedText().left(3), QStringLiteral("010"));
    QTest::mouseClick(inside(window).filterWideButton(), Qt::LeftButton);
    QCOMPARE(checkedText().left(3), QStringLiteral("001"));
    QTest::mouseClick(inside(window).breakInOffButton(), Qt::LeftButton);
    QCOMPARE(checkedText().mid(4, 3), QStringLiteral("100"));
    QTest::mouseClick(inside(window).breakInFullButton(), Qt::LeftButton);
    QTest::mouseClick(inside(window).breakInFullButton(), Qt::LeftButton);
    QCOMPARE(checkedText().mid(4, 3), QStringLiteral("001"));
    settle();
    // Nine commands for six clicks: a filter click sends one, a break-in click two. The mode stays
    // USB and just the passband changes, 2400 for NOR and 3000 for WID. For Full, the function
    // wanted is switched on before the other is switched off.
    QCOMPARE(setCommands(*rig),
             QStringList({"M USB 2400", "M USB 2400", "M USB 3000", "U SBKIN 0", "U FBKIN 0",
                          "U FBKIN 1", "U SBKIN 0", "U FBKIN 1", "U SBKIN 0"}));
}

// ---- tuning ----

void TestRadioPanel::tuneOnSelectionAndTuneButton()
{
    RigctldProcess rigctld;
    QString why;
    QVERIFY2(rigctld.start(&why), qPrintable(why));
    QVERIFY(connectVia(netRig(rigctld.address())));

    addSpot(7032.0);
    inside(window).autoAtuCheck()->setChecked(true);
    selectRow(0);
    // The message appears as soon as the request is queued, so it can be compared before settle().
    // The radio's own state cannot.
    QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz — ATU cycle triggered."));
    settle();
    QCOMPARE(rigctld.command(QStringLiteral("f")).value(0).toDouble(), 7032000.0);
    QCOMPARE(rigctld.command(QStringLiteral("m")).value(0), QStringLiteral("CW"));
    // The readout follows the next poll, not the tuning command, so it may lag behind by one
    // interval.
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("7.032 MHz"));
    QTRY_COMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("CW"));

    // The operator turns the dial; the Tune button brings the radio back to the spot.
    bool ok = false;
    // Sent to rigctld past the window, so the window can learn of the change just by polling.
    rigctld.command(QStringLiteral("F 7040000"), &ok);
    QVERIFY(ok);
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("7.040 MHz"));
    window->statusBar()->clearMessage();
    QTest::mouseClick(inside(window).tuneButton(), Qt::LeftButton);
    // Auto ATU is still checked, yet this text names no ATU cycle: the cycle goes with a
    // selection, not with the button.
    QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz — may fortune favour the bold."));
    settle();
    QCOMPARE(rigctld.command(QStringLiteral("f")).value(0).toDouble(), 7032000.0);
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("7.032 MHz"));
}

void TestRadioPanel::tuneButtonWithoutRadioAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Yes") << int(QMessageBox::Yes);
}

void TestRadioPanel::tuneButtonWithoutRadioAsks()
{
    QFETCH(int, answer);
    addSpot();
    selectRow(0);
    // Selecting without a radio stays silent. Only the button asks whether to configure one.
    QVERIFY(message().isEmpty());
    // Both watchers must be in place before the click, which returns after the question and, for
    // Yes, the setup dialog have been closed.
    answerQuestion(QMessageBox::StandardButton(answer));
    // Yes opens Radio Setup, which is left with Cancel.
    QString setupTitle;
    // The watcher for the setup dialog is bound to this object and ends with it, because the
    // callback writes to a local variable.
    QObject scope;
    whenModalOpens<RadioSetupDialog>(&scope, [&setupTitle](RadioSetupDialog *setup) {
        setupTitle = setup->windowTitle();
        setup->reject();
    });
    QTest::mouseClick(inside(window).tuneButton(), Qt::LeftButton);
    // An empty title means that the setup dialog never opened, which is what No must lead to.
    QCOMPARE(setupTitle, answer == QMessageBox::Yes ? QStringLiteral("Radio Setup — Varnel")
                                                    : QString());
    QCOMPARE(m_questionTitle, QStringLiteral("Radio Not Connected"));
    QCOMPARE(m_questionText, QStringLiteral("The radio has not yet been graced with a connection.\n"
                                            "Would you care to configure it now?"));
    QCOMPARE(int(m_questionButtons), int(QMessageBox::Yes | QMessageBox::No));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(message().isEmpty());
    QVERIFY(!inside(window).hamlib()->isConnected());
}

void TestRadioPanel::tuneButtonWithoutFrequencyDoesNothing()
{
    QVERIFY(startFakeRig());
    // The radio is connected here, so the silence checked below comes from the spot and not from a
    // missing radio.
    QVERIFY(connectVia(netRig(rig->address())));
    StationSpot spot = cwSpot();
    spot.freqKhz = 0;
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({spot});
    selectRow(0);
    window->statusBar()->clearMessage();
    rig->clearReceived();
    QTest::mouseClick(inside(window).tuneButton(), Qt::LeftButton);
    // A spot that has vanished from the table is no different.
    inside(window).selectedKey() = QStringLiteral("GONE|X|1");
    QTest::mouseClick(inside(window).tuneButton(), Qt::LeftButton);
    settle();
    // One check covers both clicks, the one at 0 kHz and the one with the unknown key: neither may
    // write a message or send a command.
    QVERIFY(message().isEmpty());
    QCOMPARE(setCommands(*rig), QStringList());
}

void TestRadioPanel::tuneToSpotRefuses()
{
    addSpot();
    // No radio reachable.
    QVERIFY(!window->tuneToSpot(kSpotKey));
    QVERIFY(connectVia(dummyRig()));
    // A reachable radio does not help when the key is unknown.
    QVERIFY(!window->tuneToSpot(QStringLiteral("NOBODY|X|1")));
    QVERIFY(window->tuneToSpot(kSpotKey));
    settle();
    double khz = 0;
    // The frequency lives on the radio thread, so the getter is run there and the blocking call
    // brings its result back.
    QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(double, khz));
    QCOMPARE(khz, 7032.0);
    // Neither the selection nor an antenna-tuner cycle follows.
    QVERIFY(inside(window).spotTable()->selectionModel()->selectedRows().isEmpty());
}

// The three rows by frequency: G4SOT 7032 kHz (SOTA, CW), K1ABC 14250 kHz (POTA, SSB), OH2BH
// 18080 kHz (POTA, CW); the operator starts on K1ABC in the middle.
void TestRadioPanel::onlyTheOperatorsSelectionTunes_data()
{
    QTest::addColumn<Request>("act");
    QTest::addColumn<bool>("operatorsChoice");

    const auto viewIndex = [](TestRadioPanel &t, int row) {
        return inside(t.window).spotProxy()->index(row, 0);
    };
    QTest::newRow("a click on another row")
        << Request([viewIndex](TestRadioPanel &t) {
               QTableView *table = inside(t.window).spotTable();
               // The click lands on the last row, OH2BH. The click position is worked out when the
               // row runs, because the table is filled after the data function has finished.
               QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                 table->visualRect(viewIndex(t, 2)).center());
           })
        << true;
    // The table does not say which neighbour a key must lead to. The test takes whatever row is
    // selected afterwards and compares the radio with that.
    QTest::newRow("J") << Request([](TestRadioPanel &t) {
        QTest::keyClick(inside(t.window).spotTable(), Qt::Key_J);
    }) << true;
    QTest::newRow("K") << Request([](TestRadioPanel &t) {
        QTest::keyClick(inside(t.window).spotTable(), Qt::Key_K);
    }) << true;
    QTest::newRow("the table's own Down key") << Request([](TestRadioPanel &t) {
        QTest::keyClick(inside(t.window).spotTable(), Qt::Key_Down);
    }) << true;

    // The selected K1ABC does not match "oh2" and leaves the view; OH2BH remains.
    QTest::newRow("search typed") << Request([](TestRadioPanel &t) {
        QTest::keyClicks(inside(t.window).searchEdit(), QStringLiteral("oh2"));
    }) << false;
    QTest::newRow("search through the API") << Request([](TestRadioPanel &t) {
        t.window->applyFilterJson(QJsonObject{{"search", "oh2"}});
    }) << false;
    QTest::newRow("SSB unticked") << Request([](TestRadioPanel &t) {
        QTest::mouseClick(inside(t.window).ssbButton(), Qt::LeftButton);
    }) << false;
    // 14250 kHz lies in the 20 m band, so unticking that button removes just the selected row.
    QTest::newRow("20m unticked") << Request([](TestRadioPanel &t) {
        for (QPushButton *band : inside(t.window).bandButtons()) {
            if (band->text() == QLatin1String("20m"))
                QTest::mouseClick(band, Qt::LeftButton);
        }
    }) << false;
    QTest::newRow("POTA unticked") << Request([](TestRadioPanel &t) {
        QTest::mouseClick(inside(t.window).potaButton(), Qt::LeftButton);
    }) << false;
    QTest::newRow("status filter Heard") << Request([](TestRadioPanel &t) {
        StationModel *model = inside(t.window).stationModel();
        // The two other spots are marked first. When the filter is then switched on, K1ABC, which
        // was not marked, is the one row to go.
        model->setStatusByKey(QStringLiteral("G4SOT|G/LD-001|7032"), SpotStatus::Heard);
        model->setStatusByKey(QStringLiteral("OH2BH|OH-0001|18080"), SpotStatus::Heard);
        QComboBox *status = inside(t.window).statusCombo();
        status->setCurrentIndex(status->findText(QStringLiteral("Heard")));
    }) << false;
    // A new list stands for everything from its source, so K1ABC disappears because this one does
    // not name it. The SOTA spot comes from another fetcher and stays.
    QTest::newRow("merge without the selected spot") << Request([](TestRadioPanel &t) {
        StationSpot oh2 = cwSpot(18080.0);
        oh2.callsign = QStringLiteral("OH2BH");
        oh2.reference = QStringLiteral("OH-0001");
        emit t.window->findChild<PotaSpotFetcher *>()->spotsReady({oh2});
    }) << false;
}

// A selection the operator makes tunes; one the table makes, when the selected row leaves
// the view, fills the panel and leaves the radio where it was.
void TestRadioPanel::onlyTheOperatorsSelectionTunes()
{
    QFETCH(Request, act);
    QFETCH(bool, operatorsChoice);

    RigctldProcess rigctld;
    QString why;
    QVERIFY2(rigctld.start(&why), qPrintable(why));
    QVERIFY(connectVia(netRig(rigctld.address())));
    const auto radioHz = [&rigctld] {
        return rigctld.command(QStringLiteral("f")).value(0).toDouble();
    };

    StationSpot ssb = cwSpot(14250.0);
    ssb.callsign = QStringLiteral("K1ABC");
    ssb.mode = QStringLiteral("SSB");
    StationSpot oh2 = cwSpot(18080.0);
    oh2.callsign = QStringLiteral("OH2BH");
    oh2.reference = QStringLiteral("OH-0001");
    // Both POTA spots go in one list, since a second list from the same source would replace the
    // first.
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({ssb, oh2});
    StationSpot sota = cwSpot(7032.0);
    sota.source = SpotSource::SOTA;
    sota.callsign = QStringLiteral("G4SOT");
    sota.reference = QStringLiteral("G/LD-001");
    emit inside(window).sotaFetcher()->spotsReady({sota});
    QTableView *table = inside(window).spotTable();
    // Sorting by frequency puts K1ABC in the middle, so there is a neighbour on either side to
    // move to.
    table->sortByColumn(StationModel::ColFrequency, Qt::AscendingOrder);
    QCOMPARE(inside(window).spotProxy()->rowCount(), 3);

    // A real click, so the radio starts on 14250 kHz by the operator's choice. That frequency is
    // the mark against which the rows that must not tune are measured.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(inside(window).spotProxy()->index(1, 0)).center());
    QCOMPARE(inside(window).selectedKey(), ssb.key());
    settle();
    QCOMPARE(radioHz(), 14250000.0);

    QStringList messages;
    const QObject listening; // ends the connection with the list
    // All messages are collected, because a later one could replace "Tuned to" in the status bar
    // before it is looked at.
    connect(window->statusBar(), &QStatusBar::messageChanged, &listening,
            [&messages](const QString &text) { messages.append(text); });
    act(*this);
    settle();

    // The panel and the key follow the row now selected, whoever chose it.
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    QCOMPARE(rows.size(), 1);
    const StationSpot shown =
        inside(window).stationModel()->spotAt(inside(window).spotProxy()->mapToSource(rows.first()).row());
    // Each row must really move the selection. Otherwise "the radio did not move" would prove
    // nothing.
    QVERIFY(shown.key() != ssb.key());
    QCOMPARE(inside(window).selectedKey(), shown.key());
    QCOMPARE(inside(window).detailCallsign()->text(), shown.callsign);

    const QStringList tuned = messages.filter(QStringLiteral("Tuned to"));
    if (operatorsChoice) {
        QCOMPARE(radioHz(), shown.freqKhz * 1000);
        // Exactly one message is expected. A second would mean that one selection tuned twice.
        QCOMPARE(tuned, QStringList{QStringLiteral("Tuned to %1 kHz — may fortune favour the bold.")
                                        .arg(shown.freqKhz, 0, 'f', 0)});
    } else {
        QCOMPARE(radioHz(), 14250000.0);
        QCOMPARE(tuned, QStringList());
    }
}

// ---- timers ----

void TestRadioPanel::fiveFailedPollsThenReconnect()
{
    auto rigctld = std::make_unique<RigctldProcess>();
    QString why;
    QVERIFY2(rigctld->start(&why), qPrintable(why));
    QVERIFY(connectVia(netRig(rigctld->address())));
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("145.000 MHz"));
    inside(window).autoAtuCheck()->setChecked(true);

    settle();
    radio->clear();
    rigctld->kill();
    // Five polls, 500 ms apart, each failing.
    QTRY_COMPARE_WITH_TIMEOUT(inside(window).statusRadio()->text(), kUnconfigured, 20000);
    // The failing polls are not reported one by one: a single error comes with the fifth, followed
    // by the disconnection.
    QCOMPARE(radio->events, (QStringList{"error", "disconnected", "caps"}));
    QCOMPARE(radio->errors.at(0), kLostText);
    // The disconnection message has already replaced the error in the status bar, so the error
    // text is taken from the log.
    QCOMPARE(message(), QStringLiteral("Radio connection severed."));
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("NOT CONNECTED"));
    QCOMPARE(enabledText(), QStringLiteral("000000000000"));
    QVERIFY(!inside(window).autoAtu());
    QVERIFY(!inside(window).radioPollTimer()->isActive());
    QVERIFY(inside(window).radioReconnectTimer()->isActive());

    // The retry keeps reporting its failure until the radio is back.
    inside(window).radioReconnectTimer()->setInterval(100);
    QTRY_VERIFY_WITH_TIMEOUT(radio->errors.size() >= 3, 10000);
    // Starts at 1, because entry 0 is the report of the lost connection.
    for (int i = 1; i < radio->errors.size(); ++i)
        QVERIFY(radio->errors.at(i).startsWith(QStringLiteral("Failed to open rig: ")));
    QTRY_VERIFY(message().startsWith(QStringLiteral("Failed to open rig: ")));

    rigctld = std::make_unique<RigctldProcess>();
    QVERIFY2(rigctld->start(&why), qPrintable(why));
    // The new process has its own address. The running retries pick it up because the
    // configuration is read afresh at each attempt.
    inside(window).rigConfig().port = rigctld->address();
    QTRY_COMPARE_WITH_TIMEOUT(inside(window).statusRadio()->text(), QStringLiteral("Radio: Connected"), 10000);
    QVERIFY(!inside(window).radioReconnectTimer()->isActive());
    QVERIFY(inside(window).radioPollTimer()->isActive());
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("145.000 MHz"));
}

void TestRadioPanel::reconnectTimerLeavesConnectedRadioAlone()
{
    QVERIFY(connectVia(dummyRig()));
    // The handler is called directly, which spares the test the timer's 15 s.
    inside(window).onReconnectTimer();
    settle();
    QVERIFY(!radio->events.contains(QStringLiteral("connected")));
    QVERIFY(!radio->events.contains(QStringLiteral("disconnected")));

    // Without a configured port it never connects.
    window->disconnectRadio();
    settle();
    radio->clear();
    // The model is still the dummy rig, which would open at once, so the empty port alone must
    // hold the connection back.
    inside(window).rigConfig().port.clear();
    inside(window).onReconnectTimer();
    settle();
    QVERIFY(radio->events.isEmpty());
    QVERIFY(!inside(window).hamlib()->isConnected());
}

void TestRadioPanel::startupConnectionAfterDelay()
{
    // The radio as configured when the shot is set up is the one connected.
    inside(window).rigConfig() = dummyRig();
    QElapsedTimer clock;
    clock.start();
    inside(window).scheduleAutoConnect();
    // Changed after the shot was set up. Had the shot read the configuration when it fired, it
    // would have met the closed address and reported "error" instead of "connected".
    inside(window).rigConfig() = netRig(closedAddress());
    QTRY_VERIFY_WITH_TIMEOUT(!radio->events.isEmpty(), 10000);
    // Just a lower bound is checked, since a busy machine may connect later.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    settle();
    // Then the polls begin.
    QCOMPARE(radio->events.mid(0, 3), (QStringList{"connected", "caps", "state"}));
    QVERIFY(!radio->events.contains(QStringLiteral("error")));
    QVERIFY(inside(window).hamlib()->isConnected());
    QCOMPARE(inside(window).statusRadio()->text(), QStringLiteral("Radio: Connected"));
}

void TestRadioPanel::failedStartupConnectionIsNotRetried()
{
    // No port, no shot: the dummy rig would open with any port, and a shot set up first
    // fires first.
    inside(window).rigConfig() = RigConfig();
    inside(window).scheduleAutoConnect();
    inside(window).rigConfig() = netRig(closedAddress());
    inside(window).scheduleAutoConnect();
    QTRY_VERIFY_WITH_TIMEOUT(!radio->events.isEmpty(), 10000);
    settle();
    // Exactly one event: the call with the empty configuration added nothing, neither a connection
    // nor a second error.
    QCOMPARE(radio->events, QStringList{"error"});
    QVERIFY(radio->errors.at(0).startsWith(QStringLiteral("Failed to open rig: ")));
    QVERIFY(message().startsWith(QStringLiteral("Failed to open rig: ")));
    // The reconnect timer starts after a connection has been lost, not after one that never came
    // about.
    QVERIFY(!inside(window).radioReconnectTimer()->isActive());
    QCOMPARE(inside(window).statusRadio()->text(), kUnconfigured);
}

void TestRadioPanel::pollsDoNotQueueUpBehindSlowRadio()
{
    // A short interval piles up many ticks quickly: twelve of them take about a quarter of a
    // second.
    inside(window).radioPollTimer()->setInterval(20);
    QVERIFY(connectVia(dummyRig()));
    QTRY_VERIFY(radio->polls.size() >= 2);

    auto *counter = new MetaCallCounter;
    // The counter and the controller must share a thread for the filter to work, and the filter is
    // therefore also installed from there. This is why the counter is a bare pointer and not a
    // local object: it is deleted on the radio thread at the end.
    counter->moveToThread(inside(window).radioThread());
    HamlibController *controller = inside(window).hamlib();
    QMetaObject::invokeMethod(controller, [controller, counter] { controller->installEventFilter(counter); },
                              Qt::BlockingQueuedConnection);

    // The radio thread is held up, as by a radio slow to answer, while the timer keeps firing.
    QSemaphore entered;
    QSemaphore release;
    QMetaObject::invokeMethod(controller, [&] {
        entered.release();
        // The radio thread stands still here until the test releases it, for 30 s at the longest.
        release.tryAcquire(1, 30000);
    }, Qt::QueuedConnection);
    // Makes sure that the radio thread is really inside the block. Only then is the count reset,
    // so calls delivered earlier, this one included, are left out.
    QVERIFY(entered.tryAcquire(1, 10000));
    counter->count = 0;
    QSignalSpy ticks(inside(window).radioPollTimer(), &QTimer::timeout);
    QTRY_VERIFY(ticks.size() >= 12);
    // Stopped before the release, so no further tick adds a poll while the backlog is being worked
    // off.
    inside(window).radioPollTimer()->stop();
    release.release();
    settle();

    // One poll with its completion marker, the controller's own follow-up and this settle;
    // not one poll per tick.
    QVERIFY2(counter->count <= 5, qPrintable(QString::number(counter->count)));

    // Polling goes on once the radio answers again.
    radio->clear();
    inside(window).radioPollTimer()->start();
    QTRY_VERIFY(radio->polls.size() >= 2);

    // Removed and deleted on the thread the counter lives on, and blocking, so it is gone before
    // the test goes on.
    QMetaObject::invokeMethod(controller, [controller, counter] {
        controller->removeEventFilter(counter);
        delete counter;
    }, Qt::BlockingQueuedConnection);
}

// ---- the bridge ----

void TestRadioPanel::bridgeTakesOverAndGivesBack_data()
{
    QTest::addColumn<bool>("hamlibConnected");
    QTest::addColumn<bool>("configured");
    QTest::newRow("hamlib connected") << true << true;
    QTest::newRow("hamlib configured, not connected") << false << true;
    QTest::newRow("no radio configured") << false << false;
}

void TestRadioPanel::bridgeTakesOverAndGivesBack()
{
    QFETCH(bool, hamlibConnected);
    QFETCH(bool, configured);

    if (hamlibConnected)
        QVERIFY(connectVia(dummyRig()));
    else if (configured)
        inside(window).rigConfig() = dummyRig();
    addSpot();

    QVERIFY(linkBridge());
    QCOMPARE(inside(window).statusRadio()->text(),
             QStringLiteral("Radio: Connected (via Kestrine)"));
    // isVisible() is true just for widgets in a shown window, which is why init() calls show().
    QVERIFY(inside(window).ksLinkedLabel()->isVisible());
    QCOMPARE(inside(window).ksLinkedLabel()->text(), QStringLiteral("KS: linked"));
    QCOMPARE(message(), QStringLiteral("Kestrine bridge connected — radio control delegated."));
    // Both timers rest while the bridge is linked: hamlib is neither polled nor reopened. A
    // connection it already has is left open, as the check two lines on shows.
    QVERIFY(!inside(window).radioPollTimer()->isActive());
    QVERIFY(!inside(window).radioReconnectTimer()->isActive());
    QCOMPARE(inside(window).hamlib()->isConnected(), hamlibConnected);

    // The bridge alone makes the radio reachable: a selection tunes through it.
    selectRow(0);
    QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz via Kestrine — may fortune favour the bold."));
    QTRY_COMPARE(companion->commandNames(), QStringList{"link.tune"});

    // The companion's radio comes and goes.
    companion->sendRadioConnected(false);
    QTRY_COMPARE(inside(window).statusRadio()->text(),
                 QStringLiteral("Radio: Kestrine rig not connected"));
    companion->sendRadioConnected(true);
    QTRY_COMPARE(inside(window).statusRadio()->text(),
                 QStringLiteral("Radio: Connected (via Kestrine)"));

    // Frequency reports fill the readout; one of 0 kHz leaves it but is stored.
    companion->sendRadioFrequency(7074.0, QStringLiteral("USB"));
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("7.074 MHz"));
    QCOMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("USB"));
    QCOMPARE(inside(window).lastRadioKhz(), 7074.0);
    QCOMPARE(inside(window).lastRadioMode(), QStringLiteral("USB"));
    companion->sendRadioFrequency(0, QString());
    // The stored value is waited for first. It proves that the report has been handled, so the
    // unchanged labels below mean something.
    QTRY_COMPARE(inside(window).lastRadioKhz(), 0.0);
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("7.074 MHz"));
    QCOMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("USB"));
    QVERIFY(inside(window).lastRadioMode().isEmpty());
    // A status message with a frequency but no mode: the readout takes the frequency and keeps the
    // mode it shows.
    companion->sendStatus(QJsonObject{{QStringLiteral("radio_freq_khz"), 14062.0}});
    QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("14.062 MHz"));
    QCOMPARE(inside(window).radioModeLabel()->text(), QStringLiteral("USB"));

    // The companion goes away: control returns to hamlib.
    QSignalSpy lost(inside(window).ksClient(), &KsClient::disconnectedFromKs);
    companion->closeClients();
    QVERIFY(lost.wait());
    QVERIFY(!window->isKsConnected());
    QVERIFY(!inside(window).ksLinkedLabel()->isVisible());
    QCOMPARE(inside(window).statusRadio()->text(),
             hamlibConnected ? QStringLiteral("Radio: Connected") : kUnconfigured);
    QCOMPARE(message(),
             QStringLiteral("Kestrine bridge disconnected — reverting to direct radio control."));
    // What happens next depends on hamlib: polling resumes if it is connected, reconnecting starts
    // if it is just configured, and without a configuration both timers stay off.
    QCOMPARE(inside(window).radioPollTimer()->isActive(), hamlibConnected);
    QCOMPARE(inside(window).radioReconnectTimer()->isActive(), !hamlibConnected && configured);

    // A rig report that arrives now concerns no linked bridge.
    inside(window).onKsRigConnectedChanged(false);
    QCOMPARE(inside(window).statusRadio()->text(),
             hamlibConnected ? QStringLiteral("Radio: Connected") : kUnconfigured);

    companion->clearMessages();
    if (hamlibConnected) {
        // The readout still held the companion's 14.062 MHz, so seeing 145 MHz again shows that
        // the polls really have resumed.
        QTRY_COMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("145.000 MHz"));
        window->statusBar()->clearMessage();
        QVERIFY(window->tuneToSpot(kSpotKey));
        QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz — may fortune favour the bold."));
        settle();
        double khz = 0;
        QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                  Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz));
        QCOMPARE(khz, 7032.0);
    } else {
        // With the bridge gone and hamlib not connected there is nothing left to tune.
        QVERIFY(!window->tuneToSpot(kSpotKey));
    }
}

void TestRadioPanel::routing_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QStringList>("bridge");   // what the companion gets while linked
    QTest::addColumn<QStringList>("hamlib");   // what the radio gets when not linked

    // What hamlib's network rig sends for 7032 kHz in CW: the frequency in Hz with six decimals,
    // then the mode. A passband of -1 is hamlib's value for leaving the width unchanged.
    const QStringList tune = {"F 7032000.000000", "M CW -1"};
    const QString linkTune = R"({"cmd":"link.tune","data":{"freq_khz":7032,"mode":"CW"}})";
    const QString atu = R"({"cmd":"radio.tune"})";
    struct Row
    {
        const char *name;
        Request request;
        QStringList bridge;   // empty: never the bridge
        QStringList hamlib;
    };
    // The two sides use different units. The bridge gets kHz and percent as the caller gave them,
    // the radio Hz and fractions of 1: 7100.5 becomes "F 7100500.000000" and a volume of 42
    // becomes "L AF 0.420000".
    const QList<Row> rows = {
        {"tune to spot", [](TestRadioPanel &t) { QVERIFY(t.window->tuneToSpot(kSpotKey)); },
         {linkTune}, tune},
        {"selection", [](TestRadioPanel &t) { t.selectRow(0); }, {linkTune}, tune},
        {"selection with Auto ATU",
         [](TestRadioPanel &t) {
             inside(t.window).autoAtuCheck()->setChecked(true);
             t.selectRow(0);
         },
         {linkTune, atu}, tune + QStringList{"G TUNE"}},
        {"Tune button",
         [](TestRadioPanel &t) {
             // The key is set and the button enabled by hand, because selecting the row would
             // already tune once and the expected list holds one command.
             inside(t.window).selectedKey() = kSpotKey;
             inside(t.window).tuneButton()->setEnabled(true);
             QTest::mouseClick(inside(t.window).tuneButton(), Qt::LeftButton);
         },
         {linkTune}, tune},
        // The selection tunes once; after "Clear Spots" the remembered spot is gone, and the
        // Tune button, still enabled, must not tune to 0 kHz.
        {"Tune button after Clear Spots",
         [](TestRadioPanel &t) {
             t.selectRow(0);
             QAction *clear = nullptr;
             for (QAction *action : t.window->findChildren<QAction *>()) {
                 if (action->text() == QLatin1String("&Clear Spots"))
                     clear = action;
             }
             QVERIFY(clear);
             clear->trigger();
             QCOMPARE(inside(t.window).stationModel()->rowCount(), 0);
             QVERIFY(inside(t.window).tuneButton()->isEnabled());
             QTest::mouseClick(inside(t.window).tuneButton(), Qt::LeftButton);
         },
         {linkTune}, tune},
        {"antenna tuner", [](TestRadioPanel &t) { t.window->startTune(); }, {atu}, {"G TUNE"}},
        {"frequency", [](TestRadioPanel &t) { t.window->setRadioFrequency(7100.5); },
         {R"({"cmd":"radio.frequency.set","data":{"freq_khz":7100.5}})"}, {"F 7100500.000000"}},
        {"volume", [](TestRadioPanel &t) { t.window->setRadioVolume(42); },
         {R"({"cmd":"radio.volume.set","data":{"volume":42}})"}, {"L AF 0.420000"}},
        {"power", [](TestRadioPanel &t) { t.window->setRadioPower(10); },
         {R"({"cmd":"radio.power.set","data":{"power":10}})"}, {"L RFPOWER 0.100000"}},
        {"mute", [](TestRadioPanel &t) { t.window->setRadioMute(true); },
         {R"({"cmd":"radio.mute","data":{"muted":true}})"}, {"U MUTE 1"}},
        {"filter", [](TestRadioPanel &t) { t.window->setRadioFilter(0); },
         {R"({"cmd":"radio.filter.set","data":{"filter":0}})"}, {"M USB 1800"}},
        {"key speed", [](TestRadioPanel &t) { t.window->setKeySpeed(33); },
         {R"({"cmd":"radio.keyspeed.set","data":{"wpm":33}})"}, {"L KEYSPD 33"}},
        // Always the hamlib controller.
        {"mode at the last frequency",
         [](TestRadioPanel &t) {
             // Setting a mode also sends the last known frequency, so it is fixed here to give a
             // known command. The lower-case "cw" must reach the radio as "CW".
             inside(t.window).lastRadioKhz() = 14074.0;
             t.window->setRadioMode(QStringLiteral("cw"));
         },
         {}, {"F 14074000.000000", "M CW -1"}},
        {"AF slider", [](TestRadioPanel &t) { inside(t.window).volumeSlider()->setValue(42); }, {},
         {"L AF 0.420000"}},
        {"PWR slider",
         [](TestRadioPanel &t) { inside(t.window).rfPowerSlider()->setValue(10); }, {},
         {"L RFPOWER 0.100000"}},
        {"mute button",
         [](TestRadioPanel &t) {
             QTest::mouseClick(inside(t.window).muteButton(), Qt::LeftButton);
         },
         {}, {"U MUTE 1"}},
        {"filter button",
         [](TestRadioPanel &t) {
             QTest::mouseClick(inside(t.window).filterNarrowButton(), Qt::LeftButton);
         },
         {}, {"M USB 1800"}},
        {"break-in button",
         [](TestRadioPanel &t) {
             QTest::mouseClick(inside(t.window).breakInSemiButton(), Qt::LeftButton);
         },
         {}, {"U SBKIN 1", "U FBKIN 0"}},
        {"keyer speed", [](TestRadioPanel &t) { inside(t.window).cwWpmSpin()->setValue(33); }, {},
         {"L KEYSPD 33"}},
        {"ATU button",
         [](TestRadioPanel &t) { QTest::mouseClick(inside(t.window).atuButton(), Qt::LeftButton); },
         {}, {"G TUNE"}},
    };
    // Each request runs in both states. A row with an empty bridge list must reach the radio in
    // both.
    for (const bool linked : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s, %s", row.name, linked ? "linked" : "not linked")
                << linked << row.request << row.bridge << row.hamlib;
        }
    }
}

void TestRadioPanel::routing()
{
    QFETCH(bool, linked);
    QFETCH(Request, request);
    QFETCH(QStringList, bridge);
    QFETCH(QStringList, hamlib);

    // hamlib is connected in both states; the bridge is enabled only when linked.
    QVERIFY(startFakeRig());
    QVERIFY(connectVia(netRig(rig->address())));
    addSpot();
    if (linked) {
        QVERIFY(linkBridge());
    } else {
        // The bridge is off, but a listening companion is in place and the window's client points
        // at it. A connection made by mistake would be counted, not just refused.
        companion = std::make_unique<FakeCompanion>();
        QVERIFY(companion->listen());
        inside(window).ksPort() = companion->port();
        inside(window).ksClient()->setEndpoint(inside(window).ksHost(),
                                               quint16(inside(window).ksPort()));
    }
    settle();
    // Drops what connecting has sent, after settle() has let it all arrive.
    rig->clearReceived();

    request(*this);
    settle();

    const bool toBridge = linked && !bridge.isEmpty();
    // Checks both directions: a request that the bridge takes must not reach the radio as well.
    QCOMPARE(setCommands(*rig), toBridge ? QStringList() : hamlib);
    if (linked) {
        QVERIFY(bridgeDrained());
        QStringList sent;
        for (const QJsonObject &message : companion->messages())
            sent.append(commandText(message));
        // The last entry is the marker that bridgeDrained() added.
        QCOMPARE(sent.mid(0, sent.size() - 1), toBridge ? bridge : QStringList());
    } else {
        QCOMPARE(companion->connectionsSeen(), 0);
    }
}

void TestRadioPanel::connectionRequestsAlwaysGoToHamlib_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("not linked") << false;
    QTest::newRow("linked") << true;
}

void TestRadioPanel::connectionRequestsAlwaysGoToHamlib()
{
    QFETCH(bool, linked);
    QVERIFY(connectVia(dummyRig()));
    if (linked)
        QVERIFY(linkBridge());
    radio->clear();
    // The next connection report, or none after 10 s.
    const auto next = [this](bool connected) {
        const QString wanted = connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
        // The first report has to be the one wanted. settle() then gathers what follows it, such
        // as "caps" and "state", and clearing the log keeps that out of the next step.
        const bool seen = QTest::qWaitFor([&] { return !radio->events.isEmpty(); }, 10000)
                          && radio->events.first() == wanted;
        settle();
        radio->clear();
        return seen;
    };

    window->disconnectRadio();
    QVERIFY(next(false));
    window->connectRadio();
    QVERIFY(next(true));
    window->disconnectRadio();
    QVERIFY(next(false));
    inside(window).onReconnectTimer();
    QVERIFY(next(true));
    window->disconnectRadio();
    QVERIFY(next(false));
    // The function behind the start-up shot, called without its delay.
    inside(window).autoConnectRadio(inside(window).rigConfig());
    QVERIFY(next(true));
    // Connecting a connected radio again is left alone.
    window->connectRadio();
    settle();
    QVERIFY(radio->events.isEmpty());
    if (linked) {
        QVERIFY(bridgeDrained());
        // Nothing but the marker arrived, so no connect or disconnect request went over the
        // bridge.
        QCOMPARE(companion->commandNames(), QStringList{"radio.mode.set"});
    }
}

void TestRadioPanel::teardownWhileLinked()
{
    QVERIFY(connectVia(dummyRig()));
    QVERIFY(linkBridge());
    // Destroys the window early, while both radio and bridge are connected. cleanup() later finds
    // it null.
    window.reset();
    QTRY_COMPARE(companion->disconnectionsSeen(), 1);
    // A normal close code shows that the window closed the WebSocket properly and did not just
    // drop the connection.
    QCOMPARE(companion->lastCloseCode(), QWebSocketProtocol::CloseCodeNormal);
    QVERIFY(companion->commandNames().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT stands in a
// .cpp file, so its moc output has to be included at the end.
QTEST_MAIN(TestRadioPanel)
#include "tst_radiopanel.moc"
