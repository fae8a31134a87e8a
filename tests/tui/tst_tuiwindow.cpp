// The terminal front end as a user meets it: the real program (and, where programme spots
// or a set clock are needed, the same window with spots handed to its feeds and its clock
// read from a file) run in tmux with its own home folder, fed by a fake DX cluster on
// loopback, its screen read back as text and colours. Every network request goes to a
// recording proxy on loopback that turns it away.
#include "support/FakeCluster.h"
#include "support/TmuxSession.h"
#include "support/VarnelProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The settings and the scripted cluster login both take the callsign from here. If the two
// differed, the fake cluster's Expect step would not be met and waitForLogin would time out.
const QString kCallsign = QStringLiteral("N0CALL");
// One box-drawing character, which the tests repeat to the terminal's width to get the full rule
// row.
const QString kRule = QString(1, QChar(0x2500));
// Compared whole on the last row but one. On a terminal narrower than the text the tests cut it to
// the width, as resizeWithoutAKey does at 60 columns.
const QString kLegend =
    QStringLiteral("[T]une  [H]eard  [C]ontacted  [Q]RT  [L]og  [/]search  [r]efresh  [Q]uit");

QString harnessPath()
{
    // VARNEL_BINARY_DIR has to be set for the test process. When it is not, the path starts at
    // "/tests" and initTestCase stops the run with that path in its message.
    return qEnvironmentVariable("VARNEL_BINARY_DIR") + QStringLiteral("/tests/tui/tui_harness");
}

QString dateText(const QDateTime &utc)
{
    return utc.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// The zone every run is started in: five and a half hours ahead of UTC.
constexpr int kLocalOffsetSecs = 5 * 3600 + 1800;

// A time for the window's clock that DX lines can be timed against: the cluster client
// dates a line's "HHMMZ" by the system clock, so it must be near that, and half a minute
// into its minute, so that a line's age in whole minutes is exact. Ten minutes back, so that
// a reading of the system clock where the window's is meant shows.
QDateTime clockNearNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-600);
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), 30), Qt::UTC);
}

// A time far from the system clock, for runs without DX lines; a UTC date whose local date
// in the runs' zone is the next day.
const QDateTime kFarClock(QDate(2030, 1, 2), QTime(23, 59, 50), Qt::UTC);

// Remembers the first line of every request ("CONNECT host:443 …") and leaves it unanswered,
// so that no fetch error lands in the status bar while a test reads it; while refusing, it
// answers 403 instead.
class RecordingProxy : public QObject
{
public:
    // The proxy lives in the test's own thread, so it takes and answers requests only while the
    // test runs the event loop, as QTest::qWaitFor does.
    RecordingProxy()
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // url() reads the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes connections until none is pending, so several that arrived together are all
            // served.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is also the context object, so this handler goes away with the
                // socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They are gathered per socket until the blank
                    // line that ends the HTTP header is there.
                    QByteArray &buffer = m_buffers[socket];
                    buffer += socket->readAll();
                    if (!buffer.contains("\r\n\r\n"))
                        return;
                    // For an https fetch this line reads like "CONNECT api.pota.app:443 HTTP/1.1",
                    // which is all a test can learn about the request, and count() searches it for
                    // the host.
                    m_requests.append(buffer.left(buffer.indexOf("\r\n")));
                    // This must follow the append above, because the removal ends the life of what
                    // buffer refers to. It also lets a second request on the same socket start
                    // from nothing.
                    m_buffers.remove(socket);
                    // Without refusal the connection simply stays open, so to the program the
                    // fetch is still running.
                    if (!m_refusing)
                        return;
                    // The empty body and the close header make the answer complete, so the fetch
                    // ends at once with an error and not by a timeout.
                    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    // Closes after the bytes just written have gone out, whereas abort() would
                    // throw them away.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The flag is read when a request is complete, so a change acts on later requests. Those
    // already left unanswered stay that way, which is why tests set it before start().
    void setRefusing(bool refusing) { m_refusing = refusing; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Counts request lines that contain the host anywhere. A fetch repeated by the program counts
    // again, so a test can tell a first poll (1) from a refresh (2).
    int count(const QByteArray &host) const
    {
        return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                                 [&host](const QByteArray &line) { return line.contains(host); }));
    }
    int total() const { return int(m_requests.size()); }

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
    bool m_refusing = false;
};

// Builds the "sources" object with all seven switches written out, so that no feed is left to the
// program's own default. sourcesOnly({"dx"}) gives six times false and "dx" true.
QJsonObject sourcesOnly(std::initializer_list<const char *> on)
{
    QJsonObject sources;
    for (const char *name : {"sota", "pota", "wwff", "wwbota", "bota", "gma", "dx"})
        sources.insert(QLatin1String(name), false);
    // Runs after the loop that sets false, since the later insert replaces the earlier value. A
    // misspelt name would add an unknown key and leave the real switch off.
    for (const char *name : on)
        sources.insert(QLatin1String(name), true);
    return sources;
}

// Settings for a run fed by the fake cluster alone. The port is known only once the cluster
// listens, so the TuiRun has to exist before this is called.
QJsonObject clusterSettings(quint16 port, const QJsonObject &sources = sourcesOnly({"dx"}))
{
    return QJsonObject{
        {QStringLiteral("callsign"), kCallsign},
        {QStringLiteral("sources"), sources},
        {QStringLiteral("dxClusters"),
         QJsonArray{QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("port"), int(port)}}}},
    };
}

// A "DX de" line timed minutesAgo before the UTC minute of `base`.
QByteArray dxLine(const QString &callsign, double khz, const QString &comment = "CW 599",
                  int minutesAgo = 0, const QDateTime &base = QDateTime::currentDateTimeUtc())
{
    const QString time = base.addSecs(-60 * minutesAgo).toString(QStringLiteral("HHmm"));
    return QStringLiteral("DX de W3LPL:     %1  %2 %3 %4Z\r\n")
        .arg(QString::number(khz, 'f', 1), callsign.leftJustified(12), comment.leftJustified(30),
             time)
        .toUtf8();
}

// The time is given as an age in seconds, so a batch file does not go stale while it is being
// prepared. A negative age stands for a spot in the future, and a test that wants a spot without a
// time removes the key again.
QJsonObject spotJson(const QString &callsign, const QString &reference, double khz,
                     int ageSecs, const QString &mode = QStringLiteral("SSB"))
{
    return QJsonObject{{QStringLiteral("callsign"), callsign},
                       {QStringLiteral("reference"), reference},
                       {QStringLiteral("referenceName"), QStringLiteral("Name of ") + reference},
                       {QStringLiteral("freqKhz"), khz},
                       {QStringLiteral("mode"), mode},
                       {QStringLiteral("ageSecs"), ageSecs},
                       {QStringLiteral("spotter"), QStringLiteral("SP0T")},
                       {QStringLiteral("comments"), QStringLiteral("tnx")}};
}

// The row as the screen shows it: blanks, then each text written at its column, later texts
// over earlier ones; trailing blanks dropped, as the capture drops them.
QString overlaid(int columns, const QList<QPair<int, QString>> &texts)
{
    QString row(columns, QLatin1Char(' '));
    // Later texts win, as on the real screen. At 80 columns the 55 characters of the source
    // switches start at column 24 and cover the end of the 26-character title, which starts at
    // column 1, so its callsign shows as "N0C".
    for (const auto &[column, text] : texts) {
        // Text past the right edge is dropped. The left edge is not checked, so a column must be 0
        // or more.
        for (int i = 0; i < text.size() && column + i < columns; ++i)
            row[column + i] = text.at(i);
    }
    while (row.endsWith(QLatin1Char(' ')))
        row.chop(1);
    return row;
}

QString printfRow(char marker, const char *source, const char *callsign, const char *reference,
                  double khz, const char *mode, const char *age, const char *status)
{
    // The widths fix the columns that the helpers below read: marker at 0, source at 1, callsign
    // at 6, reference at 19, frequency at 34, mode at 45, age at 53 and status at 60. With three
    // decimals 14025 kHz fills its nine places exactly as "14025.000".
    QString row = QString::asprintf("%c%-4s %-12s %-14s %9.3f  %-6s  %-5s  %-9s", marker, source,
                                    callsign, reference, khz, mode, age, status);
    // The captured rows come without trailing blanks, so the padding of an empty status has to go
    // before the two can be compared.
    while (row.endsWith(QLatin1Char(' ')))
        row.chop(1);
    return row;
}

// A list row with its age field blanked, for rows whose age may pass a minute while a test
// runs (fixed columns for the sources of four letters or fewer).
QString withoutAge(const QString &row)
{
    // The age field of printfRow's layout, five characters wide, starts here. A change to one of
    // the widths before it has to be repeated here.
    constexpr int kAgeColumn = 53;
    // Padded first so that the whole field exists. A row ending in "0m" without a status has 55
    // characters and needs 58.
    QString masked = row.leftJustified(kAgeColumn + 5);
    masked.replace(kAgeColumn, 5, QString(5, QLatin1Char(' ')));
    while (masked.endsWith(QLatin1Char(' ')))
        masked.chop(1);
    return masked;
}

// The callsigns of the list rows on screen, top to bottom.
QStringList listedCallsigns(const QStringList &screen, int listRows = 16)
{
    QStringList callsigns;
    // Rows 0 and 1 are the title and the column header. The default of 16 list rows belongs to 24
    // lines, and blank rows give empty strings, so positions in the result stay list positions.
    for (const QString &row : screen.mid(2, listRows))
        callsigns.append(row.mid(6, 12).trimmed());
    return callsigns;
}

