/*
 * Runs KsClient against a WebSocket server on the loopback interface and checks both directions:
 * the exact JSON text the client sends, and the signals it raises for text it receives. linkUp
 * brings a client and a fake to a common starting point, with the link open, the announce
 * delivered and id 1 spent, so a test's own first command carries id 2. Tests of failed or
 * interrupted links set the endpoint and enable the client themselves, then let the short retry
 * interval do the work. Where the client's own signals do not tell enough, its socket and retry
 * timer are looked up as child objects.
 */
#include "radio/KsClient.h"
#include "support/FakeCompanion.h"
#include "support/LoopbackPorts.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <memory>

using Sender = std::function<void(KsClient &)>;
// Lets a QVariant hold a Sender, which the "send" column of the command table needs. The macro has
// to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Sender)

namespace {

// Short enough that retries happen within a test, long enough for a loopback handshake.
constexpr int kTestRetryMs = 100;

// The announce as it must appear on the wire. Tests compare it as text, so key order and the
// absence of spaces count too, and the id is a string: announceText(3) ends in
// "id":"3","type":"cmd"}.
QString announceText(int id)
{
    return QStringLiteral(R"({"cmd":"link.announce","data":{"controller":"Varnel"},"id":"%1","type":"cmd"})")
        .arg(id);
}

// Finds the socket through the client's object tree, and gives null if there is no such child.
// Tests attach their spies to it before enabling the client, so that the first attempt is recorded
// as well.
QWebSocket *socketOf(KsClient &client)
{
    return client.findChild<QWebSocket *>();
}

// Counts how often the socket entered the connecting state, whatever became of the attempt: the
// sequence connecting, unconnected, connecting gives 2.
int connectAttempts(const QSignalSpy &stateSpy)
{
    int n = 0;
    for (const QList<QVariant> &args : stateSpy)
        if (args.at(0).value<QAbstractSocket::SocketState>() == QAbstractSocket::ConnectingState)
            ++n;
    return n;
}

} // namespace

// Each test builds its own client, so ids start again at 1 and no test depends on what another
// left behind.
class TestKsClient : public QObject
{
    Q_OBJECT

private slots:
    void announcesOnLink();
    void commands_data();
    void commands();
    void commandsWhileNotLinkedAreDropped();
    void idsContinueAcrossReconnection();
    void disableReleasesAndCloses();
    void destroyWhileLinkedClosesWithoutRelease();
    void enablingTwiceMakesNoSecondAttempt();
    void missingCompanionIsRetriedQuietly_data();
    void missingCompanionIsRetriedQuietly();
    void linksWhenCompanionAppears();
    void disableDuringAttemptDoesNotLink();
    void endpointChangeWhileLinked();
    void ipv6Endpoint();
    void events_data();
    void events();
    void incomingSizeCap_data();
    void incomingSizeCap();

private:
    // Enables the client towards the fake and waits for the link and its announce.
    bool linkUp(KsClient &client, FakeCompanion &fake);
};

// Returns false if the link or the announce fails to arrive within five seconds each; callers wrap
// it in QVERIFY. Waiting for the announce as well means that later message counts start from
// exactly one.
bool TestKsClient::linkUp(KsClient &client, FakeCompanion &fake)
{
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy received(&fake, &FakeCompanion::messageReceived);
    client.setRetryIntervalMs(kTestRetryMs);
    // The endpoint is set before enabling, since enabling starts the first attempt at once.
    client.setEndpoint(QStringLiteral("127.0.0.1"), fake.port());
    client.setEnabled(true);
    // wait() returns only for a further emission, so a signal that has already come must be looked
    // for first, or the wait would run into its timeout. The announce below needs this more: it
    // may arrive while the link is still being waited for.
    if (linked.isEmpty() && !linked.wait(5000))
        return false;
    if (received.isEmpty() && !received.wait(5000))
        return false;
    return client.isConnected();
}

