// The main window as built: object names and initial texts, the spot pipeline from the
// fetchers' signals to the table, counts and refresh label, the selection kept across merges,
// the detail panel, tuning on selection with hamlib's dummy rig, teardown, and the style sheet.
#include "desktop/AppStyleSheet.h"
#include "desktop/MainWindow.h"

#include "model/SpotFilterProxyModel.h"
#include "desktop/records/ContactStatusStore.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "sources/DxClusterFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/ControlPixels.h"
#include "support/MainWindowTestAccess.h"
#include "support/OfflineNetwork.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <memory>

namespace {

// Drives a real MainWindow through its own signal connections, without a network: tests emit the
// fetchers' signals and then read the widgets and models through inside(window). init() builds a
// new window for each run and waits out its first, failing fetches, so a test starts with no fetch
// outstanding and an empty status message. Tests that need a radio go through connectDummyRig()
// and settleRadioThread(), which bring the radio thread to a known point before anything is
// compared. Qt's warnings gather in the list below, which init() empties and the style sheet test
// searches at its end.
QStringList g_warnings;

// Replaces the message handler outright: nothing is passed on to the one before, so text that Qt
// logs during a test is kept here or dropped, not printed.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info messages are dropped; warnings and anything graver are kept, in the order
    // they arrive.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

// The age is subtracted from the present moment, so a smaller ageSecs means a newer spot and a
// higher row under the default sort. The callsign, the reference and the whole kHz together make
// the spot's key: K1AAA, US-0001 and 14062.4 give "K1AAA|US-0001|14062".
StationSpot makeSpot(int source, const QString &callsign, const QString &reference,
                     double khz, int ageSecs, const QString &mode = QStringLiteral("SSB"))
{
    StationSpot spot;
    spot.source = source;
    spot.callsign = callsign;
    spot.reference = reference;
    // A spot without a reference, as the DX spots here are, gets no name either, rather than a
    // bare "Name of ".
    spot.referenceName = reference.isEmpty() ? QString() : QStringLiteral("Name of ") + reference;
    spot.freqKhz = khz;
    spot.mode = mode;
    spot.spotTime = QDateTime::currentDateTimeUtc().addSecs(-ageSecs);
    spot.spotter = QStringLiteral("SP0TTER");
    return spot;
}

// Three POTA spots, newest first in the table's default sort (Age, descending).
QList<StationSpot> threePotaSpots()
{
    // The times are taken anew at each call, so two calls give the same keys and the same order
    // but slightly different spot times. The ages lie ten seconds apart, which keeps the order
    // steady however slowly a test runs.
    return {makeSpot(SpotSource::POTA, QStringLiteral("K1AAA"), QStringLiteral("US-0001"), 14062.4, 10),
            makeSpot(SpotSource::POTA, QStringLiteral("K2BBB"), QStringLiteral("US-0002"), 14250.0, 20),
            makeSpot(SpotSource::POTA, QStringLiteral("K3CCC"), QStringLiteral("US-0003"), 7150.0, 30)};
}

// Model 1 is hamlib's built-in simulated rig. It keeps the frequency it is given, which lets the
// tests read back what was really tuned without any hardware on the port.
RigConfig dummyRig()
{
    RigConfig config;
    config.rigModel = 1;
    config.port = QStringLiteral("/dev/null");
    return config;
}

} // namespace

// Qt Test finds the private slots by name through the meta-object and pairs each test with the
// slot of the same name ending in _data. init() and cleanup() run around each data row as well as
// each plain test, so rows share no window, settings file or collected warnings.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void styledObjectNamesExist();
    void objectNamesAndCounts_data();
    void objectNamesAndCounts();
    void initialState();
    void menus_data();
    void menus();
    void updateBarDismiss();
    void dismissButtonsShowTheirCross_data();
    void dismissButtonsShowTheirCross();

    void batchesReachTableWithCounts();
    void refreshLabelWaitsForOutstandingFetches();
    void fetchStartAndErrorMessages();
    void selectionSurvivesMergeByKey();
    void selectionSurvivesMergeUnderSortAndFilter();
    void selectionFallsBack_data();
    void selectionFallsBack();
    void restoredSelectionNeverTunes();
    void operatorSelectionTunes_data();
    void operatorSelectionTunes();
    void detailPanel_data();
    void detailPanel();
    void coActivatorsAndPlainText();
    void findSpotByKey();
    void contactMarksReappliedAfterMerge();
    void clusterBurstMergedAtTheTurn();
    void heldSpotsMergedBeforeFetchStartOrError_data();
    void heldSpotsMergedBeforeFetchStartOrError();

    void teardownClosesRadioAfterThreadStopped();
    void teardownLeavesStuckRadioThreadAlive();
    void radioSlotNamesResolve();

    void styleSheetParsesAndApplies();
    void markButtonsShowWhenDisabled_data();
    void markButtonsShowWhenDisabled();
    void windowArrowsShow_data();
    void windowArrowsShow();

private:
    QPushButton *buttonNamed(const QString &text) const;
    void selectRow(int row);
    int selectedRow() const;
    QString proxyText(int row, int column) const;
    // Reads the temporary text of the status bar, which is apart from the permanent labels such as
    // statusSpots. Tests clear it first when they mean to prove that a step wrote nothing.
    QString message() const { return window->statusBar()->currentMessage(); }
    void connectDummyRig();
    void settleRadioThread();

    // Declared before the window, so that where both are destroyed together the window goes first
    // and its home directory still exists while it shuts down.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
};

void TestMainWindow::initTestCase()
{
    // Installed before the first window is built, so that complaints raised during construction,
    // such as those about the style sheet, are caught too.
    qInstallMessageHandler(collectWarnings);
    // The window's feeds start polling their real hosts at once; nothing may leave the host.
    QVERIFY(sendNetworkNowhere());
}

void TestMainWindow::init()
{
    // A fresh home per test: the window writes its settings file, which the next window
    // would otherwise read.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // Must come before the window is constructed, or it would look for its settings under the
    // previous home.
    qputenv("HOME", home->path().toLocal8Bit());
    // Emptied before construction rather than after it, so the warnings a test sees are those of
    // its own window, from the constructor onwards.
    g_warnings.clear();
    window = std::make_unique<MainWindow>();
    // isVisible() is false for any child of a window that is not shown, so the visibility checks
    // in the tests mean something only after this call.
    window->show();
    // The polls that start with the window fail because the network leads nowhere. Waiting for
    // those failures here keeps a late error from changing the pending count or the status message
    // in the middle of a test.
    QVERIFY(waitForFirstFetchFailures(window.get()));
    QCOMPARE(inside(window).pendingFetches(), 0);
    // The failed fetches leave an error text behind; tests that compare against an empty message
    // need it gone.
    window->statusBar()->clearMessage();
}

void TestMainWindow::cleanup()
{
    // Destroys the window before the next init() replaces its home directory. For the teardown
    // tests, which have already reset the pointer, this does nothing.
    window.reset();
}

// Matches the whole text, mnemonic marks included, and returns the first such button, or null when
// there is none.
QPushButton *TestMainWindow::buttonNamed(const QString &text) const
{
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void TestMainWindow::selectRow(int row)
{
    // Moves the current index and the selection together, as a click on a row does, so the window
    // takes it for the operator's own choice and tunes if a radio is connected. The row is the
    // proxy's, counted in the order shown. Choosing the row that is already selected is no change
    // and so sets off nothing.
    inside(window).spotTable()->selectionModel()->setCurrentIndex(
        inside(window).spotProxy()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TestMainWindow::selectedRow() const
{
    // Returns the row as shown in the proxy, or -1 without a selection. The table allows a single
    // selected row, so the first entry is the whole answer.
    const QModelIndexList rows = inside(window).spotTable()->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TestMainWindow::proxyText(int row, int column) const
{
    // Reads the display text through the proxy, so both the sort order and the filter are part of
    // what is compared.
    return inside(window).spotProxy()->index(row, column).data().toString();
}

void TestMainWindow::connectDummyRig()
{
    bool ok = false;
    // The controller lives in the radio thread, so the call is queued there and this thread blocks
    // until it has returned. It must therefore be made from the main thread: a blocking call from
    // the radio thread to itself would deadlock.
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "connectRig",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                      Q_ARG(RigConfig, dummyRig())));
    QVERIFY(ok);
    QVERIFY(inside(window).hamlib()->isConnected());
    // Deliver the connection's signals now, so their status message and enabled controls
    // are in place before the test goes on.
    settleRadioThread();
    window->statusBar()->clearMessage();
}

// Everything queued to the radio thread before this call has run once it returns, and its
// signals back to the main thread have been delivered.
void TestMainWindow::settleRadioThread()
{
    // The frequency itself is not used. The call serves as a marker at the end of the radio
    // thread's queue: it returns after the calls queued ahead of it have run.
    double khz = 0;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz)));
    // Signals from the radio thread wait in this thread's event queue. Handling them must come
    // after the blocking call, since before it they might not have been sent yet.
    QCoreApplication::processEvents();
}

