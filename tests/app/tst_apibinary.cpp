// The real program, started offscreen with an empty home folder, serves the local API on its
// default address: a client on 127.0.0.1:2103 is greeted and answered. It runs alone: any
// window started with default settings, a test's or the operator's, would hold the port.
#include "support/ApiTestClient.h"
#include "support/VarnelProgram.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

class TestApiBinary : public QObject
{
    Q_OBJECT

private slots:
    void greetsOnTheDefaultPort();
};

void TestApiBinary::greetsOnTheDefaultPort()
{
    QVERIFY2(QFileInfo(varnelProgramPath()).isExecutable(), qPrintable(varnelProgramPath()));
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcess varnel;
    startVarnel(varnel, home.path());
    QVERIFY(varnel.waitForStarted(10000));

    // The server listens once the window is built; until then the connection is refused.
    ApiTestClient client;
    QTRY_VERIFY_WITH_TIMEOUT(client.open(2103), 30000);
    // The greeting comes a turn after the connection, so an event broadcast in between (the
    // feeds' failed first fetches announcing the table, a status tick) may come before it.
    // "hello" and "status" then follow each other.
    QVERIFY(client.waitForEvent(QStringLiteral("hello")));
    const auto isHello = [](const QJsonObject &message) {
        return message.value(QLatin1String("event")).toString() == QLatin1String("hello");
    };
    const QList<QJsonObject> early = client.messages();
    const qsizetype hello = std::find_if(early.cbegin(), early.cend(), isHello) - early.cbegin();
    for (qsizetype i = 0; i < hello; ++i)
        QCOMPARE(early.at(i).value(QLatin1String("type")).toString(), QStringLiteral("event"));
    QVERIFY(client.waitForMessages(int(hello) + 2));
    const QList<QJsonObject> greeting = client.messages().mid(hello, 2);
    QCOMPARE(greeting.at(0).value(QLatin1String("data")).toObject().value(QLatin1String("port")).toInt(), 2103);
    QCOMPARE(greeting.at(1).value(QLatin1String("event")).toString(), QStringLiteral("status"));
    const QJsonObject config =
        client.command(QStringLiteral("config.get")).value(QLatin1String("data")).toObject();
    QCOMPARE(config.value(QLatin1String("wsHost")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(config.value(QLatin1String("wsPort")).toInt(), 2103);

    QCOMPARE(::kill(pid_t(varnel.processId()), SIGTERM), 0);
    QVERIFY(client.waitForDisconnected(30000));
    QCOMPARE(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // It may have finished while the client waited.
    QVERIFY(varnel.state() == QProcess::NotRunning || varnel.waitForFinished(30000));
    QCOMPARE(varnel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(varnel.exitCode(), 0);
    QCOMPARE(varnel.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(TestApiBinary)
#include "tst_apibinary.moc"
