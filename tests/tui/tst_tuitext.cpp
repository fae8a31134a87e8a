// The texts of the terminal screen: what reaches the terminal from outside, where texts are
// cut, the list row and header with their byte-counted widths, ages, bands and the bar parts.
#include "tui/TuiText.h"

#include <QTest>

using namespace TuiText;

// Calls the functions that make the terminal's texts directly, with no terminal behind them, and
// compares the answers with literals, with a printf format or, for the status line, with layout
// rules. Qt Test pairs the slots by name: a slot ending in _data fills a table, and its partner
// then runs once per row and fetches the values by column name, so slot names, column names and
// types must match on both sides. The class has no members, so no slot depends on what another
// left behind.
class TestTuiText : public QObject
{
    Q_OBJECT

private slots:
    void terminalSafe_data();
    void terminalSafe();
    void cutToChars_data();
    void cutToChars();
    void ages_data();
    void ages();
    void bands_data();
    void bands();
    void rowsMatchPrintf_data();
    void rowsMatchPrintf();
    void rowWidthsCountBytes();
    void barTexts();
    void cutWithEllipsis_data();
    void cutWithEllipsis();
    void statusLineLayout_data();
    void statusLineLayout();
    void statusLinePartsNeverTouch();
};

// Only the control characters themselves go; the printable rest of a sequence stays as text. ESC
// [31m therefore leaves "[31m", which the terminal shows instead of obeying.
void TestTuiText::terminalSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    QTest::newRow("plain") << "K1ABC up 2" << "K1ABC up 2";
    QTest::newRow("colour sequence") << "\u001b[31mred\u001b[0m" << "[31mred[0m";
    QTest::newRow("title sequence") << "\u001b]0;x\u0007y" << "]0;xy";
    QTest::newRow("C1 introducer") << "a\u009b2Jb" << "a2Jb";
    QTest::newRow("delete") << "a\u007fb" << "ab";
    // One blank per character, not per line break: CR and LF together give two.
    QTest::newRow("tab and line breaks become blanks") << "a\tb\r\nc" << "a b  c";
    QTest::newRow("letters beyond ASCII stay") << "Gen\u00e8ve \U0001F3D5" << "Gen\u00e8ve \U0001F3D5";
}

// The namespace must be spelled out in the call: inside the class the plain name finds this slot,
// which hides the function that the using directive brings in. The same holds for cutToChars and
// cutWithEllipsis.
void TestTuiText::terminalSafe()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(TuiText::terminalSafe(text), safe);
}

// The limit counts UTF-16 units, but a cut never parts units that make up one visible character;
// the result is then shorter than the limit. Zero and negative limits give an empty text.
void TestTuiText::cutToChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("cut");

    QTest::newRow("short stays") << "ABC" << 12 << "ABC";
    QTest::newRow("exact stays") << "ABCDEFGHIJKL" << 12 << "ABCDEFGHIJKL";
    QTest::newRow("long is cut") << "ABCDEFGHIJKLMNO" << 12 << "ABCDEFGHIJKL";
    QTest::newRow("zero") << "ABC" << 0 << "";
    QTest::newRow("negative") << "ABC" << -3 << "";
    // The emoji takes two UTF-16 units; a cut between them would leave half a character.
    QTest::newRow("surrogate pair kept whole") << "REF-123456789\U0001F600X" << 14
                                               << "REF-123456789";
    // 12 units and the emoji's two make exactly 14. In the row before, 13 and two make 15, so the
    // whole emoji goes and 13 units are left.
    QTest::newRow("surrogate pair fits") << "REF-12345678\U0001F600X" << 14
                                         << "REF-12345678\U0001F600";
    // The e is the fourth unit and its accent the fifth. A limit of 4 would keep a bare e, so the
    // cut falls back to three units.
    QTest::newRow("combining mark stays with its letter") << "Gene\u0300ve" << 4 << "Gen";
    QTest::newRow("combining mark fits") << "Gene\u0300ve" << 5 << "Gene\u0300";
}

