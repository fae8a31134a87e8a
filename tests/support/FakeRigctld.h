#pragma once

// A scripted stand-in for rigctld on a free port of 127.0.0.1: it speaks the daemon's plain
// protocol as hamlib's network rig (model 2) uses it, announces the capability masks and
// passbands of its Profile in the state dump, and keeps a simple radio state. It serves on a
// thread of its own so a test may block on the controller while the fake answers; every
// public member is safe to call from the test's thread. Commands can be made to fail, to
// answer late or not at all.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

class FakeRigctldServer;

class FakeRigctld
{
public:
    struct Profile
    {
        quint64 getFunc = 0;
        quint64 setFunc = 0;
        quint64 getLevel = 0;
        quint64 setLevel = 0;
        quint64 vfoOps = 0;
        // (mode mask, passband Hz) in hamlib's order: per mode the normal one first.
        QList<QPair<quint64, int>> filters;
    };
    // What rigctld -m 1 announces: every function, level and operation, SSB/CW/AM/FM passbands.
    static Profile dummyProfile();

    explicit FakeRigctld(const Profile &profile);
    ~FakeRigctld();
    FakeRigctld(const FakeRigctld &) = delete;
    FakeRigctld &operator=(const FakeRigctld &) = delete;

    bool start();
    QString address() const;

    void setFrequencyHz(double hz);
    double frequencyHz() const;
    void setMode(const QString &mode, int widthHz);
    QString mode() const;
    int widthHz() const;
    // Levels are kept as the text the controller sent ("0.420000", "25").
    void setLevel(const QString &name, const QString &value);
    QString level(const QString &name) const;
    void setFunc(const QString &name, bool on);
    bool func(const QString &name) const;

    // Commands whose first word is in the set are answered "RPRT -9" (rejected).
    void setFailing(const QString &command, bool failing);
    // Replies to the command are held back for this long.
    void setReplyDelayMs(const QString &command, int ms);
    // When silent, commands are logged but never answered.
    void setSilent(bool silent);

    // Every command line received, in order.
    QStringList received() const;
    int receivedCount(const QString &command) const;
    void clearReceived();

private:
    friend class FakeRigctldServer;
    QByteArray dumpState() const;
    // The reply to one command line and how long to hold it; null when it gets none.
    QByteArray answer(const QString &line, int *delayMs);

    const Profile m_profile;
    mutable QMutex m_mutex;
    double m_freqHz = 14074000.0;
    QString m_mode = QStringLiteral("USB");
    int m_width = 2400;
    QMap<QString, QString> m_levels;
    QMap<QString, bool> m_funcs;
    QSet<QString> m_failing;
    QMap<QString, int> m_delays;
    bool m_silent = false;
    QStringList m_received;

    QThread m_thread;
    FakeRigctldServer *m_server = nullptr;
    quint16 m_port = 0;
};
