/*
 * Loads made-up spots into a StationModel and checks which rows a SpotFilterProxyModel on top of
 * it lets through and in what order. A test typically fills the model with load, sets one filter
 * on the proxy and compares the sorted callsigns from visible with a literal list. Both models
 * read the time from the fixture's member now, so a test ages the spots by moving that value, not
 * by waiting. A row that grows too old stays visible until something makes the proxy filter again,
 * which is why several tests move the clock first and then trigger a pass.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "model/SpotFilterProxyModel.h"

#include <climits>
#include <memory>

namespace {

// All spot ages are counted back from this fixed UTC instant, so results do not depend on the
// machine's clock or time zone.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The age is subtracted from kNow, not from the fixture's now, so moving now later makes spots
// older. A negative secondsAgo gives a spot from the future: -600 is ten minutes ahead. Fields not
// set here, such as comments, status and position, keep the StationSpot defaults.
StationSpot makeSpot(int source, const QString &callsign, const QString &reference, double khz,
                     qint64 secondsAgo = 60, const QString &mode = QStringLiteral("SSB"))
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

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each data row, so no
// test sees another's filters or marks. A slot whose name ends in _data supplies the rows for the
// slot of the same name.
class TestSpotFilterProxyModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaults();
    void unknownFrequencyAndQrtHidden();
    void ageLimit();
    void hugeAgeLimit_data();
    void hugeAgeLimit();
    void refilterTimer();
    void ageClockReadOncePerPass_data();
    void ageClockReadOncePerPass();
    void modelClockServes();
    void sources();
    void status_data();
    void status();
    void modes_data();
    void modes();
    void bands_data();
    void bands();
    void programmesAndAssociations();
    void searchText();
    void otherModelAcceptsAll();
    void sortsBySortKeys();
    void sortMatchesTheModelsSortKeys_data();
    void sortMatchesTheModelsSortKeys();
    void followsModelChanges();

private:
    QStringList visible() const;
    void load(const QList<StationSpot> &spots);

    // Members are destroyed in reverse order, so the tester goes before the proxy it watches and
    // the proxy before its source model. Keep this order when adding members.
    std::unique_ptr<StationModel> model;
    std::unique_ptr<SpotFilterProxyModel> proxy;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Read by the clock lambdas at the moment they are called, so an assignment here takes effect
    // at the next reading.
    QDateTime now;
};

void TestSpotFilterProxyModel::init()
{
    now = kNow;
    model = std::make_unique<StationModel>();
    model->setClock([this] { return now; });
    proxy = std::make_unique<SpotFilterProxyModel>();
    proxy->setClock([this] { return now; });
    // The proxy does not take ownership of its source model, so the model must outlive it.
    proxy->setSourceModel(model.get());
    // Stays attached for the whole test and fails it when the proxy's signals and its rows
    // disagree, so even tests that just compare callsigns also check the model protocol.
    tester = std::make_unique<QAbstractItemModelTester>(
        proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestSpotFilterProxyModel::cleanup()
{
    // Taken down from the outside in: the tester refers to the proxy and the proxy to the model.
    // The reverse order would have the outer objects react to the loss of the inner ones.
    tester.reset();
    proxy.reset();
    model.reset();
}

// Visible callsigns in source order, whatever the proxy's sorting.
QStringList TestSpotFilterProxyModel::visible() const
{
    QStringList out;
    // Walks the source model, not the proxy, and asks for each row whether the proxy maps it. A
    // filtered-out row maps to an invalid index.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (proxy->mapFromSource(model->index(row, 0)).isValid())
            out << model->spotAt(row).callsign;
    }
    // Alphabetical order, so a comparison says which rows pass and nothing about their order. The
    // expected lists must therefore be written alphabetically too.
    out.sort();
    return out;
}

void TestSpotFilterProxyModel::load(const QList<StationSpot> &spots)
{
    // Cleared first because a merge replaces just the rows of the sources in its batch and lets DX
    // rows accumulate; rows of an earlier load would otherwise remain.
    model->clear();
    model->mergeSpots(spots);
}

void TestSpotFilterProxyModel::defaults()
{
    // Qt::UserRole is where the station model hands out its sort keys, such as the time in seconds
    // for the Age column instead of a text like "2m ago".
    QCOMPARE(proxy->sortRole(), int(Qt::UserRole));
    load({
        makeSpot(SpotSource::SOTA, "S0", "G/LD-001", 7032),
        makeSpot(SpotSource::POTA, "S1", "K-0001", 14062),
        makeSpot(SpotSource::WWFF, "S2", "ONFF-0001", 7144),
        makeSpot(SpotSource::WWBOTA, "S3", "B/G-0001", 7145),
        makeSpot(SpotSource::BOTA, "S4", "B-1", 7146),
        makeSpot(SpotSource::DX, "S5", "", 14025),
        makeSpot(SpotSource::GMA, "S6", "DL/AB-001", 7147),
        makeSpot(SpotSource::Unknown, "S7", "", 7148),
        makeSpot(-3, "S8", "", 7149),
        makeSpot(42, "S9", "", 7150),
    });
    // S5 is the one missing: DX is hidden until it is switched on. Source numbers outside the
    // known ones, here -3 and 42, pass.
    QCOMPARE(visible(), QStringList({"S0", "S1", "S2", "S3", "S4", "S6", "S7", "S8", "S9"}));
}

void TestSpotFilterProxyModel::unknownFrequencyAndQrtHidden()
{
    // ZERO, NEG and NAN have no usable frequency. The model stores a non-finite frequency as 0, so
    // NAN reaches the proxy as an unknown frequency like ZERO.
    QList<StationSpot> spots = {
        makeSpot(SpotSource::POTA, "ZERO", "K-0001", 0.0),
        makeSpot(SpotSource::POTA, "NEG", "K-0002", -14062.0),
        makeSpot(SpotSource::POTA, "QRT1", "K-0003", 14062.0),
        makeSpot(SpotSource::POTA, "QRT2", "K-0004", 14063.0),
        makeSpot(SpotSource::POTA, "QRT3", "K-0005", 14064.0),
        makeSpot(SpotSource::POTA, "OK", "K-0006", 14065.0),
        makeSpot(SpotSource::POTA, "NAN", "K-0007", std::numeric_limits<double>::quiet_NaN()),
    };
    spots[2].comments = QStringLiteral("QRT");
    spots[3].comments = QStringLiteral("going qrt now");
    spots[4].comments = QStringLiteral("QRTing for lunch");
    // The three comments above hide their spots because they contain the letters QRT together, in
    // either case and even inside a longer word. Spaces between the letters break the match, so
    // this spot stays.
    spots[5].comments = QStringLiteral("Q R T");
    load(spots);
    QCOMPARE(visible(), QStringList({"OK"}));
}

void TestSpotFilterProxyModel::ageLimit()
{
    // The limit in force without a setter is 30 minutes, which is 1800 seconds, and it is
    // inclusive: 1800 passes and 1801 does not. NEW lies ten minutes in the future, so its age is
    // negative and below any limit.
    load({
        makeSpot(SpotSource::POTA, "EDGE", "K-0001", 14062, 1800),
        makeSpot(SpotSource::POTA, "OLD", "K-0002", 14063, 1801),
        makeSpot(SpotSource::POTA, "NEW", "K-0003", 14064, -600),
    });
    QCOMPARE(visible(), QStringList({"EDGE", "NEW"}));
    // Zero or a negative number switches the age test off, and OLD comes back.
    proxy->setMaxAgeMinutes(0);
    QCOMPARE(visible(), QStringList({"EDGE", "NEW", "OLD"}));
    proxy->setMaxAgeMinutes(-5);
    QCOMPARE(visible(), QStringList({"EDGE", "NEW", "OLD"}));
    // One minute is 60 seconds, so EDGE with 1800 now fails, while the future spot still passes.
    proxy->setMaxAgeMinutes(1);
    QCOMPARE(visible(), QStringList({"NEW"}));
}

void TestSpotFilterProxyModel::hugeAgeLimit_data()
{
    // 35791395 times 60 is 2147483700, just above the largest 32-bit int, 2147483647. The seconds
    // therefore have to be computed in a wider type.
    QTest::addColumn<int>("minutes");
    // Minutes times 60 pass the int range from 35791395 minutes upward.
    QTest::newRow("just past the int range") << 35791395;
    // The product is 2400000000, which wrapped to 32 bits would read as -1894967296, a negative
    // limit.
    QTest::newRow("a wrap to negative") << 40000000;
    // Wrapped to 32 bits this product would be -60, close to zero, where even a fresh spot could
    // be misjudged.
    QTest::newRow("INT_MAX") << INT_MAX;
}

void TestSpotFilterProxyModel::hugeAgeLimit()
{
    QFETCH(int, minutes);
    // 10000 seconds is beyond the usual 30 minutes yet below the 10800 the model itself keeps, so
    // OLD is in the table and its visibility depends on the proxy alone.
    load({makeSpot(SpotSource::POTA, "OLD", "K-0001", 14062, 10000),
          makeSpot(SpotSource::POTA, "NEW", "K-0002", 14063, 0)});
    proxy->setMaxAgeMinutes(minutes);
    QCOMPARE(visible(), QStringList({"NEW", "OLD"}));
}

void TestSpotFilterProxyModel::refilterTimer()
{
    // The timer is reachable as a child object of the proxy, so the test needs no accessor for it.
    auto *timer = proxy->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60000);
    QVERIFY(!timer->isSingleShot());

    // AGING is 10 seconds short of the 1800 second limit. Moving the clock by 11 makes it 1801
    // seconds old, the first age that fails.
    load({makeSpot(SpotSource::POTA, "AGING", "K-0001", 14062, 1790),
          makeSpot(SpotSource::POTA, "FRESH", "K-0002", 14063, 0)});
    QCOMPARE(visible(), QStringList({"AGING", "FRESH"}));
    now = now.addSecs(11);
    // Nothing re-filters until the timer fires.
    QCOMPARE(visible(), QStringList({"AGING", "FRESH"}));
    QSignalSpy removed(proxy.get(), &QAbstractItemModel::rowsRemoved);
    // Emits the timer's signal by name, which runs the same pass as a real timeout without waiting
    // a minute.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(visible(), QStringList({"FRESH"}));
    // The row must leave through a single removal signal, not through a reset, which this spy
    // would not count.
    QCOMPARE(removed.count(), 1);
}

void TestSpotFilterProxyModel::ageClockReadOncePerPass_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QStringList>("shown");
    // Forty spots 1780 to 1819 seconds old, then ten seconds on: a pass over every row shows
    // the eleven that are still 1800 seconds old or younger.
    QStringList young;
    // C00 to C10 are 1780 to 1790 seconds old and 1790 to 1800 after the ten seconds. The number
    // is padded to two digits so that alphabetical order is also numeric order.
    for (int i = 0; i <= 10; ++i)
        young << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    // The set for a pass over a single row. C11 to C20 were still young enough at the previous
    // pass and are not looked at again; C15, the marked one, is 1805 seconds old by then and goes.
    QStringList untilTwenty = young;
    for (int i = 11; i <= 20; ++i) {
        if (i != 15)
            untilTwenty << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("a setter") << "setter" << young;
    QTest::newRow("the re-filter timer") << "timer" << young;
    // The merge is an empty batch; it still resets the model, which makes the proxy filter all
    // rows anew.
    QTest::newRow("a merge") << "merge" << young;
    QTest::newRow("the Age column's tick") << "age tick" << young;
    // Only the marked row is tested again; it has aged out since the last pass.
    QTest::newRow("a mark") << "mark" << untilTwenty;
}

// The age test reads the clock once per filter pass, and afresh for each: a clock that reads
// as late as its readings are many would show any per-row reading as a different set.
void TestSpotFilterProxyModel::ageClockReadOncePerPass()
{
    QFETCH(QString, pass);
    QFETCH(QStringList, shown);
    int reads = 0;
    // The first reading after reads is zeroed returns now itself and each further one a second
    // more. If the age test read the clock for each row, later rows would look older and drop out
    // of the result. The model keeps its own clock, so its readings are not counted.
    proxy->setClock([this, &reads] { return now.addSecs(reads++); });
    QList<StationSpot> spots;
    for (int i = 0; i < 40; ++i)
        spots << makeSpot(SpotSource::POTA, QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("US-%1").arg(i), 14000 + i, 1780 + i);
    // Callsign, reference and frequency all follow i, so no spot supersedes another and the key of
    // number 15 is C15|US-15|14015.
    load(spots);
    // One reading for the whole of load, although it consists of a clear and a merge.
    QCOMPARE(reads, 1);
    // A pass of a setter last, which nothing follows that could forget its reading.
    reads = 0;
    // Every callsign here contains a c when case is ignored, so the filter hides nothing and
    // serves just to force a pass.
    proxy->setTextFilter(QStringLiteral("c"));
    QCOMPARE(reads, 1);
    // C00 to C20 are 1780 to 1800 seconds old, which makes 21 rows within the limit.
    QCOMPARE(visible().size(), 21);

    reads = 0;
    // The clock moves after the last pass, so the counted reading must be a fresh one; a
    // remembered time would still show 21 rows.
    now = now.addSecs(10);
    if (pass == QLatin1String("setter"))
        proxy->setStatusFilter(StatusFilterMode::Active);
    else if (pass == QLatin1String("timer"))
        QVERIFY(QMetaObject::invokeMethod(proxy->findChild<QTimer *>(), "timeout"));
    else if (pass == QLatin1String("merge"))
        model->mergeSpots({});
    else if (pass == QLatin1String("age tick"))
        QVERIFY(QMetaObject::invokeMethod(model.get(), "refreshAgeColumn"));
    else if (pass == QLatin1String("mark"))
        model->setStatusByKey(QStringLiteral("C15|US-15|14015"), SpotStatus::Heard);
    // The Active filter lets unmarked and Heard spots through, so neither the setter nor the mark
    // can hide a row by status. Whatever disappears has aged out.
    QCOMPARE(reads, 1);
    QCOMPARE(visible(), shown);
}

void TestSpotFilterProxyModel::modelClockServes()
{
    // This proxy gets no clock of its own and has to use the one of its source model. By the
    // system clock the spot from 2024 would be far too old and the first count would already be 0.
    SpotFilterProxyModel own;
    own.setSourceModel(model.get());
    load({makeSpot(SpotSource::POTA, "EDGE", "K-0001", 14062, 1800)});
    QCOMPARE(own.rowCount(), 1);
    now = now.addSecs(1);
    // The same 30 minutes as before; the call is there to start a pass. The spot is now 1801
    // seconds old.
    own.setMaxAgeMinutes(30);
    QCOMPARE(own.rowCount(), 0);
}

void TestSpotFilterProxyModel::sources()
{
    load({
        makeSpot(SpotSource::SOTA, "S0", "G/LD-001", 7032),
        makeSpot(SpotSource::POTA, "S1", "K-0001", 14062),
        makeSpot(SpotSource::WWFF, "S2", "ONFF-0001", 7144),
        makeSpot(SpotSource::WWBOTA, "S3", "B/G-0001", 7145),
        makeSpot(SpotSource::BOTA, "S4", "B-1", 7146),
        makeSpot(SpotSource::DX, "S5", "", 14025),
        makeSpot(SpotSource::GMA, "S6", "DL/AB-001", 7147),
        makeSpot(SpotSource::Unknown, "S7", "", 7148),
    });
    // The flags stand for SOTA, POTA, WWFF, WWBOTA, BOTA, DX and GMA in this order. A spot of
    // unknown source has no flag, so S7 stays even with all of them off.
    proxy->setSourceFilter(false, false, false, false, false, false, false);
    QCOMPARE(visible(), QStringList({"S7"}));
    proxy->setSourceFilter(false, true, false, false, false, true, false);
    QCOMPARE(visible(), QStringList({"S1", "S5", "S7"}));
    // The exact complement of the call before, so each flag has been seen both on and off, and no
    // flag answers for a neighbour.
    proxy->setSourceFilter(true, false, true, true, true, false, true);
    QCOMPARE(visible(), QStringList({"S0", "S2", "S3", "S4", "S6", "S7"}));
}

void TestSpotFilterProxyModel::status_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("shown");
    // Active leaves out Contacted and Not Heard, and keeps Heard, unmarked and the odd status 7.
    QTest::newRow("Active") << int(StatusFilterMode::Active)
                            << QStringList({"HEARD", "ODD", "UNMARKED"});
    QTest::newRow("All") << int(StatusFilterMode::All)
                         << QStringList({"CONTACTED", "HEARD", "NOTHEARD", "ODD", "UNMARKED"});
    // A negative mode switches the status test off, while zero and above compare the row's status
    // for equality. That is why 0 shows just the unmarked spot and 7 finds a status that has no
    // name.
    QTest::newRow("-5 is all") << -5
                               << QStringList({"CONTACTED", "HEARD", "NOTHEARD", "ODD", "UNMARKED"});
    QTest::newRow("0 unmarked only") << 0 << QStringList({"UNMARKED"});
    QTest::newRow("Heard") << 1 << QStringList({"HEARD"});
    QTest::newRow("Contacted") << 2 << QStringList({"CONTACTED"});
    QTest::newRow("Not Heard") << 3 << QStringList({"NOTHEARD"});
    QTest::newRow("7") << 7 << QStringList({"ODD"});
}

void TestSpotFilterProxyModel::status()
{
    QFETCH(int, mode);
    QFETCH(QStringList, shown);
    load({
        makeSpot(SpotSource::POTA, "UNMARKED", "K-0001", 14062),
        makeSpot(SpotSource::POTA, "HEARD", "K-0002", 14063),
        makeSpot(SpotSource::POTA, "CONTACTED", "K-0003", 14064),
        makeSpot(SpotSource::POTA, "NOTHEARD", "K-0004", 14065),
        makeSpot(SpotSource::POTA, "ODD", "K-0005", 14066),
    });
    // Marks are set after loading because a key has to find its row. It consists of callsign,
    // reference and whole kHz, joined by bars.
    model->setStatusByKey("HEARD|K-0002|14063", SpotStatus::Heard);
    model->setStatusByKey("CONTACTED|K-0003|14064", SpotStatus::Contacted);
    model->setStatusByKey("NOTHEARD|K-0004|14065", SpotStatus::NotHeard);
    model->setStatusByKey("ODD|K-0005|14066", 7);
    proxy->setStatusFilter(mode);
    QCOMPARE(visible(), shown);
}

void TestSpotFilterProxyModel::modes_data()
{
    // The five flags are SSB, CW, AM, FM and other, in the order setModeFilter takes them.
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {"AM", "CW", "CWRL", "EMPTY", "FM", "FT8", "SSB", "USBL"};
    QTest::newRow("all on") << QList<bool>{true, true, true, true, true} << all;
    // All flags off counts as no mode test, not as a filter that hides everything.
    QTest::newRow("all off") << QList<bool>{false, false, false, false, false} << all;
    QTest::newRow("other only") << QList<bool>{false, false, false, false, true}
                                << QStringList({"EMPTY", "FT8"});
    QTest::newRow("cw only") << QList<bool>{false, true, false, false, false}
                             << QStringList({"CW", "CWRL"});
    QTest::newRow("ssb and fm") << QList<bool>{true, false, false, true, false}
                                << QStringList({"FM", "SSB", "USBL"});
    QTest::newRow("am only") << QList<bool>{false, false, true, false, false}
                             << QStringList({"AM"});
}

void TestSpotFilterProxyModel::modes()
{
    QFETCH(QList<bool>, flags);
    QFETCH(QStringList, shown);
    // The mode texts are sorted into classes ignoring case: usb counts as SSB, cw-r as CW and NFM
    // as FM. FT8 and an empty mode fall into the class of the others.
    load({
        makeSpot(SpotSource::POTA, "SSB", "K-0001", 14262, 60, "SSB"),
        makeSpot(SpotSource::POTA, "USBL", "K-0002", 14263, 60, "usb"),
        makeSpot(SpotSource::POTA, "CW", "K-0003", 14062, 60, "CW"),
        makeSpot(SpotSource::POTA, "CWRL", "K-0004", 14063, 60, "cw-r"),
        makeSpot(SpotSource::POTA, "AM", "K-0005", 7290, 60, "AM"),
        makeSpot(SpotSource::POTA, "FM", "K-0006", 29600, 60, "NFM"),
        makeSpot(SpotSource::POTA, "FT8", "K-0007", 14074, 60, "FT8"),
        makeSpot(SpotSource::POTA, "EMPTY", "K-0008", 14075, 60, ""),
    });
    proxy->setModeFilter(flags.at(0), flags.at(1), flags.at(2), flags.at(3), flags.at(4));
    QCOMPARE(visible(), shown);
}

void TestSpotFilterProxyModel::bands_data()
{
    QTest::addColumn<QStringList>("bandNames");
    QTest::addColumn<QStringList>("shown");
    // Both band edges belong to the band: 14000 and 14350 are in 20m, and 14350.5 is the first
    // value tested outside it.
    const QStringList all = {"A14000", "A14350", "B14350_5", "C5000", "D7000"};
    QTest::newRow("no band test") << QStringList() << all;
    QTest::newRow("20m") << QStringList({"20m"}) << QStringList({"A14000", "A14350"});
    QTest::newRow("20m and 40m") << QStringList({"20m", "40m"})
                                 << QStringList({"A14000", "A14350", "D7000"});
    // An unknown name still makes the set non-empty, so the band test runs and no spot passes. An
    // empty set, in contrast, means no test at all.
    QTest::newRow("unknown name") << QStringList({"11m"}) << QStringList();
}

void TestSpotFilterProxyModel::bands()
{
    QFETCH(QStringList, bandNames);
    QFETCH(QStringList, shown);
    load({
        makeSpot(SpotSource::POTA, "A14000", "K-0001", 14000.0),
        makeSpot(SpotSource::POTA, "A14350", "K-0002", 14350.0),
        makeSpot(SpotSource::POTA, "B14350_5", "K-0003", 14350.5),
        makeSpot(SpotSource::POTA, "C5000", "K-0004", 5000.0),
        makeSpot(SpotSource::POTA, "D7000", "K-0005", 7000.0),
    });
    proxy->setBandFilter(QSet<QString>(bandNames.begin(), bandNames.end()));
    QCOMPARE(visible(), shown);
}

void TestSpotFilterProxyModel::programmesAndAssociations()
{
    load({
        makeSpot(SpotSource::POTA, "US1", "US-0001", 14062),
        makeSpot(SpotSource::POTA, "CA1", "CA-0001", 14063),
        makeSpot(SpotSource::POTA, "WHOLE", "KFF", 14064),
        makeSpot(SpotSource::POTA, "LOWER", "us-0002", 14065),
        makeSpot(SpotSource::SOTA, "G1", "G/LD-001", 7032),
        makeSpot(SpotSource::SOTA, "W1", "W1/HA-001", 7033),
        makeSpot(SpotSource::WWFF, "FF", "US-FF-1", 7144),
    });
    // The programme is the part before the dash, or the whole reference if it has none, as with
    // KFF. It is compared with case, so us-0002 fails, and it is tested on POTA spots alone: the
    // WWFF spot and both SOTA spots pass untouched.
    proxy->setProgramFilter({"US", "KFF"});
    QCOMPARE(visible(), QStringList({"FF", "G1", "US1", "W1", "WHOLE"}));
    // Both filters now act together, each on its own source: the association, the part before the
    // slash, removes W1, and the programme filter still hides CA1 and LOWER.
    proxy->setAssociationFilter({"G"});
    QCOMPARE(visible(), QStringList({"FF", "G1", "US1", "WHOLE"}));
    proxy->setProgramFilter({});
    QCOMPARE(visible(), QStringList({"CA1", "FF", "G1", "LOWER", "US1", "WHOLE"}));
    // No SOTA spot has this association, so both go. POTA spots are unaffected although US is also
    // a programme.
    proxy->setAssociationFilter({"US"});
    QCOMPARE(visible(), QStringList({"CA1", "FF", "LOWER", "US1", "WHOLE"}));
}

void TestSpotFilterProxyModel::searchText()
{
    QList<StationSpot> spots = {
        makeSpot(SpotSource::POTA, "K1ABC", "US-0001", 14062),
        makeSpot(SpotSource::SOTA, "G4XYZ", "G/LD-001", 7032),
        makeSpot(SpotSource::POTA, "W2DEF", "US-0002", 14063),
        makeSpot(SpotSource::POTA, "N3GHI", "US-0003", 14064),
    };
    spots[1].referenceName = QStringLiteral("Scafell Pike");
    spots[2].comments = QStringLiteral("scafell calling");
    spots[3].spotter = QStringLiteral("SCAFELL");
    load(spots);
    // The text is trimmed and case is ignored. It is looked for in callsign, reference and
    // reference name; the same word in W2DEF's comment or in N3GHI's spotter does not count.
    proxy->setTextFilter(QStringLiteral("  scaFELL "));
    QCOMPARE(visible(), QStringList({"G4XYZ"}));
    proxy->setTextFilter(QStringLiteral("1ab"));
    QCOMPARE(visible(), QStringList({"K1ABC"}));
    proxy->setTextFilter(QStringLiteral("us-000"));
    QCOMPARE(visible(), QStringList({"K1ABC", "N3GHI", "W2DEF"}));
    // Nothing is left after trimming, which means no text test.
    proxy->setTextFilter(QStringLiteral("   "));
    QCOMPARE(visible().size(), 4);
}

void TestSpotFilterProxyModel::otherModelAcceptsAll()
{
    // With a source that is not a StationModel there are no spots to test, so all rows pass even
    // though two filters are set that would match nothing.
    QStandardItemModel other(3, 2);
    SpotFilterProxyModel p;
    p.setSourceModel(&other);
    p.setStatusFilter(3);
    p.setTextFilter(QStringLiteral("nothing matches this"));
    QCOMPARE(p.rowCount(), 3);
}

void TestSpotFilterProxyModel::sortsBySortKeys()
{
    StationSpot placed = makeSpot(SpotSource::POTA, "NEAR", "K-0001", 14062, 100);
    placed.hasPosition = true;
    placed.lat = 1.0;
    placed.lon = 1.0;
    StationSpot far = makeSpot(SpotSource::POTA, "FAR", "K-0002", 7200, 300);
    far.hasPosition = true;
    far.lat = -30.0;
    far.lon = 100.0;
    load({placed, far, makeSpot(SpotSource::POTA, "NOWHERE", "K-0003", 21300, 200)});
    model->setHomeLocation(0.0, 0.0);

    auto order = [this] {
        QStringList out;
        for (int row = 0; row < proxy->rowCount(); ++row)
            out << proxy->index(row, StationModel::ColCallsign).data().toString();
        return out;
    };
    // The Age key is the spot time, so ascending means oldest first: 300, 200 and then 100 seconds
    // ago.
    proxy->sort(StationModel::ColAge, Qt::AscendingOrder);
    QCOMPARE(order(), QStringList({"FAR", "NOWHERE", "NEAR"}));
    // A spot without a position has a huge distance key and comes last in ascending order; its
    // bearing key is -1, which puts it first in the bearing test below.
    proxy->sort(StationModel::ColDistance, Qt::AscendingOrder);
    QCOMPARE(order(), QStringList({"NEAR", "FAR", "NOWHERE"}));
    proxy->sort(StationModel::ColBearing, Qt::AscendingOrder);
    QCOMPARE(order().first(), QStringLiteral("NOWHERE"));
    proxy->sort(StationModel::ColFrequency, Qt::DescendingOrder);
    QCOMPARE(order(), QStringList({"NOWHERE", "NEAR", "FAR"}));
}

void TestSpotFilterProxyModel::sortMatchesTheModelsSortKeys_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("caseInsensitive");
    // An empty model, used just for its column titles, which become the names of the data rows.
    const StationModel headers;
    for (int column = 0; column < StationModel::kColumnCount; ++column) {
        const QByteArray name = headers.headerData(column, Qt::Horizontal).toString().toUtf8();
        QTest::newRow(name.constData()) << column << false;
        // The random spots mix K with k in callsigns and CW with cw in modes, so these two columns
        // are where ignoring case changes the order.
        if (column == StationModel::ColCallsign || column == StationModel::ColMode)
            QTest::newRow((name + " ignoring case").constData()) << column << true;
    }
}

// The proxy reads its sort keys from the rows; a plain proxy, which compares the model's
// sort-role values, must give the same order in both directions.
void TestSpotFilterProxyModel::sortMatchesTheModelsSortKeys()
{
    QFETCH(int, column);
    QFETCH(bool, caseInsensitive);
    QList<StationSpot> spots;
    // A fixed seed, so a failing order can be reproduced. The small ranges below give many equal
    // keys, and some spots repeat a callsign and reference, of which the merge keeps one.
    QRandomGenerator random(77);
    const char *modes[] = {"CW", "cw", "SSB", "FT8", ""};
    for (int i = 0; i < 60; ++i) {
        StationSpot s = makeSpot(int(random.bounded(7)), QStringLiteral("%1%2").arg(i % 2 ? "k" : "K").arg(random.bounded(9)),
                                 QStringLiteral("US-%1").arg(random.bounded(5)), 7000 + random.bounded(4) * 0.5,
                                 60 * random.bounded(20));
        s.mode = QString::fromLatin1(modes[random.bounded(5)]);
        s.referenceName = QStringLiteral("Park %1").arg(random.bounded(3));
        s.hasPosition = random.bounded(2);
        s.lat = random.bounded(80);
        s.lon = random.bounded(170);
        spots << s;
    }
    load(spots);
    for (int row = 0; row < model->rowCount(); row += 3)
        model->setStatusByKey(model->spotAt(row).key(), int(random.bounded(4)));
    model->setHomeLocation(10.0, 20.0);
    // All filters are opened because the plain proxy has none; the two must hold the same rows
    // before their order can be compared.
    proxy->setSourceFilter(true, true, true, true, true, true, true);
    proxy->setStatusFilter(StatusFilterMode::All);
    proxy->setMaxAgeMinutes(0);

    QSortFilterProxyModel plain;
    plain.setSourceModel(model.get());
    plain.setSortRole(Qt::UserRole);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    plain.setSortCaseSensitivity(cs);
    proxy->setSortCaseSensitivity(cs);
    QCOMPARE(proxy->rowCount(), plain.rowCount());
    // Compares the keys of the sorted column, so rows with identical keys may stand in either
    // order. When case is ignored, cw and CW tie but read differently, and then the order of ties
    // has to agree as well.
    auto keysOf = [](const QAbstractItemModel &m, int sortColumn) {
        QStringList out;
        for (int row = 0; row < m.rowCount(); ++row)
            out << m.index(row, sortColumn).data(Qt::UserRole).toString();
        return out;
    };
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        proxy->sort(column, order);
        plain.sort(column, order);
        QCOMPARE(keysOf(*proxy, column), keysOf(plain, column));
    }
}

// Marks reach the proxy as data changes and re-filter the row at once.
void TestSpotFilterProxyModel::followsModelChanges()
{
    load({makeSpot(SpotSource::POTA, "K1ABC", "US-0001", 14062),
          makeSpot(SpotSource::POTA, "W2DEF", "US-0002", 14063)});
    QCOMPARE(proxy->rowCount(), 2);
    model->setStatusByKey("K1ABC|US-0001|14062", SpotStatus::Contacted);
    // Contacted spots are hidden without any status filter having been set, and the change signal
    // of the mark alone is enough to remove the row.
    QCOMPARE(visible(), QStringList({"W2DEF"}));
    // The new DX spot enters the model but stays hidden until the DX flag is switched on below.
    model->mergeSpots({makeSpot(SpotSource::DX, "VK2XYZ", "", 14025)});
    QCOMPARE(visible(), QStringList({"W2DEF"}));
    proxy->setSourceFilter(true, true, true, true, true, true, true);
    QCOMPARE(visible(), QStringList({"VK2XYZ", "W2DEF"}));
}

// Runs without a GUI application. The .moc file is included below because a class with Q_OBJECT is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSpotFilterProxyModel)
#include "tst_spotfilterproxymodel.moc"
