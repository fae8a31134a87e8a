// The contact-status file: what a load keeps (status types, keys, the three-hour edge on both
// sides, later duplicates), what a save writes and drops, and the marks made on a real model
// by callsign, frequency and group.
#include "desktop/records/ContactStatusStore.h"

#include "model/StationModel.h"
#include "model/StationSpot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed noon that every age in these tests is counted from. It is handed to load, save and the
// model's clock, so no result depends on the day the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 12, 26), QTime(12, 0, 0), Qt::UTC);

// A negative argument gives a time after kNow: iso(60) is 2026-12-26T11:59:00Z and iso(-600) is
// 2026-12-26T12:10:00Z. Qt::ISODate writes whole seconds, and the UTC spec gives the trailing Z.
QString iso(qint64 secsBeforeNow)
{
    return kNow.addSecs(-secsBeforeNow).toString(Qt::ISODate);
}

// An Undefined argument leaves its member out altogether, so a row can tell a missing member from
// one of the wrong type.
QByteArray element(const QJsonValue &key, const QJsonValue &status, const QJsonValue &timestamp)
{
    QJsonObject object;
    if (!key.isUndefined())
        object.insert(QStringLiteral("key"), key);
    if (!status.isUndefined())
        object.insert(QStringLiteral("status"), status);
    if (!timestamp.isUndefined())
        object.insert(QStringLiteral("timestamp"), timestamp);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Joins ready-made JSON text without parsing it, so a row controls the exact bytes of the file. An
// empty list gives "[]".
QByteArray arrayOf(const QList<QByteArray> &elements)
{
    QByteArray out = "[";
    for (int i = 0; i < elements.size(); ++i)
        out += (i ? "," : "") + elements.at(i);
    return out + "]";
}

// key=status@secs-before-now, sorted by key, for comparing whole stores.
QStringList describe(const ContactStatusStore::Store &store)
{
    QStringList out;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        // Held in UTC whatever zone the file gave.
        const QString zone = it.value().timestamp.timeSpec() == Qt::UTC ? QString()
                                                                         : QStringLiteral("!local");
        // An entry held in UTC reads like "K1AAA|US-0001|14062=1@60". Any other time spec adds
        // "!local", which no expected string has, so the comparison fails. A time after kNow gives
        // a negative number.
        out.append(QStringLiteral("%1=%2@%3%4")
                       .arg(it.key())
                       .arg(it.value().status)
                       .arg(it.value().timestamp.secsTo(kNow))
                       .arg(zone));
    }
    // Sorting keeps the comparison independent of the order in which the store hands out its
    // entries. Expected lists must therefore be written in sorted order too.
    out.sort();
    return out;
}

// Neither status nor groupId is set here: the status is left for markStation to change, and the
// group is worked out by the model during a merge.
StationSpot spot(int source, const QString &callsign, const QString &reference, double khz,
                 int ageSecs)
{
    StationSpot s;
    s.source = source;
    s.callsign = callsign;
    s.reference = reference;
    s.freqKhz = khz;
    s.mode = QStringLiteral("SSB");
    s.spotTime = kNow.addSecs(-ageSecs);
    return s;
}

} // namespace

// One object runs all the tests, so they share m_dir and the files in it. Each test uses file
// names of its own; a test with data rows writes the same name again for each row.
class TestContactStatusStore : public QObject
{
    Q_OBJECT

private slots:
    void filePathIsInDataFolder();
    void loadRules_data();
    void loadRules();
    void loadWithoutFile();
    void saveKeepsCurrentMarks_data();
    void saveKeepsCurrentMarks();
    void saveWritesExactForm();
    void saveFailureKeepsEarlierFile();
    void markStation_data();
    void markStation();

private:
    QTemporaryDir m_dir;
};

void TestContactStatusStore::filePathIsInDataFolder()
{
    QCOMPARE(ContactStatusStore::filePath(),
             QDir::homePath() + QStringLiteral("/.varnel/contact-status.json"));
}