// Gives the topmost match or -1, and looks at the start of the row only.
int rowStartingWith(const QStringList &screen, const QString &prefix)
{
    for (int i = 0; i < screen.size(); ++i) {
        if (screen.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

// Like rowStartingWith, but the text may stand anywhere, so a callsign can also be found in the
// detail panel below the list when the list does not have it.
int rowContaining(const QStringList &screen, const QString &text)
{
    for (int i = 0; i < screen.size(); ++i) {
        if (screen.at(i).contains(text))
            return i;
    }
    return -1;
}

// The callsign of the row marked '>' and its screen row.
QPair<int, QString> selectedRow(const QStringList &screen)
{
    const int row = rowStartingWith(screen, QStringLiteral(">"));
    // With an empty list nothing is marked. The result {-1, ""} equals no expected selection, so a
    // wait on it just goes on.
    if (row < 0)
        return {-1, QString()};
    // Reads the list's 12-character callsign column, so a longer callsign comes back cut.
    return {row, screen.at(row).mid(6, 12).trimmed()};
}

// The status line's three parts, when they stand apart with a blank or more between them.
struct StatusParts {
    bool apart = false;
    QString left;
    QString centre;
    QString right;
};

StatusParts statusParts(const QString &line)
{
    static const QRegularExpression parts(QStringLiteral(
        "^ (\\S.*?\\S|\\S) +(\\d+ spots  S:\\d+ P:\\d+ W:\\d+ WB:\\d+ B:\\d+ DX:\\d+ G:\\d+) +"
        "(Last: \\d\\d:\\d\\d:\\d\\d|Awaiting first fetch…)$"));
    const QRegularExpressionMatch match = parts.match(line);
    if (!match.hasMatch())
        return StatusParts();
    return StatusParts{true, match.captured(1), match.captured(2), match.captured(3)};
}

// The whole text, or its start cut with "…".
bool isWholeOrCut(const QString &shown, const QString &whole)
{
    return shown == whole
        || (shown.endsWith(QChar(0x2026)) && shown.size() > 1
            && whole.startsWith(shown.chopped(1)));
}

// The counts of the status line: the total, then per source SOTA, POTA, WWFF, WWBOTA, BOTA,
// DX, GMA; empty when the line shows none.
QList<int> statusCounts(const QString &line)
{
    static const QRegularExpression counts(QStringLiteral(
        "(\\d+) spots  S:(\\d+) P:(\\d+) W:(\\d+) WB:(\\d+) B:(\\d+) DX:(\\d+) G:(\\d+)"));
    const QRegularExpressionMatch match = counts.match(line);
    QList<int> numbers;
    for (int i = 1; match.hasMatch() && i <= 8; ++i)
        numbers.append(match.captured(i).toInt());
    return numbers;
}

// Home folder, proxy, cluster and tmux of one run of the front end.
class TuiRun
{
public:
    // Prepares what each start needs: the data folder, which writeFile does not create, and a
    // listening cluster, whose port goes into the settings.
    TuiRun()
    {
        QDir().mkpath(dataDir());
        cluster.listen();
        // One login per start of the program.
        const FakeCluster::Session login{
            {FakeCluster::Step::Expect, kCallsign.toUtf8() + "\r\n"},
            {FakeCluster::Step::Send, "Hello " + kCallsign.toUtf8() + ", this is TEST\r\n"},
            {FakeCluster::Step::Expect, "SET/DX\r\n"},
        };
        // Three scripted logins allow three starts on the same home folder. waitForLogin counts
        // the connections from 0.
        cluster.setSessions({login, login, login});
    }

    // The data folder inside the temporary home that start() hands to the program, so the marks
    // and logs of the person running the tests stay out of it.
    QString dataDir() const { return home.path() + QStringLiteral("/.varnel"); }
    QString dataPath(const QString &name) const { return dataDir() + QLatin1Char('/') + name; }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dataPath(name));
        // QVERIFY leaves only this helper. The test is then marked as failed, but the calling
        // function goes on to its next line.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeSettings(const QJsonObject &settings) const
    {
        // Has to come before start() for the settings to be there when the program reads them.
        writeFile(QStringLiteral("settings.json"), QJsonDocument(settings).toJson());
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(dataPath(name));
        // A missing file reads as empty, so a test sees a failed comparison instead of a separate
        // error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonArray contactStatus() const
    {
        // A missing or damaged file gives an empty array, which the tests' size checks report.
        return QJsonDocument::fromJson(readFile(QStringLiteral("contact-status.json"))).array();
    }

    // Sets the window's clock, before the start or while it runs; the harness runs then.
    void setClock(const QDateTime &utc)
    {
        m_clockPath = home.path() + QStringLiteral("/clock.txt");
        // Replaced in one step, so that the window never reads half a time.
        QSaveFile file(m_clockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(utc.toString(Qt::ISODate).toUtf8());
        QVERIFY(file.commit());
    }

    // Sets the steady clock, in milliseconds, that times the status line's messages; the
    // harness runs then. A message's end shows at the next repaint, which a key brings.
    void setMessageClock(qint64 ms)
    {
        m_messageClockPath = home.path() + QStringLiteral("/message-clock.txt");
        QSaveFile file(m_messageClockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(ms));
        QVERIFY(file.commit());
    }

    // Also decides which program start() runs, so it has to come before it. The path is kept, and
    // a second start of the same run gets the same batches.
    void setBatches(const QJsonObject &batches)
    {
        m_batchesPath = home.path() + QStringLiteral("/batches.json");
        QFile file(m_batchesPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(batches).toJson());
    }

    bool start(int columns = 80, int lines = 24, const QString &stdinPath = QString())
    {
        tmux = std::make_unique<TmuxSession>();
        TmuxSession::Launch launch;
        const bool harness = !m_batchesPath.isEmpty() || !m_clockPath.isEmpty()
            || !m_messageClockPath.isEmpty();
        launch.program = harness ? harnessPath() : varnelProgramPath();
        if (!harness)
            launch.arguments = QStringList{QStringLiteral("--text")};
        launch.home = home.path();
        launch.stdinPath = stdinPath;
        launch.extraEnvironment.insert(QStringLiteral("https_proxy"), proxy.url());
        launch.extraEnvironment.insert(QStringLiteral("http_proxy"), proxy.url());
        launch.extraEnvironment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
        launch.extraEnvironment.insert(QStringLiteral("TZ"), QStringLiteral("XST-5:30"));
        if (!m_batchesPath.isEmpty())
            launch.extraEnvironment.insert(QStringLiteral("VARNEL_TEST_BATCHES"), m_batchesPath);
        if (!m_clockPath.isEmpty())
            launch.extraEnvironment.insert(QStringLiteral("VARNEL_TEST_CLOCK"), m_clockPath);
        if (!m_messageClockPath.isEmpty()) {
            launch.extraEnvironment.insert(QStringLiteral("VARNEL_TEST_MESSAGE_CLOCK"),
                                           m_messageClockPath);
        }
        return tmux->start(launch, columns, lines);
    }

    // Waits until the status bar counts that many visible spots.
    bool waitForSpots(int count)
    {
        // Matches part of the text, so a wait for 0 would also be met by "40 spots". The tests
        // wait for a single digit only while the list holds fewer than ten. A count that is
        // already on screen returns at once.
        return tmux->waitForText(QString::number(count) + QStringLiteral(" spots  "));
    }
    // The login is over once the cluster has seen SET/DX, the last step of the script. Tests call
    // this before send(), so that a connection is there to carry the lines.
    bool waitForLogin(int connection = 0)
    {
        return QTest::qWaitFor([this, connection] { return cluster.sessionDone(connection); },
                               15000);
    }
    void send(const QList<QByteArray> &lines)
    {
        QByteArray bytes;
        for (const QByteArray &line : lines)
            bytes += line;
        // The lines go out in one call, so a test's spots reach the program as one burst and not
        // one by one.
        cluster.send(bytes);
    }
    // After a quit: the program ended on its own with status 0, gave the terminal back
    // (normal screen, cursor shown, cursor keys in normal mode) and wrote nothing to stderr.
    void verifyCleanExit()
    {
        // The exit has to be awaited first: the exit status exists only then, and the terminal is
        // given back in the program's last steps. On failure the message is the last screen seen.
        QVERIFY2(tmux->waitForExit(), qPrintable(tmux->lastScreenText()));
        QCOMPARE(tmux->exitCode(), 0);
        QCOMPARE(tmux->paneFormat(QStringLiteral("#{alternate_on}")), QStringLiteral("0"));
        QCOMPARE(tmux->paneFormat(QStringLiteral("#{cursor_flag}")), QStringLiteral("1"));
        QCOMPARE(tmux->paneFormat(QStringLiteral("#{keypad_cursor_flag}")), QStringLiteral("0"));
        QCOMPARE(tmux->standardError(), QByteArray());
    }

    // Declared first and therefore destroyed last: the tmux session, the cluster and the proxy are
    // gone before the folder with the program's files is removed.
    QTemporaryDir home;
    RecordingProxy proxy;
    FakeCluster cluster;
    std::unique_ptr<TmuxSession> tmux;

private:
    QString m_batchesPath;
    QString m_clockPath;
    QString m_messageClockPath;
};

} // namespace

class TestTuiWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutWithSpots_data();
    void layoutWithSpots();
    void layoutWithoutSpots();
    void colourPairs();
    void quitKeys_data();
    void quitKeys();
    void keysOnAnEmptyList();
    void markKeys();
    void contactLogRecord();
    void blockedFilesAreSaid_data();
    void blockedFilesAreSaid();
    void marksNoteStandsWhenTheFirstMarkIsALog_data();
    void marksNoteStandsWhenTheFirstMarkIsALog();
    void statusLineKeepsItsPartsApart();
    void statusCountsAddUpAfterRebuilds();
    void messagesStandTheirTime_data();
    void messagesStandTheirTime();
    void tuneKeyOnlyTellsTheRadioIsMissing();
    void refreshKeyFetchesPotaAndSotaAlways();
    void withoutSettingsEveryFeedPolls();
    void searchNarrowsAndEscapeClears();
    void scrollingAndClamps();
    void selectionFollowsItsSpot();
    void selectionWhenItsRowIsHidden_data();
    void selectionWhenItsRowIsHidden();
    void marksByStationWithinOneKilohertzPersist();
    void storedMarksFollowTheAgeRule();
    void marksAtTheThreeHourEdge();
    void visibleListRules_data();
    void visibleListRules();
    void ageLimitEdge_data();
    void ageLimitEdge();
    void outsideTextIsDrawnSafely();
    void clusterFromSettings_data();
    void clusterFromSettings();
    void resizeWithoutAKey();
    void endOfInputEndsTheProgram();
    void burstOfDxLinesCostsAFewRepaints();
};

void TestTuiWindow::initTestCase()
{
    // A failure here keeps the other tests from running, so a missing program or tmux is reported
    // once instead of as a timeout in each of them.
    QVERIFY2(QFileInfo(varnelProgramPath()).isExecutable(), qPrintable(varnelProgramPath()));
    QVERIFY2(QFileInfo(harnessPath()).isExecutable(), qPrintable(harnessPath()));
    QVERIFY2(QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("-V")}) == 0,
             "tmux is needed");
}

// At 80 columns the title's two halves overlap, at 132 they do not, and 40 lines show that the
// lower rows are counted from the bottom.
void TestTuiWindow::layoutWithSpots_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lines");
    QTest::newRow("80x24") << 80 << 24;
    QTest::newRow("132x40") << 132 << 40;
}

void TestTuiWindow::layoutWithSpots()
{
    QFETCH(int, columns);
    QFETCH(int, lines);

    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    // The clock stands, so the ages are compared as shown.
    const QDateTime now = clockNearNow();
    run.setClock(now);
    QVERIFY(run.start(columns, lines));
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0, "CW 599 up 2", 0, now),
              dxLine("DL1AAA", 7030.5, "TEST", 1, now), dxLine("G4XYZ", 5357.0, "FT8", 2, now)});
    QVERIFY2(run.waitForSpots(3), qPrintable(run.tmux->lastScreenText()));
    const QStringList screen = run.tmux->screen();
    QCOMPARE(screen.size(), lines);
    const int listRows = lines - 8;

    const QString right = QStringLiteral(
        " SOTA:-- POTA:-- WWFF:-- WWBOTA:-- BOTA:-- GMA:-- DX:ON");
    QCOMPARE(screen.at(0), overlaid(columns, {{1, QStringLiteral("Varnel 0.2.3-BETA — N0CALL")},
                                              {columns - int(right.size()) - 1, right}}));
    QCOMPARE(screen.at(1), QStringLiteral(
        " SRC  CALLSIGN     REFERENCE      FREQ(kHz)  MODE    AGE    STATUS"));

    // Newest first.
    QCOMPARE(screen.at(2), printfRow('>', "DX", "K1ABC", "", 14025.0, "CW", "0m", ""));
    QCOMPARE(screen.at(3), printfRow(' ', "DX", "DL1AAA", "", 7030.5, "", "1m", ""));
    QCOMPARE(screen.at(4), printfRow(' ', "DX", "G4XYZ", "", 5357.0, "FT8", "2m", ""));
    for (int row = 5; row < 2 + listRows; ++row)
        QCOMPARE(screen.at(row), QString());

    QCOMPARE(screen.at(lines - 6), kRule.repeated(columns));
    QVERIFY2(screen.at(lines - 5).startsWith(QStringLiteral("K1ABC —  — ")),
             qPrintable(screen.at(lines - 5)));
    QVERIFY(screen.at(lines - 5).size() > QStringLiteral("K1ABC —  — ").size());
    QCOMPARE(screen.at(lines - 4), QStringLiteral("14.025 MHz  CW  20m  0m ago"));
    QCOMPARE(screen.at(lines - 3), QStringLiteral("Spotter: W3LPL  \u201CCW 599 up 2\u201D"));
    QCOMPARE(screen.at(lines - 2), kLegend);

    // The message of the cluster's connection attempt may still be up.
    const QString status = screen.at(lines - 1);
    const QString left = status.mid(1).startsWith(QStringLiteral("Fetching"))
        ? QStringLiteral("Fetching spots…").left(columns / 3)
        : QStringLiteral("Radio: not connected").left(columns / 3);
    const QString centre = QStringLiteral("3 spots  S:0 P:0 W:0 WB:0 B:0 DX:3 G:0");
    // Local time of the batch, not UTC.
    const QString rightPart = QStringLiteral("Last: ")
        + now.toOffsetFromUtc(kLocalOffsetSecs).toString(QStringLiteral("HH:mm:ss"));
    // The centre moves right when the left text would touch it.
    const int centreColumn =
        std::max((columns - int(centre.size())) / 2, 1 + int(left.size()) + 1);
    QCOMPARE(status, overlaid(columns, {{1, left},
                                        {centreColumn, centre},
                                        {columns - int(rightPart.size()) - 1, rightPart}}));

    // Moving down shows the next spot in the panel, with the band outside the terminal's table.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j"), QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForText(QStringLiteral("5.357 MHz  FT8  ??  2m ago")));
}

