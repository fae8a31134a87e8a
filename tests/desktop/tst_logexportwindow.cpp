// The File menu's log exports in the real window: rows arrive through the feeds' signals and
// are marked as the marks do it; the file dialog and message boxes are answered by a stand-in,
// so every path (no rows, cancel, a path that cannot be written, success) runs unattended.
#include "desktop/ExportPrompts.h"
#include "desktop/MainWindow.h"

#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"
#include "support/TestData.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Answers the save dialog with a set path and records every question.
class ScriptedPrompts : public ExportPrompts
{
public:
    // One record per call, filled by a brace list in the order of the fields. Reordering or
    // inserting a field changes what the overrides below store without necessarily failing to
    // compile.
    struct Question {
        QString kind;  // "save", "information" or "warning"
        QString title;
        QString text;  // the proposed path for "save"
        QString filter;
    };

    // The question is recorded before the answer goes back, so a cancelled dialog is counted like
    // an answered one. Nothing blocks here, which is what lets an export run to its end inside a
    // plain function call.
    QString saveFileName(QWidget *, const QString &caption, const QString &proposedPath,
                         const QString &filter) override
    {
        questions.append({QStringLiteral("save"), caption, proposedPath, filter});
        return answer;
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        questions.append({QStringLiteral("information"), title, text, QString()});
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        questions.append({QStringLiteral("warning"), title, text, QString()});
    }

    // Stays empty until a test sets it, and an empty path is how a cancelled dialog looks to the
    // window. A test that expects a file must therefore set this before it runs the export.
    QString answer;
    // Kept in the order asked. The tests compare the size exactly, so an extra or a missing box
    // fails them even when the texts are right.
    QList<Question> questions;
};

// The wording expected for one programme, so that SOTA and POTA can share one test body. In
// success, %1 takes the number of contacts and %2 the path.
struct ExportCase {
    QString title;
    QString noRows;
    QString fileName;
    QString filter;
    QString success;
};

const ExportCase kSota{QStringLiteral("Export SOTA Log"),
                       QStringLiteral("No contacted SOTA stations found to export."),
                       QStringLiteral("sota-log.csv"),
                       QStringLiteral("CSV files (*.csv);;All files (*)"),
                       QStringLiteral("SOTA log exported: %1 QSO(s) written to %2")};
// The lines of a CSV log without their CR LF ends; empty when a line ends otherwise.
QList<QByteArray> csvLines(const QByteArray &bytes)
{
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n")
        || bytes.count('\r') != bytes.count("\r\n"))
        return {};
    QList<QByteArray> lines = bytes.chopped(2).split('\n');
    for (QByteArray &line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return lines;
}

const ExportCase kPota{QStringLiteral("Export POTA Log"),
                       QStringLiteral("No contacted POTA stations found to export."),
                       QStringLiteral("pota-log.adi"),
                       QStringLiteral("ADIF files (*.adi *.adif);;All files (*)"),
                       QStringLiteral("POTA log exported: %1 QSO(s) written to %2")};

} // namespace

class TestLogExportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingContacted_data();
    void nothingContacted();
    void cancelledDialogWritesNothing_data();
    void cancelledDialogWritesNothing();
    void unwritablePathKeepsEarlierFile_data();
    void unwritablePathKeepsEarlierFile();
    void successWritesFileAndSaysSo_data();
    void successWritesFileAndSaysSo();
    void contactTimesComeFromTheMarks();
    void logContactOnTwoParksGivesTwoRecords();

private:
    void addExportCases();
    void runExport(bool sota);
    // Two contacted rows of each programme, one of every other kind that is never exported.
    void loadTable();
    void mark(const QString &key, int status, const QDateTime &when);
    QString message() const { return window->statusBar()->currentMessage(); }

    // Declared before the window, so that member destruction, which runs in reverse order, would
    // also take the window first and its home folder afterwards.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
    // Not owned: it points into the object that window->exportPrompts holds, and is valid just as
    // long as that window lives.
    ScriptedPrompts *prompts = nullptr;
    // Unlike home, this folder is shared by the whole run, so files left by one data row are still
    // there for the next. Tests that need a known earlier content write it themselves, and opening
    // for writing empties the old file first.
    QTemporaryDir dir;
};

// Runs once before any window exists. The network has to be cut off here, because init() already
// builds a window whose feeds begin at once.
void TestLogExportWindow::initTestCase()
{
    // The window's feeds start polling their real hosts at once; nothing may leave the host.
    QVERIFY(sendNetworkNowhere());
    QVERIFY(dir.isValid());
}

