// The window's marks as an operator makes them: the letter keys sent to the focused spot
// table, Heard / Not Heard / Contacted by callsign, frequency and group, the store file and
// its re-reading after a restart, the API's mark and log by key, the daily contact logs and
// their failure, the refresh after a mark, and the update bar.
#include "desktop/MainWindow.h"

#include "desktop/records/ContactLog.h"
#include "desktop/records/ContactStatusStore.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "sources/UpdateChecker.h"
#include "support/FileLimits.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The rows every case starts from, by name: A a SOTA activator; B the same call in lower
// case on POTA 0.8 kHz off (same activation); C the same call 1.5 kHz off, too long ago to
// group; D a co-activator on A's summit; F the same call on BOTA 1.5 kHz off (same
// activation); X someone else on A's frequency; E the same call as a DX spot on 40 m.
struct Row {
    // The lookup name that spot() searches for and statuses() prints in front of each digit.
    const char *name;
    int source;
    const char *callsign;
    const char *reference;
    double khz;
    // Seconds before the test clock, so a row keeps its age when a slot moves the clock.
    int ageSecs;
};
// The order here is the order of the digits in every expected status string. A new row changes
// those strings and also the literal 7 and the last index 6 used by the movement key tests.
constexpr Row kRows[] = {
    {"A", SpotSource::SOTA, "G4ABC", "G/LD-001", 14285.0, 60},
    {"B", SpotSource::POTA, "g4abc", "GB-0001", 14285.8, 120},
    {"C", SpotSource::WWFF, "G4ABC", "GFF-0001", 14286.5, 3000},
    {"D", SpotSource::SOTA, "M0XYZ", "G/LD-001", 14285.0, 90},
    {"F", SpotSource::BOTA, "G4ABC", "B/G-0001", 14286.5, 200},
    {"X", SpotSource::POTA, "K9ZZZ", "US-0009", 14285.0, 100},
    {"E", SpotSource::DX, "G4ABC", "", 7032.0, 30},
};

// Splits a log into its records, one per line. A closing newline leaves an empty last piece, which
// is dropped: "a\nb\n" gives two records. Empty content splits into one empty piece and so counts
// as zero records. A blank line in the middle would still be counted.
QList<QByteArray> lines(const QString &path)
{
    QList<QByteArray> out = readFileBytes(path).split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

class TestMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void marksFromKeys_data();
    void marksFromKeys();
    void markedRowLeavingTheView_data();
    void markedRowLeavingTheView();
    void markOfVanishedSpotDoesNothing();
    void storeFileHoldsOnlyCurrentMarks();
    void setSpotStatus_data();
    void setSpotStatus();
    void restartReappliesMarks();
    void contactLogFiles();
    void contactLogFailure();
    void marksOnFullDisk_data();
    void marksOnFullDisk();
    void logSpot();
    void refreshAfterMarkNeverCyclesTuner();
    void movementKeys_data();
    void movementKeys();
    void movementKeysOnEmptyTable();
    void searchFieldKeepsLetters();
    void tuneKey();
    void updateBar();
    void contactLogFailureOnNoteBar();
    void marksFailureSaidOncePerRun();

private:
    void feedRows();
    StationSpot spot(const char *name) const;
    QString key(const char *name) const { return spot(name).key(); }
    int status(const char *name) const { return inside(window).findSpotByKey(key(name)).status; }
    QString statuses() const;
    // Makes the row current and selected, with the current cell in that column.
    void select(const char *name, int column = 0);
    void pressInTable(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    int selectedRow() const;
    QString message() const { return window->statusBar()->currentMessage(); }
    QStringList storedKeys() const;
    QStringList fileKeys() const;
    void connectDummyRig();
    void settleRadioThread();
    // The dummy rig's frequency, read once everything queued to it has run.
    double radioKhz();
    // The operator turns the dial: the radio leaves the spot it was tuned to.
    void turnDial(double khz);
    void answerQuestion(QMessageBox::StandardButton answer);

    // Declared before the window, so that destruction in reverse order also ends the window while
    // its home folder still exists.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
    // The clock the station model reads. The lambda given to setClock() captures this object, so
    // assigning a new value moves the window's time at once.
    QDateTime now;
    // Title of the last message box answered by answerQuestion(). Empty means that none was
    // answered in this case.
    QString questionTitle;
};

void TestMarks::initTestCase()
{
    // Runs once, before any window exists. If it fails, Qt Test runs none of the test slots, so no
    // case goes ahead with the network still reachable.
    QVERIFY(sendNetworkNowhere());
}

void TestMarks::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", QFile::encodeName(home->path()));

    window = std::make_unique<MainWindow>();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(waitForFirstFetchFailures(window.get()));

    now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    inside(window).stationModel()->setClock([this] { return now; });
    inside(window).spotProxy()->setMaxAgeMinutes(0);
    inside(window).spotProxy()->setSourceFilter(true, true, true, true, true, true, true);
    window->statusBar()->clearMessage();
    questionTitle.clear();
}

