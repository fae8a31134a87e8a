#pragma once

// Runs hamlib's rigctld with the dummy rig (model 1) on a free port of 127.0.0.1 for the
// lifetime of the object, and talks to it over a socket of its own so a test can read and
// set the simulated radio behind the controller's back. Its output goes nowhere.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

class RigctldProcess
{
public:
    RigctldProcess();
    ~RigctldProcess();
    RigctldProcess(const RigctldProcess &) = delete;
    RigctldProcess &operator=(const RigctldProcess &) = delete;

    // Starts rigctld and waits until it accepts connections; on failure *why says why.
    bool start(QString *why);
    // "127.0.0.1:<port>", the rig port path of hamlib's network rig (model 2).
    QString address() const;
    // Ends rigctld at once, as a crashed or unplugged daemon would.
    void kill();

    // Sends one command in rigctld's extended form ("l AF", "U MUTE 1") and returns the
    // reply's value lines without their "Name: " labels. *ok is false on a non-zero RPRT or
    // a broken link.
    QStringList command(const QString &cmd, bool *ok = nullptr);

private:
    QProcess m_process;
    QTcpSocket m_client;
    quint16 m_port = 0;
};
