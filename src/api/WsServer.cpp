#include "api/WsServer.h"

#include "api/ApiJson.h"
#include "radio/RadioState.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <cmath>
#include <utility>

namespace {

const QString kAppName = QStringLiteral("Varnel");
const QByteArray kEmptyObject = QByteArrayLiteral("{}");

// A handler's refusal; the dispatcher turns its text into an error reply.
struct ApiError {
    QString text;
};

[[noreturn]] void refuse(const QString &text)
{
    // Call this only while a handler runs: the catch for it is in handleMessage, around the
    // handler call, and Qt's event loop does not support exceptions passing through it.
    throw ApiError{text};
}

QString requiredKey(const QJsonObject &data)
{
    const QString key = ApiJson::readText(data.value(QLatin1String("key")));
    if (key.isEmpty())
        refuse(QStringLiteral("missing key"));
    return key;
}

void requireMember(const QJsonObject &data, QLatin1String name, const QString &error)
{
    // Checks presence only. A member of the wrong type passes here and then reads as 0, false or
    // empty, so a handler that must refuse such a value tests it after reading.
    if (!data.contains(name))
        refuse(error);
}

// A web page in the operator's browser sends its own origin; only pages served from this
// machine may talk to the radio. Programs that send no Origin at all are let through.
bool isAllowedOrigin(const QString &origin)
{
    if (origin.isEmpty())
        return true;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    // An origin is a scheme, a host and an optional port, so even a lone slash as path is refused:
    // localhost with port 8080 passes, the same with a trailing slash does not.
    if (!url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    // Whole names are compared, so localhost.example is refused. The port is not looked at, and
    // host() gives an IPv6 address without its brackets.
    const QString host = url.host();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
        || host == QLatin1String("::1");
}

// One text message as a single unmasked frame, as a server sends it: the same bytes for every
// client.
struct TextFrame {
    QByteArray header;
    QByteArray payload;
};

TextFrame textFrame(const QByteArray &utf8)
{
    constexpr char kFinalTextFrame = char(0x81);
    TextFrame frame;
    frame.payload = utf8;
    const quint64 length = quint64(frame.payload.size());
    frame.header.append(kFinalTextFrame);
    // The second header byte holds lengths up to 125; 126 and 127 announce a two-byte or an
    // eight-byte length, high byte first. A payload of 300 bytes gives 126, 1, 44. The top bit of
    // that byte would mean a masked payload, so it stays clear.
    if (length < 126) {
        frame.header.append(char(length));
    } else if (length <= 0xFFFF) {
        frame.header.append(char(126));
        frame.header.append(char(length >> 8));
        frame.header.append(char(length & 0xFF));
    } else {
        frame.header.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.header.append(char((length >> shift) & 0xFF));
    }
    return frame;
}

} // namespace

WsServer::WsServer(ApiWindow *mainWindow, QObject *parent)
    : QObject(parent)
    , mainWindow(mainWindow)
{
    // The WebSocket server only performs the handshakes; the listening socket is our own, so
    // that each client's connection can be written to directly (see sendFrame).
    server = new QWebSocketServer(kAppName, QWebSocketServer::NonSecureMode, this);
    listener = new QTcpServer(this);
    statusTimer = new QTimer(this);
    connect(listener, &QTcpServer::newConnection, this, &WsServer::onTcpConnection);
    connect(server, &QWebSocketServer::newConnection, this, &WsServer::onNewConnection);
    connect(server, &QWebSocketServer::originAuthenticationRequired, this,
            &WsServer::onOriginAuthenticationRequired);
    connect(statusTimer, &QTimer::timeout, this, &WsServer::onStatusTimer);
    // The timer runs from construction on, across stop and start; its slot does nothing while
    // there are no clients.
    statusTimer->start(kStatusIntervalMs);
    registerHandlers();
}

WsServer::~WsServer()
{
    // Closes the clients while the member lists still exist. Sockets waiting for deleteLater are
    // children of this object, so they are deleted with it even if the event loop no longer runs.
    stop();
}

bool WsServer::start(quint16 port, const QString &host)
{
    // The API has no password and drives the radio, so only the exact text the Preferences
    // dialog stores for "All interfaces" leaves loopback. Any other text, even an address of
    // this machine or another spelling Qt reads as every interface, stays on loopback.
    const QHostAddress address = host == QLatin1String("0.0.0.0")
        ? QHostAddress(QHostAddress::AnyIPv4)
        : QHostAddress(QHostAddress::LocalHost);
    return listener->listen(address, port);
}

void WsServer::stop()
{
    // Both lists are emptied before the sockets are closed, so that signals raised by close() and
    // sends made from them find no clients, and the loop walks a list that nothing else changes. A
    // second call finds nothing to close.
    const QList<QWebSocket *> closing = std::exchange(clients, {});
    wires.clear();
    for (QWebSocket *socket : closing) {
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        socket->deleteLater();
    }
    // A handshake still under way would otherwise make a client of a server that has stopped.
    const QList<QPointer<QTcpSocket>> pending = std::exchange(handshaking, {});
    for (const QPointer<QTcpSocket> &connection : pending) {
        if (connection)
            connection->abort();
    }
    listener->close();
}

void WsServer::setHandshakeTimeout(int ms)
{
    handshakeTimeoutMs = ms;
}

bool WsServer::isListening() const
{
    return listener->isListening();
}

quint16 WsServer::port() const
{
    return listener->isListening() ? listener->serverPort() : quint16(0);
}

int WsServer::clientCount() const
{
    return int(clients.size());
}

QHostAddress WsServer::serverAddress() const
{
    return listener->isListening() ? listener->serverAddress() : QHostAddress();
}

// ---- connections ----

void WsServer::onTcpConnection()
{
    // Qt deletes a connection whose handshake failed or timed out.
    handshaking.removeIf([](const QPointer<QTcpSocket> &connection) { return connection.isNull(); });
    while (QTcpSocket *connection = listener->nextPendingConnection()) {
        handshaking.append(connection);
        // Qt times out only the handshakes of connections that its own listener took, so a
        // client that never finishes its upgrade request would hold its socket for good.
        QTimer::singleShot(handshakeTimeoutMs, connection, [this, connection] {
            if (!handshaking.removeAll(connection))
                return;
            connection->abort();
            connection->deleteLater();
        });
        server->handleConnection(connection);
    }
}

void WsServer::onNewConnection()
{
    QWebSocket *socket = server->nextPendingConnection();
    if (!socket)
        return;
    // The connection the handshake came in on; a refused or abandoned one is gone by now.
    QTcpSocket *wire = nullptr;
    // QWebSocket does not expose its TCP socket, so the two are paired by the peer's address and
    // port, which tell open connections apart. The walk goes on after the match, to clear out
    // entries whose connection is gone.
    for (auto it = handshaking.begin(); it != handshaking.end();) {
        if (it->isNull()) {
            it = handshaking.erase(it);
        } else if (!wire && (*it)->peerPort() == socket->peerPort()
                   && (*it)->peerAddress() == socket->peerAddress()) {
            wire = *it;
            it = handshaking.erase(it);
        } else {
            ++it;
        }
    }
    if (!wire) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The client's socket is ours, and its connection goes with it, not with the listener: a
    // server destroyed after the event loop has ended still takes both along.
    socket->setParent(this);
    wire->setParent(socket);
    wires.insert(socket, wire);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    clients.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, &WsServer::onTextMessage);
    connect(socket, &QWebSocket::disconnected, this, &WsServer::onDisconnected);
    // On a later turn of the event loop, so whatever is broadcast in between reaches the new
    // client first.
    QTimer::singleShot(0, this, [this, guarded = QPointer<QWebSocket>(socket)] {
        if (guarded)
            greetClient(guarded);
    });
}

