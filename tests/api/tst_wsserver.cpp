// The API server against a fake window, with real WebSocket clients on loopback: the
// envelopes, every command, the events and greeting, the origin check, the listening
// address, the size and backlog limits, stop and restart.
#include "FakeApiWindow.h"

#include "api/ApiJson.h"
#include "api/WsServer.h"
#include "support/ApiTestClient.h"
#include "support/CanonicalJson.h"

#include <QJsonArray>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Text that does not parse, or that parses to something other than an object, comes out as an
// empty object. A mistyped literal in a data row is therefore sent as if it were {}.
QJsonObject parseObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Builds the same spot for the same n, whatever the clock says. Odd n gives a POTA spot with a
// reference, even n a DX spot without one. makeSpot(1) is K1ABC at US-0001 on 14000.5 kHz, timed
// 16:32:58; makeSpot(0) is K0ABC on 14000 kHz with an empty reference.
StationSpot makeSpot(int n)
{
    StationSpot spot;
    spot.source = n % 2 ? SpotSource::POTA : SpotSource::DX;
    spot.callsign = QStringLiteral("K%1ABC").arg(n);
    // The number is padded with zeros to four digits, so 1 reads US-0001. The empty reference of
    // an even n is what leaves nothing between the two bars of a DX spot's key.
    spot.reference = n % 2 ? QStringLiteral("US-%1").arg(n, 4, 10, QLatin1Char('0')) : QString();
    spot.referenceName = QStringLiteral("A park with a rather long name, number %1").arg(n);
    spot.freqKhz = 14000 + n * 0.5;
    spot.mode = QStringLiteral("CW");
    spot.spotTime = QDateTime(QDate(2026, 4, 20), QTime(16, 32, 59), Qt::UTC).addSecs(-n);
    spot.spotter = QStringLiteral("W1AW");
    spot.comments = QStringLiteral("tnx fer the QSO, 73 and good luck in the contest");
    spot.grid = QStringLiteral("FN54");
    return spot;
}

// Sources alternate, beginning with DX at index 0. A shorter list equals the start of a longer
// one, so makeSpots(3) and makeSpots(5) can stand for the visible spots and the whole table.
QList<StationSpot> makeSpots(int count)
{
    QList<StationSpot> spots;
    for (int n = 0; n < count; ++n)
        spots.append(makeSpot(n));
    return spots;
}

// Sends a WebSocket upgrade request by hand, so that a test controls every header.
QByteArray handshake(quint16 port, const QByteArray &extraHeaders)
{
    // Whatever is passed in extraHeaders must end each of its lines with \r\n itself. The last
    // \r\n added here is the empty line that ends the request; without it the server would go on
    // waiting for more headers.
    return "GET / HTTP/1.1\r\n"
           "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n"
        + extraHeaders + "\r\n";
}

// The status line of the server's answer to a hand-made upgrade request. The server runs on
// this thread, so the waits must let the event loop run.
QByteArray rawHandshakeStatus(QTcpSocket &socket, quint16 port, const QByteArray &extraHeaders)
{
    // The spy is made before connectToHost() so that it cannot miss the signal. Its wait() runs an
    // event loop, which is also what lets the server accept the connection.
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!connected.wait(5000))
        return QByteArray();
    socket.write(handshake(port, extraHeaders));
    QByteArray answer;
    QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
    // TCP may deliver the answer in pieces, so reading goes on until the first line is whole. Five
    // seconds without new bytes end the loop.
    while (!answer.contains("\r\n")) {
        // Bytes that are already there raise no further readyRead, so bytesAvailable() is asked
        // first; otherwise the wait could run its full five seconds for nothing.
        if (socket.bytesAvailable() == 0 && !readyRead.wait(5000))
            break;
        answer += socket.readAll();
    }
    // Without a line end indexOf() gives -1, and QByteArray::left(-1) is empty. A partial answer
    // thus looks like no answer, which checksTheOrigin() reports separately from a refusal.
    return answer.left(answer.indexOf("\r\n"));
}

// Opens a raw connection and sends the upgrade request; the bytes after the server's answer
// stay in `rest`. False when no 101 answer came.
bool rawUpgrade(QTcpSocket &socket, quint16 port, QByteArray &rest)
{
    // On an early false return `rest` is left as the caller passed it; after a complete answer it
    // is replaced, even when the status is not 101.
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!connected.wait(5000))
        return false;
    socket.write(handshake(port, QByteArray()));
    QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
    QByteArray answer;
    while (!answer.contains("\r\n\r\n")) {
        if (socket.bytesAvailable() == 0 && !readyRead.wait(5000))
            return false;
        answer += socket.readAll();
    }
    // The 4 steps over the empty line that ends the headers. The first WebSocket frames may arrive
    // in the same read as the headers, and dropping them would make readFrame() start in the
    // middle of the stream.
    const qsizetype end = answer.indexOf("\r\n\r\n") + 4;
    rest = answer.mid(end);
    return answer.startsWith("HTTP/1.1 101");
}

// The next whole frame from the server, split into its header and payload as the bytes came;
// false when none is whole within five seconds.
bool readFrame(QTcpSocket &socket, QByteArray &buffer, QByteArray &header, QByteArray &payload)
{
    // The buffer belongs to the caller and must be handed in again on the next call, because it
    // keeps the bytes that follow the returned frame. Header and payload are written only when the
    // result is true.
    QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
    // One deadline covers the whole frame, so a server that sends a few bytes at a time cannot
    // stretch the wait beyond about five seconds.
    const QDeadlineTimer deadline(5000);
    for (;;) {
        buffer += socket.readAll();
        if (buffer.size() >= 2) {
            // The low seven bits of the second byte are the length, or a marker for a longer form.
            // The high bit is the mask flag; a server sends its frames unmasked, so no masking key
            // is expected between length and payload.
            const int code = quint8(buffer.at(1)) & 0x7F;
            const int extra = code == 126 ? 2 : code == 127 ? 8 : 0;
            if (buffer.size() >= 2 + extra) {
                // With an extended form the code is just a marker, so the sum starts from 0. For
                // the bytes 00 7e the loop gives 0 and then 0 << 8 | 0x7e, which is 126. The cast
                // to quint8 keeps bytes from 0x80 up from being extended as negative numbers.
                quint64 length = extra ? 0 : quint64(code);
                for (int i = 0; i < extra; ++i)
                    length = (length << 8) | quint8(buffer.at(2 + i));
                // The cap of 64 MiB is checked before the length is converted to qsizetype, so a
                // misread header cannot produce a negative size or a wait for bytes that do not
                // exist.
                if (length > quint64(64) * 1024 * 1024)
                    return false;
                // The size of the frame on the wire. A payload of 126 bytes takes 2 + 2 + 126 =
                // 130.
                const qsizetype whole = 2 + extra + qsizetype(length);
                if (buffer.size() >= whole) {
                    header = buffer.left(2 + extra);
                    payload = buffer.mid(2 + extra, qsizetype(length));
                    // Exactly one frame is taken out. A second frame that came in the same read
                    // stays in front for the next call, which then finds it without waiting.
                    buffer.remove(0, whole);
                    return true;
                }
            }
        }
        // Reached only when the buffer does not yet hold a whole frame. The wait is given what
        // remains of the deadline, not a fresh five seconds.
        if (deadline.hasExpired() || !readyRead.wait(int(deadline.remainingTime())))
            return false;
    }
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. init() and cleanup() run around each row, so the calls, counters
// and clients of one row cannot reach the next. Server and clients share one thread, so a test has
// to let the event loop run before either side sees what the other sent.
class TestWsServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void greetsWithHelloThenStatus();
    void eventBeforeTheGreetingArrivesFirst();
    void envelopes_data();
    void envelopes();
    void ignoresBinaryMessages();
    void commands_data();
    void commands();
    void readCommandsReturnWindowState();
    void changeEvents();
    void everyClientGetsTheSameText();
    void buildsNothingWithoutClients();
    void stopClosesClientsAndRestartWorks();
    void clientLeavingEarlyIsHarmless();
    void stopEndsHandshakesUnderWay();
    void unfinishedHandshakesAreClosed();
    void frameLengthForms_data();
    void frameLengthForms();
    void failsOnATakenPort();
    void bindsTheNamedAddress_data();
    void bindsTheNamedAddress();
    void checksTheOrigin_data();
    void checksTheOrigin();
    void oversizedMessageClosesOnlyItsClient();
    void stalledClientIsDropped();

private:
    // Declared before the server, and so destroyed after it if cleanup() has not already released
    // both.
    std::unique_ptr<FakeApiWindow> fake;
    std::unique_ptr<WsServer> server;
};

