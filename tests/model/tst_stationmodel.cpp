/*
 * Drives a StationModel through merges, marks, watch lists and positions, and checks both its rows
 * and the signals it sends. Most tests merge spots of a known age, act on a row by its key and
 * then read the result back through spotAt or data. Time comes from the fixture's member now,
 * which tests move forward to make rows age. For merging and grouping, random input is also run
 * through a slow, plain version of the same rule (plainMerge here, pairwiseAssignGroups from the
 * header) and the results are compared. Those runs use fixed seeds, so a failure can be repeated.
 */
#include <QAbstractItemModelTester>
#include <QBrush>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "model/StationModel.h"
#include "PairwiseGrouping.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The origin for spot times. Tests that move the fixture's now leave this value alone, so a spot's
// age at any moment is its secondsAgo plus what now has gained.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The age has no default here, since nearly all expectations depend on it. Zero means exactly kNow
// and a negative value lies in the future. Status, group and position keep the StationSpot
// defaults.
StationSpot makeSpot(int source, const QString &callsign, const QString &reference, double khz,
                     qint64 secondsAgo, const QString &mode = QStringLiteral("SSB"))
{
    StationSpot s;
    s.source = source;
    s.callsign = callsign;
    s.reference = reference;
    s.freqKhz = khz;
    s.mode = mode;
    s.spotTime = kNow.addSecs(-secondsAgo);
    return s;
}

// Keeps the table order, so comparing with a literal list also checks that the rows stand newest
// first.
QStringList callsigns(const StationModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.spotAt(row).callsign;
    return out;
}

// A left-out reference is a null string and matches any row of the callsign. An empty literal ""
// is not null and finds just the row without a reference, which is how tests pick the DX row of a
// station that also has a POTA row. Comparison is by case, and the first match from the top wins.
int rowOf(const StationModel &model, const QString &callsign, const QString &reference = {})
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const StationSpot s = model.spotAt(row);
        if (s.callsign == callsign && (reference.isNull() || s.reference == reference))
            return row;
    }
    // Not a valid row: spotAt(-1) returns a placeholder spot, so a wrong callsign in a test shows
    // up as a failed comparison and not as a crash.
    return -1;
}

// An empty QVariant turns into a default brush, whose colour is black. Tests for no colour at all
// therefore check isValid on the variant instead.
QColor colourOf(const QVariant &brush)
{
    return brush.value<QBrush>().color();
}

// One dataChanged emission, flattened for comparison.
struct Change {
    int top;
    int left;
    int bottom;
    int right;
    // An empty list is Qt's way of saying that any role may have changed.
    QList<int> roles;
};

// Unpacks the three arguments of dataChanged: top left index, bottom right index and roles. The
// spy is only read, so calling this twice gives the same list.
QList<Change> changes(const QSignalSpy &spy)
{
    QList<Change> out;
    for (const QList<QVariant> &args : spy) {
        const auto tl = args.at(0).value<QModelIndex>();
        const auto br = args.at(1).value<QModelIndex>();
        out.append({tl.row(), tl.column(), br.row(), br.column(), args.at(2).value<QList<int>>()});
    }
    return out;
}

} // namespace

// Each test gets a new model, clock and tester from init. The slots are grouped as the comments
// below say, and a slot ending in _data supplies the rows for its namesake.
class TestStationModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Merge.
    void emptyBatchAgesOutAndResets();
    void batchReplacesItsSourceOnly();
    void dxAccumulates();
    void invalidTimeNeverEnters();
    void statusCarriesByKey();
    void supersededMarkIsLost();
    void oneStationTwoSources();
    void nonFiniteFrequencyIsUnknown();
    void barsInTexts();
    void mergeInvariantsHold();
    void mergeMatchesPlainMerge();
    void dxSpotsInOrderMatchOneByOne_data();
    void dxSpotsInOrderMatchOneByOne();
    void rowLookUps();
    void statusCarriesInBatchesOfAnySize_data();
    void statusCarriesInBatchesOfAnySize();

    // Grouping.
    void groupsThroughMerge();
    void chainsJoin();
    void groupingMatchesPairwise();
    void keysInGroup();

    // Row access.
    void spotAtOutOfRange();
    void clearEmpties();
    void coActivators();

    // Presentation.
    void headers();
    void shape();
    void displayTexts();
    void formatAge_data();
    void formatAge();
    void ageColumnUsesClock();
    void formatFrequency_data();
    void formatFrequency();
    void sourceName_data();
    void sourceName();
    void distanceAndBearing();
    void colours();
    void watchLists();
    void sortKeys();
    void ageTick();

    // Marks and positions.
    void statusByKey();
    void statusesByKey();
    void statusForStation();
    void groupStatus();
    void highlightGroup();
    void referenceLocation();
    void homeLocation();
    void prefixLists();

private:
    // Declared before the tester so that it is destroyed after it; the tester refers to the model.
    std::unique_ptr<StationModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // The model's clock lambda returns this value whenever it is called. Moving it alone changes
    // no row: ageing out happens in the next merge.
    QDateTime now;
};

