// The update check against a local HTTPS server: which answers announce a newer build, that
// the request is plain, that failures stay silent, and that of two checks in a row only the
// second can announce.
#include "sources/UpdateChecker.h"

#include "sources/ReplySizeLimit.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackPorts.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each test registers its answer under this path, and requestIsPlain() compares it with the path
// that arrived. It is written out here and not taken from the checker, so a changed path there
// fails the tests.
const QByteArray kPath = "/varnel-build-time";

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// Each test builds its own server and checker; only the certificate trust set up in initTestCase()
// is shared. Functions ending in _data supply rows, and the function of the same name runs once
// per row.
class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void requestIsPlain();
    void oversizedAnswerIsSilent_data();
    void oversizedAnswerIsSilent();
    void refusedConnectionIsSilent();
    void secondCheckReplacesFirst();

private:
    // Waits until the checker has released its reply, so a missing signal is final.
    static bool waitUntilIdle(UpdateChecker &checker);
};

void TestUpdateChecker::initTestCase()
{
    // Has to happen before the first HTTPS check: with an untrusted certificate the handshake
    // would fail and no answer would reach the checker.
    LocalHttpServer::trustTestCertificate();
    // Most rows are computed from this constant, but the "negative" row is written out by hand and
    // depends on its present value. Whoever changes the build time has to adjust both.
    QCOMPARE(UpdateChecker::kBuildTimeSecs, Q_INT64_C(1776702779));
}

// Relies on the running reply being a child of the checker. Call it after checkForUpdates(): with
// no reply yet the condition holds at once and nothing is waited for. qWaitFor() runs the event
// loop, so network events and deferred deletes are handled meanwhile; after 10 seconds it gives up
// and returns false.
bool TestUpdateChecker::waitUntilIdle(UpdateChecker &checker)
{
    return QTest::qWaitFor([&] { return checker.findChild<QNetworkReply *>() == nullptr; },
                           10000);
}

void TestUpdateChecker::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("announced"); // empty: nothing

    const qint64 build = UpdateChecker::kBuildTimeSecs;
    // The comparison is strict: 1776702780 against a build of 1776702779 is announced, while the
    // equal value in the next row is not.
    QTest::newRow("one second newer") << 200 << number(build + 1) << QString::number(build + 1);
    QTest::newRow("equal") << 200 << number(build) << QString();
    QTest::newRow("older") << 200 << number(build - 86400) << QString();
    QTest::newRow("padded") << 200 << " \r\n\t" + number(build + 60) + "\n\n"
                            << QString::number(build + 60);
    // The expected text has no leading zero, so the signal must carry the parsed number and not
    // the body as received.
    QTest::newRow("leading zeros") << 200 << "0" + number(build + 5) << QString::number(build + 5);
    // The leading digits alone would count as newer. The row passes only if the whole trimmed body
    // has to be a number.
    QTest::newRow("letters after") << 200 << number(build + 1) + "abc" << QString();
    QTest::newRow("space inside") << 200 << number(build + 1) + " 2" << QString();
    // Without its sign this value would be 11 seconds newer than the build, so a parser that
    // dropped the minus would announce it.
    QTest::newRow("negative") << 200 << QByteArray("-1776702790") << QString();
    QTest::newRow("zero") << 200 << QByteArray("0") << QString();
    QTest::newRow("empty") << 200 << QByteArray() << QString();
    QTest::newRow("blank") << 200 << QByteArray(" \n ") << QString();
    QTest::newRow("fraction") << 200 << number(build + 1) + ".5" << QString();
    // About 1e20, past the largest signed (about 9.2e18) and unsigned (about 1.8e19) 64-bit
    // values. Overflow must count as no number, not wrap or clamp to something newer.
    QTest::newRow("beyond 64 bits") << 200 << QByteArray("99999999999999999999") << QString();
    QTest::newRow("json") << 200 << "{\"build\":" + number(build + 1) + "}" << QString();
    // The HTTP status does not decide: a newer number is announced even with a 500. The 404 row
    // stays silent because its text is no number.
    QTest::newRow("error status, newer body") << 500 << number(build + 2)
                                              << QString::number(build + 2);
    QTest::newRow("not found page") << 404 << QByteArray("not here") << QString();
}

void TestUpdateChecker::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, announced);

    LocalHttpServer server(LocalHttpServer::Scheme::Https);
    QVERIFY(server.listen());
    server.setReply(kPath, HttpReply{status, body, {}});

    UpdateChecker checker;
    checker.setServer(server.origin());
    // Connected before the check starts, so no signal can be missed.
    QSignalSpy spy(&checker, &UpdateChecker::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(waitUntilIdle(checker));

    // Shows that the request did reach the server. Without this, a failed connection would look
    // the same as a rejected body in the silent rows.
    QCOMPARE(server.requests().size(), 1);
    if (announced.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), announced);
    }
}

