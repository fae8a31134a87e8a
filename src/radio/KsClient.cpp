#include "radio/KsClient.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

KsClient::KsClient(QObject *parent)
    : QObject(parent),
      socket(new QWebSocket(QString(), QWebSocketProtocol::Version13, this)),
      reconnectTimer(new QTimer(this))
{
    // Capping frames as well as messages keeps a single oversized frame from being
    // buffered whole before the message limit is checked.
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);

    reconnectTimer->setInterval(kRetryIntervalMs);
    reconnectTimer->setSingleShot(false);

    connect(socket, &QWebSocket::connected, this, &KsClient::onWsConnected);
    connect(socket, &QWebSocket::disconnected, this, &KsClient::onWsDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &KsClient::onWsTextMessage);
    // Qt 6.4 has no errorOccurred; the signal is the overload of error().
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &KsClient::onWsError);
    connect(reconnectTimer, &QTimer::timeout, this, &KsClient::attemptConnect);
}

KsClient::~KsClient()
{
    reconnectTimer->stop();
    // We may be destroyed as a child of a window that is itself half torn down, so no
    // signal may leave this object any more; a closing socket would emit disconnected.
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    else
        socket->abort();
}

void KsClient::setEndpoint(QString host, quint16 port)
{
    this->host = host;
    this->port = port;
}

void KsClient::setEnabled(bool enabled)
{
    if (enabled == this->enabled)
        return;
    this->enabled = enabled;
    if (enabled) {
        attemptConnect();
        reconnectTimer->start();
        return;
    }
    reconnectTimer->stop();
    if (connected) {
        sendCommand(QStringLiteral("link.release"), QJsonObject());
        // connected is cleared when the socket reports the closure.
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    } else {
        // An attempt still in its handshake would otherwise link a disabled bridge.
        socket->abort();
    }
}

bool KsClient::isConnected() const
{
    return connected;
}

void KsClient::setRetryIntervalMs(int ms)
{
    reconnectTimer->setInterval(ms);
}

int KsClient::retryIntervalMs() const
{
    return reconnectTimer->interval();
}

void KsClient::tune(double khz, QString mode)
{
    sendCommand(QStringLiteral("link.tune"),
                QJsonObject{{QStringLiteral("freq_khz"), khz}, {QStringLiteral("mode"), mode}});
}

void KsClient::setFrequency(double khz)
{
    sendCommand(QStringLiteral("radio.frequency.set"), QJsonObject{{QStringLiteral("freq_khz"), khz}});
}

void KsClient::setMode(QString mode)
{
    sendCommand(QStringLiteral("radio.mode.set"), QJsonObject{{QStringLiteral("mode"), mode}});
}

void KsClient::setVolume(int volume)
{
    sendCommand(QStringLiteral("radio.volume.set"), QJsonObject{{QStringLiteral("volume"), volume}});
}

void KsClient::setRfPower(int power)
{
    sendCommand(QStringLiteral("radio.power.set"), QJsonObject{{QStringLiteral("power"), power}});
}

void KsClient::setMute(bool muted)
{
    sendCommand(QStringLiteral("radio.mute"), QJsonObject{{QStringLiteral("muted"), muted}});
}

void KsClient::setFilter(int filter)
{
    sendCommand(QStringLiteral("radio.filter.set"), QJsonObject{{QStringLiteral("filter"), filter}});
}

void KsClient::setKeySpeed(int wpm)
{
    sendCommand(QStringLiteral("radio.keyspeed.set"), QJsonObject{{QStringLiteral("wpm"), wpm}});
}

void KsClient::startTune()
{
    sendCommand(QStringLiteral("radio.tune"), QJsonObject());
}

void KsClient::onWsConnected()
{
    connected = true;
    sendCommand(QStringLiteral("link.announce"),
                QJsonObject{{QStringLiteral("controller"), QStringLiteral("Varnel")}});
    emit connectedToKs();
}

void KsClient::onWsDisconnected()
{
    // Qt 6.4 reports a failed attempt as a disconnection too; only a link that was up
    // is lost, so a missing Kestrine stays quiet while it is retried.
    if (connected) {
        connected = false;
        emit disconnectedFromKs();
    }
    if (enabled && !reconnectTimer->isActive())
        reconnectTimer->start();
}

void KsClient::onWsTextMessage(QString text)
{
    const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
    if (msg.value(QLatin1String("type")).toString() != QLatin1String("event"))
        return;
    const QString event = msg.value(QLatin1String("event")).toString();
    const QJsonObject data = msg.value(QLatin1String("data")).toObject();

    if (event == QLatin1String("radio.frequency")) {
        emit radioFrequency(data.value(QLatin1String("freq_khz")).toDouble(),
                            data.value(QLatin1String("mode")).toString());
    } else if (event == QLatin1String("radio.connected")) {
        emit radioConnectedChanged(true);
    } else if (event == QLatin1String("radio.disconnected")) {
        emit radioConnectedChanged(false);
    } else if (event == QLatin1String("status")) {
        if (data.contains(QLatin1String("radio_freq_khz")))
            emit radioFrequency(data.value(QLatin1String("radio_freq_khz")).toDouble(), QString());
    }
}

void KsClient::onWsError(QAbstractSocket::SocketError error)
{
    // The retry timer drives recovery; there is nothing to report.
    Q_UNUSED(error);
}

void KsClient::attemptConnect()
{
    if (connected)
        return;
    // Built from parts so that an IPv6 literal gets its brackets and a host text cannot
    // smuggle in a port, path or credentials of its own.
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    socket->open(url);
}

void KsClient::sendCommand(QString cmd, QJsonObject data)
{
    // Not queued for later: a request meant for a link that is down is stale by the time
    // the link returns. Only the release may go out regardless.
    if (!connected && cmd != QLatin1String("link.release"))
        return;
    QJsonObject msg{{QStringLiteral("type"), QStringLiteral("cmd")},
                    {QStringLiteral("id"), QString::number(++nextId)},
                    {QStringLiteral("cmd"), cmd}};
    if (!data.isEmpty())
        msg.insert(QStringLiteral("data"), data);
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}
