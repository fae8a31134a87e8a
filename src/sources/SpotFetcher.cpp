/*
 * Polls one feed over HTTP and reports the outcome through signals. The poll timer calls the
 * subclass's fetch, which passes its URL to sendRequest; the finished reply reaches handleReply,
 * which checks size, then network error, and only then lets the subclass's parseResponse make
 * spots of the body. The other readers serve parseResponse: they check the JSON root and turn
 * members into texts, numbers and times, with an empty, zero or invalid value for input they can't
 * use.
 */
#include "SpotFetcher.h"

#include "sources/ReplySizeLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>

namespace {

constexpr char kUserAgent[] = "Varnel/0.1 (Calvane)";

// A zone designator is a trailing Z (either case) or an offset after the time.
// The date's own dashes come before the T (or space), so only the time part is
// searched for a minus sign.
bool hasZoneDesignator(const QString &text)
{
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z')))
        return true;
    if (text.contains(QLatin1Char('+')))
        return true;
    int separator = text.indexOf(QLatin1Char('T'));
    if (separator < 0)
        separator = text.indexOf(QLatin1Char('t'));
    if (separator < 0)
        separator = text.indexOf(QLatin1Char(' '));
    // A date alone has no separator, so its dashes are not mistaken for an offset.
    return separator >= 0 && text.indexOf(QLatin1Char('-'), separator + 1) >= 0;
}

} // namespace

SpotFetcher::SpotFetcher(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
    , pollTimer(new QTimer(this))
{
    registerStationSpotMetaTypes();
    pollTimer->setSingleShot(false);
    connect(pollTimer, &QTimer::timeout, this, &SpotFetcher::fetch);
}

// QObject drops every connection before it deletes its children, so replies that
// die with the client can no longer reach handleReply.
SpotFetcher::~SpotFetcher() = default;

void SpotFetcher::startPolling(int seconds)
{
    if (seconds <= 0)
        seconds = kDefaultPollSecs;
    else if (seconds > kMaxPollSecs)
        seconds = kMaxPollSecs;

    // Read before start, which makes the timer active. A call while polling only sets the new
    // period and restarts the wait, without an extra fetch.
    const bool wasRunning = pollTimer->isActive();
    pollTimer->start(seconds * 1000);
    // Start, stop and start within one turn still gives a single first fetch: the flag is set
    // until the queued call runs, so the second start queues nothing.
    if (wasRunning || m_firstFetchQueued)
        return;
    // A stop before the next turn cancels the first fetch: a feed switched off during start-up
    // must not fetch.
    m_firstFetchQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_firstFetchQueued = false;
        if (pollTimer->isActive())
            fetch();
    });
}

void SpotFetcher::stopPolling()
{
    // A request already sent is not aborted; its reply still goes through handleReply.
    pollTimer->stop();
}

void SpotFetcher::sendRequest(const QString &feedUrl)
{
    emit fetchStarted();

    QUrl url(feedUrl);
    // Only scheme, host and port are swapped, so the test server sees the feed's real path and
    // query.
    if (m_testOrigin.isValid()) {
        url.setScheme(m_testOrigin.scheme());
        url.setHost(m_testOrigin.host());
        url.setPort(m_testOrigin.port());
    }

    QNetworkReply *reply = networkManager->get(serviceRequest(url, m_transferTimeout));
    // The lambda carries its own reply, so requests that overlap are each handled with the right
    // one.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleReply(reply); });
    ReplySizeLimit::apply(reply, kMaxReplyBytes);
}

QNetworkRequest SpotFetcher::serviceRequest(const QUrl &url,
                                            std::chrono::milliseconds transferTimeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    // Redirects are followed, except from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Without a limit a stalled server would keep its request open for the whole run.
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    return request;
}

