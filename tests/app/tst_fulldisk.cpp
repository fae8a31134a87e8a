// The real program on a full disk: started with a file size limit of 0 (SIGXFSZ ignored, so
// every write fails with EFBIG as a full disk fails with ENOSPC), a setting changed and a
// station marked through the local API, then a termination request. The stored files keep
// every byte; when the limit is lifted before the request, the close stores the changes.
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

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void storedFilesSurvive_data();
    void storedFilesSurvive();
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
    const QByteArray settings = QJsonDocument(QJsonObject{
        {QStringLiteral("callsign"), QStringLiteral("G4OPR")},
        {QStringLiteral("maxAgeMins"), 30},
        {QStringLiteral("wsPort"), int(port)},
        {QStringLiteral("sources"), QJsonObject{{QStringLiteral("sota"), false},
                                                {QStringLiteral("pota"), false},
                                                {QStringLiteral("wwff"), false},
                                                {QStringLiteral("wwbota"), false},
                                                {QStringLiteral("bota"), false},
                                                {QStringLiteral("gma"), false},
                                                {QStringLiteral("dx"), false}}},
    }).toJson();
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

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