void TestMainWindow::styledObjectNamesExist()
{
    // Two selectors style labels of the Radio Setup dialog, not of the window.
    const QSet<QString> dialogOnly = {QStringLiteral("radioStatusDlg"),
                                      QStringLiteral("radioTestLabel")};
    // The letter before the "#" tells a selector from a colour: "QLabel#statusRadio" yields
    // "statusRadio", while "color: #1a1a2e" has a space there and yields nothing. The set then
    // folds together names that several rules use.
    const QRegularExpression selector(QStringLiteral("[A-Za-z]#([A-Za-z]+)"));
    QSet<QString> names;
    for (const auto &match : selector.globalMatch(applicationStyleSheet()))
        names.insert(match.captured(1));
    // Guards the loop below, which would pass without checking anything if the pattern stopped
    // matching the sheet.
    QVERIFY(names.size() > 30);
    for (const QString &name : std::as_const(names)) {
        if (dialogOnly.contains(name))
            continue;
        // A rule for a name that no widget carries has no effect and raises no warning, so a
        // renamed widget would lose its look silently; this catches it.
        QVERIFY2(window->findChild<QWidget *>(name), qPrintable(name));
    }
}

void TestMainWindow::objectNamesAndCounts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");

    // The name serves both as the data row's tag and as the object name to look up, so a failure
    // reports the widget concerned.
    const auto row = [](const char *name, const char *className, int count) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << count;
    };
    row("sourceBtn", "QPushButton", 7);
    row("modeBtn", "QPushButton", 5);
    row("bandBtn", "QPushButton", 13);
    row("radioFilterBtn", "QPushButton", 3);
    row("radioBkinBtn", "QPushButton", 3);
    row("radioSlider", "QSlider", 2);
    row("radioSliderPct", "QLabel", 2);
    row("radioCtrlLabel", "QLabel", 5);
    row("radioMuteBtn", "QPushButton", 1);
    row("programsBtn", "QPushButton", 1);
    row("autoAtuCheck", "QCheckBox", 1);
    row("cwWpmSpin", "QSpinBox", 1);
    row("atuButton", "QPushButton", 1);
    row("radioReadout", "QFrame", 1);
    row("radioCtrlDivider", "QFrame", 1);
    row("detailPanel", "QFrame", 1);
    row("updateBar", "QFrame", 1);
    row("mainToolbar", "QToolBar", 1);
    // These names occur once each. Most other tests look widgets up by name and take the first
    // match, so a second widget of the same name could be picked instead.
    for (const char *label : {"radioFreqLabel", "radioModeLabel", "detailCallsign",
                              "detailReference", "detailReferenceName", "detailFrequency",
                              "detailMode", "detailTime", "detailSpotter", "detailComments",
                              "detailMultiop", "statusRadio", "statusSpots", "statusRefresh",
                              "toolbarDxStatus", "toolbarRadioStatus", "callsignLabel",
                              "updateBarIcon", "updateBarLabel"})
        row(label, "QLabel", 1);
    for (const char *button : {"tuneButton", "heardButton", "unheardButton", "addToLogButton",
                               "updateBarDismiss"})
        row(button, "QPushButton", 1);
}

void TestMainWindow::objectNamesAndCounts()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, count);

    // Searched as plain QWidget, so a widget of the wrong class still counts and then fails the
    // class check, instead of quietly lowering the number found.
    const auto widgets = window->findChildren<QWidget *>(name);
    QCOMPARE(widgets.size(), count);
    // inherits() also accepts subclasses, so a widget may be replaced by one derived from the
    // class named in the data.
    for (QWidget *widget : widgets)
        QVERIFY(widget->inherits(qPrintable(className)));
}

void TestMainWindow::initialState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Varnel"));
    QCOMPARE(window->minimumSize(), QSize(960, 600));

    // Source buttons in layout order; only DX starts unticked and only BOTA is hidden.
    const auto sources = window->findChildren<QPushButton *>(QStringLiteral("sourceBtn"));
    QStringList texts;
    for (QPushButton *button : sources)
        texts.append(button->text());
    QCOMPARE(texts, QStringList({"SOTA", "POTA", "WWFF", "WWBOTA", "BOTA", "GMA", "DX"}));
    for (QPushButton *button : sources) {
        QVERIFY(button->isCheckable());
        QCOMPARE(button->isChecked(), button->text() != QLatin1String("DX"));
        QCOMPARE(button->isVisible(), button->text() != QLatin1String("BOTA"));
    }
    QCOMPARE(inside(window).dxButton()->toolTip(),
             QStringLiteral("DX Cluster — live DX spots from Telnet cluster\nToggle to connect/disconnect"));
    QCOMPARE(inside(window).wwffButton()->toolTip(),
             QStringLiteral("World Wide Flora & Fauna\nToggle to show/hide WWFF spots and stop/resume fetching"));

    for (QPushButton *button : window->findChildren<QPushButton *>(QStringLiteral("modeBtn")))
        QVERIFY(button->isChecked());
    QCOMPARE(inside(window).otherButton()->toolTip(),
             QStringLiteral("Show FT8, FT4, RTTY, and other digital modes"));

    // The positions matter as well as the count: index 0 is 160m, index 5 is 20m and index 12 is
    // 70cm, so a band inserted or moved shows up here.
    QCOMPARE(inside(window).bandButtons().size(), 13);
    QCOMPARE(inside(window).bandButtons().first()->text(), QStringLiteral("160m"));
    QCOMPARE(inside(window).bandButtons().last()->text(), QStringLiteral("70cm"));
    for (QPushButton *button : std::as_const(inside(window).bandButtons()))
        QVERIFY(button->isChecked());
    QCOMPARE(inside(window).bandButtons().at(5)->toolTip(),
             QStringLiteral("20m — 14000–14350 kHz"));
    QCOMPARE(inside(window).programsButton()->text(), QStringLiteral("Programs…"));

    QCOMPARE(inside(window).statusCombo()->count(), 5);
    QCOMPARE(inside(window).statusCombo()->currentText(), QStringLiteral("Active"));
    // The stored values are compared by position. Zero is not among them, which matters to a
    // reader who converts item data, since toInt() also gives 0 for an item without data.
    const QList<int> modes = {-2, -1, 1, 2, 3};
    for (int i = 0; i < modes.size(); ++i)
        QCOMPARE(inside(window).statusCombo()->itemData(i).toInt(), modes.at(i));
    QCOMPARE(inside(window).searchEdit()->placeholderText(),
             QStringLiteral("Search callsign / reference..."));

    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("No station selected"));
    // With no spot selected there is nothing to act on; updateDetailPanel() enables these buttons
    // when it is given one.
    for (QPushButton *button : {inside(window).tuneButton(), inside(window).heardButton(),
                                inside(window).unheardButton(), inside(window).addToLogButton()})
        QVERIFY(!button->isEnabled());
    QCOMPARE(inside(window).tuneButton()->text(), QStringLiteral("[T]une Radio"));
    QCOMPARE(inside(window).unheardButton()->text(), QStringLiteral("Mark [U]nheard/QRT"));

    // Radio strip: every control disabled, the readout idle.
    for (QWidget *control : inside(window).radioStripControls())
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(inside(window).filterNormalButton()->isChecked());
    QVERIFY(inside(window).breakInOffButton()->isChecked());
    // The sliders hold starting values although no radio has reported any; the volume label shows
    // dashes, so 75 is not presented as a reading.
    QCOMPARE(inside(window).volumeSlider()->value(), 75);
    QCOMPARE(inside(window).rfPowerSlider()->value(), 100);
    QCOMPARE(inside(window).volumeLabel()->text(), QStringLiteral(" --"));
    QCOMPARE(inside(window).cwWpmSpin()->value(), 20);
    QCOMPARE(inside(window).cwWpmSpin()->suffix(), QStringLiteral(" wpm"));
    QCOMPARE(inside(window).radioFreqLabel()->text(), QStringLiteral("NOT CONNECTED"));
    QVERIFY(inside(window).radioModeLabel()->text().isEmpty());
    QVERIFY(!inside(window).autoAtuCheck()->isChecked());

    QCOMPARE(inside(window).statusRadio()->text(), QStringLiteral("Radio unconfigured — consult the settings"));
    QCOMPARE(inside(window).statusSpots()->text(), QStringLiteral("No spots"));
    QCOMPARE(inside(window).statusRefresh()->text(),
             QStringLiteral("Last refresh: not yet (the scribes are en route…)"));
    QVERIFY(!inside(window).ksLinkedLabel()->isVisible());
    QCOMPARE(inside(window).ksLinkedLabel()->text(), QStringLiteral("KS: linked"));
    QCOMPARE(inside(window).toolbarDxStatus()->text(), QStringLiteral("DX: Disconnected"));
    QCOMPARE(inside(window).callsignLabel()->text(), QStringLiteral("DE: [not set]"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("toolbarRadioStatus"))->text(),
             QStringLiteral("Radio: Not Connected"));
    auto *toolbar = window->findChild<QToolBar *>(QStringLiteral("mainToolbar"));
    QCOMPARE(toolbar->windowTitle(), QStringLiteral("Main"));
    QVERIFY(!toolbar->isMovable());
    QVERIFY(!inside(window).updateBar()->isVisible());

    QHeaderView *header = inside(window).spotTable()->horizontalHeader();
    // Column 6 is the Age column, which sorts the newest spot first when descending. The rows
    // expected in the pipeline and selection tests rest on this default.
    QCOMPARE(header->sortIndicatorSection(), 6);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(inside(window).spotTable()->isColumnHidden(8));
    QVERIFY(inside(window).spotTable()->isColumnHidden(9));
    QCOMPARE(header->sectionResizeMode(3), QHeaderView::Stretch);
    QCOMPARE(inside(window).spotTable()->columnWidth(1), 100);
    QCOMPARE(inside(window).spotTable()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(inside(window).spotTable()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The view shows the proxy and not the model, so a row number taken from the table has to be
    // mapped before it is used on the station model.
    QCOMPARE(inside(window).spotTable()->model(), inside(window).spotProxy());
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    // Separators are written as "-". The ampersands are part of the compared text, so a changed
    // keyboard mnemonic fails as a changed word does, and "…" and "..." count as different
    // endings.
    QTest::newRow("File") << QStringLiteral("&File")
                          << QStringList({"&Refresh All", "-", "Export &SOTA Log (CSV)…",
                                          "Export &POTA Log (ADIF)…", "-", "&Clear Spots", "-",
                                          "&Quit"});
    QTest::newRow("Settings") << QStringLiteral("&Settings") << QStringList({"&Preferences..."});
    QTest::newRow("Radio") << QStringLiteral("&Radio")
                           << QStringList({"Radio &Setup...", "&Disconnect Radio", "-",
                                           "DX &Cluster Setup...", "-", "Kestrine &Bridge..."});
    QTest::newRow("Help") << QStringLiteral("&Help") << QStringList({"&About Varnel"});
}

void TestMainWindow::menus()
{
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    // Stays null if no action of the menu bar has the title, which the check after the loop
    // reports before the menu is used.
    QMenu *menu = nullptr;
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == title)
            menu = action->menu();
    }
    QVERIFY(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, items);
}