void WsServer::onDisconnected()
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    // After dropClient or stop the entries are gone already, and removing them again does nothing.
    // Deletion waits because this runs inside the socket's own signal.
    clients.removeAll(socket);
    wires.remove(socket);
    socket->deleteLater();
}

void WsServer::onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator)
{
    authenticator->setAllowed(isAllowedOrigin(authenticator->origin()));
}

void WsServer::greetClient(QWebSocket *socket)
{
    const QJsonObject hello{{QStringLiteral("version"), QStringLiteral(VARNEL_VERSION)},
                            {QStringLiteral("port"), int(port())},
                            {QStringLiteral("app"), kAppName}};
    if (clients.contains(socket))
        sendText(socket, ApiJson::eventJson(QStringLiteral("hello"), ApiJson::objectJson(hello)));
    // Tested again because the first send can drop the client if its backlog is too large. The
    // hello comes before the status, and both go to this one client.
    if (clients.contains(socket))
        sendText(socket, buildStatusEvent());
}

// ---- messages ----

void WsServer::onTextMessage(const QString &msg)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    // Text that is not JSON, or not an object, reads as an empty object and so as an invalid
    // message.
    handleMessage(socket, QJsonDocument::fromJson(msg.toUtf8()).object());
}

// Each path ends in one reply, meant for the asking client alone. Type "cmd", id "a1" and cmd
// "radio.tune" give {"type":"reply","id":"a1","ok":true,"data":{}}. The id is read before the
// checks so that refusals can carry it too; an id sent as a number reads as empty and comes back
// as an empty string.
void WsServer::handleMessage(QWebSocket *socket, const QJsonObject &message)
{
    const QString type = ApiJson::readText(message.value(QLatin1String("type")));
    const QString id = ApiJson::readText(message.value(QLatin1String("id")));
    const QString cmd = ApiJson::readText(message.value(QLatin1String("cmd")));

    if (type != QLatin1String("cmd") || cmd.isEmpty()) {
        sendError(socket, id,
                  QStringLiteral("invalid message: expected {type:\"cmd\",cmd:\"...\"}"));
        return;
    }
    const auto handler = handlers.constFind(cmd);
    if (handler == handlers.constEnd()) {
        sendError(socket, id, QStringLiteral("unknown command: ") + cmd);
        return;
    }
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    QByteArray result;
    try {
        // The handler runs to its end before the reply is sent, so an event broadcast meanwhile
        // reaches the asking client ahead of the reply. Only ApiError is caught here.
        result = (*handler)(data);
    } catch (const ApiError &refusal) {
        sendError(socket, id, refusal.text);
        return;
    }
    sendReply(socket, id, result);
}