void TestLogExportWindow::init()
{
    // A home of its own per test, so that settings one test saves never reach the next.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", QFile::encodeName(home->path()));
    window = std::make_unique<MainWindow>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    inside(window).exportPrompts() = std::move(scripted);
    QVERIFY(waitForFirstFetchFailures(window.get()));
    window->statusBar()->clearMessage();
}

void TestLogExportWindow::cleanup()
{
    prompts = nullptr;
    // The window goes before its home folder, so whatever it still reads or writes while closing
    // finds the folder in place.
    window.reset();
    home.reset();
}

void TestLogExportWindow::addExportCases()
{
    QTest::addColumn<bool>("sota");
    QTest::newRow("SOTA") << true;
    QTest::newRow("POTA") << false;
}

void TestLogExportWindow::runExport(bool sota)
{
    if (sota)
        inside(window).exportSotaLog();
    else
        inside(window).exportPotaLog();
}

void TestLogExportWindow::mark(const QString &key, int status, const QDateTime &when)
{
    ContactStatus entry;
    entry.status = status;
    entry.timestamp = when;
    inside(window).contactStatus().insert(key, entry);
}

void TestLogExportWindow::loadTable()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Marks made before the spots arrive are applied by the merge.
    mark(QStringLiteral("W1AW/P|W1/HA-001|14062"), SpotStatus::Contacted, now.addSecs(-600));
    mark(QStringLiteral("G4ABC/P|G/LD-001|7032"), SpotStatus::Contacted, now.addSecs(-1200));
    mark(QStringLiteral("N1HRD/P|W1/HA-010|14061"), SpotStatus::Heard, now.addSecs(-60));
    mark(QStringLiteral("K4SWL|US-1234|7032"), SpotStatus::Contacted, now.addSecs(-300));
    mark(QStringLiteral("K4SWL|US-1235|7032"), SpotStatus::Contacted, now.addSecs(-300));
    mark(QStringLiteral("N2QRT|US-0022|14253"), SpotStatus::NotHeard, now.addSecs(-60));
    mark(QStringLiteral("ON4WWF|ONFF-0001|14244"), SpotStatus::Contacted, now.addSecs(-60));

    emit window->findChild<SotaSpotFetcher *>()->spotsReady(
        {makeSpot(SpotSource::SOTA, QStringLiteral("W1AW/P"), QStringLiteral("W1/HA-001"), 14062, QStringLiteral("CW")),
         makeSpot(SpotSource::SOTA, QStringLiteral("G4ABC/P"), QStringLiteral("G/LD-001"), 7032.5, QStringLiteral("SSB")),
         makeSpot(SpotSource::SOTA, QStringLiteral("N1HRD/P"), QStringLiteral("W1/HA-010"), 14061, QStringLiteral("CW")),
         makeSpot(SpotSource::SOTA, QStringLiteral("N1NEW/P"), QStringLiteral("W1/HA-011"), 14063, QStringLiteral("CW"))});
    emit window->findChild<PotaSpotFetcher *>()->spotsReady(
        {makeSpot(SpotSource::POTA, QStringLiteral("K4SWL"), QStringLiteral("US-1234"), 7032.5, QStringLiteral("CW")),
         makeSpot(SpotSource::POTA, QStringLiteral("K4SWL"), QStringLiteral("US-1235"), 7032.5, QStringLiteral("CW")),
         makeSpot(SpotSource::POTA, QStringLiteral("N2QRT"), QStringLiteral("US-0022"), 14253, QStringLiteral("SSB"))});
    emit window->findChild<WwffSpotFetcher *>()->spotsReady(
        {makeSpot(SpotSource::WWFF, QStringLiteral("ON4WWF"), QStringLiteral("ONFF-0001"), 14244, QStringLiteral("SSB"))});
    QCOMPARE(inside(window).stationModel()->rowCount(), 8);
    window->statusBar()->clearMessage();
}

void TestLogExportWindow::nothingContacted_data()
{
    addExportCases();
}

void TestLogExportWindow::nothingContacted()
{
    QFETCH(bool, sota);
    const ExportCase &texts = sota ? kSota : kPota;
    // Contacted rows of another programme and a contacted DX row do not count.
    mark(QStringLiteral("ON4WWF|ONFF-0001|14244"), SpotStatus::Contacted, QDateTime::currentDateTimeUtc());
    emit window->findChild<WwffSpotFetcher *>()->spotsReady(
        {makeSpot(SpotSource::WWFF, QStringLiteral("ON4WWF"), QStringLiteral("ONFF-0001"), 14244, QStringLiteral("SSB"))});
    StationSpot dx = makeSpot(SpotSource::DX, QStringLiteral("DL1DX"), QString(), 14025, QStringLiteral("CW"));
    window->onSpotsReady({dx});
    inside(window).stationModel()->setStatusByKey(dx.key(), SpotStatus::Contacted);
    window->statusBar()->clearMessage();

    runExport(sota);
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions.at(0).kind, QStringLiteral("information"));
    QCOMPARE(prompts->questions.at(0).title, texts.title);
    QCOMPARE(prompts->questions.at(0).text, texts.noRows);
    QCOMPARE(message(), QString());
}