void TestMainWindow::updateBarDismiss()
{
    // The bar starts hidden, so it is shown by hand here; the click at the end must then be what
    // hides it.
    inside(window).updateBar()->show();
    auto *label = window->findChild<QLabel *>(QStringLiteral("updateBarLabel"));
    QVERIFY(label->text().startsWith(QStringLiteral("A newer version of Varnel is available. &nbsp;")));
    QVERIFY(label->text().contains(QStringLiteral(VARNEL_DOWNLOAD_URL)));
    // Without this property a click on the link would merely emit a signal and open no browser.
    QVERIFY(label->openExternalLinks());
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("updateBarDismiss")),
                      Qt::LeftButton);
    QVERIFY(!inside(window).updateBar()->isVisible());
}

void TestMainWindow::dismissButtonsShowTheirCross_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("update bar") << QStringLiteral("updateBarDismiss");
    QTest::newRow("note bar") << QStringLiteral("noteBarDismiss");
}

void TestMainWindow::dismissButtonsShowTheirCross()
{
    // A 22-pixel button keeps its "×" whole only without the usual push-button padding, which
    // would clip it to a sliver and leave the bar no visible way to close.
    QFETCH(QString, name);
    auto *button = window->findChild<QPushButton *>(name);
    QVERIFY(button);
    // grab() renders the widget even while it is hidden, so the bars need not be shown for this.
    const QImage image = button->grab().toImage();
    // The columns that hold some of the cross's gold: a clipped cross leaves a sliver.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Takes a pixel as gold when red and green are high and blue is low, so partly blended
            // edge pixels count as long as the tint is clear.
            if (pixel.red() > 120 && pixel.green() > 90 && pixel.blue() < 90) {
                ++columns;
                // One gold pixel is enough for a column. The total therefore measures the width of
                // the cross, not its area, and a tall narrow sliver stays below the six columns
                // required.
                break;
            }
        }
    }
    QVERIFY2(columns >= 6, qPrintable(QString::number(columns)));
}

void TestMainWindow::batchesReachTableWithCounts()
{
    // The fetchers are children of the window, already connected to it, so emitting their signals
    // takes the window's own route to the table. The slots run before emit returns, which is why
    // the rows can be compared at once.
    auto *pota = window->findChild<PotaSpotFetcher *>();
    auto *sota = window->findChild<SotaSpotFetcher *>();
    QVERIFY(pota && sota);

    emit pota->spotsReady(threePotaSpots());
    QCOMPARE(inside(window).spotProxy()->rowCount(), 3);
    QCOMPARE(proxyText(0, StationModel::ColCallsign), QStringLiteral("K1AAA"));
    QCOMPARE(proxyText(0, StationModel::ColFrequency), QStringLiteral("14062.400"));
    QCOMPARE(proxyText(2, StationModel::ColReference), QStringLiteral("US-0003"));
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 3 of 3  S:0 P:3 W:0 WB:0 B:0 DX:0 G:0"));

    // The SOTA count is the size of the feed's answer, not what survives de-duplication.
    const StationSpot summit =
        makeSpot(SpotSource::SOTA, QStringLiteral("G4XYZ"), QStringLiteral("G/LD-001"), 7032.0, 60, "CW");
    // A copy with the same key, one minute older: the two merge into one row. The feed's figure
    // becomes S:2 while the table grows from 3 rows to 4.
    StationSpot older = summit;
    older.spotTime = older.spotTime.addSecs(-60);
    emit sota->spotsReady({summit, older});
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 4 of 4  S:2 P:3 W:0 WB:0 B:0 DX:0 G:0"));

    // DX spots are counted as rows of the table; the DX source is hidden by default.
    window->onSpotsReady({makeSpot(SpotSource::DX, QStringLiteral("JA1DX"), {}, 21020.0, 5, "CW")});
    window->onSpotsReady({makeSpot(SpotSource::DX, QStringLiteral("VK2DX"), {}, 14020.0, 5, "CW")});
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 4 of 6  S:2 P:3 W:0 WB:0 B:0 DX:2 G:0"));

    // An empty batch changes no count but still merges and updates the text.
    emit pota->spotsReady({});
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 4 of 6  S:2 P:3 W:0 WB:0 B:0 DX:2 G:0"));

    // A new POTA batch replaces the earlier POTA rows.
    emit pota->spotsReady({threePotaSpots().at(1)});
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 2 of 4  S:2 P:1 W:0 WB:0 B:0 DX:2 G:0"));

    // Every programme has a place of its own: batches of different sizes show which is which.
    auto batch = [](int source, const char *prefix, int size) {
        QList<StationSpot> spots;
        for (int i = 0; i < size; ++i)
            spots.append(makeSpot(source, QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i),
                                  QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i),
                                  7000.0 + 10 * i, 30));
        return spots;
    };
    auto *wwff = window->findChild<WwffSpotFetcher *>();
    auto *wwbota = window->findChild<WwbotaSpotFetcher *>();
    auto *gma = window->findChild<GmaSpotFetcher *>();
    QVERIFY(wwff && wwbota && gma);
    emit wwff->spotsReady(batch(SpotSource::WWFF, "WF", 3));
    emit wwbota->spotsReady(batch(SpotSource::WWBOTA, "WB", 4));
    // BOTA has no feed, but a batch of its source is counted in its own place too.
    window->onSpotsReady(batch(SpotSource::BOTA, "BO", 5));
    emit gma->spotsReady(batch(SpotSource::GMA, "GM", 6));
    // Compares the tail alone, since the sizes differ from place to place there and the number of
    // rows shown is not the point. Two counts written in each other's place would change the text.
    QVERIFY(inside(window).statusSpots()->text().endsWith(
        QStringLiteral("  S:2 P:1 W:3 WB:4 B:5 DX:2 G:6")));
}