void TestStationModel::init()
{
    now = kNow;
    model = std::make_unique<StationModel>();
    // Set before the first merge, because a merge compares spot times with the clock. By the
    // system clock all spots of 2024 would be too old to enter.
    model->setClock([this] { return now; });
    // Listens to the model during the whole test and reports a broken signal sequence or an
    // inconsistent index as a test failure.
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestStationModel::cleanup()
{
    // The tester is released first, while the model it is connected to still exists.
    tester.reset();
    model.reset();
}

namespace {

using SpotList = QList<StationSpot>;

// Puts into one line the fields a merge must get right, status and group id included. Two tables
// with equal texts therefore agree on the very group numbers, not just on who belongs together.
// The reference name and the position are not part of it.
QString rowText(const StationSpot &s)
{
    return QStringLiteral("%1 %2|%3 %4 %5 status %6 group %7")
        .arg(s.source)
        .arg(s.callsign, s.reference)
        .arg(s.freqKhz, 0, 'f', 3)
        .arg(s.spotTime.toString(Qt::ISODate))
        .arg(s.status)
        .arg(s.groupId);
}

QStringList rowTexts(const StationModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << rowText(model.spotAt(row));
    return out;
}

// The merge written as plainly as it can be: the kept rows and the young batch spots in one
// list, a stable sort newest first (so that at one time the rows come before the batch, in
// the order the model weaves them), and the first row of every callsign + "|" + reference
// text kept. The model's shortcuts must come to the same rows.
SpotList plainMerge(const SpotList &rows, const SpotList &batch, const QDateTime &now)
{
    // The limit is inclusive: a spot exactly kMaxSpotAgeSecs old stays. A spot without a valid
    // time is never young.
    const QDateTime cutoff = now.addSecs(-StationModel::kMaxSpotAgeSecs);
    auto young = [&cutoff](const StationSpot &s) {
        return s.spotTime.isValid() && s.spotTime >= cutoff;
    };
    // Taken from all old rows before any is dropped, so a row that ages out or is replaced in this
    // very merge still hands on its mark. Rows have unique callsign and reference texts, so no two
    // of them share a key.
    QHash<QString, int> statusOfKey;
    for (const StationSpot &row : rows)
        statusOfKey.insert(row.key(), row.status);
    // One spot of a source is enough to replace all its rows, even if that spot is itself too old
    // to enter. DX is left out, so DX rows accumulate.
    QSet<int> replaced;
    for (const StationSpot &s : batch) {
        if (s.source != SpotSource::DX)
            replaced.insert(s.source);
    }
    SpotList next;
    for (const StationSpot &row : rows) {
        if (!replaced.contains(row.source) && young(row))
            next.append(row);
    }
    // Copies each spot because its status may be overwritten on the way.
    for (StationSpot s : batch) {
        if (!young(s))
            continue;
        // The old row's status wins whenever the key matches, even if it is Unknown. The spot's
        // own status counts just when no row had the key.
        s.status = statusOfKey.value(s.key(), s.status);
        next.append(s);
    }
    // Strictly newer comes first; equal times keep their order, which is old rows before batch
    // spots. Without a stable sort the next step could keep the wrong one of two spots with the
    // same time.
    std::stable_sort(next.begin(), next.end(), [](const StationSpot &a, const StationSpot &b) {
        return a.spotTime > b.spotTime;
    });
    SpotList unique;
    QSet<QString> identities;
    for (const StationSpot &s : std::as_const(next)) {
        // The joined text is compared, not the two fields, so callsign A|B without a reference
        // equals callsign A with reference B|: both give A|B|.
        const QString identity = s.callsign + QLatin1Char('|') + s.reference;
        // The list is sorted newest first, so the one already seen is the newer, or at equal times
        // the one that came first.
        if (identities.contains(identity))
            continue;
        identities.insert(identity);
        unique.append(s);
    }
    // Comes last, so that a spot dropped above can neither join two others into a group nor use up
    // a group number.
    StationModel::assignGroups(unique);
    return unique;
}

QStringList rowTexts(const SpotList &rows)
{
    QStringList out;
    for (const StationSpot &s : rows)
        out << rowText(s);
    return out;
}

} // namespace

// Random batches of every size, of one programme or of DX, over a table that keeps its rows
// between them: a batch's few callsigns are looked for among the rows one way, many another,
// and either must find every row that a batch spot's identity repeats. The callsigns and
// references with bars make identities that only the whole text tells apart.
void TestStationModel::mergeMatchesPlainMerge()
{
    QRandomGenerator rng(20250102);
    // The bars are chosen to collide with those in the references: A| with B and A with |B both
    // give the text A||B.
    QStringList calls = {"A|B", "A", "A|", "B", "k1aaa"};
    for (int i = 0; i < 40; ++i)
        calls << QStringLiteral("K%1AAA").arg(i);
    const QStringList refs = {"US-0001", "us-0001", "US-0002", "B|", "|B", "B", ""};
    SpotList expected;
    int fewBatches = 0;
    int manyBatches = 0;
    for (int round = 0; round < 300; ++round) {
        // Moves on by up to ten minutes a round, so rows kept from earlier rounds gradually age
        // out.
        now = now.addSecs(rng.bounded(600));
        // About a third of the batches are DX, which accumulate. The rest come from sources 0 to 2
        // and replace the rows of their source.
        const int source = rng.bounded(3) == 0 ? int(SpotSource::DX) : int(rng.bounded(3));
        // Four batches in five have 0 to 16 spots and the others 17 to 59, so that both ways of
        // looking up get used.
        const int count = rng.bounded(5) == 0 ? rng.bounded(17, 60) : rng.bounded(17);
        SpotList batch;
        QSet<QString> firstParts;
        for (int i = 0; i < count; ++i) {
            // Whole minutes, so that many spots share a time.
            StationSpot s = makeSpot(source, calls.at(rng.bounded(calls.size())),
                                     source == SpotSource::DX ? QString()
                                                              : refs.at(rng.bounded(refs.size())),
                                     14000 + rng.bounded(6) * 0.7, 0);
            // Up to 199 minutes, or 11940 seconds, which is past the 10800 the model keeps, so
            // some spots arrive already too old.
            s.spotTime = now.addSecs(-60 * rng.bounded(200));
            batch.append(s);
            // Counts distinct callsigns up to the first bar, so that A, A| and A|B count as one.
            firstParts.insert(s.callsign.section(QLatin1Char('|'), 0, 0));
        }
        if (firstParts.size() <= 16)
            ++fewBatches;
        else
            ++manyBatches;

        // The expected table is built from its own previous state and not from the model's, so a
        // deviation in one round is not copied into the next expectation.
        expected = plainMerge(expected, batch, now);
        model->mergeSpots(batch);
        QCOMPARE(rowTexts(*model), rowTexts(expected));

        // Marks on a few rows, so that the next merge has statuses to carry.
        for (int mark = 0; mark < 3 && !expected.isEmpty(); ++mark) {
            // The key comes from the expected table and is marked in both. Just one row can hold
            // it, so the loop stops at the first hit.
            const QString key = expected.at(rng.bounded(int(expected.size()))).key();
            const int status = rng.bounded(4);
            model->setStatusByKey(key, status);
            for (StationSpot &s : expected) {
                if (s.key() == key) {
                    s.status = status;
                    break;
                }
            }
        }
    }
    // Both ways of looking were taken.
    QVERIFY(fewBatches > 50);
    // Guards the test itself: if the batch sizes or the callsign list change, it fails here
    // instead of quietly covering one way only.
    QVERIFY(manyBatches > 20);
}

void TestStationModel::dxSpotsInOrderMatchOneByOne_data()
{
    // The table is entered first and marked with the statuses, one for each of its spots by
    // position. Then the clock moves by laterSecs, and the stream of DX spots follows.
    QTest::addColumn<SpotList>("table");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<qint64>("laterSecs");
    QTest::addColumn<SpotList>("stream");

    const int heard = SpotStatus::Heard;
    const int notHeard = SpotStatus::NotHeard;
    const int contacted = SpotStatus::Contacted;

    // The marked row is pushed out by a spot on another frequency before a spot with its
    // key comes: one by one, that spot finds no row to carry from.
    QTest::newRow("status follows the row that holds the key")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 600)} << QList<int>{heard} << qint64(0)
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14030.5, 300),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14025.2, 200)};
    // The spot on 14025.4 has the key of the marked row and takes Not Heard. 14026 replaces it
    // under another key, so the mark is lost, and 14025.9 finds no row with its key any more. The
    // DX spot of K1AAA has no reference and thus another key than the POTA row; it stays unmarked.
    QTest::newRow("re-spots of a marked station")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 900),
                    makeSpot(SpotSource::POTA, "K1AAA", "US-0001", 7032, 800)}
        << QList<int>{notHeard, contacted} << qint64(0)
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025.4, 300),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14026, 200),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14025.9, 100),
                    makeSpot(SpotSource::DX, "K1AAA", "", 7032.2, 90)};
    // The aged-out row still carries into the first merge, and is gone for the second.
    QTest::newRow("an aged-out row carries to the first spot only")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 10750),
                    makeSpot(SpotSource::DX, "VK2BB", "", 7010, 10750)}
        << QList<int>{heard, heard} << qint64(100)
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025.5, 60),
                    makeSpot(SpotSource::DX, "VK2BB", "", 7010.5, 50)};
    // Spots of one minute, as clusters time them: the first of a callsign stays.
    QTest::newRow("equal times keep the first")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 21020, 60)} << QList<int>{heard} << qint64(0)
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 60),
                    makeSpot(SpotSource::DX, "VK2BB", "", 14025, 60),
                    makeSpot(SpotSource::DX, "VK2BB", "", 7010, 60),
                    makeSpot(SpotSource::DX, "JA1AA", "", 21020.5, 60)};
    // A spot of the marked row's time on another frequency loses to the row (the first of a
    // time stays), so the row keeps its key and a later spot with that key carries its mark;
    // the duplicate must not take the row's place in the carrying, first or later in the burst.
    QTest::newRow("a same-time duplicate on another frequency leaves the carry")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 600)} << QList<int>{heard} << qint64(0)
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 7010, 600),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14025.4, 300)};
    // VK2BB on 7010.3 takes over Not Heard. JA1AA on 21020 is as old as its marked row, and VK2BB
    // on 3550 as old as the spot just entered, so both lose. The last two spots then meet rows
    // that still have their keys: JA1AA ends as Contacted and VK2BB as Not Heard.
    QTest::newRow("a same-time duplicate later in the burst leaves the carry")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 600),
                    makeSpot(SpotSource::DX, "VK2BB", "", 7010, 500)}
        << QList<int>{contacted, notHeard} << qint64(0)
        << SpotList{makeSpot(SpotSource::DX, "VK2BB", "", 7010.3, 400),
                    makeSpot(SpotSource::DX, "JA1AA", "", 21020, 600),
                    makeSpot(SpotSource::DX, "VK2BB", "", 3550, 400),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14025.9, 100),
                    makeSpot(SpotSource::DX, "VK2BB", "", 7010.8, 50)};
    // Made normally and then given an invalid time, which keeps it out of the table. It still
    // counts as a merge when spots come one by one.
    StationSpot untimed = makeSpot(SpotSource::DX, "JA1AA", "", 14025, 0);
    untimed.spotTime = QDateTime();
    // After 100 seconds the JA1AA row is 10850 seconds old. It leaves with the merge of the
    // untimed spot, so the valid one on 14025.1 finds no mark. The row W|1 hands Contacted to the
    // spot on 3550.7 and then to callsign W with reference 1|, since both give the key text
    // W|1||3550.
    QTest::newRow("untimed, old and bar-holding spots")
        << SpotList{makeSpot(SpotSource::DX, "JA1AA", "", 14025, 10750),
                    makeSpot(SpotSource::DX, "W|1", "", 3550, 100)}
        << QList<int>{heard, contacted} << qint64(100)
        << SpotList{untimed, makeSpot(SpotSource::DX, "JA1AA", "", 14025, 20000),
                    makeSpot(SpotSource::DX, "JA1AA", "", 14025.1, 30),
                    makeSpot(SpotSource::DX, "W|1", "", 3550.7, 20),
                    makeSpot(SpotSource::DX, "W", "1|", 3550, 10)};

    // A burst of a few callsigns over a marked table of programme and DX rows.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3; ++round) {
        SpotList table;
        QList<int> marks;
        // Sixty spots over 25 callsigns, so many supersede one another while the table is entered.
        // Ages run to 10899 seconds, slightly past the limit, so a few do not enter at all.
        for (int i = 0; i < 60; ++i) {
            const bool dx = random.bounded(2);
            table << makeSpot(dx ? SpotSource::DX : SpotSource::POTA,
                              QStringLiteral("K%1X").arg(random.bounded(25)),
                              dx ? QString() : QStringLiteral("US-%1").arg(random.bounded(5)),
                              14000 + random.bounded(6) * 0.6, random.bounded(10900));
            // One mark for each table spot, also for those that will not survive. The test walks
            // both lists with the same index, and a key without a row changes nothing.
            marks << int(random.bounded(4));
        }
        SpotList stream;
        // Thirty callsigns against the table's 25, so some spots have no row to meet. Times are
        // whole minutes, which makes ties frequent, and the six frequencies lie so close that
        // several share a whole kHz.
        for (int i = 0; i < 400; ++i) {
            stream << makeSpot(SpotSource::DX, QStringLiteral("K%1X").arg(random.bounded(30)), {},
                               14000 + random.bounded(6) * 0.6, 60 * random.bounded(200));
        }
        QTest::addRow("random burst %d", round) << table << marks << qint64(random.bounded(300)) << stream;
    }
}

void TestStationModel::dxSpotsInOrderMatchOneByOne()
{
    QFETCH(SpotList, table);
    QFETCH(QList<int>, statuses);
    QFETCH(qint64, laterSecs);
    QFETCH(SpotList, stream);

    // Two models fed alike at first. They differ just in how they receive the stream, and the one
    // fed spot by spot defines the right answer.
    StationModel oneByOne;
    StationModel together;
    for (StationModel *m : {&oneByOne, &together}) {
        m->setClock([this] { return now; });
        now = kNow;
        // One spot at a time, so that every row of the table enters.
        for (const StationSpot &spot : table)
            m->mergeSpots({spot});
        // Marked after the whole table is in, so a later table spot cannot carry or drop a mark.
        for (int i = 0; i < table.size(); ++i)
            m->setStatusByKey(table.at(i).key(), statuses.at(i));
    }
    // Establishes that both start from equal tables; a difference further down can then come from
    // the stream alone.
    QCOMPARE(rowTexts(together), rowTexts(oneByOne));
    now = kNow.addSecs(laterSecs);

    for (const StationSpot &spot : stream)
        oneByOne.mergeSpots({spot});
    // Created after the set-up merges, which reset the model too, so that it counts the burst by
    // itself.
    QSignalSpy resets(&together, &QAbstractItemModel::modelReset);
    together.mergeDxSpotsInOrder(stream);
    // The whole stream costs one reset, where one merge per spot would reset the model as many
    // times as there are spots.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(rowTexts(together), rowTexts(oneByOne));
    // Asked for separately because the row texts cannot show whether the count by source is still
    // in step with the rows.
    QCOMPARE(together.rowCountOfSource(SpotSource::DX), oneByOne.rowCountOfSource(SpotSource::DX));
}

