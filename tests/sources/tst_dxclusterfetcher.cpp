/*
 * Drives DxClusterFetcher over loopback TCP connections, mostly against a FakeCluster, and checks
 * what it sends, emits and reports as the link moves from Disconnected through Connecting and
 * LoggingIn to LoggedIn. A typical test points a Client at the fake's port, connects, waits until
 * the fake has seen the connection, and only then feeds it lines. QTRY checks run the event loop
 * until a result arrives; plain QCOMPARE checks mark results that must already be there. Reconnect
 * delays are shortened to make a retry happen within a test, or lengthened to keep one out of it.
 */
#include <QTest>

#include "sources/DxClusterFetcher.h"
#include "support/FakeCluster.h"
#include "support/LoopbackPorts.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// The numeric address is also the text that the error messages quote, so tests that compare whole
// messages depend on this exact spelling.
const QString kLocalHost = QStringLiteral("127.0.0.1");

// Builds the path from an environment variable; if that is unset the result starts at "/tests",
// which is why initTestCase() checks the variable before any transcript is loaded.
QString transcriptPath(const QString &name)
{
    return qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/data/dxcluster/")
        + name;
}

// A port on 127.0.0.1 where a connection is refused at once.
quint16 refusedPort()
{
    return refusedLoopbackPort();
}

FakeCluster::Session session(std::initializer_list<FakeCluster::Step> steps)
{
    return FakeCluster::Session(steps);
}

FakeCluster::Step sendStep(const QByteArray &bytes)
{
    return {FakeCluster::Step::Send, bytes};
}

FakeCluster::Step expectStep(const QByteArray &bytes)
{
    return {FakeCluster::Step::Expect, bytes};
}

// Flattens all recorded spotsReady emissions into one list, in emission order and with duplicates
// kept. It reads the spy afresh on each call, so QTRY_COMPARE can poll it; without emissions it
// returns an empty list. How the spots were grouped into emissions is lost here, so tests that
// care also check the spy's own count.
QStringList callsignsOf(const QSignalSpy &spy)
{
    QStringList calls;
    for (const QList<QVariant> &args : spy) {
        const auto spots = args.at(0).value<QList<StationSpot>>();
        for (const StationSpot &spot : spots)
            calls << spot.callsign;
    }
    return calls;
}

// Turns the recorded connectionChanged emissions into their sequence of values, so a test can
// check order and repeats as well as the last state: {false, true, false} means down, up, down.
QList<bool> flagsOf(const QSignalSpy &spy)
{
    QList<bool> flags;
    for (const QList<QVariant> &args : spy)
        flags << args.at(0).toBool();
    return flags;
}

// One fetcher with spies on all four signals.
struct Client {
    // Must stay the first member: the spies below take its address in their initialisers, and
    // members are built in declaration order and destroyed in reverse, so the spies go before the
    // object they watch.
    DxClusterFetcher fetcher;
    QSignalSpy spots{&fetcher, &DxClusterFetcher::spotsReady};
    QSignalSpy errors{&fetcher, &DxClusterFetcher::fetchError};
    QSignalSpy started{&fetcher, &DxClusterFetcher::fetchStarted};
    QSignalSpy links{&fetcher, &DxClusterFetcher::connectionChanged};

    // Returns an empty string when nothing was reported, so a comparison made too early fails
    // cleanly instead of reading past the end of the spy.
    QString lastError() const { return errors.isEmpty() ? QString() : errors.last().at(0).toString(); }
};

} // namespace

// Every test builds its own fetcher, and its own fake where it needs one, so no state passes
// between tests. Qt Test finds tests through the private slots and pairs each with the slot of the
// same name ending in _data.
class TestDxClusterFetcher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void transcripts_data();
    void transcripts();
    void rejectedLogin();
    void loginDecision_data();
    void loginDecision();
    void loginLine_data();
    void loginLine();
    void linesAfterLogin();
    void overlongPartialLine();
    void characterSplitAcrossReads();
    void invalidByteAtReadBoundary_data();
    void invalidByteAtReadBoundary();
    void burstBeforeClose();
    void burstOverManyReads_data();
    void burstOverManyReads();
    void longMultibyteLineOverManyReads_data();
    void longMultibyteLineOverManyReads();
    void dropWhileLoggingIn();
    void dropAfterLogin();
    void refusedBackoffIsCapped();
    void refusedRetriesByTimer();
    void emptyHost();
    void connectWhileBusy();
    void userDisconnect();
    void setServer();
    void destroyWhileLoggedIn();
};

void TestDxClusterFetcher::initTestCase()
{
    // The spies store signal arguments as QVariant, which needs the list type to be known to the
    // meta-type system before the first spy on spotsReady is created.
    qRegisterMetaType<QList<StationSpot>>();
    // A failure in initTestCase() stops Qt Test from running the other tests, so a missing
    // variable shows up once here and not as a row of unreadable transcripts.
    QVERIFY(!qEnvironmentVariable("VARNEL_SOURCE_DIR").isEmpty());
}