// Each row gives the raw bytes of a file and the store it must load as, in the form describe()
// prints. The rows change one member at a time around a mark that would otherwise load as "=1@60".
void TestContactStatusStore::loadRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    const QJsonValue none(QJsonValue::Undefined);
    const QString k = QStringLiteral("K1AAA|US-0001|14062");
    const QString current = iso(60);

    QTest::newRow("heard") << arrayOf({element(k, 1, current)})
                           << QStringList{k + QStringLiteral("=1@60")};
    QTest::newRow("status out of range loads as is")
        << arrayOf({element(k, 7, current)}) << QStringList{k + QStringLiteral("=7@60")};
    QTest::newRow("negative status") << arrayOf({element(k, -1, current)})
                                     << QStringList{k + QStringLiteral("=-1@60")};
    // From here to the missing status, a value that is not a whole number within int range loads
    // as 0, and the mark itself is kept. 3e10 is whole but above 2147483647, so it becomes 0 as
    // well. A bad key or timestamp, by contrast, drops the element.
    QTest::newRow("status as text") << arrayOf({element(k, QStringLiteral("1"), current)})
                                    << QStringList{k + QStringLiteral("=0@60")};
    QTest::newRow("status not whole") << arrayOf({element(k, 1.5, current)})
                                      << QStringList{k + QStringLiteral("=0@60")};
    QTest::newRow("status beyond int") << arrayOf({element(k, 3e10, current)})
                                       << QStringList{k + QStringLiteral("=0@60")};
    QTest::newRow("status boolean") << arrayOf({element(k, true, current)})
                                    << QStringList{k + QStringLiteral("=0@60")};
    QTest::newRow("status missing") << arrayOf({element(k, none, current)})
                                    << QStringList{k + QStringLiteral("=0@60")};

    QTest::newRow("key missing") << arrayOf({element(none, 1, current)}) << QStringList{};
    QTest::newRow("key empty") << arrayOf({element(QString(), 1, current)}) << QStringList{};
    QTest::newRow("key not text") << arrayOf({element(5, 1, current)}) << QStringList{};
    QTest::newRow("element not an object") << QByteArray("[5, \"x\", null]") << QStringList{};

    // Three hours are 10800 seconds, and the edge itself still counts as current: 10800 stays,
    // 10801 in the next row goes.
    QTest::newRow("exactly three hours old") << arrayOf({element(k, 2, iso(10800))})
                                             << QStringList{k + QStringLiteral("=2@10800")};
    QTest::newRow("a second older") << arrayOf({element(k, 2, iso(10801))}) << QStringList{};
    // Only age in the past drops a mark. This one is stamped 12:10:00, ten minutes ahead of the
    // clock, and stays with an age of -600.
    QTest::newRow("from the future") << arrayOf({element(k, 2, iso(-600))})
                                     << QStringList{k + QStringLiteral("=2@-600")};
    // 12:59 at two hours ahead of UTC is 10:59 UTC, 61 minutes before noon, hence 3660 seconds.
    QTest::newRow("timestamp with offset")
        << arrayOf({element(k, 3, QStringLiteral("2026-12-26T12:59:00+02:00"))})
        << QStringList{k + QStringLiteral("=3@3660")};
    // 11:58:59.750 lies 60.25 seconds before noon, which secsTo() cuts to 60. If the load cut the
    // time itself to 11:58:59, the age would read 61.
    QTest::newRow("timestamp with milliseconds")
        << arrayOf({element(k, 1, QStringLiteral("2026-12-26T11:58:59.750Z"))})
        << QStringList{k + QStringLiteral("=1@60")};
    QTest::newRow("timestamp missing") << arrayOf({element(k, 1, none)}) << QStringList{};
    QTest::newRow("timestamp junk") << arrayOf({element(k, 1, QStringLiteral("yesterday"))})
                                    << QStringList{};
    QTest::newRow("timestamp a number") << arrayOf({element(k, 1, 1766750400)}) << QStringList{};

    // Position in the file decides, not age: the second element is a minute older than the first
    // and still replaces it.
    QTest::newRow("later duplicate wins")
        << arrayOf({element(k, 1, iso(60)), element(k, 3, iso(120))})
        << QStringList{k + QStringLiteral("=3@120")};
    // At 20000 seconds the second element is past the 10800 limit, so it is skipped before it can
    // touch the entry already loaded under its key.
    QTest::newRow("skipped duplicate replaces nothing")
        << arrayOf({element(k, 1, iso(60)), element(k, 3, iso(20000))})
        << QStringList{k + QStringLiteral("=1@60")};
    // The last key has an empty middle part, as for a spot without a reference. Only a wholly
    // empty key is refused.
    QTest::newRow("several keys, stale one dropped")
        << arrayOf({element(QStringLiteral("A|B|1"), 1, iso(10)),
                    element(QStringLiteral("C|D|2"), 2, iso(11000)),
                    element(QStringLiteral("E||3"), 3, iso(30))})
        << QStringList{QStringLiteral("A|B|1=1@10"), QStringLiteral("E||3=3@30")};

    // The members would make a valid element, but only an array at the top level is read.
    QTest::newRow("object instead of array")
        << QByteArray("{\"key\":\"A|B|1\",\"status\":1,\"timestamp\":\"") + current.toLatin1()
               + "\"}"
        << QStringList{};
    // Chopping the last byte removes the closing bracket. The complete element before it is not
    // rescued: a file that does not parse gives an empty store.
    QTest::newRow("parse error") << arrayOf({element(k, 1, current)}).chopped(1)
                                 << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestContactStatusStore::loadRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    const QString path = m_dir.filePath(QStringLiteral("contact-status.json"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    // Closing flushes QFile's buffer, so the load below sees all the bytes of the row.
    out.close();

    QCOMPARE(describe(ContactStatusStore::load(path, kNow)), expected);
}

void TestContactStatusStore::loadWithoutFile()
{
    QVERIFY(ContactStatusStore::load(m_dir.filePath(QStringLiteral("none.json")), kNow).isEmpty());
    // A folder in the file's place cannot be read either.
    QVERIFY(ContactStatusStore::load(m_dir.path(), kNow).isEmpty());
}

// The enum travels as an int, which needs no metatype registration for the data column, and is
// cast back when save is called.
void TestContactStatusStore::saveKeepsCurrentMarks_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("expected");
    // The edge is the same as on loading: an age of 10800 seconds is written, 10801 is not. A mark
    // of status 0 and one from the future both count as current.
    QTest::newRow("current only")
        << int(ContactStatusStore::Keep::CurrentOnly)
        << QStringList{QStringLiteral("A|B|1=1@10800"), QStringLiteral("E||3=0@-5")};
    QTest::newRow("everything")
        << int(ContactStatusStore::Keep::Everything)
        << QStringList{QStringLiteral("A|B|1=1@10800"), QStringLiteral("C|D|2=2@10801"),
                       QStringLiteral("E||3=0@-5")};
}