void TestStationModel::statusCarriesInBatchesOfAnySize_data()
{
    QTest::addColumn<int>("size");
    // The test adds one more spot to each batch, so the merged sizes are 2, 4, 17, 18 and 61.
    for (int size : {1, 3, 16, 17, 60})
        QTest::addRow("%d spots", size) << size;
}

// Few spots are matched by key text, many through hashes by callsign; both carry alike.
void TestStationModel::statusCarriesInBatchesOfAnySize()
{
    QFETCH(int, size);
    QList<StationSpot> table;
    for (int i = 0; i < 60; ++i)
        table << makeSpot(SpotSource::POTA, QStringLiteral("K%1A").arg(i), QStringLiteral("US-%1").arg(i), 7030 + i, 600);
    // A DX row whose callsign holds the bar that also joins the parts of a key. It is the last
    // entry, with index 60.
    table << makeSpot(SpotSource::DX, "A|B", "", 3550.2, 600);
    model->mergeSpots(table);
    // Gives 1, 2 and 3 in turn and never 0, so a lost mark cannot be mistaken for a carried one.
    for (int i = 0; i < table.size(); ++i)
        model->setStatusByKey(table.at(i).key(), 1 + i % 3);

    QList<StationSpot> batch;
    for (int i = 0; i < size; ++i) {
        // Even spots keep their key (another kHz fraction), odd ones move 1 kHz.
        StationSpot s = table.at(i);
        // Spot 0 goes from 7030 to 7030.4 and keeps the key with 7030; spot 1 goes from 7031 to
        // 7032 and gets a new key.
        s.freqKhz += i % 2 ? 1.0 : 0.4;
        s.spotTime = kNow.addSecs(-10);
        batch << s;
    }
    // Same frequency and a newer time, so its key matches the old row and the mark must come
    // along.
    StationSpot barred = table.last();
    barred.spotTime = kNow.addSecs(-5);
    batch << barred;
    model->mergeSpots(batch);
    // The batch replaces all 60 POTA rows by its own size of spots, and the newer A|B supersedes
    // the older one, which adds the one.
    QCOMPARE(model->rowCount(), size + 1);
    for (int i = 0; i < size; ++i) {
        const int row = rowOf(*model, table.at(i).callsign);
        // For example spot 4 keeps its key and its mark 1 + 4 % 3 = 2, while spot 3 moved and
        // reads 0.
        QCOMPARE(model->spotAt(row).status, i % 2 ? 0 : 1 + i % 3);
    }
    QCOMPARE(model->spotAt(rowOf(*model, "A|B")).status, 1 + 60 % 3);
}

void TestStationModel::rowLookUps()
{
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "US-0001", 14062.7, 60),
                       makeSpot(SpotSource::POTA, "K1BBB", "US-0002", 7032, 120),
                       makeSpot(SpotSource::DX, "JA1AA", "", 21020, 30),
                       makeSpot(SpotSource::SOTA, "G4DDD", "G/LD-001", 7032, 10)});
    QCOMPARE(model->rowCountOfSource(SpotSource::POTA), 2);
    QCOMPARE(model->rowCountOfSource(SpotSource::DX), 1);
    QCOMPARE(model->rowCountOfSource(SpotSource::WWFF), 0);
    // A source number outside the known range counts as having no rows.
    QCOMPARE(model->rowCountOfSource(-1), 0);
    QCOMPARE(model->rowCountOfSource(99), 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        // The look-up by key and the row access must be exact inverses for the whole table.
        QCOMPARE(model->rowOfKey(model->spotAt(row).key()), row);
        // Two calls give the same address, so the reference is to the stored row and not to a copy
        // made per call.
        QCOMPARE(&model->spotRef(row), &model->spotRef(row));
    }
    // Keys are compared with case. The frequency part is cut to whole kHz, so 14062.7 is found
    // under 14062.
    QCOMPARE(model->rowOfKey(QStringLiteral("k1aaa|US-0001|14062")), -1);
    // Rows before the first and after the last give a placeholder spot of unknown source, so the
    // reference can be read in any case.
    QCOMPARE(model->spotRef(-1).source, int(SpotSource::Unknown));
    QCOMPARE(model->spotRef(model->rowCount()).source, int(SpotSource::Unknown));

    // A kept text goes with its row through a merge and is dropped when the row changes.
    const int potaRow = model->rowOfKey(QStringLiteral("K1AAA|US-0001|14062"));
    model->keepRowText(potaRow, "text");
    // This spot is 5 seconds old and newer than all rows, so it becomes row 0 and pushes the
    // others down by one. The kept text has to move with its row, not stay at the old number.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2BB", "", 7010, 5)});
    const int movedRow = model->rowOfKey(QStringLiteral("K1AAA|US-0001|14062"));
    QCOMPARE(movedRow, potaRow + 1);
    QCOMPARE(model->rowText(movedRow), QByteArray("text"));
    model->setStatusByKey(QStringLiteral("K1AAA|US-0001|14062"), SpotStatus::Heard);
    // A kept text describes the row as it was, so a new mark must drop it.
    QCOMPARE(model->rowText(movedRow), QByteArray());
    model->keepRowText(movedRow, "again");
    // Placing the row changes it too, so the text kept again just before has to go once more.
    model->setReferenceLocations({{QStringLiteral("US-0001"), {40.0, -75.0}}});
    QVERIFY(model->spotAt(movedRow).hasPosition);
    QCOMPARE(model->rowText(movedRow), QByteArray());

    model->clear();
    QCOMPARE(model->rowCountOfSource(SpotSource::POTA), 0);
    QCOMPARE(model->rowOfKey(QStringLiteral("K1AAA|US-0001|14062")), -1);
}

void TestStationModel::emptyBatchAgesOutAndResets()
{
    // G4DDD lies 30 seconds in the future and is kept as the newest. K1BBB is one second past the
    // 10800 allowed and never enters.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 10800),
        makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 14063, 10801),
        makeSpot(SpotSource::DX, "K1CCC", "", 14064, 60),
        makeSpot(SpotSource::SOTA, "G4DDD", "G/LD-001", 7032, -30),
    });
    // Exactly at the cut-off stays, one second older does not; newest first.
    QCOMPARE(callsigns(*model), QStringList({"G4DDD", "K1CCC", "K1AAA"}));

    // The spies are set up after the first merge, so the counts below belong to the empty batches
    // alone.
    QSignalSpy aboutToReset(model.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);

    // One second makes K1AAA 10801 seconds old. The clock by itself removes nothing; the merge
    // that follows does.
    now = now.addSecs(1);
    model->mergeSpots({});
    QCOMPARE(callsigns(*model), QStringList({"G4DDD", "K1CCC"}));
    // The change is reported as one reset and not as single rows removed, so a view or proxy has
    // to rebuild its rows after each merge.
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);

    // Even with nothing to drop the empty batch still resets.
    model->mergeSpots({});
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model->rowCount(), 2);
}

void TestStationModel::batchReplacesItsSourceOnly()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 300),
        makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 7200, 200),
        makeSpot(SpotSource::SOTA, "G4DDD", "G/LD-001", 7032, 100),
    });
    // One POTA spot takes the place of both POTA rows, while the SOTA row is not touched.
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1EEE", "K-0003", 21300, 50)});
    QCOMPARE(callsigns(*model), QStringList({"K1EEE", "G4DDD"}));

    // An empty feed list leaves the source's earlier rows in place.
    model->mergeSpots({});
    QCOMPARE(callsigns(*model), QStringList({"K1EEE", "G4DDD"}));

    // A batch of several sources replaces each of them.
    model->mergeSpots({
        makeSpot(SpotSource::SOTA, "G4FFF", "G/LD-002", 7033, 10),
        makeSpot(SpotSource::POTA, "K1GGG", "K-0004", 14070, 20),
    });
    // Ordered by time, 10 before 20 seconds ago. All earlier rows belonged to the two sources of
    // this batch and are gone.
    QCOMPARE(callsigns(*model), QStringList({"G4FFF", "K1GGG"}));
}

void TestStationModel::dxAccumulates()
{
    // Three separate merges: neither the second DX batch nor the POTA batch may remove the first
    // DX row.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2AAA", "", 14025, 600)});
    model->mergeSpots({makeSpot(SpotSource::DX, "JA1BBB", "", 21025, 500)});
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 400)});
    QCOMPARE(callsigns(*model), QStringList({"K1AAA", "JA1BBB", "VK2AAA"}));

    // A newer spot of the same DX callsign replaces the older one at any frequency.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2AAA", "", 7005, 100)});
    // The DX spots have no reference, so the callsign alone identifies them and the frequency does
    // not matter.
    QCOMPARE(callsigns(*model), QStringList({"VK2AAA", "K1AAA", "JA1BBB"}));
    QCOMPARE(model->spotAt(0).freqKhz, 7005.0);

    // An older DX spot of that callsign loses to the row already there.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2AAA", "", 3505, 900)});
    // The incoming spot is 900 seconds old against the row's 100. Arriving later does not help it;
    // the spot time decides.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->spotAt(0).freqKhz, 7005.0);
}

void TestStationModel::invalidTimeNeverEnters()
{
    // The time is removed after building the spot. Its neighbour in the same batch must still get
    // in, so one bad spot does not spoil a batch.
    StationSpot noTime = makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0);
    noTime.spotTime = QDateTime();
    model->mergeSpots({noTime, makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 14063, 0)});
    QCOMPARE(callsigns(*model), QStringList({"K1BBB"}));
}