// A failed check in here makes Qt Test skip the test function for that row, so the tests can rely
// on a listening server. The mode and callsign set here turn up again in the expected texts of
// radio.get and status.get.
void TestWsServer::init()
{
    fake = std::make_unique<FakeApiWindow>();
    fake->mode = QStringLiteral("USB");
    fake->myCallsign = QStringLiteral("N0CALL");
    server = std::make_unique<WsServer>(fake.get(), nullptr);
    // The fake needs the way back to the server to raise change events from its hooks, as
    // changeEvents() expects after filter.set, config.set and spot.status.set.
    fake->server = server.get();
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The tests
    // therefore ask server->port() for the number and do not assume one.
    QVERIFY(server->start(0, QStringLiteral("127.0.0.1")));
    QVERIFY(server->port() != 0);
}

void TestWsServer::cleanup()
{
    // The server goes first: it was given a bare pointer to the fake, which must stay valid for as
    // long as the server lives.
    server.reset();
    fake.reset();
}

void TestWsServer::greetsWithHelloThenStatus()
{
    // The two lists differ in length, so that a status with the visible and total counts swapped
    // would fail.
    fake->visible = makeSpots(3);
    fake->all = makeSpots(5);

    ApiTestClient first;
    QVERIFY(first.open(server->port()));
    QCOMPARE(first.eventNames(), QStringList({QStringLiteral("hello"), QStringLiteral("status")}));
    const QString hello = QStringLiteral(R"({"type":"event","event":"hello","data":{"app":"Varnel","port":%1,"version":"0.2.3-BETA"}})")
                              .arg(server->port());
    // The raw text is compared, not the parsed object, which also fixes the order of the members
    // and the absence of spaces.
    QCOMPARE(first.rawMessages().at(0), hello);
    const QJsonObject status = first.messages().at(1).value(QLatin1String("data")).toObject();
    // The client is already counted in the status of its own greeting.
    QCOMPARE(status.value(QLatin1String("ws_clients")).toInt(), 1);
    QCOMPARE(status.value(QLatin1String("ws_port")).toInt(), int(server->port()));
    QCOMPARE(status.value(QLatin1String("visible_spots")).toInt(), 3);
    QCOMPARE(status.value(QLatin1String("total_spots")).toInt(), 5);

    // The second client's greeting goes to it alone and counts both.
    ApiTestClient second;
    QVERIFY(second.open(server->port()));
    QCOMPARE(second.lastEvent(QStringLiteral("status")).value(QLatin1String("data")).toObject()
                 .value(QLatin1String("ws_clients")).toInt(),
             2);
    // A reply travels behind whatever was sent to the client before it.
    QCOMPARE(first.command(QStringLiteral("status.get")).value(QLatin1String("ok")).toBool(), true);
    // Still one: if the second client's greeting had gone to everyone, another hello would have
    // reached this client ahead of the reply just read.
    QCOMPARE(first.events(QStringLiteral("hello")).size(), 1);

    second.close();
    const QJsonObject after = first.command(QStringLiteral("status.get"));
    // The command's round trip also gives the server the chance to notice that the second client
    // has closed.
    QCOMPARE(after.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 1);
}

// Shows that the greeting is put off to a later turn of the event loop, while a client already
// receives broadcasts from the moment it is taken in. A client must therefore not assume that
// hello is the first message.
void TestWsServer::eventBeforeTheGreetingArrivesFirst()
{
    // Runs right after the server has taken the client in, before the greeting's turn.
    auto *handshakes = server->findChild<QWebSocketServer *>();
    QVERIFY(handshakes);
    // Qt calls slots in the order they were connected. This handler is added after init() has
    // started the server, and it relies on that to run behind the server's own handling of the new
    // connection.
    connect(handshakes, &QWebSocketServer::newConnection, server.get(),
            [this] { server->notifyRadioDisconnected(); });
    ApiTestClient client;
    QVERIFY(client.open(server->port()));
    QCOMPARE(client.eventNames(), QStringList({QStringLiteral("radio.disconnected"),
                                               QStringLiteral("hello"), QStringLiteral("status")}));
}

void TestWsServer::envelopes_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error"); // empty: a success reply

    const QString invalid = QStringLiteral("invalid message: expected {type:\"cmd\",cmd:\"...\"}");
    // Guards the literal itself, whose escaped quotes are easy to get wrong: 16 characters up to
    // the first colon, a space, 8 for the next word, a space and 22 for the braces make 48.
    QCOMPARE(invalid.size(), 48);

    QTest::newRow("string id echoed") << R"({"type":"cmd","cmd":"version.get","id":"abc"})" << "abc" << "";
    // An id that is not a string comes back as an empty string, neither as the number nor left
    // out.
    QTest::newRow("number id reads empty") << R"({"type":"cmd","cmd":"version.get","id":7})" << "" << "";
    QTest::newRow("no id") << R"({"type":"cmd","cmd":"version.get"})" << "" << "";
    QTest::newRow("other members ignored") << R"({"type":"cmd","cmd":"version.get","id":"x","extra":[1]})" << "x" << "";
    // The type is compared with its letter case. The message is refused, but its id is still
    // echoed because the text parsed as an object.
    QTest::newRow("type in capitals") << R"({"type":"CMD","cmd":"version.get","id":"a"})" << "a" << invalid;
    QTest::newRow("type missing") << R"({"cmd":"version.get","id":"b"})" << "b" << invalid;
    QTest::newRow("type not a string") << R"({"type":1,"cmd":"version.get","id":"b"})" << "b" << invalid;
    QTest::newRow("event sent back") << R"({"type":"event","event":"hello","id":"e"})" << "e" << invalid;
    QTest::newRow("cmd missing") << R"({"type":"cmd","id":"c"})" << "c" << invalid;
    QTest::newRow("cmd empty") << R"({"type":"cmd","cmd":"","id":"d"})" << "d" << invalid;
    QTest::newRow("cmd not a string") << R"({"type":"cmd","cmd":5,"id":"d"})" << "d" << invalid;
    QTest::newRow("not JSON") << "hello there" << "" << invalid;
    // The id can be seen in the text, but the closing brace is missing, so nothing is parsed and
    // the reply has an empty id.
    QTest::newRow("truncated JSON") << R"({"type":"cmd","cmd":"version.get","id":"z")" << "" << invalid;
    // Valid JSON, but not an object at the top level, so it is refused like text that does not
    // parse.
    QTest::newRow("array") << R"([{"type":"cmd","cmd":"version.get"}])" << "" << invalid;
    QTest::newRow("empty text") << "" << "" << invalid;
    QTest::newRow("command in other letter case")
        << R"({"type":"cmd","cmd":"Status.get","id":"f"})" << "f" << "unknown command: Status.get";
    QTest::newRow("unknown command")
        << R"({"type":"cmd","cmd":"spots.delete","id":"g"})" << "g" << "unknown command: spots.delete";
    // Data that is not an object counts as no data. The envelope itself is accepted, and the
    // command then reports its own missing member.
    QTest::newRow("data a string") << R"({"type":"cmd","cmd":"spot.tune","id":"h","data":"K1ABC"})" << "h" << "missing key";
    QTest::newRow("data an array") << R"({"type":"cmd","cmd":"spot.tune","id":"i","data":["K1ABC"]})" << "i" << "missing key";
}

