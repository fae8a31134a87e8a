/*
 * Checks how single cluster lines become spots, without any network. A raw line is cleaned first
 * and then parsed together with a given current time, which supplies the date that the line itself
 * lacks. Lines that do not fit must give an untouched spot. The time rule, the search for a mode
 * in the comment and the cleaning also have tables of their own, so a failure can be traced to one
 * step. One test goes through DxClusterFetcher::parseSpotLine to cover the real clock.
 */
#include <QTest>

#include "sources/DxClusterFetcher.h"
#include "sources/DxSpotParser.h"

#include <QElapsedTimer>

namespace {

// Passed in as the current time, so the expected dates do not depend on when the test runs. The
// times in parses_data all fall on this day.
const QDateTime kNow(QDate(2024, 3, 5), QTime(18, 35, 12), Qt::UTC);

// Year and month are fixed to March 2024; rows that need another month spell out the date.
QDateTime utc(int day, int h, int m)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m), Qt::UTC);
}

} // namespace

class TestDxSpotParser : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void rejects_data();
    void rejects();
    void spotTime_data();
    void spotTime();
    void realClock();
    void longLineIsFast();
    void mode_data();
    void mode();
    void clean_data();
    void clean();
};

void TestDxSpotParser::parses_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("spotter");
    QTest::addColumn<double>("freq");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("entity");

    // Lines go through the same cleaning as on the socket.
    QTest::newRow("DXSpider")
        << "DX de W3LPL:     14074.0  JA1ABC       FT8 -12 dB  up 1.5            1830Z"
        << "W3LPL" << 14074.0 << "JA1ABC" << "FT8 -12 dB  up 1.5" << "FT8" << utc(5, 18, 30) << "Japan";
    // BEL and carriage return after the time must be gone before parsing, as the time has to end
    // the line.
    QTest::newRow("DXSpider with BEL BEL")
        << "DX de G4ABC:      7032.5  OH0XX        CW 599                         1829Z\a\a\r"
        << "G4ABC" << 7032.5 << "OH0XX" << "CW 599" << "CW" << utc(5, 18, 29) << "Aland Islands";
    QTest::newRow("AR-Cluster")
        << "DX de K3LR:      21025.0  ZS6ABC       cq cq                          1800Z"
        << "K3LR" << 21025.0 << "ZS6ABC" << "cq cq" << "" << utc(5, 18, 0) << "South Africa";
    QTest::newRow("CC-Cluster")
        << "DX de VE7CC:     28400.0  VP8LP        USB 59 in BC                   1755Z"
        << "VE7CC" << 28400.0 << "VP8LP" << "USB 59 in BC" << "USB" << utc(5, 17, 55) << "Falkland Islands";
    // The Z after the time is optional.
    QTest::newRow("no Z")
        << "DX de W3LPL:     14074.0  JA1ABC       FT8 -12 dB    1830"
        << "W3LPL" << 14074.0 << "JA1ABC" << "FT8 -12 dB" << "FT8" << utc(5, 18, 30) << "Japan";
    QTest::newRow("blanks after time")
        << "DX de W3LPL:     14074.0  JA1ABC       FT8 -12 dB    1830Z  \t"
        << "W3LPL" << 14074.0 << "JA1ABC" << "FT8 -12 dB" << "FT8" << utc(5, 18, 30) << "Japan";
    QTest::newRow("colour sequences")
        << "\x1b[1;33mDX de W3LPL:     14074.0  JA1ABC       FT8  1830Z\x1b[0m"
        << "W3LPL" << 14074.0 << "JA1ABC" << "FT8" << "FT8" << utc(5, 18, 30) << "Japan";
    // Both callsigns come out in upper case, while the comment keeps its spelling and the mode is
    // still found. The entity follows the prefix EA8 and not the home call DL1ABC.
    QTest::newRow("lower case throughout")
        << "dx de w1aw:  3525 ea8/dl1abc  cw  1802z"
        << "W1AW" << 3525.0 << "EA8/DL1ABC" << "cw" << "CW" << utc(5, 18, 2) << "Canary Islands";
    // Only the last four digits are the time; an earlier group of four belongs to the comment.
    QTest::newRow("four digits before time stay in comment")
        << "DX de W1AW:      14025.0  K1ABC        QSX 1234     1830Z"
        << "W1AW" << 14025.0 << "K1ABC" << "QSX 1234" << "" << utc(5, 18, 30) << "United States";
    QTest::newRow("empty comment")
        << "DX de W1AW:      14025.0  K1ABC                    1830Z"
        << "W1AW" << 14025.0 << "K1ABC" << "" << "" << utc(5, 18, 30) << "United States";
    // A prefix without a known entity leaves the name empty but does not reject the spot.
    QTest::newRow("portable spotter, unknown entity")
        << "DX de DL1ABC/P:  10136.0  QX9ZZ        FT8  0001Z"
        << "DL1ABC/P" << 10136.0 << "QX9ZZ" << "FT8" << "FT8" << utc(5, 0, 1) << "";
    {
        // The head has 30 characters and the tail 6, so 220 times x fill the line to exactly 256,
        // the longest length still accepted.
        const QString head = QStringLiteral("DX de W1AW:  14074.0  VK2ABC  ");
        const QString tail = QStringLiteral(" 1830Z");
        const QString comment(kMaxSpotLineChars - head.size() - tail.size(), QLatin1Char('x'));
        QTest::newRow("exactly 256 characters")
            << head + comment + tail << "W1AW" << 14074.0 << "VK2ABC" << comment << ""
            << utc(5, 18, 30) << "Australia";
    }
    // Control characters in the middle are dropped with nothing put in their place, so RTTY is
    // still a whole word.
    QTest::newRow("control characters inside")
        << "DX de W1AW:\x01    14025.0  K1ABC   RTTY\x7f   1830Z"
        << "W1AW" << 14025.0 << "K1ABC" << "RTTY" << "RTTY" << utc(5, 18, 30) << "United States";
}