void TestStationModel::statusCarriesByKey()
{
    // 14062.9 has the key ending in 14062, as the fraction is cut off and not rounded.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.9, 300),
        makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 7200, 300),
    });
    model->setStatusByKey("K1AAA|K-0001|14062", SpotStatus::Heard);
    model->setStatusByKey("K1BBB|K-0002|7200", SpotStatus::NotHeard);

    // The same source's new list replaces the rows yet keeps the marks by key:
    // 14062.1 has the same whole kHz; 7201 is a re-spot 1 kHz away.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.1, 60),
        makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 7201, 60),
    });
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA")).status, int(SpotStatus::Heard));
    // The re-spot on 7201 has a new key, so the Not Heard set for 7200 does not reach it, although
    // callsign and reference are the same.
    QCOMPARE(model->spotAt(rowOf(*model, "K1BBB")).status, int(SpotStatus::Unknown));

    // A matching row's Unknown also carries over onto a batch spot.
    StationSpot marked = makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 7201, 30);
    // The batch says Contacted while the row with the same key says Unknown, and the table wins. A
    // feed cannot bring back a mark that the table does not have.
    marked.status = SpotStatus::Contacted;
    model->mergeSpots({marked});
    QCOMPARE(model->spotAt(rowOf(*model, "K1BBB")).status, int(SpotStatus::Unknown));

    // Without a matching row the batch spot keeps its own status.
    StationSpot fresh = makeSpot(SpotSource::DX, "JA1CCC", "", 21025, 30);
    // No row has this key yet, so nothing overrides the status that the spot brings along.
    fresh.status = SpotStatus::Heard;
    model->mergeSpots({fresh});
    QCOMPARE(model->spotAt(rowOf(*model, "JA1CCC")).status, int(SpotStatus::Heard));
}

void TestStationModel::supersededMarkIsLost()
{
    // The mark hangs on the key VK2AAA||14025. The newer spot on 14030 has another key but the
    // same callsign and reference, so it replaces the row without inheriting the mark.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2AAA", "", 14025, 600)});
    model->setStatusByKey("VK2AAA||14025", SpotStatus::Contacted);
    QCOMPARE(model->spotAt(0).status, int(SpotStatus::Contacted));
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2AAA", "", 14030, 60)});
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->spotAt(0).status, int(SpotStatus::Unknown));
}

void TestStationModel::oneStationTwoSources()
{
    // Two programmes report the same callsign at the same reference. The source is not part of the
    // identity, so one row remains, and it is the newer report, from GMA.
    model->mergeSpots({
        makeSpot(SpotSource::WWFF, "DL1AAA", "DLFF-0001", 7150, 600),
        makeSpot(SpotSource::GMA, "DL1AAA", "DLFF-0001", 7155, 60),
    });
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->spotAt(0).source, int(SpotSource::GMA));
    // The identity is case-sensitive.
    model->mergeSpots({makeSpot(SpotSource::WWBOTA, "dl1aaa", "DLFF-0001", 7155, 30)});
    // The WWBOTA batch replaces rows of its own source, of which there are none, and the
    // lower-case callsign is another station. The GMA row therefore stays beside it.
    QCOMPARE(model->rowCount(), 2);
}

void TestStationModel::nonFiniteFrequencyIsUnknown()
{
    // All three have the same time but different callsigns, so they stay separate rows.
    model->mergeSpots({
        makeSpot(SpotSource::DX, "VK2AAA", "", std::numeric_limits<double>::quiet_NaN(), 60),
        makeSpot(SpotSource::DX, "VK2BBB", "", std::numeric_limits<double>::infinity(), 60),
        makeSpot(SpotSource::DX, "VK2CCC", "", -std::numeric_limits<double>::infinity(), 60),
    });
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const StationSpot s = model->spotAt(row);
        // The merge stores 0 in place of a value that is not finite, so keys and comparisons work
        // with an ordinary number.
        QCOMPARE(s.freqKhz, 0.0);
        QVERIFY(s.key().endsWith("||0"));
        QCOMPARE(model->data(model->index(row, StationModel::ColFrequency)).toString(),
                 QStringLiteral("?"));
    }
}

// Key and identity are compared as texts, also when a callsign or a reference
// holds the bar that joins them.
void TestStationModel::barsInTexts()
{
    // Callsign A, reference B| and 7000 kHz join to the key A|B||7000, which can be read in more
    // than one way.
    model->mergeSpots({makeSpot(SpotSource::POTA, "A", "B|", 7000.2, 100)});
    model->setStatusByKey("A|B||7000", SpotStatus::Heard);
    QCOMPARE(model->spotAt(0).status, int(SpotStatus::Heard));

    // Same key text "A|B||7000", same identity text "A|B|": it takes the mark and
    // then supersedes the older row.
    model->mergeSpots({makeSpot(SpotSource::DX, "A|B", "", 7000.9, 50)});
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->spotAt(0).callsign, QStringLiteral("A|B"));
    QCOMPARE(model->spotAt(0).status, int(SpotStatus::Heard));

    // Different texts stay apart.
    model->mergeSpots({makeSpot(SpotSource::WWFF, "A|", "B|", 7000.0, 10)});
    // This callsign and reference join to A||B|, while the row there has A|B|. One bar more makes
    // it another station, so no mark is carried.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->spotAt(0).status, int(SpotStatus::Unknown));
}

// Random traffic of every kind; after each merge the table keeps its invariants.
void TestStationModel::mergeInvariantsHold()
{
    QRandomGenerator rng(7);
    const QStringList calls = {"K1AAA", "k1aaa", "W2BBB", "G4CCC", "VK2DDD", "JA1EEE", "DL1FFF",
                               "A|B", "A", "A|"};
    const QStringList refs = {"K-0001", "k-0001", "G/LD-001", "VK/NS-001", "DLFF-0001", "B|",
                              "B", "|B"};
    // The colours follow each row through the merge's weaving, ordering and de-duplication.
    model->setWatchedCallsigns({"k1aaa", "VK2DDD"});
    model->setWatchedReferences({"b", "G/LD-001"});
    // Lower-case copies of the lists given to the model. The check below lowers each row's texts
    // to match, since watching ignores case.
    const QSet<QString> watchedCalls = {"k1aaa", "vk2ddd"};
    const QSet<QString> watchedRefs = {"b", "g/ld-001"};
    for (int round = 0; round < 60; ++round) {
        now = now.addSecs(rng.bounded(900));
        QList<StationSpot> batch;
        // Runs over 0 to 7, so unknown sources and DX take part as well as the programmes.
        const int source = rng.bounded(8);
        const int count = rng.bounded(12);
        for (int i = 0; i < count; ++i) {
            // Ages run from 600 seconds in the future to 13799 seconds, well past the limit of
            // 10800, so each kind of time meets the merge.
            StationSpot s = makeSpot(source, calls.at(rng.bounded(calls.size())),
                                     source == SpotSource::DX ? QString()
                                                              : refs.at(rng.bounded(refs.size())),
                                     14000 + rng.bounded(8.0), rng.bounded(4 * 3600) - 600);
            // About one spot in ten has no valid time and must never show up in the table.
            if (rng.bounded(10) == 0)
                s.spotTime = QDateTime();
            batch.append(s);
        }
        model->mergeSpots(batch);

        // Computed from now as the merge saw it, since the clock does not move again before the
        // rows are checked.
        const QDateTime cutoff = now.addSecs(-StationModel::kMaxSpotAgeSecs);
        QSet<QString> identities;
        QList<StationSpot> rows;
        QHash<int, int> idCounts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const StationSpot s = model->spotAt(row);
            rows.append(s);
            QVERIFY(s.spotTime.isValid());
            QVERIFY(s.spotTime >= cutoff);
            if (row > 0)
                QVERIFY(rows.at(row - 1).spotTime >= s.spotTime);
            const QString identity = s.callsign + '|' + s.reference;
            // The callsign list is asked first, so a spot watched by both callsign and reference
            // gets the callsign colour. No row is marked in this test, so a mark never decides the
            // colour.
            const QColor colour = watchedCalls.contains(s.callsign.toLower())  ? QColor(64, 255, 128)
                                  : watchedRefs.contains(s.reference.toLower()) ? QColor(64, 176, 255)
                                                                                : QColor(232, 224, 208);
            QCOMPARE(colourOf(model->data(model->index(row, 1), Qt::ForegroundRole)), colour);
            // On failure the message names the identity that occurred twice.
            QVERIFY2(!identities.contains(identity), qPrintable(identity));
            identities.insert(identity);
            // Zero means not grouped and is not counted; any other id has to occur at least twice,
            // because a group of one is no group.
            if (s.groupId != 0)
                ++idCounts[s.groupId];
        }
        for (int count : std::as_const(idCounts))
            QVERIFY(count >= 2);
        QList<StationSpot> expected = rows;
        pairwiseAssignGroups(expected);
        // Compares who is together, not the numbers, as the two ways of grouping may number their
        // groups differently.
        QVERIFY(sameGrouping(rows, expected));
    }
}