void TestMarks::cleanup()
{
    // The window goes first, while the folder it writes to still exists. Resetting the temporary
    // folder then deletes it with its contents.
    window.reset();
    home.reset();
}

// Builds a fresh spot from the table on each call. The spot time is counted back from the current
// value of the test clock, so the same name gives another time after a slot has moved the clock.
StationSpot TestMarks::spot(const char *name) const
{
    for (const Row &row : kRows) {
        if (qstrcmp(row.name, name) != 0)
            continue;
        StationSpot s;
        s.source = row.source;
        s.callsign = QString::fromLatin1(row.callsign);
        s.reference = QString::fromLatin1(row.reference);
        // Only E has no reference, and it gets a place name instead. The others get a name made
        // from the reference, such as "Name of G/LD-001". logSpot() checks that "England" reaches
        // the log.
        s.referenceName = s.reference.isEmpty() ? QStringLiteral("England")
                                                : QStringLiteral("Name of ") + s.reference;
        s.freqKhz = row.khz;
        s.mode = QStringLiteral("SSB");
        s.spotTime = now.addSecs(-row.ageSecs);
        s.spotter = QStringLiteral("SP0TTER");
        return s;
    }
    // Ends the process, so a mistyped row name cannot pass as an empty spot, and no return value
    // is needed here.
    qFatal("no row %s", name);
}

void TestMarks::feedRows()
{
    window->onSpotsReady({spot("A"), spot("B"), spot("C"), spot("D"), spot("F"), spot("X")});
    window->onSpotsReady({spot("E")});
    QCOMPARE(inside(window).stationModel()->rowCount(), int(std::size(kRows)));
    const int group = inside(window).findSpotByKey(key("A")).groupId;
    QVERIFY(group > 0);
    for (const char *member : {"B", "D", "F"})
        QCOMPARE(inside(window).findSpotByKey(key(member)).groupId, group);
    for (const char *outside : {"C", "E", "X"})
        QCOMPARE(inside(window).findSpotByKey(key(outside)).groupId, 0);
}

// "A1 B1 C0 …": each row's status, in the order of kRows.
QString TestMarks::statuses() const
{
    QStringList out;
    for (const Row &row : kRows)
        out.append(QString::fromLatin1(row.name) + QString::number(status(row.name)));
    return out.join(QLatin1Char(' '));
}

void TestMarks::select(const char *name, int column)
{
    const QString wanted = key(name);
    for (int row = 0; row < inside(window).spotProxy()->rowCount(); ++row) {
        const QModelIndex index = inside(window).spotProxy()->index(row, column);
        const int sourceRow = inside(window).spotProxy()->mapToSource(index).row();
        if (inside(window).stationModel()->spotAt(sourceRow).key() == wanted) {
            inside(window).spotTable()->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QCOMPARE(inside(window).selectedKey(), wanted);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("row %1 is not in view").arg(QLatin1String(name))));
}

// As a user's key press arrives: at the spot table, which has the focus.
void TestMarks::pressInTable(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QApplication::setActiveWindow(window.get());
    inside(window).spotTable()->setFocus();
    QTRY_VERIFY(inside(window).spotTable()->hasFocus());
    QTest::keyClick(inside(window).spotTable(), key, modifiers);
}

int TestMarks::selectedRow() const
{
    const QModelIndexList rows = inside(window).spotTable()->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? -1 : rows.first().row();
}

QStringList TestMarks::storedKeys() const
{
    QStringList keys = inside(window).contactStatus().keys();
    keys.sort();
    return keys;
}

// Parses the file again on every call, so it sees what is on disk and not what the window
// remembers. Content that is not a JSON array gives an empty list.
QStringList TestMarks::fileKeys() const
{
    QStringList keys;
    const QJsonArray elements =
        QJsonDocument::fromJson(readFileBytes(ContactStatusStore::filePath())).array();
    for (const QJsonValue &element : elements)
        keys.append(element.toObject().value(QStringLiteral("key")).toString());
    keys.sort();
    return keys;
}

void TestMarks::connectDummyRig()
{
    RigConfig config;
    config.rigModel = 1;
    config.port = QStringLiteral("/dev/null");
    bool ok = false;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "connectRig",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                      Q_ARG(RigConfig, config)));
    QVERIFY(ok);
    settleRadioThread();
    window->statusBar()->clearMessage();
}

void TestMarks::settleRadioThread()
{
    QMetaObject::invokeMethod(inside(window).hamlib(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

double TestMarks::radioKhz()
{
    settleRadioThread();
    // A call that cannot be made leaves 0, which no case expects.
    double khz = 0;
    QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                              Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz));
    return khz;
}

void TestMarks::turnDial(double khz)
{
    bool ok = false;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "setFrequency",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                      Q_ARG(double, khz)));
    QVERIFY(ok);
    QCOMPARE(radioKhz(), khz);
}

