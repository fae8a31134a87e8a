// The window's widgets: menus, toolbar, central area and status bar, with their object
// names (which the application style sheet selects), texts, initial states and connections.
#include "desktop/AppStyleSheet.h"
#include "desktop/MainWindow.h"

#include "model/BandRange.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Builds the main window's widget tree and connects it to the window's slots, the station model
// and the radio controller. setupUi runs four steps in a fixed order, and the widgets that other
// methods need later are kept in members, while the rest live on only through their Qt parents.
// The controls take their starting values before they are connected, so building the window
// triggers none of the filter or radio handlers. The station model, its proxy and the radio
// controller must exist before setupUi runs, because the steps connect to them or hand them to the
// table.
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 600;

// Sets the checked state before returning, so a caller that connects toggled afterwards gets no
// signal for the starting value. The object name is shared by a whole family of buttons, which
// lets one style rule cover them but makes it useless for finding a single button. Passing {} as
// the tool tip leaves the button without one.
QPushButton *makeToggle(const QString &text, const QString &objectName, bool checked,
                        const QString &toolTip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setChecked(checked);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

QFrame *makeVerticalLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The same object name goes on each caption in the radio readout, such as "Filter" and "WPM", so
// they are styled as one group and cannot be told apart by name.
QLabel *makeCtrlLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("radioCtrlLabel"));
    return label;
}

// The "×" that closes one of the bars above the table.
QPushButton *makeDismissButton(const QString &objectName, QWidget *bar)
{
    // The button does nothing until the caller connects clicked, because the two bars differ in
    // what dismissing means: one only hides, the other also forgets its notes.
    auto *button = new QPushButton(QStringLiteral("×"), bar);
    button->setObjectName(objectName);
    button->setFixedSize(22, 22);
    button->setFlat(true);
    button->setToolTip(QStringLiteral("Dismiss"));
    return button;
}

