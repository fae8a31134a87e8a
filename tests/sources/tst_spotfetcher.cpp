// The fetchers' network path against real local servers: HTTPS with the test
// certificate, polling, replies after stopping, errors, overlapping replies,
// redirects and the silent BOTA fetcher.
#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/ReplySizeLimit.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/LocalFeed.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackPorts.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTest>

#include <climits>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The path PotaSpotFetcher requests, as sendsTheFeedRequest() confirms; replies set for any other
// path would not reach it.
constexpr char kPotaPath[] = "/spot/";

// A feed of one spot whose callsign marks the reply, so that a test can tell which answer arrived.
// The callsign is pasted in unescaped and must hold no quotes or backslashes.
QByteArray potaBody(const char *callsign)
{
    return QByteArray(R"([{"activator": ")") + callsign
        + R"(", "reference": "US-0001", "frequency": "14062", "spotTime": "2025-05-01T12:00:00"}])";
}

// "[", blanks, "]": a valid empty feed of the given size.
QByteArray spacedEmptyArray(qint64 bytes)
{
    // Needs at least two bytes; with one, the closing bracket would overwrite the opening one. As
    // the content is valid at every such size, only the length can decide a test's outcome.
    QByteArray body(bytes, ' ');
    body[0] = '[';
    body[bytes - 1] = ']';
    return body;
}

// The emission counts from 0 and must already have happened, so wait on the spy first. A null
// string means that the emission carried no spots.
QString firstCallsign(const QSignalSpy &spy, int emission)
{
    const auto spots = spy.at(emission).at(0).value<QList<StationSpot>>();
    return spots.isEmpty() ? QString() : spots.at(0).callsign;
}

// Records the order in which a fetcher's emissions arrive.
struct SignalLog {
    // One list for all three signals shows their order relative to each other, which separate
    // QSignalSpy objects cannot.
    QStringList entries;
    // The lambdas hold this and have no context object, so the connections last as long as the
    // fetcher. The log must therefore not be moved or copied, and the fetcher must not emit after
    // the log is gone.
    explicit SignalLog(SpotFetcher *fetcher)
    {
        QObject::connect(fetcher, &SpotFetcher::fetchStarted, [this] { entries << "started"; });
        QObject::connect(fetcher, &SpotFetcher::fetchError,
                         [this](const QString &error) { entries << "error: " + error; });
        QObject::connect(fetcher, &SpotFetcher::spotsReady, [this](const QList<StationSpot> &spots) {
            entries << QStringLiteral("spots: %1").arg(spots.size());
        });
    }
};

} // namespace

// Each test runs against its own pair of servers, made in init(), so replies, held requests and
// request counts never carry over from one test to the next.
class TestSpotFetcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsTheFeedRequest_data();
    void sendsTheFeedRequest();
    void firstPollOnNextTurn();
    void stopBeforeFirstPollCancelsIt();
    void pollsAtTheInterval();
    void restartKeepsPollingWithoutAnExtraRequest();
    void pollIntervalGuards_data();
    void pollIntervalGuards();
    void replyAfterStopIsDelivered_data();
    void replyAfterStopIsDelivered();
    void networkErrorGivesOneError_data();
    void networkErrorGivesOneError();
    void replyAtTheSizeLimitIsRead();
    void announcedLengthIsJudgedBeforeTheBody_data();
    void announcedLengthIsJudgedBeforeTheBody();
    void stalledServerTimesOut();
    void badBodyGivesErrorThenEmptySpots();
    void overlappingRepliesInFinishOrder();
    void followsSecureRedirect();
    void refusesRedirectToPlainHttp();
    void destroyedWithReplyInFlight();
    void botaNeverEmits();

private:
    std::unique_ptr<LocalHttpServer> m_https;
    // Plain HTTP, for the redirect that must be refused and for the reply size limit tested
    // without a fetcher.
    std::unique_ptr<LocalHttpServer> m_http;
};

void TestSpotFetcher::initTestCase()
{
    // A proxy from the environment must not take over the loopback requests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Must come before the first request, because requests take the default TLS configuration at
    // the time they are made.
    LocalHttpServer::trustTestCertificate();
}