void TestWsServer::envelopes()
{
    QFETCH(QString, message);
    QFETCH(QString, id);
    QFETCH(QString, error);

    ApiTestClient client;
    QVERIFY(client.open(server->port()));
    // The place where the reply is expected in the raw list. With the two greeting messages in,
    // this is 2, and the reply is read at index 2.
    const int before = int(client.rawMessages().size());
    const QJsonObject reply = client.sendRaw(message);
    QVERIFY(!reply.isEmpty());
    const QString raw = client.rawMessages().at(before);
    // Replies must be compact: no line breaks and no space after a member's colon. The pattern
    // includes the closing quote of the name, so the colon and space in "unknown command:
    // Status.get" do not trip it.
    QVERIFY2(!raw.contains(QLatin1Char('\n')) && !raw.contains(QLatin1String("\": ")), qPrintable(raw));

    QCOMPARE(reply.value(QLatin1String("type")).toString(), QStringLiteral("reply"));
    // toString() gives an empty string for a number or a missing member too, so the type is
    // checked first; otherwise the rows that expect an empty id would prove little.
    QVERIFY(reply.value(QLatin1String("id")).isString());
    QCOMPARE(reply.value(QLatin1String("id")).toString(), id);
    if (error.isEmpty()) {
        // Compared as a JSON value, so that a missing member or the text "true" fails as well.
        QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(true));
        QVERIFY(reply.value(QLatin1String("data")).isObject());
        QVERIFY(!reply.contains(QLatin1String("error")));
    } else {
        QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(false));
        QCOMPARE(reply.value(QLatin1String("error")).toString(), error);
        QVERIFY(!reply.contains(QLatin1String("data")));
    }
    // The four are type, id, ok and either data or error. With the checks above this leaves no
    // room for an unexpected member.
    QCOMPARE(reply.size(), 4);

    // No error closes the connection.
    QCOMPARE(client.command(QStringLiteral("version.get")).value(QLatin1String("ok")), QJsonValue(true));
    QVERIFY(client.isConnected());
}

void TestWsServer::ignoresBinaryMessages()
{
    ApiTestClient client;
    QVERIFY(client.open(server->port()));
    // Sent ahead of a text command on the same connection. Messages keep their order, so an answer
    // to this one would be in the list by the time the reply to the text command has come.
    client.socket().sendBinaryMessage(QByteArrayLiteral(R"({"type":"cmd","cmd":"version.get","id":"bin"})"));
    const QJsonObject reply = client.command(QStringLiteral("version.get"));
    QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(true));
    int replies = 0;
    for (const QJsonObject &m : client.messages())
        replies += m.value(QLatin1String("type")) == QLatin1String("reply");
    QCOMPARE(replies, 1);
}