void TestDxClusterFetcher::defaults()
{
    Client c;
    QCOMPARE(c.fetcher.serverHost(), QStringLiteral("dxc.ve7cc.net"));
    QCOMPARE(c.fetcher.serverPort(), quint16(23));
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
    QVERIFY(!c.fetcher.isConnected());
    QCOMPARE(c.fetcher.nextReconnectDelayMs(), 5000);
    QVERIFY(!c.fetcher.isReconnectPending());

    // Closing an idle client says nothing.
    c.fetcher.disconnectFromCluster();
    // An idle close must be silent, while a close during login does report false, as
    // userDisconnect() shows. The difference lies in the state at the time of the call.
    QCOMPARE(c.links.count(), 0);
    QCOMPARE(c.errors.count(), 0);
    QVERIFY(!c.fetcher.isReconnectPending());
}

void TestDxClusterFetcher::transcripts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("callsign");
    // The exact bytes the fake should have received over the whole session, in order, so an extra
    // or missing reply fails the row.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("spots");
    QTest::addColumn<QStringList>("entities");

    // The callsign goes out once on connecting and once more in answer to the prompt; SET/DX
    // follows when the login is taken as complete. The lower-case input also shows the
    // upper-casing.
    QTest::newRow("DXSpider, prompt without line feed, BEL endings")
        << "dxspider.txt" << "g4abc" << QByteArray("G4ABC\r\nG4ABC\r\nSET/DX\r\n")
        << QStringList{"JA1ABC", "4X6TT"} << QStringList{"Japan", "Israel"};
    // Here SET/DX comes before the second GUEST: the banner already counts as a successful login,
    // and the prompt that follows it is still answered. The empty callsign is what turns into
    // GUEST.
    QTest::newRow("CC Cluster, banner before the prompt")
        << "ccluster.txt" << "" << QByteArray("GUEST\r\nSET/DX\r\nGUEST\r\n")
        << QStringList{"VP8LP"} << QStringList{"Falkland Islands"};
    QTest::newRow("AR-Cluster in colour, trailing locator")
        << "arcluster.txt" << " n0call " << QByteArray("N0CALL\r\nN0CALL\r\nSET/DX\r\n")
        << QStringList{"ZS6ABC"} << QStringList{"South Africa"};
}

void TestDxClusterFetcher::transcripts()
{
    QFETCH(QString, file);
    QFETCH(QString, callsign);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, spots);
    QFETCH(QStringList, entities);

    FakeCluster fake;
    QVERIFY(fake.listen());
    QVERIFY2(fake.loadTranscript(transcriptPath(file)), qPrintable(fake.failure()));

    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(callsign);
    QList<DxClusterFetcher::ClusterState> statesAtLink;
    // Records the state at the moment of the signal, not after it, to prove that clusterState() is
    // already LoggedIn when listeners hear of the link. A state set after the emission would pass
    // the later checks but fail this one.
    connect(&c.fetcher, &DxClusterFetcher::connectionChanged, this,
            [&] { statesAtLink << c.fetcher.clusterState(); });

    c.fetcher.connectToCluster();
    // Checked without running the event loop: connectToCluster() itself must change the state and
    // emit fetchStarted before it returns.
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Connecting);
    QCOMPARE(c.started.count(), 1);

    // Waiting for either outcome lets a script mismatch end the wait at once with its own message;
    // the next line then tells failure from success.
    QTRY_VERIFY2(fake.sessionDone(0) || !fake.failure().isEmpty(), qPrintable(fake.failure()));
    QVERIFY2(fake.failure().isEmpty(), qPrintable(fake.failure()));
    // The fake being done with its script does not mean the client has read everything yet, so the
    // spots need a wait of their own.
    QTRY_COMPARE(callsignsOf(c.spots), spots);
    QCOMPARE(fake.received(0), sent);

    QCOMPARE(c.spots.count(), spots.size()); // one spot per list
    QStringList names;
    for (const QList<QVariant> &args : c.spots) {
        const StationSpot spot = args.at(0).value<QList<StationSpot>>().first();
        QCOMPARE(spot.source, int(SpotSource::DX));
        QVERIFY(spot.spotTime.isValid());
        names << spot.referenceName;
    }
    QCOMPARE(names, entities);
    QCOMPARE(flagsOf(c.links), QList<bool>{true});
    QCOMPARE(statesAtLink.first(), DxClusterFetcher::LoggedIn);
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggedIn);
    QVERIFY(c.fetcher.isConnected());
    QCOMPARE(c.errors.count(), 0);
    // 5000 ms is the starting delay, so neither the connection nor the login has moved the backoff
    // on.
    QCOMPARE(c.fetcher.nextReconnectDelayMs(), 5000);
}

void TestDxClusterFetcher::rejectedLogin()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    QVERIFY(fake.loadTranscript(transcriptPath(QStringLiteral("rejected.txt"))));

    Client c;
    // With a 10 ms base delay, a wrongly armed retry would fire well inside the 100 ms wait below
    // and show up as a second connection.
    c.fetcher.setBaseReconnectDelayMs(10);
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(QStringLiteral("badcall"));
    c.fetcher.connectToCluster();

    QTRY_COMPARE(c.errors.count(), 1);
    QCOMPARE(c.lastError(),
             QStringLiteral("127.0.0.1:%1 — login rejected: Sorry BADCALL is an invalid callsign")
                 .arg(fake.port()));
    // The state has to be Disconnected by the time the error has been seen; no separate wait is
    // allowed for it.
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
    QVERIFY(!c.fetcher.isReconnectPending());

    // Nothing after the refusal is read, and nothing reconnects.
    QTest::qWait(100);
    QCOMPARE(c.spots.count(), 0);
    // The link had not been reported as up, and a rejection does not report it as down either; the
    // error is the only signal. A connection lost during login behaves differently, see
    // dropWhileLoggingIn().
    QCOMPARE(c.links.count(), 0);
    QCOMPARE(c.errors.count(), 1);
    QCOMPARE(fake.connectionCount(), 1);
    // Two callsigns and no SET/DX: the refusal came before the login was taken as complete, so the
    // request for spots was not sent.
    QCOMPARE(fake.received(0), QByteArray("BADCALL\r\nBADCALL\r\n"));

    // Asking again is allowed.
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 2);
}