void TestSpotFetcher::init()
{
    // Qt Test calls init() before each data row as well as before each plain test; assigning here
    // destroys the servers of the previous one.
    m_https = std::make_unique<LocalHttpServer>(LocalHttpServer::Scheme::Https);
    m_http = std::make_unique<LocalHttpServer>(LocalHttpServer::Scheme::Http);
    QVERIFY(m_https->listen());
    QVERIFY(m_http->listen());
    // The standard answer. Tests that need another one set it for the same path before they fetch.
    m_https->setReply(kPotaPath, HttpReply::json(potaBody("K1ABC")));
}

void TestSpotFetcher::sendsTheFeedRequest_data()
{
    // Selects the fetcher in the switch of the test. GMA is its default branch, so a new row needs
    // a new case there or it would silently test GMA.
    QTest::addColumn<int>("feed");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<int>("spotCount");

    QTest::newRow("POTA") << 0 << QByteArray("/spot/") << QByteArray("pota_spots.json") << 2;
    QTest::newRow("SOTA") << 1 << QByteArray("/api/spots/-72") << QByteArray("sota_spots.json") << 2;
    QTest::newRow("WWFF") << 2 << QByteArray("/static/spots.json") << QByteArray("wwff_spots.json")
                          << 2;
    QTest::newRow("WWBOTA") << 3 << QByteArray("/spots/") << QByteArray("wwbota_spots.json") << 3;
    QTest::newRow("GMA") << 4 << QByteArray("/api/spots/gma/") << QByteArray("gma_spots.json") << 2;
}

void TestSpotFetcher::sendsTheFeedRequest()
{
    QFETCH(int, feed);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, fixture);
    QFETCH(int, spotCount);

    std::unique_ptr<SpotFetcher> fetcher;
    // Only the origin is handed to the fetcher, so the path checked below is the one the fetcher
    // itself asks for.
    const QUrl origin = m_https->origin();
    switch (feed) {
    case 0: fetcher = std::make_unique<LocalFeed<PotaSpotFetcher>>(origin); break;
    case 1: fetcher = std::make_unique<LocalFeed<SotaSpotFetcher>>(origin); break;
    case 2: fetcher = std::make_unique<LocalFeed<WwffSpotFetcher>>(origin); break;
    case 3: fetcher = std::make_unique<LocalFeed<WwbotaSpotFetcher>>(origin); break;
    default: fetcher = std::make_unique<LocalFeed<GmaSpotFetcher>>(origin); break;
    }
    m_https->setReply(path, HttpReply::json(readFeedFixture(fixture.constData())));

    SignalLog log(fetcher.get());
    QSignalSpy ready(fetcher.get(), &SpotFetcher::spotsReady);
    fetcher->fetch();
    QCOMPARE(log.entries, QStringList{"started"}); // before the request goes out
    // fetch() returns before the reply is there; wait() runs the event loop in which it arrives.
    QVERIFY(ready.wait());

    QCOMPARE(log.entries, (QStringList{"started", QStringLiteral("spots: %1").arg(spotCount)}));
    // Exactly one request also rules out a silent retry or a redirect.
    QCOMPARE(m_https->requests().size(), 1);
    const HttpRequest &request = m_https->requests().at(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, path);
    // The header is looked up by its lower-case name.
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Varnel/0.1 (Calvane)"));
}

void TestSpotFetcher::firstPollOnNextTurn()
{
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy started(&fetcher, &SpotFetcher::fetchStarted);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);

    // The argument is in seconds and the timer runs in milliseconds, hence 60000 below.
    fetcher.startPolling(60);
    QCOMPARE(started.size(), 0); // not from inside startPolling
    QVERIFY(fetcher.timer()->isActive());
    QVERIFY(!fetcher.timer()->isSingleShot());
    QCOMPARE(fetcher.timer()->interval(), 60000);

    // With the interval at a minute, a reply within the spy's default wait of five seconds can
    // only come from the separate first poll.
    QVERIFY(ready.wait());
    QCOMPARE(started.size(), 1);
    QCOMPARE(m_https->requests().size(), 1);
    QCOMPARE(firstCallsign(ready, 0), QStringLiteral("K1ABC"));
}