void TestDxSpotParser::parses()
{
    QFETCH(QString, raw);
    QFETCH(QString, spotter);
    QFETCH(double, freq);
    QFETCH(QString, callsign);
    QFETCH(QString, comment);
    QFETCH(QString, mode);
    QFETCH(QDateTime, time);
    QFETCH(QString, entity);

    // The line must be cleaned before it is parsed; rows with colour, BEL or other control
    // characters depend on it.
    const StationSpot spot = parseDxSpotLine(cleanClusterLine(raw), kNow);
    QCOMPARE(spot.source, int(SpotSource::DX));
    QCOMPARE(spot.spotter, spotter);
    QCOMPARE(spot.freqKhz, freq);
    QCOMPARE(spot.callsign, callsign);
    QCOMPARE(spot.comments, comment);
    QCOMPARE(spot.mode, mode);
    QCOMPARE(spot.spotTime, time);
    // Needed besides the comparison above, because two QDateTime values are equal when they mean
    // the same instant, whatever their time specification.
    QCOMPARE(spot.spotTime.timeSpec(), Qt::UTC);
    QCOMPARE(spot.referenceName, entity);
    // A cluster line carries nothing for these fields, so they must keep their empty defaults.
    QVERIFY(spot.reference.isEmpty());
    QVERIFY(spot.grid.isEmpty());
    QVERIFY(spot.location.isEmpty());
    QVERIFY(!spot.hasPosition);
    QCOMPARE(spot.status, int(SpotStatus::Unknown));
    QCOMPARE(spot.groupId, 0);
}

// Each row breaks one condition of the line format, or is another kind of cluster message
// altogether.
void TestDxSpotParser::rejects_data()
{
    QTest::addColumn<QString>("raw");

    QTest::newRow("skimmer spotter")
        << "DX de DL8LAS-#:  14025.0  JA1ABC       CW 12 dB 25 WPM CQ             1830Z";
    QTest::newRow("SSID spotter")
        << "DX de G4ABC-2:    7032.5  OH0XX        CW 599                         1829Z";
    // Only blanks may follow the time, so a locator after it rejects the whole line.
    QTest::newRow("trailing locator")
        << "DX de W1AW:      14074.0  VK2ABC       FT8 -12dB from QF56            1830Z FN31";
    QTest::newRow("no time") << "DX de W1AW:      14074.0  VK2ABC       FT8 -12dB";
    // Five digits are not shortened to a time of four.
    QTest::newRow("five-digit time") << "DX de W1AW:      14074.0  VK2ABC       FT8 18305Z";
    QTest::newRow("zero frequency") << "DX de W1AW:      0.0  VK2ABC       FT8  1830Z";
    QTest::newRow("absurd frequency") << "DX de W1AW:  99999999.0  VK2ABC   FT8  1830Z";
    // 200 digits make a line of 234 characters, which is within the length limit, so it has to be
    // the frequency that rejects it.
    QTest::newRow("huge frequency")
        << QStringLiteral("DX de W1AW:  %1  VK2ABC   FT8  1830Z").arg(QString(200, QLatin1Char('9')));
    QTest::newRow("missing colon") << "DX de W1AW  14074.0  VK2ABC   FT8  1830Z";
    QTest::newRow("WWV")
        << "WWV de W0MU <18>:   SFI=143, A=12, K=2, No Storms -> No Storms";
    QTest::newRow("WCY")
        << "WCY de DK0WCY-1 <18> : K=2 expK=3 A=9 R=77 SFI=143 SA=qui GMF=qui Au=no";
    // Ends in a valid time like a spot, but does not begin with DX de.
    QTest::newRow("To ALL") << "To ALL de G4ABC: 14025 is busy tonight 1830Z";
    QTest::newRow("talk") << "G4ABC de G3XYZ: see you on 7032 at 1900";
    // 34 characters before the filler, 230 in it and 6 after it make 270, above the limit of 256.
    QTest::newRow("over 256 characters")
        << "DX de W1AW:      14074.0  VK2ABC  " + QString(230, QLatin1Char('x')) + " 1830Z";
    QTest::newRow("empty") << "";
    // U+212A KELVIN SIGN and U+017F LONG S match K and S when case is ignored.
    QTest::newRow("Kelvin sign in DX callsign")
        << QString::fromUtf8("DX de W1AW:      14025.0  \u212A1ABC        CW 599       1830Z");
    QTest::newRow("Kelvin sign in spotter")
        << QString::fromUtf8("DX de \u212A1ABC:      14025.0  W1AW        CW 599       1830Z");
    QTest::newRow("long s in DX callsign")
        << QString::fromUtf8("DX de W1AW:      14025.0  \u017FV1ABC        CW 599       1830Z");
}