void TestContactStatusStore::saveKeepsCurrentMarks()
{
    QFETCH(int, keep);
    QFETCH(QStringList, expected);

    const ContactStatusStore::Store store{
        {QStringLiteral("A|B|1"), {1, kNow.addSecs(-10800)}},
        {QStringLiteral("C|D|2"), {2, kNow.addSecs(-10801)}},
        {QStringLiteral("E||3"), {0, kNow.addSecs(5)}},
    };
    const QString path = m_dir.filePath(QStringLiteral("saved.json"));
    QString error;
    // The same store is saved for both rows, so the difference in what comes back is down to the
    // Keep argument alone.
    QVERIFY(ContactStatusStore::save(path, store, kNow, ContactStatusStore::Keep(keep), &error));
    QVERIFY(error.isEmpty());

    // Read back with a clock far enough behind that nothing ages out on the way.
    const ContactStatusStore::Store back =
        ContactStatusStore::load(path, kNow.addSecs(-20000));
    QStringList seen;
    // The load ran with a clock 20000 seconds behind, to which the oldest mark seemed 9199 seconds
    // in the future. Ages here are counted from kNow again, so that mark still reads 10801.
    for (auto it = back.cbegin(); it != back.cend(); ++it)
        seen.append(QStringLiteral("%1=%2@%3")
                        .arg(it.key())
                        .arg(it.value().status)
                        .arg(it.value().timestamp.secsTo(kNow)));
    seen.sort();
    QCOMPARE(seen, expected);
}

