// The contact logs: file names per source and day, both record shapes byte for byte against
// fixtures, appending to what is there, and a failed append reported rather than lost.
#include "desktop/records/ContactLog.h"

#include "model/StationSpot.h"
#include "support/FileLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed UTC time handed to the record builders, so their bytes can match stored fixtures on any
// day and in any time zone.
const QDateTime kNow = QDateTime(QDate(2026, 12, 26), QTime(12, 0, 0), Qt::UTC);

// Leaves reference, grid and location unset, and puts quotes in the comments so that JSON escaping
// is part of the byte comparison.
StationSpot dxSpot()
{
    StationSpot s;
    s.source = SpotSource::DX;
    s.callsign = QStringLiteral("JA1XYZ");
    s.referenceName = QStringLiteral("Japan");
    s.freqKhz = 14025.0;
    s.mode = QStringLiteral("CW");
    s.spotTime = QDateTime(QDate(2026, 12, 26), QTime(11, 58, 0), Qt::UTC);
    s.spotter = QStringLiteral("W1AW");
    s.comments = QStringLiteral("UP 2 \"pileup\"");
    return s;
}

// No spot time, a fraction of a kHz, text beyond ASCII.
StationSpot sotaSpot()
{
    StationSpot s;
    s.source = SpotSource::SOTA;
    s.callsign = QStringLiteral("GM4ABC/P");
    s.reference = QStringLiteral("GM/WS-001");
    s.referenceName = QStringLiteral("Sgùrr Mòr");
    s.freqKhz = 14285.5;
    s.mode = QStringLiteral("SSB");
    s.grid = QStringLiteral("IO76");
    s.location = QStringLiteral("Lochaber");
    return s;
}

// A file that cannot be opened yields a marker with its path, so a failed comparison names the
// file instead of looking like empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable ") + path.toUtf8() + '>';
    return file.readAll();
}

// Needs VARNEL_SOURCE_DIR in the environment. If it is unset, the path starts at /tests; when
// nothing can be read there, readFile's marker becomes the expected value and recordShapes fails
// showing that path.
QByteArray fixture(const char *name)
{
    return readFile(qEnvironmentVariable("VARNEL_SOURCE_DIR")
                    + QStringLiteral("/tests/data/contactlog/") + QLatin1String(name));
}

} // namespace

class TestContactLog : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void recordShapes_data();
    void recordShapes();
    void appendsToExistingFile();
    void failedAppendIsReported();

private:
    // Shared by the test functions, so each one uses file names of its own; the folder goes away
    // with the test object.
    QTemporaryDir m_dir;
};

void TestContactLog::fileNames_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("name");
    // The position in the list is the source number: 0 must give "sota" and 5 "dx", while 7, 8 and
    // the extra row for -1 fall back to "?". Inserting a name shifts the numbers after it.
    const QStringList names{"sota", "pota", "wwff", "wwbota", "bota", "dx", "gma", "?", "?"};
    for (int source = 0; source < names.size(); ++source) {
        QTest::addRow("%d", source)
            << source << QStringLiteral("contacts-%1-2026-01-05.jsonl").arg(names.at(source));
    }
    QTest::newRow("negative") << -1 << QStringLiteral("contacts-?-2026-01-05.jsonl");
}

void TestContactLog::fileNames()
{
    QFETCH(int, source);
    QFETCH(QString, name);
    const QDate date(2026, 1, 5);
    QCOMPARE(ContactLog::fileName(source, date), name);
    QCOMPARE(ContactLog::filePath(source, date), QDir::homePath() + "/.varnel/" + name);
    QCOMPARE(ContactLog::displayPath(source, date), "~/.varnel/" + name);
}

void TestContactLog::recordShapes_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("desktop") << true << fixture("desktop-records.jsonl");
    QTest::newRow("terminal") << false << fixture("terminal-records.jsonl");
}

void TestContactLog::recordShapes()
{
    QFETCH(bool, desktop);
    QFETCH(QByteArray, expected);

    // Both builders take the same arguments, so one test body covers both shapes and only the
    // fixture and member names differ.
    const auto record = desktop ? &ContactLog::desktopRecord : &ContactLog::terminalRecord;
    // Naming the file after the data row gives each shape a fresh file. Append adds to what is
    // there, so a leftover file would break the comparison, hence the check that none exists.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!QFile::exists(path));
    QString error;
    QVERIFY(ContactLog::append(path, record(dxSpot(), QStringLiteral("G4OPR"), kNow), &error));
    QVERIFY(ContactLog::append(path, record(sotaSpot(), QString(), kNow), &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(readFile(path), expected);

    // Every member is there even when empty, and the frequency is a number.
    const QJsonObject sota = record(sotaSpot(), QString(), kNow);
    QCOMPARE(sota.size(), desktop ? 13 : 7);
    QVERIFY(sota.value(desktop ? "frequency_khz" : "frequencyKHz").isDouble());
}

void TestContactLog::appendsToExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("existing.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"earlier\":true}\n");
    file.close();

    // The members go in as b, a and come out as a, b, because QJsonObject keeps its keys sorted.
    QVERIFY(ContactLog::append(path, QJsonObject{{"b", 2}, {"a", "x"}}));
    QCOMPARE(readFile(path), QByteArray("{\"earlier\":true}\n{\"a\":\"x\",\"b\":2}\n"));
}

void TestContactLog::failedAppendIsReported()
{
    QString error;
    QVERIFY(!ContactLog::append(m_dir.filePath(QStringLiteral("no/such/folder.jsonl")),
                                QJsonObject{{"a", 1}}, &error));
    // Each failure says why in the system's words alone; the caller names the file.
    QCOMPARE(error, QStringLiteral("No such file or directory"));

    // A folder in the file's place refuses even a privileged user.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked.jsonl"));
    QVERIFY(QDir().mkpath(blocked));
    error.clear();
    QVERIFY(!ContactLog::append(blocked, QJsonObject{{"a", 1}}, &error));
    QCOMPARE(error, QStringLiteral("Is a directory"));
    QVERIFY(QFileInfo(blocked).isDir());

    // Opened, but the write fails: a full device, and a file size limit that stops the line
    // part way. What was in the file stays as it was.
    error.clear();
    QVERIFY(!ContactLog::append(QStringLiteral("/dev/full"), QJsonObject{{"a", 1}}, &error));
    QCOMPARE(error, QStringLiteral("No space left on device"));

    // No room at all, and room for three bytes of the line: the fragment is cut off again,
    // so the next contact starts a line of its own.
    for (const int room : {0, 3}) {
        const QString limited = m_dir.filePath(QStringLiteral("limited-%1.jsonl").arg(room));
        QVERIFY(ContactLog::append(limited, QJsonObject{{"a", 1}}));
        const QByteArray before = readFile(limited);
        {
            const FileSizeLimit limit{rlim_t(before.size() + room)};
            QVERIFY(limit.isActive());
            error.clear();
            QVERIFY(!ContactLog::append(limited, QJsonObject{{"a", 2}}, &error));
            QCOMPARE(error, QStringLiteral("File too large"));
        }
        QCOMPARE(readFile(limited), before);
        QVERIFY(ContactLog::append(limited, QJsonObject{{"a", 3}}));
        QCOMPARE(readFile(limited), before + "{\"a\":3}\n");
    }
}

QTEST_GUILESS_MAIN(TestContactLog)
#include "tst_contactlog.moc"
