#pragma once

// Runs a HamlibController the way the desktop does: constructed on the test's thread, moved
// to a QThread of its own, deleted on the test's thread once that thread has stopped. Its
// signals reach a SignalLog on the test's thread through queued connections, in the order
// they were emitted.

#include "radio/HamlibController.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QThread>

class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(HamlibController *controller);

    // Delivers every signal already queued for the log; after a blocking call into the
    // controller that is everything the call emitted.
    void settle();
    void clear();

    // One entry per signal, in order: "connected", "disconnected", "caps", "state", "error",
    // "poll", "frequency".
    QStringList events;
    QList<RadioCaps> caps;
    QList<RadioState> states;
    QStringList errors;
    QList<QPair<double, QString>> polls;
    QList<double> frequencies;
};

class RadioThread
{
public:
    RadioThread();
    ~RadioThread();
    RadioThread(const RadioThread &) = delete;
    RadioThread &operator=(const RadioThread &) = delete;

    // Blocking queued calls by slot name, as the Radio Setup dialog makes them.
    bool connectRig(const RigConfig &cfg);
    void call(const char *slot);
    void call(const char *slot, int value);
    void call(const char *slot, bool value);
    bool callBool(const char *slot, double khz);
    bool callBool(const char *slot, bool value);
    bool tune(double khz, const QString &mode);
    double getFrequency();
    QString getMode();
    // Returns once every event queued for the controller before this call has been handled.
    void sync();

    QThread thread;
    HamlibController *controller;
    SignalLog *log;
};

// Field-by-field comparisons for QCOMPARE-friendly messages.
QString describe(const RadioCaps &caps);
QString describe(const RadioState &state);
