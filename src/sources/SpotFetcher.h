// Base of the programme spot feeds: owns one HTTP client and one repeating poll
// timer, sends one GET per poll and turns each finished reply into a list of spots.
// Lives on the main thread and is driven by its event loop. Failures (network,
// TLS, HTTP status, unusable body) are reported only through fetchError(text).
#pragma once

#include "model/StationSpot.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

class QJsonArray;
class QJsonDocument;
class QJsonObject;
class QJsonValue;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class SpotFetcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpotFetcher)

signals:
    void spotsReady(QList<StationSpot> spots);
    void fetchError(QString error);
    void fetchStarted();

public slots:
    // One poll of the source.
    virtual void fetch() = 0;

public:
    static constexpr int kDefaultPollSecs = 60;
    // The largest interval whose millisecond count still fits the timer's int.
    static constexpr int kMaxPollSecs = 2147483;
    static constexpr std::chrono::milliseconds kTransferTimeout{30000};
    // Real feeds send well under 1 MiB; parsing runs on the main thread.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;
    // Callsigns, references and modes are a few characters. Longer ones are cut before any
    // case conversion: Qt 6.4 converts case in time quadratic in the length of a text whose
    // converted form grows (ß → SS, İ → i̇).
    static constexpr int kMaxCodeChars = 64;

    explicit SpotFetcher(QObject *parent = nullptr);
    ~SpotFetcher() override;

    // Starts or restarts polling; the first poll of an idle fetcher runs on the
    // next event-loop turn unless polling is stopped before. 0 or less polls every
    // kDefaultPollSecs.
    void startPolling(int seconds);
    void stopPolling();

    // A GET as every request to the programmes' services goes out: the program's User-Agent,
    // redirects only to no less safe places, and a transfer limit.
    static QNetworkRequest serviceRequest(const QUrl &url,
                                          std::chrono::milliseconds transferTimeout = kTransferTimeout);

    // Turns one reply body into spots; emits fetchError itself for an unusable body.
    virtual QList<StationSpot> parseResponse(const QByteArray &body) = 0;

protected:
    // Sends the common GET to a feed's compiled-in URL and routes its reply to
    // handleReply.
    void sendRequest(const QString &feedUrl);
    void handleReply(QNetworkReply *reply);

    // Tests only: sends the requests to a local server (scheme, host and port of
    // origin; the feed's path is kept) with a shorter transfer timeout.
    void setTestEndpoint(const QUrl &origin, std::chrono::milliseconds transferTimeout);

    // Parse the body and check its root. On failure they emit the feed's message
    // ("<feed> JSON parse error: …" or "<feed> response is not a JSON array/object")
    // and return false.
    bool readArrayRoot(const QByteArray &body, const char *feed, QJsonArray &root);
    bool readObjectRoot(const QByteArray &body, const char *feed, QJsonObject &root);

    // Readings shared by the feed parsers.
    static QString readText(const QJsonObject &object, const char *key);
    // readText for a callsign, reference or mode: at most kMaxCodeChars characters.
    static QString readCode(const QJsonObject &object, const char *key);
    // A JSON number as it is, a text converted to a number; anything else, a text
    // that is no number and any non-finite value give 0.
    static double readNumberOrNumericText(const QJsonValue &value);
    // Above 1000 a frequency is kHz already; 1000 or less it is MHz. The result is
    // knownKhz.
    static double khzFromKhzOrMhz(double value);
    // A frequency in kHz that is negative or not finite is unknown: 0.
    static double knownKhz(double khz);
    // ISO 8601 time text; one without a zone designator is UTC. Invalid when empty
    // or unparsable; otherwise in UTC.
    static QDateTime readUtcTime(const QString &text);

    QNetworkAccessManager *networkManager;
    QTimer *pollTimer;

private:
    bool parseDocument(const QByteArray &body, const char *feed, QJsonDocument &document);

    QUrl m_testOrigin;
    std::chrono::milliseconds m_transferTimeout = kTransferTimeout;
    bool m_firstFetchQueued = false;
};