void TestMainWindow::refreshLabelWaitsForOutstandingFetches()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    auto *wwff = window->findChild<WwffSpotFetcher *>();
    const QString initial = inside(window).statusRefresh()->text();
    const QRegularExpression refreshed(QStringLiteral("^Last refresh: \\d\\d:\\d\\d:\\d\\d$"));

    // Two starts make two outstanding fetches. The POTA answer brings the count to 1 and leaves
    // the label alone; the WWFF answer, though empty, brings it to 0 and writes the time.
    emit pota->fetchStarted();
    emit wwff->fetchStarted();
    emit pota->spotsReady(threePotaSpots());
    QCOMPARE(inside(window).statusRefresh()->text(), initial);
    emit wwff->spotsReady({});
    QVERIFY2(refreshed.match(inside(window).statusRefresh()->text()).hasMatch(),
             qPrintable(inside(window).statusRefresh()->text()));

    // A feed with an unusable body reports an error and then an empty batch: the count of
    // outstanding fetches never goes below zero, so the next answer still refreshes.
    inside(window).statusRefresh()->setText(initial);
    emit wwff->fetchStarted();
    // The error takes the count from 1 to 0 without touching the label, since nothing was
    // refreshed. The empty batch that follows finds the count at 0, leaves it there and writes the
    // time.
    emit wwff->fetchError(QStringLiteral("WWFF JSON parse error: garbage"));
    QCOMPARE(inside(window).statusRefresh()->text(), initial);
    emit wwff->spotsReady({});
    QVERIFY(refreshed.match(inside(window).statusRefresh()->text()).hasMatch());
    QCOMPARE(inside(window).pendingFetches(), 0);
}

void TestMainWindow::fetchStartAndErrorMessages()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->fetchStarted();
    QCOMPARE(message(), QStringLiteral("Consulting the celestial registry…"));

    emit pota->fetchError(QStringLiteral("Host api.pota.app not found"));
    QCOMPARE(message(), QStringLiteral("The oracles have failed us: Host api.pota.app not found"));
    QCOMPARE(inside(window).pendingFetches(), 0);
    // A second error with nothing outstanding must leave the count at 0. A negative count would
    // let a later start reach 0 while a fetch is still running.
    emit pota->fetchError(QStringLiteral("again"));
    QCOMPARE(inside(window).pendingFetches(), 0);

    DxClusterFetcher cluster;
    cluster.setServer(QStringLiteral("cluster.example.net"), 7300);
    // The window picks the wording by who sent the signal, so the start must arrive through a
    // connection from a cluster fetcher; calling the slot directly would not name the host.
    connect(&cluster, &DxClusterFetcher::fetchStarted, window.get(), &MainWindow::onFetchStarted);
    emit cluster.fetchStarted();
    QCOMPARE(message(), QStringLiteral("Connecting to DX cluster cluster.example.net…"));
}

void TestMainWindow::selectionSurvivesMergeByKey()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());
    selectRow(1);
    // The kHz part of the key is cut to a whole number, not rounded: 14250.0 here and 14250.7
    // below both give 14250, so a small shift in frequency keeps the selection.
    QCOMPARE(inside(window).selectedKey(), QStringLiteral("K2BBB|US-0002|14250"));
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("K2BBB"));

    // Re-spotted newest (so sorted to the top) on the same whole kHz.
    QList<StationSpot> again = threePotaSpots();
    again[1].spotTime = QDateTime::currentDateTimeUtc();
    again[1].freqKhz = 14250.7;
    emit pota->spotsReady(again);
    // The row moves from 1 to 0 because the spot is now the newest. The selection follows the key,
    // not the position.
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(proxyText(0, StationModel::ColCallsign), QStringLiteral("K2BBB"));
    QCOMPARE(inside(window).selectedKey(), QStringLiteral("K2BBB|US-0002|14250"));
    QCOMPARE(inside(window).detailFrequency()->text(), QStringLiteral("14250.700 kHz"));
    QVERIFY(inside(window).tuneButton()->isEnabled());
}

// Under a Freq sort and a filter the proxy's rows are not the model's: the restore must find
// the remembered spot by mapping each shown row to the model.
void TestMainWindow::selectionSurvivesMergeUnderSortAndFilter()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    QList<StationSpot> spots = threePotaSpots();
    // K4DDD has the lowest frequency and would be the first row under this sort, but US-9004 does
    // not contain the filter text. The shown rows therefore do not line up with those of the
    // model.
    spots << makeSpot(SpotSource::POTA, QStringLiteral("K4DDD"), QStringLiteral("US-9004"), 3550.0, 40)
          << makeSpot(SpotSource::POTA, QStringLiteral("K5EEE"), QStringLiteral("US-0005"), 21300.0, 50);
    emit pota->spotsReady(spots);
    inside(window).spotTable()->sortByColumn(StationModel::ColFrequency, Qt::AscendingOrder);
    inside(window).spotProxy()->setTextFilter(QStringLiteral("US-000"));
    const QStringList shown = {"K3CCC", "K1AAA", "K2BBB", "K5EEE"};
    for (int row = 0; row < shown.size(); ++row)
        QCOMPARE(proxyText(row, StationModel::ColCallsign), shown.at(row));
    QCOMPARE(inside(window).spotProxy()->rowCount(), shown.size());

    for (int row = 0; row < shown.size(); ++row) {
        selectRow(row);
        // The same spots come back, so the keys are unchanged and the selection must return to the
        // same row, whichever of the four was chosen.
        emit pota->spotsReady(spots);
        QCOMPARE(selectedRow(), row);
        QCOMPARE(inside(window).detailCallsign()->text(), shown.at(row));
        QVERIFY(inside(window).selectedKey().startsWith(shown.at(row) + QLatin1Char('|')));
    }
}

void TestMainWindow::selectionFallsBack_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("nextCallsigns");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<QString>("expectedCallsign");

    // Rows of the first batch: K1AAA, K2BBB, K3CCC (newest first).
    QTest::newRow("vanished, same position")
        << 1 << QStringList({"K1AAA", "K4DDD", "K3CCC"}) << 1 << QStringLiteral("K4DDD");
    // Row 2 no longer exists when one row is left, so the selection moves to the last row there
    // is, row 0.
    QTest::newRow("table got shorter") << 2 << QStringList({"K1AAA"}) << 0 << QStringLiteral("K1AAA");
}

void TestMainWindow::selectionFallsBack()
{
    QFETCH(int, selected);
    QFETCH(QStringList, nextCallsigns);
    QFETCH(int, expectedRow);
    QFETCH(QString, expectedCallsign);

    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());
    selectRow(selected);

    QList<StationSpot> next;
    for (int i = 0; i < nextCallsigns.size(); ++i) {
        next.append(makeSpot(SpotSource::POTA, nextCallsigns.at(i),
                             QStringLiteral("US-100%1").arg(i), 14000.0 + i, 10 * (i + 1)));
    }
    emit pota->spotsReady(next);
    QCOMPARE(selectedRow(), expectedRow);
    QCOMPARE(inside(window).detailCallsign()->text(), expectedCallsign);
    // The remembered key must move to the replacement as well, or the next merge would go on
    // looking for the spot that vanished.
    QVERIFY(inside(window).selectedKey().startsWith(expectedCallsign + QLatin1Char('|')));
}