void TestStationModel::groupsThroughMerge()
{
    // K1AAA is 1.5 kHz apart and gets grouped, K1BBB with 2.5 kHz does not. W2CCC and w2ddd share
    // a reference apart from case, 1 kHz and 1700 seconds apart, and belong together. G4EEE is at
    // two SOTA references on one frequency; these stay apart in spite of the same callsign.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 1200),
        makeSpot(SpotSource::DX, "K1AAA", "", 14063.5, 0),
        makeSpot(SpotSource::POTA, "K1BBB", "K-0002", 14100, 1200),
        makeSpot(SpotSource::DX, "K1BBB", "", 14102.5, 0),
        makeSpot(SpotSource::POTA, "W2CCC", "K-0003", 7200, 0),
        makeSpot(SpotSource::POTA, "w2ddd", "k-0003", 7201, 1700),
        makeSpot(SpotSource::SOTA, "G4EEE", "G/LD-001", 7032, 0),
        makeSpot(SpotSource::SOTA, "G4EEE", "G/LD-002", 7032, 60),
    });
    // The reference has to be given because K1AAA and the others have two rows each; "" picks the
    // one without a reference.
    auto group = [this](const QString &call, const QString &ref) {
        return model->spotAt(rowOf(*model, call, ref)).groupId;
    };
    QVERIFY(group("K1AAA", "K-0001") > 0);
    QCOMPARE(group("K1AAA", ""), group("K1AAA", "K-0001"));
    QCOMPARE(group("K1BBB", "K-0002"), 0);
    QCOMPARE(group("K1BBB", ""), 0);
    QVERIFY(group("W2CCC", "K-0003") > 0);
    QCOMPARE(group("w2ddd", "k-0003"), group("W2CCC", "K-0003"));
    QVERIFY(group("W2CCC", "K-0003") != group("K1AAA", ""));
    QCOMPARE(group("G4EEE", "G/LD-001"), 0);
    QCOMPARE(group("G4EEE", "G/LD-002"), 0);

    // A plus behind the source name tells that the row belongs to a group; an ungrouped row shows
    // the bare name.
    const QString plus = model->data(model->index(rowOf(*model, "K1AAA", ""), 0)).toString();
    QCOMPARE(plus, QStringLiteral("DX+"));
    QCOMPARE(model->data(model->index(rowOf(*model, "G4EEE", "G/LD-001"), 0)).toString(),
             QStringLiteral("SOTA"));
}

void TestStationModel::chainsJoin()
{
    // First and third each pair with the second, not with each other.
    QList<StationSpot> list = {
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14060.0, 0),
        makeSpot(SpotSource::DX, "K1AAA", "", 14061.5, 0),
        makeSpot(SpotSource::SOTA, "K1AAA", "W1/HA-001", 14063.0, 0),
    };
    // The outer two are 3 kHz apart and do not match. Each is 1.5 kHz from the middle one, so the
    // group has to be passed on along the chain.
    QVERIFY(!list.at(0).isSameActivation(list.at(2)));
    StationModel::assignGroups(list);
    QVERIFY(list.at(0).groupId > 0);
    QCOMPARE(list.at(1).groupId, list.at(0).groupId);
    QCOMPARE(list.at(2).groupId, list.at(0).groupId);

    // Two groups built apart, then joined by a later pair: the WWFF spot pairs
    // with K1AAA's POTA row by callsign and with W2BBB's POTA row by reference.
    QList<StationSpot> joined = {
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14060.0, 0),
        makeSpot(SpotSource::POTA, "W2BBB", "K-0002", 14064.0, 0),
        makeSpot(SpotSource::DX, "K1AAA", "", 14060.5, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 14063.5, 0),
        makeSpot(SpotSource::WWFF, "K1AAA", "K-0002", 14062.0, 0),
        makeSpot(SpotSource::DX, "N3CCC", "", 14062.0, 0),
    };
    // Copied before grouping so that both ways start from the same list.
    QList<StationSpot> expected = joined;
    pairwiseAssignGroups(expected);
    StationModel::assignGroups(joined);
    QVERIFY(sameGrouping(joined, expected));
    // The two stations start 4 kHz apart with nothing in common. The WWFF spot on 14062 is 2 kHz
    // from both and joins them, so the first five spots end up with one id.
    QVERIFY(joined.at(0).groupId > 0);
    for (int i = 1; i < 5; ++i)
        QCOMPARE(joined.at(i).groupId, joined.at(0).groupId);
    // N3CCC sits on the very frequency of the joining spot, but shares neither callsign nor
    // reference with any other. Frequency alone does not group.
    QCOMPARE(joined.at(5).groupId, 0);
}

// The bucketed grouping must give the partition of the literal pairwise rule.
void TestStationModel::groupingMatchesPairwise()
{
    QRandomGenerator rng(424242);
    // The non-ASCII callsigns are those where lowering the case and comparing without case can
    // disagree. If the buckets were formed by lower-casing, such pairs could land in different
    // buckets and never be compared.
    const QStringList calls = {"K1AAA", "k1aaa", "K1aaa", "W2BBB", "w2bbb", "G4CCC", "N0CALL",
                               QString::fromUtf8("\u0130STANBUL"), QString::fromUtf8("istanbul"),
                               QString::fromUtf8("STRA\u00dfE"), "STRASSE",
                               // Final sigma folds like sigma but does not lower-case to it.
                               QString::fromUtf8("SV\u0391\u03a3"),
                               QString::fromUtf8("sv\u03b1\u03c2"), ""};
    // The empty reference is listed twice to come up more often. U+212A is the Kelvin sign, which
    // folds to k, so that entry matches K-0001 when case is ignored.
    const QStringList refs = {"", "", "K-0001", "k-0001", "K-0002", "G/LD-001", "g/ld-001",
                              "VK/NS-001", QString::fromUtf8("\u212a-0001"),
                              QString::fromUtf8("\u03a3-1"), QString::fromUtf8("\u03c2-1")};
    for (int round = 0; round < 400; ++round) {
        // At least one spot and at most 119, small enough for the pairwise version to compare all
        // pairs in each of the 400 rounds.
        const int n = rng.bounded(1, 120);
        QList<StationSpot> list;
        for (int i = 0; i < n; ++i) {
            // Half-kHz steps make differences fall exactly on a limit; about every fourth spot
            // gets a random fraction so that others fall just beside it.
            StationSpot s = makeSpot(rng.bounded(8), calls.at(rng.bounded(calls.size())),
                                     refs.at(rng.bounded(refs.size())),
                                     14000.0 + rng.bounded(12) * 0.5 + (rng.bounded(4) == 0
                                                                           ? rng.bounded(1.0)
                                                                           : 0.0),
                                     rng.bounded(5000));
            // Roughly one spot in 13 is malformed: no time, a frequency that is not a number, or
            // an infinite one. These must not upset the search for neighbours.
            const int odd = rng.bounded(40);
            if (odd == 0)
                s.spotTime = QDateTime();
            else if (odd == 1)
                s.freqKhz = std::numeric_limits<double>::quiet_NaN();
            else if (odd == 2)
                s.freqKhz = std::numeric_limits<double>::infinity();
            list.append(s);
            // Left-over ids from 0 to 2, which assignGroups has to discard and not build upon.
            list.last().groupId = rng.bounded(3);
        }
        QList<StationSpot> expected = list;
        pairwiseAssignGroups(expected);
        StationModel::assignGroups(list);
        QVERIFY2(sameGrouping(list, expected), qPrintable(QStringLiteral("round %1").arg(round)));
        for (const StationSpot &s : list) {
            if (s.groupId == 0)
                continue;
            int members = 0;
            for (const StationSpot &t : list)
                members += t.groupId == s.groupId ? 1 : 0;
            // Counted over the whole list: an id held by a single spot would show the plus sign
            // for a station that has no partner.
            QVERIFY(members >= 2);
        }
    }
}

void TestStationModel::keysInGroup()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.7, 1200),
        makeSpot(SpotSource::DX, "K1AAA", "", 14063.5, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
    });
    const int g = model->spotAt(rowOf(*model, "K1AAA", "")).groupId;
    QVERIFY(g > 0);
    // In table order, so the newer DX row comes first. The frequencies appear in the keys as whole
    // kHz.
    QCOMPARE(model->keysInGroup(g), QStringList({"K1AAA||14063", "K1AAA|K-0001|14062"}));
    // W2BBB has group id 0, yet 0 stands for no group and gives no keys. An id that is not in use
    // gives none either.
    QVERIFY(model->keysInGroup(0).isEmpty());
    QVERIFY(model->keysInGroup(g + 100).isEmpty());
}

void TestStationModel::spotAtOutOfRange()
{
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0)});
    // One row exists, so 1 is the first number past the end. The spot returned has no time, no
    // frequency and a source that displays as a question mark.
    for (int row : {-1, 1, 99}) {
        const StationSpot s = model->spotAt(row);
        QCOMPARE(s.source, int(SpotSource::Unknown));
        QCOMPARE(StationModel::sourceName(s.source), QStringLiteral("?"));
        QVERIFY(!s.spotTime.isValid());
        QCOMPARE(s.freqKhz, 0.0);
    }
    // The edit role is not answered: cells are for display and are changed through the model's own
    // methods.
    QVERIFY(!model->data(model->index(0, 0), Qt::EditRole).isValid());
    QVERIFY(!model->data(QModelIndex()).isValid());
}

void TestStationModel::clearEmpties()
{
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0)});
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->clear();
    // Reported as a reset, like a merge, so that attached views drop their rows at once.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->rowCount(), 0);
}

void TestStationModel::coActivators()
{
    // Measured from K1AAA at kNow on 14062. W2BBB is just inside at 1 kHz and 300 seconds. N3CCC
    // is one second too old, N5EEE 0.1 kHz too far, k1aaa is the station itself with case ignored,
    // and N4DDD has a reference that differs in case, which counts here.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.0, 0),
        makeSpot(SpotSource::POTA, "W2BBB", "K-0001", 14063.0, 300),
        makeSpot(SpotSource::POTA, "N3CCC", "K-0001", 14062.5, 301),
        makeSpot(SpotSource::POTA, "k1aaa", "K-0001", 14062.0, 10),
        makeSpot(SpotSource::POTA, "N4DDD", "k-0001", 14062.0, 10),
        makeSpot(SpotSource::POTA, "N5EEE", "K-0001", 14063.1, 10),
    });
    // Sorts the names, so the test does not depend on the order in which the matches come back.
    auto calls = [](const QList<StationSpot> &list) {
        QStringList out;
        for (const StationSpot &s : list)
            out << s.callsign;
        out.sort();
        return out;
    };
    QCOMPARE(calls(model->findCoActivators("K-0001", kNow, "K1AAA", 14062.0)),
             QStringList({"W2BBB"}));
    // Without a time only reference, callsign and frequency count.
    QCOMPARE(calls(model->findCoActivators("K-0001", QDateTime(), "K1AAA", 14062.0)),
             QStringList({"N3CCC", "W2BBB"}));
    // An empty reference would otherwise bring together all spots without one. A frequency that is
    // not a number is near nothing.
    QVERIFY(model->findCoActivators("", kNow, "K1AAA", 14062.0).isEmpty());
    QVERIFY(model->findCoActivators("K-0001", kNow, "K1AAA",
                                    std::numeric_limits<double>::quiet_NaN()).isEmpty());
}