void TestUpdateChecker::oversizedAnswerIsSilent_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<bool>("announced");

    // The limit is inclusive: exactly this many bytes still pass, one more does not. Both sizes
    // run with and without an announced length, so the checker cannot rely on the header and has
    // to watch the bytes that arrive.
    constexpr qsizetype limit = ReplySizeLimit::kSmallReplyMaxBytes;
    QTest::newRow("1 MiB") << limit << true << true;
    QTest::newRow("1 MiB, no length") << limit << false << true;
    QTest::newRow("over 1 MiB") << limit + 1 << true << false;
    QTest::newRow("over 1 MiB, no length") << limit + 1 << false << false;
    QTest::newRow("far over, no length") << 8 * limit << false << false;
}

void TestUpdateChecker::oversizedAnswerIsSilent()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, announceLength);
    QFETCH(bool, announced);

    // A newer build's time padded with white space, which alone would not stop it.
    QByteArray body = number(UpdateChecker::kBuildTimeSecs + 1);
    // Fills up to exactly the wanted size: the number has 10 digits, so a body of 1048576 bytes
    // gets 1048566 spaces. The size must not be smaller than the number itself.
    body.append(size - body.size(), ' ');
    LocalHttpServer server(LocalHttpServer::Scheme::Https);
    QVERIFY(server.listen());
    HttpReply reply{200, body, {}};
    reply.announceLength = announceLength;
    server.setReply(kPath, reply);

    UpdateChecker checker;
    checker.setServer(server.origin());
    QSignalSpy spy(&checker, &UpdateChecker::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(waitUntilIdle(checker));
    QCOMPARE(spy.count(), announced ? 1 : 0);
}

void TestUpdateChecker::requestIsPlain()
{
    LocalHttpServer server(LocalHttpServer::Scheme::Https);
    QVERIFY(server.listen());
    // A valid number far below the build time, so the check ends normally with nothing to
    // announce.
    server.setReply(kPath, HttpReply{200, "1", {}});

    UpdateChecker checker;
    checker.setServer(server.origin());
    checker.checkForUpdates();
    QVERIFY(waitUntilIdle(checker));

    // QCOMPARE leaves the function on a mismatch, which keeps first() below from running on an
    // empty list.
    QCOMPARE(server.requests().size(), 1);
    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, kPath);
    // Our own feeds' agent is not sent here.
    QVERIFY(!request.headers.value("user-agent").contains("Varnel"));
}

void TestUpdateChecker::refusedConnectionIsSilent()
{
    const quint16 port = refusedLoopbackPort();
    // Zero means that no refusing port was found; the test then fails here instead of checking
    // against a meaningless address.
    QVERIFY(port != 0);

    UpdateChecker checker;
    QUrl origin(QStringLiteral("https://127.0.0.1"));
    origin.setPort(port);
    checker.setServer(origin);
    QSignalSpy spy(&checker, &UpdateChecker::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(waitUntilIdle(checker));
    QCOMPARE(spy.count(), 0);
}

void TestUpdateChecker::secondCheckReplacesFirst()
{
    LocalHttpServer server(LocalHttpServer::Scheme::Https);
    QVERIFY(server.listen());
    // From here on requests are kept unanswered until answerHeld(), which lets the test choose
    // when each reply arrives.
    server.setHolding(true);

    UpdateChecker checker;
    checker.setServer(server.origin());
    QSignalSpy spy(&checker, &UpdateChecker::updateAvailable);
    checker.checkForUpdates();
    // The first request has to reach the server before the second check starts. If it were
    // replaced earlier it might never be sent, and the count of 2 below would not be reached.
    QTRY_COMPARE(server.heldCount(), 1);
    checker.checkForUpdates();
    QTRY_COMPARE(server.heldCount(), 2);
    // The first reply is gone once the event loop has run; only the second is in flight.
    QTRY_COMPARE(checker.findChildren<QNetworkReply *>().size(), 1);

    // The first request's answer comes late and newer than anything: it must not count.
    const qint64 build = UpdateChecker::kBuildTimeSecs;
    // Index 0 is used twice because an answered request leaves the held list, which moves the
    // second one to the front. The abandoned check gets build + 1000 and the live one build + 10,
    // so the announced value tells which reply was used.
    server.answerHeld(0, HttpReply{200, number(build + 1000), {}});
    server.answerHeld(0, HttpReply{200, number(build + 10), {}});
    QVERIFY(waitUntilIdle(checker));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString::number(build + 10));
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