void TestTuiText::cutToChars()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, cut);
    QCOMPARE(TuiText::cutToChars(text, maxChars), cut);
}

// Minutes are rounded down and hours appear from 3600 seconds on: 3599 s is 59m, 3900 s is 1h5m.
// The panel's text is the row's with " ago" added.
void TestTuiText::ages_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("panel");

    QTest::newRow("fresh") << qint64(0) << true << "0m" << "0m ago";
    QTest::newRow("59 s") << qint64(59) << true << "0m" << "0m ago";
    QTest::newRow("3599 s") << qint64(3599) << true << "59m" << "59m ago";
    QTest::newRow("one hour") << qint64(3600) << true << "1h0m" << "1h0m ago";
    QTest::newRow("65 minutes") << qint64(65 * 60) << true << "1h5m" << "1h5m ago";
    // A spot time ahead of the clock counts as age zero, not as a negative age.
    QTest::newRow("future") << qint64(-600) << true << "0m" << "0m ago";
    // The 7200 is not used, because ages() passes an invalid QDateTime when valid is false.
    QTest::newRow("no time") << qint64(7200) << false << "0m" << "0m ago";
}

void TestTuiText::ages()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(bool, valid);
    QFETCH(QString, row);
    QFETCH(QString, panel);
    // A fixed time handed to both functions keeps the result independent of the system clock.
    const QDateTime now(QDate(2025, 6, 1), QTime(14, 5, 9), Qt::UTC);
    const QDateTime spotTime = valid ? now.addSecs(-secondsAgo) : QDateTime();
    QCOMPARE(rowAgeText(spotTime, now), row);
    QCOMPARE(panelAgeText(spotTime, now), panel);
}

void TestTuiText::bands_data()
{
    QTest::addColumn<double>("khz");
    QTest::addColumn<QString>("band");

    QTest::newRow("160m low edge") << 1800.0 << "160m";
    QTest::newRow("20m") << 14000.0 << "20m";
    QTest::newRow("60m is not in the table") << 5250.0 << "??";
    QTest::newRow("30m is not either") << 10120.0 << "??";
    QTest::newRow("6m low") << 50000.0 << "6m";
    QTest::newRow("6m high") << 54000.0 << "6m";
    QTest::newRow("2m is not in the table") << 144300.0 << "??";
    QTest::newRow("between bands") << 4500.0 << "??";
    QTest::newRow("nothing") << 0.0 << "??";
}

void TestTuiText::bands()
{
    QFETCH(double, khz);
    QFETCH(QString, band);
    QCOMPARE(bandName(khz), band);
}

void TestTuiText::rowsMatchPrintf_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("khz");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("selected");

    QTest::newRow("POTA selected") << 1 << "K1ABC" << "US-0001" << 14250.5 << "SSB" << 1 << true;
    // The source field is padded to four characters but not cut, so the six letters of WWBOTA move
    // the rest of the row two columns right.
    QTest::newRow("WWBOTA pushes the row") << 3 << "G4XYZ" << "B/G-0001" << 7032.0 << "CW" << 3
                                           << false;
    QTest::newRow("unknown source") << 7 << "X" << "" << 0.0 << "" << 0 << false;
    // The cuts leave ABCDEFGHIJKL, W7A/MN-001-EXT and DIGITA. The frequency is not cut: 144300.250
    // takes ten characters in a field of nine and moves what follows by one column.
    QTest::newRow("long fields are cut") << 0 << "ABCDEFGHIJKLMNO" << "W7A/MN-001-EXTRA"
                                         << 144300.25 << "DIGITALV" << 2 << false;
}

