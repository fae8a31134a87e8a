// The atomic writer: the bytes land whole, a failed write leaves the earlier file untouched,
// and the JSON form is indented with sorted keys.
#include "desktop/records/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY(DataFiles::writeFileAtomically(path, QByteArray(10000, 'x')));
        QVERIFY(DataFiles::writeFileAtomically(path, "short\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("short\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
    }

    void failureKeepsEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(DataFiles::writeFileAtomically(path, "old\n"));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        const bool written = DataFiles::writeFileAtomically(path, "new\n", &error);
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("the folder stays writable for this user (root)");
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old\n"));
    }

    void missingFolderFails()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!DataFiles::writeFileAtomically(dir.filePath(QStringLiteral("no/such/a.json")),
                                                "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void jsonIsIndentedAndSorted()
    {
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