void TestKsClient::announcesOnLink()
{
    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    QVERIFY(!client.isConnected());
    // Read before linkUp, which replaces this default with the short test interval.
    QCOMPARE(client.retryIntervalMs(), 15000);

    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QVERIFY(linkUp(client, fake));
    QCOMPARE(linked.count(), 1);
    QCOMPARE(fake.rawMessages(), QStringList{announceText(1)});
}

// Each row pairs a call with the full text it must produce. The id is 2 throughout, because
// linkUp's announce has used 1.
void TestKsClient::commands_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<QString>("expected");

    // Values go out unchanged: no range checks, no CW offset on the spot frequency.
    QTest::newRow("tune") << Sender([](KsClient &c) { c.tune(14062.5, QStringLiteral("CW")); })
                          << R"({"cmd":"link.tune","data":{"freq_khz":14062.5,"mode":"CW"},"id":"2","type":"cmd"})";
    // A whole number of kilohertz is written without a decimal point, unlike the 14062.5 above.
    QTest::newRow("frequency") << Sender([](KsClient &c) { c.setFrequency(7074); })
                               << R"({"cmd":"radio.frequency.set","data":{"freq_khz":7074},"id":"2","type":"cmd"})";
    QTest::newRow("mode") << Sender([](KsClient &c) { c.setMode(QStringLiteral("USB")); })
                          << R"({"cmd":"radio.mode.set","data":{"mode":"USB"},"id":"2","type":"cmd"})";
    QTest::newRow("volume") << Sender([](KsClient &c) { c.setVolume(150); })
                            << R"({"cmd":"radio.volume.set","data":{"volume":150},"id":"2","type":"cmd"})";
    QTest::newRow("power") << Sender([](KsClient &c) { c.setRfPower(-5); })
                           << R"({"cmd":"radio.power.set","data":{"power":-5},"id":"2","type":"cmd"})";
    QTest::newRow("mute") << Sender([](KsClient &c) { c.setMute(true); })
                          << R"({"cmd":"radio.mute","data":{"muted":true},"id":"2","type":"cmd"})";
    QTest::newRow("filter") << Sender([](KsClient &c) { c.setFilter(2); })
                            << R"({"cmd":"radio.filter.set","data":{"filter":2},"id":"2","type":"cmd"})";
    QTest::newRow("keyspeed") << Sender([](KsClient &c) { c.setKeySpeed(99); })
                              << R"({"cmd":"radio.keyspeed.set","data":{"wpm":99},"id":"2","type":"cmd"})";
    // A command without arguments leaves the data key out altogether; it does not send an empty
    // object.
    QTest::newRow("start tune") << Sender([](KsClient &c) { c.startTune(); })
                                << R"({"cmd":"radio.tune","id":"2","type":"cmd"})";
    QTest::newRow("tune with non-ASCII mode")
        << Sender([](KsClient &c) { c.tune(3573, QStringLiteral("FT8—é")); })
        << R"({"cmd":"link.tune","data":{"freq_khz":3573,"mode":"FT8—é"},"id":"2","type":"cmd"})";
}

void TestKsClient::commands()
{
    QFETCH(Sender, send);
    QFETCH(QString, expected);

    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    QVERIFY(linkUp(client, fake));

    send(client);
    // Sending returns before the fake has read anything, so the count is polled. Entry 0 is the
    // announce and entry 1 the command under test.
    QTRY_COMPARE(fake.rawMessages().size(), 2);
    QCOMPARE(fake.rawMessages().at(1), expected);
}