// The expected row comes from a printf format of its own. The table's texts are ASCII, so padding
// by bytes and by characters gives the same row here; rowWidthsCountBytes covers the difference.
void TestTuiText::rowsMatchPrintf()
{
    QFETCH(int, source);
    QFETCH(QString, callsign);
    QFETCH(QString, reference);
    QFETCH(double, khz);
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(bool, selected);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    StationSpot spot;
    spot.source = source;
    spot.callsign = callsign;
    spot.reference = reference;
    spot.freqKhz = khz;
    spot.mode = mode;
    spot.spotTime = now.addSecs(-65 * 60);
    spot.status = status;

    // Indexed by the spot's source number, so the order matters. The status texts below are
    // indexed unchecked, so a table row must keep its status within 0 to 3.
    static const char *const names[] = {"SOTA", "POTA", "WWFF", "WWBOTA", "BOTA", "DX", "GMA"};
    static const char *const statuses[] = {"", "Heard", "Contacted", "Not Heard"};
    // Printf widths are minimums, hence the left() calls for the fields that must also be cut.
    const QByteArray expected = QString::asprintf(
        "%c%-4s %-12s %-14s %9.3f  %-6s  %-5s  %-9s", selected ? '>' : ' ',
        source >= 0 && source < 7 ? names[source] : "?", qPrintable(callsign.left(12)),
        qPrintable(reference.left(14)), khz, qPrintable(mode.left(6)), "1h5m",
        statuses[status]).toUtf8();
    QCOMPARE(spotRowLine(spot, selected, now), expected);
    // CALLSIGN starts at column 5 here but at 6 in a row, which has the marker in front. The
    // window draws the header one column in, so the two line up.
    QCOMPARE(columnHeaderLine(),
             QString::asprintf("SRC  %-12s %-14s %9s  %-6s  %-5s  %-9s", "CALLSIGN", "REFERENCE",
                               "FREQ(kHz)", "MODE", "AGE", "STATUS")
                 .toUtf8());
}

void TestTuiText::rowWidthsCountBytes()
{
    // Printf pads by bytes: a two-byte letter leaves one blank less.
    StationSpot spot;
    spot.source = 1;
    spot.callsign = QStringLiteral("\u00c9A1AB");
    spot.reference = QStringLiteral("US-0001");
    spot.freqKhz = 14250;
    const QByteArray row = spotRowLine(spot, false, QDateTime::currentDateTimeUtc());
    // The callsign has five letters but six bytes, so six blanks pad it to 12 and one more
    // separates the fields. The literal is split because \x takes as many hex digits as follow,
    // and A1AB would all be read as such.
    QVERIFY(row.startsWith(" POTA \xc3\x89" "A1AB       US-0001"));
    // A control character in a field never reaches the row.
    spot.mode = QStringLiteral("C\u001bW");
    QVERIFY(!spotRowLine(spot, true, QDateTime::currentDateTimeUtc()).contains('\x1b'));
}

// The first comparison also fixes the defaults of SourceSwitches: all on except DX. The title puts
// DX last, while the counts follow the source numbers, with DX (5) before GMA (6).
void TestTuiText::barTexts()
{
    SourceSwitches switches;
    QCOMPARE(titleRightText(switches, true),
             QStringLiteral(" SOTA:ON POTA:ON WWFF:ON WWBOTA:ON BOTA:ON GMA:ON DX:--  [fetching…]"));
    switches.pota = false;
    switches.dx = true;
    QCOMPARE(titleRightText(switches, false),
             QStringLiteral(" SOTA:ON POTA:-- WWFF:ON WWBOTA:ON BOTA:ON GMA:ON DX:ON"));

    QList<StationSpot> visible;
    // Source 7 has no counter of its own: it counts in the total of 11, while the counts per
    // source add up to 10.
    for (int source : {0, 0, 1, 2, 3, 4, 5, 5, 5, 6, 7}) {
        StationSpot spot;
        spot.source = source;
        visible.append(spot);
    }
    QCOMPARE(statusCentreText(visible),
             QStringLiteral("11 spots  S:2 P:1 W:1 WB:1 B:1 DX:3 G:1"));
    QCOMPARE(statusCentreText({}), QStringLiteral("0 spots  S:0 P:0 W:0 WB:0 B:0 DX:0 G:0"));
}

