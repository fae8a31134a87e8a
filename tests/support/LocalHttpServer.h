// A minimal HTTP/1.1 server on 127.0.0.1 for the feed tests, plain or over TLS
// with the test certificate of tests/data/tls. It records every request and
// answers it at once from the reply set for its path, or, while holding, keeps
// it open until the test answers it. One request per connection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Without a Content-Length the body ends where the server closes the connection.
    bool announceLength = true;
    // Only the head goes out; the body waits for releaseBodies, and the client may hang up
    // first.
    bool holdBody = false;

    static HttpReply json(const QByteArray &body) { return {200, body, {}}; }
    static HttpReply redirect(const QUrl &to)
    {
        return {301, QByteArray(), {{"Location", to.toEncoded()}}};
    }
};

class LocalHttpServer : public QObject
{
    Q_OBJECT

signals:
    void requestReceived();

public:
    enum class Scheme { Http, Https };

    explicit LocalHttpServer(Scheme scheme, QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Makes the test certificate trusted by this process's default SSL configuration.
    static void trustTestCertificate();

    bool listen();
    QUrl origin() const; // scheme://127.0.0.1:port
    QUrl url(const QByteArray &path) const;

    void setReply(const QByteArray &path, const HttpReply &reply);
    // While holding, requests get no answer until answerHeld.
    void setHolding(bool holding);

    const QList<HttpRequest> &requests() const { return m_requests; }
    int heldCount() const { return m_held.size(); }
    // Answers the held request at that position (in arrival order); it leaves the list.
    void answerHeld(int index, const HttpReply &reply);

    // Replies whose head went out and whose body is kept back, and how many of their clients
    // closed the connection while they waited.
    int heldBodyCount() const { return int(m_heldBodies.size()); }
    int closedBeforeBodyCount() const { return m_closedBeforeBody; }
    // Sends every kept-back body to the clients still connected.
    void releaseBodies();

private:
    void acceptPending();
    void readRequest(QTcpSocket *socket);
    void writeReply(QTcpSocket *socket, const HttpReply &reply);

    Scheme m_scheme;
    QTcpServer *m_server;
    QHash<QByteArray, HttpReply> m_replies;
    bool m_holding = false;
    QList<HttpRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_heldBodies;
    int m_closedBeforeBody = 0;
};