void TestKsClient::commandsWhileNotLinkedAreDropped()
{
    // The port has to be known before anything listens on it: the client first fails there, and
    // the fake opens the same port later.
    const quint16 port = freeLoopbackPort();
    QVERIFY(port != 0);
    KsClient client;
    client.setRetryIntervalMs(kTestRetryMs);
    client.setEndpoint(QStringLiteral("127.0.0.1"), port);

    // Idle, then trying: neither queues the request nor spends an id on it.
    client.tune(14074, QStringLiteral("FT8"));
    client.setEnabled(true);
    client.setVolume(10);
    client.startTune();

    FakeCompanion fake;
    // Attaching the spy this late loses nothing. Nothing listened on the port until now, and no
    // events are processed between listen() and wait().
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QVERIFY(fake.listen(port));
    QVERIFY(linked.wait(5000));
    client.setKeySpeed(25);
    QTRY_COMPARE(fake.rawMessages().size(), 2);
    QCOMPARE(fake.rawMessages().at(0), announceText(1));
    QCOMPARE(fake.commandNames().at(1), QStringLiteral("radio.keyspeed.set"));
    // Three requests were dropped above. Had each of them spent an id, the announce would carry 4
    // and this command 5.
    QCOMPARE(fake.messages().at(1).value("id").toString(), QStringLiteral("2"));
}

void TestKsClient::idsContinueAcrossReconnection()
{
    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    // Both spies exist before linkUp, so the first link is included and the reconnection brings
    // the count to 2.
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    QVERIFY(linkUp(client, fake));
    client.setMute(false);
    QTRY_COMPARE(fake.messages().size(), 2);

    // The companion drops the link; the retry timer brings it back.
    fake.closeClients();
    QVERIFY(lost.wait(5000));
    QVERIFY(!client.isConnected());
    client.setMute(true); // lost: not linked
    QTRY_COMPARE_WITH_TIMEOUT(linked.count(), 2, 5000);
    QCOMPARE(lost.count(), 1);
    QTRY_COMPARE(fake.messages().size(), 3);
    // Announce 1, mute 2, then announce 3: the counter belongs to the client and outlives the
    // connection. It also shows that the mute requested while the link was down took no id, or
    // this would be 4.
    QCOMPARE(fake.rawMessages().at(2), announceText(3));
    QCOMPARE(fake.connectionsSeen(), 2);
}

// Disabling is the orderly way out: the release is sent first and the socket closed after it, so
// the peer can still read it. The ids run announce 1, filter 2, release 3.
void TestKsClient::disableReleasesAndCloses()
{
    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    QVERIFY(linkUp(client, fake));
    client.setFilter(0);

    client.setEnabled(false);
    // The flag follows the socket's own report, which may come at once or later.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QVERIFY(!client.isConnected());

    // Once the fake has seen the closure, no further message can come over this connection, so the
    // last one can be judged.
    QTRY_COMPARE(fake.disconnectionsSeen(), 1);
    QCOMPARE(fake.rawMessages().last(), QStringLiteral(R"({"cmd":"link.release","id":"3","type":"cmd"})"));
    QCOMPARE(fake.lastCloseCode(), QWebSocketProtocol::CloseCodeNormal);

    // A retry timer left running would link again behind the user's back, so it must have stopped
    // along with the link.
    QTimer *retry = client.findChild<QTimer *>();
    QVERIFY(retry);
    QVERIFY(!retry->isActive());
    // Disabled: requests go nowhere.
    client.tune(7030, QStringLiteral("CW"));
    // Three full retry intervals pass, which would be time enough for an unwanted reconnection to
    // show.
    QTest::qWait(3 * kTestRetryMs);
    QCOMPARE(fake.connectionsSeen(), 1);
    QCOMPARE(fake.messages().size(), 3);
}

void TestKsClient::destroyWhileLinkedClosesWithoutRelease()
{
    FakeCompanion fake;
    QVERIFY(fake.listen());
    // Held by pointer so that the test decides when the destructor runs, with the fake and the spy
    // still there to observe it.
    auto client = std::make_unique<KsClient>();
    QVERIFY(linkUp(*client, fake));
    QSignalSpy lost(client.get(), &KsClient::disconnectedFromKs);

    client.reset();
    // Nothing is reported from the destructor: its parent may be half gone.
    QCOMPARE(lost.count(), 0);
    QTRY_COMPARE(fake.disconnectionsSeen(), 1);
    // Unlike disabling, destruction sends no link.release: the announce stays the only command,
    // though the close code is still the normal one.
    QCOMPARE(fake.commandNames(), QStringList{QStringLiteral("link.announce")});
    QCOMPARE(fake.lastCloseCode(), QWebSocketProtocol::CloseCodeNormal);
}