void TestContactStatusStore::saveWritesExactForm()
{
    // Milliseconds in memory never reach the file.
    const ContactStatusStore::Store store{
        {QStringLiteral("G4ABC|G/LD-001|14285"), {2, kNow.addMSecs(-61750)}},
    };
    // 61.75 seconds before noon is 11:58:58.250, and the fraction is cut, not rounded, to give
    // 11:58:58Z.
    const QString path = m_dir.filePath(QStringLiteral("exact.json"));
    QVERIFY(ContactStatusStore::save(path, store, kNow, ContactStatusStore::Keep::CurrentOnly));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is compared, so indentation, member order and the final newline are all part
    // of the file's form.
    QCOMPARE(file.readAll(), QByteArray("[\n"
                                        "    {\n"
                                        "        \"key\": \"G4ABC|G/LD-001|14285\",\n"
                                        "        \"status\": 2,\n"
                                        "        \"timestamp\": \"2026-12-26T11:58:58Z\"\n"
                                        "    }\n"
                                        "]\n"));
    const ContactStatusStore::Store back = ContactStatusStore::load(path, kNow);
    QCOMPARE(back.value(QStringLiteral("G4ABC|G/LD-001|14285")).timestamp.time().msec(), 0);

    // Nothing current: an empty array, not an absent file.
    QVERIFY(ContactStatusStore::save(path, store, kNow.addSecs(20000),
                                     ContactStatusStore::Keep::CurrentOnly));
    // An open QFile refuses to be opened again. Closing and reopening also looks the path up
    // afresh and reads from the first byte, so the content is that of the second save.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[\n]\n"));
}

void TestContactStatusStore::saveFailureKeepsEarlierFile()
{
    QString error;
    // Saving does not create the missing parent folder; it returns false and passes on the
    // system's reason.
    QVERIFY(!ContactStatusStore::save(m_dir.filePath(QStringLiteral("missing/contact-status.json")),
                                      {{QStringLiteral("A|B|1"), {1, kNow}}}, kNow,
                                      ContactStatusStore::Keep::CurrentOnly, &error));
    QCOMPARE(error, QStringLiteral("No such file or directory"));

    // A folder where the file should be stays a folder.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // The inner folder is the witness: had the save removed or replaced the outer one, it would be
    // gone at the last check.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
    error.clear();
    QVERIFY(!ContactStatusStore::save(blocked, {{QStringLiteral("A|B|1"), {1, kNow}}}, kNow,
                                      ContactStatusStore::Keep::CurrentOnly, &error));
    QCOMPARE(error, QStringLiteral("Is a directory"));
    QVERIFY(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
}

// Letters name the model rows that must carry the new status. markStation() puts an older store
// entry under the first letter of the list, so the list must not be empty.
void TestContactStatusStore::markStation_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withGroup");
    QTest::addColumn<QStringList>("marked");

    // Rows of the model below: A (selected SOTA activator), B (same call in lower case on
    // POTA, 0.8 kHz off), C (same call 1.5 kHz off, too old to group), D (a co-activator on
    // A's summit), F (same call on BOTA 1.5 kHz off, grouped), E (same call as a DX spot on
    // another band), X (someone else on A's frequency).
    QTest::newRow("heard with group")
        << QStringLiteral("A") << 1 << true << QStringList{"A", "B", "D", "F"};
    // Selecting another member of the group marks the same four rows. X shares the frequency but
    // neither callsign nor group. C stays out although it has F's callsign and frequency: the
    // search by callsign starts from the selected spot and does not go on from each group member.
    QTest::newRow("not heard on the co-activator")
        << QStringLiteral("D") << 3 << true << QStringList{"A", "B", "D", "F"};
    // Without the group only the callsign and a nearby frequency count. B is 0.8 kHz away and
    // matches despite its lower case; F, 1.5 kHz away, is too far; D has another callsign.
    QTest::newRow("contacted without group")
        << QStringLiteral("A") << 2 << false << QStringList{"A", "B"};
    QTest::newRow("co-activator without group")
        << QStringLiteral("D") << 2 << false << QStringList{"D"};
    // C has no group; B (0.7 kHz off) and F (same frequency) are its station by callsign.
    QTest::newRow("ungrouped spot")
        << QStringLiteral("C") << 1 << true << QStringList{"B", "C", "F"};
    // E is in no group and on another band than its namesakes, so it is marked alone. Status 0
    // must still make a store entry rather than remove one.
    QTest::newRow("status 0 is stored too")
        << QStringLiteral("E") << 0 << true << QStringList{"E"};
}