void TestStationModel::headers()
{
    const QStringList titles = {"Source", "Callsign", "Reference", "Summit / Park", "Freq (kHz)",
                                "Mode", "Age", "Status", "Dist (mi)", "Bearing"};
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(model->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        // The titles are left-aligned in every column, although some of the cells below them are
        // centred or right-aligned.
        QCOMPARE(model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!model->headerData(i, Qt::Vertical).isValid());
    }
    // The first number past the ten columns, then one before the first: both give an empty
    // variant.
    QVERIFY(!model->headerData(10, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(-1, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

void TestStationModel::shape()
{
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 10);
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0)});
    const QModelIndex cell = model->index(0, 0);
    // Asked for the children of a cell. A table must answer 0 here, or views and proxies would
    // take it for a tree.
    QCOMPARE(model->rowCount(cell), 0);
    QCOMPARE(model->columnCount(cell), 0);
    // The cells can be selected but not edited.
    QCOMPARE(model->flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);

    const QList<int> expected = {int(Qt::AlignCenter), int(Qt::AlignLeft | Qt::AlignVCenter),
                                 int(Qt::AlignLeft | Qt::AlignVCenter),
                                 int(Qt::AlignLeft | Qt::AlignVCenter),
                                 int(Qt::AlignRight | Qt::AlignVCenter), int(Qt::AlignCenter),
                                 int(Qt::AlignRight | Qt::AlignVCenter), int(Qt::AlignCenter),
                                 int(Qt::AlignRight | Qt::AlignVCenter),
                                 int(Qt::AlignRight | Qt::AlignVCenter)};
    for (int column = 0; column < 10; ++column)
        QCOMPARE(model->data(model->index(0, column), Qt::TextAlignmentRole).toInt(),
                 expected.at(column));
}

void TestStationModel::displayTexts()
{
    // 125 seconds are two full minutes, and the rest is cut off. No home position is set, so
    // distance and bearing show a dash.
    StationSpot s = makeSpot(SpotSource::SOTA, "G4ABC", "G/LD-001", 7032.5, 125, "CW");
    s.referenceName = QStringLiteral("Scafell Pike");
    model->mergeSpots({s});
    model->setStatusByKey("G4ABC|G/LD-001|7032", SpotStatus::NotHeard);
    const QStringList expected = {"SOTA", "G4ABC", "G/LD-001", "Scafell Pike", "7032.500",
                                  "CW", "2m ago", "Not Heard", "\u2014", "\u2014"};
    for (int column = 0; column < 10; ++column)
        QCOMPARE(model->data(model->index(0, column)).toString(), expected.at(column));

    // 4 and -1 are not known statuses. They can be stored but show an empty text, the same as no
    // mark.
    const QList<QPair<int, QString>> statuses = {{SpotStatus::Unknown, ""},
                                                 {SpotStatus::Heard, "Heard"},
                                                 {SpotStatus::Contacted, "Contacted"},
                                                 {SpotStatus::NotHeard, "Not Heard"},
                                                 {4, ""},
                                                 {-1, ""}};
    for (const auto &[status, text] : statuses) {
        model->setStatusByKey("G4ABC|G/LD-001|7032", status);
        QCOMPARE(model->data(model->index(0, StationModel::ColStatus)).toString(), text);
    }
}

void TestStationModel::formatAge_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");

    // The number is cut to whole units, so each unit is tested at its last second and at the first
    // of the next: 3599 seconds is still 59m, 3600 is 1h.
    QTest::newRow("0 s") << qint64(0) << "0s ago";
    QTest::newRow("59 s") << qint64(59) << "59s ago";
    QTest::newRow("60 s") << qint64(60) << "1m ago";
    QTest::newRow("3599 s") << qint64(3599) << "59m ago";
    QTest::newRow("3600 s") << qint64(3600) << "1h ago";
    QTest::newRow("86399 s") << qint64(86399) << "23h ago";
    QTest::newRow("86400 s") << qint64(86400) << "1d ago";
    QTest::newRow("ten days") << qint64(864000 + 5) << "10d ago";
    // A spot ahead of the clock, by even a second, reads as now and not as a negative age.
    QTest::newRow("future") << qint64(-1) << "now";
}

void TestStationModel::formatAge()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    QCOMPARE(StationModel::formatAge(kNow.addSecs(-secondsAgo), kNow), text);
    // A spot without a time has no age, whatever the clock says.
    QCOMPARE(StationModel::formatAge(QDateTime(), kNow), QStringLiteral("?"));
}

void TestStationModel::ageColumnUsesClock()
{
    model->mergeSpots({makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 59)});
    const QModelIndex age = model->index(0, StationModel::ColAge);
    QCOMPARE(model->data(age).toString(), QStringLiteral("59s ago"));
    // Nothing is merged or refreshed in between. The text is worked out from the clock when the
    // cell is read, so it is right even without a signal.
    now = now.addSecs(1);
    QCOMPARE(model->data(age).toString(), QStringLiteral("1m ago"));
    // The one-argument form reads the real clock.
    QCOMPARE(StationModel::formatAge(QDateTime::currentDateTimeUtc().addSecs(-5)).right(5),
             QStringLiteral("s ago"));
}

void TestStationModel::formatFrequency_data()
{
    QTest::addColumn<double>("khz");
    QTest::addColumn<QString>("text");
    // Zero and below stand for an unknown frequency, as does a value that is not a number.
    QTest::newRow("zero") << 0.0 << "?";
    QTest::newRow("negative") << -5.0 << "?";
    QTest::newRow("half") << 7032.5 << "7032.500";
    QTest::newRow("whole") << 14062.0 << "14062.000";
    // No thousands separator, even at seven digits.
    QTest::newRow("no grouping") << 1296100.25 << "1296100.250";
    // Rounded to three decimals, not cut: .0006 becomes .001. The key of a spot, in contrast, cuts
    // its frequency to whole kHz.
    QTest::newRow("rounded") << 14062.0006 << "14062.001";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "?";
}

void TestStationModel::formatFrequency()
{
    QFETCH(double, khz);
    QFETCH(QString, text);
    QCOMPARE(StationModel::formatFrequency(khz), text);
}

void TestStationModel::sourceName_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "SOTA";
    QTest::newRow("1") << 1 << "POTA";
    QTest::newRow("2") << 2 << "WWFF";
    QTest::newRow("3") << 3 << "WWBOTA";
    QTest::newRow("4") << 4 << "BOTA";
    QTest::newRow("5") << 5 << "DX";
    QTest::newRow("6") << 6 << "GMA";
    // Numbers beyond the seven named sources, on either side, give a question mark and not an
    // error.
    QTest::newRow("7") << 7 << "?";
    QTest::newRow("-1") << -1 << "?";
    QTest::newRow("99") << 99 << "?";
}

void TestStationModel::sourceName()
{
    QFETCH(int, source);
    QFETCH(QString, text);
    QCOMPARE(StationModel::sourceName(source), text);
}

void TestStationModel::distanceAndBearing()
{
    StationSpot placed = makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0);
    placed.hasPosition = true;
    placed.lat = 10.0;
    // Slightly west of due north as seen from the home at 0, 0, so the bearing is a little under
    // 360 degrees and will be rounded up.
    placed.lon = -0.06;
    StationSpot unplaced = makeSpot(SpotSource::DX, "VK2BBB", "", 14025, 10);
    model->mergeSpots({placed, unplaced});
    const int p = rowOf(*model, "K1AAA");
    const int u = rowOf(*model, "VK2BBB");
    auto text = [this](int row, int column) {
        return model->data(model->index(row, column)).toString();
    };
    auto key = [this](int row, int column) {
        return model->data(model->index(row, column), Qt::UserRole);
    };

    // No home position yet.
    QCOMPARE(text(p, 8), QStringLiteral("\u2014"));
    QCOMPARE(text(p, 9), QStringLiteral("\u2014"));
    // Without a distance the key is huge, so the row sorts behind all real distances; the bearing
    // key of -1 sorts before 0 degrees.
    QCOMPARE(key(p, 8).toDouble(), 1e18);
    QCOMPARE(key(p, 9).toDouble(), -1.0);

    model->setHomeLocation(0.0, 0.0);
    const double bearing = StationModel::bearingDegrees(0.0, 0.0, 10.0, -0.06);
    // Makes sure the position does test the rounding: the bearing has to lie in the last half
    // degree.
    QVERIFY(bearing > 359.5 && bearing < 360.0);
    const double miles = StationModel::distanceMiles(0.0, 0.0, 10.0, -0.06);
    // The text is rounded to whole miles, while the sort key below keeps the full value. Rows that
    // show the same text can still be ordered.
    QCOMPARE(text(p, 8), QStringLiteral("%1 mi").arg(qint64(std::llround(miles))));
    // Rounded up to 360 and not folded back to 0.
    QCOMPARE(text(p, 9), QStringLiteral("360\u00b0"));
    QCOMPARE(key(p, 8).toDouble(), miles);
    QCOMPARE(key(p, 9).toDouble(), bearing);
    // A home position does not help a spot that has no position of its own.
    QCOMPARE(text(u, 8), QStringLiteral("\u2014"));
    QCOMPARE(key(u, 8).toDouble(), 1e18);
    QCOMPARE(key(u, 9).toDouble(), -1.0);

    model->clearHomeLocation();
    QCOMPARE(text(p, 8), QStringLiteral("\u2014"));
}