// The retry interval is left at its default of 15 seconds, so the timer is sure to be still
// counting when the client is enabled again.
void TestKsClient::enablingTwiceMakesNoSecondAttempt()
{
    const quint16 port = refusedLoopbackPort();
    QVERIFY(port != 0);
    KsClient client;
    client.setEndpoint(QStringLiteral("127.0.0.1"), port);
    QSignalSpy states(socketOf(client), &QWebSocket::stateChanged);
    client.setEnabled(true);
    // No events have been processed yet, so the attempt starts inside setEnabled(), and so does
    // the retry timer checked below; it does not wait for the attempt to fail.
    QCOMPARE(connectAttempts(states), 1);
    QTimer *retry = client.findChild<QTimer *>();
    QVERIFY(retry && retry->isActive());
    const int remaining = retry->remainingTime();

    client.setEnabled(true);
    QCOMPARE(connectAttempts(states), 1);
    // The countdown must go on from where it was. The two readings may be equal when they fall
    // within the same millisecond, but a restart would push the time back up.
    QVERIFY(retry->remainingTime() <= remaining);
}

// The kinds fail at different stages: no TCP connection, a connection without a completed
// handshake, and a host text that cannot be used at all.
void TestKsClient::missingCompanionIsRetriedQuietly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("port refused") << "refused";
    QTest::newRow("peer drops the handshake") << "drop";
    QTest::newRow("host text is no host") << "badhost";
}

void TestKsClient::missingCompanionIsRetriedQuietly()
{
    QFETCH(QString, kind);

    // Accepts TCP and hangs up at once, so every attempt fails after it started.
    QTcpServer dropper;
    // Tells whether an attempt reached this server, which is wanted for one kind and forbidden for
    // the others.
    int dropped = 0;
    connect(&dropper, &QTcpServer::newConnection, &dropper, [&] {
        // One notification may stand for several waiting connections, so the queue is emptied
        // until it returns null.
        while (QTcpSocket *s = dropper.nextPendingConnection()) {
            ++dropped;
            s->close();
            s->deleteLater();
        }
    });

    KsClient client;
    client.setRetryIntervalMs(20);
    if (kind == QLatin1String("refused")) {
        const quint16 port = refusedLoopbackPort();
        QVERIFY(port != 0);
        client.setEndpoint(QStringLiteral("127.0.0.1"), port);
    } else if (kind == QLatin1String("drop")) {
        QVERIFY(dropper.listen(QHostAddress::LocalHost, 0));
        client.setEndpoint(QStringLiteral("127.0.0.1"), dropper.serverPort());
    } else {
        // Pasted into a URL this would name a listening port and a path of its own.
        QVERIFY(dropper.listen(QHostAddress::LocalHost, 0));
        client.setEndpoint(QStringLiteral("127.0.0.1:%1/x").arg(dropper.serverPort()), 2104);
    }

    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    // Failures are spied on at the socket, because the client's own signals are expected to stay
    // silent. The overload has to be named since QWebSocket::error is also a getter.
    QSignalSpy errors(socketOf(client), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    QSignalSpy socketDisconnects(socketOf(client), &QWebSocket::disconnected);
    client.setEnabled(true);

    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 3, 5000);
    if (kind == QLatin1String("drop")) {
        QVERIFY(dropped >= 3);
        // The socket itself reports the failed attempts as disconnections.
        QVERIFY(socketDisconnects.count() >= 2);
    } else {
        // For the bad host this shows that the port inside the text was never used: the server was
        // listening there and saw nobody. For the refused port the server was not opened.
        QCOMPARE(dropped, 0);
    }
    QCOMPARE(linked.count(), 0);
    // Loss is reported only for a link that had been established. A client that passed on the
    // socket's disconnections would fail here in the handshake case.
    QCOMPARE(lost.count(), 0);
    QVERIFY(!client.isConnected());
}