void TestMainWindow::restoredSelectionNeverTunes()
{
    connectDummyRig();
    int tunes = 0;
    // With the test object as context the lambda runs in the main thread, so the counter needs no
    // lock, but it is raised only when that thread handles its events.
    connect(inside(window).hamlib(), &HamlibController::frequencyChanged, this,
            [&tunes] { ++tunes; });

    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());
    selectRow(1);
    QTRY_COMPARE(tunes, 1);
    QCOMPARE(message(), QStringLiteral("Tuned to 14250 kHz — may fortune favour the bold."));

    // The same spot comes back: it is selected again without tuning.
    window->statusBar()->clearMessage();
    emit pota->spotsReady(threePotaSpots());
    QCOMPARE(selectedRow(), 1);
    // Gives a wrongly queued tune the time to run and report back. Without it the count would
    // still read 1 simply because the radio thread had not got that far.
    settleRadioThread();
    QCOMPARE(tunes, 1);
    QVERIFY(message().isEmpty());

    // The selected spot vanished: another spot takes the row, still without tuning.
    QList<StationSpot> next = threePotaSpots();
    next[1] = makeSpot(SpotSource::POTA, QStringLiteral("K4DDD"), QStringLiteral("US-0004"), 3550.0, 20);
    emit pota->spotsReady(next);
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("K4DDD"));
    settleRadioThread();
    QCOMPARE(tunes, 1);
    double khz = 0;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz)));
    // The rig still stands on K2BBB's frequency although the panel now shows K4DDD at 3550, which
    // proves it on the radio itself and not just by the signal count.
    QCOMPARE(khz, 14250.0);

    // Nothing shown after an emptied view; the remembered key stays and the next batch
    // selects the first row, again without tuning.
    QList<StationSpot> gone = {makeSpot(SpotSource::POTA, QStringLiteral("K9QRT"),
                                        QStringLiteral("US-0009"), 7100.0, 10)};
    // The text "QRT" in the comment makes the Active filter hide the spot, so the merge leaves a
    // row in the model and none in the view.
    gone[0].comments = QStringLiteral("QRT now");
    emit pota->spotsReady(gone);
    QCOMPARE(inside(window).spotProxy()->rowCount(), 0);
    QCOMPARE(selectedRow(), -1);
    QVERIFY(!inside(window).selectedKey().isEmpty());
    emit pota->spotsReady(threePotaSpots());
    // The remembered key is K4DDD's, which this batch does not hold, and the view had no row to
    // keep a position from, so the choice falls to row 0.
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("K1AAA"));
    settleRadioThread();
    QCOMPARE(tunes, 1);
}

void TestMainWindow::operatorSelectionTunes_data()
{
    QTest::addColumn<bool>("autoAtu");
    QTest::addColumn<bool>("atuEnabled");
    QTest::addColumn<QString>("expected");

    // The ATU cycle needs both conditions: the operator's Auto ATU setting and an enabled ATU
    // button, which stands for a radio that can do it. With one of them absent the plain tuning
    // message appears.
    QTest::newRow("no Auto ATU") << false << true
                                 << QStringLiteral("Tuned to 7150 kHz — may fortune favour the bold.");
    QTest::newRow("Auto ATU, radio cannot tune")
        << true << false << QStringLiteral("Tuned to 7150 kHz — may fortune favour the bold.");
    QTest::newRow("Auto ATU") << true << true
                              << QStringLiteral("Tuned to 7150 kHz — ATU cycle triggered.");
}

void TestMainWindow::operatorSelectionTunes()
{
    QFETCH(bool, autoAtu);
    QFETCH(bool, atuEnabled);
    QFETCH(QString, expected);

    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());

    // Without a reachable radio a selection only fills the panel.
    selectRow(2);
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("K3CCC"));
    QVERIFY(message().isEmpty());

    connectDummyRig();
    // Set after connecting, because the signals of a new connection set the state of the strip's
    // controls and would overwrite what the test chose.
    inside(window).autoAtu() = autoAtu;
    inside(window).atuButton()->setEnabled(atuEnabled);
    // Row 2 is still selected from before the connection, and selecting it again would be no
    // change. Going to row 0 first makes the return to row 2 a new selection that tunes.
    selectRow(0);
    selectRow(2);
    // Read before the radio thread is settled: the window writes the message when it queues the
    // tune, not when the rig has answered.
    QCOMPARE(message(), expected);
    settleRadioThread();
    double khz = 0;
    QVERIFY(QMetaObject::invokeMethod(inside(window).hamlib(), "getFrequency",
                                      Qt::BlockingQueuedConnection, Q_RETURN_ARG(double, khz)));
    QCOMPARE(khz, 7150.0);
}

void TestMainWindow::detailPanel_data()
{
    QTest::addColumn<StationSpot>("spot");
    QTest::addColumn<QStringList>("texts");

    StationSpot full;
    full.source = SpotSource::SOTA;
    full.callsign = QStringLiteral("G4XYZ/P");
    full.reference = QStringLiteral("G/LD-001");
    full.referenceName = QStringLiteral("Scafell Pike");
    full.freqKhz = 7032.5;
    full.mode = QStringLiteral("CW");
    // Shown in UTC whatever the local zone (the tests run at +05:30).
    full.spotTime = QDateTime(QDate(2025, 3, 1), QTime(23, 50, 30), Qt::UTC).toLocalTime();
    full.spotter = QStringLiteral("M0ABC");
    full.comments = QStringLiteral("QSB");
    QTest::newRow("every field")
        << full
        << QStringList({"G4XYZ/P", "[SOTA] G/LD-001", "Scafell Pike", "7032.500 kHz", "CW",
                        "Spotted: 2025-03-01 23:50 UTC", "via M0ABC", "QSB"});

    StationSpot sparse;
    // No known source has this number, so the badge becomes "[?]". The space after it stays
    // although the reference is empty. The frequency is left at its default of 0, which is shown
    // as "? kHz".
    sparse.source = 9;
    sparse.callsign = QStringLiteral("N0CALL");
    QTest::newRow("unknown source, no frequency, mode, time or spotter")
        << sparse << QStringList({"N0CALL", "[?] ", "", "? kHz", "—", "Spotted: unknown", "", ""});
}

void TestMainWindow::detailPanel()
{
    QFETCH(StationSpot, spot);
    QFETCH(QStringList, texts);

    // Handed over directly, without a table row, so spots can be shown that no feed here delivers.
    // The labels are then compared in the same order as the texts of the data row.
    inside(window).updateDetailPanel(&spot);
    const QList<QLabel *> labels = {
        inside(window).detailCallsign(),      inside(window).detailReference(),
        inside(window).detailReferenceName(), inside(window).detailFrequency(),
        inside(window).detailMode(),          inside(window).detailTime(),
        inside(window).detailSpotter(),       inside(window).detailComments()};
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(labels.at(i)->text(), texts.at(i));
    // The table is empty in this test, so there is no other spot that could be a co-activator.
    QVERIFY(inside(window).detailMultiop()->text().isEmpty());
    QVERIFY(inside(window).heardButton()->isEnabled());

    // A null spot means no selection: the first label gets its fixed text, the others are emptied
    // and the buttons are disabled again.
    inside(window).updateDetailPanel(nullptr);
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("No station selected"));
    for (QLabel *label : labels.mid(1))
        QVERIFY(label->text().isEmpty());
    QVERIFY(!inside(window).addToLogButton()->isEnabled());
}