// Arms an answer to a message box that is still to come. It has to be called before the action
// that opens the box, because a modal box holds that action up until it is closed. The timer fires
// in the box's own event loop and presses the button, which the box must offer.
void TestMarks::answerQuestion(QMessageBox::StandardButton answer)
{
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a box the timer goes on polling, so one armed answer can wait through several
        // key presses.
        if (!box)
            return;
        // Stopped before the click so that a later box is not answered as well. The timer is
        // deleted later because this code runs inside its own timeout signal.
        poll->stop();
        poll->deleteLater();
        questionTitle = box->windowTitle();
        box->button(answer)->click();
    });
    poll->start(10);
}

void TestMarks::marksFromKeys_data()
{
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<int>("logged");
    QTest::addColumn<int>("column");

    const QStringList group{"A", "B", "D", "F"};
    QTest::newRow("H: callsign within 1 kHz and the group")
        << QByteArray("A") << int(Qt::Key_H) << 0 << "A1 B1 C0 D1 F1 X0 E0" << group << 0 << 0;
    QTest::newRow("U on the co-activator marks the whole group")
        << QByteArray("D") << int(Qt::Key_U) << 0 << "A3 B3 C0 D3 F3 X0 E0" << group << 0 << 0;
    QTest::newRow("Q is U") << QByteArray("D") << int(Qt::Key_Q) << 0 << "A3 B3 C0 D3 F3 X0 E0"
                            << group << 0 << 0;
    QTest::newRow("Shift+H") << QByteArray("A") << int(Qt::Key_H) << int(Qt::ShiftModifier)
                             << "A1 B1 C0 D1 F1 X0 E0" << group << 0 << 0;
    QTest::newRow("L: callsign within 1 kHz, not the group")
        << QByteArray("A") << int(Qt::Key_L) << 0 << "A2 B2 C0 D0 F0 X0 E0"
        << QStringList{"A", "B"} << 1 << 0;
    QTest::newRow("Shift+L logs like L")
        << QByteArray("A") << int(Qt::Key_L) << int(Qt::ShiftModifier) << "A2 B2 C0 D0 F0 X0 E0"
        << QStringList{"A", "B"} << 1 << 0;
    QTest::newRow("H on a spot without a group")
        << QByteArray("C") << int(Qt::Key_H) << 0 << "A0 B1 C1 D0 F1 X0 E0"
        << QStringList{"B", "C", "F"} << 0 << 0;
    QTest::newRow("L on a DX spot") << QByteArray("E") << int(Qt::Key_L) << 0
                                    << "A0 B0 C0 D0 F0 X0 E2" << QStringList{"E"} << 1 << 0;
    // The letters act the same whichever cell of the row is current.
    QTest::newRow("H with the reference cell current")
        << QByteArray("A") << int(Qt::Key_H) << 0 << "A1 B1 C0 D1 F1 X0 E0" << group << 0
        << int(StationModel::ColReference);
    QTest::newRow("U with the last cell current")
        << QByteArray("D") << int(Qt::Key_U) << 0 << "A3 B3 C0 D3 F3 X0 E0" << group << 0
        << int(StationModel::kColumnCount - 1);
    QTest::newRow("L with the frequency cell current")
        << QByteArray("E") << int(Qt::Key_L) << 0 << "A0 B0 C0 D0 F0 X0 E2" << QStringList{"E"}
        << 1 << int(StationModel::ColFrequency);
}

void TestMarks::marksFromKeys()
{
    QFETCH(QByteArray, selected);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(QStringList, marked);
    QFETCH(int, logged);
    QFETCH(int, column);

    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select(selected.constData(), column);
    window->statusBar()->clearMessage();

    pressInTable(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(statuses(), expected);

    QStringList keys;
    for (const QString &name : marked)
        keys.append(this->key(name.toLatin1().constData()));
    keys.sort();
    QCOMPARE(storedKeys(), keys);
    for (const QString &k : keys)
        QCOMPARE(inside(window).contactStatus().value(k).timestamp, now);
    QCOMPARE(fileKeys(), keys);

    // The refresh keeps the marked spot in the panel; the table kept no typed letter.
    QCOMPARE(inside(window).detailCallsign()->text(), spot(selected.constData()).callsign);
    QCOMPARE(inside(window).selectedKey(), this->key(selected.constData()));

    const StationSpot marked0 = spot(selected.constData());
    const QString logPath = ContactLog::filePath(marked0.source, now.date());
    const QList<QByteArray> records = lines(logPath);
    QCOMPARE(records.size(), logged);
    if (logged) {
        const QJsonObject record = QJsonDocument::fromJson(records.first()).object();
        QCOMPARE(record.value(QStringLiteral("callsign")).toString(), marked0.callsign);
        QCOMPARE(record.value(QStringLiteral("reference")).toString(), marked0.reference);
        QCOMPARE(record.value(QStringLiteral("timestamp")).toString(), now.toString(Qt::ISODate));
        QCOMPARE(record.size(), 13);
        QCOMPARE(message(), QStringLiteral("Contact with %1 recorded — logged to "
                                           "~/.varnel/contacts-%2-%3.jsonl")
                                .arg(marked0.callsign,
                                     StationModel::sourceName(marked0.source).toLower(),
                                     now.date().toString(QStringLiteral("yyyy-MM-dd"))));
    } else {
        QVERIFY(!QFile::exists(logPath));
        QVERIFY(message().isEmpty());
    }
}

void TestMarks::markedRowLeavingTheView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("U") << int(Qt::Key_U) << "A3 B3 C0 D3 F3 X0 E0";
    QTest::newRow("Q") << int(Qt::Key_Q) << "A3 B3 C0 D3 F3 X0 E0";
    QTest::newRow("L") << int(Qt::Key_L) << "A2 B2 C0 D0 F0 X0 E0";
}