void TestWsServer::commands_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("radioConnected");
    QTest::addColumn<double>("radioKhz");
    QTest::addColumn<int>("hookResult"); // tune: 1 refuses; log: 1 not found, 2 write failed
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("replyData");
    QTest::addColumn<QStringList>("calls");

    // The defaults describe a connected radio on 14074 kHz and hooks that succeed; a row names
    // these values only where it departs from them. The row's last list is the exact sequence of
    // window calls.
    auto row = [](const char *name, const QString &cmd, const QString &data, const QString &error,
                  const QString &reply, const QStringList &calls, bool connected = true,
                  double khz = 14074.0, int hookResult = 0) {
        QTest::newRow(name) << cmd << data << connected << khz << hookResult << error << reply << calls;
    };
    // `none` is the empty data object of a plain success. `nothing` is an empty call list: the
    // window's hooks were not reached.
    const QString none = QStringLiteral("{}");
    const QStringList nothing;

    row("config.set empty", "config.set", "{}", "", none, {"applyConfigJson({})"});
    // The members go to the window as they came, without a check of their names or values by the
    // server.
    row("config.set members handed on whole", "config.set", R"({"maxAgeMins":5,"wsPort":1})", "", none,
        {R"(applyConfigJson({"maxAgeMins":5,"wsPort":1}))"});

    row("spot.tune", "spot.tune", R"({"key":"JA1XYZ||7000"})", "", none, {"tuneToSpot(JA1XYZ||7000)"});
    // The hook is still called, as the list shows; the refusal is the window's answer, turned into
    // an error text by the server.
    row("spot.tune refused", "spot.tune", R"({"key":"X||1"})", "spot not found or radio not connected",
        "", {"tuneToSpot(X||1)"}, true, 14074.0, 1);
    row("spot.tune no key", "spot.tune", "{}", "missing key", "", nothing);
    row("spot.tune empty key", "spot.tune", R"({"key":""})", "missing key", "", nothing);
    row("spot.tune key a number", "spot.tune", R"({"key":5})", "missing key", "", nothing);

    row("spot.status.set", "spot.status.set", R"({"key":"k","status":1})", "", none, {"setSpotStatus(k,1)"});
    row("spot.status.set unmark", "spot.status.set", R"({"key":"k","status":0})", "", none, {"setSpotStatus(k,0)"});
    // Missing differs from null: without the member the command is refused, while the null row
    // below is accepted and read as 0.
    row("spot.status.set status missing", "spot.status.set", R"({"key":"k"})",
        "missing status (0=Unknown 1=Heard 2=Contacted 3=NotHeard)", "", nothing);
    // Both members are wrong here, and the error names the key, which fixes the order of the
    // checks.
    row("spot.status.set key before status", "spot.status.set", R"({"status":9})", "missing key", "", nothing);
    row("spot.status.set 4", "spot.status.set", R"({"key":"k","status":4})", "status must be 0-3", "", nothing);
    row("spot.status.set -1", "spot.status.set", R"({"key":"k","status":-1})", "status must be 0-3", "", nothing);
    // A status that is present but not a whole number reads as 0, which is in range, so the
    // command succeeds and takes the mark off. The same holds for 2.5 and null below: neither is
    // rounded or refused.
    row("spot.status.set text 2", "spot.status.set", R"({"key":"k","status":"2"})", "", none, {"setSpotStatus(k,0)"});
    row("spot.status.set 2.5", "spot.status.set", R"({"key":"k","status":2.5})", "", none, {"setSpotStatus(k,0)"});
    row("spot.status.set null", "spot.status.set", R"({"key":"k","status":null})", "", none, {"setSpotStatus(k,0)"});

    row("spot.log", "spot.log", R"({"key":"k"})", "", none, {"logSpot(k)"});
    // The trailing values are a connected radio, 1 kHz and hook result 1. The frequency has no
    // part in this command; it is given only to reach the last argument.
    row("spot.log not found", "spot.log", R"({"key":"k"})", "spot not found", "", {"logSpot(k)"}, true, 1, 1);
    // The window's own error text is passed to the client unchanged.
    row("spot.log write failed", "spot.log", R"({"key":"k"})", "Could not write contact log /x/y.jsonl", "",
        {"logSpot(k)"}, true, 1, 2);
    row("spot.log no key", "spot.log", "{}", "missing key", "", nothing);

    row("filter.set", "filter.set", R"({"dx":true,"search":"K1"})", "", none,
        {R"(applyFilterJson({"dx":true,"search":"K1"}))"});
    row("filter.set empty", "filter.set", "{}", "", none, {"applyFilterJson({})"});

    row("radio.get", "radio.get", "{}", "", R"({"connected":true,"freq_khz":14074.5,"mode":"USB"})",
        nothing, true, 14074.5);
    // Without a radio the command still succeeds and says so in its data, unlike the frequency and
    // mode commands, which report an error.
    row("radio.get disconnected", "radio.get", "{}", "", R"({"connected":false,"freq_khz":0,"mode":"USB"})",
        nothing, false, 0);
    row("radio.connect", "radio.connect", "{}", "", none, {"connectRadio()"});
    row("radio.disconnect", "radio.disconnect", "{}", "", none, {"disconnectRadio()"}, false);

    // The reply repeats the frequency that was asked for. The fake records numbers with six
    // significant digits, which 14074.5 just fits.
    row("radio.frequency.set", "radio.frequency.set", R"({"freq_khz":14074.5})", "",
        R"({"freq_khz":14074.5})", {"setRadioFrequency(14074.5)"});
    row("radio.frequency.set whole", "radio.frequency.set", R"({"freq_khz":7000})", "",
        R"({"freq_khz":7000})", {"setRadioFrequency(7000)"});
    // The radio is not connected in this row either, so the missing member is reported ahead of
    // the missing radio.
    row("radio.frequency.set missing", "radio.frequency.set", "{}", "missing freq_khz", "", nothing, false);
    row("radio.frequency.set not connected", "radio.frequency.set", R"({"freq_khz":7000})",
        "radio not connected", "", nothing, false);
    // A number sent as text reads as 0 and fails the lower check; it is not converted to 7000.
    row("radio.frequency.set text", "radio.frequency.set", R"({"freq_khz":"7000"})",
        "freq_khz must be above 0", "", nothing);
    row("radio.frequency.set zero", "radio.frequency.set", R"({"freq_khz":0})",
        "freq_khz must be above 0", "", nothing);
    row("radio.frequency.set negative", "radio.frequency.set", R"({"freq_khz":-14074})",
        "freq_khz must be above 0", "", nothing);
    // The radio counts in Hz: 1 Hz up to 100 GHz.
    row("radio.frequency.set 1 Hz", "radio.frequency.set", R"({"freq_khz":0.001})", "",
        R"({"freq_khz":0.001})", {"setRadioFrequency(0.001)"});
    // 100,000,000 kHz is 100 GHz, the upper limit, which is still accepted. The call reads 1e+08
    // because the fake writes the number with six significant digits; the value in the reply keeps
    // its full form.
    row("radio.frequency.set 100 GHz", "radio.frequency.set", R"({"freq_khz":100000000})", "",
        R"({"freq_khz":100000000})", {"setRadioFrequency(1e+08)"});
    // 0.0001 kHz is 0.1 Hz. It is above 0 and so passes that check, which is why the error is a
    // different one from the zero row's.
    row("radio.frequency.set under 1 Hz", "radio.frequency.set", R"({"freq_khz":0.0001})",
        "freq_khz out of range", "", nothing);
    // The smallest numbers a double can hold are still above 0, so this too has to be caught by
    // the range check.
    row("radio.frequency.set subnormal", "radio.frequency.set", R"({"freq_khz":1e-320})",
        "freq_khz out of range", "", nothing);
    // One hertz over the limit. A double near 100,000,000 still tells steps far smaller than 0.001
    // apart, so the excess is not rounded away.
    row("radio.frequency.set over 100 GHz", "radio.frequency.set", R"({"freq_khz":100000000.001})",
        "freq_khz out of range", "", nothing);
    // Finite as kilohertz, but times 1000 it exceeds the largest double, about 1.8e308, and
    // becomes infinite. It has to be refused before it is turned into a whole number of hertz.
    row("radio.frequency.set infinite in Hz", "radio.frequency.set", R"({"freq_khz":1e308})",
        "freq_khz out of range", "", nothing);

    row("radio.mode.set", "radio.mode.set", R"({"mode":"CW"})", "", none, {"setRadioMode(CW)"});
    // A mode that is present but not text is read as an empty string and handed on, hence the call
    // with nothing between its brackets.
    row("radio.mode.set mode a number", "radio.mode.set", R"({"mode":5})", "", none, {"setRadioMode()"});
    row("radio.mode.set missing", "radio.mode.set", "{}", "missing mode", "", nothing);
    row("radio.mode.set not connected", "radio.mode.set", R"({"mode":"CW"})", "radio not connected", "",
        nothing, false);
    // A connected radio that reports 0 kHz counts as one whose frequency has not been learned yet.
    row("radio.mode.set before a frequency", "radio.mode.set", R"({"mode":"CW"})",
        "radio frequency not known yet", "", nothing, true, 0);

    row("radio.volume.set passed on unclamped", "radio.volume.set", R"({"volume":150})", "", none,
        {"setRadioVolume(150)"}, false);
    // Text reads as 0, so this sets the volume to 0 and does not fail.
    row("radio.volume.set text", "radio.volume.set", R"({"volume":"50"})", "", none, {"setRadioVolume(0)"});
    row("radio.volume.set missing", "radio.volume.set", "{}", "missing volume (0-100)", "", nothing);
    row("radio.power.set", "radio.power.set", R"({"power":30})", "", none, {"setRadioPower(30)"});
    row("radio.power.set missing", "radio.power.set", "{}", "missing power (0-100)", "", nothing);
    // Unlike volume, power and filter, a missing member is no error here; whatever is not a JSON
    // true counts as false.
    row("radio.mute without data unmutes", "radio.mute", "{}", "", none, {"setRadioMute(false)"});
    row("radio.mute", "radio.mute", R"({"muted":true})", "", none, {"setRadioMute(true)"});
    row("radio.mute text true unmutes", "radio.mute", R"({"muted":"true"})", "", none, {"setRadioMute(false)"});
    row("radio.filter.set", "radio.filter.set", R"({"filter":2})", "", none, {"setRadioFilter(2)"});
    // The values named in the error text below are not enforced: 7 goes through to the window.
    row("radio.filter.set other value", "radio.filter.set", R"({"filter":7})", "", none, {"setRadioFilter(7)"});
    row("radio.filter.set missing", "radio.filter.set", "{}", "missing filter (0=narrow 1=normal 2=wide)", "",
        nothing);
    row("radio.keyspeed.set", "radio.keyspeed.set", R"({"wpm":25})", "", none, {"setKeySpeed(25)"});
    row("radio.keyspeed.set missing", "radio.keyspeed.set", "{}", "missing wpm", "", nothing);
    // Accepted with the radio disconnected; it is left to the window what to do then.
    row("radio.tune", "radio.tune", "{}", "", none, {"startTune()"}, false);
    row("refresh", "refresh", "{}", "", none, {"refreshAll()"});
    // The whole object is compared, so a build that reports another version or build time fails
    // this row.
    row("version.get", "version.get", "{}", "",
        R"({"app":"Varnel","build_time":1776702779,"version":"0.2.3-BETA"})", nothing);
}

