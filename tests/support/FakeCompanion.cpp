/*
 * Runs a WebSocket server that records what its clients send and pushes JSON events to them.
 * onNewConnection puts each client in m_clients and connects the handlers that fill the message
 * lists and keep the counters. The radio and status helpers go through sendEvent, which wraps the
 * data in an envelope and hands it to sendText for all connected clients. Everything depends on
 * the event loop: a test has to let it run before counts and messages change.
 */
#include "support/FakeCompanion.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

FakeCompanion::FakeCompanion(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("FakeCompanion"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &FakeCompanion::onNewConnection);
}

FakeCompanion::~FakeCompanion()
{
    // Signals from sockets closing below must not reach a half-destroyed fake.
    for (QWebSocket *client : std::as_const(m_clients)) {
        // Dropping the handlers first also keeps the disconnected one from removing entries from
        // m_clients while this loop walks over it.
        client->disconnect(this);
        client->abort();
    }
}

bool FakeCompanion::listen(quint16 port, const QHostAddress &address)
{
    return m_server->listen(address, port);
}

void FakeCompanion::stopListening()
{
    // This only stops new connections; clients already accepted stay until closeClients() or their
    // own departure.
    m_server->close();
}

quint16 FakeCompanion::port() const
{
    return m_server->serverPort();
}

int FakeCompanion::clientCount() const
{
    return m_clients.size();
}

int FakeCompanion::connectionsSeen() const
{
    // Unlike clientCount(), this does not fall when a client leaves, so a reconnect shows as 2
    // here with 1 client present.
    return m_connections;
}

QStringList FakeCompanion::rawMessages() const
{
    return m_raw;
}

QList<QJsonObject> FakeCompanion::messages() const
{
    return m_messages;
}

QStringList FakeCompanion::commandNames() const
{
    QStringList names;
    // A message without a "cmd" text adds an empty string, so positions match those in messages().
    for (const QJsonObject &msg : m_messages)
        names << msg.value(QLatin1String("cmd")).toString();
    return names;
}

void FakeCompanion::clearMessages()
{
    m_raw.clear();
    m_messages.clear();
}

QWebSocketProtocol::CloseCode FakeCompanion::lastCloseCode() const
{
    return m_lastCloseCode;
}

int FakeCompanion::disconnectionsSeen() const
{
    return m_disconnections;
}

void FakeCompanion::sendEvent(const QString &event, const QJsonObject &data)
{
    // The "data" member is always present; events sent without data, such as radio.connected,
    // carry an empty object.
    const QJsonObject envelope{{QStringLiteral("type"), QStringLiteral("event")},
                               {QStringLiteral("event"), event},
                               {QStringLiteral("data"), data}};
    sendText(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
}

void FakeCompanion::sendRadioFrequency(double khz, const QString &mode)
{
    sendEvent(QStringLiteral("radio.frequency"),
              QJsonObject{{QStringLiteral("freq_khz"), khz}, {QStringLiteral("mode"), mode}});
}

void FakeCompanion::sendRadioConnected(bool connected)
{
    sendEvent(connected ? QStringLiteral("radio.connected") : QStringLiteral("radio.disconnected"));
}

void FakeCompanion::sendStatus(const QJsonObject &statusData)
{
    sendEvent(QStringLiteral("status"), statusData);
}

void FakeCompanion::sendText(const QString &text)
{
    // Nothing is queued: with no client connected the text is lost, so a test should wait for
    // clientConnected before it sends.
    for (QWebSocket *client : std::as_const(m_clients))
        client->sendTextMessage(text);
}

void FakeCompanion::closeClients()
{
    for (QWebSocket *client : std::as_const(m_clients))
        client->close(QWebSocketProtocol::CloseCodeNormal);
}

void FakeCompanion::onNewConnection()
{
    QWebSocket *client = m_server->nextPendingConnection();
    if (!client)
        return;
    // The fake becomes the socket's owner, so a client that is still there at the end is deleted
    // with it.
    client->setParent(this);
    m_clients.append(client);
    ++m_connections;
    connect(client, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_raw.append(text);
        const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
        m_messages.append(msg);
        // The signal comes after both lists are filled, so a slot already finds the message in
        // them.
        emit messageReceived(msg);
    });
    connect(client, &QWebSocket::disconnected, this, [this, client] {
        // The lists and counters are updated before clientDisconnected goes out, so its slots see
        // the new state. deleteLater is used because the socket is still emitting its own signal
        // here.
        m_clients.removeAll(client);
        m_lastCloseCode = client->closeCode();
        ++m_disconnections;
        client->deleteLater();
        emit clientDisconnected();
    });
    // By now the client is listed and its handlers are connected, so a slot may send an event to
    // it straight away.
    emit clientConnected();
}