// Under the Active filter the marked rows leave the view while the mark runs, which clears
// the selection; the mark still completes for the spot it started from. The view's move of
// the selection is no choice of the operator's: the radio stays where it was.
void TestMarks::markedRowLeavingTheView()
{
    QFETCH(int, key);
    QFETCH(QString, expected);

    feedRows();
    connectDummyRig();
    select("A");
    QCOMPARE(radioKhz(), 14285.0);
    turnDial(14290.0);
    QStringList messages;
    const QObject listening; // ends the connection with the list
    connect(window->statusBar(), &QStatusBar::messageChanged, &listening,
            [&messages](const QString &text) { messages.append(text); });
    pressInTable(Qt::Key(key));
    QCOMPARE(statuses(), expected);
    QCOMPARE(radioKhz(), 14290.0);
    QCOMPARE(messages.filter(QStringLiteral("Tuned to")), QStringList());
    // The view may move the selection to a neighbour; the panel follows whatever it shows.
    QVERIFY(inside(window).selectedKey() != this->key("A"));
    const int row = selectedRow();
    if (row < 0) {
        QVERIFY(inside(window).selectedKey().isEmpty());
        QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("No station selected"));
        QVERIFY(!inside(window).heardButton()->isEnabled());
    } else {
        QCOMPARE(inside(window).detailCallsign()->text(),
                 inside(window).findSpotByKey(inside(window).selectedKey()).callsign);
    }
    QVERIFY(fileKeys().contains(this->key("A")));
    QVERIFY(fileKeys().contains(this->key("B")));
    if (key == Qt::Key_L) {
        QCOMPARE(lines(ContactLog::filePath(SpotSource::SOTA, now.date())).size(), 1);
        // With the radio connected the confirmation is still what the status bar says.
        const QString logged =
            QStringLiteral("Contact with G4ABC recorded — logged to ~/.varnel/contacts-sota-%1.jsonl")
                .arg(now.date().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(messages.filter(QStringLiteral("Contact with")), QStringList{logged});
        QCOMPARE(message(), logged);
    }
}

void TestMarks::markOfVanishedSpotDoesNothing()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select("A");
    // The selected spot is gone from the model while the buttons still show it.
    inside(window).selectedKey() = QStringLiteral("GONE|X|1");
    for (Qt::Key key : {Qt::Key_H, Qt::Key_U, Qt::Key_L})
        pressInTable(key);
    QCOMPARE(statuses(), QStringLiteral("A0 B0 C0 D0 F0 X0 E0"));
    QVERIFY(inside(window).contactStatus().isEmpty());
    QVERIFY(!QFile::exists(ContactStatusStore::filePath()));
    QVERIFY(QDir(home->path() + QStringLiteral("/.varnel"))
                .entryList({QStringLiteral("contacts-*")}, QDir::Files)
                .isEmpty());
    QVERIFY(message().isEmpty());
}

void TestMarks::storeFileHoldsOnlyCurrentMarks()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    inside(window).contactStatus().insert(QStringLiteral("OLD|R|1"), {1, now.addSecs(-10801)});
    inside(window).contactStatus().insert(QStringLiteral("EDGE|R|2"), {2, now.addSecs(-10800)});
    select("X");
    pressInTable(Qt::Key_H);
    QCOMPARE(fileKeys(), QStringList({QStringLiteral("EDGE|R|2"), key("X")}));
    // Still in memory for the rest of the run.
    QVERIFY(inside(window).contactStatus().contains(QStringLiteral("OLD|R|1")));

    // The file is the shared, indented form.
    const QByteArray text = readFileBytes(ContactStatusStore::filePath());
    QVERIFY(text.startsWith("[\n    {\n        \"key\": "));
}

void TestMarks::setSpotStatus_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // Only the row of that key, never the rest of its station or group.
    QTest::newRow("a row's key") << "B" << 2 << "A0 B2 C0 D0 F0 X0 E0";
    QTest::newRow("status beyond the names") << "D" << 3 << "A0 B0 C0 D3 F0 X0 E0";
    // An empty target makes the test use a key that no row has. The status is still stored and
    // written, but no row changes.
    QTest::newRow("no such row") << "" << 1 << "A0 B0 C0 D0 F0 X0 E0";
}

