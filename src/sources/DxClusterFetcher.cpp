#include "DxClusterFetcher.h"

#include "DxSpotParser.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

const QString kNoHostError = QStringLiteral("DX cluster: no host configured");

// Words with which clusters turn a callsign away. "bye" only counts in a short
// line, so that a long greeting holding "goodbye" is not taken for a refusal.
bool isLoginRejection(const QString &lower)
{
    static const char *const words[] = {"invalid call", "invalid callsign", "access denied",
                                        "not allowed", "unauthorized", "refused"};
    for (const char *word : words) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    constexpr int kShortLineChars = 20;
    return lower.contains(QLatin1String("bye")) && lower.size() < kShortLineChars;
}

bool isLoginPrompt(const QString &lower)
{
    return lower.contains(QLatin1String("login:")) || lower.contains(QLatin1String("callsign:"));
}

} // namespace

DxClusterFetcher::DxClusterFetcher(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
    , reconnectTimer(new QTimer(this))
    , host(QString::fromLatin1(kDefaultDxClusterHost))
    , port(kDefaultDxClusterPort)
    , reconnectDelayMs(kBaseReconnectDelayMs)
{
    reconnectTimer->setSingleShot(true);
    connect(socket, &QTcpSocket::connected, this, &DxClusterFetcher::onSocketConnected);
    connect(socket, &QTcpSocket::disconnected, this, &DxClusterFetcher::onSocketDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &DxClusterFetcher::onSocketReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &DxClusterFetcher::onSocketError);
    connect(reconnectTimer, &QTimer::timeout, this, &DxClusterFetcher::onReconnectTimer);
}

void DxClusterFetcher::setServer(const QString &newHost, quint16 newPort)
{
    if (newHost == host && newPort == port)
        return;
    host = newHost;
    port = newPort;
    // Dropping the link counts as a user stop, so no retry follows; the new server is reached by
    // the next connectToCluster.
    if (state == LoggedIn)
        disconnectFromCluster();
}

void DxClusterFetcher::setCallsign(const QString &text)
{
    QString cleaned = text;
    // A line break inside the text would end the login line early and send the rest as a command;
    // trimmed() only cleans the two ends.
    cleaned.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    callsign = cleaned.trimmed().toUpper();
}

void DxClusterFetcher::connectToCluster()
{
    if (host.isEmpty()) {
        emit fetchError(kNoHostError);
        return;
    }
    if (state != Disconnected)
        return;
    userStopped = false;
    startConnecting();
}

void DxClusterFetcher::startConnecting()
{
    lineBuffer.clear();
    m_discardingLine = false;
    state = Connecting;
    emit fetchStarted();
    // A refused connection to an address can fail inside this call, which then
    // runs onSocketError before it returns.
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void DxClusterFetcher::disconnectFromCluster()
{
    const bool wasLinked = state == LoggingIn || state == LoggedIn;
    userStopped = true;
    reconnectTimer->stop();
    // Set before the socket closes, so that onSocketDisconnected does not take this for a lost
    // link. That handler may still report the closure if the remote end closed first;
    // m_closeReported then prevents a second connectionChanged(false).
    state = Disconnected;
    m_closeReported = false;
    closeSocket();
    if (wasLinked && !m_closeReported)
        emit connectionChanged(false);
}

void DxClusterFetcher::closeSocket()
{
    // The socket may report its disconnection synchronously from here; that
    // handler then finds the state already Disconnected.
    socket->disconnectFromHost();
    // disconnectFromHost waits for unsent bytes; abort drops them, leaving the socket free for the
    // next connectToHost.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
}

bool DxClusterFetcher::isConnected() const
{
    return state == LoggedIn;
}

QString DxClusterFetcher::serverHost() const
{
    return host;
}

quint16 DxClusterFetcher::serverPort() const
{
    return port;
}

QString DxClusterFetcher::loginCallsign() const
{
    return callsign;
}

DxClusterFetcher::ClusterState DxClusterFetcher::clusterState() const
{
    return state;
}

void DxClusterFetcher::setBaseReconnectDelayMs(int ms)
{
    // The lower bound is 1 because a delay of 0 would stay 0 however often armReconnect doubles
    // it.
    m_baseReconnectDelayMs = std::clamp(ms, 1, kMaxReconnectDelayMs);
    reconnectDelayMs = m_baseReconnectDelayMs;
}

void DxClusterFetcher::setMaxReadBytesPerTurn(qint64 bytes)
{
    m_maxReadBytesPerTurn = std::max<qint64>(bytes, 1);
}

int DxClusterFetcher::nextReconnectDelayMs() const
{
    return reconnectDelayMs;
}

bool DxClusterFetcher::isReconnectPending() const
{
    return reconnectTimer->isActive();
}

int DxClusterFetcher::pendingReconnectDelayMs() const
{
    // The timer keeps its interval after firing, so this only describes a wait while
    // isReconnectPending() is true.
    return reconnectTimer->interval();
}

StationSpot DxClusterFetcher::parseSpotLine(const QString &line)
{
    return parseDxSpotLine(line, QDateTime::currentDateTimeUtc());
}

QString DxClusterFetcher::serverText() const
{
    return host + QLatin1Char(':') + QString::number(port);
}

void DxClusterFetcher::sendLoginLine()
{
    const QString call = callsign.isEmpty() ? QStringLiteral("GUEST") : callsign;
    socket->write((call + QStringLiteral("\r\n")).toUtf8());
}

void DxClusterFetcher::armReconnect()
{
    reconnectTimer->start(reconnectDelayMs);
    // Doubles the delay for the next call, not this one: from a base of 1000 the waits are 1000,
    // 2000, 4000 and so on up to the cap.
    reconnectDelayMs = std::min(reconnectDelayMs * 2, kMaxReconnectDelayMs);
}

void DxClusterFetcher::onSocketConnected()
{
    state = LoggingIn;
    // Sent without waiting for a prompt: a prompt that does not end in a line feed would stay in
    // lineBuffer and never reach processLine.
    sendLoginLine();
}

void DxClusterFetcher::onSocketReadyRead()
{
    lineBuffer += socket->read(m_maxReadBytesPerTurn);
    if (socket->bytesAvailable() > 0 && !m_readQueued) {
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_readQueued = false;
            if (state != Disconnected && socket->bytesAvailable() > 0)
                onSocketReadyRead();
        });
    }
    takeLines();
}