void TestKsClient::linksWhenCompanionAppears()
{
    const quint16 port = freeLoopbackPort();
    QVERIFY(port != 0);
    KsClient client;
    client.setRetryIntervalMs(kTestRetryMs);
    client.setEndpoint(QStringLiteral("127.0.0.1"), port);
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    client.setEnabled(true);
    // Here the timeout is the wanted result: three retry intervals go by without a link, so the
    // client is well into retrying when the fake appears.
    QVERIFY(!linked.wait(3 * kTestRetryMs));

    FakeCompanion fake;
    QVERIFY(fake.listen(port));
    // Nothing is called on the client after the fake starts to listen; the retry timer alone has
    // to find it.
    QVERIFY(linked.wait(5000));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(fake.connectionsSeen(), 1);
}

void TestKsClient::disableDuringAttemptDoesNotLink()
{
    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    client.setRetryIntervalMs(kTestRetryMs);
    client.setEndpoint(QStringLiteral("127.0.0.1"), fake.port());
    QSignalSpy linked(&client, &KsClient::connectedToKs);

    // No events are processed between the two calls, so the attempt is still under way when it is
    // cancelled.
    client.setEnabled(true);
    client.setEnabled(false);
    QVERIFY(!linked.wait(5 * kTestRetryMs));
    QVERIFY(!client.isConnected());
    QCOMPARE(fake.clientCount(), 0);
    // An attempt that never became a link sends neither an announce nor a release.
    QVERIFY(fake.messages().isEmpty());
}

// Disabling before the change lets the release go to the old companion. Enabling follows
// immediately, when the old socket may not have finished closing, and the new attempt has to cope
// with that.
void TestKsClient::endpointChangeWhileLinked()
{
    FakeCompanion first;
    FakeCompanion second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    KsClient client;
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    QVERIFY(linkUp(client, first));

    // What the bridge dialog does on OK.
    client.setEnabled(false);
    client.setEndpoint(QStringLiteral("127.0.0.1"), second.port());
    client.setEnabled(true);

    // Whether the old link reports its closure at once or later, the new endpoint is
    // linked no later than the next retry.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(linked.count(), 2, 5000);
    QTRY_COMPARE(second.messages().size(), 1);
    // The first companion received ids 1 and 2, announce and release, and the numbering goes on at
    // the new endpoint.
    QCOMPARE(second.rawMessages().at(0), announceText(3));
    QCOMPARE(first.commandNames(), (QStringList{QStringLiteral("link.announce"), QStringLiteral("link.release")}));
    // After the change, no retry went back to the old endpoint.
    QCOMPARE(first.connectionsSeen(), 1);
}

void TestKsClient::ipv6Endpoint()
{
    FakeCompanion fake;
    // A failure to listen is taken as a machine without IPv6, and the test is skipped, not failed.
    if (!fake.listen(0, QHostAddress::LocalHostIPv6))
        QSKIP("no IPv6 loopback here");
    KsClient client;
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    // The host is given bare. In a URL an IPv6 address needs brackets, or its colons would be
    // confused with the one before the port.
    client.setEndpoint(QStringLiteral("::1"), fake.port());
    // The retry interval is still the default 15 seconds, longer than the wait below, so the very
    // first attempt has to succeed.
    client.setEnabled(true);
    QVERIFY(linked.wait(5000));
    QTRY_COMPARE(fake.rawMessages(), QStringList{announceText(1)});
}