void TestMarks::setSpotStatus()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, expected);

    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select("A");
    window->statusBar()->clearMessage();
    const QString k = target.isEmpty() ? QStringLiteral("NOBODY|X|7000") : key(qPrintable(target));
    window->setSpotStatus(k, status);
    QCOMPARE(statuses(), expected);
    QCOMPARE(storedKeys(), QStringList{k});
    QCOMPARE(inside(window).contactStatus().value(k).status, status);
    QCOMPARE(inside(window).contactStatus().value(k).timestamp, now);
    QCOMPARE(fileKeys(), QStringList{k});
    // No refresh of the selection: nothing said, the panel as it was.
    QVERIFY(message().isEmpty());
    QCOMPARE(inside(window).selectedKey(), key("A"));
}

void TestMarks::restartReappliesMarks()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select("A");
    pressInTable(Qt::Key_H);
    window->setSpotStatus(key("X"), 0);
    window.reset();

    // An entry of the other front end that is too old by now, and one just current.
    QJsonArray elements = QJsonDocument::fromJson(readFileBytes(ContactStatusStore::filePath())).array();
    elements.append(QJsonObject{{"key", key("E")}, {"status", 3},
                                {"timestamp", QDateTime::currentDateTimeUtc()
                                                  .addSecs(-10900).toString(Qt::ISODate)}});
    elements.append(QJsonObject{{"key", key("C")}, {"status", 2},
                                {"timestamp", QDateTime::currentDateTimeUtc()
                                                  .addSecs(-10000).toString(Qt::ISODate)}});
    QFile file(ContactStatusStore::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(elements).toJson());
    file.close();

    window = std::make_unique<MainWindow>();
    inside(window).stationModel()->setClock([this] { return now; });
    inside(window).spotProxy()->setMaxAgeMinutes(0);
    inside(window).spotProxy()->setSourceFilter(true, true, true, true, true, true, true);
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    QCOMPARE(inside(window).contactStatus().size(), 6);
    for (const char *name : {"A", "B", "D", "F"}) {
        QCOMPARE(inside(window).contactStatus().value(key(name)).status, 1);
        // Read back to whole seconds.
        QCOMPARE(inside(window).contactStatus().value(key(name)).timestamp, now);
    }
    feedRows();
    QCOMPARE(statuses(), QStringLiteral("A1 B1 C2 D1 F1 X0 E0"));
}

void TestMarks::contactLogFiles()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    now = QDateTime(now.date(), QTime(23, 59, 58), Qt::UTC);
    feedRows();
    const QDate today = now.date();
    const QDateTime spotTimeOfA = spot("A").spotTime;

    select("A");
    pressInTable(Qt::Key_L);
    select("D");
    pressInTable(Qt::Key_L);
    QCOMPARE(lines(ContactLog::filePath(SpotSource::SOTA, today)).size(), 2);

    now = now.addSecs(4);
    select("A");
    pressInTable(Qt::Key_L);
    const QDate tomorrow = today.addDays(1);
    QCOMPARE(lines(ContactLog::filePath(SpotSource::SOTA, today)).size(), 2);
    const QList<QByteArray> next = lines(ContactLog::filePath(SpotSource::SOTA, tomorrow));
    QCOMPARE(next.size(), 1);
    QCOMPARE(message(), QStringLiteral("Contact with G4ABC recorded — logged to "
                                       "~/.varnel/contacts-sota-%1.jsonl")
                            .arg(tomorrow.toString(QStringLiteral("yyyy-MM-dd"))));

    const QJsonObject record = QJsonDocument::fromJson(next.first()).object();
    QCOMPARE(record.value(QStringLiteral("timestamp")).toString(), now.toString(Qt::ISODate));
    QCOMPARE(record.value(QStringLiteral("spot_time")).toString(),
             spotTimeOfA.toString(Qt::ISODate));
    QCOMPARE(record.value(QStringLiteral("frequency_khz")).toDouble(), 14285.0);
    QCOMPARE(record.value(QStringLiteral("source")).toString(), QStringLiteral("SOTA"));
    QCOMPARE(record.value(QStringLiteral("my_callsign")).toString(), QString());
}

void TestMarks::contactLogFailure()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    // A folder where the day's file should be cannot be written, even by root.
    const QString path = ContactLog::filePath(SpotSource::SOTA, now.date());
    QVERIFY(QDir().mkpath(path));

    select("A");
    pressInTable(Qt::Key_L);
    // The mark still happens.
    QCOMPARE(statuses(), QStringLiteral("A2 B2 C0 D0 F0 X0 E0"));
    QCOMPARE(fileKeys(), QStringList({key("A"), key("B")}));
    QCOMPARE(message(), QStringLiteral("Could not write contact log %1 — Is a directory").arg(path));

    window->statusBar()->clearMessage();
    QString error;
    QVERIFY(!window->logSpot(key("D"), &error));
    QCOMPARE(error, QStringLiteral("Could not write contact log %1 — Is a directory").arg(path));
    QCOMPARE(message(), error);
    QVERIFY(QFileInfo(path).isDir());
}