void TestDxClusterFetcher::loginDecision_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("rejected");
    // The refusal as the error message quotes it, after clean-up. It stays empty for accepted
    // lines, where it is not used.
    QTest::addColumn<QString>("shown");

    // The word "bye" alone only counts as a refusal in a line shorter than 20 characters. The next
    // two rows sit on either side of that limit: "Sorry, bye for now!" has 19 and is rejected, and
    // one more "!" makes 20 and is accepted.
    QTest::newRow("short bye") << QByteArray("Sorry, bye\r\n") << true << "Sorry, bye";
    QTest::newRow("19 characters with bye") << QByteArray("Sorry, bye for now!\r\n") << true
                                            << "Sorry, bye for now!";
    QTest::newRow("20 characters with bye") << QByteArray("Sorry, bye for now!!\r\n") << false << "";
    // "Goodbye" contains "bye", so without the length limit this friendly greeting would end the
    // session for good, as a rejection arms no retry.
    QTest::newRow("long goodbye greeting")
        << QByteArray("Goodbye to the old node, welcome to the new one\r\n") << false << "";
    // Matching ignores case, but the message keeps the server's own spelling.
    QTest::newRow("Invalid Callsign any case") << QByteArray("iNVALID cALLSIGN\r\n") << true
                                               << "iNVALID cALLSIGN";
    QTest::newRow("invalid call") << QByteArray("G4ABC: invalid call\r\n") << true
                                  << "G4ABC: invalid call";
    // Colour sequences, the BEL and outer spaces are removed before the line is judged and quoted,
    // so only "Access denied" reaches the user.
    QTest::newRow("access denied in colour") << QByteArray("\x1b[31m  Access denied \x1b[0m\a\r\n")
                                             << true << "Access denied";
    QTest::newRow("not allowed") << QByteArray("Sorry, you are not allowed on this node\r\n") << true
                                 << "Sorry, you are not allowed on this node";
    QTest::newRow("unauthorized") << QByteArray("UNAUTHORIZED\r\n") << true << "UNAUTHORIZED";
    QTest::newRow("refused") << QByteArray("Connection refused: node full\r\n") << true
                             << "Connection refused: node full";
    QTest::newRow("welcome") << QByteArray("Welcome to the cluster\n") << false << "";
    // Lines that are blank after clean-up decide nothing; the login completes on "Hi". Spaces or a
    // lone BEL count as blank too.
    QTest::newRow("blank lines then welcome") << QByteArray("\r\n  \r\n\a\r\nHi\r\n") << false << "";
}

void TestDxClusterFetcher::loginDecision()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, rejected);
    QFETCH(QString, shown);

    FakeCluster fake;
    QVERIFY(fake.listen());
    // The fake waits for the callsign before it sends the line, so the line under test reaches a
    // client that is already logging in.
    fake.setSessions({session({expectStep("G4ABC\r\n"), sendStep(line)})});

    Client c;
    c.fetcher.setBaseReconnectDelayMs(10);
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(QStringLiteral("G4ABC"));
    c.fetcher.connectToCluster();

    if (rejected) {
        QTRY_COMPARE(c.errors.count(), 1);
        QCOMPARE(c.lastError(),
                 QStringLiteral("127.0.0.1:%1 — login rejected: %2").arg(fake.port()).arg(shown));
        QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
        // A refusal is final until someone asks again: unlike a lost connection, it must not leave
        // a retry armed, or the client would keep knocking on a node that turned it away.
        QVERIFY(!c.fetcher.isReconnectPending());
        QCOMPARE(c.links.count(), 0);
    } else {
        QTRY_COMPARE(flagsOf(c.links), QList<bool>{true});
        QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggedIn);
        // The link signal can be seen before the fake has read the request, so the received bytes
        // need their own wait.
        QTRY_COMPARE(fake.received(0), QByteArray("G4ABC\r\nSET/DX\r\n"));
        QCOMPARE(c.errors.count(), 0);
    }
}

void TestDxClusterFetcher::loginLine_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("empty is GUEST") << "" << QByteArray("GUEST\r\n");
    QTest::newRow("trimmed and upper-cased") << "  dl1abc/p \t" << QByteArray("DL1ABC/P\r\n");
    // Removing control characters can leave nothing, so the fallback to GUEST must be decided
    // after the clean-up and not on the raw input.
    QTest::newRow("only controls is GUEST") << "\r\n" << QByteArray("GUEST\r\n");
    // Control characters are dropped, not replaced, so the pieces join into one line. If a
    // carriage return or line feed survived, the text after it would reach the server as a command
    // of its own.
    QTest::newRow("no injected command")
        << "k1abc\r\nSET/DX/FILTER\rbye\x1b" << QByteArray("K1ABCSET/DX/FILTERBYE\r\n");
}

