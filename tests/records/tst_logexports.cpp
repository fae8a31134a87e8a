// The SOTA CSV and POTA ADIF logs against golden files made from one table of rows: every
// programme and status, band edges, a frequency in no band, every mode mapping, a contact just
// before midnight UTC (the tests run in a zone east of UTC), two parks of one station, and
// outside text holding commas, line breaks and non-ASCII letters.
#include "desktop/records/LogExports.h"

#include <QFile>
#include <QHash>
#include <QTest>

namespace {

// The result is always marked as UTC; setTimeSpec() changes the zone label and does not convert
// the clock time.
QDateTime utc(const char *iso)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

// Contacted is the default, so rows that name no status are candidates for a log, and the
// exceptions stand out in the table.
StationSpot row(int source, const QString &callsign, const QString &reference, double khz,
                const QString &mode, int status = SpotStatus::Contacted)
{
    StationSpot spot;
    spot.source = source;
    spot.callsign = callsign;
    spot.reference = reference;
    spot.freqKhz = khz;
    spot.mode = mode;
    spot.status = status;
    // All rows share this spot time, which is not the contact time of any of them. A log that took
    // the time from the spot would therefore differ from its golden file.
    spot.spotTime = utc("2026-12-24T12:00:00Z");
    return spot;
}

// The table in model order (newest spot first), and the contact time of every row by key.
struct Table {
    QList<StationSpot> rows;
    QHash<QString, QDateTime> times;

