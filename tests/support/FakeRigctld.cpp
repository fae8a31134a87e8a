/*
 * A client's line travels from the socket through serve() to answer(), which logs it, reads or
 * changes the radio state and returns the bytes to write back. The public setters and getters
 * reach that same state from the test's thread, so they and answer() share one mutex. The socket
 * work happens on m_thread, which start() launches before it learns the port that address()
 * reports. The destructor goes the other way: first the server object, on its own thread, then the
 * thread itself.
 */
#include "support/FakeRigctld.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <hamlib/rig.h>

// Lives on the fake's thread: owns the listening socket and the client links, and hands each
// command line to FakeRigctld::answer. Lines of one link are answered strictly in order, so
// a held-back reply also holds back what follows it.
class FakeRigctldServer : public QObject
{
public:
    explicit FakeRigctldServer(FakeRigctld *fake)
        : m_fake(fake)
        , m_server(this)   // a child, so that it moves to the fake's thread with its parent
    {
        connect(&m_server, &QTcpServer::newConnection, this, &FakeRigctldServer::onNewConnection);
    }

    // Port 0 lets the system pick a free port, so fakes running side by side do not collide. A
    // result of 0 means that listening failed.
    quint16 listen()
    {
        return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0;
    }

private:
    void onNewConnection()
    {
        // One newConnection signal may stand for several waiting clients, so the queue is drained
        // until it gives null.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QTcpSocket *socket)
    {
        // While a delayed reply is pending, new lines stay in the socket's buffer; the timer below
        // calls serve() again to pick them up.
        if (socket->property("holding").toBool())
            return;
        while (socket->canReadLine()) {
            const QString line = QString::fromLatin1(socket->readLine()).trimmed();
            // q never reaches answer(), so it is not logged and neither failures, delays nor
            // silence affect it.
            if (line == QLatin1String("q")) {
                socket->disconnectFromHost();
                return;
            }
            int delayMs = 0;
            const QByteArray reply = m_fake->answer(line, &delayMs);
            // Null means silent mode: nothing is written, but the loop goes on so that the
            // following lines are still logged.
            if (reply.isNull())
                continue;
            if (delayMs <= 0) {
                socket->write(reply);
                continue;
            }
            // With a delay of 200 ms on f, the lines "f" and "m" sent together give the frequency
            // after 200 ms, and m is not even read or logged until then.
            socket->setProperty("holding", true);
            QPointer<QTcpSocket> guard(socket);
            // The reply is already computed, so a state change during the delay does not show in
            // it. If the client leaves meanwhile, the socket is deleted, the guard turns null and
            // nothing is written.
            QTimer::singleShot(delayMs, this, [this, guard, reply] {
                if (!guard)
                    return;
                guard->write(reply);
                // The flag has to fall before serve() is entered again, or it would return at
                // once. The call itself is needed because the readyRead of lines that came in
                // meanwhile has already been spent.
                guard->setProperty("holding", false);
                serve(guard);
            });
            return;
        }
    }

    FakeRigctld *m_fake;
    QTcpServer m_server;
};

FakeRigctld::Profile FakeRigctld::dummyProfile()
{
    Profile p;
    p.getFunc = ~0ULL;
    p.setFunc = ~0ULL;
    p.getLevel = 0xfffffffff7ffffffULL;
    p.setLevel = 0xffffff7083ffffffULL;
    p.vfoOps = 0x7ffffffULL;
    // One entry serves both sidebands, because its mask carries both mode bits. Within a mode the
    // order matters: 2400 Hz comes first for SSB and 500 Hz for CW, which makes them the normal
    // widths.
    const quint64 ssb = RIG_MODE_USB | RIG_MODE_LSB;
    p.filters = {{ssb, 2400}, {ssb, 1800}, {ssb, 3000},
                 {RIG_MODE_CW, 500}, {RIG_MODE_CW, 2400}, {RIG_MODE_CW, 50},
                 {RIG_MODE_AM, 8000}, {RIG_MODE_AM, 2400}, {RIG_MODE_AM, 10000},
                 {RIG_MODE_FM, 15000}, {RIG_MODE_FM, 8000}};
    return p;
}

FakeRigctld::FakeRigctld(const Profile &profile)
    : m_profile(profile)
{
}

FakeRigctld::~FakeRigctld()
{
    // The sockets and timers belong to the fake's thread, so they are deleted there. This has to
    // precede quit(): without a running event loop the blocking call would never return. If
    // start() was never called, the pointer is null and no thread has to be stopped.
    if (m_server) {
        FakeRigctldServer *server = m_server;
        QMetaObject::invokeMethod(server, [server] { delete server; },
                                  Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

// Returns only after the listen attempt is over, so address() holds the real port as soon as this
// gives true.
bool FakeRigctld::start()
{
    m_thread.start();
    m_server = new FakeRigctldServer(this);
    m_server->moveToThread(&m_thread);
    FakeRigctldServer *server = m_server;
    quint16 port = 0;
    // The blocking call keeps this stack frame alive until the lambda has run, which is what
    // allows port to be captured by reference.
    QMetaObject::invokeMethod(server, [server, &port] { port = server->listen(); },
                              Qt::BlockingQueuedConnection);
    m_port = port;
    return m_port != 0;
}

QString FakeRigctld::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void FakeRigctld::setFrequencyHz(double hz)
{
    QMutexLocker lock(&m_mutex);
    m_freqHz = hz;
}

double FakeRigctld::frequencyHz() const
{
    QMutexLocker lock(&m_mutex);
    return m_freqHz;
}

void FakeRigctld::setMode(const QString &mode, int widthHz)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
    m_width = widthHz;
}

QString FakeRigctld::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

int FakeRigctld::widthHz() const
{
    QMutexLocker lock(&m_mutex);
    return m_width;
}

void FakeRigctld::setLevel(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_levels.insert(name, value);
}

// A level that was never set gives an empty string here, while the l command answers 0 for it.
QString FakeRigctld::level(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_levels.value(name);
}

void FakeRigctld::setFunc(const QString &name, bool on)
{
    QMutexLocker lock(&m_mutex);
    m_funcs.insert(name, on);
}

bool FakeRigctld::func(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_funcs.value(name);
}

void FakeRigctld::setFailing(const QString &command, bool failing)
{
    QMutexLocker lock(&m_mutex);
    if (failing)
        m_failing.insert(command);
    else
        m_failing.remove(command);
}

// A later call replaces the earlier delay, and 0 makes the replies immediate again.
void FakeRigctld::setReplyDelayMs(const QString &command, int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delays.insert(command, ms);
}

void FakeRigctld::setSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

QStringList FakeRigctld::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

// Only the first word is compared, and case counts: "F 7074000" is counted for F but not for f.
int FakeRigctld::receivedCount(const QString &command) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString &line : m_received)
        n += line.section(QLatin1Char(' '), 0, 0) == command ? 1 : 0;
    return n;
}

void FakeRigctld::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
}