void WsServer::sendText(QWebSocket *socket, const QByteArray &utf8)
{
    const TextFrame frame = textFrame(utf8);
    sendFrame(socket, frame.header, frame.payload);
}

// Written straight to the client's connection: QWebSocket would convert the text to UTF-8 and
// copy it again for every client, while these bytes are shared by all of them. QWebSocket
// itself only writes control frames (pong, close), which may come between whole messages.
void WsServer::sendFrame(QWebSocket *socket, const QByteArray &header, const QByteArray &payload)
{
    // Membership comes first: contains compares pointers without touching the socket, so state()
    // is asked only of a client still listed, and dropped or stopped clients get nothing more.
    if (!clients.contains(socket) || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QTcpSocket *wire = wires.value(socket);
    if (!wire)
        return;
    // Header and payload must follow each other with no other write between them, or the client
    // would take foreign bytes for part of the message.
    wire->write(header);
    wire->write(payload);
    // A client that reads too slowly lets unsent data pile up in memory; past the limit it is
    // dropped. The message just written counts too.
    if (wire->bytesToWrite() > kMaxUnsentBytes)
        dropClient(socket);
}

void WsServer::sendReply(QWebSocket *socket, const QString &id, const QByteArray &data)
{
    sendText(socket, ApiJson::replyJson(id, data));
}

void WsServer::sendError(QWebSocket *socket, const QString &id, const QString &error)
{
    sendText(socket, ApiJson::errorReplyJson(id, error));
}

void WsServer::dropClient(QWebSocket *socket)
{
    // Out of both lists at once, so that a broadcast under way and later sends skip it; the socket
    // is closed on a later turn. With the socket as context, the call is not made if it is deleted
    // first.
    clients.removeAll(socket);
    wires.remove(socket);
    // Not from inside the socket's own signal that may be running now; the unsent backlog
    // goes with it.
    QTimer::singleShot(0, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void WsServer::broadcastText(const QByteArray &utf8)
{
    const TextFrame frame = textFrame(utf8);
    // A copy: a client that fails or is dropped leaves the list while it is walked.
    const QList<QWebSocket *> receivers = clients;
    for (QWebSocket *socket : receivers)
        sendFrame(socket, frame.header, frame.payload);
}

void WsServer::broadcastEvent(const QString &event, const QByteArray &data)
{
    if (clients.isEmpty())
        return;
    // The data must already be one complete JSON value, since it goes into the envelope unparsed.
    // The other overload turns an object into such bytes and ends here.
    broadcastText(ApiJson::eventJson(event, data));
}

void WsServer::broadcastEvent(const QString &event, const QJsonObject &data)
{
    if (clients.isEmpty())
        return;
    broadcastEvent(event, ApiJson::objectJson(data));
}

void WsServer::onStatusTimer()
{
    if (clients.isEmpty())
        return;
    broadcastText(buildStatusEvent());
}

// ---- data objects ----

QJsonObject WsServer::buildStatusObject() const
{
    // Shared by the status event and the status.get command, so the two cannot differ in form. The
    // values are asked for anew on each call; ws_port is 0 while not listening.
    return QJsonObject{
        {QStringLiteral("radio_connected"), mainWindow->isRadioConnected()},
        {QStringLiteral("radio_freq_khz"), mainWindow->radioFreqKhz()},
        {QStringLiteral("radio_mode"), mainWindow->radioMode()},
        {QStringLiteral("callsign"), mainWindow->callsign()},
        {QStringLiteral("visible_spots"), mainWindow->visibleSpotCount()},
        {QStringLiteral("total_spots"), mainWindow->totalSpotCount()},
        {QStringLiteral("ws_port"), int(port())},
        {QStringLiteral("ws_clients"), int(clients.size())},
    };
}

QByteArray WsServer::buildStatusEvent() const
{
    return ApiJson::eventJson(QStringLiteral("status"), ApiJson::objectJson(buildStatusObject()));
}

QByteArray WsServer::buildSpotsJson() const
{
    return mainWindow->visibleSpotListJson();
}

QByteArray WsServer::buildAllSpotsJson() const
{
    return mainWindow->allSpotListJson();
}

// ---- notifiers ----

void WsServer::notifySpotsUpdated()
{
    // This test cannot be left to broadcastEvent: its arguments are built before the call, and
    // here that means fetching and writing out all visible spots. The event carries the whole
    // list, not the change.
    if (clients.isEmpty())
        return;
    broadcastEvent(QStringLiteral("spots.updated"), buildSpotsJson());
}

void WsServer::notifySpotStatusChanged(const QString &key, int status)
{
    if (clients.isEmpty())
        return;
    broadcastEvent(QStringLiteral("spot.status.changed"),
                   QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("status"), status}});
}

void WsServer::notifyRadioConnected(const QString &mode, double khz)
{
    broadcastEvent(QStringLiteral("radio.connected"),
                   QJsonObject{{QStringLiteral("freq_khz"), khz}, {QStringLiteral("mode"), mode}});
}

void WsServer::notifyRadioDisconnected()
{
    broadcastEvent(QStringLiteral("radio.disconnected"), kEmptyObject);
}

void WsServer::notifyRadioFrequency(const QString &mode, double khz)
{
    if (clients.isEmpty())
        return;
    broadcastEvent(QStringLiteral("radio.frequency"),
                   QJsonObject{{QStringLiteral("freq_khz"), khz}, {QStringLiteral("mode"), mode}});
}

void WsServer::notifyFilterChanged()
{
    if (clients.isEmpty())
        return;
    // Carries the whole filter as the window reports it now, so call this after the new values are
    // in place, or clients get the old ones.
    broadcastEvent(QStringLiteral("filter.changed"), mainWindow->filterJson());
}

void WsServer::notifyConfigChanged()
{
    if (clients.isEmpty())
        return;
    broadcastEvent(QStringLiteral("config.changed"), mainWindow->configJson());
}

void WsServer::notifyKsConnected(const QString &host, quint16 port)
{
    broadcastEvent(QStringLiteral("ks.connected"),
                   QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("port"), int(port)}});
}