void TestContactStatusStore::markStation()
{
    QFETCH(QString, selected);
    QFETCH(int, status);
    QFETCH(bool, withGroup);
    QFETCH(QStringList, marked);

    StationModel model;
    // Set before the merges, so that the ages given to spot() are the ones the model sees. With
    // the real clock the 3000 seconds that keep C out of the group would mean nothing.
    model.setClock([] { return kNow; });
    const QHash<QString, StationSpot> rows{
        {"A", spot(SpotSource::SOTA, "G4ABC", "G/LD-001", 14285.0, 60)},
        {"B", spot(SpotSource::POTA, "g4abc", "GB-0001", 14285.8, 120)},
        {"C", spot(SpotSource::WWFF, "G4ABC", "GFF-0001", 14286.5, 3000)},
        {"D", spot(SpotSource::SOTA, "M0XYZ", "G/LD-001", 14285.0, 90)},
        {"E", spot(SpotSource::DX, "G4ABC", QString(), 7032.0, 30)},
        {"F", spot(SpotSource::BOTA, "G4ABC", "B/G-0001", 14286.5, 200)},
        {"X", spot(SpotSource::POTA, "K9ZZZ", "US-0009", 14285.0, 100)},
    };
    model.mergeSpots({rows.value("A"), rows.value("B"), rows.value("C"), rows.value("D"),
                      rows.value("F"), rows.value("X")});
    model.mergeSpots({rows.value("E")});
    // Seven rows show that the second merge added to the first and that no two spots fell together
    // under one key.
    QCOMPARE(model.rowCount(), rows.size());

    // Maps each letter to the spot as the model holds it, matched by key. The copies in rows lack
    // the groupId that the merge assigned.
    QHash<QString, StationSpot> inModel;
    for (int row = 0; row < model.rowCount(); ++row) {
        const StationSpot s = model.spotAt(row);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it.value().key() == s.key())
                inModel.insert(it.key(), s);
        }
    }
    // The grouping the cases rely on.
    const int group = inModel.value("A").groupId;
    // 0 means no group, so without this check the comparisons below would also pass if nothing had
    // been grouped.
    QVERIFY(group > 0);
    for (const char *member : {"B", "D", "F"})
        QCOMPARE(inModel.value(member).groupId, group);
    for (const char *outside : {"C", "E", "X"})
        QCOMPARE(inModel.value(outside).groupId, 0);

    // An entry of another key stays; an entry of a marked key is replaced.
    ContactStatusStore::Store store{
        {QStringLiteral("OTHER|X|1"), {2, kNow.addSecs(-50)}},
        {inModel.value(marked.first()).key(), {3, kNow.addSecs(-9000)}},
    };
    // Half a minute off the model's clock, so a stamp taken from that clock instead of the
    // argument would show. In the row with status 3 the time is also what tells the replaced entry
    // from the old one, which has status 3 too.
    const QDateTime markTime = kNow.addSecs(30);
    ContactStatusStore::markStation(model, store, inModel.value(selected), status, markTime,
                                    withGroup ? ContactStatusStore::Group::Include
                                              : ContactStatusStore::Group::Ignore);

    QStringList expectedKeys{QStringLiteral("OTHER|X|1")};
    for (auto it = inModel.cbegin(); it != inModel.cend(); ++it) {
        const bool isMarked = marked.contains(it.key());
        const int expectedStatus = isMarked ? status : 0;
        // Stays -1 if the row has vanished from the model, which then fails the check instead of
        // passing for an unmarked row. The status is read from the model again because the copies
        // in inModel date from before the marking.
        int rowStatus = -1;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.spotAt(row).key() == it.value().key())
                rowStatus = model.spotAt(row).status;
        }
        QVERIFY2(rowStatus == expectedStatus, qPrintable(it.key()));
        if (isMarked) {
            expectedKeys.append(it.value().key());
            // For status 0 a marked row looks like an unmarked one in the model, so there only the
            // store shows that the mark was made.
            QCOMPARE(store.value(it.value().key()).status, status);
            QCOMPARE(store.value(it.value().key()).timestamp, markTime);
        }
    }
    QStringList keys = store.keys();
    keys.sort();
    expectedKeys.sort();
    // Comparing the full key lists also catches an entry stored for a row that should have been
    // left alone.
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(store.value(QStringLiteral("OTHER|X|1")).status, 2);
}

QTEST_GUILESS_MAIN(TestContactStatusStore)
#include "tst_contactstatusstore.moc"