void TestSpotFetcher::stopBeforeFirstPollCancelsIt()
{
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy started(&fetcher, &SpotFetcher::fetchStarted);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);

    // Switched on and off again within one turn: no fetch at all.
    fetcher.startPolling(60);
    fetcher.stopPolling();
    // Runs the event loop long enough for a first poll that was queued and not cancelled to show
    // itself.
    QTest::qWait(50);
    QCOMPARE(started.size(), 0);
    QCOMPARE(m_https->requests().size(), 0);

    // On, off and on again within one turn: exactly one first fetch.
    fetcher.startPolling(60);
    // The stop has to take back the first poll queued by the first start. If it stayed queued, it
    // would run beside the one from the second start and make two requests.
    fetcher.stopPolling();
    fetcher.startPolling(60);
    QVERIFY(ready.wait());
    QTest::qWait(50);
    QCOMPARE(started.size(), 1);
    QCOMPARE(m_https->requests().size(), 1);
}

// The first poll comes at about 0 s, the next two at 1 s and 2 s. Three replies therefore take two
// intervals, which is 2000 ms or 1900 ms with timers 5 % early.
void TestSpotFetcher::pollsAtTheInterval()
{
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QElapsedTimer clock;
    clock.start();
    fetcher.startPolling(1);

    QVERIFY(ready.wait());
    QCOMPARE(m_https->requests().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 5000);
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    // One request for each emission, so no poll was doubled or dropped.
    QCOMPARE(m_https->requests().size(), 3);
}

void TestSpotFetcher::restartKeepsPollingWithoutAnExtraRequest()
{
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy started(&fetcher, &SpotFetcher::fetchStarted);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QElapsedTimer sinceStart;
    sinceStart.start();
    fetcher.startPolling(1);
    QVERIFY(ready.wait());
    QCOMPARE(started.size(), 1);

    // Restarting 600 ms into the countdown: nothing at once, and the next poll
    // comes a whole interval after the restart instead of 400 ms later.
    QTRY_VERIFY(sinceStart.elapsed() >= 600);
    QElapsedTimer sinceRestart;
    // Started before the restart, so the time measured can only be slightly longer than the real
    // countdown.
    sinceRestart.start();
    fetcher.startPolling(1);
    QTest::qWait(20);
    QCOMPARE(started.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 3000);
    // Tells the two behaviours apart: a full new interval takes about 1000 ms, a countdown left
    // running would end after about 400 ms. The 900 leaves room for early timers.
    QVERIFY2(sinceRestart.elapsed() >= 900, qPrintable(QString::number(sinceRestart.elapsed())));

    // A restart with another interval takes it over, still without a poll at once.
    fetcher.startPolling(120);
    QCOMPARE(fetcher.timer()->interval(), 120000);
    QVERIFY(fetcher.timer()->isActive());
    QTest::qWait(50);
    // Still two, so taking over the new interval did not trigger a poll of its own.
    QCOMPARE(started.size(), 2);

    // Starting again after a stop is a start from idle: one poll at once.
    fetcher.stopPolling();
    // The timer's state is what separates a restart from a start: once it is stopped, the next
    // startPolling() polls at once again.
    QVERIFY(!fetcher.timer()->isActive());
    fetcher.startPolling(60);
    QTRY_COMPARE(started.size(), 3);
}

void TestSpotFetcher::pollIntervalGuards_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("intervalMs");

    QTest::newRow("one second") << 1 << 1000;
    QTest::newRow("zero means a minute") << 0 << 60000;
    QTest::newRow("negative means a minute") << -5 << 60000;
    // 2147483 seconds are 2147483000 ms, just below the largest int of 2147483647.
    QTest::newRow("largest that fits") << 2147483 << 2147483000;
    // Times 1000 this would be 2147484000 and overflow an int, so the seconds have to be limited
    // before they are multiplied.
    QTest::newRow("one more is capped") << 2147484 << 2147483000;
    QTest::newRow("INT_MAX is capped") << INT_MAX << 2147483000;
}

void TestSpotFetcher::pollIntervalGuards()
{
    QFETCH(int, seconds);
    QFETCH(int, intervalMs);
    // Nothing listens behind a held server; only the timer is looked at.
    m_https->setHolding(true);
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    fetcher.startPolling(seconds);
    QVERIFY(fetcher.timer()->isActive());
    QCOMPARE(fetcher.timer()->interval(), intervalMs);
}

// Stopping ends the polling but does not abort a request already sent; its spots or its error
// still arrive.
void TestSpotFetcher::replyAfterStopIsDelivered_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("spots") << 200;
    QTest::newRow("server error") << 500;
}

