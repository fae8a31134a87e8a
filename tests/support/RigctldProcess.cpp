/*
 * Launches rigctld on a port kept for it and treats the first accepted connection as proof that it
 * is ready. That same connection then carries every command, so start must succeed before command
 * can return values. Stopping drops the connection first and then waits for the process to end.
 */
#include "support/RigctldProcess.h"

#include "support/LoopbackPorts.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {

// Each attempt polls for up to 5 seconds, so five silent ones take about 25 seconds.
constexpr int kStartAttempts = 5;
constexpr int kStartTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 3000;

} // namespace

RigctldProcess::RigctldProcess() = default;

RigctldProcess::~RigctldProcess()
{
    kill();
}

bool RigctldProcess::start(QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rigctld"));
    if (program.isEmpty()) {
        *why = QStringLiteral("rigctld not found (package libhamlib-utils)");
        return false;
    }
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());

    // The port is kept for rigctld (see freeLoopbackPort); should it still exit without
    // accepting, another port is tried.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // Every attempt takes a fresh port; those of failed attempts stay bound until the test
        // process ends.
        m_port = freeLoopbackPort();
        m_process.start(program, {QStringLiteral("-m"), QStringLiteral("1"),
                                  QStringLiteral("-T"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("-t"), QString::number(m_port)});
        if (!m_process.waitForStarted(kStartTimeoutMs)) {
            *why = QStringLiteral("rigctld did not start: %1").arg(m_process.errorString());
            // No retry here: another port would not help a program that cannot be launched.
            return false;
        }
        QDeadlineTimer deadline(kStartTimeoutMs);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_client.connectToHost(QHostAddress::LocalHost, m_port);
            if (m_client.waitForConnected(200))
                return true;
            m_client.abort();
            // Paces the polling and also lets QProcess notice an exit, which ends the loop early.
            m_process.waitForFinished(50);
        }
        m_process.kill();
        // QProcess refuses to start while it is still running.
        m_process.waitForFinished();
    }
    *why = QStringLiteral("rigctld did not accept connections on 127.0.0.1");
    return false;
}

QString RigctldProcess::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void RigctldProcess::kill()
{
    m_client.abort();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QStringList RigctldProcess::command(const QString &cmd, bool *ok)
{
    if (ok)
        *ok = false;
    QStringList values;
    if (m_client.state() != QAbstractSocket::ConnectedState)
        return values;
    m_client.write("+" + cmd.toLatin1() + "\n");

    // The extended reply echoes the command on its first line and ends with "RPRT <code>".
    QDeadlineTimer deadline(kReplyTimeoutMs);
    bool first = true;
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waitForReadyRead waits for new data only.
        if (!m_client.canReadLine() && !m_client.waitForReadyRead(100))
            continue;
        while (m_client.canReadLine()) {
            const QString line = QString::fromLatin1(m_client.readLine()).trimmed();
            // The RPRT line closes the reply: "RPRT 0" is success, "RPRT -1" leaves *ok false.
            if (line.startsWith(QLatin1String("RPRT "))) {
                if (ok)
                    *ok = line == QLatin1String("RPRT 0");
                return values;
            }
            if (first) {
                first = false;
                continue;
            }
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            // "Mute: 1" has its colon at 4, so the value starts at 6: "1". A line without a label
            // is kept whole.
            values.append(colon < 0 ? line : line.mid(colon + 2));
        }
    }
    // Time ran out before RPRT: the values so far, with *ok still false.
    return values;
}
