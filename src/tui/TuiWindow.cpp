/*
 * Runs the terminal front end on Qt's event loop: feeds, the DX cluster, standard input and a
 * redraw timer all call into one object on one thread. Whatever changes the picture sets dirty,
 * and the next timer tick repaints the whole screen from the model, the visible list and the
 * status message. start reads the settings and contacts before it opens curses, and only then
 * listens for keys and starts the sources. quit and the destructor both hand the terminal back
 * through endCurses, which acts only once.
 */
#include "tui/TuiWindow.h"

#include "desktop/records/ContactLog.h"
#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "radio/HamlibController.h"
#include "sources/DxClusterFetcher.h"
#include "sources/DxSpotBurst.h"
#include "sources/ProgrammeFeed.h"
#include "sources/SpotFetcher.h"
#include "sources/UpdateChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The only file that sees curses; its function-like macros (timeout among them) would break
// Qt's names, so the functions are used instead.
#define NCURSES_NOMACROS
#include <curses.h>

namespace {

// The code wgetch gives for Escape pressed alone, once the escape delay has passed without the
// rest of a function-key sequence.
constexpr int kKeyEscape = 27;
// Stored-data notes stand this long on the status line; fetch messages wait for them.
constexpr int kNoteMs = 10000;

// Colour pairs.
constexpr short kPairDefault = 1;
// Used by the title bar and the column header. Pair number n takes entry n - 1 of the colour table
// in initCurses, here yellow on blue, so numbers and table must keep the same order.
constexpr short kPairBar = 2;
constexpr short kPairSota = 3;
constexpr short kPairPota = 4;
constexpr short kPairSelected = 5;
constexpr short kPairStatusBar = 6;
constexpr short kPairHeard = 7;
constexpr short kPairDim = 8;
constexpr short kPairWwff = 9;
constexpr short kPairWwbota = 10;
constexpr short kPairGma = 11;
constexpr short kPairBota = 12;
constexpr short kPairDx = 13;

// Adds to the attributes already in force instead of replacing them, so each call needs an attrOff
// with the same value; otherwise the colour runs on into whatever is painted next.
void attrOn(attr_t attributes)
{
    wattr_on(stdscr, attributes, nullptr);
}

void attrOff(attr_t attributes)
{
    wattr_off(stdscr, attributes, nullptr);
}

// Puts the pair number into the colour bits of an attribute, so that it can be combined with
// A_BOLD by a bitwise or.
attr_t pair(short number)
{
    return attr_t(COLOR_PAIR(number));
}

// A heard spot loses its source colour, whatever its source; the other states leave the colour
// alone. A source without a pair of its own gets the default pair.
short rowPair(const StationSpot &spot)
{
    if (spot.status == SpotStatus::Heard)
        return kPairHeard;
    switch (spot.source) {
    case SpotSource::SOTA:
        return kPairSota;
    case SpotSource::POTA:
        return kPairPota;
    case SpotSource::WWFF:
        return kPairWwff;
    case SpotSource::WWBOTA:
        return kPairWwbota;
    case SpotSource::BOTA:
        return kPairBota;
    case SpotSource::DX:
        return kPairDx;
    case SpotSource::GMA:
        return kPairGma;
    default:
        return kPairDefault;
    }
}

// Every text reaches the screen through here, already free of control characters.
void put(int row, int column, const QByteArray &utf8)
{
    // The text goes in as an argument, never as the format: a percent sign in a spot's comment
    // would otherwise be taken for a conversion.
    mvprintw(row, column, "%s", utf8.constData());
}

} // namespace