void SpotFetcher::handleReply(QNetworkReply *reply)
{
    // Deletion waits for the event loop, so the reply can still be read below and every return
    // path is covered.
    reply->deleteLater();
    // Checked before the error: a reply cut off for its size also carries the error of an aborted
    // request, whose text would hide the real cause.
    if (ReplySizeLimit::exceeded(reply, kMaxReplyBytes)) {
        emit fetchError(QStringLiteral("Reply from %1 is larger than %2 MiB")
                            .arg(reply->url().toDisplayString())
                            .arg(kMaxReplyBytes / (1024 * 1024)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit fetchError(reply->errorString());
        return;
    }
    // parseResponse may itself emit fetchError and return an empty list; spotsReady then follows
    // with that empty list.
    const QList<StationSpot> spots = parseResponse(reply->readAll());
    emit spotsReady(spots);
}

void SpotFetcher::setTestEndpoint(const QUrl &origin, std::chrono::milliseconds transferTimeout)
{
    m_testOrigin = origin;
    m_transferTimeout = transferTimeout;
}

// Emits the error itself, so a caller only passes the false on and nothing is reported twice.
bool SpotFetcher::parseDocument(const QByteArray &body, const char *feed, QJsonDocument &document)
{
    QJsonParseError error;
    document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    emit fetchError(QStringLiteral("%1 JSON parse error: %2")
                        .arg(QLatin1String(feed), error.errorString()));
    return false;
}

// root is written only on success.
bool SpotFetcher::readArrayRoot(const QByteArray &body, const char *feed, QJsonArray &root)
{
    QJsonDocument document;
    if (!parseDocument(body, feed, document))
        return false;
    if (!document.isArray()) {
        emit fetchError(QStringLiteral("%1 response is not a JSON array").arg(QLatin1String(feed)));
        return false;
    }
    root = document.array();
    return true;
}

bool SpotFetcher::readObjectRoot(const QByteArray &body, const char *feed, QJsonObject &root)
{
    QJsonDocument document;
    if (!parseDocument(body, feed, document))
        return false;
    if (!document.isObject()) {
        emit fetchError(QStringLiteral("%1 response is not a JSON object").arg(QLatin1String(feed)));
        return false;
    }
    root = document.object();
    return true;
}

// A missing key, a null and a number all read as empty text, so callers need only test isEmpty.
QString SpotFetcher::readText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

QString SpotFetcher::readCode(const QJsonObject &object, const char *key)
{
    const QString text = readText(object, key);
    if (text.size() <= kMaxCodeChars)
        return text;
    // Never keep half of a surrogate pair.
    const qsizetype cut = text.at(kMaxCodeChars - 1).isHighSurrogate() ? kMaxCodeChars - 1
                                                                       : kMaxCodeChars;
    // The cut can leave a blank at the end, hence the second trim.
    return text.left(cut).trimmed();
}

double SpotFetcher::readNumberOrNumericText(const QJsonValue &value)
{
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0.0;
    }
    // Texts such as "inf" and "nan" convert with ok set, so the flag alone does not keep them out.
    return std::isfinite(number) ? number : 0.0;
}

// Values above 1000 are taken as kHz, the rest as MHz: 7032 stays 7032 and 7.032 becomes 7032,
// while exactly 1000 becomes 1000000.
double SpotFetcher::khzFromKhzOrMhz(double value)
{
    return knownKhz(value > 1000.0 ? value : value * 1000.0);
}

double SpotFetcher::knownKhz(double khz)
{
    return std::isfinite(khz) && khz >= 0.0 ? khz : 0.0;
}

QDateTime SpotFetcher::readUtcTime(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.isEmpty())
        return QDateTime();
    // Without a zone Qt would read the text as local time and shift the spot by the machine's UTC
    // offset.
    if (!hasZoneDesignator(iso))
        iso.append(QLatin1Char('Z'));

    QDateTime time = QDateTime::fromString(iso, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // An offset is folded into the time here: 12:30+02:00 becomes 10:30 UTC.
    if (time.isValid() && time.timeSpec() != Qt::UTC)
        time = time.toUTC();
    return time;
}
