// A DX cluster for tests, listening on 127.0.0.1 only. Each accepted connection
// plays the next session of a transcript: "S" lines are sent, "C" lines must be
// what the client sends next, "CLOSE" hangs up. Everything the client sends is
// recorded per connection; a mismatch is kept as a failure text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

class FakeCluster : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeCluster)

signals:
    void clientConnected(int index);

public:
    struct Step {
        enum Kind { Send, Expect, Close } kind;
        QByteArray bytes;
    };
    using Session = QList<Step>;

    explicit FakeCluster(QObject *parent = nullptr);

    bool listen();
    quint16 port() const;

    // Transcript text: one step per line ("S text", "C text", "CLOSE"), sessions
    // separated by "---", "#" starts a comment. In texts \r \n \a \e \t \\ and
    // \xHH stand for their bytes, so trailing blanks can be written as \x20.
    static QList<Session> parseTranscript(const QByteArray &text, QString *error = nullptr);
    bool loadTranscript(const QString &path);
    void setSessions(const QList<Session> &sessions);

    int connectionCount() const;
    QByteArray received(int index) const;
    // Whether the session of that connection has run to its end.
    bool sessionDone(int index) const;
    QString failure() const;

    // Ad-hoc traffic on the latest connection.
    void send(const QByteArray &bytes);
    // Hands the bytes to the system before returning, so that they wait in the client's
    // socket before its event loop runs again; false when they did not all fit.
    bool sendNow(const QByteArray &bytes);
    void closeClient();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        Session steps;
        int next = 0;
        QByteArray received;
        QByteArray unmatched;
    };

    void onNewConnection();
    void run(int index);

    QTcpServer *m_server;
    QList<Session> m_sessions;
    QList<Connection> m_connections;
    QString m_failure;
};