void TestSpotFetcher::replyAfterStopIsDelivered()
{
    QFETCH(int, status);
    m_https->setHolding(true);
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);

    fetcher.startPolling(60);
    // The request must have reached the server before the stop. Earlier, the stop would merely
    // cancel the queued first poll and nothing would be left to answer.
    QTRY_COMPARE(m_https->heldCount(), 1);
    fetcher.stopPolling();
    QVERIFY(!fetcher.timer()->isActive());

    // Both rows send the same valid body, so the status alone decides between spots and an error.
    m_https->answerHeld(0, HttpReply{status, potaBody("LATE1"), {}});
    if (status == 200) {
        QVERIFY(ready.wait());
        QCOMPARE(firstCallsign(ready, 0), QStringLiteral("LATE1"));
        QCOMPARE(errors.size(), 0);
    } else {
        QVERIFY(errors.wait());
        QCOMPARE(ready.size(), 0);
    }
}

// Every kind must end in one fetchError and no spotsReady. An empty spot list would look like a
// feed that has no spots at the moment.
void TestSpotFetcher::networkErrorGivesOneError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not found") << QStringLiteral("404");
    QTest::newRow("server error") << QStringLiteral("500");
    QTest::newRow("connection refused") << QStringLiteral("refused");
    QTest::newRow("untrusted certificate") << QStringLiteral("untrusted");
    QTest::newRow("reply over 16 MiB") << QStringLiteral("oversized");
    QTest::newRow("reply over 16 MiB, no length announced") << QStringLiteral("oversized unannounced");
}

void TestSpotFetcher::networkErrorGivesOneError()
{
    QFETCH(QString, kind);
    QUrl origin = m_https->origin();
    QString expectedText;
    if (kind == QLatin1String("404")) {
        m_https->setReply(kPotaPath, HttpReply{404, "gone", {}});
        expectedText = QStringLiteral("Not Found");
    } else if (kind == QLatin1String("500")) {
        // The body is a valid empty feed, so parsing it in spite of the status would show up as a
        // spotsReady.
        m_https->setReply(kPotaPath, HttpReply{500, "[]", {}});
        expectedText = QStringLiteral("Internal Server Error");
    } else if (kind.startsWith(QLatin1String("oversized"))) {
        // One byte over the limit and still valid JSON, so nothing but the size can cause the
        // error.
        HttpReply big = HttpReply::json(spacedEmptyArray(SpotFetcher::kMaxReplyBytes + 1));
        // Without an announced length the excess shows only while the bytes come in, so this
        // covers the second way the limit has to work.
        big.announceLength = kind == QLatin1String("oversized");
        m_https->setReply(kPotaPath, big);
        expectedText = QStringLiteral("is larger than 16 MiB");
    } else if (kind == QLatin1String("refused")) {
        const quint16 port = refusedLoopbackPort();
        // Port 0 means that no refusing port was found.
        QVERIFY(port != 0);
        origin.setPort(port);
        expectedText = QStringLiteral("refused");
    } else {
        expectedText = QStringLiteral("SSL");
    }

    // Only the untrusted case leaves out the test certificate; requests take the
    // default configuration when they are made.
    const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    if (kind == QLatin1String("untrusted")) {
        QSslConfiguration bare = trusted;
        // Only the system's certificates remain, so the local server's certificate cannot be
        // verified.
        bare.setCaCertificates(QSslConfiguration::systemCaCertificates());
        QSslConfiguration::setDefaultConfiguration(bare);
    }
    // Runs on every way out, including the early return of a failed check. The default
    // configuration is shared by the whole process, and later tests would otherwise fail on the
    // certificate.
    const auto restore = qScopeGuard([&trusted] { QSslConfiguration::setDefaultConfiguration(trusted); });

    LocalFeed<PotaSpotFetcher> fetcher(origin);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);
    fetcher.fetch();
    QVERIFY(errors.wait());
    QTest::qWait(50); // nothing else may follow
    QCOMPARE(errors.size(), 1);
    QCOMPARE(ready.size(), 0);
    const QString text = errors.at(0).at(0).toString();
    // Only a part of the message is compared, without regard to case, as the rest of the wording
    // may come from Qt or the system.
    QVERIFY2(text.contains(expectedText, Qt::CaseInsensitive), qPrintable(text));
}

