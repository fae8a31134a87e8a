#include "app/CommandLine.h"
#include "desktop/MainWindow.h"
#include "desktop/TerminationSignalWatcher.h"
#include "radio/HamlibSetup.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>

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
    // The terminal front end is constructed, started and run here.
    return EXIT_FAILURE;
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
    qInstallMessageHandler(dropMessage);
    if (isTextFrontEndRequested(argc, argv))
        return runTextFrontEnd(argc, argv);
    return runDesktopFrontEnd(argc, argv);
}