void TestMainWindow::coActivatorsAndPlainText()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    StationSpot first = makeSpot(SpotSource::POTA, QStringLiteral("<b>W1AW</b>"),
                                 QStringLiteral("US-0001"), 14062.0, 60);
    first.comments = QStringLiteral("<i>cq</i> &amp;");
    // W2XYZ lies 0.8 kHz from the first spot and counts as its co-activator; W3ABC lies 2.0 kHz
    // away and does not. By age the rows come out as W1AW, W3ABC, W2XYZ, W4DEF, which is not the
    // order of the batch.
    StationSpot second = makeSpot(SpotSource::POTA, QStringLiteral("W2XYZ"), QStringLiteral("US-0001"),
                                  14062.8, 120);
    StationSpot third = makeSpot(SpotSource::POTA, QStringLiteral("W3ABC"), QStringLiteral("US-0001"),
                                 14064.0, 90);
    // 0.5 kHz from the first and 1.3 kHz from the second: a co-activator of the first only.
    StationSpot fourth = makeSpot(SpotSource::POTA, QStringLiteral("W4DEF"), QStringLiteral("US-0001"),
                                  14061.5, 150);
    emit pota->spotsReady({first, second, third, fourth});
    QCOMPARE(proxyText(0, StationModel::ColCallsign), QStringLiteral("<b>W1AW</b>"));

    selectRow(0);
    QCOMPARE(inside(window).detailMultiop()->text(), QStringLiteral("Multi-op: W2XYZ, W4DEF"));
    // Texts from outside are never read as markup.
    for (QLabel *label : inside(window).detailPanel()->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("detail")) || label == inside(window).radioModeLabel())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("<b>W1AW</b>"));
    QCOMPARE(inside(window).detailComments()->text(), QStringLiteral("<i>cq</i> &amp;"));

    // Spots of one activation share a group, which the selection highlights.
    const QModelIndex source =
        inside(window).spotProxy()->mapToSource(inside(window).spotProxy()->index(0, 0));
    QVERIFY(inside(window).stationModel()->spotAt(source.row()).groupId > 0);
    // Row 1 is W3ABC, which the Multi-op line leaves out. The highlighted group is thus wider than
    // the list of co-activators near the selected frequency.
    QVERIFY(inside(window).spotProxy()->index(1, 0).data(Qt::BackgroundRole).isValid());

    // Row 2 is W2XYZ. W1AW is 0.8 kHz away, but W3ABC at 1.2 kHz and W4DEF at 1.3 kHz are too far,
    // so one callsign is listed although all four share the reference.
    selectRow(2);
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("W2XYZ"));
    QCOMPARE(inside(window).detailMultiop()->text(), QStringLiteral("Multi-op: <b>W1AW</b>"));

    // Clearing by hand forgets the key, unlike a merge that leaves the view empty, where the key
    // is kept for the next batch.
    inside(window).spotTable()->selectionModel()->clearSelection();
    QVERIFY(inside(window).selectedKey().isEmpty());
    QCOMPARE(inside(window).detailCallsign()->text(), QStringLiteral("No station selected"));
    QVERIFY(inside(window).detailMultiop()->text().isEmpty());
    QVERIFY(!inside(window).spotProxy()->index(1, 0).data(Qt::BackgroundRole).isValid());
}

void TestMainWindow::findSpotByKey()
{
    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());

    QCOMPARE(inside(window).findSpotByKey(QStringLiteral("K2BBB|US-0002|14250")).callsign,
             QStringLiteral("K2BBB"));
    QCOMPARE(inside(window).findSpotByKey(QStringLiteral("K1AAA|US-0001|14062")).freqKhz, 14062.4);
    // Exact comparison: case and the whole-kHz part must match.
    for (const char *key : {"k2bbb|US-0002|14250", "K2BBB|US-0002|14251", "", "K2BBB|US-0002"}) {
        const StationSpot none = inside(window).findSpotByKey(QString::fromLatin1(key));
        // A failed look-up returns a default spot rather than an error, so callers tell it by the
        // zero frequency and the Unknown source.
        QCOMPARE(none.freqKhz, 0.0);
        QCOMPARE(none.source, int(SpotSource::Unknown));
    }
    // Rows hidden by the filter are found too: the look-up walks the model, not the view.
    window->onSpotsReady({makeSpot(SpotSource::DX, QStringLiteral("JA1DX"), {}, 21020.0, 5, "CW")});
    // An empty reference still keeps its place in the key, hence the two bars side by side.
    QCOMPARE(inside(window).findSpotByKey(QStringLiteral("JA1DX||21020")).callsign, QStringLiteral("JA1DX"));
}

void TestMainWindow::clusterBurstMergedAtTheTurn()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The mark is stored before its station has been spotted. It must be applied when JA2BB
    // arrives in the burst, since the merge re-applies stored marks to the rows they match.
    inside(window).contactStatus().insert(QStringLiteral("JA2BB||14025"), {SpotStatus::Heard, now});
    window->onSpotsReady({makeSpot(SpotSource::DX, QStringLiteral("JA1AA"), {}, 14025.0, 300, "CW")});
    // This mark is set in the model alone and not in the stored marks, so it can reach the result
    // only if the merge itself carries the status over from the old row.
    inside(window).stationModel()->setStatusByKey(QStringLiteral("JA1AA||14025"),
                                                  SpotStatus::NotHeard);
    // A text the window does not write itself, so any refresh of the label would show.
    inside(window).statusRefresh()->setText(QStringLiteral("before"));
    const QString refreshBefore = inside(window).statusRefresh()->text();

    const QList<StationSpot> burst = {
        makeSpot(SpotSource::DX, QStringLiteral("JA1AA"), {}, 14030.5, 200, "CW"),
        makeSpot(SpotSource::DX, QStringLiteral("JA2BB"), {}, 14025.3, 190, "CW"),
        makeSpot(SpotSource::DX, QStringLiteral("JA1AA"), {}, 14025.2, 100, "CW"),
        makeSpot(SpotSource::DX, QStringLiteral("VK2CC"), {}, 7010.0, 90, "SSB"),
        makeSpot(SpotSource::DX, QStringLiteral("JA2BB"), {}, 14025.9, 80, "CW"),
    };
    // The same stream one spot at a time, with the marks re-applied after each.
    StationModel reference;
    // Starts from a copy of the row the window already holds, its NotHeard status included, so
    // both models begin the burst alike.
    reference.mergeSpots({inside(window).stationModel()->spotAt(0)});
    for (const StationSpot &spot : burst) {
        reference.mergeSpots({spot});
        // Uses the time taken at the start of the test, so the age of the mark cannot drift
        // between steps and change whether it is applied.
        ContactStatusStore::apply(reference, inside(window).contactStatus(), now);
    }

    DxClusterFetcher cluster;
    connect(&cluster, &DxClusterFetcher::spotsReady, window.get(), &MainWindow::onSpotsReady);
    // A merge shows as one model reset, so the number of resets is the number of merges, whatever
    // number of spots each one takes in.
    QSignalSpy resets(inside(window).stationModel(), &QAbstractItemModel::modelReset);
    // The accessor gives the counter itself, which lets the test set it. Seven is more than the
    // five answers of the burst, so the count cannot run into its lower bound of 0 and hide a
    // wrong deduction.
    inside(window).pendingFetches() = 7;
    for (const StationSpot &spot : burst)
        emit cluster.spotsReady({spot});
    // Held until the event loop turns.
    QCOMPARE(inside(window).stationModel()->rowCount(), 1);
    QCOMPARE(resets.count(), 0);
    // Runs the event loop until the held spots have been merged: five signals, one reset.
    QTRY_COMPARE(resets.count(), 1);

    QCOMPARE(inside(window).stationModel()->rowCount(), reference.rowCount());
    for (int row = 0; row < reference.rowCount(); ++row) {
        const StationSpot got = inside(window).stationModel()->spotAt(row);
        const StationSpot want = reference.spotAt(row);
        // The rows are compared in order by key, status and group, so the single merge must match
        // the step-by-step result in its row order too, not merely in its set of stations.
        QCOMPARE(got.key(), want.key());
        QCOMPARE(got.status, want.status);
        QCOMPARE(got.groupId, want.groupId);
    }
    QCOMPARE(inside(window).findSpotByKey(QStringLiteral("JA2BB||14025")).status,
             int(SpotStatus::Heard));
    // Five answers of seven outstanding: the refresh label waits.
    QCOMPARE(inside(window).pendingFetches(), 2);
    QCOMPARE(inside(window).statusRefresh()->text(), refreshBefore);
    // The text ends in "DX:3 G:0", so the second word from the end is the DX count. JA1AA was
    // spotted on 14030 and 14025 yet has one row, which with JA2BB and VK2CC makes three.
    QCOMPARE(inside(window).statusSpots()->text().section(QLatin1Char(' '), -2, -2),
             QStringLiteral("DX:3"));

    // A programme batch of the same turn comes after the held spots; three more answers
    // leave none outstanding.
    emit cluster.spotsReady({makeSpot(SpotSource::DX, QStringLiteral("K9DD"), {}, 3550.0, 10, "CW")});
    emit cluster.spotsReady({makeSpot(SpotSource::DX, QStringLiteral("K8EE"), {}, 3560.0, 10, "CW")});
    emit window->findChild<PotaSpotFetcher *>()->spotsReady(threePotaSpots());
    QCOMPARE(inside(window).stationModel()->rowCount(), 8);
    // The first reset was the burst. The POTA batch causes two more: one for the two held spots,
    // merged first, and one for its own. The rows are then 3 + 2 + 3 = 8.
    QCOMPARE(resets.count(), 3);
    // Two were outstanding and three answers came, so the count stops at 0 instead of going to -1.
    QCOMPARE(inside(window).pendingFetches(), 0);
    QVERIFY(inside(window).statusRefresh()->text().startsWith(QLatin1String("Last refresh: ")));
    // The held spots were already taken by the POTA batch. If the turn of the event loop still
    // merged them, a fourth reset would appear.
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 3);
}

