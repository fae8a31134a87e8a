/*
 * A test's call crosses to the controller's thread as a blocking invocation, mostly by slot name,
 * and most wrappers then settle the log, so that the result and the signals are both at hand on
 * return. SignalLog writes each signal's name to one common list and its payload to a list of its
 * kind, all on the test's thread, so reading them takes no lock. The blocking calls depend on the
 * controller's event loop, which runs from the RadioThread constructor to its destructor.
 */
#include "support/HamlibHarness.h"

#include <QCoreApplication>
#include <QMetaObject>

SignalLog::SignalLog(HamlibController *controller)
{
    // The log is the context object, so the lambda runs on the log's thread. Qt chooses between
    // direct and queued delivery when the signal is emitted, so it does not matter that both
    // objects still share a thread here.
    connect(controller, &HamlibController::connectionChanged, this, [this](bool on) {
        events.append(on ? QStringLiteral("connected") : QStringLiteral("disconnected"));
    });
    connect(controller, &HamlibController::capabilitiesChanged, this, [this](const RadioCaps &c) {
        events.append(QStringLiteral("caps"));
        caps.append(c);
    });
    connect(controller, &HamlibController::radioStateRead, this, [this](const RadioState &s) {
        events.append(QStringLiteral("state"));
        states.append(s);
    });
    connect(controller, &HamlibController::error, this, [this](const QString &message) {
        events.append(QStringLiteral("error"));
        errors.append(message);
    });
    connect(controller, &HamlibController::pollResult, this, [this](double khz, const QString &mode) {
        events.append(QStringLiteral("poll"));
        polls.append({khz, mode});
    });
    connect(controller, &HamlibController::frequencyChanged, this, [this](double khz) {
        events.append(QStringLiteral("frequency"));
        frequencies.append(khz);
    });
}

// To be called on the log's own thread. Only queued calls to this object are delivered; timers and
// events of other objects stay where they are.
void SignalLog::settle()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void SignalLog::clear()
{
    // Signals still queued would otherwise arrive after the lists were emptied and pass for new
    // ones.
    settle();
    events.clear();
    caps.clear();
    states.clear();
    errors.clear();
    polls.clear();
    frequencies.clear();
}

// The log is connected before the thread starts, so it misses nothing. Its initializer uses
// controller, which therefore has to stay declared ahead of log in the class.
RadioThread::RadioThread()
    : controller(new HamlibController)
    , log(new SignalLog(controller))
{
    controller->moveToThread(&thread);
    thread.start();
}

RadioThread::~RadioThread()
{
    thread.quit();
    thread.wait();
    delete controller;   // its close-out now reaches the log directly
    delete log;
}

bool RadioThread::connectRig(const RigConfig &cfg)
{
    // Stays false when the invocation itself fails, for instance because the argument types do not
    // match the slot.
    bool ok = false;
    QMetaObject::invokeMethod(controller, "connectRig", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(bool, ok), Q_ARG(RigConfig, cfg));
    log->settle();
    return ok;
}

void RadioThread::call(const char *slot)
{
    QMetaObject::invokeMethod(controller, slot, Qt::BlockingQueuedConnection);
    log->settle();
}

void RadioThread::call(const char *slot, int value)
{
    QMetaObject::invokeMethod(controller, slot, Qt::BlockingQueuedConnection, Q_ARG(int, value));
    log->settle();
}

// The argument's type selects the overload, and with it the type name that is matched against the
// slot: 1 looks for an int parameter, true for a bool.
void RadioThread::call(const char *slot, bool value)
{
    QMetaObject::invokeMethod(controller, slot, Qt::BlockingQueuedConnection, Q_ARG(bool, value));
    log->settle();
}

// An integer literal fits this and the bool overload equally well and does not compile, so write
// 14074.0 rather than 14074.
bool RadioThread::callBool(const char *slot, double khz)
{
    bool ok = false;
    QMetaObject::invokeMethod(controller, slot, Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(bool, ok), Q_ARG(double, khz));
    log->settle();
    return ok;
}

bool RadioThread::callBool(const char *slot, bool value)
{
    bool ok = false;
    QMetaObject::invokeMethod(controller, slot, Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(bool, ok), Q_ARG(bool, value));
    log->settle();
    return ok;
}

bool RadioThread::tune(double khz, const QString &mode)
{
    bool ok = false;
    QMetaObject::invokeMethod(controller, "tune", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(bool, ok), Q_ARG(double, khz), Q_ARG(QString, mode));
    log->settle();
    return ok;
}

double RadioThread::getFrequency()
{
    double khz = -1;
    QMetaObject::invokeMethod(controller, "getFrequency", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(double, khz));
    // The log is not settled here, so signals emitted by the call wait for the next settle().
    return khz;
}

QString RadioThread::getMode()
{
    QString mode = QStringLiteral("<not called>");
    QMetaObject::invokeMethod(controller, "getMode", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(QString, mode));
    return mode;
}

void RadioThread::sync()
{
    // The empty function queues behind the events already posted to the controller, so its return
    // shows that they are done.
    QMetaObject::invokeMethod(controller, [] {}, Qt::BlockingQueuedConnection);
    log->settle();
}

// Each arg() fills the lowest-numbered marker left, so the chain has to keep the order of the
// text.
QString describe(const RadioCaps &c)
{
    return QStringLiteral("volume=%1 rfPower=%2 mute=%3 filter=%4 semi=%5 full=%6 breakIn=%7 "
                          "keySpeed=%8 tune=%9")
        .arg(c.canVolume).arg(c.canRfPower).arg(c.canMute).arg(c.canFilter)
        .arg(c.canSemiBreakIn).arg(c.canFullBreakIn).arg(c.canBreakIn).arg(c.canKeySpeed)
        .arg(c.canTune);
}

QString describe(const RadioState &s)
{
    return QStringLiteral("volume=%1 rfPower=%2 filter=%3 keySpeed=%4 breakIn=%5 muted=%6")
        .arg(s.volume).arg(s.rfPower).arg(s.filter).arg(s.keySpeed).arg(s.breakIn).arg(s.muted);
}
