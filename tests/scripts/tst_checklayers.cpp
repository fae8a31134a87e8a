// scripts/check-layers against a copy of src/: the tree as it is passes, and each planted fault
// (an include from a library above, an include of a library the target does not link, a link
// upwards in a CMakeLists) fails it with a line naming the file and the include.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Runs the layer check as a separate bash process on a temporary copy of the sources and compares
// its exit code and error output with what each data row expects. The copy is made once, before
// the rows run, and they share it, so a row has to leave it as it found it or the next one would
// see two faults. A row appends its text to one file, runs the script and then puts the file back
// through a scope guard, even when a check fails midway. The script itself runs from the real
// source tree and gets the copy as its argument.
class TestCheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plantedFault_data();
    void plantedFault();

private:
    static void copySources(const QString &from, const QString &to);
    QString m_sourceDir;
    QTemporaryDir m_copy; // each case plants its fault here and takes it out again
};

void TestCheckLayers::initTestCase()
{
    // If the variable is unset the string is empty, and the next check stops the test before
    // anything is copied.
    m_sourceDir = qEnvironmentVariable("VARNEL_SOURCE_DIR");
    QVERIFY(QFile::exists(m_sourceDir + QStringLiteral("/scripts/check-layers")));
    QVERIFY(m_copy.isValid());
    copySources(m_sourceDir, m_copy.path());
}

// Only what the check reads: the sources and the CMakeLists under src/.
void TestCheckLayers::copySources(const QString &from, const QString &to)
{
    QDirIterator it(from + QStringLiteral("/src"), {"*.h", "*.cpp", "CMakeLists.txt"},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cutting off the source root keeps the layout: with a root of /w/varnel,
        // /w/varnel/src/model/A.h becomes /src/model/A.h below the target. The check depends on
        // these folders, as it judges a file by the library of its folder.
        const QString target = to + path.mid(from.size());
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        // QFile::copy does not overwrite, so the target has to start out empty.
        QVERIFY(QFile::copy(path, target));
    }
}

void TestCheckLayers::plantedFault_data()
{
    // In the expected text %1 stands for the line of the planted include; rows about a whole file
    // or a link leave it out.
    QTest::addColumn<QString>("file");     // relative to the copy; empty plants nothing
    QTest::addColumn<QByteArray>("text");  // appended to that file
    QTest::addColumn<QString>("expected"); // a line of the report; empty means the check passes

    QTest::newRow("the tree as it is") << QString() << QByteArray() << QString();
    QTest::newRow("a model file includes the window")
        << "src/model/StationSpot.h" << QByteArray("#include \"desktop/MainWindow.h\"\n")
        << "src/model/StationSpot.h:%1: includes desktop/MainWindow.h of varnel_desktop, "
           "which stands above varnel_model";
    // The records lie below src/desktop but form a library of their own, so the nearest folder
    // counts and not the top one.
    QTest::newRow("records include the terminal")
        << "src/desktop/records/ContactLog.cpp" << QByteArray("#include \"tui/TuiText.h\"\n")
        << "src/desktop/records/ContactLog.cpp:%1: includes tui/TuiText.h of varnel_tui, "
           "which stands above varnel_records";
    // The spaces after the # are deliberate: the preprocessor accepts them, so the check has to as
    // well.
    QTest::newRow("the feeds include the radio, a peer they do not link")
        << "src/sources/SpotFetcher.cpp" << QByteArray("#  include \"radio/RigConfig.h\"\n")
        << "src/sources/SpotFetcher.cpp:%1: includes radio/RigConfig.h of varnel_radio, "
           "which varnel_sources does not link";
    QTest::newRow("the model includes a widget")
        << "src/model/BandRange.cpp" << QByteArray("#include <QWidget>\n")
        << "src/model/BandRange.cpp:%1: includes QWidget of Qt6::Widgets, "
           "which varnel_model does not link";
    QTest::newRow("the API includes hamlib")
        << "src/api/WsServer.cpp" << QByteArray("#include <hamlib/rig.h>\n")
        << "src/api/WsServer.cpp:%1: includes hamlib/rig.h of PkgConfig::HAMLIB, "
           "which varnel_api does not link";
    // src/ is an include root, and a quoted path is read from the including file's folder.
    QTest::newRow("a model file includes the API in angle brackets")
        << "src/model/StationSpot.h" << QByteArray("#include <api/ApiWindow.h>\n")
        << "src/model/StationSpot.h:%1: includes api/ApiWindow.h of varnel_api, "
           "which stands above varnel_model";
    // From src/model the path leads to src/api/ApiWindow.h. The report quotes the include as
    // written, not the resolved path.
    QTest::newRow("a model file includes the API from its own folder")
        << "src/model/StationModel.cpp" << QByteArray("#include \"../api/ApiWindow.h\"\n")
        << "src/model/StationModel.cpp:%1: includes ../api/ApiWindow.h of varnel_api, "
           "which stands above varnel_model";
    QTest::newRow("records include the window two folders up")
        << "src/desktop/records/ContactLog.cpp"
        << QByteArray("#include \"./../../desktop/MainWindow.h\"\n")
        << "src/desktop/records/ContactLog.cpp:%1: includes ./../../desktop/MainWindow.h of "
           "varnel_desktop, which stands above varnel_records";
    QTest::newRow("the feeds include the radio in angle brackets")
        << "src/sources/SpotFetcher.cpp" << QByteArray("#include <radio/../radio/RigConfig.h>\n")
        << "src/sources/SpotFetcher.cpp:%1: includes radio/../radio/RigConfig.h of varnel_radio, "
           "which varnel_sources does not link";
    QTest::newRow("records include the window one folder up")
        << "src/desktop/records/ContactLog.cpp" << QByteArray("#include \"../MainWindow.h\"\n")
        << "src/desktop/records/ContactLog.cpp:%1: includes ../MainWindow.h of varnel_desktop, "
           "which stands above varnel_records";
    // Qt's folders, the system's, and the project's own headers in the other spellings.
    QTest::newRow("allowed spellings")
        << "src/sources/SpotFetcher.cpp"
        << QByteArray("#include <QtCore/QObject>\n#include <QtNetwork/QNetworkReply>\n"
                      "#include <sys/types.h>\n#include <linux/limits.h>\n"
                      "#include <model/StationSpot.h>\n#include \"../model/BandRange.h\"\n"
                      "#include \"./DxSpotParser.h\"\n#include \"../sources/SpotFetcher.h\"\n")
        << QString();
    // The call is split over two lines, so a search line by line for the target and its link would
    // miss it.
    QTest::newRow("the model links the window")
        << "src/model/CMakeLists.txt"
        << QByteArray("target_link_libraries(varnel_model\n    PRIVATE varnel_desktop)\n")
        << "src/model/CMakeLists.txt: varnel_model links varnel_desktop, which stands above it";
    // The file is created for this row and deleted afterwards, while its empty folder stays in the
    // copy.
    QTest::newRow("a folder that builds no library")
        << "src/extra/Stray.h" << QByteArray("#pragma once\n")
        << "src/extra/Stray.h: no library is declared for its folder";
}