void TestWsServer::commands()
{
    QFETCH(QString, cmd);
    QFETCH(QString, data);
    QFETCH(bool, radioConnected);
    QFETCH(double, radioKhz);
    QFETCH(int, hookResult);
    QFETCH(QString, error);
    QFETCH(QString, replyData);
    QFETCH(QStringList, calls);

    fake->radioConnected = radioConnected;
    fake->freqKhz = radioKhz;
    // One number drives two hooks: any value but 0 makes tuneToSpot() refuse, and 1 and 2 choose
    // the error of logSpot(). A row calls at most one of them, so the meanings do not clash.
    fake->tuneAccepted = hookResult == 0;
    fake->logError = hookResult == 1   ? QStringLiteral("spot not found")
                     : hookResult == 2 ? QStringLiteral("Could not write contact log /x/y.jsonl")
                                       : QString();

    ApiTestClient client;
    QVERIFY(client.open(server->port()));
    const QJsonObject reply = client.command(cmd, parseObject(data));
    QVERIFY(!reply.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(true));
        // QJsonObject keeps its members sorted by name, so the texts in the rows are written in
        // that order, as in connected, freq_khz, mode. The order on the wire is not tested here.
        QCOMPARE(canonical(reply.value(QLatin1String("data")).toObject()), replyData);
    } else {
        QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(false));
        QCOMPARE(reply.value(QLatin1String("error")).toString(), error);
    }
    // Compared after refusals as well as successes, so a command that answers with an error but
    // has already acted on the window is caught.
    QCOMPARE(fake->calls, calls);
}

void TestWsServer::readCommandsReturnWindowState()
{
    // Disconnected and yet with a frequency: the status must report the window's values as they
    // are, without replacing the frequency by 0.
    fake->radioConnected = false;
    fake->freqKhz = 7030.25;
    fake->visible = makeSpots(2);
    fake->all = makeSpots(4);
    fake->config = QJsonObject{{QStringLiteral("callsign"), QStringLiteral("N0CALL")},
                               {QStringLiteral("maxAgeMins"), 30}};
    fake->filter = QJsonObject{{QStringLiteral("dx"), false}, {QStringLiteral("max_age_mins"), 30}};

    ApiTestClient client;
    QVERIFY(client.open(server->port()));

    const QJsonObject status = client.command(QStringLiteral("status.get")).value(QLatin1String("data")).toObject();
    const QString expectedStatus = QStringLiteral(
        R"({"callsign":"N0CALL","radio_connected":false,"radio_freq_khz":7030.25,"radio_mode":"USB","total_spots":4,"visible_spots":2,"ws_clients":1,"ws_port":%1})")
                                       .arg(server->port());
    QCOMPARE(canonical(status), expectedStatus);
    // The greeting's status is the same object inside an event envelope.
    QCOMPARE(canonical(client.lastEvent(QStringLiteral("status")).value(QLatin1String("data")).toObject()),
             expectedStatus);

    QCOMPARE(client.command(QStringLiteral("config.get")).value(QLatin1String("data")).toObject(), fake->config);
    QCOMPARE(client.command(QStringLiteral("filter.get")).value(QLatin1String("data")).toObject(), fake->filter);

    const QJsonObject visible = client.command(QStringLiteral("spots.get")).value(QLatin1String("data")).toObject();
    // Two visible spots against four in total tell spots.get and spots.get_all apart.
    QCOMPARE(visible.value(QLatin1String("count")).toInt(), 2);
    QCOMPARE(visible.value(QLatin1String("spots")).toArray().size(), 2);
    const QJsonObject all = client.command(QStringLiteral("spots.get_all")).value(QLatin1String("data")).toObject();
    QCOMPARE(all.value(QLatin1String("count")).toInt(), 4);
    const QJsonArray allSpots = all.value(QLatin1String("spots")).toArray();
    QCOMPARE(allSpots.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(allSpots.at(i).toObject().value(QLatin1String("key")).toString(), fake->all.at(i).key());
    // The DX spot's key has the two bars side by side.
    QCOMPARE(allSpots.at(0).toObject().value(QLatin1String("key")).toString(), QStringLiteral("K0ABC||14000"));
}

void TestWsServer::changeEvents()
{
    fake->visible = makeSpots(1);
    fake->filter = QJsonObject{{QStringLiteral("sota"), true}};
    fake->config = QJsonObject{{QStringLiteral("maxAgeMins"), 30}};

    ApiTestClient client;
    QVERIFY(client.open(server->port()));

    QByteArray spotBytes;
    // The expected spot is written by the same routine the server's API code offers, so this test
    // fixes the event around it and leaves the form of the spot itself open.
    ApiJson::appendSpot(spotBytes, fake->visible.first());
    const QString spotText = QString::fromUtf8(spotBytes);
    // Each entry pairs a notification with the exact text a client must receive, including the
    // order of the members. A new event is covered by adding an entry.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { server->notifySpotsUpdated(); },
         QStringLiteral(R"({"type":"event","event":"spots.updated","data":{"spots":[%1],"count":1}})").arg(spotText)},
        {[&] { server->notifySpotStatusChanged(QStringLiteral("K1ABC|US-0001|14074"), 2); },
         QStringLiteral(R"({"type":"event","event":"spot.status.changed","data":{"key":"K1ABC|US-0001|14074","status":2}})")},
        {[&] { server->notifyRadioConnected(QStringLiteral("CW"), 7030.5); },
         QStringLiteral(R"({"type":"event","event":"radio.connected","data":{"freq_khz":7030.5,"mode":"CW"}})")},
        {[&] { server->notifyRadioConnected(QString(), 0); },
         QStringLiteral(R"({"type":"event","event":"radio.connected","data":{"freq_khz":0,"mode":""}})")},
        {[&] { server->notifyRadioDisconnected(); },
         QStringLiteral(R"({"type":"event","event":"radio.disconnected","data":{}})")},
        {[&] { server->notifyRadioFrequency(QStringLiteral("USB"), 14250); },
         QStringLiteral(R"({"type":"event","event":"radio.frequency","data":{"freq_khz":14250,"mode":"USB"}})")},
        {[&] { server->notifyFilterChanged(); },
         QStringLiteral(R"({"type":"event","event":"filter.changed","data":{"sota":true}})")},
        {[&] { server->notifyConfigChanged(); },
         QStringLiteral(R"({"type":"event","event":"config.changed","data":{"maxAgeMins":30}})")},
        {[&] { server->notifyKsConnected(QStringLiteral("127.0.0.1"), 2104); },
         QStringLiteral(R"({"type":"event","event":"ks.connected","data":{"host":"127.0.0.1","port":2104}})")},
        {[&] { server->notifyKsDisconnected(); },
         QStringLiteral(R"({"type":"event","event":"ks.disconnected","data":{}})")},
        {[&] { server->notifyError(QStringLiteral("boom")); },
         QStringLiteral(R"({"type":"event","event":"error","data":{"message":"boom"}})")},
    };
    for (const auto &[raise, expected] : cases) {
        // Taken before the event is raised, so the new message is the one at this index. Raising
        // several at once would let a wrong order go unnoticed.
        const int before = int(client.rawMessages().size());
        raise();
        QVERIFY(client.waitForMessages(before + 1));
        QCOMPARE(client.rawMessages().at(before), expected);
    }

    // The commands that change state announce it through the window.
    client.clearMessages();
    client.command(QStringLiteral("filter.set"), {});
    client.command(QStringLiteral("config.set"), {});
    // The key matches no spot in the fake's lists; the event is expected to carry key and status
    // all the same.
    client.command(QStringLiteral("spot.status.set"), parseObject(QStringLiteral(R"({"key":"Z||1","status":3})")));
    QCOMPARE(client.eventNames(), QStringList({QStringLiteral("filter.changed"), QStringLiteral("config.changed"),
                                               QStringLiteral("spot.status.changed")}));
    // Each event came before its command's reply.
    QCOMPARE(client.messages().at(0).value(QLatin1String("type")).toString(), QStringLiteral("event"));
    // An event, then the reply to the command that caused it. A client that waits for a reply must
    // be ready to take the event first.
    QCOMPARE(client.messages().at(1).value(QLatin1String("type")).toString(), QStringLiteral("reply"));
}