void TestDxClusterFetcher::loginLine()
{
    QFETCH(QString, callsign);
    QFETCH(QByteArray, sent);

    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(callsign);
    c.fetcher.connectToCluster();
    // The fake sends nothing in this test, so the client stays in LoggingIn, and the callsign it
    // sends cannot be an answer to a prompt.
    QTRY_COMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggingIn);
    QTRY_COMPARE(fake.received(0), sent);
    c.fetcher.disconnectFromCluster();
}

void TestDxClusterFetcher::linesAfterLogin()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(QStringLiteral("G4ABC"));
    c.fetcher.connectToCluster();
    // The client can be connected before the fake has accepted it. Waiting for the count makes
    // sure there is a connection to send on.
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());
    // Waiting for the full login exchange here fixes the starting point, so the bytes that appear
    // later can only be replies to the lines below.
    QTRY_COMPARE(fake.received(0), QByteArray("G4ABC\r\nSET/DX\r\n"));

    // Rejection words in a spot mean nothing once logged in; a repeated spot is
    // emitted again; an unreadable "DX de" line is dropped silently.
    const QByteArray spot = "DX de W3LPL:   14025.0  JA1ABC   Invalid Callsign? bye   1830Z\r\n";
    fake.send(spot + spot + "DX de DL8LAS-#:  14025.0  JA1ABC   CW   1830Z\r\n");
    QTRY_COMPARE(c.spots.count(), 2);
    QCOMPARE(callsignsOf(c.spots), (QStringList{"JA1ABC", "JA1ABC"}));
    QVERIFY(c.fetcher.isConnected());

    // A prompt is answered in any state, and a spot whose comment reads like one
    // is taken as a prompt.
    fake.send("login: \r\nDX de W3LPL:   14025.0  K1ABC   callsign: K1ABC   1831Z\r\n");
    // Two more callsigns for two lines: one answers the bare prompt, the other the spot whose
    // comment contains "callsign:".
    QTRY_COMPARE(fake.received(0), QByteArray("G4ABC\r\nSET/DX\r\nG4ABC\r\nG4ABC\r\n"));
    fake.send("DX de W3LPL:   14025.0  K2ABC   CW   1832Z\r\n");
    // K2ABC was sent after the prompt-like K1ABC line and lines are handled in order, so a count
    // of exactly three shows that K1ABC produced no spot.
    QTRY_COMPARE(c.spots.count(), 3);
    QCOMPARE(callsignsOf(c.spots).last(), QStringLiteral("K2ABC"));
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggedIn);
    QCOMPARE(flagsOf(c.links), QList<bool>{true});
    QCOMPARE(c.errors.count(), 0);
}

void TestDxClusterFetcher::overlongPartialLine()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(QStringLiteral("G4ABC"));
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());

    // Far more than any line without a line feed; its end (which would read as
    // a prompt) goes with it, and the next line is read normally.
    for (int i = 0; i < 20; ++i)
        fake.send(QByteArray(1000, ' '));
    // By now 20,000 spaces have arrived without a line feed. Had only the overflow been dropped
    // and this tail been read as a fresh line, its "login:" would have drawn another callsign,
    // which the check on the received bytes would catch.
    fake.send("DX de W3LPL: 14025.0 K1ABC CW 1830Z login:\r\n");
    // A complete line over 256 characters is no spot.
    fake.send("DX de W3LPL:   14025.0  K2ABC   " + QByteArray(300, 'x') + "  1830Z\r\n");
    fake.send("DX de W3LPL:   14025.0  K3ABC   CW   1830Z\r\n");
    // K3ABC is the last line sent, so once it is in, the earlier lines have been dealt with. A
    // count of one therefore proves that both were dropped and not merely late.
    QTRY_COMPARE(c.spots.count(), 1);
    QCOMPARE(callsignsOf(c.spots), QStringList{"K3ABC"});
    QCOMPARE(fake.received(0), QByteArray("G4ABC\r\nSET/DX\r\n"));
    QVERIFY(c.fetcher.isConnected());
}

void TestDxClusterFetcher::characterSplitAcrossReads()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());
    // Relies on the socket being a child object of the fetcher and on its existing once connected;
    // the check that follows guards the use of the pointer.
    auto *socket = c.fetcher.findChild<QTcpSocket *>();
    QVERIFY(socket);
    QSignalSpy reads(socket, &QTcpSocket::readyRead);

    // Every cut of the line: one inside "é" (C3 A9), three inside the four bytes of U+1F4FB.
    const QByteArray line = "DX de W3LPL:   14025.0  K1ABC   CW caf\xc3\xa9 \xf0\x9f\x93\xbb  1830Z\r\n";
    const QString comment = QString::fromUtf8("CW caf\xc3\xa9 \xf0\x9f\x93\xbb");
    // The cut runs from 1 to size - 1, so neither half is empty. Each round completes exactly one
    // line, which is why the expected number of spots equals the cut itself.
    for (int cut = 1; cut < line.size(); ++cut) {
        const int readsBefore = int(reads.count());
        // The first half must be read on its own before the second is sent; otherwise TCP could
        // deliver both together and the split would not be tested.
        fake.send(line.left(cut));
        // The fetcher's own slot runs first, so once the spy has seen the read, so has it.
        QTRY_VERIFY(reads.count() > readsBefore);
        fake.send(line.mid(cut));
        QTRY_COMPARE(int(c.spots.count()), cut);
        const auto spots = c.spots.last().at(0).value<QList<StationSpot>>();
        QCOMPARE(spots.size(), 1);
        // If each half were decoded separately, the cuts inside a character would leave
        // replacement characters in the comment. The undecoded tail must be carried over to the
        // next read.
        QCOMPARE(spots.at(0).comments, comment);
    }
    QCOMPARE(c.errors.count(), 0);
}

