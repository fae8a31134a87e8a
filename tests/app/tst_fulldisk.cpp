// The real program on a full disk: started with a file size limit of 0 (SIGXFSZ ignored, so
// every write fails with EFBIG as a full disk fails with ENOSPC), a setting changed and a
// station marked through the local API, then a termination request. The stored files keep
// every byte; when the limit is lifted before the request, the close stores the changes.
// Under a limit set the way an operator sets one, with the signal at its default, the
// program must not be ended by it.
#include "support/ApiTestClient.h"
#include "support/LoopbackPorts.h"
#include "support/VarnelProgram.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A settings file that keeps the start quiet: every source off, the API on the given port.
QByteArray quietSettings(quint16 port)
{
    QJsonObject sources;
    for (const char *source : {"sota", "pota", "wwff", "wwbota", "bota", "gma", "dx"})
        sources.insert(QLatin1String(source), false);
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("callsign"), QStringLiteral("G4OPR")},
                             {QStringLiteral("maxAgeMins"), 30},
                             {QStringLiteral("wsPort"), int(port)},
                             {QStringLiteral("sources"), sources},
                         })
        .toJson();
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void storedFilesSurvive_data();
    void storedFilesSurvive();
    void fileSizeLimitDoesNotEndTheProgram();
};

void TestFullDisk::storedFilesSurvive_data()
{
    QTest::addColumn<bool>("freedBeforeQuit");
    QTest::newRow("still full at the quit") << false;
    QTest::newRow("freed before the quit") << true;
}

void TestFullDisk::storedFilesSurvive()
{
    QFETCH(bool, freedBeforeQuit);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataDir = home.filePath(QStringLiteral(".varnel"));
    QVERIFY(QDir().mkpath(dataDir));
    const QString settingsPath = dataDir + QStringLiteral("/settings.json");
    const QString marksPath = dataDir + QStringLiteral("/contact-status.json");

    const quint16 port = freeLoopbackPort();
    const QByteArray settings = quietSettings(port);
    const QString earlierKey = QStringLiteral("K1ABC|US-0001|14250");
    const QByteArray marks = QJsonDocument(QJsonArray{QJsonObject{
        {QStringLiteral("key"), earlierKey},
        {QStringLiteral("status"), 1},
        {QStringLiteral("timestamp"),
         QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate)},
    }}).toJson();
    QVERIFY(writeBytes(settingsPath, settings));
    QVERIFY(writeBytes(marksPath, marks));

    QProcess varnel;
    varnel.setChildProcessModifier([] {
        // Ignored dispositions survive exec, so the limit fails writes instead of killing.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    startVarnel(varnel, home.path());
    QVERIFY(varnel.waitForStarted(10000));

    ApiTestClient client;
    QTRY_VERIFY_WITH_TIMEOUT(client.open(port), 30000);
    QCOMPARE(client.command(QStringLiteral("config.set"), {{QStringLiteral("maxAgeMins"), 45}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    const QString newKey = QStringLiteral("W7XYZ|W7A/MN-001|7032");
    QCOMPARE(client.command(QStringLiteral("spot.status.set"),
                            {{QStringLiteral("key"), newKey}, {QStringLiteral("status"), 2}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    // A command after both makes sure their turn's writes have been tried.
    QVERIFY(!client.command(QStringLiteral("config.get")).isEmpty());
    QCOMPARE(readBytes(settingsPath), settings);
    QCOMPARE(readBytes(marksPath), marks);

    if (freedBeforeQuit) {
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        rlimit old{};
        QCOMPARE(prlimit(pid_t(varnel.processId()), RLIMIT_FSIZE, &unlimited, &old), 0);
    }
    QCOMPARE(::kill(pid_t(varnel.processId()), SIGTERM), 0);
    QVERIFY(varnel.state() == QProcess::NotRunning || varnel.waitForFinished(30000));
    QCOMPARE(varnel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(varnel.exitCode(), 0);
    QCOMPARE(varnel.readAllStandardError(), QByteArray());

    if (!freedBeforeQuit) {
        QCOMPARE(readBytes(settingsPath), settings);
        QCOMPARE(readBytes(marksPath), marks);
        QCOMPARE(QDir(dataDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("contact-status.json"),
                              QStringLiteral("settings.json")}));
        return;
    }
    const QJsonObject stored = QJsonDocument::fromJson(readBytes(settingsPath)).object();
    QCOMPARE(stored.value(QLatin1String("maxAgeMins")).toInt(), 45);
    QCOMPARE(stored.value(QLatin1String("callsign")).toString(), QStringLiteral("G4OPR"));
    QStringList keys;
    for (const QJsonValue &element : QJsonDocument::fromJson(readBytes(marksPath)).array())
        keys.append(element.toObject().value(QLatin1String("key")).toString());
    keys.sort();
    QCOMPARE(keys, QStringList({earlierKey, newKey}));
}

// prlimit --fsize as an operator would use it: the limit is smaller than the whole settings
// file, whose first write at start-up and every later one stop part way, and SIGXFSZ is left
// at its default, which would end the program at the first of them.
void TestFullDisk::fileSizeLimitDoesNotEndTheProgram()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataDir = home.filePath(QStringLiteral(".varnel"));
    QVERIFY(QDir().mkpath(dataDir));
    const QString settingsPath = dataDir + QStringLiteral("/settings.json");
    const quint16 port = freeLoopbackPort();
    const QByteArray settings = quietSettings(port);
    constexpr int kLimitBytes = 1000;
    QVERIFY(settings.size() < kLimitBytes);
    QVERIFY(writeBytes(settingsPath, settings));

    QProcess varnel;
    varnel.setProcessEnvironment(varnelEnvironment(home.path()));
    // An ignored disposition would be inherited across exec and hide the fault.
    varnel.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    varnel.start(QStringLiteral("prlimit"),
                 {QStringLiteral("--fsize=%1").arg(kLimitBytes), varnelProgramPath()});
    QVERIFY(varnel.waitForStarted(10000));

    ApiTestClient client;
    QTRY_VERIFY_WITH_TIMEOUT(varnel.state() == QProcess::NotRunning || client.open(port), 30000);
    QCOMPARE(varnel.state(), QProcess::Running);
    QCOMPARE(client.command(QStringLiteral("config.set"), {{QStringLiteral("maxAgeMins"), 45}})
                 .value(QLatin1String("ok")),
             QJsonValue(true));
    // The change's write has been tried once this is answered.
    QCOMPARE(client.command(QStringLiteral("config.get"))
                 .value(QLatin1String("data"))
                 .toObject()
                 .value(QLatin1String("maxAgeMins"))
                 .toInt(),
             45);
    QCOMPARE(varnel.state(), QProcess::Running);
    QCOMPARE(readBytes(settingsPath), settings);

    QCOMPARE(::kill(pid_t(varnel.processId()), SIGTERM), 0);
    QVERIFY(varnel.state() == QProcess::NotRunning || varnel.waitForFinished(30000));
    QCOMPARE(varnel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(varnel.exitCode(), 0);
    QCOMPARE(varnel.readAllStandardError(), QByteArray());
    // The close's write failed as well; no temporary file is left behind.
    QCOMPARE(readBytes(settingsPath), settings);
    QCOMPARE(QDir(dataDir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.json")});
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