// The row has no parent yet, so the caller owns it until addLayout hands it to the readout's
// layout. A row that is never added would leak. The zero margins matter because a nested row would
// otherwise be indented against the widgets stacked above and below it.
QHBoxLayout *makeRow(int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The order counts. The toolbar's labels exist before the central widget is built, but the status
// bar's labels do not, so nothing that runs during setupCentralWidget may touch them. It is meant
// to run once: a second run would append to bandButtons again while the buttons of the first run
// went away with the old central widget.
void MainWindow::setupUi()
{
    setWindowTitle(QStringLiteral("Varnel"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setupMenus();
    setupToolbar();
    setupCentralWidget();
    setupStatusBar();
}

void MainWindow::setupMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *refreshAction = fileMenu->addAction(QStringLiteral("&Refresh All"));
    // The standard key resolves to the platform's own refresh shortcut, so the key shown in the
    // menu can differ between systems.
    refreshAction->setShortcut(QKeySequence::Refresh);
    connect(refreshAction, &QAction::triggered, this, &MainWindow::onRefreshAll);
    fileMenu->addSeparator();
    connect(fileMenu->addAction(QStringLiteral("Export &SOTA Log (CSV)…")), &QAction::triggered,
            this, &MainWindow::exportSotaLog);
    connect(fileMenu->addAction(QStringLiteral("Export &POTA Log (ADIF)…")), &QAction::triggered,
            this, &MainWindow::exportPotaLog);
    fileMenu->addSeparator();
    // Goes straight to the model. No method of the window runs from this connection, so anything
    // the window must do after a clear has to follow from the model's own signals.
    connect(fileMenu->addAction(QStringLiteral("&Clear Spots")), &QAction::triggered,
            stationModel, &StationModel::clear);
    fileMenu->addSeparator();
    QAction *quitAction = fileMenu->addAction(QStringLiteral("&Quit"));
    // On a platform that defines no standard quit key this sequence is empty, and the entry then
    // works from the menu alone.
    quitAction->setShortcut(QKeySequence::Quit);
    // Closing the window, rather than quitting the application directly, sends it a close event
    // first, so the window's close handling still gets its turn.
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *settingsMenu = menuBar()->addMenu(QStringLiteral("&Settings"));
    connect(settingsMenu->addAction(QStringLiteral("&Preferences...")), &QAction::triggered,
            this, &MainWindow::onPreferences);

    QMenu *radioMenu = menuBar()->addMenu(QStringLiteral("&Radio"));
    connect(radioMenu->addAction(QStringLiteral("Radio &Setup...")), &QAction::triggered, this,
            &MainWindow::onRadioSetup);
    // Queued across to the radio thread once the controller has moved there.
    connect(radioMenu->addAction(QStringLiteral("&Disconnect Radio")), &QAction::triggered,
            hamlib, &HamlibController::disconnectRig);
    radioMenu->addSeparator();
    connect(radioMenu->addAction(QStringLiteral("DX &Cluster Setup...")), &QAction::triggered,
            this, &MainWindow::onDxClusterSetup);
    radioMenu->addSeparator();
    connect(radioMenu->addAction(QStringLiteral("Kestrine &Bridge...")), &QAction::triggered,
            this, &MainWindow::onKsBridgeSetup);

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(helpMenu->addAction(QStringLiteral("&About Varnel")), &QAction::triggered, this,
            &MainWindow::showAboutDialog);
}

// The radio label is a local because the lambda connected here keeps it up to date. The DX and
// callsign labels are members because their texts are changed from elsewhere.
void MainWindow::setupToolbar()
{
    QToolBar *toolbar = addToolBar(QStringLiteral("Main"));
    // Besides styling, this is the name by which QMainWindow's saveState and restoreState
    // recognise a toolbar, so renaming it would orphan any saved layout.
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);

    connect(toolbar->addAction(QStringLiteral("Refresh All")), &QAction::triggered, this,
            &MainWindow::onRefreshAll);

    toolbar->addSeparator();
    auto *radioStatus = new QLabel(QStringLiteral("Radio: Not Connected"), toolbar);
    radioStatus->setObjectName(QStringLiteral("toolbarRadioStatus"));
    toolbar->addWidget(radioStatus);
    // Connected here, before the window's own handler, so the toolbar follows first.
    connect(hamlib, &HamlibController::connectionChanged, radioStatus,
            [radioStatus](bool connected) {
                // The label is also the connection's context object. The lambda therefore runs in
                // the label's thread even when the signal is emitted from the radio thread, and
                // the connection ends with the label, so the captured pointer is not used after
                // its deletion.
                radioStatus->setText(connected ? QStringLiteral("Radio: Connected")
                                               : QStringLiteral("Radio: Not Connected"));
            });

    toolbar->addSeparator();
    toolbarDxStatus = new QLabel(QStringLiteral("DX: Disconnected"), toolbar);
    toolbarDxStatus->setObjectName(QStringLiteral("toolbarDxStatus"));
    toolbar->addWidget(toolbarDxStatus);

    toolbar->addSeparator();
    callsignLabel = new QLabel(QStringLiteral("DE: [not set]"), toolbar);
    callsignLabel->setObjectName(QStringLiteral("callsignLabel"));
    // The callsign comes from the settings; never let it be read as markup.
    callsignLabel->setTextFormat(Qt::PlainText);
    toolbar->addWidget(callsignLabel);
}

// The label is parented to detailPanel, so the panel must be created before the first call. It is
// not placed in a layout here; the caller decides its position. A pointSize of 0 means "keep the
// current size": 20 with bold gives a large bold callsign, while 0 with bold changes the weight
// only.
QLabel *MainWindow::makeLabel(const QString &objectName, int pointSize, bool bold)
{
    auto *label = new QLabel(detailPanel);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Every detail label shows text from a feed, a cluster or the bridge.
    label->setTextFormat(Qt::PlainText);
    // With 0 and false, as for detailMode, the font is not set at all and the label goes on
    // following the font it inherits.
    if (pointSize > 0 || bold) {
        QFont font = label->font();
        if (pointSize > 0)
            font.setPointSize(pointSize);
        if (bold)
            font.setWeight(QFont::Bold);
        label->setFont(font);
    }
    return label;
}

// Stacks the update bar, the note bar and a container with the splitter. The left pane holds the
// filters and the spot table, the right pane the selected spot, the radio readout and the spot
// actions. Members assigned here are uninitialised for the rest of the window until this has run,
// so code that reaches for them must wait for setupUi.
void MainWindow::setupCentralWidget()
{
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);

    // Update bar.
    updateBar = new QFrame(central);
    updateBar->setObjectName(QStringLiteral("updateBar"));
    // Hidden explicitly, since a child would otherwise appear together with its window. A hidden
    // bar takes no room in the layout, and onUpdateAvailable shows it again.
    updateBar->hide();
    auto *updateLayout = new QHBoxLayout(updateBar);
    updateLayout->setContentsMargins(12, 6, 8, 6);
    updateLayout->setSpacing(8);
    auto *updateIcon = new QLabel(QStringLiteral("★"), updateBar);
    updateIcon->setObjectName(QStringLiteral("updateBarIcon"));
    updateLayout->addWidget(updateIcon);
    auto *updateLabel = new QLabel(updateBar);
    updateLabel->setObjectName(QStringLiteral("updateBarLabel"));
    // Rich text is needed for the link. The text is built only from literals compiled into the
    // program, and onUpdateAvailable ignores its argument, so no received text is rendered as
    // markup here.
    updateLabel->setTextFormat(Qt::RichText);
    // Without this a click would only emit linkActivated, which nothing here is connected to, and
    // no browser would open.
    updateLabel->setOpenExternalLinks(true);
    // The address goes into an attribute as well as into visible text, so characters with a
    // meaning in HTML must be escaped first: an "&" becomes "&amp;" and a double quote can no
    // longer end the href.
    const QString downloadUrl = QStringLiteral(VARNEL_DOWNLOAD_URL).toHtmlEscaped();
    // One arg call fills both places marked %1, so the link target and the text shown cannot drift
    // apart.
    updateLabel->setText(QStringLiteral("A newer version of Varnel is available. &nbsp;"
                                        "<a href=\"%1\">Visit %1 to download.</a>")
                             .arg(downloadUrl));
    updateLayout->addWidget(updateLabel, 1);
    auto *dismiss = makeDismissButton(QStringLiteral("updateBarDismiss"), updateBar);
    // Hides the bar and records nothing, so a later onUpdateAvailable brings it back.
    connect(dismiss, &QPushButton::clicked, updateBar, &QWidget::hide);
    updateLayout->addWidget(dismiss);
    centralLayout->addWidget(updateBar);

    // Note bar: stored-data problems, kept until dismissed.
    noteBar = new QFrame(central);
    noteBar->setObjectName(QStringLiteral("noteBar"));
    noteBar->hide();
    auto *noteLayout = new QHBoxLayout(noteBar);
    noteLayout->setContentsMargins(12, 6, 8, 6);
    noteLayout->setSpacing(8);
    auto *noteIcon = new QLabel(QStringLiteral("⚠"), noteBar);
    noteIcon->setObjectName(QStringLiteral("noteBarIcon"));
    noteLayout->addWidget(noteIcon);
    noteBarLabel = new QLabel(noteBar);
    noteBarLabel->setObjectName(QStringLiteral("noteBarLabel"));
    noteBarLabel->setTextFormat(Qt::PlainText);
    noteBarLabel->setWordWrap(true);
    // Lets the operator select the text with the mouse, for example to copy a file name or an
    // error out of a note.
    noteBarLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteLayout->addWidget(noteBarLabel, 1);
    auto *noteDismiss = makeDismissButton(QStringLiteral("noteBarDismiss"), noteBar);
    // Dismissing also empties notesShown. Hiding alone would keep the dismissed notes in the list
    // when the next one arrives.
    connect(noteDismiss, &QPushButton::clicked, this, [this] {
        noteBar->hide();
        notesShown.clear();
    });
    noteLayout->addWidget(noteDismiss);
    centralLayout->addWidget(noteBar);

    // This extra widget exists for its margins: the bars above run edge to edge, because the
    // central layout has none, while the splitter keeps a 4 pixel border.
    auto *container = new QWidget(central);
    auto *containerLayout = new QHBoxLayout(container);
    containerLayout->setContentsMargins(4, 4, 4, 4);
    containerLayout->setSpacing(4);
    splitter = new QSplitter(Qt::Horizontal, container);
    containerLayout->addWidget(splitter);
    // The stretch of 1 gives the splitter the height that is left over, so a bar that appears
    // takes its space from the panes and does not grow itself.
    centralLayout->addWidget(container, 1);

    // Left pane: filter row, band row, spot table.
    auto *leftPane = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(leftPane);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(4);

    auto *filterRow = new QWidget(leftPane);
    auto *filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(4);
    // The filter controls start as a run without a settings file leaves them.
    const DesktopSettings defaults;
    const QString sourceBtn = QStringLiteral("sourceBtn");
    sotaButton = makeToggle(
        QStringLiteral("SOTA"), sourceBtn, defaults.sources.sota,
        QStringLiteral("Summits on the Air\nToggle to show/hide SOTA spots and stop/resume fetching"),
        filterRow);
    potaButton = makeToggle(
        QStringLiteral("POTA"), sourceBtn, defaults.sources.pota,
        QStringLiteral("Parks on the Air\nToggle to show/hide POTA spots and stop/resume fetching"),
        filterRow);
    wwffButton = makeToggle(QStringLiteral("WWFF"), sourceBtn, defaults.sources.wwff,
                            QStringLiteral("World Wide Flora & Fauna\nToggle to show/hide WWFF "
                                           "spots and stop/resume fetching"),
                            filterRow);
    wwbotaButton = makeToggle(QStringLiteral("WWBOTA"), sourceBtn, defaults.sources.wwbota,
                              QStringLiteral("Bunkers on the Air (WWBOTA)\nToggle to show/hide "
                                             "WWBOTA spots and stop/resume fetching"),
                              filterRow);
    botaButton = makeToggle(
        QStringLiteral("BOTA"), sourceBtn, defaults.sources.bota,
        QStringLiteral("Beaches on the Air\nToggle to show/hide BOTA spots and stop/resume fetching"),
        filterRow);
    // BOTA has no feed; its button still carries the source's state from the settings.
    botaButton->hide();
    gmaButton = makeToggle(QStringLiteral("GMA"), sourceBtn, defaults.sources.gma,
                           QStringLiteral("Global Mountain Activity\nToggle to show/hide GMA "
                                          "spots and stop/resume fetching"),
                           filterRow);
    dxButton = makeToggle(QStringLiteral("DX"), sourceBtn, defaults.sources.dx,
                          QStringLiteral("DX Cluster — live DX spots from Telnet cluster\nToggle "
                                         "to connect/disconnect"),
                          filterRow);
    // The seven buttons share one slot, and its bool does not say which button changed. The hidden
    // BOTA button is connected like the others, so a setChecked from code still reaches the
    // handler. Code that applies stored settings will run the slot once for each button whose
    // state changes, unless it blocks the signals.
    for (QPushButton *button :
         {sotaButton, potaButton, wwffButton, wwbotaButton, botaButton, gmaButton, dxButton}) {
        filterLayout->addWidget(button);
        connect(button, &QPushButton::toggled, this, &MainWindow::onSourceFilterChanged);
    }
    filterLayout->addWidget(makeVerticalLine(filterRow));

    const QString modeBtn = QStringLiteral("modeBtn");
    ssbButton = makeToggle(QStringLiteral("SSB"), modeBtn, defaults.modes.ssb,
                           QStringLiteral("Show SSB, USB and LSB spots"), filterRow);
    cwButton = makeToggle(QStringLiteral("CW"), modeBtn, defaults.modes.cw,
                          QStringLiteral("Show CW spots"), filterRow);
    amButton = makeToggle(QStringLiteral("AM"), modeBtn, defaults.modes.am,
                          QStringLiteral("Show AM spots"), filterRow);
    fmButton = makeToggle(QStringLiteral("FM"), modeBtn, defaults.modes.fm,
                          QStringLiteral("Show FM/NFM spots"), filterRow);
    otherButton = makeToggle(QStringLiteral("Other"), modeBtn, defaults.modes.other,
                             QStringLiteral("Show FT8, FT4, RTTY, and other digital modes"),
                             filterRow);
    for (QPushButton *button : {ssbButton, cwButton, amButton, fmButton, otherButton}) {
        filterLayout->addWidget(button);
        connect(button, &QPushButton::toggled, this, &MainWindow::onModeFilterChanged);
    }
    filterLayout->addWidget(makeVerticalLine(filterRow));

    // The item data mixes two enums: the first two entries are filter modes, the last three are
    // spot statuses. The data identifies a choice only while the values used from both enums stay
    // distinct.
    statusCombo = new QComboBox(filterRow);
    statusCombo->addItem(QStringLiteral("Active"), int(StatusFilterMode::Active));
    statusCombo->addItem(QStringLiteral("All"), int(StatusFilterMode::All));
    statusCombo->addItem(QStringLiteral("Heard"), int(SpotStatus::Heard));
    statusCombo->addItem(QStringLiteral("Contacted"), int(SpotStatus::Contacted));
    statusCombo->addItem(QStringLiteral("Not Heard"), int(SpotStatus::NotHeard));
    // This is a position in the list, not the item data: 0 selects "Active" and 4 selects "Not
    // Heard". Reordering the addItem calls would change what a given statusFilter value means.
    statusCombo->setCurrentIndex(defaults.statusFilter);
    connect(statusCombo, &QComboBox::currentIndexChanged, this,
            &MainWindow::onStatusFilterChanged);
    filterLayout->addWidget(statusCombo);

    // keyPressEvent asks whether this field has the focus before it treats a letter as a command,
    // so typing H or L here enters text and marks nothing.
    searchEdit = new QLineEdit(filterRow);
    searchEdit->setPlaceholderText(QStringLiteral("Search callsign / reference..."));
    // textChanged fires for text set by code as well as for typing, so clearing the field from
    // code updates the filter too.
    connect(searchEdit, &QLineEdit::textChanged, this, &MainWindow::onTextFilterChanged);
    filterLayout->addWidget(searchEdit, 1);
    leftLayout->addWidget(filterRow);

    auto *bandRow = new QWidget(leftPane);
    auto *bandLayout = new QHBoxLayout(bandRow);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(2);
    // One button per table entry, in table order, so position i in bandButtons matches entry i of
    // bandTable(). The button's text is the band's name, the same string that disabledBands holds,
    // so it cannot be reworded freely.
    for (const BandRange &band : bandTable()) {
        // The 'f' format with no decimals keeps large limits readable: 1300000 prints as
        // "1300000", where the default format would give "1.3e+06". The three values go in with a
        // single arg call, so a "%" inside a name is not taken for a placeholder.
        const QString toolTip = QStringLiteral("%1 — %2–%3 kHz")
                                    .arg(band.name, QString::number(band.lowKhz, 'f', 0),
                                         QString::number(band.highKhz, 'f', 0));
        // The settings list the bands that are off. A band missing from the list starts on, which
        // also holds for a band newly added to the table.
        QPushButton *button = makeToggle(band.name, QStringLiteral("bandBtn"),
                                         !defaults.disabledBands.contains(band.name), toolTip,
                                         bandRow);
        connect(button, &QPushButton::toggled, this, &MainWindow::onBandFilterChanged);
        bandLayout->addWidget(button);
        bandButtons.append(button);
    }
    bandLayout->addStretch();
    programsButton = new QPushButton(QStringLiteral("Programs…"), bandRow);
    programsButton->setObjectName(QStringLiteral("programsBtn"));
    programsButton->setToolTip(QStringLiteral("Filter by POTA program and/or SOTA association"));
    connect(programsButton, &QPushButton::clicked, this, &MainWindow::onProgramsClicked);
    bandLayout->addWidget(programsButton);
    bandLayout->addWidget(makeVerticalLine(bandRow));
    autoAtuCheck = new QCheckBox(QStringLiteral("Auto ATU"), bandRow);
    autoAtuCheck->setObjectName(QStringLiteral("autoAtuCheck"));
    autoAtuCheck->setChecked(defaults.autoAtu);
    // Starts greyed out, like the radio controls further down. A disabled box keeps its check
    // mark, and a setChecked from code still emits toggled.
    autoAtuCheck->setEnabled(false);
    autoAtuCheck->setToolTip(
        QStringLiteral("Automatically trigger ATU tuning cycle each time a spot is selected"));
    connect(autoAtuCheck, &QCheckBox::toggled, this, &MainWindow::onAutoAtuToggled);
    bandLayout->addWidget(autoAtuCheck);
    leftLayout->addWidget(bandRow);

    spotTable = new QTableView(leftPane);
    // Must come before the sorting, column and selection calls below. Columns can be sized only
    // once a model supplies them, and setModel gives the view a new selection model. The row
    // numbers seen by the view are rows of the proxy, not of the station model.
    spotTable->setModel(spotProxy);
    spotTable->setAlternatingRowColors(true);
    spotTable->setSortingEnabled(true);
    spotTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with whole-row selection this means at most one selected row, which handleLetterKey
    // relies on when J and K step from the first row returned by selectedRows.
    spotTable->setSelectionMode(QAbstractItemView::SingleSelection);
    spotTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spotTable->verticalHeader()->hide();
    // Spare width is to go to the reference name, not to whichever column comes last.
    spotTable->horizontalHeader()->setStretchLastSection(false);
    spotTable->setShowGrid(true);
    // The column number counts the model's columns, hidden ones included, so reordering the
    // StationModel columns changes what a given sortColumn refers to.
    spotTable->sortByColumn(defaults.sortColumn,
                            defaults.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Widths are paired with column constants, so the order of the entries is free.
    // ColReferenceName is left out because a stretched column takes its width from the space that
    // remains.
    const std::pair<int, int> columnWidths[] = {
        {StationModel::ColSource, 55},   {StationModel::ColCallsign, 100},
        {StationModel::ColReference, 100}, {StationModel::ColFrequency, 85},
        {StationModel::ColMode, 55},     {StationModel::ColAge, 70},
        {StationModel::ColStatus, 80},   {StationModel::ColDistance, 75},
        {StationModel::ColBearing, 70},
    };
    for (const auto &[column, width] : columnWidths)
        spotTable->setColumnWidth(column, width);
    spotTable->horizontalHeader()->setSectionResizeMode(StationModel::ColReferenceName,
                                                        QHeaderView::Stretch);
    // Distance and bearing are hidden after their widths were set, so they come back at 75 and 70
    // pixels when shown.
    spotTable->hideColumn(StationModel::ColDistance);
    spotTable->hideColumn(StationModel::ColBearing);
    // The connection belongs to the selection model created by setModel above. Giving the table
    // another model later would replace that object, and onSelectionChanged would fall silent
    // until connected again.
    connect(spotTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::onSelectionChanged);
    leftLayout->addWidget(spotTable, 1);

    // Detail panel.
    detailPanel = new QFrame(splitter);
    detailPanel->setObjectName(QStringLiteral("detailPanel"));
    detailPanel->setFrameShape(QFrame::StyledPanel);
    detailPanel->setMinimumWidth(290);
    auto *detailLayout = new QVBoxLayout(detailPanel);
    detailLayout->setContentsMargins(12, 12, 12, 12);
    detailLayout->setSpacing(6);
    detailCallsign = makeLabel(QStringLiteral("detailCallsign"), 20, true);
    detailReference = makeLabel(QStringLiteral("detailReference"), 0, true);
    detailReferenceName = makeLabel(QStringLiteral("detailReferenceName"), 0, false);
    detailLayout->addWidget(detailCallsign);
    detailLayout->addWidget(detailReference);
    detailLayout->addWidget(detailReferenceName);
    detailLayout->addSpacing(8);
    detailFrequency = makeLabel(QStringLiteral("detailFrequency"), 16, true);
    detailMode = makeLabel(QStringLiteral("detailMode"), 0, false);
    detailLayout->addWidget(detailFrequency);
    detailLayout->addWidget(detailMode);
    detailLayout->addSpacing(4);
    detailTime = makeLabel(QStringLiteral("detailTime"), 0, false);
    detailSpotter = makeLabel(QStringLiteral("detailSpotter"), 0, false);
    detailComments = makeLabel(QStringLiteral("detailComments"), 0, false);
    detailLayout->addWidget(detailTime);
    detailLayout->addWidget(detailSpotter);
    detailLayout->addWidget(detailComments);
    // Takes up the spare height, so the readout and the action buttons stay at the bottom however
    // long the comments are.
    detailLayout->addStretch();

    // Radio readout and strip.
    auto *readout = new QFrame(detailPanel);
    readout->setObjectName(QStringLiteral("radioReadout"));
    readout->setFrameShape(QFrame::StyledPanel);
    auto *readoutLayout = new QVBoxLayout(readout);
    readoutLayout->setContentsMargins(8, 6, 8, 6);
    readoutLayout->setSpacing(4);
    // The frequency label doubles as the connection notice while there is no frequency to show.
    radioFreqLabel = new QLabel(QStringLiteral("NOT CONNECTED"), readout);
    radioFreqLabel->setObjectName(QStringLiteral("radioFreqLabel"));
    radioFreqLabel->setAlignment(Qt::AlignCenter);
    // The mode text may come from the bridge.
    radioModeLabel = new QLabel(readout);
    radioModeLabel->setObjectName(QStringLiteral("radioModeLabel"));
    radioModeLabel->setAlignment(Qt::AlignCenter);
    radioModeLabel->setTextFormat(Qt::PlainText);
    readoutLayout->addWidget(radioFreqLabel);
    readoutLayout->addWidget(radioModeLabel);
    auto *divider = new QFrame(readout);
    divider->setObjectName(QStringLiteral("radioCtrlDivider"));
    divider->setFrameShape(QFrame::HLine);
    readoutLayout->addWidget(divider);

    auto *filterWidthRow = makeRow(3);
    filterWidthRow->addWidget(makeCtrlLabel(QStringLiteral("Filter"), readout));
    const QString radioFilterBtn = QStringLiteral("radioFilterBtn");
    // The three widths are independent toggles with no button group, so Qt does not keep them
    // exclusive: a click flips just the button that was hit. Keeping exactly one checked is up to
    // the code that handles the clicks. NOR is the starting choice.
    filterNarrowButton = makeToggle(QStringLiteral("NAR"), radioFilterBtn, false, {}, readout);
    filterNormalButton = makeToggle(QStringLiteral("NOR"), radioFilterBtn, true, {}, readout);
    filterWideButton = makeToggle(QStringLiteral("WID"), radioFilterBtn, false, {}, readout);
    // clicked is used rather than toggled, because setChecked does not emit it. The buttons can
    // thus be made to follow the radio without sending a command back.
    connect(filterNarrowButton, &QPushButton::clicked, this, &MainWindow::onFilterNarrow);
    connect(filterNormalButton, &QPushButton::clicked, this, &MainWindow::onFilterNormal);
    connect(filterWideButton, &QPushButton::clicked, this, &MainWindow::onFilterWide);
    for (QPushButton *button : {filterNarrowButton, filterNormalButton, filterWideButton}) {
        button->setEnabled(false);
        filterWidthRow->addWidget(button);
    }
    filterWidthRow->addStretch();
    muteButton = makeToggle(QStringLiteral("MUTE"), QStringLiteral("radioMuteBtn"), false, {},
                            readout);
    muteButton->setEnabled(false);
    // Unlike the filter buttons, this one reports through toggled, so a setChecked from code that
    // changes its state also runs onMuteToggled.
    connect(muteButton, &QPushButton::toggled, this, &MainWindow::onMuteToggled);
    filterWidthRow->addWidget(muteButton);
    readoutLayout->addLayout(filterWidthRow);

    atuButton = new QPushButton(QStringLiteral("Tune ATU"), readout);
    atuButton->setObjectName(QStringLiteral("atuButton"));
    atuButton->setEnabled(false);
    atuButton->setToolTip(QStringLiteral("Trigger antenna tuner cycle (RIG_OP_TUNE)"));
    connect(atuButton, &QPushButton::clicked, this, &MainWindow::onAtuClicked);
    readoutLayout->addWidget(atuButton);

    // Creates one row and hands the new slider and percentage label back through its reference
    // parameters, which are members of the window. The caller connects valueChanged only after the
    // call, so the starting value never reaches a handler. The label reads "--" although the
    // slider already has a position, because that position is not a level read from a radio.
    const auto addSliderRow = [&](const QString &title, int value, QSlider *&slider,
                                  QLabel *&pctLabel) {
        auto *row = makeRow(4);
        QLabel *label = makeCtrlLabel(title, readout);
        // The same width for "AF" and "PWR" makes the two sliders begin at the same point.
        label->setFixedWidth(28);
        row->addWidget(label);
        slider = new QSlider(Qt::Horizontal, readout);
        slider->setObjectName(QStringLiteral("radioSlider"));
        // The range has to be set before the value. A new slider ends at 99, so the 100 of the PWR
        // row would otherwise be cut to 99.
        slider->setRange(0, 100);
        slider->setValue(value);
        slider->setEnabled(false);
        row->addWidget(slider, 1);
        pctLabel = new QLabel(QStringLiteral(" --"), readout);
        pctLabel->setObjectName(QStringLiteral("radioSliderPct"));
        // A fixed width keeps the slider from changing length when the text beside it gets longer
        // or shorter.
        pctLabel->setFixedWidth(32);
        pctLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(pctLabel);
        readoutLayout->addLayout(row);
    };
    addSliderRow(QStringLiteral("AF"), 75, volumeSlider, volumeLabel);
    connect(volumeSlider, &QSlider::valueChanged, this, &MainWindow::onVolumeSlider);
    addSliderRow(QStringLiteral("PWR"), 100, rfPowerSlider, rfPowerLabel);
    connect(rfPowerSlider, &QSlider::valueChanged, this, &MainWindow::onRfPowerSlider);

    auto *breakInRow = makeRow(3);
    breakInRow->addWidget(makeCtrlLabel(QStringLiteral("BK-IN"), readout));
    const QString radioBkinBtn = QStringLiteral("radioBkinBtn");
    // Works like the filter buttons: three separate toggles, with Off checked at first, that
    // report through clicked. Exclusivity is again left to the handlers.
    breakInOffButton = makeToggle(QStringLiteral("Off"), radioBkinBtn, true, {}, readout);
    breakInSemiButton = makeToggle(QStringLiteral("Semi"), radioBkinBtn, false, {}, readout);
    breakInFullButton = makeToggle(QStringLiteral("Full"), radioBkinBtn, false, {}, readout);
    connect(breakInOffButton, &QPushButton::clicked, this, &MainWindow::onBreakInOff);
    connect(breakInSemiButton, &QPushButton::clicked, this, &MainWindow::onBreakInSemi);
    connect(breakInFullButton, &QPushButton::clicked, this, &MainWindow::onBreakInFull);
    for (QPushButton *button : {breakInOffButton, breakInSemiButton, breakInFullButton}) {
        button->setEnabled(false);
        breakInRow->addWidget(button);
    }
    breakInRow->addStretch();
    readoutLayout->addLayout(breakInRow);

    auto *keyerRow = makeRow(4);
    keyerRow->addWidget(makeCtrlLabel(QStringLiteral("WPM"), readout));
    cwWpmSpin = new QSpinBox(readout);
    cwWpmSpin->setObjectName(QStringLiteral("cwWpmSpin"));
    cwWpmSpin->setRange(5, 60);
    cwWpmSpin->setValue(20);
    cwWpmSpin->setSuffix(QStringLiteral(" wpm"));
    cwWpmSpin->setEnabled(false);
    keyerRow->addWidget(cwWpmSpin);
    keyerRow->addStretch();
    // Connected after the value of 20 is in place, so building the window does not run
    // onKeySpeedChanged.
    connect(cwWpmSpin, &QSpinBox::valueChanged, this, &MainWindow::onKeySpeedChanged);
    readoutLayout->addLayout(keyerRow);
    detailLayout->addWidget(readout);

    // Spot actions.
    tuneButton = new QPushButton(QStringLiteral("[T]une Radio"), detailPanel);
    // The bracketed letters on these buttons are not Qt mnemonics. handleLetterKey answers the
    // keys and looks at the matching button's enabled state, so disabling a button also switches
    // off its key. The letter on the button and the case in that switch must be changed together.
    tuneButton->setObjectName(QStringLiteral("tuneButton"));
    connect(tuneButton, &QPushButton::clicked, this, &MainWindow::onTuneClicked);
    detailLayout->addWidget(tuneButton);
    heardButton = new QPushButton(QStringLiteral("Mark [H]eard"), detailPanel);
    heardButton->setObjectName(QStringLiteral("heardButton"));
    // Leads to markSelected, which returns without doing anything when no spot is selected.
    connect(heardButton, &QPushButton::clicked, this, &MainWindow::onMarkHeard);
    detailLayout->addWidget(heardButton);
    unheardButton = new QPushButton(QStringLiteral("Mark [U]nheard/QRT"), detailPanel);
    unheardButton->setObjectName(QStringLiteral("unheardButton"));
    unheardButton->setToolTip(QStringLiteral(
        "Mark as not heard or gone QRT — hides station from active list (U or Q)"));
    // Both U and Q reach the same slot through handleLetterKey, which is why the tool tip names
    // two keys.
    connect(unheardButton, &QPushButton::clicked, this, &MainWindow::onMarkUnheard);
    detailLayout->addWidget(unheardButton);
    addToLogButton = new QPushButton(QStringLiteral("[L]og Contact"), detailPanel);
    addToLogButton->setObjectName(QStringLiteral("addToLogButton"));
    addToLogButton->setToolTip(
        QStringLiteral("Log contact and mark as Contacted — hides from active list"));
    connect(addToLogButton, &QPushButton::clicked, this, &MainWindow::onAddToLog);
    detailLayout->addWidget(addToLogButton);
    // Created with the same helper as the other detail labels but placed below the buttons, so it
    // does not push them about when its text grows.
    detailMultiop = makeLabel(QStringLiteral("detailMultiop"), 0, false);
    detailLayout->addWidget(detailMultiop);

    // Called with no spot once the panel's labels and buttons exist, so what it touches in the
    // panel has already been built. The status bar is still to come at this point.
    updateDetailPanel(nullptr);

    // Both panes are already children of the splitter; adding them again fixes their order. The
    // indexes 0 and 1 in the stretch calls depend on it.
    splitter->addWidget(leftPane);
    splitter->addWidget(detailPanel);
    // Extra width goes mainly to the table. The factors weigh each pane's initial size, so the
    // split is not exactly three to one.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    setCentralWidget(central);
}

// The radio and spot labels are normal items, which a temporary message covers while it is shown.
// The last two are permanent and stay visible, so a note such as the one for a logged contact does
// not hide the refresh time.
void MainWindow::setupStatusBar()
{
    QStatusBar *bar = statusBar();

    statusRadio = new QLabel(QStringLiteral("Radio unconfigured — consult the settings"), bar);
    statusRadio->setObjectName(QStringLiteral("statusRadio"));
    bar->addWidget(statusRadio, 0);

    statusSpots = new QLabel(QStringLiteral("No spots"), bar);
    statusSpots->setObjectName(QStringLiteral("statusSpots"));
    statusSpots->setAlignment(Qt::AlignCenter);
    // With the only nonzero stretch in the bar, this label takes the free width and its text sits
    // centred in it.
    bar->addWidget(statusSpots, 1);

    statusRefresh =
        new QLabel(QStringLiteral("Last refresh: not yet (the scribes are en route…)"), bar);
    statusRefresh->setObjectName(QStringLiteral("statusRefresh"));
    statusRefresh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addPermanentWidget(statusRefresh);

    ksLinkedLabel = new QLabel(QStringLiteral("KS: linked"), bar);
    // A style sheet set on the widget itself wins over the application's where the two conflict,
    // so this colour is changed here and not in the application style sheet.
    ksLinkedLabel->setStyleSheet(
        QStringLiteral("color: #7fbf7f; font-weight: bold; padding: 0 8px;"));
    bar->addPermanentWidget(ksLinkedLabel);
    // The text is already complete, so showing or hiding the label is enough to tell the state of
    // the link.
    ksLinkedLabel->hide();
}

// Set on the application, so it also reaches dialogs and other top-level windows. It needs a
// running QApplication, and setupUi does not call it, so the caller has to.
void MainWindow::applyStyleSheet()
{
    qApp->setStyleSheet(applicationStyleSheet());
}