void TestLogExportWindow::cancelledDialogWritesNothing_data()
{
    addExportCases();
}

void TestLogExportWindow::cancelledDialogWritesNothing()
{
    QFETCH(bool, sota);
    const ExportCase &texts = sota ? kSota : kPota;
    loadTable();
    prompts->answer.clear();  // the Qt dialog answers a cancel and an empty name alike
    // Compared as a list and not with an empty folder, because the window may already have put
    // files of its own into this home.
    const QStringList before = QDir::home().entryList(QDir::Files);

    runExport(sota);
    QCOMPARE(prompts->questions.size(), 1);
    const ScriptedPrompts::Question &asked = prompts->questions.at(0);
    QCOMPARE(asked.kind, QStringLiteral("save"));
    QCOMPARE(asked.title, texts.title);
    // The dialog is offered the programme's file name inside the home folder, not a bare name that
    // would depend on the working folder.
    QCOMPARE(asked.text, QDir::homePath() + QLatin1Char('/') + texts.fileName);
    QCOMPARE(asked.filter, texts.filter);
    QCOMPARE(message(), QString());
    QCOMPARE(QDir::home().entryList(QDir::Files), before);
}

void TestLogExportWindow::unwritablePathKeepsEarlierFile_data()
{
    addExportCases();
}

void TestLogExportWindow::unwritablePathKeepsEarlierFile()
{
    QFETCH(bool, sota);
    loadTable();
    // The longest name a folder holds: the file itself can be replaced, but the temporary
    // file beside it, whose name is longer, cannot be made, and that holds for root too.
    const QString path = dir.filePath(QString(255 - 4, QLatin1Char('x')) + QStringLiteral(".log"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/log.txt"));

    // Two ways to fail: a target that exists but cannot be replaced, and one whose folder does not
    // exist. Both must give the same warning with the full path in it.
    for (const QString &target : {path, missingFolder}) {
        // Cleared for each target, so the count below is again two: the save dialog first, then
        // the warning.
        prompts->questions.clear();
        prompts->answer = target;
        runExport(sota);
        QCOMPARE(prompts->questions.size(), 2);
        QCOMPARE(prompts->questions.at(1).kind, QStringLiteral("warning"));
        QCOMPARE(prompts->questions.at(1).title, QStringLiteral("Export Failed"));
        QCOMPARE(prompts->questions.at(1).text,
                 QStringLiteral("Could not open file for writing:\n") + target);
        QCOMPARE(message(), QString());
    }
    QCOMPARE(readFileBytes(path), QByteArray("earlier\n"));
    QVERIFY(!QFile::exists(missingFolder));
}

void TestLogExportWindow::successWritesFileAndSaysSo_data()
{
    addExportCases();
}

void TestLogExportWindow::successWritesFileAndSaysSo()
{
    QFETCH(bool, sota);
    const ExportCase &texts = sota ? kSota : kPota;
    loadTable();
    inside(window).myCallsign() = QStringLiteral("G0OWN");
    inside(window).sotaRef() = QStringLiteral("G/LD-003");
    // A path holding "%1" is shown as it is.
    const QString path = dir.filePath(QStringLiteral("log %1 ") + texts.fileName);
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(5000, '#'));
    }
    prompts->answer = path;

    runExport(sota);
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(message(), texts.success.arg(QStringLiteral("2"), path));

    const QByteArray written = readFileBytes(path);
    QVERIFY(!written.contains('#'));
    if (sota) {
        const QList<QByteArray> lines = csvLines(written);
        QCOMPARE(lines.size(), 2);
        // Oldest contact first.
        QVERIFY2(lines.at(0).startsWith("V2,G0OWN,G/LD-003,"), lines.at(0));
        QVERIFY2(lines.at(0).endsWith(",7.0325MHz,SSB,G4ABC/P,G/LD-001"), lines.at(0));
        QVERIFY2(lines.at(1).endsWith(",14.062MHz,CW,W1AW/P,W1/HA-001"), lines.at(1));
    } else {
        const QByteArray version = VARNEL_VERSION;
        QVERIFY2(written.startsWith("ADIF Export from Varnel\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Varnel "
                                    "<PROGRAMVERSION:" + QByteArray::number(version.size()) + '>'
                                    + version + " \n<EOH>\n\n"),
                 written.left(120));
        QCOMPARE(written.count("<EOR>\n\n"), 2);
        QCOMPARE(written.count("<STATION_CALLSIGN:5>G0OWN "), 2);
        QVERIFY(written.contains("<SIG_INFO:7>US-1234 "));
        QVERIFY(written.contains("<SIG_INFO:7>US-1235 "));
    }
}