void TestStationModel::colours()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 1200),
        makeSpot(SpotSource::DX, "K1AAA", "", 14063, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
        makeSpot(SpotSource::POTA, "N3CCC", "K-0009", 21300, 0),
    });
    const int pota = rowOf(*model, "K1AAA", "K-0001");
    const int dx = rowOf(*model, "K1AAA", "");
    const int lone = rowOf(*model, "W2BBB");
    const int other = rowOf(*model, "N3CCC");
    // Both helpers read column 3. Colour belongs to the whole row here, so any column would do.
    auto bg = [this](int row) { return model->data(model->index(row, 3), Qt::BackgroundRole); };
    auto fg = [this](int row) { return model->data(model->index(row, 3), Qt::ForegroundRole); };

    // No highlight and no mark means no background value at all, which leaves the cell to the
    // view's own background.
    QVERIFY(!bg(pota).isValid());
    QCOMPARE(colourOf(fg(lone)), QColor(232, 224, 208));
    // A default brush paints nothing, so the style is checked along with the colour.
    QCOMPARE(fg(lone).value<QBrush>().style(), Qt::SolidPattern);

    model->setHighlightGroup(model->spotAt(pota).groupId);
    QCOMPARE(colourOf(bg(pota)), QColor(10, 34, 56));
    // The highlight covers the whole group, not just the row whose id was passed.
    QCOMPARE(colourOf(bg(dx)), QColor(10, 34, 56));
    QVERIFY(!bg(lone).isValid());

    // Heard keeps its own background inside the highlighted group.
    model->setStatusByKey("K1AAA|K-0001|14062", SpotStatus::Heard);
    QCOMPARE(colourOf(bg(pota)), QColor(40, 30, 8));
    // A Heard mark also has its own text colour.
    QCOMPARE(colourOf(fg(pota)), QColor(201, 168, 76));

    // The lists are given in other letter cases than the spots have, and still match.
    model->setWatchedCallsigns({"w2bbb", "k1aaa"});
    model->setWatchedReferences({"K-0009", "k-0001"});
    QCOMPARE(colourOf(fg(lone)), QColor(64, 255, 128));
    QCOMPARE(colourOf(fg(other)), QColor(64, 176, 255));
    model->setStatusByKey("W2BBB||7005", SpotStatus::Contacted);
    // W2BBB is on the watch list, but a Contacted or Not Heard mark decides the text colour before
    // the list does.
    QCOMPARE(colourOf(fg(lone)), QColor(74, 139, 74));
    model->setStatusByKey("W2BBB||7005", SpotStatus::NotHeard);
    QCOMPARE(colourOf(fg(lone)), QColor(85, 85, 85));
    QVERIFY(!bg(lone).isValid());
    // An invalid status is coloured as unmarked.
    model->setStatusByKey("N3CCC|K-0009|21300", 9);
    QCOMPARE(colourOf(fg(other)), QColor(64, 176, 255));
    QVERIFY(!bg(other).isValid());
}

void TestStationModel::watchLists()
{
    // In an empty table there are no cells to report. The four calls below must not send a signal,
    // as a range would need valid indexes.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setWatchedCallsigns({"K1AAA"});
    model->setWatchedReferences({"K-0001"});
    model->setHomeLocation(1, 2);
    model->clearHomeLocation();
    QCOMPARE(changed.count(), 0);

    model->mergeSpots({
        makeSpot(SpotSource::POTA, "N3CCC", "K-0009", 21300, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
    });
    const int park = rowOf(*model, "N3CCC");
    const int dx = rowOf(*model, "W2BBB");
    auto fg = [this](int row) {
        return colourOf(model->data(model->index(row, 0), Qt::ForegroundRole));
    };

    // Entries are trimmed and blank ones dropped.
    model->setWatchedReferences({"  k-0009  ", "   ", ""});
    QCOMPARE(fg(park), QColor(64, 176, 255));
    // A blank entry must not match the empty reference of a DX spot.
    QCOMPARE(fg(dx), QColor(232, 224, 208));
    // One signal spans the whole table instead of one for each row, and it names just the text
    // colour, since nothing else depends on the lists.
    QCOMPARE(changes(changed).size(), 1);
    const Change c = changes(changed).first();
    QCOMPARE(c.top, 0);
    QCOMPARE(c.left, 0);
    QCOMPARE(c.bottom, 1);
    QCOMPARE(c.right, 9);
    QCOMPARE(c.roles, QList<int>({Qt::ForegroundRole}));

    model->setWatchedCallsigns({" W2bbb"});
    QCOMPARE(fg(dx), QColor(64, 255, 128));
    // Each call replaces its list, so an empty one ends the watching and the plain colour returns.
    model->setWatchedCallsigns({});
    model->setWatchedReferences({});
    QCOMPARE(fg(dx), QColor(232, 224, 208));
    QCOMPARE(fg(park), QColor(232, 224, 208));
}

void TestStationModel::sortKeys()
{
    StationSpot s = makeSpot(SpotSource::WWFF, "ON4AAA", "ONFF-0001", 7144.5, 30, "SSB");
    s.referenceName = QStringLiteral("Forest");
    model->mergeSpots({s});
    model->setStatusByKey(s.key(), SpotStatus::Heard);
    auto key = [this](int column) { return model->data(model->index(0, column), Qt::UserRole); };
    // The keys are the raw values, not the display texts: the source sorts by its number and the
    // frequency as a number.
    QCOMPARE(key(0), QVariant(int(SpotSource::WWFF)));
    QCOMPARE(key(1), QVariant(QStringLiteral("ON4AAA")));
    QCOMPARE(key(2), QVariant(QStringLiteral("ONFF-0001")));
    QCOMPARE(key(3), QVariant(QStringLiteral("Forest")));
    QCOMPARE(key(4), QVariant(7144.5));
    QCOMPARE(key(5), QVariant(QStringLiteral("SSB")));
    // The spot time and not the age, so the key stays the same while the clock runs and an order
    // once made remains right.
    QCOMPARE(key(6), QVariant(qint64(kNow.toSecsSinceEpoch() - 30)));
    // The type is checked by itself because QVariant compares numbers of different types by value.
    QCOMPARE(key(6).metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(key(7), QVariant(int(SpotStatus::Heard)));
    // A double even without a home position, so the distance column never mixes types while
    // sorting.
    QCOMPARE(key(8).metaType(), QMetaType::fromType<double>());
}

void TestStationModel::ageTick()
{
    // Found as a child object of the model, as there is no accessor.
    auto *timer = model->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isSingleShot());

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(QMetaObject::invokeMethod(model.get(), "refreshAgeColumn"));
    // Even when the tick comes, an empty table reports nothing.
    QCOMPARE(changed.count(), 0);

    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
        makeSpot(SpotSource::DX, "N3CCC", "", 7010, 0),
    });
    QVERIFY(QMetaObject::invokeMethod(model.get(), "refreshAgeColumn"));
    // Events are not processed between the merge and this point, so the running timer cannot add a
    // signal of its own to the count.
    QCOMPARE(changes(changed).size(), 1);
    const Change c = changes(changed).first();
    QCOMPARE(c.top, 0);
    // Just the Age column, over all rows, in a single signal. The text changes with time while the
    // other columns do not.
    QCOMPARE(c.left, 6);
    QCOMPARE(c.bottom, 2);
    QCOMPARE(c.right, 6);
    QVERIFY(c.roles.isEmpty());

    // The timer itself drives the refresh.
    QVERIFY(changed.wait(3000));
}

void TestStationModel::statusByKey()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.4, 10),
        makeSpot(SpotSource::DX, "K1AAA", "", 14062.4, 0),
    });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // One kHz off, and then a callsign in another case: neither key has a row, so nothing changes
    // and nothing is reported.
    model->setStatusByKey("K1AAA|K-0001|14063", SpotStatus::Heard);
    model->setStatusByKey("k1aaa|K-0001|14062", SpotStatus::Heard);
    QCOMPARE(changed.count(), 0);

    model->setStatusByKey("K1AAA|K-0001|14062", SpotStatus::Heard);
    const int row = rowOf(*model, "K1AAA", "K-0001");
    QCOMPARE(model->spotAt(row).status, int(SpotStatus::Heard));
    // The grouped DX row is not touched.
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "")).status, int(SpotStatus::Unknown));
    // One signal for the whole row with no roles named, since a mark changes the status text, the
    // colours and the sort key.
    QCOMPARE(changes(changed).size(), 1);
    const Change c = changes(changed).first();
    QCOMPARE(c.top, row);
    QCOMPARE(c.bottom, row);
    QCOMPARE(c.left, 0);
    QCOMPARE(c.right, 9);
    QVERIFY(c.roles.isEmpty());
}

void TestStationModel::statusForStation()
{
    // Measured from 14062: 14063 and 14061 are exactly 1 kHz away and count, 14063.1 does not. The
    // callsign is compared without case, so k1aaa is the same station, and neither the source nor
    // the reference matters.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.0, 10),
        makeSpot(SpotSource::DX, "k1aaa", "", 14063.0, 0),
        makeSpot(SpotSource::WWFF, "K1AAA", "KFF-0001", 14061.0, 20),
        makeSpot(SpotSource::SOTA, "K1AAA", "W1/HA-001", 14063.1, 20),
        makeSpot(SpotSource::DX, "W2BBB", "", 14062.0, 0),
    });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setStatusForStation("K1aaa", SpotStatus::Contacted, 14062.0);
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "K-0001")).status, 2);
    QCOMPARE(model->spotAt(rowOf(*model, "k1aaa")).status, 2);
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "KFF-0001")).status, 2);
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "W1/HA-001")).status, 0);
    QCOMPARE(model->spotAt(rowOf(*model, "W2BBB")).status, 0);
    // One signal for each changed row, as these need not be neighbours in the table.
    QCOMPARE(changed.count(), 3);
    for (const Change &c : changes(changed)) {
        QCOMPARE(c.top, c.bottom);
        QCOMPARE(c.left, 0);
        QCOMPARE(c.right, 9);
    }
}