TuiWindow::TuiWindow(QObject *parent)
    : QObject(parent)
    , model(new StationModel(this))
    , m_messageClock([] { return QDeadlineTimer::current().deadline(); })
{
    // Comes first because the loop below connects to the fetcher of each programme without
    // checking that there is one.
    createProgrammeFetchers(this);
    m_dxBurst = new DxSpotBurst(
        [this](const QList<StationSpot> &spots, int batches) {
            mergeIntoTable(spots, batches, true);
        },
        this);
    dxFetcher = new DxClusterFetcher(this);
    hamlibController = new HamlibController(this);
    updateChecker = new UpdateChecker(this);
    redrawTimer = new QTimer(this);

    for (const ProgrammeFeed &programme : ProgrammeFeed::all()) {
        SpotFetcher *feed = programmeFetcher(programme.source);
        connect(feed, &SpotFetcher::spotsReady, this, &TuiWindow::onSpotsReady);
        connect(feed, &SpotFetcher::fetchError, this, &TuiWindow::onFetchError);
        connect(feed, &SpotFetcher::fetchStarted, this, &TuiWindow::onFetchStarted);
    }
    connect(dxFetcher, &DxClusterFetcher::spotsReady, this, &TuiWindow::onSpotsReady);
    connect(dxFetcher, &DxClusterFetcher::fetchError, this, &TuiWindow::onFetchError);
    connect(dxFetcher, &DxClusterFetcher::fetchStarted, this, &TuiWindow::onFetchStarted);
    connect(redrawTimer, &QTimer::timeout, this, &TuiWindow::redraw);
}

// Covers an end that did not go through quit; after quit the call finds curses inactive and does
// nothing.
TuiWindow::~TuiWindow()
{
    endCurses();
}

// The order counts: the settings supply the switches, the interval and the cluster address used
// below, and curses must be up before the notifier, whose slot reads keys from stdscr.
void TuiWindow::start()
{
    loadSettings();
    loadContactStatus();
    initCurses();

    stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdinNotifier, &QSocketNotifier::activated, this, &TuiWindow::onStdinReady);
    redrawTimer->start(kRedrawIntervalMs);
    // Asked as the desktop asks; this front end has no place to show the answer.
    updateChecker->checkForUpdates();

    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        if (TuiText::isSourceOn(switches, feed.source))
            programmeFetcher(feed.source)->startPolling(refreshIntervalSecs);
    }

    if (switches.dx && !dxHost.isEmpty()) {
        // Server and callsign are set before connecting, so that the connection is made with them.
        dxFetcher->setServer(dxHost, dxPort);
        dxFetcher->setCallsign(myCallsign);
        dxFetcher->connectToCluster();
    }
    // Does not wait for the timer's first tick to show the empty screen.
    redraw();
}

// Expiry times are stored as absolute milliseconds of this clock, so it should be exchanged before
// any message is shown. It must hold a callable: every message and every expiry check calls it.
void TuiWindow::setMessageClock(std::function<qint64()> elapsedMs)
{
    m_messageClock = std::move(elapsedMs);
}

// ---------------------------------------------------------------------------------------
// The terminal

void TuiWindow::initCurses()
{
    initscr();
    // Keys arrive at once, without waiting for Enter.
    cbreak();
    noecho();
    // Arrow keys and the like then come as single KEY_ codes instead of escape sequences.
    keypad(stdscr, TRUE);
    // wgetch returns ERR when no key is waiting. The loop in onStdinReady ends on that; a blocking
    // read would stop the event loop, and with it the feeds.
    nodelay(stdscr, TRUE);
    // Milliseconds curses waits after an Escape for the rest of a function-key sequence; a lone
    // Escape holds up the event loop for that long.
    set_escdelay(25);
    curs_set(0);
    if (has_colors()) {
        start_color();
        // Makes -1 valid in init_pair as the terminal's own background; the table below relies on
        // it.
        use_default_colors();
        const short colours[][2] = {
            {COLOR_WHITE, -1},        {COLOR_YELLOW, COLOR_BLUE}, {COLOR_GREEN, -1},
            {COLOR_CYAN, -1},         {COLOR_BLACK, COLOR_WHITE}, {COLOR_YELLOW, COLOR_BLUE},
            {COLOR_YELLOW, -1},       {8, -1},                    {COLOR_MAGENTA, -1},
            {COLOR_RED, -1},          {COLOR_BLUE, -1},           {COLOR_WHITE, -1},
            {COLOR_YELLOW, -1}};
        // Pair 0 belongs to curses, so numbering starts at 1. The upper bound is the number of
        // table entries and has to grow with the table.
        for (short number = 1; number <= 13; ++number)
            init_pair(number, colours[number - 1][0], colours[number - 1][1]);
    }
    refresh();
    m_cursesActive = true;

    // While curses owns the screen, a stray write to stderr (a library's complaint) would
    // land in the middle of it.
    m_savedStderr = ::dup(STDERR_FILENO);
    // If this open fails, stderr simply stays where it was. After dup2 the descriptor itself is no
    // longer needed and is closed.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDERR_FILENO);
        ::close(devNull);
    }
}

