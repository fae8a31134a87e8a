// The atomic writer: the bytes land whole, a failed write leaves the earlier file untouched,
// and the JSON form is indented with sorted keys. Moving a file aside keeps its bytes, and
// whatever stands where the data folder belongs is moved aside, never deleted.
#include "desktop/records/DataFiles.h"

#include "support/FileLimits.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The marker text keeps a file that cannot be opened from passing for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// QTest runs the slots in the order they are declared, all in one process. Most make a temporary
// folder of their own, so they share no files.
class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void dataFolderIsUnderHome()
    {
        QCOMPARE(DataFiles::dataDirPath(), QDir::homePath() + QStringLiteral("/.varnel"));
        QCOMPARE(DataFiles::dataFilePath(QStringLiteral("settings.json")),
                 QDir::homePath() + QStringLiteral("/.varnel/settings.json"));
    }

    void replacesWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        // The first content is much longer than the second, so any tail left from the old bytes
        // would show in the comparison.
        QVERIFY(DataFiles::writeFileAtomically(path, QByteArray(10000, 'x')));
        QVERIFY(DataFiles::writeFileAtomically(path, "short\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("short\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
    }

    // Every way a write can fail keeps the earlier file whole and says why: a folder that
    // cannot be written, a write that stops short (a file size limit fails it with EFBIG just
    // as a full disk does with ENOSPC) and one that writes nothing at all.
    void failureKeepsEarlierFile_data()
    {
        // "folder" takes write permission from the folder and ignores limitBytes; "limit" caps the
        // file size at limitBytes. newSize must exceed the limit, or the write would succeed.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("limitBytes");
        QTest::addColumn<int>("newSize");
        // The system's words alone: the caller names the file.
        QTest::addColumn<QString>("reason");
        const QString denied = QStringLiteral("Permission denied");
        const QString tooLarge = QStringLiteral("File too large");
        QTest::newRow("read-only folder") << QStringLiteral("folder") << 0 << 4 << denied;
        QTest::newRow("stops at the first byte") << QStringLiteral("limit") << 0 << 4 << tooLarge;
        // 1024 of 8000 bytes fit here and 65536 of 200000 in the next row, so the failure comes
        // with part of the new content already written.
        QTest::newRow("stops after some bytes")
            << QStringLiteral("limit") << 1024 << 8000 << tooLarge;
        QTest::newRow("stops after many bytes")
            << QStringLiteral("limit") << 65536 << 200000 << tooLarge;
    }

    void failureKeepsEarlierFile()
    {
        QFETCH(QString, fault);
        QFETCH(int, limitBytes);
        QFETCH(int, newSize);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        // Old and new content use different letters, so a mixture of the two could not pass for
        // either.
        const QByteArray old(1562, 'o');
        QVERIFY(DataFiles::writeFileAtomically(path, old));

        QString error;
        // Starts as true, so the check below passes only if the writer itself reported failure.
        bool written = true;
        if (fault == QLatin1String("folder")) {
            // A process with the capability to override file permissions can write into a
            // read-only folder, and the row would then see no failure.
            const WithoutFileCapabilities asUser;
            // Read and search permission remain, so the earlier file can still be reached, but no
            // entry can be created, renamed or removed in the folder.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            written = DataFiles::writeFileAtomically(path, QByteArray(newSize, 'n'), &error);
            // Restored before the result is checked: a failing QVERIFY returns at once, and both
            // the later write and the removal of the temporary folder need write permission.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner
                                                          | QFile::ExeOwner));
        } else {
            // The limit holds for files the process writes, not just this one, so its scope covers
            // a single write and ends before the repeat below.
            const FileSizeLimit limit{rlim_t(limitBytes)};
            QVERIFY(limit.isActive());
            written = DataFiles::writeFileAtomically(path, QByteArray(newSize, 'n'), &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, reason);
        QCOMPARE(readAll(path), old);
        // The temporary file went with the failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
        // Once the fault is gone the same write succeeds.
        QVERIFY(DataFiles::writeFileAtomically(path, QByteArray(newSize, 'n')));
        QCOMPARE(readAll(path), QByteArray(newSize, 'n'));
    }

    // The writer does not create parent folders; for the data folder that is the work of
    // ensureDataDir().
    void missingFolderFails()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!DataFiles::writeFileAtomically(dir.filePath(QStringLiteral("no/such/a.json")),
                                                "x", &error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
    }

    void folderInPlaceOfFileFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        // The inner folder proves at the end that the one in the way was neither emptied nor
        // replaced.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QString error;
        QVERIFY(!DataFiles::writeFileAtomically(path, "x", &error));
        QCOMPARE(error, QStringLiteral("Is a directory"));
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    }

    void moveAsideKeepsBytesAndNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        const QDateTime now(QDate(2026, 12, 26), QTime(17, 5, 9), Qt::UTC);
        const QString first = dir.filePath(QStringLiteral("settings.json.bad-20261226T170509Z"));
        // The name is the path, the suffix and the UTC time to the second. All three moves use the
        // same time, so the second and third get -2 and -3. Each file contains the name it should
        // receive, which ties the bytes to the move.
        for (const QString &expected : {first, first + QStringLiteral("-2"),
                                        first + QStringLiteral("-3")}) {
            QVERIFY(DataFiles::writeFileAtomically(path, expected.toUtf8()));
            QCOMPARE(DataFiles::moveAside(path, QStringLiteral(".bad"), now), expected);
            QVERIFY(!QFileInfo::exists(path));
            QFile moved(expected);
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), expected.toUtf8());
        }
        // A time in another zone is named in UTC.
        QVERIFY(DataFiles::writeFileAtomically(path, "x"));
        // 19800 seconds are five and a half hours: the local clock reads 22:35:09, yet it is the
        // same instant, so the name still says 170509Z and takes the next free number.
        const QDateTime local = now.toOffsetFromUtc(19800);
        QCOMPARE(DataFiles::moveAside(path, QStringLiteral(".bad"), local),
                 first + QStringLiteral("-4"));

        QString error;
        // The last move left nothing at the path, so there is nothing to move: the returned name
        // is empty and the reason is set.
        QVERIFY(DataFiles::moveAside(path, QStringLiteral(".bad"), now, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void dataFolderReplacesWhatIsInTheWay_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::newRow("nothing") << QString();
        QTest::newRow("plain file") << QStringLiteral("file");
        // QFileInfo::exists() follows links and says false for this one, yet a folder cannot be
        // created over it. A plain existence test would therefore miss it.
        QTest::newRow("dangling link") << QStringLiteral("link");
        QTest::newRow("folder already") << QStringLiteral("folder");
    }

    void dataFolderReplacesWhatIsInTheWay()
    {
        QFETCH(QString, inTheWay);
        QTemporaryDir home;
        // Points the home folder at a temporary one before the path is asked for, so the
        // operator's own data folder is not touched. The setting outlasts this test, so later
        // tests must not count on the real home.
        qputenv("HOME", home.path().toLocal8Bit());
        const QString path = DataFiles::dataDirPath();
        if (inTheWay == QLatin1String("file"))
            QVERIFY(DataFiles::writeFileAtomically(path, "operator's bytes"));
        else if (inTheWay == QLatin1String("link"))
            QVERIFY(QFile::link(home.filePath(QStringLiteral("nowhere")), path));
        if (inTheWay == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            // Shows at the end that a folder already in place is used as it is, with its contents.
            QVERIFY(DataFiles::writeFileAtomically(path + QStringLiteral("/kept"), "kept"));
        }

        // Single digits throughout, so the expected name also proves the zero padding:
        // 20260102T030405Z.
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QString movedTo;
        QVERIFY(DataFiles::ensureDataDir(now, &movedTo));
        QVERIFY(QFileInfo(path).isDir());
        if (inTheWay == QLatin1String("file") || inTheWay == QLatin1String("link")) {
            QCOMPARE(movedTo, path + QStringLiteral(".bak-20260102T030405Z"));
            const QFileInfo moved(movedTo);
            // The link itself is moved, not its target. isFile() follows links and is false for a
            // dangling one, so isSymLink() has to be asked as well.
            QVERIFY(moved.isSymLink() || moved.isFile());
            if (inTheWay == QLatin1String("file")) {
                QFile file(movedTo);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("operator's bytes"));
            }
        } else {
            // An empty name tells the caller that nothing was moved, whether the folder was newly
            // made or already there.
            QVERIFY(movedTo.isEmpty());
        }
        if (inTheWay == QLatin1String("folder"))
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/kept")));
    }

    void jsonIsIndentedAndSorted()
    {
        // Inserted in reverse order at both levels, so the sorted output cannot come from the
        // order of insertion.
        QJsonObject object;
        object.insert(QStringLiteral("zeta"), 1);
        object.insert(QStringLiteral("alpha"), QJsonObject{{QStringLiteral("b"), true},
                                                           {QStringLiteral("a"), false}});
        QCOMPARE(DataFiles::indentedJson(object),
                 QByteArray("{\n    \"alpha\": {\n        \"a\": false,\n        \"b\": true\n"
                            "    },\n    \"zeta\": 1\n}\n"));
    }
};

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