void TestStationModel::groupStatus()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.0, 10),
        makeSpot(SpotSource::DX, "K1AAA", "", 14063.0, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
    });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // 0 stands for ungrouped rows. Taken as a group it would mark all of them at once, so the call
    // has to do nothing.
    model->setGroupStatus(0, SpotStatus::NotHeard);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model->spotAt(rowOf(*model, "W2BBB")).status, 0);

    const int g = model->spotAt(rowOf(*model, "K1AAA", "")).groupId;
    model->setGroupStatus(g, SpotStatus::NotHeard);
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "")).status, 3);
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "K-0001")).status, 3);
    // The ungrouped row keeps its status while both members of the group change.
    QCOMPARE(model->spotAt(rowOf(*model, "W2BBB")).status, 0);
    QCOMPARE(changed.count(), 2);
}

void TestStationModel::highlightGroup()
{
    // Two stations with a DX and a POTA row each make two groups; N3CCC stays alone with id 0.
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.0, 10),
        makeSpot(SpotSource::DX, "K1AAA", "", 14063.0, 0),
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
        makeSpot(SpotSource::POTA, "W2BBB", "K-0002", 7005, 30),
        makeSpot(SpotSource::DX, "N3CCC", "", 21000, 0),
    });
    const int g1 = model->spotAt(rowOf(*model, "K1AAA", "")).groupId;
    const int g2 = model->spotAt(rowOf(*model, "W2BBB", "")).groupId;
    QVERIFY(g1 > 0 && g2 > 0 && g1 != g2);

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setHighlightGroup(0);
    // Nothing was highlighted before, so asking for no highlight changes nothing, and neither does
    // the repeated id further down.
    QCOMPARE(changed.count(), 0);
    model->setHighlightGroup(g1);
    QCOMPARE(changed.count(), 2);
    model->setHighlightGroup(g1);
    QCOMPARE(changed.count(), 2);

    changed.clear();
    // Moving the highlight has to repaint both groups: the old one loses its background and the
    // new one gets it. Rows are collected in a set because their order is not laid down.
    model->setHighlightGroup(g2);
    QSet<int> rows;
    for (const Change &c : changes(changed)) {
        QCOMPARE(c.top, c.bottom);
        QCOMPARE(c.left, 0);
        QCOMPARE(c.right, 9);
        QCOMPARE(c.roles, QList<int>({Qt::BackgroundRole}));
        rows.insert(c.top);
    }
    QCOMPARE(rows, QSet<int>({rowOf(*model, "K1AAA", ""), rowOf(*model, "K1AAA", "K-0001"),
                              rowOf(*model, "W2BBB", ""), rowOf(*model, "W2BBB", "K-0002")}));
    changed.clear();
    // Group 0 never highlights: switching to it repaints only the old group's rows.
    model->setHighlightGroup(0);
    QCOMPARE(changed.count(), 2);
}

void TestStationModel::referenceLocation()
{
    // This spot brings its own position from the feed, which a looked-up position for the same
    // reference must not overwrite.
    StationSpot fed = makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.0, 10);
    fed.hasPosition = true;
    fed.lat = 40.0;
    fed.lon = -75.0;
    model->mergeSpots({
        fed,
        makeSpot(SpotSource::SOTA, "W1BBB", "W1/HA-001", 14285.0, 20),
        makeSpot(SpotSource::SOTA, "W1CCC", "W1/HA-001", 7185.0, 30),
        makeSpot(SpotSource::SOTA, "W1DDD", "w1/ha-001", 7185.0, 30),
    });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setReferenceLocation("K-0001", 1.0, 2.0);
    QCOMPARE(changed.count(), 0);
    const StationSpot kept = model->spotAt(rowOf(*model, "K1AAA"));
    QCOMPARE(kept.lat, 40.0);
    QCOMPARE(kept.lon, -75.0);

    model->setReferenceLocation("W1/HA-001", 42.5, -71.5);
    // Both rows of the reference are placed. W1DDD has it in lower case and is left alone, as
    // references are compared with case here.
    QCOMPARE(changed.count(), 2);
    for (const Change &c : changes(changed)) {
        // Just Distance and Bearing depend on a position, so the other columns are not reported.
        QCOMPARE(c.left, 8);
        QCOMPARE(c.right, 9);
        QVERIFY(c.roles.isEmpty());
    }
    const StationSpot placed = model->spotAt(rowOf(*model, "W1CCC"));
    QVERIFY(placed.hasPosition);
    QCOMPARE(placed.lat, 42.5);
    QCOMPARE(placed.lon, -71.5);
    QVERIFY(!model->spotAt(rowOf(*model, "W1DDD")).hasPosition);
}

void TestStationModel::homeLocation()
{
    model->mergeSpots({
        makeSpot(SpotSource::DX, "W2BBB", "", 7005, 0),
        makeSpot(SpotSource::DX, "N3CCC", "", 7010, 0),
    });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Setting and clearing each send one signal over all rows, even though neither spot has a
    // position.
    model->setHomeLocation(51.5, -0.1);
    model->clearHomeLocation();
    QCOMPARE(changes(changed).size(), 2);
    for (const Change &c : changes(changed)) {
        QCOMPARE(c.top, 0);
        QCOMPARE(c.bottom, 1);
        QCOMPARE(c.left, 8);
        QCOMPARE(c.right, 9);
        QVERIFY(c.roles.isEmpty());
    }
}

void TestStationModel::prefixLists()
{
    model->mergeSpots({
        makeSpot(SpotSource::SOTA, "G4AAA", "G/LD-001", 7032, 0),
        makeSpot(SpotSource::SOTA, "W1BBB", "W1/HA-001", 7033, 0),
        makeSpot(SpotSource::SOTA, "G4CCC", "G/LD-002", 7034, 0),
        makeSpot(SpotSource::SOTA, "DL1DDD", "dl/al-001", 7035, 0),
        makeSpot(SpotSource::SOTA, "HB9EEE", "/X-1", 7036, 0),
        makeSpot(SpotSource::SOTA, "OE1FFF", "OE", 7037, 0),
        makeSpot(SpotSource::POTA, "K1GGG", "US-0001", 14062, 0),
        makeSpot(SpotSource::POTA, "VE1HHH", "CA-0002", 14063, 0),
        makeSpot(SpotSource::POTA, "K1III", "US-0003", 14064, 0),
        makeSpot(SpotSource::POTA, "K1JJJ", "-7", 14065, 0),
        makeSpot(SpotSource::WWFF, "ON4KKK", "ON/FF-1", 7144, 0),
        makeSpot(SpotSource::GMA, "DL2LLL", "AB-123", 7145, 0),
    });
    // Taken from SOTA rows alone, so ON of the WWFF spot is missing. The part before the slash
    // counts, or the whole text as with OE; an empty part, from /X-1, is dropped and G appears
    // once. The order ignores case, which puts dl before G.
    QCOMPARE(model->sotaAssociations(), QStringList({"dl", "G", "OE", "W1"}));
    // Taken from POTA rows, up to the dash. The reference -7 has nothing before it and is left
    // out, and AB comes from a GMA spot.
    QCOMPARE(model->potaPrograms(), QStringList({"CA", "US"}));
}

// The batch form used after every merge: the same rows as one setStatusByKey per entry, in
// one pass, reporting only the rows that change.
void TestStationModel::statusesByKey()
{
    model->mergeSpots({
        makeSpot(SpotSource::POTA, "K1AAA", "K-0001", 14062.4, 10),
        makeSpot(SpotSource::POTA, "K2BBB", "K-0002", 7200.0, 20),
        makeSpot(SpotSource::POTA, "K3CCC", "K-0003", 21300.0, 30),
    });
    // The DX row of the same station has its own key, so marking the POTA row must leave it
    // unmarked.
    model->mergeSpots({makeSpot(SpotSource::DX, "K1AAA", "", 14062.4, 0)});
    // Marked before the spy exists, so the same status in the batch below can be seen to send
    // nothing.
    model->setStatusByKey("K2BBB|K-0002|7200", SpotStatus::NotHeard);

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Five entries, of which two change a row: K1AAA gets a new mark and K3CCC the unnamed status
    // 7. The others repeat a status or find no row.
    model->setStatusesByKey({
        {"K1AAA|K-0001|14062", SpotStatus::Heard},
        {"K2BBB|K-0002|7200", SpotStatus::NotHeard}, // already so: not reported
        {"K3CCC|K-0003|21300", 7},                   // no range test
        {"k1aaa||14062", SpotStatus::Contacted},     // keys compare exactly
        {"NOBODY|X|1", SpotStatus::Heard},
    });
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "K-0001")).status, int(SpotStatus::Heard));
    QCOMPARE(model->spotAt(rowOf(*model, "K1AAA", "")).status, int(SpotStatus::Unknown));
    QCOMPARE(model->spotAt(rowOf(*model, "K2BBB")).status, int(SpotStatus::NotHeard));
    QCOMPARE(model->spotAt(rowOf(*model, "K3CCC")).status, 7);
    QList<int> rows;
    for (const Change &c : changes(changed)) {
        QCOMPARE(c.top, c.bottom);
        QCOMPARE(c.left, 0);
        QCOMPARE(c.right, StationModel::kColumnCount - 1);
        rows.append(c.top);
    }
    // Both lists are sorted, as the order of the signals is not laid down.
    std::sort(rows.begin(), rows.end());
    QList<int> expected{rowOf(*model, "K1AAA", "K-0001"), rowOf(*model, "K3CCC")};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rows, expected);

    changed.clear();
    // An empty batch has to be harmless, since there may be no marks to apply after a merge.
    model->setStatusesByKey({});
    QCOMPARE(changed.count(), 0);
}

// Supplies main with an application object but no GUI, which the timers need for their events. The
// .moc below belongs to the class with Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestStationModel)
#include "tst_stationmodel.moc"
