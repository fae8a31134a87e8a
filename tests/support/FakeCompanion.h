// Stands in for the companion radio-control program on loopback: a plain WebSocket
// server that records every text message a client sends, remembers how the last client
// closed, and pushes radio events on request. Main thread; listen() reports failure.
#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

class QWebSocket;
class QWebSocketServer;

class FakeCompanion : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeCompanion)

signals:
    void clientConnected();
    void clientDisconnected();
    void messageReceived(QJsonObject message);

public:
    explicit FakeCompanion(QObject *parent = nullptr);
    ~FakeCompanion() override;

    // Port 0 picks a free one; a given port lets a test bring the peer back where it was.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void stopListening();
    quint16 port() const;

    int clientCount() const;
    int connectionsSeen() const;

    // Every text message received, in order, raw and parsed (non-objects parse as {}).
    QStringList rawMessages() const;
    QList<QJsonObject> messages() const;
    // The "cmd" member of every message, in order.
    QStringList commandNames() const;
    void clearMessages();

    // The close code the most recent departing client sent, and how many have left.
    QWebSocketProtocol::CloseCode lastCloseCode() const;
    int disconnectionsSeen() const;

    // Pushes to every connected client.
    void sendEvent(const QString &event, const QJsonObject &data = QJsonObject());
    void sendRadioFrequency(double khz, const QString &mode);
    void sendRadioConnected(bool connected);
    void sendStatus(const QJsonObject &statusData);
    void sendText(const QString &text);

    // Drops every client with a normal closure, as a companion shutting down would.
    void closeClients();

private:
    void onNewConnection();

    QWebSocketServer *m_server = nullptr;
    QList<QWebSocket *> m_clients;
    QStringList m_raw;
    QList<QJsonObject> m_messages;
    QWebSocketProtocol::CloseCode m_lastCloseCode = QWebSocketProtocol::CloseCodeNormal;
    int m_connections = 0;
    int m_disconnections = 0;
};