void TestMarks::marksOnFullDisk_data()
{
    QTest::addColumn<bool>("freedBeforeClose");
    QTest::newRow("still full at the close") << false;
    QTest::newRow("freed before the close") << true;
}

// A full disk (a file size limit fails writes just as it would) keeps the earlier file byte
// for byte, says so once, and the close stores the marks once there is room again.
void TestMarks::marksOnFullDisk()
{
    QFETCH(bool, freedBeforeClose);
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select("C");
    pressInTable(Qt::Key_H);
    const QString path = ContactStatusStore::filePath();
    const QByteArray before = readFileBytes(path);
    const QStringList markedFirst = fileKeys();
    QVERIFY(markedFirst.contains(key("C")));
    const QString note = QStringLiteral("Cannot write contact marks %1 — File too large").arg(path);
    {
        const FileSizeLimit full{0};
        QVERIFY(full.isActive());
        select("E");
        pressInTable(Qt::Key_H);
        QCOMPARE(readFileBytes(path), before);
        select("X");
        pressInTable(Qt::Key_U);
        QCOMPARE(readFileBytes(path), before);
        // The marks are made all the same.
        QCOMPARE(status("E"), int(SpotStatus::Heard));
        QCOMPARE(status("X"), int(SpotStatus::NotHeard));
        QVERIFY(!inside(window).noteBar()->isHidden());
        QCOMPARE(inside(window).noteBarLabel()->text().split(QLatin1Char('\n')).count(note), 1);
        if (!freedBeforeClose) {
            QVERIFY(window->close());
            QCOMPARE(readFileBytes(path), before);
        }
    }
    if (freedBeforeClose)
        QVERIFY(window->close());
    QStringList all = inside(window).contactStatus().keys();
    all.sort();
    QVERIFY(all.contains(key("E")) && all.contains(key("X")));
    QCOMPARE(fileKeys(), freedBeforeClose ? all : markedFirst);
}

void TestMarks::logSpot()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    StationSpot silent = spot("X");
    silent.callsign = QStringLiteral("N0FRQ");
    silent.freqKhz = 0;
    window->onSpotsReady({spot("A"), spot("B"), spot("C"), spot("D"), spot("F"), spot("X"), silent});
    QCOMPARE(inside(window).findSpotByKey(silent.key()).callsign, silent.callsign);

    QString error;
    QVERIFY(window->logSpot(key("E"), &error));
    QVERIFY(error.isEmpty());
    const QList<QByteArray> records = lines(ContactLog::filePath(SpotSource::DX, now.date()));
    QCOMPARE(records.size(), 1);
    const QJsonObject record = QJsonDocument::fromJson(records.first()).object();
    QCOMPARE(record.value(QStringLiteral("reference")).toString(), QString());
    QCOMPARE(record.value(QStringLiteral("reference_name")).toString(), QStringLiteral("England"));
    QCOMPARE(record.value(QStringLiteral("source")).toString(), QStringLiteral("DX"));

    for (const QString &missing : {silent.key(), QStringLiteral("NOBODY|X|1"), QString()}) {
        error.clear();
        QVERIFY(!window->logSpot(missing, &error));
        QCOMPARE(error, QStringLiteral("spot not found"));
    }
    QVERIFY(window->logSpot(key("E")));
    QCOMPARE(lines(ContactLog::filePath(SpotSource::DX, now.date())).size(), 2);
    // Only logged: no mark, no store entry, nothing said.
    QCOMPARE(statuses(), QStringLiteral("A0 B0 C0 D0 F0 X0 E0"));
    QVERIFY(inside(window).contactStatus().isEmpty());
    QVERIFY(!QFile::exists(ContactStatusStore::filePath()));
    QVERIFY(message().isEmpty());
}