void TestWsServer::everyClientGetsTheSameText()
{
    fake->visible = makeSpots(50);
    std::vector<std::unique_ptr<ApiTestClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<ApiTestClient>());
        QVERIFY(clients.back()->open(server->port()));
    }
    // Clears what connecting twenty clients may have counted, so that the next check sees this one
    // notification alone.
    fake->spotListReads = 0;
    server->notifySpotsUpdated();
    // The list was read once for all twenty.
    QCOMPARE(fake->spotListReads, 1);
    QStringList texts;
    for (auto &client : clients) {
        QVERIFY(client->waitForEvent(QStringLiteral("spots.updated")));
        texts.append(client->rawMessages().last());
    }
    QCOMPARE(texts.size(), 20);
    // Equal to the first means equal to each other, so twenty texts need no comparison in pairs.
    QVERIFY(std::all_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t == texts.first(); }));
    QCOMPARE(parseObject(texts.first()).value(QLatin1String("data")).toObject().value(QLatin1String("count")).toInt(), 50);

    // The status tick: one build, the same text to all, counting all twenty.
    for (auto &client : clients)
        client->clearMessages();
    // The greetings have built statuses too. With the counter at 0 and the message lists cleared,
    // what follows comes from the timer.
    fake->statusReads = 0;
    for (auto &client : clients)
        QVERIFY(client->waitForEvent(QStringLiteral("status"), 1, 3000));
    // The fake counts a status read in isRadioConnected(). One read for twenty clients shows that
    // the text was built once and shared.
    QCOMPARE(fake->statusReads, 1);
    const QString tick = clients.front()->rawMessages().first();
    for (auto &client : clients)
        QCOMPARE(client->rawMessages().first(), tick);
    QCOMPARE(parseObject(tick).value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 20);
}

void TestWsServer::buildsNothingWithoutClients()
{
    fake->visible = makeSpots(10);
    // Every notification that changeEvents() covers is raised here with nobody connected. The ones
    // that carry spots, filter or config would show up in the fake's counters.
    server->notifySpotsUpdated();
    server->notifySpotStatusChanged(QStringLiteral("k"), 1);
    server->notifyRadioConnected(QStringLiteral("CW"), 7000);
    server->notifyRadioDisconnected();
    server->notifyRadioFrequency(QStringLiteral("CW"), 7000);
    server->notifyFilterChanged();
    server->notifyConfigChanged();
    server->notifyKsConnected(QStringLiteral("h"), 1);
    server->notifyKsDisconnected();
    server->notifyError(QStringLiteral("e"));
    QCOMPARE(fake->spotListReads, 0);
    QCOMPARE(fake->filterReads, 0);
    QCOMPARE(fake->configReads, 0);

    // A status tick passes without a client: nothing is read.
    QTest::qWait(WsServer::kStatusIntervalMs + 300);
    // The wait above is the tick's interval plus 300 ms, so at least one tick was due in it.
    QCOMPARE(fake->statusReads, 0);

    // With a client the same calls build their objects; without one again, they stop.
    {
        ApiTestClient client;
        QVERIFY(client.open(server->port()));
        // The greeting's status has been built, which shows that the zero counts above come from
        // the absence of clients and not from a counter that does not work.
        QVERIFY(fake->statusReads > 0);
        server->notifySpotsUpdated();
        QCOMPARE(fake->spotListReads, 1);
        client.close();
    }
    // The server learns of the closed connection through the event loop, so the count is polled.
    // Checking the counters earlier could still find a client to build for.
    QTRY_COMPARE(server->clientCount(), 0);
    fake->statusReads = 0;
    fake->spotListReads = 0;
    server->notifySpotsUpdated();
    QTest::qWait(WsServer::kStatusIntervalMs + 300);
    QCOMPARE(fake->spotListReads, 0);
    QCOMPARE(fake->statusReads, 0);
}

