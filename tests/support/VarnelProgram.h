// The real program as the tests start it: the build's binary, offscreen, with the given folder
// as its home so that the user's own settings are never read or written.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

inline QString varnelProgramPath()
{
    return qEnvironmentVariable("VARNEL_BINARY_DIR") + QStringLiteral("/src/app/varnel");
}

inline QProcessEnvironment varnelEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

inline void startVarnel(QProcess &process, const QString &home, const QStringList &arguments = {})
{
    process.setProcessEnvironment(varnelEnvironment(home));
    process.start(varnelProgramPath(), arguments);
}