void TestSpotFetcher::replyAtTheSizeLimitIsRead()
{
    HttpReply full = HttpReply::json(spacedEmptyArray(SpotFetcher::kMaxReplyBytes));
    // With no length announced the bytes have to be counted, and a body of exactly the limit must
    // still pass: the limit is the largest size allowed.
    full.announceLength = false;
    m_https->setReply(kPotaPath, full);
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    SignalLog log(&fetcher);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    fetcher.fetch();
    // A body this large may need longer than the spy's default of five seconds.
    QVERIFY(ready.wait(20000));
    QCOMPARE(log.entries, (QStringList{"started", "spots: 0"}));
}

void TestSpotFetcher::announcedLengthIsJudgedBeforeTheBody_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("announced");

    constexpr qint64 small = ReplySizeLimit::kSmallReplyMaxBytes;
    constexpr qint64 feed = SpotFetcher::kMaxReplyBytes;
    QTest::newRow("over 1 MiB") << small << small + 1;
    // Exactly the limit, so this row takes the branch in which the body is read to its end.
    QTest::newRow("1 MiB") << small << small;
    QTest::newRow("over the feeds' cap") << feed << feed + 1;
}

void TestSpotFetcher::announcedLengthIsJudgedBeforeTheBody()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, announced);

    // The server sends the head with its Content-Length and keeps the body back.
    HttpReply held = HttpReply::json(spacedEmptyArray(announced));
    held.holdBody = true;
    m_http->setReply(kPotaPath, held);
    QNetworkAccessManager manager;
    // Declared after the manager and thus destroyed before it. The manager is the reply's parent
    // and would otherwise delete it first, leaving the pointer to delete it again.
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(m_http->url(kPotaPath))));
    // Applied before the event loop runs again, so the head of the reply cannot arrive unnoticed.
    // The same holds for the two spies.
    ReplySizeLimit::apply(reply.get(), limit);
    QSignalSpy head(reply.get(), &QNetworkReply::metaDataChanged);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);

    if (announced > limit) {
        // Refused on the announcement alone: the client hangs up while the body waits.
        QVERIFY(finished.wait());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // A cancelled reply does not say why; exceeded() tells the size limit apart from any other
        // abort.
        QVERIFY(ReplySizeLimit::exceeded(reply.get(), limit));
        // The server learns of the closed connection only in a later turn of the event loop, so
        // this is polled.
        QTRY_COMPARE(m_http->closedBeforeBodyCount(), 1);
        QCOMPARE(m_http->heldBodyCount(), 0);
    } else {
        QVERIFY(head.wait());
        // The head is in and the body is still held, so an allowed length has not ended the reply.
        QVERIFY(reply->isRunning());
        QCOMPARE(m_http->heldBodyCount(), 1);
        m_http->releaseBodies();
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // Nothing has read from the reply, so all its bytes must still be there: applying the
        // limit may not consume any.
        QCOMPARE(reply->bytesAvailable(), announced);
        QVERIFY(!ReplySizeLimit::exceeded(reply.get(), limit));
        QCOMPARE(m_http->closedBeforeBodyCount(), 0);
    }
}

void TestSpotFetcher::stalledServerTimesOut()
{
    m_https->setHolding(true);
    // The second argument shortens the transfer timeout so that the test need not wait for the
    // real one.
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin(), 300ms);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);
    QElapsedTimer clock;
    clock.start();
    fetcher.fetch();
    QVERIFY(errors.wait(5000));
    // An error before that would have another cause than the timeout; the margin below 300 ms
    // allows for timers that fire early.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(ready.size(), 0);
    // The real timeout is far too long to wait for, so its value is checked instead.
    QCOMPARE(SpotFetcher::kTransferTimeout, 30000ms);
}

// Unlike a network error, a body that cannot be parsed gives both signals: the error first, then
// spotsReady with an empty list.
void TestSpotFetcher::badBodyGivesErrorThenEmptySpots()
{
    m_https->setReply(kPotaPath, HttpReply::json("<html>maintenance</html>"));
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    SignalLog log(&fetcher);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    fetcher.fetch();
    QVERIFY(ready.wait());
    QCOMPARE(log.entries, (QStringList{"started", "error: POTA JSON parse error: illegal value",
                                       "spots: 0"}));
}

