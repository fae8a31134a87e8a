// Client of one Telnet-style DX cluster: owns the TCP socket and the reconnect
// timer, logs in with the operator's callsign, asks for DX spots and emits every
// "DX de" line as a one-spot list. Lives on the main thread. Failures arrive as
// fetchError texts; a lost link is retried with a doubling delay unless the user
// or a rejected login stopped it.
#pragma once

#include "model/StationSpot.h"
#include "sources/DxClusterEntry.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

class DxClusterFetcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DxClusterFetcher)

signals:
    void spotsReady(QList<StationSpot> spots);
    void fetchError(QString error);
    void fetchStarted();
    void connectionChanged(bool connected);

public:
    enum ClusterState : int {
        Disconnected = 0,
        Connecting = 1,
        LoggingIn = 2,
        LoggedIn = 3,
    };
    Q_ENUM(ClusterState)

    static constexpr int kBaseReconnectDelayMs = 5000;
    static constexpr int kMaxReconnectDelayMs = 300000;
    // Longest line read at all. A longer one is thrown away up to its line feed, so
    // a host that never ends its line cannot make the buffer grow.
    static constexpr int kMaxPendingLineChars = 4096;
    // Most bytes taken from the socket in one turn of the event loop; the rest waits for the
    // next turn, so that a cluster's backlog is handed on in slices that listeners can merge
    // while the program keeps answering.
    static constexpr qint64 kMaxReadBytesPerTurn = 256 * 1024;

    explicit DxClusterFetcher(QObject *parent = nullptr);

    // Takes effect at the next connectToCluster; a logged-in link to another
    // server is closed.
    void setServer(const QString &host, quint16 port);
    // Stored upper-cased, trimmed and without control characters, so that the
    // login line can never carry a second cluster command.
    void setCallsign(const QString &callsign);

    void connectToCluster();
    void disconnectFromCluster();

    bool isConnected() const;
    QString serverHost() const;
    quint16 serverPort() const;
    QString loginCallsign() const;
    ClusterState clusterState() const;

    // The delay that the back-off starts from and returns to after a login; tests
    // shorten it. Clamped to 1 ms .. kMaxReconnectDelayMs.
    void setBaseReconnectDelayMs(int ms);
    // Tests only: a smaller slice than kMaxReadBytesPerTurn, so that a test's few kilobytes
    // take many turns. At least 1.
    void setMaxReadBytesPerTurn(qint64 bytes);
    // Delay that the next armed retry will get.
    int nextReconnectDelayMs() const;
    bool isReconnectPending() const;
    // Delay of the retry armed last (meaningful while one is pending).
    int pendingReconnectDelayMs() const;

    // The spot of one cleaned "DX de" line, timed against the current UTC clock;
    // a default record when the line is no usable spot.
    static StationSpot parseSpotLine(const QString &line);

private slots:
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onReconnectTimer();

private:
    void startConnecting();
    // Hands every complete line of lineBuffer to processLine, keeping the unfinished rest.
    void takeLines();
    void processLine(const QString &line);
    void sendLoginLine();
    void armReconnect();
    void closeSocket();
    QString serverText() const;

    QTcpSocket *socket;
    QTimer *reconnectTimer;
    QString host;
    quint16 port;
    QString callsign;
    // Raw bytes not yet ended by a line feed: lines are split before they are decoded, so a
    // character that the network splits is decoded whole, and a bad byte spoils only its line.
    QByteArray lineBuffer;
    int reconnectDelayMs;
    bool userStopped = false;
    ClusterState state = Disconnected;

    int m_baseReconnectDelayMs = kBaseReconnectDelayMs;
    qint64 m_maxReadBytesPerTurn = kMaxReadBytesPerTurn;
    bool m_discardingLine = false;
    bool m_closeReported = false;
    bool m_readQueued = false;
};
