// The real program, started offscreen with an empty home folder: it comes up as the desktop
// front end, closes cleanly on a termination request and writes nothing to the console; the
// settings file it writes reads back unchanged at the next starts.
#include "support/VarnelProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

class TestVarnelBinary : public QObject
{
    Q_OBJECT

private slots:
    void startsAndClosesCleanly_data();
    void startsAndClosesCleanly();
    void settingsFileSurvivesRestarts();

private:
    // One run in that home until the window has written its settings file (a new file each
    // time, since it is replaced whole), then a termination request; the file's bytes after.
    void runOnce(const QString &home, QByteArray *bytes);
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

    QVERIFY2(QFileInfo(varnelProgramPath()).isExecutable(), qPrintable(varnelProgramPath()));

    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcess varnel;
    startVarnel(varnel, home.path(), arguments);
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

void TestVarnelBinary::runOnce(const QString &home, QByteArray *bytes)
{
    const QString settings = home + QStringLiteral("/.varnel/settings.json");
    const auto inode = [&settings]() -> ino_t {
        struct stat info {};
        return ::stat(QFile::encodeName(settings).constData(), &info) == 0 ? info.st_ino : 0;
    };
    const ino_t before = inode();

    QProcess varnel;
    startVarnel(varnel, home);
    QVERIFY(varnel.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(inode() != 0 && inode() != before, 30000);
    QCOMPARE(::kill(pid_t(varnel.processId()), SIGTERM), 0);
    QVERIFY(varnel.waitForFinished(30000));
    QCOMPARE(varnel.exitCode(), 0);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    *bytes = file.readAll();
}

void TestVarnelBinary::settingsFileSurvivesRestarts()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QByteArray first;
    QByteArray second;
    QByteArray third;
    for (QByteArray *bytes : {&first, &second, &third}) {
        runOnce(home.path(), bytes);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(first.startsWith("{\n"));

    // A window restored on its first showing is placed by its frame, so only the first
    // start's geometry moves; everything else reads back unchanged from the first start on.
    QJsonObject firstObject = QJsonDocument::fromJson(first).object();
    QJsonObject secondObject = QJsonDocument::fromJson(second).object();
    QVERIFY(!firstObject.isEmpty());
    firstObject.remove(QStringLiteral("windowGeometry"));
    secondObject.remove(QStringLiteral("windowGeometry"));
    QCOMPARE(secondObject, firstObject);
    QCOMPARE(third, second);
}

QTEST_GUILESS_MAIN(TestVarnelBinary)
#include "tst_varnelbinary.moc"