void TestDxClusterFetcher::invalidByteAtReadBoundary_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("callsigns");
    QTest::addColumn<QString>("lastComment");

    // A Latin-1 "é" ends the first read; the "e" that follows is kept.
    QTest::newRow("latin-1 byte, then the rest of the line")
        << QByteArray("DX de F5XYZ:   14025.0  K1ABC   Bonne journ\xe9")
        << QByteArray("e 1830Z\r\n") << QStringList{"K1ABC"}
        << QString::fromUtf8("Bonne journ\xef\xbf\xbd" "e");
    // A lead byte without its continuation at the end of a line: the line feed after it
    // still ends the line, and the next spot is not joined to it.
    QTest::newRow("lead byte, then the line feed")
        << QByteArray("\x00\x01\x61\xc7", 4)
        << QByteArray("\nDX de W3LPL:   14025.0  K2ABC   CW   1830Z\n") << QStringList{"K2ABC"}
        << QStringLiteral("CW");
}

// Checks that bytes held back as a possible unfinished character do not swallow what follows. E9
// announces a three-byte character, but the next byte is a plain "e", so the result is one
// replacement character and then the "e". C7 announces a two-byte character, but a line feed
// follows and must still end the line.
void TestDxClusterFetcher::invalidByteAtReadBoundary()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, callsigns);
    QFETCH(QString, lastComment);

    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());
    auto *socket = c.fetcher.findChild<QTcpSocket *>();
    QVERIFY(socket);
    QSignalSpy reads(socket, &QTcpSocket::readyRead);

    fake.send(first);
    // Makes sure the incomplete byte really ends a read; sent together with the rest, it would not
    // be held back across two reads.
    QTRY_VERIFY(reads.count() > 0);
    fake.send(second);
    QTRY_COMPARE(callsignsOf(c.spots), callsigns);
    const auto spots = c.spots.last().at(0).value<QList<StationSpot>>();
    QCOMPARE(spots.at(0).comments, lastComment);
    QVERIFY(c.fetcher.isConnected());
}

void TestDxClusterFetcher::burstBeforeClose()
{
    // Far more than one turn's slice, sent at once and followed by the close: every line is
    // still read, each as a spot of its own, in order.
    constexpr int kLines = 10000;
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    // A minute's delay keeps the retry that follows the close out of this test, so the link
    // signals stay at {true, false}.
    c.fetcher.setBaseReconnectDelayMs(60000);
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());

    QByteArray burst;
    for (int i = 0; i < kLines; ++i)
        burst += "DX de W3LPL:   14025.0  K" + QByteArray::number(i) + "AB   CW 599 up 2 tnx fer qso   1830Z\r\n";
    // Guards the test itself: at 64 to 67 bytes a line the burst is 668,890 bytes, and if the read
    // limit were raised to half of that or more, the test would no longer cover several turns.
    QVERIFY(burst.size() > 2 * DxClusterFetcher::kMaxReadBytesPerTurn);
    fake.send(burst);
    fake.closeClient();
    QTRY_COMPARE(flagsOf(c.links), (QList<bool>{true, false}));
    // A plain comparison on purpose: all 10,000 spots must have been emitted by the time the link
    // is reported down. Reporting the close first would let listeners see spots from a link they
    // believe is gone.
    QCOMPARE(c.spots.count(), kLines);
    const QStringList calls = callsignsOf(c.spots);
    QCOMPARE(calls.first(), QStringLiteral("K0AB"));
    QCOMPARE(calls.last(), QStringLiteral("K%1AB").arg(kLines - 1));
}

void TestDxClusterFetcher::burstOverManyReads_data()
{
    QTest::addColumn<bool>("closed");

    // Many reads' worth in one write, and then nothing: the rest is read on the following
    // turns without waiting for more to arrive.
    QTest::newRow("then silence") << false;
    // The burst and the close already wait in the socket when the client first reads.
    QTest::newRow("then the close, already waiting") << true;
}

