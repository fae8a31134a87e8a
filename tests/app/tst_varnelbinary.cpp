// The real program, started offscreen with an empty home folder: it comes up as the desktop
// front end, closes cleanly on a termination request and writes nothing to the console.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestVarnelBinary : public QObject
{
    Q_OBJECT

private slots:
    void startsAndClosesCleanly_data();
    void startsAndClosesCleanly();
};

void TestVarnelBinary::startsAndClosesCleanly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM") << QStringList{} << SIGTERM;
    QTest::newRow("SIGINT") << QStringList{} << SIGINT;
    QTest::newRow("SIGHUP") << QStringList{} << SIGHUP;
    // Arguments that only resemble the terminal option start the window all the same.
    QTest::newRow("near misses of --text")
        << QStringList{"--textual", "--TEXT", "--text=1", "-text"} << SIGTERM;
}

void TestVarnelBinary::startsAndClosesCleanly()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signalNumber);

    const QString binary =
        qEnvironmentVariable("VARNEL_BINARY_DIR") + QStringLiteral("/src/app/varnel");
    QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess varnel;
    varnel.setProcessEnvironment(environment);
    varnel.start(binary, arguments);
    QVERIFY(varnel.waitForStarted(10000));

    // The data folder is made while the window is built, after the program has begun to
    // watch for termination requests.
    const QString dataDir = home.path() + QStringLiteral("/.varnel");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dataDir).isDir(), 30000);
    QCOMPARE(varnel.state(), QProcess::Running);

    QCOMPARE(::kill(pid_t(varnel.processId()), signalNumber), 0);
    QVERIFY(varnel.waitForFinished(30000));
    QCOMPARE(varnel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(varnel.exitCode(), 0);
    QCOMPARE(varnel.readAllStandardOutput(), QByteArray());
    QCOMPARE(varnel.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(TestVarnelBinary)
#include "tst_varnelbinary.moc"