// The screen is given back before stderr is restored, so a later complaint appears on the ordinary
// terminal.
void TuiWindow::endCurses()
{
    if (!m_cursesActive)
        return;
    m_cursesActive = false;
    endwin();
    if (m_savedStderr >= 0) {
        ::dup2(m_savedStderr, STDERR_FILENO);
        ::close(m_savedStderr);
        // Marks the copy as used up, so its number, which the system may hand out again, is not
        // closed a second time.
        m_savedStderr = -1;
    }
}

// Usually runs inside the key loop of onStdinReady, so it destroys nothing: it ends curses, asks
// the event loop to finish and returns to that loop, which stops on m_quitting before reading
// another key.
void TuiWindow::quit()
{
    // No key after the quit is handled and nothing is painted once the screen is given back.
    m_quitting = true;
    redrawTimer->stop();
    if (stdinNotifier)
        stdinNotifier->setEnabled(false);
    endCurses();
    QCoreApplication::quit();
}

void TuiWindow::onStdinReady()
{
    int keys = 0;
    // All waiting keys are taken in one go. Curses may already have moved bytes into its own
    // buffer, and a key left there would not make the descriptor readable again.
    while (!m_quitting) {
        const int key = wgetch(stdscr);
        if (key == ERR)
            break;
        ++keys;
        handleKey(key);
    }
    // A closed pipe or a hung-up terminal stays readable for ever without giving a key.
    if (!m_quitting && keys == 0 && inputHasEnded()) {
        quit();
        return;
    }
    // Set for every wake-up, so key handlers such as moveSelection need not mark the screen
    // themselves.
    dirty = true;
}

// Asked only after a wake-up that gave no key. Readable with zero bytes pending is how end of file
// shows itself; if bytes are pending, they are still to be read and the input goes on.
bool TuiWindow::inputHasEnded() const
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 only looks and never waits. Nothing ready, or a failed poll, does not count
    // as the end.
    if (::poll(&input, 1, 0) <= 0)
        return false;
    if (input.revents & (POLLERR | POLLNVAL))
        return true;
    int pendingBytes = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &pendingBytes) != 0)
        return true;
    return pendingBytes == 0;
}