// hamlib reads this block by position up to the key=value lines, which run until "done", so lines
// must not be moved or dropped. answer() calls it with m_mutex held, so it must not lock again; it
// reads nothing but the constant profile.
QByteArray FakeRigctld::dumpState() const
{
    QByteArray d;
    auto hex = [](quint64 v) { return "0x" + QByteArray::number(v, 16); };
    d += "1\n2\n0\n";   // protocol version, model, ITU region
    // The receive range comes first, then the transmit range; a row of zeros closes each list.
    d += "150000.000000 1500000000.000000 0x1ff -1 -1 0x3 0xf\n0 0 0 0 0 0 0\n";
    d += "150000.000000 1500000000.000000 0x1ff 5000 100000 0x3 0xf\n0 0 0 0 0 0 0\n";
    d += "0x1ff 1\n0 0\n";   // tuning steps
    // The SSB entry with 2400 Hz becomes "0xc 2400". The "0 0" row after the loop ends the list.
    for (const auto &f : m_profile.filters)
        d += hex(f.first) + " " + QByteArray::number(f.second) + "\n";
    d += "0 0\n";
    d += "9990\n9990\n10000\n0\n";   // max RIT, XIT, IF shift; announces
    d += "10 \n10 20 30 \n";         // preamps, attenuators
    d += hex(m_profile.getFunc) + "\n" + hex(m_profile.setFunc) + "\n";
    d += hex(m_profile.getLevel) + "\n" + hex(m_profile.setLevel) + "\n";
    d += "0x0\n0x0\n";               // parameters
    d += "vfo_ops=" + hex(m_profile.vfoOps) + "\n";
    d += "ptt_type=0x1\ntargetable_vfo=0x0\nhas_set_vfo=1\nhas_get_vfo=1\n"
         "has_set_freq=1\nhas_get_freq=1\nhas_set_conf=0\nhas_get_conf=0\n"
         "has_power2mW=0\nhas_mW2power=0\ntimeout=0\nrig_model=1\ndone\n";
    return d;
}