void TestDxClusterFetcher::burstOverManyReads()
{
    QFETCH(bool, closed);
    constexpr int kLines = 400;
    constexpr qint64 kReadBytes = 512;
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setBaseReconnectDelayMs(60000);
    // Lowers the slice taken per turn, so that a small burst already needs many turns. Without it
    // the 24,290 bytes below might be read in far fewer.
    c.fetcher.setMaxReadBytesPerTurn(kReadBytes);
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());

    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < kLines; ++i) {
        burst += "DX de W3LPL:   14025.0  K" + QByteArray::number(i)
            + "AB   CW 599 tnx fer qso   1830Z\r\n";
        expected << QStringLiteral("K%1AB").arg(i);
    }
    // 24,290 bytes at 512 a turn need at least 48 turns, comfortably above the 20 demanded here.
    QVERIFY(burst.size() > 20 * kReadBytes);
    if (closed) {
        // Writing the burst and closing straight after it, before the event loop is run again,
        // puts both in front of the client together.
        QVERIFY(fake.sendNow(burst));
        fake.closeClient();
        QTRY_COMPARE(flagsOf(c.links), (QList<bool>{true, false}));
        // Nothing can follow the close.
        QCOMPARE(callsignsOf(c.spots), expected);
    } else {
        fake.send(burst);
        // No further data arrives to trigger a read, so the fetcher must schedule its own next
        // turn while bytes remain. If it relied on new data alone, the count would stop short and
        // this wait would time out.
        QTRY_COMPARE(c.spots.count(), kLines);
        QCOMPARE(callsignsOf(c.spots), expected);
        QVERIFY(c.fetcher.isConnected());
        QCOMPARE(c.errors.count(), 0);
    }
}

void TestDxClusterFetcher::longMultibyteLineOverManyReads_data()
{
    QTest::addColumn<QString>("character");

    QTest::newRow("three bytes each") << QString::fromUtf8("\xe2\x82\xac");
    // Two UTF-16 units each.
    QTest::newRow("four bytes each") << QString::fromUtf8("\xf0\x9f\x93\xbb");
}

// Tells a limit counted in characters from one counted in bytes, using a single line that only
// breaks the second kind, and checks that slices ending inside a character lose nothing.
void TestDxClusterFetcher::longMultibyteLineOverManyReads()
{
    QFETCH(QString, character);
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setMaxReadBytesPerTurn(512);
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);

    // Within the line limit in characters, over it in bytes, and many reads long. A refusal
    // is used because its note quotes the whole line.
    constexpr int kMaxChars = DxClusterFetcher::kMaxPendingLineChars;
    const QString prefix = QStringLiteral("access denied ");
    // The prefix is 14 long, so up to kMaxChars - 30 units are left to fill, and the whole line
    // ends 16 or 17 short of the limit. Dividing by the character's size keeps two-unit characters
    // whole.
    const QString line =
        prefix + character.repeated((kMaxChars - 16 - int(prefix.size())) / int(character.size()));
    QVERIFY(line.size() > kMaxChars - 20);
    // With three bytes to a unit the line takes about three times the limit in bytes, with four
    // bytes to two units about twice. The two checks confirm that the line is near the limit in
    // characters and far over it in bytes.
    QVERIFY(line.toUtf8().size() > 2 * kMaxChars - 100);
    fake.send(line.toUtf8() + "\r\n");
    QTRY_COMPARE(c.errors.count(), 1);
    // Comparing the whole quoted line means that one lost, doubled or damaged character anywhere
    // in it fails the test.
    QCOMPARE(c.lastError(),
             QStringLiteral("127.0.0.1:%1 — login rejected: %2").arg(fake.port()).arg(line));
}

void TestDxClusterFetcher::dropWhileLoggingIn()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    QVERIFY(fake.loadTranscript(transcriptPath(QStringLiteral("drop-while-login.txt"))));

    constexpr int d = 40;
    Client c;
    c.fetcher.setBaseReconnectDelayMs(d);
    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.setCallsign(QStringLiteral("G4ABC"));
    QList<QPair<int, int>> delaysAtStart;
    // At fetchStarted the pending delay still holds the value the timer has just waited, and the
    // next delay is the one a further failure would use. Reading both here avoids racing with the
    // attempt that follows.
    connect(&c.fetcher, &DxClusterFetcher::fetchStarted, this, [&] {
        delaysAtStart << qMakePair(c.fetcher.pendingReconnectDelayMs(),
                                   c.fetcher.nextReconnectDelayMs());
    });
    c.fetcher.connectToCluster();

    QTRY_COMPARE(fake.connectionCount(), 2);
    // A drop during login reports false although true was not reported before, so listeners must
    // accept a "down" without an earlier "up".
    QCOMPARE(flagsOf(c.links), QList<bool>{false});
    QCOMPARE(c.errors.count(), 1);
    QCOMPARE(c.errors.first().at(0).toString(),
             QStringLiteral("127.0.0.1:%1 — The remote host closed the connection").arg(fake.port()));
    // Both the error and the disconnection armed the retry: it came after 2d,
    // and the next one would wait 4d.
    QCOMPARE(delaysAtStart.size(), 2);
    // Worked through with d = 40: the error arms 40 and raises the next delay to 80; the
    // disconnection then arms 80 in its place and raises the next to 160. The pair at the second
    // start is therefore (80, 160).
    QCOMPARE(delaysAtStart.at(1), qMakePair(2 * d, 4 * d));

    QTRY_VERIFY(fake.sessionDone(1));
    QVERIFY2(fake.failure().isEmpty(), qPrintable(fake.failure()));
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggingIn);
    c.fetcher.disconnectFromCluster();
    // Closing by hand during the second login reports the link down once more. The comparison is
    // immediate, so the signal comes from within the call.
    QCOMPARE(flagsOf(c.links), (QList<bool>{false, false}));
}

