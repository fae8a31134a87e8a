// The SOTA CSV and POTA ADIF logs against golden files made from one table of rows: every
// programme and status, band edges, a frequency in no band, every mode mapping, a contact just
// before midnight UTC (the tests run in a zone east of UTC), two parks of one station, and
// outside text holding commas, double quotes, line breaks and non-ASCII letters. Both files are
// also read back as a CSV reader and an ADIF reader would read them.
#include "desktop/records/LogExports.h"

#include <QFile>
#include <QHash>
#include <QTest>

#include <algorithm>

namespace {

// Qt reads the trailing Z of the strings used here as UTC. setTimeSpec then only relabels the
// value and converts nothing: a string without a zone would keep its clock reading and be taken as
// UTC, so "10:15:00" stays 10:15 in any zone the tests run in.
QDateTime utc(const char *iso)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

// The status defaults to Contacted, so a row is exported unless its caller says otherwise or its
// source has no log. The spot time is the same noon for all rows, while the contact times are
// given apart from it; a log that printed the spot time by mistake would therefore differ from the
// golden files.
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
    spot.spotTime = utc("2026-12-24T12:00:00Z");
    return spot;
}

// The table in model order (newest spot first), and the contact time of every row by key.
struct Table {
    QList<StationSpot> rows;
    // Filled by add() under spot.key(). Two rows with the same key would share one entry and the
    // later time would win, so rows of one station must differ in reference or in whole kilohertz.
    QHash<QString, QDateTime> times;

    void add(const StationSpot &spot, const char *contactTime)
    {
        rows.append(spot);
        times.insert(spot.key(), utc(contactTime));
    }
    // The returned function captures this, so the Table must outlive it. The tests keep the table
    // in a local variable and use the lookup within one call. A key that is not in the table
    // yields an invalid time.
    LogExports::ContactTimeLookup lookup() const
    {
        // In local time, as a store may hold it: the logs are written in UTC all the same.
        return [this](const QString &key) { return times.value(key).toLocalTime(); };
    }
};