void TestMainWindow::heldSpotsMergedBeforeFetchStartOrError_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("pendingBefore");
    QTest::addColumn<int>("pendingAfter");
    QTest::addColumn<bool>("refreshed");

    // What one-by-one delivery gives: the spot answers first, then the event counts.
    QTest::newRow("feed starts, none outstanding") << "feed start" << 0 << 1 << true;
    // The count ends at 1 in either order, so the label decides: the spot first gives 0 and a
    // refresh, while the start first would give 2, then 1, and no refresh.
    QTest::newRow("feed starts, one outstanding") << "feed start" << 1 << 1 << true;
    QTest::newRow("cluster starts, one outstanding") << "cluster start" << 1 << 1 << true;
    QTest::newRow("cluster starts, two outstanding") << "cluster start" << 2 << 2 << false;
    QTest::newRow("feed fails, one outstanding") << "feed error" << 1 << 0 << true;
    // The spot takes the count from 2 to 1, without a refresh, and the error takes it to 0, which
    // writes no time. The error first would leave the spot to reach 0 and refresh the label.
    QTest::newRow("feed fails, two outstanding") << "feed error" << 2 << 0 << false;
}

// A fetch start or error of the same turn comes after the held spots, so the count of
// outstanding fetches and the refresh label come out as one spot at a time gives them.
void TestMainWindow::heldSpotsMergedBeforeFetchStartOrError()
{
    QFETCH(QString, event);
    QFETCH(int, pendingBefore);
    QFETCH(int, pendingAfter);
    QFETCH(bool, refreshed);

    DxClusterFetcher cluster;
    cluster.setServer(QStringLiteral("dx.example.net"), 7300);
    connect(&cluster, &DxClusterFetcher::spotsReady, window.get(), &MainWindow::onSpotsReady);
    connect(&cluster, &DxClusterFetcher::fetchStarted, window.get(), &MainWindow::onFetchStarted);
    auto *pota = window->findChild<PotaSpotFetcher *>();
    inside(window).pendingFetches() = pendingBefore;
    inside(window).statusRefresh()->setText(QStringLiteral("before"));

    emit cluster.spotsReady({makeSpot(SpotSource::DX, QStringLiteral("JA1AA"), {}, 14025.0, 60, "CW")});
    // Still held: the event loop has not run since the signal, so the row that appears after the
    // event below must have been merged by that event.
    QCOMPARE(inside(window).stationModel()->rowCount(), 0);
    if (event == QLatin1String("feed start"))
        emit pota->fetchStarted();
    else if (event == QLatin1String("cluster start"))
        emit cluster.fetchStarted();
    else
        emit pota->fetchError(QStringLiteral("Connection refused"));

    QCOMPARE(inside(window).stationModel()->rowCount(), 1);
    QCOMPARE(inside(window).pendingFetches(), pendingAfter);
    const QString label = inside(window).statusRefresh()->text();
    QCOMPARE(label.startsWith(QLatin1String("Last refresh: ")), refreshed);
    // Nothing is left for the turn.
    QSignalSpy resets(inside(window).stationModel(), &QAbstractItemModel::modelReset);
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inside(window).pendingFetches(), pendingAfter);
    QCOMPARE(inside(window).statusRefresh()->text(), label);
}

void TestMainWindow::contactMarksReappliedAfterMerge()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Marks are kept for three hours, 10800 seconds. This one at 10000 seconds is still applied;
    // the one at 10900 is just past the limit.
    inside(window).contactStatus().insert(QStringLiteral("K1AAA|US-0001|14062"),
                                          {SpotStatus::Heard, now.addSecs(-10000)});
    inside(window).contactStatus().insert(QStringLiteral("K2BBB|US-0002|14250"),
                                          {SpotStatus::Contacted, now.addSecs(-10900)});
    inside(window).contactStatus().insert(QStringLiteral("K3CCC|US-0003|7150"),
                                          {SpotStatus::NotHeard, now.addSecs(-60)});

    auto *pota = window->findChild<PotaSpotFetcher *>();
    emit pota->spotsReady(threePotaSpots());

    const auto statusOf = [this](const QString &key) {
        return inside(window).findSpotByKey(key).status;
    };
    QCOMPARE(statusOf(QStringLiteral("K1AAA|US-0001|14062")), int(SpotStatus::Heard));
    // Older than three hours: not re-applied.
    QCOMPARE(statusOf(QStringLiteral("K2BBB|US-0002|14250")), int(SpotStatus::Unknown));
    QCOMPARE(statusOf(QStringLiteral("K3CCC|US-0003|7150")), int(SpotStatus::NotHeard));
    // The Active filter hides the not-heard station before the counts are written.
    QCOMPARE(inside(window).statusSpots()->text(),
             QStringLiteral("Showing 2 of 3  S:0 P:3 W:0 WB:0 B:0 DX:0 G:0"));
    // The old mark was passed over, not deleted: all three entries are still stored after the
    // merge.
    QCOMPARE(inside(window).contactStatus().size(), 3);
}

void TestMainWindow::teardownClosesRadioAfterThreadStopped()
{
    connectDummyRig();
    // Fetched before the reset, since the accessor needs a living window.
    QThread *thread = inside(window).radioThread();
    bool closed = false;
    bool onMainThread = false;
    bool threadFinished = false;
    // The direct connection runs the lambda in whichever thread emits the signal, so it can record
    // where the rig was closed. A queued one would run later in the controller's thread and prove
    // nothing about the moment of closing.
    connect(
        inside(window).hamlib(), &HamlibController::connectionChanged, inside(window).hamlib(),
        [&](bool connected) {
            if (connected)
                return;
            closed = true;
            onMainThread = QThread::currentThread() == qApp->thread();
            threadFinished = thread->isFinished();
        },
        Qt::DirectConnection);

    // The window's destructor runs here in full, while the flags captured by reference are still
    // in scope.
    window.reset();
    QVERIFY(closed);
    QVERIFY(onMainThread);
    QVERIFY(threadFinished);
}

void TestMainWindow::teardownLeavesStuckRadioThreadAlive()
{
    QThread *thread = inside(window).radioThread();
    HamlibController *controller = inside(window).hamlib();
    QSemaphore entered;
    QSemaphore release;
    // Occupies the radio thread with a call that does not return, as a hung serial port would. The
    // 30-second limit lets the thread come free by itself if the test stops early.
    QMetaObject::invokeMethod(
        controller,
        [&] {
            entered.release();
            release.tryAcquire(1, 30000);
        },
        Qt::QueuedConnection);
    // Waits until the thread is really inside the blocking call. A reset before that point could
    // find the thread idle and stop it normally.
    QVERIFY(entered.tryAcquire(1, 10000));

    QElapsedTimer elapsed;
    elapsed.start();
    window.reset();
    // The destructor waits about three seconds for the thread before giving up. The bound is a
    // little lower to allow for the timer's coarseness.
    QVERIFY(elapsed.elapsed() >= 2900);

    // Neither the thread nor the controller was destroyed under the blocked call.
    QVERIFY(thread->isRunning());
    // A thread still parented to the window would have been destroyed with it, and Qt aborts the
    // program when a running QThread is destroyed.
    QVERIFY(!thread->parent());
    QCOMPARE(controller->thread(), thread);

    // Once the blocked call returns, the thread must end without further help, which shows that it
    // had been told to quit before the window let go of it.
    release.release();
    QVERIFY(thread->wait(10000));
    // The window has left both objects behind, so they are freed here. The thread must have
    // finished first, because deleting the controller while its thread might still run it would be
    // a race.
    delete controller;
    delete thread;
}

