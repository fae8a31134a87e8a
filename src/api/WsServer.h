// The local WebSocket API: owns the listening server, the connected client sockets, the
// once-a-second status timer and the command table, and reaches the window only through
// ApiWindow. Lives on the main thread. Listening failures are returned to the caller; a bad
// command gets an error reply and never closes its connection.
#pragma once

#include "api/ApiWindow.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;

class WsServer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WsServer)

public:
    static constexpr int kStatusIntervalMs = 1000;
    // Qt closes a socket whose message or frame is larger with code 1009.
    static constexpr quint64 kMaxIncomingMessageBytes = 1024 * 1024;
    // A client that lets this much pile up unsent is dropped, so that one stalled reader
    // cannot grow the program's memory without bound.
    static constexpr qint64 kMaxUnsentBytes = qint64(64) * 1024 * 1024;
    // A connection that has not completed its WebSocket handshake by then is closed.
    static constexpr int kHandshakeTimeoutMs = 10000;

    WsServer(ApiWindow *mainWindow, QObject *parent);
    ~WsServer() override;

    // Listens on every IPv4 interface when host is exactly "0.0.0.0", and on 127.0.0.1 for
    // every other value: any other address, even one of this machine, a name, an empty text
    // or "0.0.0.0" with a space. False when listening could not begin.
    bool start(quint16 port, const QString &host);
    // Tests only: a shorter limit than kHandshakeTimeoutMs, for connections taken after it.
    void setHandshakeTimeout(int ms);
    // Closes every client normally and stops listening; the status timer keeps running.
    void stop();
    bool isListening() const;
    quint16 port() const;
    // Null when not listening.
    QHostAddress serverAddress() const;
    int clientCount() const;

    // Change events for every client. The ones whose data is large or read from the window
    // build nothing while no client is connected.
    void notifySpotsUpdated();
    void notifySpotStatusChanged(const QString &key, int status);
    void notifyRadioConnected(const QString &mode, double khz);
    void notifyRadioDisconnected();
    void notifyRadioFrequency(const QString &mode, double khz);
    void notifyFilterChanged();
    void notifyConfigChanged();
    void notifyKsConnected(const QString &host, quint16 port);
    void notifyKsDisconnected();
    void notifyError(const QString &message);

private slots:
    void onTcpConnection();
    void onNewConnection();
    void onDisconnected();
    void onTextMessage(const QString &msg);
    void onStatusTimer();
    void onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator);

private:
    // Takes the command's data, returns the reply's data as compact JSON (UTF-8); refuses by
    // throwing its error text as ApiError.
    using Handler = std::function<QByteArray(const QJsonObject &data)>;

    void registerHandlers();
    void addHandler(const QString &name, Handler handler);
    void handleMessage(QWebSocket *socket, const QJsonObject &message);
    void greetClient(QWebSocket *socket);

    void sendText(QWebSocket *socket, const QByteArray &utf8);
    void sendFrame(QWebSocket *socket, const QByteArray &header, const QByteArray &payload);
    void sendReply(QWebSocket *socket, const QString &id, const QByteArray &data);
    void sendError(QWebSocket *socket, const QString &id, const QString &error);
    void broadcastEvent(const QString &event, const QByteArray &data);
    void broadcastEvent(const QString &event, const QJsonObject &data);
    void broadcastText(const QByteArray &utf8);
    void dropClient(QWebSocket *socket);

    QJsonObject buildStatusObject() const;
    QByteArray buildStatusEvent() const;
    QByteArray buildSpotsJson() const;
    QByteArray buildAllSpotsJson() const;

    ApiWindow *mainWindow = nullptr;
    QWebSocketServer *server = nullptr;
    QTcpServer *listener = nullptr;
    // Connections whose handshake is under way, and each client's own connection.
    QList<QPointer<QTcpSocket>> handshaking;
    QHash<QWebSocket *, QPointer<QTcpSocket>> wires;
    QList<QWebSocket *> clients;
    QTimer *statusTimer = nullptr;
    int handshakeTimeoutMs = kHandshakeTimeoutMs;
    QHash<QString, Handler> handlers;
};