// The order of the add() calls is part of what the golden files pin down, and both golden tests
// and both read-back tests use this table. A new contacted SOTA or POTA row therefore needs its
// line in the golden files, while a row that is not exported must leave them unchanged.
Table contactTable()
{
    using namespace SpotSource;
    // The literal is split before "1X" because a hex escape takes all hex digits that follow it:
    // "\x851" would be read as one escape too large for a char. The result is five characters but
    // eight bytes in UTF-8, which shows whether lengths are counted in bytes.
    const QString chars = QString::fromUtf8("\xc3\x86\xc3\x98\xc3\x85" "1X"); // ÆØÅ1X
    Table t;
    // SOTA, contact times out of row order.
    t.add(row(SOTA, "W1AW/P", "W1/HA-001", 14062, "cw"), "2026-12-24T10:15:00Z");
    // 7000 and 7300 kHz, here and in the next row, are the two edges of a band, so a band test
    // that leaves out either edge shows up. The modes differ in case on purpose: matching must not
    // depend on it.
    t.add(row(SOTA, "G4ABC/P", "G/LD-001", 7000, "SSB"), "2026-12-24T09:00:00Z");
    t.add(row(SOTA, "M0XYZ/P", "G/SP-004", 7300, "usb"), "2026-12-24T09:05:00Z");
    t.add(row(SOTA, "EA2/F4XX/P", "EA2/NV-001", 5000, "FT8"), "2026-12-24T11:00:00Z");
    // The same station on the same summit twice. Only the frequency keeps the two keys apart, and
    // with them the contact times 08:30 and 08:40. The two rows also spell reversed CW in two
    // ways, with and without the hyphen.
    t.add(row(SOTA, "OE5ABC/P", "OE/OO-001", 10118.5, "CW-R"), "2026-12-24T08:30:00Z");
    t.add(row(SOTA, "OE5ABC/P", "OE/OO-001", 18085, "CWR"), "2026-12-24T08:40:00Z");
    t.add(row(SOTA, "HB9/DL1AB/P", "HB/BE-001", 145500, "WFM"), "2026-12-24T07:00:00Z");
    t.add(row(SOTA, "GW4XYZ/P", "GW/NW-001", 433500, "nfm"), "2026-12-24T07:10:00Z");
    t.add(row(SOTA, "F4ABC/P", "F/AB-001", 3690, "AM"), "2026-12-24T07:20:00Z");
    t.add(row(SOTA, "F5XYZ/P", "F/AB-002", 3760, "LSB"), "2026-12-24T07:30:00Z");
    t.add(row(SOTA, "VK2ABC/P", "VK2/HU-001", 28500.25, ""), "2026-12-24T07:40:00Z");
    // A comma inside the callsign and a CR LF inside the reference would each break the row if
    // written as they are: the comma would make a tenth field, the line break a second record.
    t.add(row(SOTA, "K1,ABC", "W1/\r\nHA-002", 21062, "CW"), "2026-12-24T07:50:00Z");
    // The earliest SOTA contact, placed well down the table, so that row order and time order
    // clearly disagree.
    t.add(row(SOTA, chars, "LA/TR-001", 1800, "CW"), "2026-12-24T06:00:00Z");
    // East of UTC this moment already belongs to 25 December. As lookup() hands out local time, a
    // log that formats the time without converting it back would show the wrong date as well as
    // the wrong hour.
    t.add(row(SOTA, "S57XX/P", "S5/KA-001", 14285.1, "FM"), "2026-12-24T23:59:30Z");
    // Same contact time as the row above: the table's order holds between them.
    t.add(row(SOTA, "S58YY/P", "S5/KA-002", 14286, "DIGI"), "2026-12-24T23:59:30Z");
    // A double quote would open a quoted field that runs on to the next one.
    t.add(row(SOTA, "\"G4QQA", "G/LD-010", 14062, "CW"), "2026-12-24T12:00:00Z");
    t.add(row(SOTA, "G4QQB\"", "G/LD-\"011", 14063, "CW"), "2026-12-24T12:01:00Z");
    // The digital-voice modes, which the database files as "DV".
    t.add(row(SOTA, "DL1DV/P", "DM/BW-001", 145375, "DV"), "2026-12-24T12:10:00Z");
    t.add(row(SOTA, "DL2DS/P", "DM/BW-002", 438000, "dstar"), "2026-12-24T12:11:00Z");
    t.add(row(SOTA, "DL3YF/P", "DM/BW-003", 145600, "C4FM"), "2026-12-24T12:12:00Z");
    t.add(row(SOTA, "DL4DM/P", "DM/BW-004", 439000, "DMR"), "2026-12-24T12:13:00Z");
    t.add(row(SOTA, "DL5FD/P", "DM/BW-005", 14236, "FreeDV"), "2026-12-24T12:14:00Z");
    t.add(row(SOTA, "DL6MS/P", "DM/BW-006", 144850, "M17"), "2026-12-24T12:15:00Z");
    // Never exported.
    t.add(row(SOTA, "N1HRD/P", "W1/HA-010", 14061, "CW", SpotStatus::Heard), "2026-12-24T10:00:00Z");
    t.add(row(SOTA, "N1UNK/P", "W1/HA-011", 14063, "CW", SpotStatus::Unknown), "2026-12-24T10:00:00Z");
    t.add(row(SOTA, "N1QRT/P", "W1/HA-012", 14064, "CW", SpotStatus::NotHeard), "2026-12-24T10:00:00Z");
    // These five rows are Contacted like the exported ones, so it is their source alone that must
    // keep them out of both logs. The three rows before them test the opposite case, a right
    // source with a wrong status.
    t.add(row(DX, "DL1DX", "", 14025, "CW"), "2026-12-24T10:00:00Z");
    t.add(row(WWFF, "ON4WWF", "ONFF-0001", 14244, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(WWBOTA, "G0BOT", "B/G-0001", 14245, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(BOTA, "G1BOT", "B/G-0002", 14246, "SSB"), "2026-12-24T10:00:00Z");
    t.add(row(GMA, "DL2GMA", "DA/BW-001", 14247, "SSB"), "2026-12-24T10:00:00Z");
    // POTA, in table order; the log keeps it.
    t.add(row(POTA, "K4SWL", "US-1234", 7032.5, "cw"), "2026-12-24T15:00:00Z");
    // One contact with a station that is in two parks at once. Both frequencies are 14250 in whole
    // kilohertz and the times are equal, so the reference alone separates the keys, and both rows
    // must stay in the log.
    t.add(row(POTA, "N0CALL", "US-0001", 14250, "SSB"), "2026-12-24T14:00:00Z");
    t.add(row(POTA, "N0CALL", "US-0002", 14250.4, "SSB"), "2026-12-24T14:00:00Z");
    t.add(row(POTA, "W2LSB", "US-0003", 3850, "LSB"), "2026-12-24T13:00:00Z");
    t.add(row(POTA, "W3USB", "US-0004", 21300, "usb"), "2026-12-24T13:01:00Z");
    t.add(row(POTA, "W4FT", "US-0005", 14080, "FT4"), "2026-12-24T13:02:00Z");
    t.add(row(POTA, "W5FS", "US-0006", 7078, "fst4"), "2026-12-24T13:03:00Z");
    t.add(row(POTA, "W6JS", "US-0007", 14078, "JS8"), "2026-12-24T13:04:00Z");
    t.add(row(POTA, "W7Q", "US-0008", 50275, "Q65"), "2026-12-24T13:05:00Z");
    t.add(row(POTA, "W8PSK", "US-0009", 14070, "PSK31"), "2026-12-24T13:06:00Z");
    t.add(row(POTA, "W9PSK", "US-0010", 14071, "PSK63"), "2026-12-24T13:07:00Z");
    // 29700 kHz here, and 450000 and 54000 kHz below, are upper band edges, and 1800 kHz is a
    // lower one. A band lookup that treats its upper limit as exclusive would give these rows no
    // band, as it does for the 5000 kHz row.
    t.add(row(POTA, "VE3CW", "CA-0001", 29700, "CW-R"), "2026-12-24T13:08:00Z");
    t.add(row(POTA, "VE4FT", "CA-0002", 14074, "FT8"), "2026-12-24T13:09:00Z");
    t.add(row(POTA, "VE5NO", "CA-0003", 1800, ""), "2026-12-24T13:10:00Z");
    t.add(row(POTA, "VE6OUT", "CA-0004", 5000, "AM"), "2026-12-24T13:11:00Z");
    t.add(row(POTA, "VE7EDGE", "CA-0005", 450000, "FM"), "2026-12-24T13:12:00Z");
    t.add(row(POTA, chars, "NO-0001", 54000, "CW"), "2026-12-24T13:13:00Z");
    t.add(row(POTA, "KL7MID", "US-0011", 14330.12, "SSB"), "2026-12-24T23:59:30Z");
    // Line breaks in outside text; ADIF strings hold none.
    t.add(row(POTA, "K0LF\r", "US-00\n16", 14074, "FT8"), "2026-12-24T16:00:00Z");
    // Both characters of the CR LF count: each turns into one space, as the adifField table shows,
    // so the seven characters of US-0017 become nine.
    t.add(row(POTA, "K0CRLF", "US-0017\r\n", 14075, "FT8"), "2026-12-24T16:01:00Z");
    // Modes that ADIF names otherwise.
    t.add(row(POTA, "W0NFM", "US-0030", 146520, "NFM"), "2026-12-24T16:10:00Z");
    t.add(row(POTA, "W0WFM", "US-0031", 145500, "wfm"), "2026-12-24T16:11:00Z");
    t.add(row(POTA, "W0DS", "US-0032", 145670, "DSTAR"), "2026-12-24T16:12:00Z");
    t.add(row(POTA, "W0YF", "US-0033", 439000, "C4FM"), "2026-12-24T16:13:00Z");
    t.add(row(POTA, "W0DMR", "US-0034", 438500, "DMR"), "2026-12-24T16:14:00Z");
    t.add(row(POTA, "W0FDV", "US-0035", 14236, "FreeDV"), "2026-12-24T16:15:00Z");
    t.add(row(POTA, "W0M17", "US-0036", 144850, "M17"), "2026-12-24T16:16:00Z");
    // Plain SSB takes the side band of the frequency; a side band the spot gives stays.
    t.add(row(POTA, "W0LOW", "US-0040", 7150, "SSB"), "2026-12-24T16:20:00Z");
    t.add(row(POTA, "W0LOW", "US-0041", 3760, "ssb"), "2026-12-24T16:21:00Z");
    // 5330.5 kHz lies below 10 MHz but inside 5250 to 5450 kHz, the stretch where plain SSB means
    // USB. The two rows before it give LSB, and the next one, at exactly 10000 kHz, gives USB
    // again.
    t.add(row(POTA, "W0SIX", "US-0042", 5330.5, "SSB"), "2026-12-24T16:22:00Z");
    t.add(row(POTA, "W0TEN", "US-0043", 10000, "SSB"), "2026-12-24T16:23:00Z");
    t.add(row(POTA, "W0GVN", "US-0044", 7150, "USB"), "2026-12-24T16:24:00Z");
    t.add(row(POTA, "W0GVN", "US-0045", 14200, "LSB"), "2026-12-24T16:25:00Z");
    // Never exported.
    t.add(row(POTA, "N2HRD", "US-0020", 14251, "SSB", SpotStatus::Heard), "2026-12-24T10:00:00Z");
    t.add(row(POTA, "N2UNK", "US-0021", 14252, "SSB", SpotStatus::Unknown), "2026-12-24T10:00:00Z");
    t.add(row(POTA, "N2QRT", "US-0022", 14253, "SSB", SpotStatus::NotHeard), "2026-12-24T10:00:00Z");
    return t;
}

// The file is opened without text mode, so the CR LF line ends of the CSV arrive unchanged. The
// path hangs on VARNEL_SOURCE_DIR; with the variable unset it starts at /tests and the open fails.
// qFatal ends the program there, since QVERIFY returns without a value and cannot be used in a
// function that returns one.
QByteArray golden(const QString &name)
{
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/records/golden/")
               + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(file.fileName()));
    return file.readAll();
}

// A version that no release carries, so that the golden files outlive a release.
const QString kTestVersion = QStringLiteral("9.8.7-TEST");

// One field per name, as an ADIF reader takes them by their byte lengths.
using AdifRecord = QHash<QString, QByteArray>;

struct AdifFile {
    QByteArray preamble;  // the free text before the first header field
    AdifRecord header;
    QList<AdifRecord> records;
    // Set once a line break has been found between the fields of a finished record, and kept for
    // the rest of the file. Line breaks inside a value don't set it; the test looks for those in
    // the values themselves.
    bool recordSpansLines = false;
};

// Walks from tag to tag and collects fields in current until EOH or EOR hands them over. For
// "<CALL:5>K4SWL <EOR>" it splits CALL:5, takes five bytes as the value, skips the space while
// looking for the next '<', and files the record at EOR. A field given twice in a record keeps its
// last value, and fields after the last EOR are dropped, so a cut-off record shows as a wrong
// count.
AdifFile readAdif(const QByteArray &bytes)
{
    AdifFile file;
    AdifRecord current;
    bool inHeader = true;
    bool lineBreakInRecord = false;
    qsizetype pos = 0;
    const qsizetype firstTag = bytes.indexOf('<');
    file.preamble = bytes.left(firstTag);
    pos = firstTag;
    while (pos >= 0 && pos < bytes.size()) {
        const qsizetype close = bytes.indexOf('>', pos);
        if (close < 0)
            break;
        const QList<QByteArray> specifier = bytes.mid(pos + 1, close - pos - 1).split(':');
        const QString name = QString::fromLatin1(specifier.at(0)).toUpper();
        qsizetype next = close + 1;
        if (name == QLatin1String("EOH")) {
            // Clearing current matters here: without it the header fields would turn up in the
            // first record as well.
            file.header = current;
            current.clear();
            inHeader = false;
        } else if (name == QLatin1String("EOR")) {
            file.records.append(current);
            current.clear();
            file.recordSpansLines = file.recordSpansLines || lineBreakInRecord;
            lineBreakInRecord = false;
        } else {
            // The length counts bytes, which is why the reader works on a QByteArray. A missing or
            // malformed length reads as 0. Moving next past the value keeps a '<' inside it from
            // being taken for a tag.
            const int length = specifier.value(1).toInt();
            current.insert(name, bytes.mid(next, length));
            next += length;
        }
        const qsizetype tag = bytes.indexOf('<', next);
        // Looks at the text between the end of this value and the next tag, or the end of the file
        // when there is none. After EOR current is empty, so the line end that closes a record is
        // not counted; the header may span lines and is left out by inHeader.
        if (!inHeader && !current.isEmpty()
            && bytes.mid(next, (tag < 0 ? bytes.size() : tag) - next).contains('\n'))
            lineBreakInRecord = true;
        pos = tag;
    }
    return file;
}

// Line by line, so that a difference names its line.
void compareLines(const QByteArray &actual, const QByteArray &expected)
{
    // Splitting at '\n' leaves a '\r' at the end of a line, so a wrong kind of line end is a
    // difference too. A failing QCOMPARE returns only from this helper and not from the test, so
    // callers should have nothing after it that relies on equality.
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (int i = 0; i < qMin(a.size(), e.size()); ++i)
        QCOMPARE(a.at(i), e.at(i));
    // Checked last, so that a changed line is reported before a mere difference in length. It
    // catches the case where one output is the beginning of the other.
    QCOMPARE(a.size(), e.size());
}

} // namespace