void TestWsServer::stopClosesClientsAndRestartWorks()
{
    // Kept for the restart below, since port() answers 0 once the server has stopped.
    const quint16 port = server->port();
    ApiTestClient first;
    ApiTestClient second;
    QVERIFY(first.open(port));
    QVERIFY(second.open(port));

    server->stop();
    QVERIFY(!server->isListening());
    QCOMPARE(server->port(), quint16(0));
    // The clients hear of the stop only when the event loop runs. Both must get a normal close
    // frame, not just a dropped connection.
    QVERIFY(first.waitForDisconnected());
    QVERIFY(second.waitForDisconnected());
    QCOMPARE(first.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(second.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(first.socket().closeReason(), QString());

    // Nobody is left to tick for.
    fake->statusReads = 0;
    QTest::qWait(WsServer::kStatusIntervalMs + 300);
    QCOMPARE(fake->statusReads, 0);

    // The same object on the same port: stop() has to release the listening socket completely for
    // this to succeed.
    QVERIFY(server->start(port, QStringLiteral("127.0.0.1")));
    ApiTestClient again;
    QVERIFY(again.open(port));
    QCOMPARE(again.events(QStringLiteral("hello")).first().value(QLatin1String("data")).toObject()
                 .value(QLatin1String("port")).toInt(),
             int(port));
    // The two clients from before the stop must not be counted any more.
    QCOMPARE(again.lastEvent(QStringLiteral("status")).value(QLatin1String("data")).toObject()
                 .value(QLatin1String("ws_clients")).toInt(),
             1);
}

void TestWsServer::clientLeavingEarlyIsHarmless()
{
    ApiTestClient stays;
    QVERIFY(stays.open(server->port()));
    for (int i = 0; i < 5; ++i) {
        // The upgrade request and the disconnection reach the server together, so the
        // greeting finds the client gone.
        QTcpSocket leaving;
        QSignalSpy connected(&leaving, &QTcpSocket::connected);
        leaving.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(connected.wait(5000));
        leaving.write(handshake(server->port(), QByteArray()));
        // flush() hands the request to the system without running the event loop, and abort() then
        // drops the connection at once. The server, on this same thread, has had no turn in
        // between.
        leaving.flush();
        leaving.abort();
    }
    // Gives the server time to take in all five connections and to reach the greetings it had put
    // off.
    QTest::qWait(50);
    const QJsonObject reply = stays.command(QStringLiteral("status.get"));
    // One is the client that stayed. A higher number would mean that a connection already gone is
    // still held as a client.
    QCOMPARE(reply.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 1);
    QCOMPARE(stays.events(QStringLiteral("hello")).size(), 1);
}

void TestWsServer::stopEndsHandshakesUnderWay()
{
    const quint16 port = server->port();
    QTcpSocket late;
    QSignalSpy connected(&late, &QTcpSocket::connected);
    QSignalSpy disconnected(&late, &QTcpSocket::disconnected);
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(connected.wait(5000));
    // Once the server has taken the connection, and before the upgrade request, stop.
    auto *listener = server->findChild<QTcpServer *>();
    QVERIFY(listener);
    // QTcpServer makes an accepted socket its child, so the child's appearance shows that the
    // server has the connection. Stopping earlier would test a connection still waiting in the
    // listen queue.
    QTRY_VERIFY(listener->findChild<QTcpSocket *>());
    server->stop();
    // A complete, valid request, sent after the stop. If the half-open connection had been left
    // alive, it could still be upgraded by this.
    late.write(handshake(port, QByteArray()));
    QVERIFY(disconnected.wait(5000));
    // The connection must end without an upgrade; what else the server may have written is left
    // open.
    QVERIFY(!late.readAll().startsWith("HTTP/1.1 101"));
    QCOMPARE(server->clientCount(), 0);
}

void TestWsServer::unfinishedHandshakesAreClosed()
{
    // Short, so that the test need not sit through the real limit.
    constexpr int kTimeoutMs = 300;
    constexpr int kIdle = 200;
    const quint16 port = server->port();
    // A client whose handshake completed is not touched by the limit. It connects under the
    // real limit, as a loaded run may take longer than the short one to finish a handshake.
    ApiTestClient client;
    QVERIFY(client.open(port));
    server->setHandshakeTimeout(kTimeoutMs);

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int closed = 0;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = idle.back().get();
        // The closings are counted as they happen, because the first sockets can run out of time
        // while later ones are still being opened.
        connect(socket, &QTcpSocket::disconnected, this, [&closed] { ++closed; });
        // One at a time, so that the server takes each before the next: a full listen queue
        // would hold the rest back from it.
        QSignalSpy connected(socket, &QTcpSocket::connected);
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(connected.wait(5000));
    }
    // Half an upgrade request is no better than none.
    QTcpSocket half;
    QSignalSpy halfConnected(&half, &QTcpSocket::connected);
    QSignalSpy halfClosed(&half, &QTcpSocket::disconnected);
    half.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(halfConnected.wait(5000));
    // With a five-digit port the first three lines take 16 + 23 + 20 = 59 bytes, so 60 bytes end
    // just inside the next header, well before the empty line that would complete the request.
    half.write(handshake(port, QByteArray()).left(60));

    // The sockets time out one after another, as they were opened. The 20 seconds are a generous
    // ceiling for a slow machine, not the time expected.
    QTRY_COMPARE_WITH_TIMEOUT(closed, kIdle, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(halfClosed.size(), 1, 5000);
    // And their sockets are gone on the server's side too.
    auto *listener = server->findChild<QTcpServer *>();
    QVERIFY(listener);
    // The client that is still connected must not have a socket among these children either, since
    // the list has to become empty while it is being served.
    QTRY_VERIFY(listener->findChildren<QTcpSocket *>().isEmpty());

    // Well past the limit the client is still served.
    QVERIFY(client.waitForEvent(QStringLiteral("status"), 2, 3000));
    // Its handshake was finished before the limit was shortened, and it has been connected for far
    // longer than 300 ms.
    QVERIFY(client.isConnected());
    const QJsonObject status = client.command(QStringLiteral("status.get"));
    QCOMPARE(status.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 1);
}

void TestWsServer::frameLengthForms_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");

    // A payload length up to 125 is in the second byte, up to 65535 in the next two bytes,
    // beyond in the next eight, most significant first.
    QTest::newRow("125") << 125 << QByteArray::fromHex("817d");
    // The first length that no longer fits the short form. The first 7e is the marker 126, the
    // last one the length, which happens to be the same number. The leading 81 marks a text
    // message in a single frame.
    QTest::newRow("126") << 126 << QByteArray::fromHex("817e007e");
    QTest::newRow("65535") << 65535 << QByteArray::fromHex("817effff");
    // One more than two bytes can hold: the marker is 127 (7f), and 65536 is 0x10000, written in
    // eight bytes.
    QTest::newRow("65536") << 65536 << QByteArray::fromHex("817f0000000000010000");
}

void TestWsServer::frameLengthForms()
{
    QFETCH(int, length);
    QFETCH(QByteArray, header);

    QTcpSocket raw;
    QByteArray buffer;
    // The buffer takes over the bytes that came behind the upgrade answer and is passed to each
    // readFrame() below, so no frame is lost between the two.
    QVERIFY(rawUpgrade(raw, server->port(), buffer));
    ApiTestClient client;
    QVERIFY(client.open(server->port()));
    QByteArray frameHeader;
    QByteArray payload;
    // The greeting first.
    QVERIFY(readFrame(raw, buffer, frameHeader, payload));
    QVERIFY(payload.contains("\"hello\""));

    const QByteArray prefix = R"({"type":"event","event":"error","data":{"message":")";
    const QByteArray suffix = R"("}})";
    // The filler makes the whole message exactly as long as the row asks. The prefix has 51
    // characters and the suffix 3, so 125 needs 71 of them. The letter x needs no escaping in JSON
    // and is one byte in UTF-8, so the length does not change on the way.
    const QByteArray text = prefix + QByteArray(length - prefix.size() - suffix.size(), 'x') + suffix;
    QCOMPARE(text.size(), qsizetype(length));
    // Only the filler is passed in; the server wraps it in the envelope, and the result must equal
    // the text built above.
    server->notifyError(QString::fromUtf8(text.mid(prefix.size(), length - prefix.size() - suffix.size())));

    // The greeting's status, and status ticks, may come between.
    int frames = 0;
    do {
        // Bounds the search, so that a server that keeps sending other messages fails the test and
        // does not hold it up.
        QVERIFY(++frames <= 5);
        QVERIFY(readFrame(raw, buffer, frameHeader, payload));
    } while (!payload.startsWith(prefix));
    // Compared as hex so that a mismatch is readable in the test's output.
    QCOMPARE(frameHeader.toHex(), header.toHex());
    QCOMPARE(payload, text);

    // A real client reads the same message whole.
    QVERIFY(client.waitForEvent(QStringLiteral("error")));
    QCOMPARE(client.lastEvent(QStringLiteral("error")).value(QLatin1String("data")).toObject()
                 .value(QLatin1String("message")).toString().size(),
             length - prefix.size() - suffix.size());
    QCOMPARE(client.rawMessages().filter(QStringLiteral("\"event\":\"error\"")).constFirst().toUtf8(), text);
}

void TestWsServer::failsOnATakenPort()
{
    QTcpServer taken;
    // Listening without a port number makes the system choose one, which is then known to be in
    // use.
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    WsServer other(fake.get(), nullptr);
    // A taken port is reported by the return value, and the object must be left as if it had not
    // been started, which the next lines check.
    QVERIFY(!other.start(taken.serverPort(), QStringLiteral("127.0.0.1")));
    QVERIFY(!other.isListening());
    QCOMPARE(other.port(), quint16(0));
    // A later attempt on a free port still works.
    QVERIFY(other.start(0, QStringLiteral("127.0.0.1")));
}