void TestDxClusterFetcher::dropAfterLogin()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    QVERIFY(fake.loadTranscript(transcriptPath(QStringLiteral("drop-after-login.txt"))));

    constexpr int d = 40;
    Client c;
    c.fetcher.setBaseReconnectDelayMs(d);
    c.fetcher.setCallsign(QStringLiteral("G4ABC"));
    QList<QPair<int, int>> delaysAtStart;
    connect(&c.fetcher, &DxClusterFetcher::fetchStarted, this, [&] {
        delaysAtStart << qMakePair(c.fetcher.pendingReconnectDelayMs(),
                                   c.fetcher.nextReconnectDelayMs());
    });

    // A failed attempt first, so that the login visibly resets the delay.
    c.fetcher.setServer(kLocalHost, refusedPort());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(c.errors.count(), 1);
    // The refused attempt armed d = 40 and doubled the next delay to 80, which gives the coming
    // login something to reset.
    QCOMPARE(c.fetcher.nextReconnectDelayMs(), 2 * d);
    // Cancels the retry armed by the refusal. Left running, it could add a start of its own and
    // shift the positions checked in delaysAtStart.
    c.fetcher.disconnectFromCluster();

    c.fetcher.setServer(kLocalHost, fake.port());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(c.links.count(), 3);
    QCOMPARE(flagsOf(c.links), (QList<bool>{true, false, true}));
    QCOMPARE(callsignsOf(c.spots), QStringList{"JA1ABC"});
    // The close was reported once as an error, then as the link going down.
    QCOMPARE(c.errors.count(), 2);
    QCOMPARE(c.errors.at(1).at(0).toString(),
             QStringLiteral("127.0.0.1:%1 — The remote host closed the connection").arg(fake.port()));
    // The login had reset the delay: the retry came after d.
    QCOMPARE(delaysAtStart.size(), 3);
    // The login put the delay back to 40, and the drop armed it once, giving (40, 80). Without the
    // reset the retry would have waited at least 80.
    QCOMPARE(delaysAtStart.at(2), qMakePair(d, 2 * d));

    QCOMPARE(fake.connectionCount(), 2);
    QTRY_VERIFY(fake.sessionDone(1));
    QVERIFY2(fake.failure().isEmpty(), qPrintable(fake.failure()));
    // The retry's own login resets the delay again, so each completed login starts the backoff
    // afresh.
    QCOMPARE(c.fetcher.nextReconnectDelayMs(), d);
}

void TestDxClusterFetcher::refusedBackoffIsCapped()
{
    const quint16 port = refusedPort();
    Client c;
    c.fetcher.setServer(kLocalHost, port);

    // The retries are far off with the real delays; each attempt is started by
    // hand and only the armed delays are looked at.
    const QList<int> expected = {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000};
    for (int i = 0; i < 20; ++i) {
        // Starting by hand is allowed while a retry is pending, and it does not reset the backoff;
        // otherwise every round would see 5000.
        c.fetcher.connectToCluster();
        QTRY_COMPARE(c.errors.count(), i + 1);
        QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
        QVERIFY(c.fetcher.isReconnectPending());
        QCOMPARE(c.fetcher.pendingReconnectDelayMs(), expected.value(i, 300000));
        // The stored next delay must be capped as well as the armed one, or it would go on
        // doubling through the 20 rounds.
        QVERIFY(c.fetcher.nextReconnectDelayMs() <= 300000);
    }
    QVERIFY(c.lastError().startsWith(QStringLiteral("127.0.0.1:%1 — ").arg(port)));
    // The wording after the dash comes from below the fetcher, so only the word "refused" is
    // looked for, in any case.
    QVERIFY(c.lastError().contains(QStringLiteral("refused"), Qt::CaseInsensitive));
    QCOMPARE(c.started.count(), 20);
    QCOMPARE(c.links.count(), 0);
    QCOMPARE(c.spots.count(), 0);
}

void TestDxClusterFetcher::refusedRetriesByTimer()
{
    Client c;
    c.fetcher.setBaseReconnectDelayMs(10);
    c.fetcher.setServer(kLocalHost, refusedPort());
    QList<int> firedDelays;
    connect(&c.fetcher, &DxClusterFetcher::fetchStarted, this,
            [&] { firedDelays << c.fetcher.pendingReconnectDelayMs(); });

    c.fetcher.connectToCluster();
    QTRY_VERIFY(c.started.count() >= 4);
    c.fetcher.disconnectFromCluster();
    QVERIFY(!c.fetcher.isReconnectPending());
    // The first attempt was ours; each later one is the timer with its delay.
    QCOMPARE(firedDelays.mid(1, 3), (QList<int>{10, 20, 40}));
    QCOMPARE(c.links.count(), 0);

    const int started = c.started.count();
    QTest::qWait(200);
    // Waiting 200 ms and finding no new start shows that the close stopped the timer itself and
    // did not only clear the pending flag.
    QCOMPARE(c.started.count(), started);
}