void TestMarks::refreshAfterMarkNeverCyclesTuner()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    connectDummyRig();
    inside(window).autoAtu() = true;
    inside(window).atuButton()->setEnabled(true);
    select("X");
    QCOMPARE(message(), QStringLiteral("Tuned to 14285 kHz — ATU cycle triggered."));

    window->statusBar()->clearMessage();
    turnDial(14290.0);
    pressInTable(Qt::Key_H);
    // The marked spot is still selected: the refresh tunes it again, but a mark never keys
    // the transmitter.
    QCOMPARE(message(), QStringLiteral("Tuned to 14285 kHz — may fortune favour the bold."));
    QCOMPARE(radioKhz(), 14285.0);
    QCOMPARE(status("X"), 1);

    // The operator's own next selection cycles the tuner again.
    select("E");
    QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz — ATU cycle triggered."));

    // Logged and still in view: tuned again, and the confirmation is what stays shown.
    turnDial(7040.0);
    QStringList messages;
    const QObject listening; // ends the connection with the list
    connect(window->statusBar(), &QStatusBar::messageChanged, &listening,
            [&messages](const QString &text) { messages.append(text); });
    pressInTable(Qt::Key_L);
    QCOMPARE(radioKhz(), 7032.0);
    const auto loggedTo = [this](const char *source) {
        return QStringLiteral("Contact with G4ABC recorded — logged to ~/.varnel/contacts-%1-%2.jsonl")
            .arg(QLatin1String(source), now.date().toString(QStringLiteral("yyyy-MM-dd")));
    };
    QCOMPARE(messages, QStringList({QStringLiteral("Tuned to 7032 kHz — may fortune favour the bold."),
                                    loggedTo("dx")}));
    QCOMPARE(message(), loggedTo("dx"));

    // Marked rows that leave the view move the selection to a neighbour, which the operator
    // never chose: neither a tune nor a tuner cycle follows.
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::Active);
    select("A");
    turnDial(14290.0);
    messages.clear();
    pressInTable(Qt::Key_L);
    QCOMPARE(status("A"), 2);
    QVERIFY(!inside(window).selectedKey().isEmpty());
    QVERIFY(inside(window).selectedKey() != key("A"));
    QCOMPARE(radioKhz(), 14290.0);
    QCOMPARE(messages, QStringList{loggedTo("sota")});
    QCOMPARE(message(), loggedTo("sota"));
}

void TestMarks::movementKeys_data()
{
    QTest::addColumn<int>("start"); // -1: nothing selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("J moves down") << 2 << int(Qt::Key_J) << 3;
    QTest::newRow("K moves up") << 2 << int(Qt::Key_K) << 1;
    QTest::newRow("J on the last row") << 6 << int(Qt::Key_J) << 6;
    QTest::newRow("K on the first row") << 0 << int(Qt::Key_K) << 0;
    // Without a selection J enters the table at the top, row 0, and K at the bottom, row 6.
    QTest::newRow("J with nothing selected") << -1 << int(Qt::Key_J) << 0;
    QTest::newRow("K with nothing selected") << -1 << int(Qt::Key_K) << 6;
    QTest::newRow("Shift+J") << 4 << int(Qt::Key_J) << 5;
}

void TestMarks::movementKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    QCOMPARE(inside(window).spotProxy()->rowCount(), 7);
    if (start >= 0) {
        inside(window).spotTable()->selectionModel()->setCurrentIndex(
            inside(window).spotProxy()->index(start, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        inside(window).spotTable()->selectionModel()->clear();
    }
    QCOMPARE(selectedRow(), start);
    int changes = 0;
    const QMetaObject::Connection counting =
        connect(inside(window).spotTable()->selectionModel(),
                &QItemSelectionModel::selectionChanged, this, [&changes] { ++changes; });

    pressInTable(Qt::Key(key), QTest::currentDataTag() == QByteArray("Shift+J")
                                   ? Qt::ShiftModifier
                                   : Qt::NoModifier);
    disconnect(counting);
    QCOMPARE(selectedRow(), expected);
    QCOMPARE(changes, start == expected ? 0 : 1);
    const QModelIndex source = inside(window).spotProxy()->mapToSource(
        inside(window).spotProxy()->index(expected, 0));
    const StationSpot shown = inside(window).stationModel()->spotAt(source.row());
    QCOMPARE(inside(window).selectedKey(), shown.key());
    QCOMPARE(inside(window).detailCallsign()->text(), shown.callsign);
    QCOMPARE(inside(window).spotTable()->currentIndex().row(), expected);
    // Moving never marks.
    QVERIFY(inside(window).contactStatus().isEmpty());
}

void TestMarks::movementKeysOnEmptyTable()
{
    QCOMPARE(inside(window).spotProxy()->rowCount(), 0);
    for (Qt::Key key : {Qt::Key_J, Qt::Key_K, Qt::Key_H, Qt::Key_U, Qt::Key_Q, Qt::Key_L,
                        Qt::Key_T}) {
        pressInTable(key);
        QCOMPARE(selectedRow(), -1);
    }
    QVERIFY(questionTitle.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(message().isEmpty());
    QVERIFY(!QFile::exists(ContactStatusStore::filePath()));
}

void TestMarks::searchFieldKeepsLetters()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    select("A");
    inside(window).searchEdit()->setFocus();
    QTRY_VERIFY(inside(window).searchEdit()->hasFocus());
    QTest::keyClicks(inside(window).searchEdit(), QStringLiteral("hulqtjk"));
    QCOMPARE(inside(window).searchEdit()->text(), QStringLiteral("hulqtjk"));
    // Ctrl+L is no letter for the field, and still logs nothing.
    QTest::keyClick(inside(window).searchEdit(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(inside(window).searchEdit()->text(), QStringLiteral("hulqtjk"));
    QCOMPARE(statuses(), QStringLiteral("A0 B0 C0 D0 F0 X0 E0"));
    QVERIFY(inside(window).contactStatus().isEmpty());
    QVERIFY(!QFile::exists(ContactStatusStore::filePath()));
    QVERIFY(QDir(DataFiles::dataDirPath())
                .entryList({QStringLiteral("contacts-*")}, QDir::Files)
                .isEmpty());
}

void TestMarks::tuneKey()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();

    // Nothing selected: the Tune button is off, so no question either.
    inside(window).spotTable()->selectionModel()->clear();
    answerQuestion(QMessageBox::No);
    pressInTable(Qt::Key_T);
    QCoreApplication::processEvents();
    QVERIFY(questionTitle.isEmpty());

    // A spot selected and no radio: the question of the Tune button.
    select("E");
    pressInTable(Qt::Key_T);
    QCOMPARE(questionTitle, QStringLiteral("Radio Not Connected"));
    QVERIFY(!QApplication::activeModalWidget());

    // With a radio: tuned again.
    connectDummyRig();
    pressInTable(Qt::Key_T, Qt::ShiftModifier);
    QCOMPARE(message(), QStringLiteral("Tuned to 7032 kHz — may fortune favour the bold."));
    settleRadioThread();
    double khz = 0;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz)));
    QCOMPARE(khz, 7032.0);
}