void TestLogExportWindow::contactTimesComeFromTheMarks()
{
    loadTable();
    // A mark older than three hours still gives its time; a contacted row without a mark is
    // exported with the time of the export by the clock the marks are made with, here a moment
    // the system clock cannot give, in local time as a clock may give it.
    const QDateTime old = QDateTime(QDate(2026, 12, 24), QTime(23, 59, 30), Qt::UTC);
    mark(QStringLiteral("W1AW/P|W1/HA-001|14062"), SpotStatus::Contacted, old.toLocalTime());
    inside(window).stationModel()->setStatusByKey(QStringLiteral("N1NEW/P|W1/HA-011|14063"),
                                         SpotStatus::Contacted);
    const QDateTime frozen(QDateTime::currentDateTimeUtc().date().addDays(1), QTime(3, 4, 5), Qt::UTC);
    inside(window).stationModel()->setClock([frozen] { return frozen.toLocalTime(); });
    const QString path = dir.filePath(QStringLiteral("times.csv"));
    prompts->answer = path;

    inside(window).exportSotaLog();

    const QList<QByteArray> lines = csvLines(readFileBytes(path));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("V2,UNKNOWN,,24/12/2026,23:59,14.062MHz,CW,W1AW/P,"),
             lines.at(0));
    QVERIFY2(lines.at(1).endsWith(",G4ABC/P,G/LD-001"), lines.at(1));
    QCOMPARE(lines.at(2), "V2,UNKNOWN,," + frozen.toString(QStringLiteral("dd/MM/yyyy")).toLatin1()
                              + ",03:04,14.063MHz,CW,N1NEW/P,W1/HA-011");
}

void TestLogExportWindow::logContactOnTwoParksGivesTwoRecords()
{
    // One station on two parks at once, marked through Log Contact at a frozen moment just
    // before midnight UTC (the tests run in a zone east of UTC).
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(23, 59, 30));
    inside(window).stationModel()->setClock([now] { return now; });
    inside(window).spotProxy()->setMaxAgeMinutes(0);
    StationSpot first = makeSpot(SpotSource::POTA, QStringLiteral("K4SWL"), QStringLiteral("US-1234"),
                                 7032.5, QStringLiteral("CW"));
    StationSpot second = makeSpot(SpotSource::POTA, QStringLiteral("K4SWL"), QStringLiteral("US-1235"),
                                  7033.2, QStringLiteral("CW"));
    first.spotTime = second.spotTime = now.addSecs(-60);
    emit window->findChild<PotaSpotFetcher *>()->spotsReady({first, second});
    QCOMPARE(inside(window).stationModel()->rowCount(), 2);

    inside(window).spotTable()->selectionModel()->setCurrentIndex(
        inside(window).spotProxy()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(!inside(window).selectedKey().isEmpty());
    window->onAddToLog();
    QCOMPARE(inside(window).findSpotByKey(first.key()).status, int(SpotStatus::Contacted));
    QCOMPARE(inside(window).findSpotByKey(second.key()).status, int(SpotStatus::Contacted));

    const QString path = dir.filePath(QStringLiteral("two-parks.adi"));
    prompts->answer = path;
    inside(window).exportPotaLog();
    QCOMPARE(message(), kPota.success.arg(QStringLiteral("2"), path));
    const QByteArray written = readFileBytes(path);
    const QByteArray when = "<QSO_DATE:8>" + now.toString(QStringLiteral("yyyyMMdd")).toLatin1()
                            + " <TIME_ON:6>235930 ";
    QCOMPARE(written.count(when), 2);
    QVERIFY(written.contains("<SIG_INFO:7>US-1234 "));
    QVERIFY(written.contains("<SIG_INFO:7>US-1235 "));
}

// The test runner calls init() and cleanup() around each data row as well as each plain test, so
// the SOTA and POTA rows work on separate windows.
QTEST_MAIN(TestLogExportWindow)
#include "tst_logexportwindow.moc"