void TestTuiWindow::layoutWithoutSpots()
{
    TuiRun run;
    // No source is on and there is no callsign, so the title has no dash and no callsign behind
    // it.
    run.writeSettings(QJsonObject{{QStringLiteral("sources"), sourcesOnly({})}});
    QVERIFY(run.start(120, 24));
    QVERIFY(run.waitForSpots(0));
    const QStringList screen = run.tmux->screen();
    const QString title = QStringLiteral(" SOTA:-- POTA:-- WWFF:-- WWBOTA:-- BOTA:-- GMA:-- DX:--");
    QCOMPARE(screen.at(0), overlaid(120, {{1, QStringLiteral("Varnel 0.2.3-BETA")},
                                          {120 - int(title.size()) - 1, title}}));
    for (int row = 2; row < 18; ++row)
        QCOMPARE(screen.at(row), QString());
    QCOMPARE(screen.at(18), kRule.repeated(120));
    QCOMPARE(screen.at(19), QStringLiteral(" (no spots — waiting for data)"));
    // Rows 20 and 21 are the rest of the detail panel and row 22 is the legend's place. With
    // nothing to select, the legend is not drawn either.
    for (int row = 20; row < 23; ++row)
        QCOMPARE(screen.at(row), QString());
    const QString centre = QStringLiteral("0 spots  S:0 P:0 W:0 WB:0 B:0 DX:0 G:0");
    const QString right = QStringLiteral("Awaiting first fetch…");
    QCOMPARE(screen.at(23), overlaid(120, {{1, QStringLiteral("Radio: not connected")},
                                           {(120 - int(centre.size())) / 2, centre},
                                           {120 - int(right.size()) - 1, right}}));
}

// Works with the harness, because the cluster alone can deliver only DX spots. Here eight spots
// come from batches and the ninth from the cluster.
void TestTuiWindow::colourPairs()
{
    TuiRun run;
    run.writeSettings(QJsonObject{{QStringLiteral("sources"), sourcesOnly({"sota", "pota", "wwff",
                                                                         "wwbota", "bota", "gma",
                                                                         "dx"})},
                                  {QStringLiteral("dxClusters"), QJsonArray{QJsonObject{
                                      {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                      {QStringLiteral("port"), int(run.cluster.port())}}}},
                                  {QStringLiteral("callsign"), kCallsign}});
    // One spot per source, newest first in this order; the last one has no known source.
    QJsonObject unknown = spotJson("UNK1", "X-1", 14001, 70);
    // Put into the gma batch below but with its own source number, to see how a row of no known
    // source is drawn.
    unknown.insert(QStringLiteral("source"), 7);
    run.setBatches(QJsonObject{
        {QStringLiteral("sota"), QJsonArray{spotJson("SOTA1", "W1/HA-001", 14010, 10),
                                            spotJson("HEARD1", "W1/HA-002", 14011, 15)}},
        {QStringLiteral("pota"), QJsonArray{spotJson("POTA1", "US-0001", 14020, 20)}},
        {QStringLiteral("wwff"), QJsonArray{spotJson("WWFF1", "KFF-0001", 14030, 30)}},
        {QStringLiteral("wwbota"), QJsonArray{spotJson("WWBOTA1", "B/G-0001", 14040, 40)}},
        {QStringLiteral("bota"), QJsonArray{spotJson("BOTA1", "BOTA-1", 14050, 50)}},
        {QStringLiteral("gma"), QJsonArray{spotJson("GMA1", "DL/AL-001", 14060, 60), unknown}},
    });
    QVERIFY(run.start(100, 30));
    QVERIFY(run.waitForLogin());
    // At two minutes this is older than the batch spots, the oldest of which has 70 seconds, so it
    // comes last in the list.
    run.send({dxLine("DX1ABC", 14070, "CW", 2)});
    QVERIFY2(run.waitForSpots(9), qPrintable(run.tmux->lastScreenText()));
    // The selection followed POTA1 as the later batches arrived above it. Go to the top, mark
    // HEARD1 and move the selection down to POTA1.
    for (int i = 0; i < 10; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("k")}));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j"), QStringLiteral("h"), QStringLiteral("j")}));
    // The legend writes "[H]eard" and the callsign is in capitals, so this word comes up only in
    // the status column.
    QVERIFY(run.tmux->waitForText(QStringLiteral("Heard")));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).second == QLatin1String("POTA1");
    }), qPrintable(run.tmux->lastScreenText()));

    const QStringList screen = run.tmux->screen();
    const QList<ScreenRow> cells = run.tmux->cells();
    // A cell outside the capture comes back as a default ScreenCell, so a short row is compared
    // like any other and nothing is read past its end.
    const auto at = [&cells](int row, int column) {
        return row < cells.size() && column < cells.at(row).size() ? cells.at(row).at(column)
                                                                   : ScreenCell();
    };
    // A mismatch leaves only this lambda, and the checks after it still run.
    const auto verifyCell = [&](int row, int column, int foreground, int background, bool bold,
                                const char *what) {
        const ScreenCell cell = at(row, column);
        QVERIFY2(cell.foreground == foreground && cell.background == background
                     && cell.bold == bold,
                 qPrintable(QStringLiteral("%1: fg %2 bg %3 bold %4 at %5,%6")
                                .arg(QLatin1String(what))
                                .arg(cell.foreground)
                                .arg(cell.background)
                                .arg(cell.bold)
                                .arg(row)
                                .arg(column)));
    };

    verifyCell(0, 3, 3, 4, true, "title bar");
    verifyCell(1, 3, 3, 4, false, "column header");
    const struct {
        const char *callsign;
        int foreground;
    } rows[] = {{"SOTA1", 2},   {"HEARD1", 3},  {"WWFF1", 5}, {"WWBOTA1", 1},
                {"BOTA1", 7},   {"GMA1", 4},    {"UNK1", 7},  {"DX1ABC", 3}};
    for (const auto &expected : rows) {
        // The blanks around the callsign keep BOTA1 from being found inside WWBOTA1.
        const int row = rowContaining(screen, QLatin1Char(' ') + QLatin1String(expected.callsign)
                                                  + QLatin1Char(' '));
        QVERIFY2(row >= 2 && row < 22, expected.callsign);
        verifyCell(row, 8, expected.foreground, -1, false, expected.callsign);
    }
    const int selected = selectedRow(screen).first;
    verifyCell(selected, 8, 0, 7, true, "selected row");
    // Column 99 is the last of 100, so the highlight has to fill the row beyond its text.
    verifyCell(selected, 99, 0, 7, true, "selected row's blanked end");
    verifyCell(24, 0, 8, -1, false, "rule");
    verifyCell(25, 0, 2, -1, true, "detail callsign");
    // The callsign POTA1 takes columns 0 to 4, so column 7 lies in the part behind it, which is
    // not bold.
    verifyCell(25, 7, 7, -1, false, "detail reference");
    verifyCell(26, 0, 3, -1, true, "detail frequency");
    verifyCell(27, 0, 7, -1, false, "detail spotter");
    verifyCell(28, 0, 8, -1, false, "legend");
    verifyCell(29, 1, 3, 4, false, "status bar");
}

void TestTuiWindow::quitKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Q") << QStringList{QStringLiteral("Q")};
    QTest::newRow("ESC x") << QStringList{QStringLiteral("Escape"), QStringLiteral("x")};
    QTest::newRow("ESC X") << QStringList{QStringLiteral("Escape"), QStringLiteral("X")};
    // Keys after the quit are not handled: the 'l' would write a log.
    QTest::newRow("Q then more keys") << QStringList{QStringLiteral("Ql")};
    // The interrupt the terminal sends on Ctrl+C ends the run in order too.
    QTest::newRow("Ctrl+C") << QStringList{QStringLiteral("C-c")};
}

void TestTuiWindow::quitKeys()
{
    QFETCH(QStringList, keys);
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    QVERIFY(run.start());
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0)});
    QVERIFY(run.waitForSpots(1));
    // One call per key, so Escape and the key after it are sent apart.
    for (const QString &key : keys)
        QVERIFY(run.tmux->sendKeys({key}));
    run.verifyCleanExit();
    // The 'l' after 'Q' would have marked the spot as contacted and so created this file.
    QVERIFY(!QFileInfo::exists(run.dataPath(QStringLiteral("contact-status.json"))));
}

void TestTuiWindow::keysOnAnEmptyList()
{
    TuiRun run;
    run.writeSettings(QJsonObject{{QStringLiteral("sources"), sourcesOnly({})}});
    QVERIFY(run.start());
    QVERIFY(run.waitForSpots(0));
    // The reference for the comparison below, taken once the empty screen has been drawn.
    const QStringList before = run.tmux->screen();
    // Unbound keys, the selection keys, and ESC followed by a key that is not x.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j"), QStringLiteral("k"), QStringLiteral("Down"),
                                QStringLiteral("Up"), QStringLiteral("h"), QStringLiteral("l"),
                                QStringLiteral("q"), QStringLiteral("u"), QStringLiteral("t"),
                                QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("H"),
                                QStringLiteral("Escape"), QStringLiteral("j"),
                                QStringLiteral("Escape"), QStringLiteral("Q")}));
    // Then a key that shows it all arrived: the search line.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("/")}));
    QVERIFY(run.tmux->waitForText(QStringLiteral("Search: _")));
    const QStringList after = run.tmux->screen();
    // Starts at row 2, since row 1 now holds the search line in place of the column header.
    QCOMPARE(after.mid(2), before.mid(2));
    // With no spot selected, the mark and log keys must not create a file.
    QCOMPARE(QDir(run.dataDir()).entryList(QDir::Files), QStringList{"settings.json"});
    // In search mode Escape just ends the search, so the 'Q' after it quits. Outside search mode
    // the same two keys did nothing above, because there Escape waits for a following x.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Escape"), QStringLiteral("Q")}));
    run.verifyCleanExit();
}