void TestDxClusterFetcher::emptyHost()
{
    Client c;
    c.fetcher.setServer(QString(), 23);
    c.fetcher.connectToCluster();
    // Checked without waiting: the missing host is reported inside connectToCluster(), before any
    // start is announced or socket opened.
    QCOMPARE(c.errors.count(), 1);
    QCOMPARE(c.lastError(), QStringLiteral("DX cluster: no host configured"));
    QCOMPARE(c.started.count(), 0);
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);

    // A retry that finds the host gone reports the same and tries nothing.
    c.fetcher.setBaseReconnectDelayMs(200);
    c.fetcher.setServer(kLocalHost, refusedPort());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(c.errors.count(), 2);
    QVERIFY(c.fetcher.isReconnectPending());
    // The retry armed by the refusal outlives this change of server, and it reads the host when it
    // fires, not when it was armed.
    c.fetcher.setServer(QString(), 23);
    QTRY_COMPARE(c.errors.count(), 3);
    QCOMPARE(c.lastError(), QStringLiteral("DX cluster: no host configured"));
    QCOMPARE(c.started.count(), 1);
    // A missing host does not arm another retry, as waiting cannot supply one; the chain of
    // attempts ends here.
    QVERIFY(!c.fetcher.isReconnectPending());
}

void TestDxClusterFetcher::connectWhileBusy()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setServer(kLocalHost, fake.port());

    c.fetcher.connectToCluster();
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Connecting);
    // Repeated requests are ignored in each busy state: here while connecting, below while logging
    // in and once logged in. The single start and single connection checked at the end cover all
    // three.
    c.fetcher.connectToCluster();
    QTRY_COMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggingIn);
    c.fetcher.connectToCluster();
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());
    c.fetcher.connectToCluster();

    QCOMPARE(c.started.count(), 1);
    QCOMPARE(fake.connectionCount(), 1);
    QTRY_COMPARE(fake.received(0), QByteArray("GUEST\r\nSET/DX\r\n"));
}

void TestDxClusterFetcher::userDisconnect()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    Client c;
    c.fetcher.setBaseReconnectDelayMs(10);
    c.fetcher.setServer(kLocalHost, fake.port());

    // While logging in.
    c.fetcher.connectToCluster();
    QTRY_COMPARE(c.fetcher.clusterState(), DxClusterFetcher::LoggingIn);
    c.fetcher.disconnectFromCluster();
    // The signal comes from within the call, and the later {false, true, false} shows that the
    // socket closing afterwards does not report it a second time.
    QCOMPARE(flagsOf(c.links), QList<bool>{false});
    QVERIFY(!c.fetcher.isReconnectPending());

    // While logged in: heard of exactly once, and nothing comes back by itself.
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 2);
    fake.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());
    c.fetcher.disconnectFromCluster();
    QCOMPARE(flagsOf(c.links), (QList<bool>{false, true, false}));
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
    QVERIFY(!c.fetcher.isReconnectPending());
    // At a 10 ms base delay this wait would cover several retries, so the unchanged connection
    // count shows that a close by the user is not treated as a lost link.
    QTest::qWait(100);
    QCOMPARE(fake.connectionCount(), 2);
    QCOMPARE(c.links.count(), 3);
    QCOMPARE(c.errors.count(), 0);

    // A new request clears the stop.
    c.fetcher.connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 3);
}

void TestDxClusterFetcher::setServer()
{
    FakeCluster first;
    FakeCluster second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    Client c;
    c.fetcher.setBaseReconnectDelayMs(10);
    c.fetcher.setServer(kLocalHost, first.port());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(first.connectionCount(), 1);
    first.send("Hello\r\n");
    QTRY_VERIFY(c.fetcher.isConnected());

    // Setting the same host and port again must leave the live link alone, so callers may reapply
    // unchanged settings.
    c.fetcher.setServer(kLocalHost, first.port());
    QVERIFY(c.fetcher.isConnected());

    c.fetcher.setServer(QStringLiteral("localhost"), second.port());
    QCOMPARE(c.fetcher.serverHost(), QStringLiteral("localhost"));
    QCOMPARE(c.fetcher.serverPort(), second.port());
    // A new address drops the old link within the call, but does not connect to the new one: the
    // second fake stays at zero connections until connectToCluster() is called.
    QCOMPARE(c.fetcher.clusterState(), DxClusterFetcher::Disconnected);
    QCOMPARE(flagsOf(c.links), (QList<bool>{true, false}));
    QVERIFY(!c.fetcher.isReconnectPending());
    QTest::qWait(50);
    QCOMPARE(second.connectionCount(), 0);

    c.fetcher.setServer(kLocalHost, second.port());
    c.fetcher.connectToCluster();
    QTRY_COMPARE(second.connectionCount(), 1);
    QCOMPARE(first.connectionCount(), 1);
}

void TestDxClusterFetcher::destroyWhileLoggedIn()
{
    FakeCluster fake;
    QVERIFY(fake.listen());
    // Held by pointer, without a Client, so that the fetcher can be destroyed at a chosen moment
    // while the fake and its open connection live on.
    auto fetcher = std::make_unique<DxClusterFetcher>();
    fetcher->setServer(kLocalHost, fake.port());
    fetcher->connectToCluster();
    QTRY_COMPARE(fake.connectionCount(), 1);
    fake.send("Hello\r\n");
    QTRY_VERIFY(fetcher->isConnected());
    fetcher.reset();
    // Delivers whatever events are still queued after the destruction. There is nothing to
    // compare: the test passes if a late socket or timer event does not reach the destroyed object
    // and crash.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestDxClusterFetcher)
#include "tst_dxclusterfetcher.moc"
