// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a session
// logout, Ctrl+C in the launching terminal or `kill` closes the window the way the Quit menu
// does (settings saved, radio closed) instead of killing the process. One instance at a time;
// if the signal pipe cannot be made, the default handling stays and isActive() is false.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignalWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignalWatcher)

signals:
    void terminationRequested();

public:
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

    bool isActive() const;

private slots:
    void onSignalPipeReadable();

private:
    static void handleSignal(int signalNumber);

    QSocketNotifier *m_notifier = nullptr;
};