void WsServer::notifyKsDisconnected()
{
    broadcastEvent(QStringLiteral("ks.disconnected"), kEmptyObject);
}

void WsServer::notifyError(const QString &message)
{
    // An event for all clients, unlike the error member in the reply to a refused command, which
    // goes to the asker alone.
    broadcastEvent(QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message}});
}

// ---- commands ----

void WsServer::addHandler(const QString &name, Handler handler)
{
    handlers.insert(name, std::move(handler));
}

void WsServer::registerHandlers()
{
    using ApiJson::readBool;
    using ApiJson::readInt;
    using ApiJson::readNumber;
    using ApiJson::readText;

    addHandler(QStringLiteral("status.get"), [this](const QJsonObject &) {
        return ApiJson::objectJson(buildStatusObject());
    });
    addHandler(QStringLiteral("config.get"), [this](const QJsonObject &) {
        return ApiJson::objectJson(mainWindow->configJson());
    });
    addHandler(QStringLiteral("config.set"), [this](const QJsonObject &data) {
        mainWindow->applyConfigJson(data);
        return kEmptyObject;
    });
    addHandler(QStringLiteral("spots.get"), [this](const QJsonObject &) {
        return buildSpotsJson();
    });
    addHandler(QStringLiteral("spots.get_all"), [this](const QJsonObject &) {
        return buildAllSpotsJson();
    });
    addHandler(QStringLiteral("spot.tune"), [this](const QJsonObject &data) {
        const QString key = requiredKey(data);
        if (!mainWindow->tuneToSpot(key))
            refuse(QStringLiteral("spot not found or radio not connected"));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("spot.status.set"), [this](const QJsonObject &data) {
        const QString key = requiredKey(data);
        requireMember(data, QLatin1String("status"),
                      QStringLiteral("missing status (0=Unknown 1=Heard 2=Contacted 3=NotHeard)"));
        const int status = readInt(data.value(QLatin1String("status")));
        if (status < SpotStatus::Unknown || status > SpotStatus::NotHeard)
            refuse(QStringLiteral("status must be 0-3"));
        mainWindow->setSpotStatus(key, status);
        return kEmptyObject;
    });
    addHandler(QStringLiteral("spot.log"), [this](const QJsonObject &data) {
        const QString key = requiredKey(data);
        QString error;
        if (!mainWindow->logSpot(key, &error))
            refuse(error.isEmpty() ? QStringLiteral("spot not found") : error);
        return kEmptyObject;
    });
    addHandler(QStringLiteral("filter.get"), [this](const QJsonObject &) {
        return ApiJson::objectJson(mainWindow->filterJson());
    });
    addHandler(QStringLiteral("filter.set"), [this](const QJsonObject &data) {
        mainWindow->applyFilterJson(data);
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.get"), [this](const QJsonObject &) {
        return ApiJson::objectJson(
            QJsonObject{{QStringLiteral("connected"), mainWindow->isRadioConnected()},
                        {QStringLiteral("freq_khz"), mainWindow->radioFreqKhz()},
                        {QStringLiteral("mode"), mainWindow->radioMode()}});
    });
    addHandler(QStringLiteral("radio.connect"), [this](const QJsonObject &) {
        mainWindow->connectRadio();
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.disconnect"), [this](const QJsonObject &) {
        mainWindow->disconnectRadio();
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.frequency.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("freq_khz"), QStringLiteral("missing freq_khz"));
        if (!mainWindow->isRadioConnected())
            refuse(QStringLiteral("radio not connected"));
        const double khz = readNumber(data.value(QLatin1String("freq_khz")));
        // Never hand the radio 0 Hz or a frequency that is not a number; the radio counts in
        // Hz, where a tiny kHz value is below 1 and a huge one overflows to infinity.
        if (!(khz > 0) || !std::isfinite(khz))
            refuse(QStringLiteral("freq_khz must be above 0"));
        const double hz = khz * 1000.0;
        if (!(hz >= kMinRadioFrequencyHz && hz <= kMaxRadioFrequencyHz))
            refuse(QStringLiteral("freq_khz out of range"));
        mainWindow->setRadioFrequency(khz);
        return ApiJson::objectJson(QJsonObject{{QStringLiteral("freq_khz"), khz}});
    });
    addHandler(QStringLiteral("radio.mode.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("mode"), QStringLiteral("missing mode"));
        if (!mainWindow->isRadioConnected())
            refuse(QStringLiteral("radio not connected"));
        // The mode change re-tunes to the last known frequency.
        const double khz = mainWindow->radioFreqKhz();
        if (!(khz > 0) || !std::isfinite(khz))
            refuse(QStringLiteral("radio frequency not known yet"));
        mainWindow->setRadioMode(readText(data.value(QLatin1String("mode"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.volume.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("volume"), QStringLiteral("missing volume (0-100)"));
        mainWindow->setRadioVolume(readInt(data.value(QLatin1String("volume"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.power.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("power"), QStringLiteral("missing power (0-100)"));
        mainWindow->setRadioPower(readInt(data.value(QLatin1String("power"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.mute"), [this](const QJsonObject &data) {
        mainWindow->setRadioMute(readBool(data.value(QLatin1String("muted"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.filter.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("filter"),
                      QStringLiteral("missing filter (0=narrow 1=normal 2=wide)"));
        mainWindow->setRadioFilter(readInt(data.value(QLatin1String("filter"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.keyspeed.set"), [this](const QJsonObject &data) {
        requireMember(data, QLatin1String("wpm"), QStringLiteral("missing wpm"));
        mainWindow->setKeySpeed(readInt(data.value(QLatin1String("wpm"))));
        return kEmptyObject;
    });
    addHandler(QStringLiteral("radio.tune"), [this](const QJsonObject &) {
        mainWindow->startTune();
        return kEmptyObject;
    });
    addHandler(QStringLiteral("refresh"), [this](const QJsonObject &) {
        mainWindow->refreshAll();
        return kEmptyObject;
    });
    addHandler(QStringLiteral("version.get"), [](const QJsonObject &) {
        return ApiJson::objectJson(
            QJsonObject{{QStringLiteral("version"), QStringLiteral(VARNEL_VERSION)},
                        {QStringLiteral("app"), kAppName},
                        {QStringLiteral("build_time"), qint64(VARNEL_BUILD_TIME)}});
    });
}