// The "…" takes one unit of the limit, so "Radio!" at 5 keeps four letters. With a limit of 4,
// three units remain for text; where the third would part a character, only two are kept.
void TestTuiText::cutWithEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("cut");
    QTest::newRow("fits") << "Radio" << 5 << "Radio";
    QTest::newRow("one over") << "Radio!" << 5 << "Radi…";
    QTest::newRow("one left") << "Radio" << 1 << "…";
    QTest::newRow("none left") << "Radio" << 0 << "";
    QTest::newRow("below zero") << "Radio" << -3 << "";
    // A letter and its combining mark go together.
    QTest::newRow("whole characters") << "abe\u0301cd" << 4 << "ab…";
    QTest::newRow("surrogate pair") << "ab\U0001F600cd" << 4 << "ab…";
}

void TestTuiText::cutWithEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, cut);
    QCOMPARE(TuiText::cutWithEllipsis(text, maxChars), cut);
}

namespace {

// The layout rows depend on the lengths of these texts: 20 for this one, 58 for the logged
// contact, 38 for the centre, 14 and 21 for the two right parts.
const QString kRadio = QStringLiteral("Radio: not connected");
const QString kLogged =
    QStringLiteral("Contact logged to ~/.varnel/contacts-pota-2030-01-02.jsonl");
const QString kCentre7 = QStringLiteral("7 spots  S:0 P:7 W:0 WB:0 B:0 DX:0 G:0");
const QString kLast = QStringLiteral("Last: 12:34:56");
const QString kAwaiting = QStringLiteral("Awaiting first fetch…");

// The line as printed: blanks, then each part at its column, later parts over earlier ones.
QString printed(int columns, const QList<TuiText::StatusLinePart> &parts)
{
    QString line(columns, QLatin1Char(' '));
    for (const TuiText::StatusLinePart &part : parts) {
        for (int i = 0; i < part.text.size() && part.column + i < columns; ++i)
            line[part.column + i] = part.text.at(i);
    }
    // Trailing blanks go, so the expected lines need none up to the width.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

} // namespace

// The right part starts at columns - length - 1, which leaves the last column blank: 80 - 14 - 1 =
// 65. The centre's own place is (80 - 38) / 2 = 21, but a left text of 20 from column 1 fills up
// to column 20, so the centre moves to 22. Its last possible start before the right part is 65 - 1
// - 38 = 26, which leaves 24 columns for a longer left text.
void TestTuiText::statusLineLayout_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("line");

    // Wide: every part where it belongs, the left cut to a third of the width.
    QTest::newRow("132, radio") << 132 << kRadio << kLast
        << QStringLiteral(" Radio: not connected") + QString(26, ' ') + kCentre7
               + QString(32, ' ') + kLast;
    // A third of 132 is 44: 43 characters and the "…". left(44) also counts the leading blank.
    QTest::newRow("132, logged") << 132 << kLogged << kLast
        << QStringLiteral(" Contact logged to ~/.varnel/contacts-pota-2030-01-02.jsonl")
               .left(44) + QStringLiteral("…  ") + kCentre7 + QString(32, ' ') + kLast;
    // 80: the centre moves one column right to leave a blank after the left text.
    QTest::newRow("80, radio") << 80 << kRadio << kLast
        << QStringLiteral(" Radio: not connected ") + kCentre7 + QString(5, ' ') + kLast;
    // It can move four columns; the rest of the left text is cut.
    QTest::newRow("80, logged") << 80 << kLogged << kLast
        << QStringLiteral(" Contact logged to ~/.va… ") + kCentre7 + QLatin1Char(' ') + kLast;
    // Before the first fetch the right part is longer: the centre moves left of it.
    QTest::newRow("80, awaiting") << 80 << kRadio << kAwaiting
        << QStringLiteral(" Radio: not conne… ") + kCentre7 + QLatin1Char(' ') + kAwaiting;
    // No room left of the centre: the left part goes.
    QTest::newRow("55") << 55 << kRadio << kLast
        << QStringLiteral(" ") + kCentre7 + QLatin1Char(' ') + kLast;
    // Nor for the whole centre: it is cut before the right part.
    QTest::newRow("50") << 50 << kRadio << kLast
        << QStringLiteral(" ") + kCentre7.left(32) + QStringLiteral("… ") + kLast;
    // The centre has no column of its own: only the left and the right part.
    QTest::newRow("39") << 39 << kRadio << kLast
        << QStringLiteral(" Radio: not c…") + QString(10, ' ') + kLast;
    // The right part starts at 16 - 14 - 1 = 1, the first column allowed, so nothing else fits.
    // One column less and it goes, leaving the left text a third of 15.
    QTest::newRow("16") << 16 << kRadio << kLast << QStringLiteral(" ") + kLast;
    // Not even the right part fits.
    QTest::newRow("15") << 15 << kRadio << kLast << QStringLiteral(" Radi…");
}