    // A second row with the same key would replace the time of the first, so new rows need a
    // different callsign, reference or whole kHz.
    void add(const StationSpot &spot, const char *contactTime)
    {
        rows.append(spot);
        times.insert(spot.key(), utc(contactTime));
    }
    // The returned function refers to this table, so the table must outlive it. The golden tests
    // keep theirs in a local variable until the log is written.
    LogExports::ContactTimeLookup lookup() const
    {
        // In local time, as a store may hold it: the logs are written in UTC all the same.
        return [this](const QString &key) { return times.value(key).toLocalTime(); };
    }
};

// Both logs are made from this one table, so a row changed or added here can change the golden
// files. Adding a row in the middle also matters, as its place decides the order where times are
// equal or not sorted.
Table contactTable()
{
    using namespace SpotSource;
    // The literal is split because a hex escape takes all hex digits that follow: without the
    // break, \x85 and the 1 would be read as one escape.
    const QString chars = QString::fromUtf8("\xc3\x86\xc3\x98\xc3\x85" "1X"); // ÆØÅ1X
    Table t;
    // SOTA, contact times out of row order.
    t.add(row(SOTA, "W1AW/P", "W1/HA-001", 14062, "cw"), "2026-12-24T10:15:00Z");
    t.add(row(SOTA, "G4ABC/P", "G/LD-001", 7000, "SSB"), "2026-12-24T09:00:00Z");
    t.add(row(SOTA, "M0XYZ/P", "G/SP-004", 7300, "usb"), "2026-12-24T09:05:00Z");
    t.add(row(SOTA, "EA2/F4XX/P", "EA2/NV-001", 5000, "FT8"), "2026-12-24T11:00:00Z");
    t.add(row(SOTA, "OE5ABC/P", "OE/OO-001", 10118.5, "CW-R"), "2026-12-24T08:30:00Z");
    // Same station and summit as the row above on another frequency. The two have different keys,
    // so they are two contacts with times of their own.
    t.add(row(SOTA, "OE5ABC/P", "OE/OO-001", 18085, "CWR"), "2026-12-24T08:40:00Z");
    t.add(row(SOTA, "HB9/DL1AB/P", "HB/BE-001", 145500, "WFM"), "2026-12-24T07:00:00Z");
    t.add(row(SOTA, "GW4XYZ/P", "GW/NW-001", 433500, "nfm"), "2026-12-24T07:10:00Z");
    t.add(row(SOTA, "F4ABC/P", "F/AB-001", 3690, "AM"), "2026-12-24T07:20:00Z");
    t.add(row(SOTA, "F5XYZ/P", "F/AB-002", 3760, "LSB"), "2026-12-24T07:30:00Z");
    t.add(row(SOTA, "VK2ABC/P", "VK2/HU-001", 28500.25, ""), "2026-12-24T07:40:00Z");
    // The comma would add a column and the line break would add a line if they went into the CSV
    // as they are.
    t.add(row(SOTA, "K1,ABC", "W1/\r\nHA-002", 21062, "CW"), "2026-12-24T07:50:00Z");
    t.add(row(SOTA, chars, "LA/TR-001", 1800, "CW"), "2026-12-24T06:00:00Z");
    // In a zone 5:30 east of UTC this contact falls at 05:29:30 on 25 December, so a date taken
    // from local time would be a day late.
    t.add(row(SOTA, "S57XX/P", "S5/KA-001", 14285.1, "FM"), "2026-12-24T23:59:30Z");
    // Same contact time as the row above: the table's order holds between them.
    t.add(row(SOTA, "S58YY/P", "S5/KA-002", 14286, "DIGI"), "2026-12-24T23:59:30Z");
    // Never exported.
    t.add(row(SOTA, "N1HRD/P", "W1/HA-010", 14061, "CW", SpotStatus::Heard), "2026-12-24T10:00:00Z");
    t.add(row(SOTA, "N1UNK/P", "W1/HA-011", 14063, "CW", SpotStatus::Unknown), "2026-12-24T10:00:00Z");
    t.add(row(SOTA, "N1QRT/P", "W1/HA-012", 14064, "CW", SpotStatus::NotHeard), "2026-12-24T10:00:00Z");
    // These five rows are Contacted, the default, so it is their programme alone that keeps them
    // out of both logs.
    t.add(row(DX, "DL1DX", "", 14025, "CW"), "2026-12-24T10:00:00Z");
    t.add(row(WWFF, "ON4WWF", "ONFF-0001", 14244, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(WWBOTA, "G0BOT", "B/G-0001", 14245, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(BOTA, "G1BOT", "B/G-0002", 14246, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(GMA, "DL2GMA", "DA/BW-001", 14247, "SSB"), "2026-12-24T10:00:00Z");
    // POTA, in table order; the log keeps it.
    t.add(row(POTA, "K4SWL", "US-1234", 7032.5, "cw"), "2026-12-24T15:00:00Z");
    t.add(row(POTA, "N0CALL", "US-0001", 14250, "SSB"), "2026-12-24T14:00:00Z");
    // The same station at the same time in a second park. Both rows have to stay in the log, one
    // for each reference, and must not be merged as duplicates.
    t.add(row(POTA, "N0CALL", "US-0002", 14250.4, "SSB"), "2026-12-24T14:00:00Z");
    t.add(row(POTA, "W2LSB", "US-0003", 3850, "LSB"), "2026-12-24T13:00:00Z");
    t.add(row(POTA, "W3USB", "US-0004", 21300, "usb"), "2026-12-24T13:01:00Z");
    t.add(row(POTA, "W4FT", "US-0005", 14080, "FT4"), "2026-12-24T13:02:00Z");
    t.add(row(POTA, "W5FS", "US-0006", 7078, "fst4"), "2026-12-24T13:03:00Z");
    t.add(row(POTA, "W6JS", "US-0007", 14078, "JS8"), "2026-12-24T13:04:00Z");
    t.add(row(POTA, "W7Q", "US-0008", 50275, "Q65"), "2026-12-24T13:05:00Z");
    t.add(row(POTA, "W8PSK", "US-0009", 14070, "PSK31"), "2026-12-24T13:06:00Z");
    t.add(row(POTA, "W9PSK", "US-0010", 14071, "PSK63"), "2026-12-24T13:07:00Z");
    t.add(row(POTA, "VE3CW", "CA-0001", 29700, "CW-R"), "2026-12-24T13:08:00Z");
    t.add(row(POTA, "VE4FT", "CA-0002", 14074, "FT8"), "2026-12-24T13:09:00Z");
    t.add(row(POTA, "VE5NO", "CA-0003", 1800, ""), "2026-12-24T13:10:00Z");
    t.add(row(POTA, "VE6OUT", "CA-0004", 5000, "AM"), "2026-12-24T13:11:00Z");
    t.add(row(POTA, "VE7EDGE", "CA-0005", 450000, "FM"), "2026-12-24T13:12:00Z");
    t.add(row(POTA, chars, "NO-0001", 54000, "CW"), "2026-12-24T13:13:00Z");
    t.add(row(POTA, "KL7MID", "US-0011", 14330.12, "SSB"), "2026-12-24T23:59:30Z");
    // Never exported.
    t.add(row(POTA, "N2HRD", "US-0020", 14251, "SSB", SpotStatus::Heard), "2026-12-24T10:00:00Z");
    t.add(row(POTA, "N2UNK", "US-0021", 14252, "SSB", SpotStatus::Unknown), "2026-12-24T10:00:00Z");
    t.add(row(POTA, "N2QRT", "US-0022", 14253, "SSB", SpotStatus::NotHeard), "2026-12-24T10:00:00Z");
    return t;
}

// The folder comes from the environment variable VARNEL_SOURCE_DIR, which must be set for the run.
// A missing file ends the whole run through qFatal(), since QCOMPARE and QVERIFY can only leave
// functions that return nothing.
QByteArray golden(const QString &name)
{
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/records/golden/")
               + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Line by line, so that a difference names its line.
void compareLines(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    // The loop stops at the shorter text and the line counts are compared last. With a line
    // missing in the middle, the report thus shows the first line that differs and not merely two
    // counts. A failed QCOMPARE leaves only this helper, so callers have it as their last step.
    for (int i = 0; i < qMin(a.size(), e.size()); ++i)
        QCOMPARE(a.at(i), e.at(i));
    QCOMPARE(a.size(), e.size());
}

} // namespace

// The golden tests run the whole path: table, collector, writer, comparison. The collector picks
// the rows of its programme and asks for their times, and the writer turns them into bytes. The
// remaining tests take single steps of that path, where a golden file would not show the rule
// clearly.
class TestLogExports : public QObject
{
    Q_OBJECT

private slots:
    void sotaGolden_data()
    {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("sotaRef");
        QTest::addColumn<QString>("file");
        QTest::newRow("activator") << "G0OWN" << "G/LD-003" << "sota-log.csv";
        // Without a callsign and a summit of one's own the log takes another form, so it has its
        // own golden file.
        QTest::newRow("chaser without callsign") << "" << "" << "sota-log-chaser.csv";
        // Expects the same file as the first row: the commas and the line feed must vanish, so
        // G0,OWN is written as G0OWN and the reference as G/LD-003.
        QTest::newRow("commas in own values") << "G0,OWN" << "G/LD,-003\n" << "sota-log.csv";
    }

    // The lookup hands out local times and the golden file holds UTC, so the conversion is tested
    // along with the rest.
    void sotaGolden()
    {
        QFETCH(QString, callsign);
        QFETCH(QString, sotaRef);
        QFETCH(QString, file);
        const Table table = contactTable();
        const QByteArray csv = LogExports::sotaCsv(
            LogExports::collectSotaRows(table.rows, table.lookup()), callsign, sotaRef);
        compareLines(csv, golden(file));
    }

    void potaGolden_data()
    {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("file");
        QTest::newRow("own callsign") << "G0OWN" << "pota-log.adi";
        // The log is still written when the own callsign is empty, with other content, hence the
        // second golden file.
        QTest::newRow("no callsign") << "" << "pota-log-unknown.adi";
    }

    void potaGolden()
    {
        QFETCH(QString, callsign);
        QFETCH(QString, file);
        const Table table = contactTable();
        const QByteArray adif = LogExports::potaAdif(
            LogExports::collectPotaRows(table.rows, table.lookup()), callsign);
        compareLines(adif, golden(file));
    }

    // Without rows the CSV has no bytes at all, as it has no header line, while the ADIF log still
    // has its header up to the end mark.
    void nothingContactedGivesHeaderOnly()
    {
        QCOMPARE(LogExports::sotaCsv({}, QStringLiteral("G0OWN"), QString()), QByteArray());
        QCOMPARE(LogExports::potaAdif({}, QStringLiteral("G0OWN")),
                 QByteArray("ADIF Export from Varnel\n<EOH>\n\n"));
    }

    // Records each key that the collector asks for. As many questions as rows means that no time
    // is requested for a row left out of the log.
    void contactTimeIsAskedPerKey()
    {
        const Table table = contactTable();
        QStringList asked;
        const auto rows = LogExports::collectPotaRows(table.rows, [&](const QString &key) {
            asked.append(key);
            return table.times.value(key);
        });
        QCOMPARE(asked.size(), rows.size());
        // The key joins callsign, reference and whole kHz, so 7032.5 appears as 7032. A store of
        // contact times has to use the same form to be found.
        QCOMPARE(asked.first(), QStringLiteral("K4SWL|US-1234|7032"));
        QCOMPARE(rows.first().contactTime.timeSpec(), Qt::UTC);
    }

    // The rows pin down three rules: at most six decimals, which is one hertz, no trailing zeros,
    // and no point when nothing follows it.
    void frequencyMhz_data()
    {
        QTest::addColumn<double>("khz");
        QTest::addColumn<QString>("mhz");
        QTest::newRow("14062") << 14062.0 << "14.062";
        QTest::newRow("7000") << 7000.0 << "7";
        QTest::newRow("7032.5") << 7032.5 << "7.0325";
        QTest::newRow("hertz") << 14062.001 << "14.062001";
        // This is 14.0619999996 MHz, which rounds to 14.062000 at six decimals and then loses its
        // zeros. Cutting off instead of rounding would give 14.061999.
        QTest::newRow("below a hertz rounds") << 14061.9999996 << "14.062";
        // Only zeros after the point may be dropped; stripping them from the whole text would turn
        // 10 into 1.
        QTest::newRow("10000") << 10000.0 << "10";
        QTest::newRow("1296 MHz") << 1296000.0 << "1296";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void frequencyMhz()
    {
        QFETCH(double, khz);
        QFETCH(QString, mhz);
        QCOMPARE(LogExports::frequencyMhz(khz), mhz);
    }

    // The length in the tag counts the value only, not the space that follows it: POTA US-1234 has
    // 12 bytes.
    void adifFieldCountsUtf8Bytes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("ascii") << "POTA US-1234" << QByteArray("<COMMENT:12>POTA US-1234 ");
        QTest::newRow("empty") << "" << QByteArray("<COMMENT:0> ");
        QTest::newRow("two-byte letters") << QString::fromUtf8("\xc3\x86\xc3\x98")
                                          << QByteArray("<COMMENT:4>\xc3\x86\xc3\x98 ");
        // One character that QString stores as two UTF-16 units and UTF-8 as four bytes.
        // QString::size() would give 2 here, so the length has to be taken after encoding.
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xf0\x9f\x93\xbb")
                                         << QByteArray("<COMMENT:4>\xf0\x9f\x93\xbb ");
        // If the field were built with chained QString::arg() calls, a %1 or %2 inside the value
        // could be taken for a placeholder and replaced.
        QTest::newRow("percent is not substituted") << "%1 %2" << QByteArray("<COMMENT:5>%1 %2 ");
    }

    void adifFieldCountsUtf8Bytes()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, field);
        QCOMPARE(LogExports::adifField(QStringLiteral("COMMENT"), value), field);
    }
};

QTEST_GUILESS_MAIN(TestLogExports)
#include "tst_logexports.moc"
