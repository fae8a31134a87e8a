/*
 * Serves canned HTTP replies from loopback, in the clear or over TLS. A connection carries one
 * request: its bytes are gathered until the blank line after the headers, recorded, and answered
 * by exact path, or kept for answerHeld() while holding is on. writeReply() can also send the
 * headers alone and keep the body until releaseBodies(). For TLS, trustTestCertificate() adds the
 * server's certificate to those the process accepts by default.
 */
#include "LocalHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace {

QByteArray readTlsFile(const char *name)
{
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/data/tls/")
               + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test TLS file %s is missing", name);
    return file.readAll();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Linux keeps at most 15 characters of a thread's name, so the match is on the shortened
// QNetworkAccessM. A thread that ends between the listing and the open just fails to open and is
// passed over.
bool networkThreadRemains()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            return true;
    }
    return false;
}

// A network manager's thread is told to stop when the manager goes, and its TLS state is
// released by the thread's own exit handlers a moment after Qt counts it finished. A test
// that ends in that moment would have the leak checker, which runs at exit, report what the
// thread was about to free; so the process waits, at exit, for those threads to be gone.
void waitForNetworkThreadsAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            const QDeadlineTimer deadline(10000);
            while (networkThreadRemains() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
}

} // namespace

LocalHttpServer::LocalHttpServer(Scheme scheme, QObject *parent)
    : QObject(parent)
    , m_scheme(scheme)
{
    waitForNetworkThreadsAtExit();
    if (scheme == Scheme::Https) {
        auto *server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(readTlsFile("localhost.crt"), QSsl::Pem));
        config.setPrivateKey(QSslKey(readTlsFile("localhost.key"), QSsl::Rsa, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // A TLS connection is offered only once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::acceptPending);
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::trustTestCertificate()
{
    waitForNetworkThreadsAtExit();
    // Changes the default for the whole process and does not undo it. Only sockets and requests
    // that take the default afterwards see it, so call this before the client sets up.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(QSslCertificate(readTlsFile("localhost.crt"), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(config);
}

bool LocalHttpServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl LocalHttpServer::origin() const
{
    QUrl url;
    url.setScheme(m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    return url;
}

QUrl LocalHttpServer::url(const QByteArray &path) const
{
    QUrl result = origin();
    result.setPath(QString::fromLatin1(path));
    return result;
}

// The key is the request target as sent, query included: a reply for /spots does not answer
// /spots?x=1, which gets the 404.
void LocalHttpServer::setReply(const QByteArray &path, const HttpReply &reply)
{
    m_replies.insert(path, reply);
}

void LocalHttpServer::setHolding(bool holding)
{
    m_holding = holding;
}

void LocalHttpServer::answerHeld(int index, const HttpReply &reply)
{
    // Taking the entry moves later ones down: after answering 0, the former 1 is the new 0. The
    // index must exist.
    const QPointer<QTcpSocket> socket = m_held.takeAt(index);
    if (socket)
        writeReply(socket, reply);
}

void LocalHttpServer::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came in before the connect above raise no further readyRead, so a request
        // already here would otherwise go unread.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void LocalHttpServer::readRequest(QTcpSocket *socket)
{
    // A request may arrive in pieces, such as GET /sp and then the rest; the part so far waits on
    // the socket itself.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    // One request per connection: later bytes, a request body among them, start no second parse.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        // Splits at the first colon, so Host: localhost:8080 gives the name host and the value
        // localhost:8080.
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    if (m_holding)
        m_held.append(socket);
    else
        writeReply(socket, m_replies.value(request.path, HttpReply{404, "not here", {}}));
    // Comes last, so that a slot finds the request recorded and, while holding, can call
    // answerHeld() at once.
    emit requestReceived();
}

void LocalHttpServer::writeReply(QTcpSocket *socket, const HttpReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
        + "\r\nContent-Type: application/json\r\n";
    if (reply.announceLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto &header : reply.headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "\r\n";
    if (reply.holdBody) {
        socket->write(out);
        m_heldBodies.append({socket, reply.body});
        // The socket still exists here, since deleteLater frees it only later. An entry still
        // listed means the client left before its body was released, which is counted.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            for (qsizetype i = 0; i < m_heldBodies.size(); ++i) {
                if (m_heldBodies.at(i).first == socket) {
                    m_heldBodies.removeAt(i);
                    ++m_closedBeforeBody;
                    return;
                }
            }
        });
        return;
    }
    socket->write(out + reply.body);
    socket->disconnectFromHost();
}

void LocalHttpServer::releaseBodies()
{
    // Emptied before the sockets close: the disconnected handler then finds no entry, so it
    // neither counts these as early departures nor changes the list being walked.
    const auto bodies = std::exchange(m_heldBodies, {});
    for (const auto &[socket, body] : bodies) {
        if (socket) {
            socket->write(body);
            socket->disconnectFromHost();
        }
    }
}