void TestTuiText::statusLineLayout()
{
    QFETCH(int, columns);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, line);
    QCOMPARE(printed(columns, TuiText::statusLineParts(columns, left, kCentre7, right)), line);
}

// At every width from 1 to 200 columns, for short and long texts: the parts keep their order,
// stay on the line, have a blank between them, and a cut text ends in "…" after the start of
// its whole text.
void TestTuiText::statusLinePartsNeverTouch()
{
    // At 55 characters this centre runs out of room much earlier than the other: at 80 columns
    // with the short right part it can start no later than column 9.
    const QString centre1000 =
        QStringLiteral("1000 spots  S:100 P:200 W:300 WB:100 B:100 DX:100 G:100");
    for (const QString &left : {kRadio, kLogged, QStringLiteral("x")}) {
        for (const QString &centre : {kCentre7, centre1000}) {
            for (const QString &right : {kLast, kAwaiting}) {
                for (int columns = 1; columns <= 200; ++columns) {
                    // Names the failing combination, since the loops run outside Qt Test's table
                    // and a failure would not show which one it was.
                    const QString where = QStringLiteral("%1 columns, \"%2\", \"%3\", \"%4\"")
                                              .arg(columns)
                                              .arg(left, centre, right);
                    const QList<TuiText::StatusLinePart> parts =
                        TuiText::statusLineParts(columns, left, centre, right);
                    const QStringList whole{left, centre, right};
                    // One past the last column of the part before; 0 until the first part has been
                    // seen, which is why only later parts are asked for a blank in front.
                    int end = 0;
                    int next = 0;
                    for (const TuiText::StatusLinePart &part : parts) {
                        QVERIFY2(!part.text.isEmpty(), qPrintable(where));
                        QVERIFY2(part.column >= 1 && part.column >= end + (end > 0 ? 1 : 0),
                                 qPrintable(where));
                        end = part.column + int(part.text.size());
                        QVERIFY2(end <= columns, qPrintable(where));
                        // Which text this is: the parts come in order, some may be missing.
                        while (next < whole.size() && whole.at(next) != part.text
                               && !(part.text.endsWith(QChar(0x2026))
                                    && whole.at(next).startsWith(part.text.chopped(1))))
                            ++next;
                        // Reaching the end of the list means that the part is none of the texts
                        // still to come, so it is foreign, repeated or out of order.
                        QVERIFY2(next < whole.size(), qPrintable(where));
                        // Steps past the text just found, so that a second part cannot match it
                        // again.
                        ++next;
                    }
                    // The right part stands wherever it fits; the centre whenever it has a column.
                    const bool rightFits = columns - int(right.size()) - 1 > 0;
                    // The order of the condition matters: last() may not be called on an empty
                    // list, and it is reached only when the right part fits, from 16 columns on
                    // for "Last: 12:34:56".
                    QVERIFY2(!rightFits || parts.last().text == right, qPrintable(where));
                    if (rightFits)
                        QCOMPARE(parts.last().column, columns - int(right.size()) - 1);
                }
            }
        }
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTuiText)
#include "tst_tuitext.moc"