void TestMainWindow::radioSlotNamesResolve()
{
    // The window queues these by name; a misspelt name would fail only at run time.
    const QMetaObject &meta = HamlibController::staticMetaObject;
    // The signatures are in the meta-object's normalised form, without spaces or argument names,
    // since indexOfSlot() compares them literally and returns -1 for no match.
    for (const char *signature : {"tune(double,QString)", "startTune()", "disconnectRig()",
                                  "requestPoll()"})
        QVERIFY2(meta.indexOfSlot(signature) >= 0, signature);
    QVERIFY(inside(window).queueRadioCall("startTune"));
    QVERIFY(inside(window).queueRadioCall("tune", 14000.0, QStringLiteral("CW")));
    // The helper names each argument by its registered type; a wrong signature is refused.
    QVERIFY(!inside(window).queueRadioCall("tune", 14000.0));
    QCOMPARE(QByteArray(QMetaType::fromType<RigConfig>().name()), QByteArray("RigConfig"));
    // Lets the two accepted calls run out before the flag below is changed, so they cannot mix
    // with the check that follows.
    settleRadioThread();

    // While the window is torn down nothing more is queued.
    inside(window).tearingDown() = true;
    QVERIFY(!inside(window).queueRadioCall("startTune"));
    // Put back so that cleanup() destroys the window from its ordinary state.
    inside(window).tearingDown() = false;
}

void TestMainWindow::styleSheetParsesAndApplies()
{
    // The sheet is set on the application and not on the window, which is what lets the dialog
    // further down take its colours without one of its own.
    QCOMPARE(qApp->styleSheet(), applicationStyleSheet());

    // Sample a pixel inside the border but away from the centred text.
    const auto background = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        return image.pixelColor(image.width() - 4, image.height() / 2).name();
    };
    QCOMPARE(background(inside(window).sotaButton()), QStringLiteral("#1a3a1a"));
    QCOMPARE(background(inside(window).dxButton()), QStringLiteral("#16213e"));
    QCOMPARE(background(inside(window).ssbButton()), QStringLiteral("#1e2a10"));
    QCOMPARE(background(inside(window).filterNarrowButton()), QStringLiteral("#0e1a0e"));

    // Text and border colours: checked source buttons green, unchecked ones grey, checked mode
    // buttons gold, a disabled radio-strip button in its dark disabled colours. Small glyphs
    // are antialiased, so a pixel counts when each channel is within 2 of the colour.
    const auto pixels = [](QWidget *widget, const char *colour) {
        const QImage image = widget->grab().toImage();
        const QColor wanted = QColor::fromString(QLatin1String(colour));
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Adds 1 for a pixel whose three channels are all close enough, and 0 otherwise.
                // With #7fbf7f, for example, red may lie from 125 to 129.
                count += std::abs(c.red() - wanted.red()) <= 2
                        && std::abs(c.green() - wanted.green()) <= 2
                        && std::abs(c.blue() - wanted.blue()) <= 2;
            }
        }
        return count;
    };
    QVERIFY(pixels(inside(window).sotaButton(), "#7fbf7f") > 10);
    QVERIFY(pixels(inside(window).sotaButton(), "#4a8b4a") > 10);
    QVERIFY(pixels(inside(window).dxButton(), "#555555") > 10);
    QVERIFY(pixels(inside(window).dxButton(), "#333344") > 10);
    // The unchecked button must hold no trace of the checked colour; a rule that ignored the
    // checked state would pass the counts above but not this one.
    QCOMPARE(pixels(inside(window).dxButton(), "#7fbf7f"), 0);
    QVERIFY(pixels(inside(window).ssbButton(), "#c9a84c") > 10);
    QVERIFY(pixels(inside(window).filterNarrowButton(), "#243424") > 3);
    QVERIFY(pixels(inside(window).filterNarrowButton(), "#162016") > 10);

    // A dialog opened by the window needs no sheet of its own.
    QDialog dialog(window.get());
    auto *label = new QLabel(QStringLiteral("Callsign"), &dialog);
    dialog.resize(200, 100);
    dialog.show();
    const QImage image = dialog.grab().toImage();
    // A pixel near the lower right corner, well away from the label, so it shows the dialog's bare
    // background.
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2).name(), QStringLiteral("#1a1a2e"));
    QCOMPARE(label->palette().color(QPalette::WindowText).name(), QStringLiteral("#e8e0d0"));

    // Qt reports a sheet it cannot parse, or a property it does not know, as a logged message and
    // carries on, so the collected warnings are searched for the word.
    for (const QString &warning : std::as_const(g_warnings))
        QVERIFY2(!warning.contains(QStringLiteral("style"), Qt::CaseInsensitive), qPrintable(warning));
}

void TestMainWindow::markButtonsShowWhenDisabled_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Mark [H]eard") << QStringLiteral("heardButton");
    QTest::newRow("Mark [U]nheard/QRT") << QStringLiteral("unheardButton");
    QTest::newRow("[L]og Contact") << QStringLiteral("addToLogButton");
}

void TestMainWindow::markButtonsShowWhenDisabled()
{
    // Their own colour rules name them and so outrank the general disabled rule; disabled,
    // they must still look as any disabled button does.
    QFETCH(QString, name);
    auto *button = window->findChild<QPushButton *>(name);
    QVERIFY(button);
    button->setEnabled(true);
    // The button is enabled by hand for this first picture, as no spot is selected. Comparing the
    // two pictures shows that disabling changes the look at all.
    const QImage enabled = grabInPlace(button);
    button->setEnabled(false);
    const QImage disabled = grabInPlace(button);
    QVERIFY(enabled != disabled);

    // A plain button with the same text, laid over it and disabled, shows the general rule's
    // colours. Only the rounded corners may differ: they blend with the button below.
    QPushButton plain(button->text(), button->parentWidget());
    plain.setGeometry(button->geometry());
    plain.setEnabled(false);
    plain.show();
    const QImage general = grabInPlace(&plain);
    QCOMPARE(general.size(), disabled.size());
    constexpr int kCornerPx = 3;
    int differing = 0;
    for (int y = 0; y < general.height(); ++y) {
        const bool cornerRow = y < kCornerPx || y >= general.height() - kCornerPx;
        for (int x = 0; x < general.width(); ++x) {
            const bool cornerColumn = x < kCornerPx || x >= general.width() - kCornerPx;
            // Counts the differing pixels except those in the four 3 by 3 corner blocks. A pixel
            // is left out only if both its row and its column are in the margin, so the straight
            // edges are still compared in full.
            differing += !(cornerRow && cornerColumn) && general.pixel(x, y) != disabled.pixel(x, y);
        }
    }
    QCOMPARE(differing, 0);
}

void TestMainWindow::windowArrowsShow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("status filter") << QStringLiteral("status");
    QTest::newRow("keyer speed") << QStringLiteral("keyer");
}

void TestMainWindow::windowArrowsShow()
{
    // Without its arrow the status filter reads as a text field; the keyer speed has its own
    // colours but the common arrows.
    QFETCH(QString, name);
    QList<QRect> arrows;
    QWidget *control = nullptr;
    if (name == QLatin1String("status")) {
        control = inside(window).statusCombo();
        arrows = {comboArrowRect(inside(window).statusCombo())};
    } else {
        QSpinBox *spin = inside(window).cwWpmSpin();
        // The radio strip is disabled without a connection; enabling the control gives it the
        // colours it has in use, which are the ones the arrows must stand out from.
        spin->setEnabled(true);
        control = spin;
        // Both arrows are listed, so one that shows cannot make up for another that does not.
        arrows = {spinButtonRect(spin, QStyle::SC_SpinBoxUp),
                  spinButtonRect(spin, QStyle::SC_SpinBoxDown)};
    }
    QVERIFY(control->isEnabled());
    const QImage image = grabInPlace(control);
    for (const QRect &rect : std::as_const(arrows)) {
        const int arrow = pixelsStandingOut(image, rect, commonColour(image, rect));
        // Ten pixels are enough for a small arrow yet more than a stray blended pixel or two. The
        // number found is printed on failure.
        QVERIFY2(arrow >= 10, qPrintable(QString::number(arrow)));
    }
}

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared. The include after it brings in the meta-object code, needed here because the class
// with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
