// WebSocket client of the companion radio-control program Kestrine: owns the socket and
// the retry timer, announces itself once linked, sends radio requests as commands and
// turns Kestrine's radio events into signals. Lives on the main thread. Failures are
// silent by design: an unreachable peer is retried while enabled, bad messages are
// ignored, and commands issued while not linked are dropped.
#pragma once

#include <QAbstractSocket>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;
class QWebSocket;

class KsClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KsClient)

signals:
    void connectedToKs();
    void disconnectedFromKs();
    void radioFrequency(double khz, QString mode);
    void radioConnectedChanged(bool connected);

public:
    static constexpr int kRetryIntervalMs = 15000;
    // Anything larger closes the link; the retry timer then brings it back.
    static constexpr quint64 kMaxIncomingMessageBytes = 1024 * 1024;
    static constexpr quint16 kDefaultPort = 2104;

    explicit KsClient(QObject *parent = nullptr);
    ~KsClient() override;

    // Takes effect at the next connection attempt; an open link is kept.
    void setEndpoint(QString host, quint16 port);
    void setEnabled(bool enabled);
    bool isConnected() const;

    // Tests shorten the retry interval; the program keeps the default.
    void setRetryIntervalMs(int ms);
    int retryIntervalMs() const;

    void tune(double khz, QString mode);
    void setFrequency(double khz);
    void setMode(QString mode);
    void setVolume(int volume);
    void setRfPower(int power);
    void setMute(bool muted);
    void setFilter(int filter);
    void setKeySpeed(int wpm);
    void startTune();

private slots:
    void onWsConnected();
    void onWsDisconnected();
    void onWsTextMessage(QString text);
    void onWsError(QAbstractSocket::SocketError error);
    void attemptConnect();

private:
    void sendCommand(QString cmd, QJsonObject data);

    QWebSocket *socket = nullptr;
    QTimer *reconnectTimer = nullptr;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;
    bool enabled = false;
    bool connected = false;
    int nextId = 0;
};