void TestTuiWindow::markKeys()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    QVERIFY(run.start());
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0, "CW", 0), dxLine("K2BBB", 14030.0, "CW", 1),
              dxLine("K3CCC", 14035.0, "CW", 2), dxLine("K4DDD", 14040.0, "CW", 3)});
    QVERIFY(run.waitForSpots(4));

    // 'h' keeps the station, now Heard and drawn in the Heard colour once not selected.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("h"), QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(2).contains(QLatin1String("K1ABC")) && screen.at(2).endsWith("Heard");
    }));
    QVERIFY(run.waitForSpots(4));
    // Read without a further wait, so the program has to save a mark no later than it draws it.
    QJsonArray stored = run.contactStatus();
    QCOMPARE(stored.size(), 1);
    // The key is callsign, reference and whole kilohertz, joined by '|'. A DX spot has no
    // reference, which leaves the middle part empty.
    QCOMPARE(stored.at(0)[QStringLiteral("key")].toString(), QStringLiteral("K1ABC||14025"));
    // The stored numbers are 1 for Heard, 2 for Contacted and 3 for Not Heard, as the keys h, l
    // and q or u show in these tests.
    QCOMPARE(stored.at(0)[QStringLiteral("status")].toInt(), 1);
    const QDateTime markedAt = QDateTime::fromString(
        stored.at(0)[QStringLiteral("timestamp")].toString(), Qt::ISODate);
    QVERIFY(qAbs(markedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QVERIFY(stored.at(0)[QStringLiteral("timestamp")].toString().endsWith(QLatin1Char('Z')));

    // 'q' and 'u' mark Not Heard and the station leaves the list; the selection stays in place.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("q")}));
    QVERIFY(run.waitForSpots(3));
    QVERIFY(!run.tmux->screen().join('\n').contains(QStringLiteral("K2BBB")));
    // K2BBB was on row 3. When it leaves, K3CCC moves up to that row and is selected, so the 'u'
    // below marks K3CCC without another move.
    QCOMPARE(selectedRow(run.tmux->screen()).second, QStringLiteral("K3CCC"));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("u")}));
    QVERIFY(run.waitForSpots(2));
    stored = run.contactStatus();
    QCOMPARE(stored.size(), 3);
    for (const QJsonValue &entry : stored) {
        const QString key = entry[QStringLiteral("key")].toString();
        QCOMPARE(entry[QStringLiteral("status")].toInt(), key.startsWith("K1ABC") ? 1 : 3);
    }
    // The store is the data folder's indented JSON.
    QVERIFY(run.readFile(QStringLiteral("contact-status.json")).contains("\n    {\n        \"key\""));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Q")}));
    run.verifyCleanExit();

    // A second start reads the marks back: K1ABC shows Heard, the others stay hidden.
    QVERIFY(run.start());
    // Connection 0 was the first start's login, so the second start is waited for as number 1.
    QVERIFY(run.waitForLogin(1));
    run.send({dxLine("K1ABC", 14025.0, "CW", 0), dxLine("K2BBB", 14030.0, "CW", 1),
              dxLine("K3CCC", 14035.0, "CW", 2), dxLine("K4DDD", 14040.0, "CW", 3)});
    QVERIFY2(run.waitForSpots(2), qPrintable(run.tmux->lastScreenText()));
    const QStringList screen = run.tmux->screen();
    // The clock may have passed a minute since the lines were made, so the age is left out. The
    // status column still has to match.
    QCOMPARE(withoutAge(screen.at(2)),
             withoutAge(printfRow('>', "DX", "K1ABC", "", 14025.0, "CW", "0m", "Heard")));
    QCOMPARE(withoutAge(screen.at(3)),
             withoutAge(printfRow(' ', "DX", "K4DDD", "", 14040.0, "CW", "3m", "")));
}

void TestTuiWindow::contactLogRecord()
{
    TuiRun run;
    run.writeSettings(QJsonObject{{QStringLiteral("callsign"), kCallsign}});
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.5, 60)}},
        {QStringLiteral("sota"), QJsonArray{spotJson("W7XYZ", "W7A/MN-001", 7032, 90, "CW")}}});
    // The file and the record take the window's UTC day and time, not the local ones.
    run.setClock(kFarClock);
    // Wide enough for the whole message in the left third of the status bar.
    QVERIFY(run.start(200, 24));
    QVERIFY(run.waitForSpots(2));
    QCOMPARE(selectedRow(run.tmux->screen()).second, QStringLiteral("K1ABC"));

    QVERIFY(run.tmux->sendKeys({QStringLiteral("l")}));
    const QString date = dateText(kFarClock);
    QVERIFY(run.tmux->waitForText(QStringLiteral(" Contact logged to ~/.varnel/contacts-pota-")
                                  + date + QStringLiteral(".jsonl")));
    // Contacted: the station leaves the list.
    QVERIFY(run.waitForSpots(1));

    const QByteArray log = run.readFile(QStringLiteral("contacts-pota-") + date + ".jsonl");
    const QRegularExpression record(QStringLiteral(
        "^\\{\"callsign\":\"K1ABC\",\"frequencyKHz\":14250\\.5,\"mode\":\"SSB\","
        "\"myCallsign\":\"N0CALL\",\"reference\":\"US-0001\",\"source\":\"POTA\","
        "\"timestamp\":\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)\"\\}\\n$"));
    const QRegularExpressionMatch match = record.match(QString::fromUtf8(log));
    QVERIFY2(match.hasMatch(), log.constData());
    QCOMPARE(match.captured(1), kFarClock.toString(Qt::ISODate));

    const QJsonArray stored = run.contactStatus();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0)[QStringLiteral("key")].toString(), QStringLiteral("K1ABC|US-0001|14250"));
    QCOMPARE(stored.at(0)[QStringLiteral("status")].toInt(), 2);

    // A second contact, of another programme, goes to that programme's file.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("l")}));
    QVERIFY(run.waitForSpots(0));
    QVERIFY(run.tmux->waitForText(QStringLiteral("contacts-sota-") + date));
    QCOMPARE(run.readFile(QStringLiteral("contacts-sota-") + date + ".jsonl").count('\n'), 1);
    QCOMPARE(run.readFile(QStringLiteral("contacts-pota-") + date + ".jsonl").count('\n'), 1);
}

void TestTuiWindow::blockedFilesAreSaid_data()
{
    QTest::addColumn<bool>("dataFolderIsAFile");
    QTest::addColumn<QString>("marksReason");
    QTest::addColumn<QString>("logReason");
    // Folders with something in them where the marks file and the day's log belong refuse
    // even root.
    QTest::newRow("files are folders") << false << "Is a directory"
                                       << "Is a directory";
    // A plain file where the data folder belongs is left alone; the folder cannot be made.
    QTest::newRow("data folder is a file") << true << "Not a directory" << "Not a directory";
}

// The marks are made all the same, each failure is said with the system's reason, and the
// fetches that follow leave the note standing.
void TestTuiWindow::blockedFilesAreSaid()
{
    QFETCH(bool, dataFolderIsAFile);
    QFETCH(QString, marksReason);
    QFETCH(QString, logReason);

    TuiRun run;
    // The start's fetches fail at once, so none is in flight when the refresh comes.
    run.proxy.setRefusing(true);
    // The day of the log stays the same however long the test runs.
    run.setClock(kFarClock);
    const QString date = dateText(kFarClock);
    const QString log = QStringLiteral("contacts-pota-") + date + QStringLiteral(".jsonl");
    if (dataFolderIsAFile) {
        QVERIFY(QDir(run.dataDir()).removeRecursively());
        QFile file(run.dataDir());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("in the way\n");
    } else {
        for (const QString &name : {QStringLiteral("contact-status.json"), log})
            QVERIFY(QDir().mkpath(run.dataPath(name) + QStringLiteral("/inside")));
    }
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.5, 60),
                                            spotJson("K2DEF", "US-0002", 14260, 60)}}});
    // Wide enough for the whole notes in the status line's left part.
    QVERIFY(run.start(300, 24));
    QVERIFY(run.waitForSpots(2));

    QVERIFY(run.tmux->sendKeys({QStringLiteral("h")}));
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        return screen.last().startsWith(
            QStringLiteral(" Cannot write contact marks ~/.varnel/contact-status.json — ")
            + marksReason + QStringLiteral("  "));
    }), qPrintable(run.tmux->lastScreenText()));

    QVERIFY(run.tmux->sendKeys({QStringLiteral("l")}));
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        return screen.last().startsWith(QStringLiteral(" Could not write contact log ~/.varnel/")
                                        + log + QStringLiteral(" — ") + logReason
                                        + QStringLiteral("  "));
    }), qPrintable(run.tmux->lastScreenText()));
    // Marked Contacted all the same: the station leaves the list.
    QVERIFY(run.waitForSpots(1));
    QVERIFY(!run.tmux->screen().join(QLatin1Char('\n')).contains(QStringLiteral("Contact logged")));

    // A refresh's fetches start (the proxy holds them unanswered); their message does not
    // replace the note.
    run.proxy.setRefusing(false);
    const int potaBefore = run.proxy.count("api.pota.app");
    QVERIFY(run.tmux->sendKeys({QStringLiteral("r")}));
    QVERIFY(QTest::qWaitFor([&] { return run.proxy.count("api.pota.app") > potaBefore; }, 15000));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(0).contains(QStringLiteral("[fetching…]"))
            && screen.last().contains(QStringLiteral("Could not write contact log"));
    }), qPrintable(run.tmux->lastScreenText()));
    QVERIFY(!run.tmux->screen().last().contains(QStringLiteral("Fetching spots")));
    if (dataFolderIsAFile) {
        QVERIFY(QFileInfo(run.dataDir()).isFile());
    } else {
        QVERIFY(QFileInfo(run.dataPath(log) + QStringLiteral("/inside")).isDir());
        QVERIFY(QFileInfo(run.dataPath(QStringLiteral("contact-status.json"))).isDir());
    }
}

void TestTuiWindow::marksNoteStandsWhenTheFirstMarkIsALog_data()
{
    QTest::addColumn<bool>("logBlocked");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("log written") << false << QStringLiteral("Contact logged to");
    QTest::newRow("log blocked") << true << QStringLiteral("Could not write contact log");
}

void TestTuiWindow::marksNoteStandsWhenTheFirstMarkIsALog()
{
    QFETCH(bool, logBlocked);
    QFETCH(QString, outcome);

    TuiRun run;
    run.proxy.setRefusing(true);
    run.setClock(kFarClock);
    const QString log = QStringLiteral("contacts-pota-") + dateText(kFarClock) + QStringLiteral(".jsonl");
    QVERIFY(QDir().mkpath(run.dataPath(QStringLiteral("contact-status.json")) + QStringLiteral("/inside")));
    if (logBlocked)
        QVERIFY(QDir().mkpath(run.dataPath(log) + QStringLiteral("/inside")));
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.5, 60),
                                            spotJson("K2DEF", "US-0002", 14260, 60)}}});
    // Wide enough for the start of both texts in the status line's left part.
    QVERIFY(run.start(400, 24));
    QVERIFY(run.waitForSpots(2));

    // The first mark of the run is a log: the marks' note, said once a run, leads the line and
    // the log's outcome follows it.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("l")}));
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        return screen.last().startsWith(
                   QStringLiteral(" Cannot write contact marks ~/.varnel/contact-status.json — "
                                  "Is a directory — ")
                   + outcome);
    }), qPrintable(run.tmux->lastScreenText()));
    QCOMPARE(QFileInfo(run.dataPath(log)).isFile(), !logBlocked);
}