// The tests share no state: each one that needs the table builds its own. Qt Test pairs a slot
// with the slot of the same name plus _data, and runs it once per row added there, so the two
// names must be changed together.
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
        QTest::newRow("chaser without callsign") << "" << "" << "sota-log-chaser.csv";
        // Expects the same golden file as the first row, so commas and line breaks in the user's
        // own values must vanish without a trace: "G0,OWN" becomes G0OWN and "G/LD,-003\n" becomes
        // G/LD-003.
        QTest::newRow("commas in own values") << "G0,OWN" << "G/LD,-003\n" << "sota-log.csv";
    }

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
        QTest::newRow("no callsign") << "" << "pota-log-unknown.adi";
    }

    void potaGolden()
    {
        QFETCH(QString, callsign);
        QFETCH(QString, file);
        const Table table = contactTable();
        const QByteArray adif = LogExports::potaAdif(
            LogExports::collectPotaRows(table.rows, table.lookup()), callsign, kTestVersion);
        compareLines(adif, golden(file));
    }

    void nothingContactedGivesHeaderOnly()
    {
        // The CSV has no header line, so no rows means no bytes at all. The ADIF text keeps its
        // header, with lengths that match the values: five for 3.1.4, six for Varnel, ten for the
        // test version.
        QCOMPARE(LogExports::sotaCsv({}, QStringLiteral("G0OWN"), QString()), QByteArray());
        QCOMPARE(LogExports::potaAdif({}, QStringLiteral("G0OWN"), kTestVersion),
                 QByteArray("ADIF Export from Varnel\n"
                            "<ADIF_VER:5>3.1.4 <PROGRAMID:6>Varnel <PROGRAMVERSION:10>9.8.7-TEST \n"
                            "<EOH>\n\n"));
    }

    // As a CSV reader splits the file: one record per row, nine fields each, CR LF ends.
    void csvReadsBackOneRecordPerRow()
    {
        const Table table = contactTable();
        const QList<SotaExportRow> rows = LogExports::collectSotaRows(table.rows, table.lookup());
        const QByteArray csv = LogExports::sotaCsv(rows, QStringLiteral("G0\"OWN"),
                                                   QStringLiteral("G/LD-003\""));
        // With no double quote anywhere in the file, no field can be quoted, and the plain
        // splitting at line ends and commas below sees the same fields as a real CSV reader.
        QVERIFY(!csv.contains('"'));
        QVERIFY(csv.endsWith("\r\n"));
        // All three counts equal the number of rows. Together they prove that each CR and each LF
        // belongs to a row's end, so none is left over from the outside text.
        QCOMPARE(csv.count("\r\n"), rows.size());
        QCOMPARE(csv.count('\n'), rows.size());
        QCOMPARE(csv.count('\r'), rows.size());
        // The last CR LF is cut off first, as split() would otherwise add an empty piece at the
        // end. The other lines still carry their CR, which the loop removes.
        const QList<QByteArray> lines = csv.chopped(2).split('\n');
        QCOMPARE(lines.size(), rows.size());
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            QCOMPARE(line.count(','), 8);
            QVERIFY2(line.startsWith("V2,G0OWN,G/LD-003,"), line);
        }
    }

    // As an ADIF reader takes the file by its byte lengths: the header names the writer, each
    // record lies on one line, and no value holds a line break.
    void adifReadsBackOneRecordPerRow()
    {
        const Table table = contactTable();
        const QList<PotaExportRow> rows = LogExports::collectPotaRows(table.rows, table.lookup());
        const AdifFile file = readAdif(
            LogExports::potaAdif(rows, QStringLiteral("G0\nOWN"), kTestVersion));
        QCOMPARE(file.preamble, QByteArray("ADIF Export from Varnel\n"));
        QCOMPARE(file.header.value(QStringLiteral("ADIF_VER")), QByteArray("3.1.4"));
        QCOMPARE(file.header.value(QStringLiteral("PROGRAMID")), QByteArray("Varnel"));
        QCOMPARE(file.header.value(QStringLiteral("PROGRAMVERSION")), QByteArray("9.8.7-TEST"));
        QCOMPARE(file.records.size(), rows.size());
        QVERIFY(!file.recordSpansLines);
        for (const AdifRecord &record : file.records) {
            for (auto field = record.cbegin(); field != record.cend(); ++field) {
                QVERIFY2(!field.value().contains('\n') && !field.value().contains('\r'),
                         qPrintable(field.key()));
            }
            // In ADIF a line break turns into a space, "G0\nOWN" into "G0 OWN", whereas the CSV
            // drops it.
            QCOMPARE(record.value(QStringLiteral("STATION_CALLSIGN")), QByteArray("G0 OWN"));
        }
        const auto broken = std::find_if(file.records.cbegin(), file.records.cend(),
                                         [](const AdifRecord &record) {
                                             // The space at the end stands for the CR in the
                                             // table's "K0LF\r". The QVERIFY after the search must
                                             // come before broken is used, since it may be the end
                                             // iterator.
                                             return record.value(QStringLiteral("CALL")) == "K0LF ";
                                         });
        QVERIFY(broken != file.records.cend());
        QCOMPARE(broken->value(QStringLiteral("SIG_INFO")), QByteArray("US-00 16"));
        QCOMPARE(broken->value(QStringLiteral("COMMENT")), QByteArray("POTA US-00 16"));
    }

    // Matching ignores case, and whatever is not listed, the empty mode included, falls into DATA.
    // DIGITALVOICE is the name the ADIF log writes for digital voice; as an input here it is just
    // another unknown mode.
    void sotaModeClass_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("modeClass");
        QTest::newRow("CW") << "CW" << "CW";
        QTest::newRow("CW-R") << "cw-r" << "CW";
        QTest::newRow("SSB") << "SSB" << "SSB";
        QTest::newRow("LSB") << "lsb" << "SSB";
        QTest::newRow("AM") << "AM" << "AM";
        QTest::newRow("NFM") << "NFM" << "FM";
        QTest::newRow("WFM") << "WFM" << "FM";
        QTest::newRow("DV") << "DV" << "DV";
        QTest::newRow("DSTAR") << "DSTAR" << "DV";
        QTest::newRow("C4FM") << "c4fm" << "DV";
        QTest::newRow("DMR") << "DMR" << "DV";
        QTest::newRow("FREEDV") << "FreeDV" << "DV";
        QTest::newRow("M17") << "m17" << "DV";
        QTest::newRow("FT8") << "FT8" << "DATA";
        QTest::newRow("DIGITALVOICE is no spot mode") << "DIGITALVOICE" << "DATA";
        QTest::newRow("empty") << "" << "DATA";
    }

    void sotaModeClass()
    {
        QFETCH(QString, mode);
        QFETCH(QString, modeClass);
        QCOMPARE(LogExports::sotaModeClass(mode), modeClass);
    }

    // The rule for plain SSB is LSB below 10000 kHz and USB from there on, except for 5250 to 5450
    // kHz, both ends included, which is USB. Values a tenth of a kilohertz outside each edge fix
    // the comparisons. An empty submode in a row means that the field must be absent.
    void adifModeAndSubmode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("khz");
        QTest::addColumn<QByteArray>("adifMode");
        QTest::addColumn<QByteArray>("submode");
        QTest::newRow("SSB on 160 m") << "SSB" << 1840.0 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB on 80 m") << "SSB" << 3760.0 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB below 60 m") << "SSB" << 5249.9 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB at 60 m low edge") << "SSB" << 5250.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("SSB on 60 m") << "SSB" << 5357.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("SSB at 60 m high edge") << "SSB" << 5450.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("SSB above 60 m") << "SSB" << 5450.1 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB on 40 m") << "SSB" << 7150.0 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB just below 10 MHz") << "SSB" << 9999.9 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("SSB at 10 MHz") << "SSB" << 10000.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("SSB on 20 m") << "SSB" << 14250.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("SSB on 2 m") << "SSB" << 144300.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("USB given on 40 m") << "USB" << 7150.0 << QByteArray("SSB") << QByteArray("USB");
        QTest::newRow("LSB given on 20 m") << "LSB" << 14200.0 << QByteArray("SSB") << QByteArray("LSB");
        QTest::newRow("NFM") << "NFM" << 146520.0 << QByteArray("FM") << QByteArray();
        QTest::newRow("WFM") << "WFM" << 145500.0 << QByteArray("FM") << QByteArray();
        QTest::newRow("FM") << "FM" << 29600.0 << QByteArray("FM") << QByteArray();
        QTest::newRow("DSTAR") << "DSTAR" << 145670.0 << QByteArray("DIGITALVOICE") << QByteArray("DSTAR");
        QTest::newRow("C4FM") << "C4FM" << 439000.0 << QByteArray("DIGITALVOICE") << QByteArray("C4FM");
        QTest::newRow("DMR") << "DMR" << 438500.0 << QByteArray("DIGITALVOICE") << QByteArray("DMR");
        QTest::newRow("FREEDV") << "FREEDV" << 14236.0 << QByteArray("DIGITALVOICE") << QByteArray("FREEDV");
        QTest::newRow("M17") << "M17" << 144850.0 << QByteArray("DIGITALVOICE") << QByteArray("M17");
        QTest::newRow("FT4") << "FT4" << 14080.0 << QByteArray("MFSK") << QByteArray("FT4");
        QTest::newRow("CW-R") << "CW-R" << 7030.0 << QByteArray("CW") << QByteArray();
        QTest::newRow("FT8") << "FT8" << 14074.0 << QByteArray("FT8") << QByteArray();
    }

    void adifModeAndSubmode()
    {
        QFETCH(QString, mode);
        QFETCH(double, khz);
        QFETCH(QByteArray, adifMode);
        QFETCH(QByteArray, submode);
        // Built directly, without collectPotaRows, and filled by position: station, reference,
        // kilohertz, mode, contact time. The two texts at the front have the same type, so
        // swapping them would still compile.
        PotaExportRow row{QStringLiteral("K4SWL"), QStringLiteral("US-1234"), khz, mode,
                          utc("2026-12-24T12:00:00Z")};
        const AdifFile file = readAdif(LogExports::potaAdif({row}, QString(), kTestVersion));
        QCOMPARE(file.records.size(), 1);
        QCOMPARE(file.records.at(0).value(QStringLiteral("MODE")), adifMode);
        QCOMPARE(file.records.at(0).value(QStringLiteral("SUBMODE")), submode);
        // value() gives an empty array both for a missing field and for one of length 0, so the
        // comparison above cannot tell them apart; contains() can.
        QCOMPARE(file.records.at(0).contains(QStringLiteral("SUBMODE")), !submode.isEmpty());
    }

    void contactTimeIsAskedPerKey()
    {
        const Table table = contactTable();
        QStringList asked;
        const auto rows = LogExports::collectPotaRows(table.rows, [&](const QString &key) {
            asked.append(key);
            return table.times.value(key);
        });
        // One question per exported row: rows of other sources or with another status must not
        // reach the lookup at all. The first key also shows its form, with 7032.5 kHz cut to 7032.
        QCOMPARE(asked.size(), rows.size());
        QCOMPARE(asked.first(), QStringLiteral("K4SWL|US-1234|7032"));
        QCOMPARE(rows.first().contactTime.timeSpec(), Qt::UTC);
    }

    // The result has at most six decimals, which is one hertz, and no trailing zeros or point.
    // 14061.9999996 kHz is 14.0619999996 MHz, rounds to 14.062000 and is shortened to 14.062. The
    // row 10000 guards the zeros before the point: stripping them too would make 10 into 1.
    void frequencyMhz_data()
    {
        QTest::addColumn<double>("khz");
        QTest::addColumn<QString>("mhz");
        QTest::newRow("14062") << 14062.0 << "14.062";
        QTest::newRow("7000") << 7000.0 << "7";
        QTest::newRow("7032.5") << 7032.5 << "7.0325";
        QTest::newRow("hertz") << 14062.001 << "14.062001";
        QTest::newRow("below a hertz rounds") << 14061.9999996 << "14.062";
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

    // The length counts the UTF-8 bytes of the value and leaves out the space that follows it. The
    // symbol outside the BMP is two units in a QString but four bytes, so a length taken from the
    // string would be wrong. The "%1 %2" row would change if the text were put together by
    // repeated arg() calls.
    void adifField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("ascii") << "POTA US-1234" << QByteArray("<COMMENT:12>POTA US-1234 ");
        QTest::newRow("empty") << "" << QByteArray("<COMMENT:0> ");
        QTest::newRow("two-byte letters") << QString::fromUtf8("\xc3\x86\xc3\x98")
                                          << QByteArray("<COMMENT:4>\xc3\x86\xc3\x98 ");
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xf0\x9f\x93\xbb")
                                         << QByteArray("<COMMENT:4>\xf0\x9f\x93\xbb ");
        QTest::newRow("percent is not substituted") << "%1 %2" << QByteArray("<COMMENT:5>%1 %2 ");
        QTest::newRow("line feed") << "US-00\n16" << QByteArray("<COMMENT:8>US-00 16 ");
        QTest::newRow("carriage return") << "\rUS-0016" << QByteArray("<COMMENT:8> US-0016 ");
        QTest::newRow("CR LF") << "POTA\r\nUS" << QByteArray("<COMMENT:8>POTA  US ");
    }

    void adifField()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, field);
        QCOMPARE(LogExports::adifField(QStringLiteral("COMMENT"), value), field);
    }
};

QTEST_GUILESS_MAIN(TestLogExports)
#include "tst_logexports.moc"