void TestWsServer::bindsTheNamedAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QHostAddress>("address");

    QTest::newRow("loopback") << "127.0.0.1" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("every IPv4 interface") << "0.0.0.0" << QHostAddress(QHostAddress::AnyIPv4);
    QTest::newRow("empty") << "" << QHostAddress(QHostAddress::LocalHost);
    // Names are not looked up. This one and the reserved .invalid name below get the loopback
    // address in the same way.
    QTest::newRow("localhost") << "localhost" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("a name") << "radio.example.invalid" << QHostAddress(QHostAddress::LocalHost);
    // Qt would read these as every interface; only the exact text means that.
    QTest::newRow("spaces around") << " 0.0.0.0 " << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("trailing newline") << "0.0.0.0\n" << QHostAddress(QHostAddress::LocalHost);
    // Other spellings of every interface.
    QTest::newRow("0") << "0" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("0.0") << "0.0" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("0x0") << "0x0" << QHostAddress(QHostAddress::LocalHost);
    // Only the IPv4 text opens the server to other machines; the IPv6 counterpart falls back to
    // loopback like any other text.
    QTest::newRow("every IPv6 interface") << "::" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 zeros written out") << "0:0:0:0:0:0:0:0" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv4-mapped any") << "::ffff:0.0.0.0" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 any with scope") << "::%lo" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("leading space") << " 0.0.0.0" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("trailing space") << "0.0.0.0 " << QHostAddress(QHostAddress::LocalHost);
    // Any other address, though Qt would listen on it as given.
    QTest::newRow("IPv4 address") << "192.0.2.2" << QHostAddress(QHostAddress::LocalHost);
    // The same address as in the row above: 192 × 16777216 + 0 × 65536 + 2 × 256 + 2 = 3221225986.
    QTest::newRow("IPv4 address as one number") << "3221225986" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 loopback") << "::1" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 unique local") << "fd00::2" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 link-local") << "fe80::1" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6 link-local with scope") << "fe80::1%lo" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("broadcast") << "255.255.255.255" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("multicast") << "224.0.0.1" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("other loopback address") << "127.0.0.2" << QHostAddress(QHostAddress::LocalHost);
}

void TestWsServer::bindsTheNamedAddress()
{
    QFETCH(QString, host);
    QFETCH(QHostAddress, address);
    server->stop();
    // A host that is not accepted does not make start() fail; the server runs on loopback instead,
    // and serverAddress() tells which address it got.
    QVERIFY(server->start(0, host));
    QCOMPARE(server->serverAddress(), address);
    ApiTestClient client;
    // Both expected addresses accept loopback connections, so a client can be served in every row.
    QVERIFY(client.open(server->port()));
}

void TestWsServer::checksTheOrigin_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("accepted");

    // Browsers send an Origin header with a WebSocket upgrade, while other programs usually send
    // none, so its absence must not shut them out.
    QTest::newRow("no origin") << QByteArray() << true;
    QTest::newRow("localhost") << QByteArray("Origin: http://localhost\r\n") << true;
    QTest::newRow("localhost with port") << QByteArray("Origin: http://localhost:8080\r\n") << true;
    QTest::newRow("loopback https") << QByteArray("Origin: https://127.0.0.1:3000\r\n") << true;
    QTest::newRow("IPv6 loopback") << QByteArray("Origin: http://[::1]:8000\r\n") << true;
    // Browsers send the word null for pages without a usable origin, such as sandboxed frames. It
    // is not the same as having no header.
    QTest::newRow("null") << QByteArray("Origin: null\r\n") << false;
    QTest::newRow("foreign site") << QByteArray("Origin: https://evil.example\r\n") << false;
    // Begins with an accepted host name, so a comparison of the first characters alone would let
    // it through. The next row does the same with the address.
    QTest::newRow("look-alike host") << QByteArray("Origin: http://localhost.evil.example\r\n") << false;
    QTest::newRow("look-alike address") << QByteArray("Origin: http://127.0.0.1.evil.example\r\n") << false;
    QTest::newRow("other loopback scheme") << QByteArray("Origin: file://localhost\r\n") << false;
    // The host after the @ is localhost, but an origin does not carry a user name, so the whole
    // value is refused.
    QTest::newRow("user info") << QByteArray("Origin: http://evil@localhost\r\n") << false;
    QTest::newRow("LAN address") << QByteArray("Origin: http://192.168.1.20\r\n") << false;
}

void TestWsServer::checksTheOrigin()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, accepted);
    QTcpSocket socket;
    // The socket belongs to this function, not to the helper, so an accepted connection stays open
    // and is still there to be counted below.
    const QByteArray status = rawHandshakeStatus(socket, server->port(), headers);
    // Checked on its own: a server that did not answer would otherwise pass the rows that expect a
    // refusal.
    QVERIFY2(!status.isEmpty(), "no answer to the upgrade request");
    QCOMPARE(status.startsWith("HTTP/1.1 101"), accepted);

    ApiTestClient observer;
    QVERIFY(observer.open(server->port()));
    const QJsonObject reply = observer.command(QStringLiteral("status.get"));
    // Two are the raw connection and the observer. After a refusal the observer is alone, so a
    // refused connection was not kept as a client.
    QCOMPARE(reply.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(),
             accepted ? 2 : 1);
}

void TestWsServer::oversizedMessageClosesOnlyItsClient()
{
    ApiTestClient big;
    ApiTestClient other;
    QVERIFY(big.open(server->port()));
    QVERIFY(other.open(server->port()));

    // Just under the limit is served.
    const QString padding(int(WsServer::kMaxIncomingMessageBytes) - 100, QLatin1Char('x'));
    // The text around the padding has 55 characters, so with the padding at 100 under the limit
    // the message is 45 bytes short of it.
    const QJsonObject reply = big.sendRaw(
        QStringLiteral(R"({"type":"cmd","cmd":"version.get","id":"near","pad":"%1"})").arg(padding));
    QCOMPARE(reply.value(QLatin1String("ok")), QJsonValue(true));

    const QString huge(2 * 1024 * 1024, QLatin1Char('y'));
    // Sent through the socket directly, because no reply is expected that a helper could wait for.
    big.socket().sendTextMessage(
        QStringLiteral(R"({"type":"cmd","cmd":"version.get","id":"huge","pad":"%1"})").arg(huge));
    QVERIFY(big.waitForDisconnected());
    // Close code 1009, which tells the client that its message was too big and that the server did
    // not simply go away.
    QCOMPARE(big.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    const QJsonObject status = other.command(QStringLiteral("status.get"));
    QCOMPARE(status.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 1);
}

void TestWsServer::stalledClientIsDropped()
{
    // About 1 MB of text per event.
    fake->visible = makeSpots(3000);

    QTcpSocket stalled;
    // With its buffer full at 4096 bytes, the socket stops taking data from the system. The
    // system's own buffers then fill up, and further events pile up on the server's side.
    stalled.setReadBufferSize(4096);
    QSignalSpy connected(&stalled, &QTcpSocket::connected);
    stalled.connectToHost(QHostAddress::LocalHost, server->port());
    QVERIFY(connected.wait(5000));
    stalled.write(handshake(server->port(), QByteArray()));

    ApiTestClient reader;
    QVERIFY(reader.open(server->port()));
    // Makes sure the stalled connection finished its handshake and counts as a client. If it did
    // not, the count of 1 at the end would prove nothing.
    QCOMPARE(reader.lastEvent(QStringLiteral("status")).value(QLatin1String("data")).toObject()
                 .value(QLatin1String("ws_clients")).toInt(),
             2);

    // At about 1 MB each this is some 120 MB, meant to be more than the system's socket buffers
    // take in, so that the backlog is left with the server.
    constexpr int kEvents = 120;
    for (int i = 0; i < kEvents; ++i) {
        server->notifySpotsUpdated();
        // The reader drains its socket between events; the stalled one never does.
        QVERIFY(reader.waitForEvent(QStringLiteral("spots.updated"), i + 1));
    }
    // Only the reader is left: the stalled client was dropped during the flood, without having
    // closed the connection itself.
    const QJsonObject status = reader.command(QStringLiteral("status.get"));
    QCOMPARE(status.value(QLatin1String("data")).toObject().value(QLatin1String("ws_clients")).toInt(), 1);
    // The reader got each event, so neither the stalled client nor its removal cost the others a
    // message.
    QCOMPARE(reader.events(QStringLiteral("spots.updated")).size(), kEvents);
}

// Starts the tests under a QCoreApplication, which supplies the event loop that sockets and timers
// need but requires no display.
QTEST_GUILESS_MAIN(TestWsServer)
#include "tst_wsserver.moc"