// At 80 columns the status line's parts stand apart, with the default text on the left and
// with the confirmation of a logged contact, which is cut, ending in "…", before the centre.
void TestTuiWindow::statusLineKeepsItsPartsApart()
{
    TuiRun run;
    run.writeSettings(QJsonObject{{QStringLiteral("sources"), sourcesOnly({"pota"})}});
    run.setClock(kFarClock);
    run.setMessageClock(1000000);
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.5, 60),
                                            spotJson("K2DEF", "US-0002", 14260, 90)}}});
    QVERIFY(run.start(80, 24));
    QVERIFY(run.waitForSpots(2));
    // The start's fetch is under way (the proxy holds it); its message has stood its time
    // once the clock moves, and a key repaints.
    QVERIFY(QTest::qWaitFor([&run] { return run.proxy.count("api.pota.app") == 1; }, 15000));
    run.setMessageClock(2000000);
    QVERIFY(run.tmux->sendKeys({QStringLiteral("c")}));

    const QString last = QStringLiteral("Last: ")
        + kFarClock.toOffsetFromUtc(kLocalOffsetSecs).toString(QStringLiteral("HH:mm:ss"));
    const QString radio = QStringLiteral("Radio: not connected");
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        return statusParts(screen.at(23)).left == radio;
    }), qPrintable(run.tmux->lastScreenText()));
    StatusParts parts = statusParts(run.tmux->screen().at(23));
    QVERIFY2(parts.apart, qPrintable(run.tmux->screen().at(23)));
    QCOMPARE(parts.centre, QStringLiteral("2 spots  S:0 P:2 W:0 WB:0 B:0 DX:0 G:0"));
    QCOMPARE(parts.right, last);
    // The right part stands one column from the edge; the centre moved right of the left text.
    QCOMPARE(run.tmux->screen().at(23),
             QStringLiteral(" Radio: not connected 2 spots  S:0 P:2 W:0 WB:0 B:0 DX:0 G:0     ")
                 + last);

    QVERIFY(run.tmux->sendKeys({QStringLiteral("l")}));
    QVERIFY(run.waitForSpots(1));
    const QString logged = QStringLiteral("Contact logged to ~/.varnel/contacts-pota-")
        + dateText(kFarClock) + QStringLiteral(".jsonl");
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        return screen.at(23).startsWith(QStringLiteral(" Contact logged"));
    }), qPrintable(run.tmux->lastScreenText()));
    const QString line = run.tmux->screen().at(23);
    parts = statusParts(line);
    QVERIFY2(parts.apart, qPrintable(line));
    QVERIFY2(parts.left.endsWith(QChar(0x2026)) && isWholeOrCut(parts.left, logged),
             qPrintable(line));
    QCOMPARE(parts.centre, QStringLiteral("1 spots  S:0 P:1 W:0 WB:0 B:0 DX:0 G:0"));
    QCOMPARE(parts.right, last);
    QCOMPARE(line,
             QStringLiteral(" Contact logged to ~/.va… 1 spots  S:0 P:1 W:0 WB:0 B:0 DX:0 G:0 ")
                 + last);
}

// The status line's counts per source add up to the spots shown, and match the rows on the
// screen, after every kind of rebuild: a batch per source, a search, a mark.
void TestTuiWindow::statusCountsAddUpAfterRebuilds()
{
    TuiRun run;
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1POT", "US-0001", 14250, 10),
                                            spotJson("K2POT", "US-0002", 14260, 20),
                                            spotJson("K3POT", "US-0003", 14270, 30)}},
        {QStringLiteral("sota"), QJsonArray{spotJson("K1SOT", "W1/HA-001", 14280, 15),
                                            spotJson("K2SOT", "W1/HA-002", 14290, 25)}},
        {QStringLiteral("wwff"), QJsonArray{spotJson("K1WWF", "KFF-0001", 14300, 35)}},
        {QStringLiteral("gma"), QJsonArray{spotJson("K1GMA", "DL/AL-001", 14310, 40)}}});
    QVERIFY(run.start(100, 24));

    const auto verifyCounts = [&run](int shown) {
        QVERIFY2(run.waitForSpots(shown), qPrintable(run.tmux->lastScreenText()));
        const QStringList screen = run.tmux->screen();
        const QList<int> counts = statusCounts(screen.at(23));
        QVERIFY2(counts.size() == 8, qPrintable(screen.at(23)));
        QCOMPARE(counts.at(0), shown);
        QMap<QString, int> perSource;
        for (const QString &row : screen.mid(2, 16)) {
            if (!row.isEmpty())
                ++perSource[row.mid(1).section(QLatin1Char(' '), 0, 0)];
        }
        const QStringList names{"SOTA", "POTA", "WWFF", "WWBOTA", "BOTA", "DX", "GMA"};
        int sum = 0;
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(counts.at(i + 1) == perSource.value(names.at(i)),
                     qPrintable(names.at(i) + QStringLiteral(": ") + screen.at(23)));
            sum += counts.at(i + 1);
        }
        QCOMPARE(sum, shown);
    };

    // Each step is one rebuild or more: a batch per source, search edits, marks.
    const QList<QPair<QStringList, int>> steps{
        {{}, 7},
        {{"/", "k", "1"}, 4},
        {{"BSpace"}, 7},
        {{"2"}, 2},
        {{"Escape"}, 7},
        {{"h"}, 7},
        {{"q"}, 6},
        {{"j", "u"}, 5},
    };
    for (const auto &[keys, shown] : steps) {
        for (const QString &key : keys)
            QVERIFY(run.tmux->sendKeys({key}));
        verifyCounts(shown);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTuiWindow::messagesStandTheirTime_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("fetchesRefused");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("standsMs");

    // The stored-data notes.
    QTest::newRow("marks not written") << "contact-status.json" << "h" << true
                                       << "Cannot write contact marks" << 10000;
    QTest::newRow("log not written") << "log" << "l" << true << "Could not write contact log"
                                     << 10000;
    // The other messages.
    QTest::newRow("contact logged") << "" << "l" << true << "Contact logged to" << 3000;
    QTest::newRow("no radio") << "" << "t" << true << "Radio not connected —" << 5000;
    QTest::newRow("fetching") << "" << "r" << false << "Fetching spots…" << 3000;
    QTest::newRow("fetch error") << "" << "r" << true << "Fetch error: " << 8000;
}

// A message stands until its time on the steady clock has passed, and leaves at the first
// repaint after that.
void TestTuiWindow::messagesStandTheirTime()
{
    QFETCH(QString, blocked);
    QFETCH(QString, key);
    QFETCH(bool, fetchesRefused);
    QFETCH(QString, text);
    QFETCH(int, standsMs);

    TuiRun run;
    // The start's fetches fail at once, so that no answer comes in while the clock is read.
    run.proxy.setRefusing(true);
    run.setClock(kFarClock);
    constexpr qint64 kStartMs = 1000000;
    constexpr qint64 kShownMs = 2000000;
    run.setMessageClock(kStartMs);
    if (blocked == QLatin1String("log")) {
        blocked = QStringLiteral("contacts-pota-") + dateText(kFarClock) + QStringLiteral(".jsonl");
    }
    if (!blocked.isEmpty())
        QVERIFY(QDir().mkpath(run.dataPath(blocked) + QStringLiteral("/inside")));
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.5, 60),
                                            spotJson("K2DEF", "US-0002", 14260, 70),
                                            spotJson("K3GHI", "US-0003", 14270, 80)}}});
    QVERIFY(run.start(200, 24));
    QVERIFY(run.waitForSpots(3));
    // Every fetch of the start has been answered.
    QVERIFY(QTest::qWaitFor([&run] { return run.proxy.count("www.cqgma.org") == 1; }, 15000));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return !screen.at(0).contains(QStringLiteral("[fetching…]"));
    }));
    run.proxy.setRefusing(fetchesRefused);

    run.setMessageClock(kShownMs);
    QVERIFY(run.tmux->sendKeys({key}));
    // A move repaints after the key was handled. After a refresh, a title without the fetching
    // marker in that repaint says that every fetch has been answered, so no later message
    // takes the line while the clock moves.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    const QString shown = QLatin1Char(' ') + text;
    QVERIFY2(run.tmux->waitForScreen([&](const QStringList &screen) {
        const bool fetching = screen.at(0).contains(QStringLiteral("[fetching…]"));
        return selectedRow(screen).first == 3 && screen.at(23).startsWith(shown)
            && (key != QLatin1String("r") || fetching != fetchesRefused);
    }), qPrintable(run.tmux->lastScreenText()));

    // A millisecond before its end: still there at the next repaint, which a move brings.
    run.setMessageClock(kShownMs + standsMs - 1);
    QVERIFY(run.tmux->sendKeys({QStringLiteral("k")}));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).first == 2;
    }), qPrintable(run.tmux->lastScreenText()));
    QVERIFY2(run.tmux->screen().at(23).startsWith(shown), qPrintable(run.tmux->screen().at(23)));

    // At its end it goes.
    run.setMessageClock(kShownMs + standsMs);
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).first == 3;
    }), qPrintable(run.tmux->lastScreenText()));
    QVERIFY2(run.tmux->screen().at(23).startsWith(QStringLiteral(" Radio: not connected ")),
             qPrintable(run.tmux->screen().at(23)));
}

void TestTuiWindow::tuneKeyOnlyTellsTheRadioIsMissing()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    // The message needs 51 characters, and a third of 160 columns gives it 53.
    QVERIFY(run.start(160, 24));
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0)});
    QVERIFY(run.waitForSpots(1));
    const int requestsBefore = run.proxy.total();
    QVERIFY(run.tmux->sendKeys({QStringLiteral("t")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(23).startsWith(
            QStringLiteral(" Radio not connected — configure via GUI Radio Setup"));
    }));
    // The key is answered from the program's own state, so no request may have been made. The file
    // check below shows that no mark or log was written either.
    QCOMPARE(run.proxy.total(), requestsBefore);
    QCOMPARE(QDir(run.dataDir()).entryList(QDir::Files), QStringList{"settings.json"});
}

void TestTuiWindow::refreshKeyFetchesPotaAndSotaAlways()
{
    TuiRun run;
    // Unanswered fetches would stay open. The test needs them to fail, both for the error message
    // and for the fetching marker to go away.
    run.proxy.setRefusing(true);
    run.writeSettings(QJsonObject{{QStringLiteral("sources"), sourcesOnly({"wwff", "gma"})}});
    QVERIFY(run.start(120, 24));
    // The two switched-on feeds fetch once at start and fail through the proxy.
    QVERIFY(QTest::qWaitFor([&run] {
        // Waits for exact counts, so the refresh below starts from a known state of one request
        // per switched-on feed.
        return run.proxy.count("spots.wwff.co") == 1 && run.proxy.count("www.cqgma.org") == 1;
    }, 15000));
    QVERIFY(run.tmux->waitForText(QStringLiteral("Fetch error: ")));

    QVERIFY(run.tmux->sendKeys({QStringLiteral("r")}));
    // POTA and SOTA are switched off in the settings and are asked all the same. WWFF and GMA
    // reach 2, one fetch from the start and one from the key.
    QVERIFY(QTest::qWaitFor([&run] {
        return run.proxy.count("api.pota.app") == 1 && run.proxy.count("api-db2.sota.org.uk") == 1
            && run.proxy.count("spots.wwff.co") == 2 && run.proxy.count("www.cqgma.org") == 2;
    }, 15000));
    // WWBOTA is off too, but the key does not override its switch.
    QCOMPARE(run.proxy.count("api.wwbota.org"), 0);
    // Every answered fetch leaves the title's marker.
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return !screen.at(0).contains(QStringLiteral("[fetching…]"));
    }));
}

void TestTuiWindow::withoutSettingsEveryFeedPolls()
{
    TuiRun run;
    run.proxy.setRefusing(true);
    // No settings file was written, so the program runs on its defaults.
    QVERIFY(run.start(132, 24));
    const QString title = QStringLiteral(" SOTA:ON POTA:ON WWFF:ON WWBOTA:ON BOTA:ON GMA:ON DX:--");
    // The leading blank is padding and is dropped for the search.
    QVERIFY(run.tmux->waitForText(title.mid(1)));
    // BOTA has no feed to ask; the DX cluster is left alone. The update check is asked once.
    const QByteArray updateHost = QUrl(QStringLiteral(VARNEL_UPDATE_HOST)).host().toUtf8();
    // Six requests are the five feeds of the loop below plus the update check.
    QVERIFY(QTest::qWaitFor([&run] { return run.proxy.total() == 6; }, 15000));
    for (const char *host : {"api.pota.app", "api-db2.sota.org.uk", "spots.wwff.co",
                             "api.wwbota.org", "www.cqgma.org"})
        QCOMPARE(run.proxy.count(host), 1);
    QCOMPARE(run.proxy.count(updateHost), 1);
    QVERIFY(run.tmux->waitForText(QStringLiteral("Fetch error: ")));
    // Running on defaults must not write them to disk.
    QVERIFY(!QDir(run.dataDir()).exists(QStringLiteral("settings.json")));
}