void TuiWindow::followTerminalSize()
{
    // Curses learns of a new size only at its next key read; the tick asks the terminal.
    winsize size = {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return;
    if (size.ws_row == LINES && size.ws_col == COLS)
        return;
    // Updates LINES, COLS and stdscr, from which all painting is measured.
    resizeterm(size.ws_row, size.ws_col);
    dirty = true;
}

// ---------------------------------------------------------------------------------------
// Painting

int TuiWindow::listRows() const
{
    // The eight rows are the title, the column header, the rule, four panel rows and the status
    // bar. With 24 lines the list has 16 rows, 2 to 17, the rule is row 18, the panel 19 to 22 and
    // the status bar 23. A very low terminal still gets one list row.
    return std::max(LINES - 8, 1);
}

void TuiWindow::redraw()
{
    if (m_quitting || !m_cursesActive)
        return;
    // Comes before the dirty test because a changed size is itself a reason to paint.
    followTerminalSize();
    if (!dirty)
        return;
    dirty = false;
    // Expiry is judged at painting time, and a message whose expiry is exactly now is already
    // gone.
    if (!statusMessage.isEmpty() && m_messageClock() >= statusExpiry)
        statusMessage.clear();
    // The draw functions fill curses' buffer only; nothing shows until refresh. clear also makes
    // that refresh repaint the terminal completely, which wipes out foreign output.
    clear();
    drawTitleBar();
    drawColumnHeader();
    drawSpotRows();
    drawDetailPanel();
    drawStatusBar();
    refresh();
}

// The blanks take the attributes in force, so callers switch their colour on first; that is what
// carries a bar's background across the full width.
void TuiWindow::blankRow(int row)
{
    for (int column = 0; column < COLS; ++column) {
        move(row, column);
        waddch(stdscr, ' ');
    }
}

void TuiWindow::drawTitleBar()
{
    const attr_t attributes = A_BOLD | pair(kPairBar);
    attrOn(attributes);
    blankRow(0);
    QString left = QStringLiteral("Varnel " VARNEL_VERSION);
    if (!myCallsign.isEmpty())
        left += QStringLiteral(" — ") + TuiText::terminalSafe(myCallsign);
    put(0, 1, left.toUtf8());
    // The switches take 55 characters, so on 80 columns they start in column 24, or in 11 with the
    // 13 of the fetching mark. Painted second, they cover a left text that reaches that far.
    const QString right = TuiText::titleRightText(switches, pendingFetches >= 1);
    const int n = int(right.size());
    if (COLS - n > 1)
        put(0, COLS - n - 1, right.toUtf8());
    attrOff(attributes);
}

void TuiWindow::drawColumnHeader()
{
    attrOn(pair(kPairBar));
    blankRow(1);
    // The search line stays after Enter as long as there is a search text, so a filtered list can
    // be told from a full one. The underscore shows that keys still go into the text.
    if (searchMode || !searchText.isEmpty()) {
        QString text = QStringLiteral("Search: ") + TuiText::terminalSafe(searchText);
        if (searchMode)
            text += QLatin1Char('_');
        put(1, 1, TuiText::cutToChars(text, COLS - 2).toUtf8());
    } else {
        put(1, 1, TuiText::columnHeaderLine());
    }
    attrOff(pair(kPairBar));
}

void TuiWindow::drawSpotRows()
{
    // Read once, so that all rows of one painting are aged against the same moment.
    const QDateTime now = model->currentUtc();
    const int rows = listRows();
    for (int i = 0; i < rows; ++i) {
        const int row = 2 + i;
        move(row, 0);
        wclrtoeol(stdscr);
        const int index = scrollTop + i;
        if (index >= visibleList.size())
            continue;
        // visibleList holds positions in the model, not spots, so it is valid only as long as the
        // model's rows keep their places.
        const StationSpot &spot = model->spotRef(visibleList.at(index));
        const bool selected = index == selectedIndex;
        const attr_t attributes = selected ? A_BOLD | pair(kPairSelected) : pair(rowPair(spot));
        attrOn(attributes);
        // Fills the row in the selection colour first, as the text alone would leave the highlight
        // ending at its last character.
        if (selected)
            blankRow(row);
        put(row, 0, TuiText::spotRowLine(spot, selected, now));
        attrOff(attributes);
    }
}

void TuiWindow::drawRule(int row)
{
    attrOn(pair(kPairDim));
    move(row, 0);
    for (int column = 0; column < COLS; ++column)
        waddch(stdscr, ACS_HLINE);
    attrOff(pair(kPairDim));
}

void TuiWindow::drawDetailPanel()
{
    const int l = listRows();
    if (l + 2 >= LINES)
        return;
    drawRule(l + 2);
    // From 9 lines up the key help in row l + 6 lies just above the status bar. At 8 lines both
    // fall on row 7, where the status bar, painted later, wins; below that only the rule is drawn.
    if (l + 6 >= LINES)
        return;
    if (visibleList.isEmpty()) {
        attrOn(pair(kPairDim));
        put(l + 3, 1, QStringLiteral("(no spots — waiting for data)").toUtf8());
        attrOff(pair(kPairDim));
        return;
    }
    const StationSpot spot = selectedSpot();
    const QDateTime now = model->currentUtc();

    // Cleaned before it is measured: its length k sets where the names begin, and removed
    // characters would leave a gap.
    const QString callsign = TuiText::terminalSafe(spot.callsign);
    attrOn(A_BOLD | pair(kPairSota));
    printClipped(l + 3, 0, COLS, callsign);
    attrOff(A_BOLD | pair(kPairSota));
    QString names = QStringLiteral(" — ") + spot.reference;
    if (!spot.referenceName.isEmpty())
        names += QStringLiteral(" — ") + spot.referenceName;
    const int k = int(callsign.size());
    attrOn(pair(kPairDefault));
    printClipped(l + 3, k, COLS - k, names);
    attrOff(pair(kPairDefault));

    // The model's kHz are shown as MHz here: 7032 becomes "7.032 MHz". Mode and the other outside
    // texts are cleaned in printClipped.
    const QString tuning = QString::number(spot.freqKhz / 1000.0, 'f', 3) + QStringLiteral(" MHz  ")
        + spot.mode + QStringLiteral("  ") + TuiText::bandName(spot.freqKhz)
        + QStringLiteral("  ") + TuiText::panelAgeText(spot.spotTime, now);
    attrOn(A_BOLD | pair(kPairHeard));
    printClipped(l + 4, 0, COLS, tuning);
    attrOff(A_BOLD | pair(kPairHeard));

    QString about;
    if (!spot.spotter.isEmpty())
        about += QStringLiteral("Spotter: ") + spot.spotter + QStringLiteral("  ");
    if (!spot.comments.isEmpty())
        about += QChar(0x201C) + spot.comments + QChar(0x201D);
    attrOn(pair(kPairDefault));
    printClipped(l + 5, 0, COLS, about);
    attrOff(pair(kPairDefault));

    attrOn(pair(kPairDim));
    put(l + 6, 0,
        QByteArrayLiteral(
            "[T]une  [H]eard  [C]ontacted  [Q]RT  [L]og  [/]search  [r]efresh  [Q]uit"));
    attrOff(pair(kPairDim));
}

void TuiWindow::drawStatusBar()
{
    if (LINES < 1)
        return;
    const int row = LINES - 1;
    attrOn(pair(kPairStatusBar));
    blankRow(row);

    const QString left = statusMessage.isEmpty() ? QStringLiteral("Radio: not connected")
                                                 : TuiText::terminalSafe(statusMessage);
    // Uses the counts kept beside visibleList instead of walking the list at each painting; the
    // two must be updated together.
    const QString centre = TuiText::statusCentreText(visibleList.size(), visiblePerSource);
    const QString right = lastFetch.isValid()
        ? QStringLiteral("Last: ") + lastFetch.toString(QStringLiteral("HH:mm:ss"))
        : QStringLiteral("Awaiting first fetch…");
    for (const TuiText::StatusLinePart &part : TuiText::statusLineParts(COLS, left, centre, right))
        put(row, part.column, part.text.toUtf8());
    attrOff(pair(kPairStatusBar));
}

// Replaces the text on the line at once, even a note that is still running, so a caller that
// should give way has to ask noteShowing first.
void TuiWindow::showStatusMessage(const QString &text, int milliseconds)
{
    statusMessage = text;
    statusExpiry = m_messageClock() + milliseconds;
    dirty = true;
}

void TuiWindow::showNote(const QString &text)
{
    showStatusMessage(text, kNoteMs);
    // Takes over the very same expiry, so the note and its text on the line end at the same
    // moment.
    noteExpiry = statusExpiry;
}

bool TuiWindow::noteShowing() const
{
    return m_messageClock() < noteExpiry;
}

void TuiWindow::printClipped(int row, int column, int width, const QString &text)
{
    if (width <= 0)
        return;
    // Cleaned first, then cut, so that removed characters do not count against the width.
    put(row, column, TuiText::cutToChars(TuiText::terminalSafe(text), width).toUtf8());
}

// ---------------------------------------------------------------------------------------
// Keys

void TuiWindow::handleKey(int key)
{
    // Search mode comes first, so letters that are commands elsewhere, Q included, go into the
    // search text.
    if (searchMode) {
        handleSearchKey(key);
        return;
    }
    // Escape followed by x quits. Any other key after Escape is swallowed and only cancels the
    // wait, so a mistyped pair triggers no command.
    if (escPending) {
        escPending = false;
        if (key == 'x' || key == 'X')
            quit();
        return;
    }
    switch (key) {
    case kKeyEscape:
        escPending = true;
        break;
    case '/':
        searchMode = true;
        dirty = true;
        break;
    case 'Q':
        quit();
        break;
    case 'h':
        markSelected(SpotStatus::Heard);
        break;
    case 'l':
        if (!visibleList.isEmpty()) {
            // Read before marking, so the log path named below belongs to the marked spot even if
            // marking changes the selection.
            const int source = selectedSpot().source;
            const bool notedBefore = noteShowing();
            QString logError;
            const bool logged = markSelected(SpotStatus::Contacted, &logError);
            // The marks' save may have raised its note just now, and that note is said once a
            // run: the log's outcome follows it on the line instead of replacing it.
            const QString marksNote = !notedBefore && noteShowing() ? statusMessage : QString();
            // The day is the model's UTC day, not the local one.
            const QString file =
                ContactLog::displayPath(source, model->currentUtc().date());
            const QString outcome = logged
                ? QStringLiteral("Contact logged to ") + file
                : DataFiles::failureNote(
                    QStringLiteral("Could not write contact log %1").arg(file), logError);
            // A success alone stands for 3 seconds; a failure, or an outcome joined to the marks'
            // note, stands as a note for 10.
            if (!marksNote.isEmpty())
                showNote(marksNote + QStringLiteral(" — ") + outcome);
            else if (logged)
                showStatusMessage(outcome, 3000);
            else
                showNote(outcome);
        }
        break;
    // Case matters: the small q resets the mark just as u does, while the capital Q above ends the
    // program.
    case 'q':
    case 'u':
        markSelected(SpotStatus::NotHeard);
        break;
    case 'j':
    case KEY_DOWN:
        moveSelection(1);
        break;
    case 'k':
    case KEY_UP:
        moveSelection(-1);
        break;
    case 'r':
        refetch();
        break;
    case 't':
        tuneSelected();
        break;
    case KEY_RESIZE:
        // Leaving and refreshing makes curses set the terminal up again; the cleared screen is
        // filled at the next tick.
        endwin();
        refresh();
        clear();
        dirty = true;
        break;
    default:
        break;
    }
}

void TuiWindow::handleSearchKey(int key)
{
    switch (key) {
    case kKeyEscape:
        searchMode = false;
        searchText.clear();
        // With the text gone the full list has to come back; Enter below keeps text and list as
        // they are.
        rebuildVisibleList();
        dirty = true;
        return;
    case '\n':
    case '\r':
        searchMode = false;
        dirty = true;
        return;
    // Terminals differ in what Backspace sends, so all three codes are taken.
    case 127:
    case 8:
    case KEY_BACKSPACE:
        if (!searchText.isEmpty())
            searchText.chop(1);
        rebuildVisibleList();
        dirty = true;
        return;
    default:
        // Printable ASCII only. KEY_ codes lie above this range, so arrow keys are ignored, and
        // removing one unit on Backspace always removes one whole character.
        if (key >= 32 && key <= 126) {
            searchText.append(QLatin1Char(char(key)));
            rebuildVisibleList();
            dirty = true;
        }
        return;
    }
}

// Only the sign of step counts; the selection moves by one and stops at both ends.
void TuiWindow::moveSelection(int step)
{
    if (visibleList.isEmpty())
        return;
    if (step > 0) {
        selectedIndex = std::min(selectedIndex + 1, int(visibleList.size()) - 1);
        // Scrolls just far enough to keep the selection on the last row: with 16 rows and
        // scrollTop 0, moving to index 16 sets scrollTop to 1.
        if (selectedIndex >= scrollTop + listRows())
            scrollTop = selectedIndex - listRows() + 1;
    } else {
        selectedIndex = std::max(selectedIndex - 1, 0);
        if (scrollTop > selectedIndex)
            scrollTop = selectedIndex;
    }
}

void TuiWindow::refetch()
{
    // The POTA and SOTA feeds are asked whatever their switches say; what they bring stays
    // out of the list while the switch is off.
    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        // The loop covers the programme feeds only; the DX cluster keeps its connection and is not
        // asked again.
        const bool always = feed.source == SpotSource::POTA || feed.source == SpotSource::SOTA;
        if (always || TuiText::isSourceOn(switches, feed.source))
            programmeFetcher(feed.source)->fetch();
    }
}

void TuiWindow::tuneSelected()
{
    if (!visibleList.isEmpty())
        showStatusMessage(QStringLiteral("Radio not connected — configure via GUI Radio Setup"),
                          5000);
}