void TestCheckLayers::plantedFault()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    const QString path = m_copy.filePath(file);
    QByteArray before;
    bool existed = false;
    // Set up before the file is touched, because a failing QVERIFY returns from the function at
    // once. It captures by reference and so sees the values that existed and before receive
    // further down.
    auto restore = qScopeGuard([&] {
        if (file.isEmpty())
            return;
        if (!existed) {
            QFile::remove(path);
            return;
        }
        QFile original(path);
        if (original.open(QIODevice::WriteOnly | QIODevice::Truncate))
            original.write(before);
    });
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile planted(path);
        // Asked before opening, since opening for reading and writing creates a missing file and
        // the answer would then always be yes.
        existed = planted.exists();
        QVERIFY(planted.open(QIODevice::ReadWrite));
        // Reading to the end keeps the old content for the restore and also leaves the position
        // there, so the write below appends.
        before = planted.readAll();
        // The report gives the planted include's line number.
        expected = expected.arg(before.count('\n') + 1);
        // Without this the planted text would join an unfinished last line and no longer be a
        // directive of its own.
        if (!before.isEmpty() && !before.endsWith('\n'))
            text.prepend('\n');
        // The file object goes out of scope right after this, which flushes and closes it before
        // the script reads the file.
        QVERIFY(planted.write(text) == text.size());
    }

    QProcess check;
    check.start(QStringLiteral("bash"),
                {m_sourceDir + QStringLiteral("/scripts/check-layers"), m_copy.path()});
    // Also false when bash cannot be started or needs more than 60 seconds.
    QVERIFY(check.waitForFinished(60000));
    const QString report = QString::fromUtf8(check.readAllStandardError());
    if (expected.isEmpty()) {
        QVERIFY2(check.exitCode() == 0, qPrintable(report));
        return;
    }
    // Exactly 1, so that another failure, such as bash's 127 for a command not found, does not
    // pass as a reported fault.
    QCOMPARE(check.exitCode(), 1);
    // The prefix and the line end pin the whole line, so a longer message or a path with something
    // in front of it does not match.
    QVERIFY2(report.contains(QStringLiteral("check-layers: ") + expected + QLatin1Char('\n')),
             qPrintable(report));
    // Only the planted fault.
    QCOMPARE(report.count(QLatin1Char('\n')), 2);
}

// Creates a QCoreApplication, which is enough for the process and file classes and needs no
// display.
QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_checklayers.moc"