void TestTuiWindow::searchNarrowsAndEscapeClears()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    QVERIFY(run.start());
    QVERIFY(run.waitForLogin());
    run.send({dxLine("DL1AAA", 14025.0, "CW", 0), dxLine("G4XYZ", 14030.0, "CW", 1),
              dxLine("OH2DLB", 14035.0, "CW", 2), dxLine("K1ABC", 14040.0, "CW", 3)});
    QVERIFY(run.waitForSpots(4));
    // Kept to show at the end that leaving the search brings the same column header back.
    const QString header = run.tmux->screen().at(1);

    QVERIFY(run.tmux->sendKeys({QStringLiteral("/")}));
    QVERIFY(run.tmux->waitForScreen(
        [](const QStringList &screen) { return screen.at(1) == QLatin1String(" Search: _"); }));
    // Lower case finds upper case, in any place of the callsign.
    QVERIFY(run.tmux->typeText(QStringLiteral("dl")));
    // "dl" matches DL1AAA at the start and OH2DLB further in. The other two callsigns do not
    // contain it.
    QVERIFY(run.waitForSpots(2));
    QStringList screen = run.tmux->screen();
    QCOMPARE(screen.at(1), QStringLiteral(" Search: dl_"));
    QVERIFY(screen.at(2).contains(QStringLiteral("DL1AAA")));
    QVERIFY(screen.at(3).contains(QStringLiteral("OH2DLB")));
    // In search mode the letters are text, not commands.
    QVERIFY(run.tmux->typeText(QStringLiteral("Q")));
    // The text is now "dlQ", which matches no callsign. Taken as a command, the 'Q' would have
    // ended the program.
    QVERIFY(run.waitForSpots(0));
    QCOMPARE(run.tmux->screen().at(1), QStringLiteral(" Search: dlQ_"));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("BSpace")}));
    QVERIFY(run.waitForSpots(2));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("BSpace"), QStringLiteral("BSpace")}));
    QVERIFY(run.waitForSpots(4));
    // An empty text filters nothing out, but the trailing underscore shows that search mode is
    // still on.
    QCOMPARE(run.tmux->screen().at(1), QStringLiteral(" Search: _"));

    // Enter leaves search mode with the filter still on.
    QVERIFY(run.tmux->typeText(QStringLiteral("dl")));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Enter")}));
    QVERIFY(run.tmux->waitForScreen(
        [](const QStringList &screen) { return screen.at(1) == QLatin1String(" Search: dl"); }));
    QVERIFY(run.waitForSpots(2));
    // Normal keys work again, and a new spot is filtered too.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).second == QLatin1String("OH2DLB");
    }));
    run.send({dxLine("DL9ZZZ", 14045.0, "CW", 0), dxLine("F5AAA", 14050.0, "CW", 0)});
    // DL9ZZZ passes the filter and F5AAA does not, so two become three.
    QVERIFY(run.waitForSpots(3));
    // DL9ZZZ is newer and went in above, yet the selection stays with its spot.
    QCOMPARE(selectedRow(run.tmux->screen()).second, QStringLiteral("OH2DLB"));

    // '/' takes the text up again; ESC ends the search and empties it.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("/")}));
    QVERIFY(run.tmux->waitForScreen(
        [](const QStringList &screen) { return screen.at(1) == QLatin1String(" Search: dl_"); }));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Escape")}));
    // All six are back: the four from the start and the two sent while the filter was on, so F5AAA
    // was hidden and not thrown away.
    QVERIFY(run.waitForSpots(6));
    QCOMPARE(run.tmux->screen().at(1), header);
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Q")}));
    run.verifyCleanExit();
}

void TestTuiWindow::scrollingAndClamps()
{
    TuiRun run;
    // One minute apart, newest first; old enough to need the age limit off.
    QJsonObject settings = clusterSettings(run.cluster.port());
    // The oldest spot is 39 minutes old and the default limit is 30 minutes, so without this line
    // the list would be shorter than 40.
    settings.insert(QStringLiteral("maxAgeMins"), 0);
    run.writeSettings(settings);
    QVERIFY(run.start(80, 24));
    QVERIFY(run.waitForLogin());
    QList<QByteArray> lines;
    for (int i = 0; i < 40; ++i)
        lines.append(dxLine(QStringLiteral("K%1AA").arg(i, 2, 10, QLatin1Char('0')), 14000 + i,
                            "CW", i));
    run.send(lines);
    QVERIFY(run.waitForSpots(40));
    const QStringList first = run.tmux->screen();
    QCOMPARE(selectedRow(first).first, 2);
    const QStringList firstPage = listedCallsigns(first);

    // 'k' on the first row stays.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("k"), QStringLiteral("Up")}));
    // Fifteen steps from row 2 lead to row 17, the last of the 16 list rows. They alternate
    // between the letter and the arrow key, which have to act alike.
    for (int i = 0; i < 15; ++i)
        QVERIFY(run.tmux->sendKeys({i % 2 ? QStringLiteral("Down") : QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen(
        [](const QStringList &screen) { return selectedRow(screen).first == 17; }));
    // The selection has reached the bottom row, but the page has not moved yet.
    QCOMPARE(listedCallsigns(run.tmux->screen()), firstPage);

    // The 17th row scrolls the list by one.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen([&firstPage](const QStringList &screen) {
        // The list now starts at K01AA while the marker stays on the bottom row.
        return listedCallsigns(screen).first() == firstPage.at(1);
    }));
    QCOMPARE(selectedRow(run.tmux->screen()).first, 17);

    // Past the end: the last row stays selected at the bottom of the list.
    for (int i = 0; i < 30; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen) == QPair<int, QString>(17, QStringLiteral("K39AA"));
    }));
    const QStringList bottom = run.tmux->screen();
    // With number 39 on the last of 16 rows, the first row shows number 39 - 15 = 24.
    QVERIFY(bottom.at(2).contains(QStringLiteral("K24AA")));

    // Up moves within the page first, then scrolls; back at the top all is as at the start.
    for (int i = 0; i < 15; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("k")}));
    QVERIFY(run.tmux->waitForScreen(
        [](const QStringList &screen) { return selectedRow(screen).first == 2; }));
    QCOMPARE(listedCallsigns(run.tmux->screen()), listedCallsigns(bottom));
    // Number 24 is selected by now, so 40 steps go well past the top and test the stop there too.
    for (int i = 0; i < 40; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("Up")}));
    QVERIFY(run.tmux->waitForScreen([&firstPage](const QStringList &screen) {
        return listedCallsigns(screen) == firstPage && selectedRow(screen).first == 2;
    }));
}

void TestTuiWindow::selectionFollowsItsSpot()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    QVERIFY(run.start());
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1AAA", 14025.0, "CW", 3), dxLine("K2BBB", 14030.0, "CW", 4),
              dxLine("K3CCC", 14035.0, "CW", 5)});
    QVERIFY(run.waitForSpots(3));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).second == QLatin1String("K2BBB");
    }));
    // Newer spots arrive above it: the same spot stays selected.
    run.send({dxLine("K4DDD", 14040.0, "CW", 0), dxLine("K5EEE", 14045.0, "CW", 1)});
    QVERIFY(run.waitForSpots(5));
    // By age the list is now K4DDD, K5EEE, K1AAA, K2BBB, K3CCC. K2BBB is fourth, which is screen
    // row 5.
    QCOMPARE(selectedRow(run.tmux->screen()), (QPair<int, QString>(5, QStringLiteral("K2BBB"))));
    // When it leaves the list the selection keeps its place.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("q")}));
    QVERIFY(run.waitForSpots(4));
    QCOMPARE(selectedRow(run.tmux->screen()), (QPair<int, QString>(5, QStringLiteral("K3CCC"))));
    // ... bounded to the shorter list.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("q")}));
    QVERIFY(run.waitForSpots(3));
    // Three spots fill rows 2 to 4. Row 5 no longer exists, so the selection moves up to the last
    // row.
    QCOMPARE(selectedRow(run.tmux->screen()), (QPair<int, QString>(4, QStringLiteral("K1AAA"))));
}

void TestTuiWindow::selectionWhenItsRowIsHidden_data()
{
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<QString>("selected");

    // The list: A1XX, B1XX, C1XX (POTA), C1XX (SOTA), D1YY, E1YY, F1YY.
    // A hidden row leaves its index behind, bounded to the new list: not the next row that
    // remains, nor the top.
    QTest::newRow("search hides it and the rows above") << 3 << "/yy" << 3 << 2 << "F1YY";
    QTest::newRow("search hides it, index past the end") << 5 << "/xx" << 4 << 3 << "C1XX";
    // A mark hides every row of the station within 1 kHz, the row above it too.
    QTest::newRow("mark hides it and the row above") << 3 << "q" << 5 << 3 << "E1YY";
    // A row that stays is found again by its key, wherever it went.
    QTest::newRow("search keeps it, rows above go") << 5 << "/yy" << 3 << 1 << "E1YY";
    QTest::newRow("mark keeps it") << 3 << "h" << 7 << 3 << "C1XX";
}

void TestTuiWindow::selectionWhenItsRowIsHidden()
{
    QFETCH(int, down);
    QFETCH(QString, keys);
    QFETCH(int, shown);
    QFETCH(int, selectedIndex);
    QFETCH(QString, selected);

    TuiRun run;
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"), QJsonArray{spotJson("A1XX", "US-0001", 14210, 10),
                                            spotJson("B1XX", "US-0002", 14220, 20),
                                            spotJson("C1XX", "US-0003", 14230, 30),
                                            spotJson("D1YY", "US-0004", 14240, 40),
                                            spotJson("E1YY", "US-0005", 14250, 50),
                                            spotJson("F1YY", "US-0006", 14260, 60)}},
        {QStringLiteral("sota"), QJsonArray{spotJson("C1XX", "W1/HA-001", 14230.5, 35)}}});
    QVERIFY(run.start(100, 24));
    QVERIFY(run.waitForSpots(7));
    QCOMPARE(listedCallsigns(run.tmux->screen(), 7),
             (QStringList{"A1XX", "B1XX", "C1XX", "C1XX", "D1YY", "E1YY", "F1YY"}));
    for (int i = 0; i < 10; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("k")}));
    for (int i = 0; i < down; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("j")}));
    QVERIFY2(run.tmux->waitForScreen([down](const QStringList &screen) {
        return selectedRow(screen).first == 2 + down;
    }), qPrintable(run.tmux->lastScreenText()));

    if (keys.startsWith(QLatin1Char('/'))) {
        QVERIFY(run.tmux->sendKeys({QStringLiteral("/")}));
        QVERIFY(run.tmux->typeText(keys.mid(1)));
        QVERIFY(run.tmux->waitForScreen([&keys](const QStringList &screen) {
            return screen.at(1) == QStringLiteral(" Search: ") + keys.mid(1) + QLatin1Char('_');
        }));
    } else {
        for (const QChar c : keys)
            QVERIFY(run.tmux->sendKeys({QString(c)}));
    }
    QVERIFY2(run.waitForSpots(shown), qPrintable(run.tmux->lastScreenText()));
    QCOMPARE(selectedRow(run.tmux->screen()),
             (QPair<int, QString>(2 + selectedIndex, selected)));
}