void TestSpotFetcher::overlappingRepliesInFinishOrder()
{
    m_https->setHolding(true);
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy started(&fetcher, &SpotFetcher::fetchStarted);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);

    fetcher.fetch();
    fetcher.fetch(); // no check for the one still in flight
    QCOMPARE(started.size(), 2);
    // Both must be held before either is answered, or the replies would not overlap.
    QTRY_COMPARE(m_https->heldCount(), 2);

    // The later entry is answered first and its reply awaited before the other goes out, which
    // fixes the finishing order. The callsigns follow the order of the answers, so it does not
    // matter which request reached the server first.
    m_https->answerHeld(1, HttpReply::json(potaBody("SECOND")));
    QVERIFY(ready.wait());
    m_https->answerHeld(0, HttpReply::json(potaBody("FIRST")));
    QVERIFY(ready.wait());
    QCOMPARE(ready.size(), 2);
    QCOMPARE(firstCallsign(ready, 0), QStringLiteral("SECOND"));
    QCOMPARE(firstCallsign(ready, 1), QStringLiteral("FIRST"));
}

void TestSpotFetcher::followsSecureRedirect()
{
    m_https->setReply(kPotaPath, HttpReply::redirect(m_https->url("/v2/spot/")));
    m_https->setReply("/v2/spot/", HttpReply::json(potaBody("MOVED")));
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);
    fetcher.fetch();
    QVERIFY(ready.wait());
    QCOMPARE(errors.size(), 0);
    QCOMPARE(firstCallsign(ready, 0), QStringLiteral("MOVED"));
    // One for the old path and one for the new; the second must carry the user agent too.
    QCOMPARE(m_https->requests().size(), 2);
    QCOMPARE(m_https->requests().at(1).headers.value("user-agent"),
             QByteArray("Varnel/0.1 (Calvane)"));
}

void TestSpotFetcher::refusesRedirectToPlainHttp()
{
    // The plain server has a good answer ready, so following the redirect would show as spots and
    // as a request there.
    m_http->setReply(kPotaPath, HttpReply::json(potaBody("PLAIN")));
    m_https->setReply(kPotaPath, HttpReply::redirect(m_http->url(kPotaPath)));
    LocalFeed<PotaSpotFetcher> fetcher(m_https->origin());
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);
    fetcher.fetch();
    QVERIFY(errors.wait());
    QTest::qWait(50);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(ready.size(), 0);
    // Refusing must happen before anything is sent in the clear, not after the reply is in.
    QCOMPARE(m_http->requests().size(), 0);
}

void TestSpotFetcher::destroyedWithReplyInFlight()
{
    m_https->setHolding(true);
    // A plain pointer, because the fetcher has to be deleted in the middle of the test while its
    // request is open.
    auto *fetcher = new LocalFeed<PotaSpotFetcher>(m_https->origin());
    int emissions = 0;
    connect(fetcher, &SpotFetcher::spotsReady, this, [&emissions] { ++emissions; });
    connect(fetcher, &SpotFetcher::fetchError, this, [&emissions] { ++emissions; });
    fetcher->startPolling(60);
    QTRY_COMPARE(m_https->heldCount(), 1);

    delete fetcher;
    // The answer comes after the fetcher is gone; it must neither crash nor reach the handlers
    // that were connected to it.
    m_https->answerHeld(0, HttpReply::json(potaBody("GONE")));
    QTest::qWait(100);
    QCOMPARE(emissions, 0);
}

// There is no BOTA feed, so polling and fetching must stay silent: no start, no spots and no
// error.
void TestSpotFetcher::botaNeverEmits()
{
    BotaSpotFetcher fetcher;
    QSignalSpy started(&fetcher, &SpotFetcher::fetchStarted);
    QSignalSpy ready(&fetcher, &SpotFetcher::spotsReady);
    QSignalSpy errors(&fetcher, &SpotFetcher::fetchError);

    fetcher.startPolling(1);
    fetcher.fetch();
    // Long enough for the first poll and one timer round.
    QTest::qWait(1300);
    fetcher.startPolling(1);
    // Goes through restarting, stopping and fetching while stopped as well, in case one of them
    // reaches the shared request path.
    fetcher.stopPolling();
    fetcher.fetch();
    QTest::qWait(50);
    QCOMPARE(started.size(), 0);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(errors.size(), 0);
}

QTEST_GUILESS_MAIN(TestSpotFetcher)
#include "tst_spotfetcher.moc"