// A rejected line is recognised by source Unknown; frequency, callsign and time must not hold
// leftovers of a partial match.
void TestDxSpotParser::rejects()
{
    QFETCH(QString, raw);
    const StationSpot spot = parseDxSpotLine(cleanClusterLine(raw), kNow);
    QCOMPARE(spot.source, int(SpotSource::Unknown));
    QCOMPARE(spot.freqKhz, 0.0);
    QVERIFY(spot.callsign.isEmpty());
    QVERIFY(!spot.spotTime.isValid());
}

// The time is first placed on the UTC date of now. If that lies more than 12 hours ahead, the spot
// is taken to be from the day before.
void TestDxSpotParser::spotTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("hhmm");
    QTest::addColumn<QDateTime>("expected");

    // 23:59 is 11 h 59 min after 12:00 and stays on the 5th. Seen from 11:58 in the next row it is
    // 12 h 1 min ahead and moves to the 4th.
    QTest::newRow("11h59 ahead stays today") << utc(5, 12, 0) << "2359" << utc(5, 23, 59);
    QTest::newRow("12h01 ahead is yesterday") << utc(5, 11, 58) << "2359" << utc(4, 23, 59);
    QTest::newRow("exactly 12h ahead stays today") << utc(5, 11, 59) << "2359" << utc(5, 23, 59);
    // 23:59 is ahead by 12 hours and one millisecond, which is already enough to go back a day.
    QTest::newRow("12h ahead by a second more")
        << QDateTime(QDate(2024, 3, 5), QTime(11, 58, 59, 999), Qt::UTC) << "2359" << utc(4, 23, 59);
    // Placed on the 5th, 23:58 would be 23 h 55 min ahead of 00:03, so it belongs to the evening
    // before.
    QTest::newRow("announced before midnight, heard after") << utc(5, 0, 3) << "2358" << utc(4, 23, 58);
    QTest::newRow("across a month") << QDateTime(QDate(2024, 3, 1), QTime(0, 1), Qt::UTC) << "2359"
                                    << QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::UTC);
    QTest::newRow("just before now") << utc(5, 18, 35) << "1830" << utc(5, 18, 30);
    QTest::newRow("slightly ahead") << utc(5, 18, 35) << "1840" << utc(5, 18, 40);
    // Four digits that are no valid time do not reject the line; they count as 00:00 of the
    // current day.
    QTest::newRow("2460 is midnight today") << utc(5, 18, 35) << "2460" << utc(5, 0, 0);
    QTest::newRow("1299 is midnight today") << utc(5, 1, 0) << "1299" << utc(5, 0, 0);
    // 04:00 at +05:30 is 22:30 UTC on the day before.
    QTest::newRow("date taken in UTC")
        << QDateTime(QDate(2024, 3, 6), QTime(4, 0), Qt::OffsetFromUTC, 5 * 3600 + 1800) << "0100"
        << utc(5, 1, 0);
}

void TestDxSpotParser::spotTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, hhmm);
    QFETCH(QDateTime, expected);
    const StationSpot spot =
        parseDxSpotLine(QStringLiteral("DX de W1AW:  14025.0  K1ABC  CW  %1Z").arg(hhmm), now);
    QCOMPARE(spot.spotTime, expected);
    QCOMPARE(spot.spotTime.timeSpec(), Qt::UTC);
}