void TestTuiWindow::marksByStationWithinOneKilohertzPersist()
{
    TuiRun run;
    run.writeSettings(QJsonObject{{QStringLiteral("callsign"), kCallsign}});
    // Only the two spots of K1ABC at 14250.0 and 14250.8 belong together, whatever the letter case
    // and reference. W7XYZ is as near but another station, and 14252.5 is 2.5 kHz away.
    const QJsonObject batches{
        {QStringLiteral("pota"), QJsonArray{spotJson("K1ABC", "US-0001", 14250.0, 60)}},
        {QStringLiteral("sota"), QJsonArray{spotJson("k1abc", "W1/HA-001", 14250.8, 120),
                                            spotJson("W7XYZ", "W7A/MN-001", 14250.2, 130)}},
        {QStringLiteral("wwff"), QJsonArray{spotJson("K1ABC", "KFF-0001", 14252.5, 180)}}};
    run.setBatches(batches);
    QVERIFY(run.start(100, 24));
    QVERIFY(run.waitForSpots(4));
    // Newer spots may have come in above the selected one, so the selection is first taken to the
    // top.
    for (int i = 0; i < 5; ++i)
        QVERIFY(run.tmux->sendKeys({QStringLiteral("k")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen) == QPair<int, QString>(2, QStringLiteral("K1ABC"));
    }));
    // One key press marks both matching spots, rows 2 and 3.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("h")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(2).endsWith(QLatin1String("Heard"))
            && screen.at(3).endsWith(QLatin1String("Heard"));
    }));
    QJsonArray stored = run.contactStatus();
    QStringList keys;
    for (const QJsonValue &entry : stored)
        keys.append(entry[QStringLiteral("key")].toString());
    keys.sort();
    // Each marked spot gets an entry of its own, with the callsign written as it was spotted.
    // 14250.8 becomes 14250, so the fraction is cut and not rounded. In the sorted list capitals
    // come before small letters.
    QCOMPARE(keys, (QStringList{"K1ABC|US-0001|14250", "k1abc|W1/HA-001|14250"}));
    QVERIFY(run.tmux->sendKeys({QStringLiteral("Q")}));
    run.verifyCleanExit();

    // A second start reads the marks and applies them to the same spots again.
    QVERIFY(run.start(100, 24));
    // All four are listed, since Heard hides nothing.
    QVERIFY(run.waitForSpots(4));
    const QStringList screen = run.tmux->screen();
    QVERIFY(screen.at(2).contains(QStringLiteral("US-0001")) && screen.at(2).endsWith("Heard"));
    QVERIFY(screen.at(3).contains(QStringLiteral("W1/HA-001")) && screen.at(3).endsWith("Heard"));
    QVERIFY(!screen.at(4).endsWith(QStringLiteral("Heard")));
    QVERIFY(!screen.at(5).endsWith(QStringLiteral("Heard")));
}

void TestTuiWindow::storedMarksFollowTheAgeRule()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The status is a QJsonValue and not an int, so that a fraction can be written as well.
    const auto entry = [](const QString &key, const QJsonValue &status, const QString &time) {
        return QJsonObject{{QStringLiteral("key"), key},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("timestamp"), time}};
    };
    // Ten minutes old, so these entries do not fail because of their age.
    const QString recent = now.addSecs(-600).toString(Qt::ISODate);
    run.writeFile(QStringLiteral("contact-status.json"),
                  QJsonDocument(QJsonArray{
                      // Four hours old: not applied, and the next save leaves it out.
                      entry("K1AAA||14025", 3, now.addSecs(-4 * 3600).toString(Qt::ISODate)),
                      entry("K2BBB||14030", 3, QStringLiteral("yesterday")),
                      entry(QString(), 3, recent),
                      // Not a whole number: no mark.
                      entry("K3CCC||14035", 2.5, recent),
                      entry("K4DDD||14040", 1, recent),
                  })
                      .toJson());
    QVERIFY(run.start());
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1AAA", 14025.0, "CW", 0), dxLine("K2BBB", 14030.0, "CW", 1),
              dxLine("K3CCC", 14035.0, "CW", 2), dxLine("K4DDD", 14040.0, "CW", 3)});
    // The first three entries with a callsign would hide a spot or mark it if they were applied.
    // Four visible spots show that no Not Heard mark took effect.
    QVERIFY(run.waitForSpots(4));
    QStringList screen = run.tmux->screen();
    QCOMPARE(withoutAge(screen.at(5)),
             withoutAge(printfRow(' ', "DX", "K4DDD", "", 14040.0, "CW", "3m", "Heard")));
    // A row ending in the "m" of its age has no status behind it.
    for (int row = 2; row < 5; ++row)
        QVERIFY(screen.at(row).endsWith(QLatin1String("m")));

    // Marking a spot makes the program save its store, which is when the outdated entries can
    // disappear from the file.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("h")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(2).contains(QLatin1String("K1AAA")) && screen.at(2).endsWith("Heard");
    }));
    QMap<QString, int> saved;
    for (const QJsonValue &value : run.contactStatus())
        saved.insert(value[QStringLiteral("key")].toString(), value[QStringLiteral("status")].toInt());
    // K1AAA has its new mark, and the entries with the unreadable time and the empty key are gone.
    // K3CCC is kept without a mark. Note that toInt() gives 0 for a fraction as well as for 0.
    QCOMPARE(saved, (QMap<QString, int>{{"K1AAA||14025", 1}, {"K3CCC||14035", 0},
                                        {"K4DDD||14040", 1}}));
}

// Marks stamped around three hours before the start: the load takes one exactly that old,
// a merge a second later no longer applies it, and the save, unlike the desktop's, writes it
// all the same.
void TestTuiWindow::marksAtTheThreeHourEdge()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    const QDateTime start = clockNearNow();
    const auto entry = [&start](const QString &key, qint64 ageSecs) {
        return QJsonObject{{QStringLiteral("key"), key},
                           {QStringLiteral("status"), 1},
                           {QStringLiteral("timestamp"),
                            start.addSecs(-ageSecs).toString(Qt::ISODate)}};
    };
    run.writeFile(QStringLiteral("contact-status.json"),
                  QJsonDocument(QJsonArray{entry("K1AAA||14025", 10800),
                                           entry("K2BBB||14030", 10801),
                                           entry("K3CCC||14035", 10799)})
                      .toJson());
    run.setClock(start);
    QVERIFY(run.start());
    // Logged in: the marks were read at the start time.
    QVERIFY(run.waitForLogin());
    const QDateTime later = start.addSecs(1);
    run.setClock(later);
    run.send({dxLine("K4DDD", 14040.0, "CW", 0, start), dxLine("K1AAA", 14025.0, "CW", 1, start),
              dxLine("K2BBB", 14030.0, "CW", 2, start), dxLine("K3CCC", 14035.0, "CW", 3, start)});
    QVERIFY2(run.waitForSpots(4), qPrintable(run.tmux->lastScreenText()));
    QStringList screen = run.tmux->screen();
    QCOMPARE(screen.at(2), printfRow('>', "DX", "K4DDD", "", 14040.0, "CW", "0m", ""));
    QCOMPARE(screen.at(3), printfRow(' ', "DX", "K1AAA", "", 14025.0, "CW", "1m", ""));
    QCOMPARE(screen.at(4), printfRow(' ', "DX", "K2BBB", "", 14030.0, "CW", "2m", ""));
    QCOMPARE(screen.at(5), printfRow(' ', "DX", "K3CCC", "", 14035.0, "CW", "3m", "Heard"));

    // A mark saves the store: what the start read, however old by now, and the new mark.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("h")}));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.at(2).contains(QLatin1String("K4DDD")) && screen.at(2).endsWith("Heard");
    }));
    QMap<QString, QString> saved;
    for (const QJsonValue &value : run.contactStatus()) {
        QCOMPARE(value[QStringLiteral("status")].toInt(), 1);
        saved.insert(value[QStringLiteral("key")].toString(),
                     value[QStringLiteral("timestamp")].toString());
    }
    QCOMPARE(saved, (QMap<QString, QString>{
                        {"K1AAA||14025", start.addSecs(-10800).toString(Qt::ISODate)},
                        {"K3CCC||14035", start.addSecs(-10799).toString(Qt::ISODate)},
                        {"K4DDD||14040", later.toString(Qt::ISODate)}}));
}

void TestTuiWindow::visibleListRules_data()
{
    QTest::addColumn<QJsonValue>("maxAgeMins");
    QTest::addColumn<QStringList>("visible");

    // The table itself drops the spot without a time.
    const QStringList always = {"NOW", "FUTURE", "UNKNOWN", "EDGE"};
    QTest::newRow("default 30 minutes") << QJsonValue() << always;
    // If the fraction were cut to 12 minutes, EDGE would be missing, so its presence shows the
    // default in use.
    QTest::newRow("12.5 counts as 30") << QJsonValue(12.5) << always;
    QTest::newRow("0 switches the limit off") << QJsonValue(0) << always + QStringList{"OLD"};
    QTest::newRow("-5 switches it off too") << QJsonValue(-5) << always + QStringList{"OLD"};
    QTest::newRow("90 minutes") << QJsonValue(90) << always + QStringList{"OLD"};
    QTest::newRow("20 minutes") << QJsonValue(20) << QStringList{"NOW", "FUTURE", "UNKNOWN"};
}

void TestTuiWindow::visibleListRules()
{
    QFETCH(QJsonValue, maxAgeMins);
    QFETCH(QStringList, visible);

    TuiRun run;
    QJsonObject settings{{QStringLiteral("sources"),
                          sourcesOnly({"sota", "pota", "wwff", "wwbota", "bota"})}};
    // A null value stands for the row that leaves the key out, so that the program's own default
    // is tested and not a written null.
    if (!maxAgeMins.isUndefined() && !maxAgeMins.isNull())
        settings.insert(QStringLiteral("maxAgeMins"), maxAgeMins);
    run.writeSettings(settings);
    QJsonObject qrt = spotJson("QRT", "US-0002", 14260, 60);
    // Mixed case, to show that a spot whose comment says QRT is hidden however it is written.
    qrt.insert(QStringLiteral("comments"), QStringLiteral("going QrT now"));
    QJsonObject noTime = spotJson("NOTIME", "US-0003", 14270, 0);
    noTime.remove(QStringLiteral("ageSecs"));
    QJsonObject unknown = spotJson("UNKNOWN", "X-1", 14280, 60);
    // Delivered through the gma batch although that switch is off. It is shown all the same,
    // because the switches act on a spot's own source, and this number belongs to none of them.
    unknown.insert(QStringLiteral("source"), 9);
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"),
         QJsonArray{spotJson("NOW", "US-0001", 14250, 30), qrt, noTime,
                    spotJson("ZERO", "US-0004", 0, 30), spotJson("FUTURE", "US-0005", 14290, -600),
                    spotJson("OLD", "US-0006", 14300, 60 * 60)}},
        {QStringLiteral("sota"), QJsonArray{spotJson("EDGE", "W1/HA-001", 14310, 25 * 60)}},
        // The GMA switch is off: its spots reach the table, not the list.
        {QStringLiteral("gma"), QJsonArray{spotJson("GMA1", "DL/AL-001", 14320, 60), unknown}},
    });
    QVERIFY(run.start(100, 30));
    QVERIFY2(run.waitForSpots(int(visible.size())), qPrintable(run.tmux->lastScreenText()));
    QStringList shown;
    // With 30 lines the list has 22 rows, starting at row 2.
    for (const QString &row : run.tmux->screen().mid(2, 22)) {
        if (!row.isEmpty())
            shown.append(row.mid(6, 12).trimmed());
    }
    // Both sides are sorted, since this test is about which spots are visible and not about their
    // order.
    shown.sort();
    visible.sort();
    QCOMPARE(shown, visible);
}

void TestTuiWindow::ageLimitEdge_data()
{
    QTest::addColumn<QJsonValue>("maxAgeMins");
    QTest::addColumn<int>("limitSecs");
    QTest::newRow("default 30 minutes") << QJsonValue() << 30 * 60;
    QTest::newRow("1 minute") << QJsonValue(1) << 60;
    QTest::newRow("150 minutes") << QJsonValue(150) << 150 * 60;
}