void DxClusterFetcher::takeLines()
{
    qsizetype start = 0;
    qsizetype lf;
    while ((lf = lineBuffer.indexOf('\n', start)) >= 0) {
        const QByteArrayView bytes(lineBuffer.constData() + start, lf - start);
        start = lf + 1;
        if (m_discardingLine) {
            // The end of a line already thrown away as too long.
            m_discardingLine = false;
            continue;
        }
        const QString line = QString::fromUtf8(bytes);
        // Too long whether it came in one read or in many.
        if (line.size() > kMaxPendingLineChars)
            continue;
        if (!line.isEmpty())
            processLine(line);
        // A rejected login (or a listener) may have closed the link meanwhile;
        // what is still buffered belongs to a connection that is gone.
        if (state == Disconnected) {
            lineBuffer.clear();
            return;
        }
    }
    lineBuffer.remove(0, start);
    // Bytes, not characters: a line of kMaxPendingLineChars characters takes up to four
    // bytes each.
    if (lineBuffer.size() > 4 * kMaxPendingLineChars) {
        lineBuffer.clear();
        m_discardingLine = true;
    }
}

void DxClusterFetcher::processLine(const QString &rawLine)
{
    const QString line = cleanClusterLine(rawLine);
    if (line.isEmpty())
        return;
    const QString lower = line.toLower();

    if (isLoginPrompt(lower)) {
        sendLoginLine();
        return;
    }

    if (state == LoggingIn) {
        if (isLoginRejection(lower)) {
            emit fetchError(QStringLiteral("%1 — login rejected: %2").arg(serverText(), line));
            // Blocks the retry that onSocketDisconnected would otherwise arm. The state changes
            // before the socket closes, and onSocketReadyRead checks it to stop reading.
            userStopped = true;
            reconnectTimer->stop();
            state = Disconnected;
            closeSocket();
            return;
        }
        // Anything else, a banner line included, means the cluster let us in.
        state = LoggedIn;
        // The delay is reset only here, not on connecting, so a server that accepts connections
        // but drops them before login is retried ever more slowly.
        reconnectDelayMs = m_baseReconnectDelayMs;
        socket->write("SET/DX\r\n");
        emit connectionChanged(true);
        // A listener may have called disconnectFromCluster during the signal. Otherwise the line
        // goes on, so a spot that arrives as the very first line still counts.
        if (state != LoggedIn)
            return;
    }

    if (line.startsWith(QLatin1String("DX de "), Qt::CaseInsensitive)) {
        const StationSpot spot = parseSpotLine(line);
        if (spot.freqKhz > 0.0 && !spot.callsign.isEmpty())
            emit spotsReady(QList<StationSpot>{spot});
    }
}

void DxClusterFetcher::onSocketError(QAbstractSocket::SocketError)
{
    emit fetchError(QStringLiteral("%1 — %2").arg(serverText(), socket->errorString()));
    // A logged-in link is retried by onSocketDisconnected, which follows.
    if (state != LoggedIn && !userStopped) {
        state = Disconnected;
        armReconnect();
    }
}

void DxClusterFetcher::onSocketDisconnected()
{
    // What the cluster sent before it closed is still read, as it would have been had it
    // come in one read.
    if (state == LoggingIn || state == LoggedIn) {
        lineBuffer += socket->readAll();
        takeLines();
    }
    const ClusterState was = state;
    state = Disconnected;
    lineBuffer.clear();
    m_discardingLine = false;

    if (was == LoggingIn || was == LoggedIn
        || socket->error() == QAbstractSocket::RemoteHostClosedError) {
        m_closeReported = true;
        emit connectionChanged(false);
    }
    if (userStopped)
        return;
    armReconnect();
}

void DxClusterFetcher::onReconnectTimer()
{
    if (userStopped)
        return;
    // setServer can clear the host while a retry is waiting; no further retry is armed then.
    if (host.isEmpty()) {
        emit fetchError(kNoHostError);
        return;
    }
    // connectToCluster does not cancel a waiting retry, so an attempt or link may already exist
    // when the timer fires.
    if (state == Disconnected)
        startConnecting();
}
