/*
 * Plays scripted cluster sessions over real loopback sockets. Transcript text is parsed into
 * sessions of steps, and an accepted connection takes the session with its own index, if there is
 * one. run() then carries out steps until it must wait for input, and each readyRead adds bytes
 * and calls it again from where it stopped. Sessions have to be set before the client connects,
 * because a connection copies its steps when it is accepted.
 */
#include "FakeCluster.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Decodes the escapes in one pass and carries on after a bad one, noting it in error when given. A
// later problem overwrites an earlier one. A backslash at the very end stands for itself.
QByteArray unescape(const QByteArray &text, QString *error)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const char e = text.at(++i);
        switch (e) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 'a': out.append('\a'); break;
        case 'e': out.append('\x1b'); break;
        case 't': out.append('\t'); break;
        case '\\': out.append('\\'); break;
        case 'x': {
            bool ok = false;
            // i is on the x here: \x20 reads the digits 20 as hex, which is 32, appends one blank,
            // and the step of 2 below moves past the digits.
            const int value = text.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok && error)
                *error = QStringLiteral("bad \\x escape in: ") + QString::fromUtf8(text);
            out.append(char(value));
            i += 2;
            break;
        }
        default:
            if (error)
                *error = QStringLiteral("unknown escape in: ") + QString::fromUtf8(text);
            out.append(e);
        }
    }
    return out;
}

} // namespace

FakeCluster::FakeCluster(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeCluster::onNewConnection);
}

bool FakeCluster::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeCluster::port() const
{
    return m_server->serverPort();
}

QList<FakeCluster::Session> FakeCluster::parseTranscript(const QByteArray &text, QString *error)
{
    // Starts with one session, so only later ones need a "---" before them; two separators in a
    // row give an empty session.
    QList<Session> sessions(1);
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line == "---")
            sessions.append(Session());
        else if (line == "CLOSE")
            sessions.last().append(Step{Step::Close, {}});
        else if (line.startsWith("S "))
            sessions.last().append(Step{Step::Send, unescape(line.mid(2), error)});
        else if (line.startsWith("C "))
            sessions.last().append(Step{Step::Expect, unescape(line.mid(2), error)});
        else if (error)
            *error = QStringLiteral("bad transcript line: ") + QString::fromUtf8(line);
    }
    return sessions;
}

bool FakeCluster::loadTranscript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("cannot read ") + path;
        return false;
    }
    QString error;
    m_sessions = parseTranscript(file.readAll(), &error);
    if (!error.isEmpty())
        m_failure = error;
    return error.isEmpty();
}

void FakeCluster::setSessions(const QList<Session> &sessions)
{
    m_sessions = sessions;
}

int FakeCluster::connectionCount() const
{
    return int(m_connections.size());
}

QByteArray FakeCluster::received(int index) const
{
    return index < m_connections.size() ? m_connections.at(index).received : QByteArray();
}

bool FakeCluster::sessionDone(int index) const
{
    if (index >= m_connections.size())
        return false;
    // A connection beyond the last session has no steps and counts as done at once.
    const Connection &c = m_connections.at(index);
    return c.next >= c.steps.size();
}

QString FakeCluster::failure() const
{
    return m_failure;
}

void FakeCluster::send(const QByteArray &bytes)
{
    if (!m_connections.isEmpty() && m_connections.last().socket)
        m_connections.last().socket->write(bytes);
}

bool FakeCluster::sendNow(const QByteArray &bytes)
{
    if (m_connections.isEmpty() || !m_connections.last().socket)
        return false;
    QTcpSocket *socket = m_connections.last().socket;
    socket->write(bytes);
    // flush() writes what the system takes without blocking; loopback takes a burst of
    // some tens of kilobytes whole.
    while (socket->bytesToWrite() > 0 && socket->flush()) {
    }
    return socket->bytesToWrite() == 0;
}

void FakeCluster::closeClient()
{
    if (!m_connections.isEmpty() && m_connections.last().socket)
        m_connections.last().socket->disconnectFromHost();
}

void FakeCluster::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const int index = int(m_connections.size());
        Connection c;
        c.socket = socket;
        if (index < m_sessions.size())
            c.steps = m_sessions.at(index);
        // The entry stays after the socket is gone, so indexes hold and received() still works.
        m_connections.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, index] {
            // Looked up by index each time, because a further connection can make the list move
            // its entries.
            Connection &conn = m_connections[index];
            const QByteArray bytes = conn.socket->readAll();
            conn.received += bytes;
            conn.unmatched += bytes;
            run(index);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        emit clientConnected(index);
        run(index);
    }
}

void FakeCluster::run(int index)
{
    Connection &c = m_connections[index];
    while (c.next < c.steps.size() && c.socket) {
        const Step &step = c.steps.at(c.next);
        if (step.kind == Step::Send) {
            c.socket->write(step.bytes);
        } else if (step.kind == Step::Close) {
            c.socket->disconnectFromHost();
        } else {
            // Compares only what both sides have: with DL1 received of an expected DL1ABC, n is 3,
            // the prefix fits and the step waits; DL2 would fail at once, without waiting for the
            // rest.
            const qsizetype n = std::min(c.unmatched.size(), step.bytes.size());
            if (c.unmatched.left(n) != step.bytes.left(n)) {
                // An earlier failure is kept. The step is not passed, so sessionDone() stays
                // false. Both texts go into one arg() call because percent-encoded bytes such as
                // %3A in the first would otherwise be taken for place markers when the second is
                // filled in.
                if (m_failure.isEmpty())
                    m_failure = QStringLiteral("connection %1, step %2: expected %3, got %4")
                                    .arg(index)
                                    .arg(c.next)
                                    .arg(QString::fromLatin1(step.bytes.toPercentEncoding()),
                                         QString::fromLatin1(c.unmatched.toPercentEncoding()));
                return;
            }
            if (n < step.bytes.size())
                return; // the rest has not arrived yet
            // Bytes past this step stay for the next Expect, as one read may hold several lines.
            c.unmatched.remove(0, step.bytes.size());
        }
        ++c.next;
    }
}