// A spot exactly at the limit stays, one a second older goes.
void TestTuiWindow::ageLimitEdge()
{
    QFETCH(QJsonValue, maxAgeMins);
    QFETCH(int, limitSecs);

    TuiRun run;
    QJsonObject settings{{QStringLiteral("sources"), sourcesOnly({"pota"})}};
    if (!maxAgeMins.isUndefined())
        settings.insert(QStringLiteral("maxAgeMins"), maxAgeMins);
    run.writeSettings(settings);
    run.setClock(kFarClock);
    run.setBatches(QJsonObject{
        {QStringLiteral("pota"),
         QJsonArray{spotJson("UNDER", "US-0001", 14250, limitSecs - 1),
                    spotJson("LIMIT", "US-0002", 14260, limitSecs),
                    spotJson("PAST", "US-0003", 14270, limitSecs + 1)}}});
    QVERIFY(run.start(100, 24));
    QVERIFY(run.tmux->waitForText(QStringLiteral("Last: ")));
    QStringList shown = listedCallsigns(run.tmux->screen(), 3);
    shown.removeAll(QString());
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("LIMIT"), QStringLiteral("UNDER")}));
}

void TestTuiWindow::outsideTextIsDrawnSafely()
{
    TuiRun run;
    // The escape sequence in the user's own callsign would clear the screen if it reached the
    // terminal as it is.
    run.writeSettings(QJsonObject{{QStringLiteral("callsign"), QStringLiteral("N0\u001b[2JCALL")}});
    // The reference column is 14 wide and "REF-123456789" takes 13. The emoji needs two cells and
    // would end at 15, so the cut falls before it.
    QJsonObject hostile = spotJson("ABCDEFGHIJKLMNO", QStringLiteral("REF-123456789\U0001F600X"),
                                   14250, 60);
    hostile.insert(QStringLiteral("comments"),
                   QStringLiteral("\u001b[31mred\u001b[0m \u001b]0;pwned\u0007 \u009b1m\ttab"));
    hostile.insert(QStringLiteral("referenceName"), QStringLiteral("Lac de Gen\u00e8ve\u0301 \U0001F3D5"));
    run.setBatches(QJsonObject{{QStringLiteral("pota"), QJsonArray{hostile}}});
    const QString recording = run.home.path() + QStringLiteral("/output.bin");
    QVERIFY(run.start(100, 24));
    // Recording can start only once the session runs, so the first paint may be missing from it.
    QVERIFY(run.tmux->recordOutputTo(recording));
    QVERIFY(run.waitForSpots(1));
    // One more repaint, recorded from its start.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("h")}));
    QVERIFY(run.tmux->waitForText(QStringLiteral("Heard")));
    const QStringList screen = run.tmux->screen();

    // The list cuts the callsign to 12 characters and the reference before the emoji, which
    // would not fit whole; the panel shows both in full.
    QVERIFY2(screen.at(2).startsWith(QStringLiteral(">POTA ABCDEFGHIJKL REF-123456789  ")),
             qPrintable(screen.at(2)));
    QCOMPARE(screen.at(19), QStringLiteral("ABCDEFGHIJKLMNO — REF-123456789\U0001F600X — Lac de "
                                           "Gen\u00e8ve\u0301 \U0001F3D5"));
    // The control characters are dropped and the tab becomes a blank. The harmless rest of the
    // sequences, such as "[31m", stays as plain text.
    QCOMPARE(screen.at(21), QStringLiteral("Spotter: SP0T  \u201C[31mred[0m ]0;pwned 1m tab\u201D"));
    QVERIFY(screen.at(0).startsWith(QStringLiteral(" Varnel 0.2.3-BETA — N0[2JCALL")));
    // The replacement character would show that a multi-byte character had been cut in the middle.
    QVERIFY(!screen.join('\n').contains(QChar(0xfffd)));
    QCOMPARE(run.tmux->paneFormat(QStringLiteral("#{pane_title}")).contains("pwned"), false);

    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are checked as well, because a control sequence that the terminal carried out
    // would leave no trace in the screen text.
    const QByteArray output = file.readAll();
    QVERIFY(!output.isEmpty());
    QVERIFY(!output.contains('\a'));
    QVERIFY(!output.contains("\x1b]"));
    QVERIFY(!output.contains("\x1b[31m"));
    QVERIFY(!output.contains("\x1b[2J"));
    // These two bytes are U+009B in UTF-8.
    QVERIFY(!output.contains("\xc2\x9b"));
}

void TestTuiWindow::clusterFromSettings_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("expectedCluster"); // 0 first fake, 1 second, -1 none

    QTest::newRow("first of two entries") << "two entries" << 0;
    QTest::newRow("empty list: the single entry") << "single entry" << 1;
    QTest::newRow("port beyond 16 bits keeps its low bits") << "wide port" << 0;
    QTest::newRow("dx switched off") << "dx off" << -1;
}

// A callsign that no other test logs in with.
constexpr char kUniqueLogin[] = "K0TUISET\r\n";

void TestTuiWindow::clusterFromSettings()
{
    QFETCH(QString, shape);
    QFETCH(int, expectedCluster);

    TuiRun run;
    FakeCluster second;
    QVERIFY(second.listen());
    // Takes an int, so that a port above 65535 can be written into the settings.
    const auto entry = [](int port) {
        return QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), port}};
    };
    QJsonObject settings = clusterSettings(run.cluster.port());
    // The settings hold the callsign without the line end, which trimmed() takes off. The
    // clusters' scripted login expects another callsign, so this test looks at the received bytes
    // and does not use waitForLogin.
    settings.insert(QStringLiteral("callsign"), QString::fromLatin1(kUniqueLogin).trimmed());
    if (shape == QLatin1String("two entries")) {
        settings.insert(QStringLiteral("dxClusters"),
                        QJsonArray{entry(run.cluster.port()), entry(second.port())});
    } else if (shape == QLatin1String("single entry")) {
        // The list must be present but empty, as only then the single "dxcluster" entry is used.
        settings.insert(QStringLiteral("dxClusters"), QJsonArray());
        settings.insert(QStringLiteral("dxcluster"), entry(second.port()));
    } else if (shape == QLatin1String("wide port")) {
        settings.insert(QStringLiteral("dxClusters"),
                        QJsonArray{entry(3 * 65536 + run.cluster.port())});
    } else {
        settings.insert(QStringLiteral("sources"), sourcesOnly({}));
    }
    run.writeSettings(settings);
    QVERIFY(run.start());

    // Other test programs running beside this one may reach a fake cluster's port by chance
    // (a port their own closed cluster had), so only logins with this run's callsign count.
    const auto logins = [](const FakeCluster &cluster) {
        int count = 0;
        for (int i = 0; i < cluster.connectionCount(); ++i)
            count += cluster.received(i).startsWith(kUniqueLogin) ? 1 : 0;
        return count;
    };
    if (expectedCluster < 0) {
        // The drawn status bar shows that the program is up, so the wait below measures time after
        // the start.
        QVERIFY(run.waitForSpots(0));
        // Nothing to wait for: give a connection the time it would need.
        QTest::qWait(1500);
        QCOMPARE(logins(run.cluster), 0);
        QCOMPARE(logins(second), 0);
        return;
    }
    FakeCluster &expected = expectedCluster == 0 ? run.cluster : second;
    FakeCluster &other = expectedCluster == 0 ? second : run.cluster;
    QVERIFY(QTest::qWaitFor([&] { return logins(expected) == 1; }, 15000));
    // Checked after the expected login has arrived, so the program has made its choice by then.
    QCOMPARE(logins(other), 0);
}

void TestTuiWindow::resizeWithoutAKey()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    QVERIFY(run.start(80, 24));
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0)});
    QVERIFY(run.waitForSpots(1));
    QVERIFY(run.tmux->resize(110, 34));
    // No key is sent before this wait, so the program has to notice the new size by itself. In 34
    // lines the rule is row 28, the legend row 32 and the status bar row 33.
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        return screen.size() == 34 && screen.at(28) == kRule.repeated(110)
            && screen.at(32) == kLegend && screen.at(33).contains(QStringLiteral("1 spots"));
    }), qPrintable(run.tmux->lastScreenText()));
    QVERIFY(run.tmux->resize(60, 12));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        // Twelve lines leave four list rows, 2 to 5, so the rule moves up to row 6 and the detail
        // panel starts at row 7.
        return screen.size() == 12 && screen.at(6) == kRule.repeated(60)
            && screen.at(7).startsWith(QStringLiteral("K1ABC"));
    }), qPrintable(run.tmux->lastScreenText()));
    // The next key read also reports the resize to curses; the screen stays as it is.
    QVERIFY(run.tmux->sendKeys({QStringLiteral("/")}));
    QVERIFY2(run.tmux->waitForScreen([](const QStringList &screen) {
        // The legend is cut at 60 columns. The trimming matches the capture, which has no trailing
        // blanks.
        return screen.size() == 12 && screen.at(1) == QLatin1String(" Search: _")
            && screen.at(6) == kRule.repeated(60) && screen.at(10) == kLegend.left(60).trimmed();
    }), qPrintable(run.tmux->lastScreenText()));
}

void TestTuiWindow::endOfInputEndsTheProgram()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    const QString fifo = run.home.path() + QStringLiteral("/keys");
    // The pipe has to exist before start() names it as the program's input.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened for reading and writing, so that neither end waits for the other.
    // Not inherited by tmux, whose server would otherwise hold the pipe open.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QVERIFY(run.start(80, 24, fifo));
    QVERIFY(run.waitForLogin());
    run.send({dxLine("K1ABC", 14025.0, "CW", 0), dxLine("K2BBB", 14030.0, "CW", 1)});
    QVERIFY(run.waitForSpots(2));
    // Keys still arrive through the pipe.
    QCOMPARE(::write(writer, "j", 1), ssize_t(1));
    QVERIFY(run.tmux->waitForScreen([](const QStringList &screen) {
        return selectedRow(screen).second == QLatin1String("K2BBB");
    }));
    ::close(writer);
    // With the last writer closed, the program reads an end of file. It has to take that as a quit
    // without a key, with the same orderly exit.
    run.verifyCleanExit();
}

void TestTuiWindow::burstOfDxLinesCostsAFewRepaints()
{
    TuiRun run;
    run.writeSettings(clusterSettings(run.cluster.port()));
    const QString recording = run.home.path() + QStringLiteral("/output.bin");
    QVERIFY(run.start(100, 30));
    QVERIFY(run.tmux->recordOutputTo(recording));
    QVERIFY(run.waitForLogin());
    // Waits for the first paint, so that the start is not counted among the repaints of the burst.
    QVERIFY(run.waitForSpots(0));
    const auto clears = [&recording] {
        QFile file(recording);
        // Cursor home followed by erasing to the end of the screen is counted as one full repaint.
        // A recording that cannot be opened gives -1.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\x1b[H\x1b[J")) : -1;
    };
    const int before = clears();

    QList<QByteArray> lines;
    for (int i = 0; i < 200; ++i)
        lines.append(dxLine(QStringLiteral("W%1AB").arg(i), 14000 + i * 0.5, "CW", 0));
    run.send(lines);
    QVERIFY2(run.waitForSpots(200), qPrintable(run.tmux->lastScreenText()));
    // Whatever repaints are still due come within a tick or two.
    QTest::qWait(600);
    // A difference of two counts of the same growing file, so anything drawn before the burst
    // drops out.
    const int repaints = clears() - before;
    // One repaint per line would give about 200. At least one is needed for the new spots to show,
    // and up to 8 leaves room for a burst that arrives in several pieces.
    QVERIFY2(repaints >= 1 && repaints <= 8, qPrintable(QString::number(repaints)));
}

// Provides the event loop that the proxy and the cluster need, without asking for a display.
QTEST_GUILESS_MAIN(TestTuiWindow)
#include "tst_tuiwindow.moc"