// Each row gives a text and the signals it must cause. An empty list is an expectation too: that
// signal must not be raised.
void TestKsClient::events_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("frequencies"); // each a QVariantList {khz, mode}
    QTest::addColumn<QVariantList>("rigStates");

    // One entry holding the pair; braces around a QVariantList would read as a copy to one
    // compiler and as a list of one to another.
    auto freq = [](double khz, const QString &mode) {
        QVariantList one;
        one.append(QVariant(QVariantList{khz, mode}));
        return one;
    };
    const QVariantList none;

    QTest::newRow("radio.frequency")
        << R"({"type":"event","event":"radio.frequency","data":{"freq_khz":14285.5,"mode":"USB"}})"
        << freq(14285.5, "USB") << none;
    // The event name alone is enough to raise the signal; whatever is missing becomes 0 and an
    // empty mode.
    QTest::newRow("radio.frequency without data")
        << R"({"type":"event","event":"radio.frequency"})" << freq(0, "") << none;
    // Values are not converted: the string "14074" does not count as a number and 7 does not count
    // as a mode, so both fall back as if absent.
    QTest::newRow("radio.frequency with wrong types")
        << R"({"type":"event","event":"radio.frequency","data":{"freq_khz":"14074","mode":7}})"
        << freq(0, "") << none;
    QTest::newRow("radio.frequency with data not an object")
        << R"({"type":"event","event":"radio.frequency","data":[14074,"FT8"]})" << freq(0, "") << none;
    // The frequency carried by this event is not passed on; only the connection state is.
    QTest::newRow("radio.connected")
        << R"({"type":"event","event":"radio.connected","data":{"freq_khz":7000,"mode":"CW"}})" << none
        << QVariantList{true};
    QTest::newRow("radio.disconnected") << R"({"type":"event","event":"radio.disconnected","data":{}})" << none
                                        << QVariantList{false};
    // A status event yields its frequency with an empty mode, even though radio_mode is filled in,
    // and its radio_connected raises no signal.
    QTest::newRow("status with frequency")
        << R"({"type":"event","event":"status","data":{"radio_connected":true,"radio_freq_khz":10136,"radio_mode":"FT8"}})"
        << freq(10136, "") << none;
    // The presence of the key decides, not its value: 0 is reported here, while the next row,
    // without the key, reports nothing.
    QTest::newRow("status with zero frequency")
        << R"({"type":"event","event":"status","data":{"radio_freq_khz":0}})" << freq(0, "") << none;
    QTest::newRow("status without frequency")
        << R"({"type":"event","event":"status","data":{"radio_connected":true,"radio_mode":"FT8"}})" << none
        << none;
    QTest::newRow("reply") << R"({"type":"reply","id":"2","ok":true,"data":{"freq_khz":14074,"mode":"FT8"}})"
                           << none << none;
    QTest::newRow("event name inside a command")
        << R"({"type":"cmd","event":"radio.frequency","data":{"freq_khz":14074,"mode":"FT8"}})" << none << none;
    // Type and event name are matched exactly, including case.
    QTest::newRow("type in other case")
        << R"({"type":"Event","event":"radio.connected","data":{}})" << none << none;
    QTest::newRow("event name in other case")
        << R"({"type":"event","event":"Radio.Connected","data":{}})" << none << none;
    QTest::newRow("unknown event") << R"({"type":"event","event":"spots.updated","data":{"count":0}})" << none
                                   << none;
    QTest::newRow("not JSON") << "radio.frequency 14074 FT8" << none << none;
    QTest::newRow("truncated JSON") << R"({"type":"event","event":"radio.connected")" << none << none;
    QTest::newRow("JSON array") << R"([{"type":"event","event":"radio.connected"}])" << none << none;
    QTest::newRow("empty text") << "" << none << none;
}

