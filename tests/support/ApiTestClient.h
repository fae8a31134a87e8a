// A client of the local API for tests: a real QWebSocket on loopback that keeps every text
// message it receives, raw and parsed, and waits on the socket's signals for replies and
// events. Main thread; the wait functions return false or an empty object on timeout.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketProtocol>

#include <functional>

class ApiTestClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApiTestClient)

public:
    static constexpr int kWaitMs = 5000;

    explicit ApiTestClient(QObject *parent = nullptr);
    ~ApiTestClient() override;

    // Connects to ws://127.0.0.1:port and waits for the handshake; with `greeted`, also for
    // the greeting's "hello" and "status". False at once when the connection is refused.
    bool open(quint16 port, bool greeted = true);
    void close();
    bool isConnected() const;
    QWebSocket &socket();

    // Sends {"type":"cmd","cmd":…,"id":…,"data":…} and waits for the reply with that id.
    QJsonObject command(const QString &cmd, const QJsonObject &data = QJsonObject());
    // Sends the text as it is and waits for the next reply of any id.
    QJsonObject sendRaw(const QString &text);

    // Waits until the given event has arrived `count` times in all, counting from the start.
    bool waitForEvent(const QString &name, int count = 1, int timeoutMs = kWaitMs);
    bool waitForMessages(int count, int timeoutMs = kWaitMs);
    bool waitForDisconnected(int timeoutMs = kWaitMs);
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs);

    QStringList rawMessages() const;
    QList<QJsonObject> messages() const;
    QList<QJsonObject> events(const QString &name) const;
    QStringList eventNames() const;
    // The latest event of that name; empty when none arrived.
    QJsonObject lastEvent(const QString &name) const;
    void clearMessages();

    QWebSocketProtocol::CloseCode closeCode() const;

private:
    QWebSocket m_socket;
    QStringList m_raw;
    QList<QJsonObject> m_messages;
    int m_nextId = 0;
    bool m_failed = false;
};