QByteArray FakeRigctld::answer(const QString &line, int *delayMs)
{
    QMutexLocker lock(&m_mutex);
    // Logged ahead of the silent and failing checks, so received() also shows lines that got an
    // error or no answer.
    m_received.append(line);
    if (m_silent)
        return QByteArray();
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString cmd = words.value(0);
    *delayMs = m_delays.value(cmd);
    // A failing command leaves the radio state as it was, but its error reply still waits for the
    // command's delay.
    if (m_failing.contains(cmd))
        return "RPRT -9\n";

    const QByteArray ok = "RPRT 0\n";
    const QString arg1 = words.value(1);
    if (cmd == QLatin1String("\\chk_vfo"))
        return "0\n";
    if (cmd == QLatin1String("\\dump_state"))
        return dumpState();
    if (cmd == QLatin1String("v"))
        return "VFOA\n";
    // Accepted without being stored: v goes on answering VFOA and t goes on answering 0, whatever
    // was set.
    if (cmd == QLatin1String("V") || cmd == QLatin1String("T") || cmd == QLatin1String("G"))
        return ok;
    if (cmd == QLatin1String("s"))
        return "0\nVFOA\n";
    if (cmd == QLatin1String("t"))
        return "0\n";
    // hamlib 4.5 asks before every mode change and skips it unless the answer is 0.
    if (cmd == QLatin1String("\\get_lock_mode"))
        return "0\n";
    // Sent as whole hertz, although the state keeps fractions: 14074000.4 is reported as 14074000.
    if (cmd == QLatin1String("f"))
        return QByteArray::number(m_freqHz, 'f', 0) + "\n";
    if (cmd == QLatin1String("F")) {
        m_freqHz = arg1.toDouble();
        return ok;
    }
    if (cmd == QLatin1String("m"))
        return m_mode.toLatin1() + "\n" + QByteArray::number(m_width) + "\n";
    if (cmd == QLatin1String("M")) {
        m_mode = arg1;
        // A zero, negative or missing width keeps the present one: after USB at 2400 Hz, "M CW 0"
        // gives CW at 2400 Hz and "M CW 500" gives CW at 500 Hz.
        const int width = words.value(2).toInt();
        if (width > 0)
            m_width = width;
        return ok;
    }
    if (cmd == QLatin1String("l"))
        return m_levels.value(arg1, QStringLiteral("0")).toLatin1() + "\n";
    if (cmd == QLatin1String("L")) {
        m_levels.insert(arg1, words.value(2));
        return ok;
    }
    if (cmd == QLatin1String("u"))
        return m_funcs.value(arg1) ? "1\n" : "0\n";
    if (cmd == QLatin1String("U")) {
        m_funcs.insert(arg1, words.value(2).toInt() != 0);
        return ok;
    }
    return "RPRT -11\n";   // not available
}