void TestKsClient::events()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, frequencies);
    QFETCH(QVariantList, rigStates);

    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    QVERIFY(linkUp(client, fake));
    QSignalSpy freqSpy(&client, &KsClient::radioFrequency);
    QSignalSpy rigSpy(&client, &KsClient::radioConnectedChanged);

    fake.sendText(text);
    // Messages arrive in order, so once the marker is in, the message under test was read.
    fake.sendRadioFrequency(1.5, QStringLiteral("MARK"));
    QTRY_VERIFY(!freqSpy.isEmpty() && freqSpy.last().at(1).toString() == QLatin1String("MARK"));
    // The marker has done its work, so it is removed before counting; what remains came from the
    // message under test.
    freqSpy.removeLast();

    // A mismatch ends the test here, which keeps the indexes in the loop within range.
    QCOMPARE(freqSpy.count(), frequencies.size());
    for (int i = 0; i < frequencies.size(); ++i) {
        const QVariantList want = frequencies.at(i).toList();
        QCOMPARE(freqSpy.at(i).at(0).toDouble(), want.at(0).toDouble());
        QCOMPARE(freqSpy.at(i).at(1).toString(), want.at(1).toString());
    }
    QCOMPARE(rigSpy.count(), rigStates.size());
    for (int i = 0; i < rigStates.size(); ++i)
        QCOMPARE(rigSpy.at(i).at(0).toBool(), rigStates.at(i).toBool());
    // Not even malformed text may cost the link.
    QVERIFY(client.isConnected());
}

void TestKsClient::incomingSizeCap_data()
{
    QTest::addColumn<int>("extra");
    QTest::newRow("exactly the cap") << 0;
    QTest::newRow("one byte over") << 1;
}

void TestKsClient::incomingSizeCap()
{
    QFETCH(int, extra);

    FakeCompanion fake;
    QVERIFY(fake.listen());
    KsClient client;
    QSignalSpy linked(&client, &KsClient::connectedToKs);
    QSignalSpy lost(&client, &KsClient::disconnectedFromKs);
    QSignalSpy freqSpy(&client, &KsClient::radioFrequency);
    QVERIFY(linkUp(client, fake));

    // A valid event padded to the exact size under test (ASCII: characters are bytes).
    const QString head = QStringLiteral(R"({"type":"event","event":"radio.frequency","data":{"freq_khz":14074,"mode":"FT8","pad":")");
    const QString tail = QStringLiteral(R"("}})");
    // The cap applies to the whole message, so the padding is what remains after the head and
    // tail: with one extra byte, just one more x is inserted.
    const int size = int(KsClient::kMaxIncomingMessageBytes) + extra;
    const QString text = head + QString(size - head.size() - tail.size(), QLatin1Char('x')) + tail;
    // Guards the arithmetic above, and the next check shows that the text is valid JSON, so a
    // refusal can only be due to its size.
    QCOMPARE(text.toUtf8().size(), size);
    QVERIFY(QJsonDocument::fromJson(text.toUtf8()).isObject());

    fake.sendText(text);
    if (extra == 0) {
        QVERIFY(freqSpy.wait(5000));
        QCOMPARE(freqSpy.at(0).at(0).toDouble(), 14074.0);
        QCOMPARE(lost.count(), 0);
        QVERIFY(client.isConnected());
        return;
    }
    QVERIFY(lost.wait(5000));
    // The oversized event is dropped whole; its frequency, readable near the start, is not
    // reported.
    QCOMPARE(freqSpy.count(), 0);
    QTRY_COMPARE(fake.disconnectionsSeen(), 1);
    QCOMPARE(fake.lastCloseCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // The ordinary retry links again.
    QTRY_COMPARE_WITH_TIMEOUT(linked.count(), 2, 5000);
    // The test sent no command of its own, so the second announce directly follows the first and
    // carries id 2.
    QTRY_COMPARE(fake.rawMessages().last(), announceText(2));
}

QTEST_GUILESS_MAIN(TestKsClient)
#include "tst_ksclient.moc"