void TestMarks::updateBar()
{
    const auto checkers = window->findChildren<UpdateChecker *>();
    QCOMPARE(checkers.size(), 1);
    QVERIFY(!inside(window).updateBar()->isVisible());
    emit checkers.first()->updateAvailable(QStringLiteral("1776702780"));
    QVERIFY(inside(window).updateBar()->isVisible());
}

// A failed log goes to the note bar too, where the next fetch message cannot replace it: once
// however often it fails, and again after the operator dismissed it, since each log is an
// event of its own.
void TestMarks::contactLogFailureOnNoteBar()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    const QString sotaLog = ContactLog::filePath(SpotSource::SOTA, now.date());
    const QString dxLog = ContactLog::filePath(SpotSource::DX, now.date());
    QVERIFY(QDir().mkpath(sotaLog));
    QVERIFY(QDir().mkpath(dxLog));
    const QString sotaNote =
        QStringLiteral("Could not write contact log %1 — Is a directory").arg(sotaLog);
    const QString dxNote =
        QStringLiteral("Could not write contact log %1 — Is a directory").arg(dxLog);
    QFrame *bar = inside(window).noteBar();
    QLabel *label = inside(window).noteBarLabel();
    auto *dismiss = bar->findChild<QPushButton *>(QStringLiteral("noteBarDismiss"));
    QVERIFY(dismiss);
    QVERIFY(bar->isHidden());

    select("A");
    pressInTable(Qt::Key_L);
    QVERIFY(!bar->isHidden());
    QCOMPARE(label->text(), sotaNote);
    // The same failure twice more, from the key and from the API: still one line.
    select("D");
    pressInTable(Qt::Key_L);
    QVERIFY(!window->logSpot(key("A")));
    QCOMPARE(label->text(), sotaNote);

    // Dismissed, the same failure is said again when it happens again.
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QVERIFY(bar->isHidden());
    QVERIFY(!window->logSpot(key("D")));
    QVERIFY(!bar->isHidden());
    QCOMPARE(label->text(), sotaNote);
    // And after the next dismissal another file's failure stands alone.
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QVERIFY(bar->isHidden());
    QVERIFY(!window->logSpot(key("E")));
    QVERIFY(!bar->isHidden());
    QCOMPARE(label->text(), dxNote);
}

// Every mark tries the file again, but its failure is said once a run: a dismissed note
// stays away through the marks that follow.
void TestMarks::marksFailureSaidOncePerRun()
{
    inside(window).spotProxy()->setStatusFilter(StatusFilterMode::All);
    feedRows();
    const QString note =
        QStringLiteral("Cannot write contact marks %1 — File too large")
            .arg(ContactStatusStore::filePath());
    QFrame *bar = inside(window).noteBar();
    QLabel *label = inside(window).noteBarLabel();
    const FileSizeLimit full{0};
    QVERIFY(full.isActive());

    select("C");
    pressInTable(Qt::Key_H);
    finishEventLoopTurn();
    QVERIFY(!bar->isHidden());
    QCOMPARE(label->text().split(QLatin1Char('\n')).count(note), 1);
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("noteBarDismiss")),
                      Qt::LeftButton);
    QVERIFY(bar->isHidden());

    select("E");
    pressInTable(Qt::Key_H);
    finishEventLoopTurn();
    window->setSpotStatus(key("X"), SpotStatus::NotHeard);
    finishEventLoopTurn();
    QVERIFY(bar->isHidden());
    // The marks were made and are still waiting for room.
    QCOMPARE(status("E"), int(SpotStatus::Heard));
    QCOMPARE(status("X"), int(SpotStatus::NotHeard));
}

// Supplies a main() with the QApplication that widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
