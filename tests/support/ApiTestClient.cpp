/*
 * Turns the asynchronous traffic of one WebSocket into blocking calls for tests. A handler appends
 * each incoming text to two lists, raw and parsed, and the waiting calls go through waitUntil,
 * which runs the event loop and tests a condition on those lists or on the socket state. A test
 * calls open first, then sends commands or waits for events. The lists outlive a connection, so
 * clearMessages marks a new starting point for everything that counts messages.
 */
#include "support/ApiTestClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>

ApiTestClient::ApiTestClient(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_raw.append(text);
        // Text that is not a JSON object is stored as an empty object, so both lists keep the same
        // length and order.
        m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    // In this class `error` names both a getter and a signal, so qOverload is needed to pick the
    // signal. The flag lets open() give up at once instead of using its whole timeout.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { m_failed = true; });
}

ApiTestClient::~ApiTestClient()
{
    m_socket.abort();
}

bool ApiTestClient::open(quint16 port, bool greeted)
{
    // A failure left from an earlier attempt would otherwise end this one at once.
    m_failed = false;
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    // The condition also holds on failure, so waitUntil returns true for a refused connection and
    // m_failed has to be asked again.
    if (!waitUntil([this] { return m_failed || m_socket.state() == QAbstractSocket::ConnectedState; })
        || m_failed)
        return false;
    return !greeted || waitForEvent(QStringLiteral("status"));
}

void ApiTestClient::close()
{
    m_socket.close();
    waitForDisconnected();
}

bool ApiTestClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

QWebSocket &ApiTestClient::socket()
{
    return m_socket;
}

// Tests the condition before each wait, so one that already holds returns without running the
// event loop, and one met during the last wait still counts. With 5000 ms allowed and 4980 gone,
// the next wait lasts 20 ms, not 50.
bool ApiTestClient::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        // A state change may be what we wait for, so each wait is short.
        QSignalSpy spy(&m_socket, &QWebSocket::textMessageReceived);
        // This wait runs the event loop, which lets the handlers fill the lists; it ends early
        // when a message arrives.
        spy.wait(int(std::min<qint64>(left, 50)));
    }
    return true;
}

QJsonObject ApiTestClient::command(const QString &cmd, const QJsonObject &data)
{
    // Ids run t1, t2 and so on and are not reused by this client, so a late reply to a timed-out
    // command can't be taken for the answer to a later one.
    const QString id = QStringLiteral("t%1").arg(++m_nextId);
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("cmd")},
                        {QStringLiteral("cmd"), cmd},
                        {QStringLiteral("id"), id}};
    if (!data.isEmpty())
        message.insert(QStringLiteral("data"), data);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    QJsonObject reply;
    waitUntil([&] {
        for (const QJsonObject &m : std::as_const(m_messages)) {
            if (m.value(QLatin1String("type")) == QLatin1String("reply")
                && m.value(QLatin1String("id")) == id) {
                reply = m;
                return true;
            }
        }
        return false;
    });
    return reply;
}

QJsonObject ApiTestClient::sendRaw(const QString &text)
{
    // There is no id to match here, so the list's length before sending separates old replies from
    // new ones.
    const int from = int(m_messages.size());
    m_socket.sendTextMessage(text);
    QJsonObject reply;
    waitUntil([&] {
        for (int i = from; i < m_messages.size(); ++i) {
            if (m_messages.at(i).value(QLatin1String("type")) == QLatin1String("reply")) {
                reply = m_messages.at(i);
                return true;
            }
        }
        return false;
    });
    return reply;
}

bool ApiTestClient::waitForEvent(const QString &name, int count, int timeoutMs)
{
    // Events received before the call count too, back to the last clearMessages().
    return waitUntil([&] { return events(name).size() >= count; }, timeoutMs);
}

bool ApiTestClient::waitForMessages(int count, int timeoutMs)
{
    return waitUntil([&] { return m_messages.size() >= count; }, timeoutMs);
}

bool ApiTestClient::waitForDisconnected(int timeoutMs)
{
    return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

QStringList ApiTestClient::rawMessages() const
{
    return m_raw;
}

QList<QJsonObject> ApiTestClient::messages() const
{
    return m_messages;
}

QList<QJsonObject> ApiTestClient::events(const QString &name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &m : m_messages) {
        if (m.value(QLatin1String("type")) == QLatin1String("event")
            && m.value(QLatin1String("event")) == name)
            found.append(m);
    }
    return found;
}

QStringList ApiTestClient::eventNames() const
{
    QStringList names;
    for (const QJsonObject &m : m_messages) {
        if (m.value(QLatin1String("type")) == QLatin1String("event"))
            names.append(m.value(QLatin1String("event")).toString());
    }
    return names;
}

QJsonObject ApiTestClient::lastEvent(const QString &name) const
{
    const QList<QJsonObject> found = events(name);
    return found.isEmpty() ? QJsonObject() : found.last();
}

void ApiTestClient::clearMessages()
{
    m_raw.clear();
    m_messages.clear();
}

QWebSocketProtocol::CloseCode ApiTestClient::closeCode() const
{
    return m_socket.closeCode();
}