// Covers the overload without a time argument, which must take the current time itself.
void TestDxSpotParser::realClock()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString hhmm = before.time().toString(QStringLiteral("HHmm"));
    const StationSpot spot = DxClusterFetcher::parseSpotLine(
        QStringLiteral("DX de W1AW:  14025.0  K1ABC  CW  %1Z").arg(hhmm));
    QVERIFY(spot.spotTime.isValid());
    // Cutting the time to minutes loses up to 59 seconds; the rest of the 120 is room for a slow
    // run.
    QVERIFY(qAbs(spot.spotTime.secsTo(before)) < 120);
}

void TestDxSpotParser::longLineIsFast()
{
    // Blanks that make the lazy comment backtrack: just within the length limit.
    const QString line = QStringLiteral("DX de W1AW: 14025 K1ABC ") + QString(220, QLatin1Char(' '))
        + QStringLiteral("x 12345");
    // The line has 251 characters. Above the limit it would be turned away by its length and the
    // slow path would not be measured.
    QVERIFY(line.size() <= kMaxSpotLineChars);
    QElapsedTimer timer;
    timer.start();
    // The five digits at the end never match as a time, so every way of dividing the blanks is
    // tried before the line is rejected.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(parseDxSpotLine(line, kNow).freqKhz, 0.0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

// Modes are matched as whole words regardless of case and returned in upper case. If several
// occur, the order of the mode table decides and not their position in the comment.
void TestDxSpotParser::mode_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("mode");

    QTest::newRow("FT8") << "FT8 -12 dB" << "FT8";
    QTest::newRow("FT4") << "ft4 +03" << "FT4";
    QTest::newRow("RTTY") << "RTTY contest" << "RTTY";
    QTest::newRow("PSK31 before PSK") << "PSK31 cq" << "PSK31";
    // psk63 is not the word PSK, so the match comes from the second mention.
    QTest::newRow("PSK alone") << "psk63? no: PSK" << "PSK";
    QTest::newRow("DIGI") << "digi mode" << "DIGI";
    QTest::newRow("DATA") << "Data" << "DATA";
    QTest::newRow("USB") << "usb 59" << "USB";
    QTest::newRow("LSB") << "LSB" << "LSB";
    QTest::newRow("SSB") << "big SSB signal" << "SSB";
    QTest::newRow("CW") << "cw 599" << "CW";
    QTest::newRow("AM") << "AM net" << "AM";
    QTest::newRow("FM") << "FM simplex" << "FM";
    QTest::newRow("table order beats position") << "CW then FT8" << "FT8";
    QTest::newRow("USB before CW") << "CW or USB" << "USB";
    // Any separate word am counts as the mode, even in an ordinary sentence.
    QTest::newRow("English word am") << "I am QRV" << "AM";
    QTest::newRow("hyphen is a boundary") << "FT8-12dB" << "FT8";
    QTest::newRow("CWT is no CW") << "CWT" << "";
    // The underscore joins FT8 and ctest into one word, unlike the hyphen in the row above.
    QTest::newRow("underscore is a word character") << "FT8_ctest" << "";
    QTest::newRow("PSK31 is not PSK3") << "PSK3" << "";
    QTest::newRow("nothing") << "tnx qso 73" << "";
    QTest::newRow("empty") << "" << "";
}

void TestDxSpotParser::mode()
{
    QFETCH(QString, comment);
    QFETCH(QString, mode);
    QCOMPARE(modeFromComment(comment), mode);
}

void TestDxSpotParser::clean_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("colour and erase")
        << "\x1b[1;33mDX de\x1b[K X\x1b[0m" << "DX de X";
    QTest::newRow("bell bell cr") << "spot 1830Z\a\a\r" << "spot 1830Z";
    // Tabs are trimmed at both ends but survive inside, where they can separate fields.
    QTest::newRow("tab kept inside") << "\ta\tb\t" << "a\tb";
    // Unlike m and K in the first row, b does not end a sequence that is removed as a whole: only
    // the escape goes and the bracket stays.
    QTest::newRow("lone escape dropped") << "a\x1b[b" << "a[b";
    // C2 85 is one character, U+0085, in UTF-8. Control characters above ASCII are dropped as
    // well, while the letter in the next row is kept.
    QTest::newRow("C1 control dropped") << QString::fromUtf8("a\xc2\x85z") << "az";
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Zürich") << QString::fromUtf8("Zürich");
}

void TestDxSpotParser::clean()
{
    QFETCH(QString, raw);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanClusterLine(raw), cleaned);
}

QTEST_GUILESS_MAIN(TestDxSpotParser)
#include "tst_dxspotparser.moc"
