#include "app/CommandLine.h"
#include "app/TerminationSignalWatcher.h"
#include "desktop/MainWindow.h"
#include "radio/HamlibSetup.h"
#include "tui/TuiWindow.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>

namespace {

// Nothing reaches the console, Qt's own warnings included.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Calvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(VARNEL_ORG_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
}

int runTextFrontEnd(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    // After QCoreApplication, which sets the locale from the environment.
    setUpHamlib();

    // Ctrl+C, a hang-up or `kill` end the run through the event loop, so that the terminal
    // is given back in order instead of being left without echo.
    TerminationSignalWatcher termination;
    QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);

    TuiWindow window;
    window.start();
    return app.exec();
}

int runDesktopFrontEnd(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    // After QApplication, which sets the locale from the environment; before the radio thread.
    setUpHamlib();

    // Watching starts before the window exists, so a termination request that arrives while
    // it is being built still closes it cleanly once the event loop runs.
    TerminationSignalWatcher termination;
    QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &app,
                     &QApplication::closeAllWindows);

    MainWindow window;
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // A file size limit (ulimit -f) would otherwise end the program at the first write past
    // it; ignored, that write fails with EFBIG and is reported like a full disk. First, before
    // either front end writes anything.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(dropMessage);
    if (isTextFrontEndRequested(argc, argv))
        return runTextFrontEnd(argc, argv);
    return runDesktopFrontEnd(argc, argv);
}
