// The API's JSON forms: the lenient member reading, the value limits, and the text writer for
// spots and envelopes, checked against objects built through QJsonObject and parsed back.
#include "api/ApiJson.h"
#include "support/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// Anything but a JSON object gives a warning with the first 200 characters and an empty object, so
// the caller's comparison fails with the cause in the test output.
QJsonObject parse(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("not a JSON object: %s (%s)", qPrintable(error.errorString()),
                 qPrintable(text.left(200)));
        return QJsonObject();
    }
    return document.object();
}

// Qt tells an integer from a double of the same value apart when comparing; the wire does
// not, so objects are compared by their compact text (sorted keys, shortest numbers).
// The spot object as the wire defines it, built the slow and obvious way.
QJsonObject referenceSpot(const StationSpot &spot)
{
    // Indexed by the spot's numeric source and status, so the order of the names must follow those
    // values.
    static const char *const kSources[] = {"SOTA", "POTA", "WWFF", "WWBOTA", "BOTA", "DX", "GMA"};
    static const char *const kStatuses[] = {"", "Heard", "Contacted", "Not Heard"};
    QJsonObject o;
    o.insert(QStringLiteral("key"), spot.key());
    // Numbers outside 0 to 6, such as -1 or 42, give "?" and never index the table.
    o.insert(QStringLiteral("source"),
             spot.source >= 0 && spot.source < 7 ? QString::fromLatin1(kSources[spot.source])
                                                 : QStringLiteral("?"));
    o.insert(QStringLiteral("callsign"), spot.callsign);
    o.insert(QStringLiteral("reference"), spot.reference);
    o.insert(QStringLiteral("reference_name"), spot.referenceName);
    o.insert(QStringLiteral("freq_khz"), spot.freqKhz);
    o.insert(QStringLiteral("mode"), spot.mode);
    // An invalid time still writes the member, as empty text. A valid one is turned to UTC first
    // so that it ends in Z, and the ISO form drops the milliseconds.
    o.insert(QStringLiteral("spot_time"), spot.spotTime.isValid()
                                              ? spot.spotTime.toUTC().toString(Qt::ISODate)
                                              : QString());
    o.insert(QStringLiteral("spotter"), spot.spotter);
    o.insert(QStringLiteral("comments"), spot.comments);
    o.insert(QStringLiteral("grid"), spot.grid);
    o.insert(QStringLiteral("status"), spot.status);
    // A status outside 0 to 3 gives empty text here, while the number itself is written unchanged
    // in "status".
    o.insert(QStringLiteral("status_str"),
             spot.status >= 0 && spot.status < 4 ? QString::fromLatin1(kStatuses[spot.status])
                                                 : QString());
    // The flag decides, not the values: latitude 0 is a real position and must be written. Without
    // the flag both members are absent rather than null.
    if (spot.hasPosition) {
        o.insert(QStringLiteral("lat"), spot.lat);
        o.insert(QStringLiteral("lon"), spot.lon);
    }
    return o;
}

// Makes 0 to 11 pieces: on average four in six are capital letters, one an awkward character and
// one a surrogate pair. Lone surrogates are left out because they turn into U+FFFD in UTF-8 and
// would no longer equal the reference; escapesStrings covers them.
QString randomText(QRandomGenerator &random)
{
    // Plain letters mostly, with the characters a writer gets wrong.
    static const char16_t kAwkward[] = {u'"', u'\\', u'/', u'\n', u'\r', u'\t', u'\b', u'\f',
                                        0x01, 0x1f, 0x7f, 0xe9, 0x20ac, 0x2028, 0xfeff, 0xfffd};
    QString text;
    const int length = random.bounded(12);
    for (int i = 0; i < length; ++i) {
        switch (random.bounded(6)) {
        case 0: text.append(QChar(kAwkward[random.bounded(int(std::size(kAwkward)))])); break;
        case 1: text.append(QString::fromUtf8("\xF0\x9F\x93\xBB")); break; // a surrogate pair
        default: text.append(QChar(u'A' + random.bounded(26))); break;
        }
    }
    return text;
}

// The base record that the rows of writesSpotObject_data copy and alter, so a change here changes
// their expected texts too. The half kHz shows in freq_khz, while the key carries 14074.
StationSpot sampleSpot()
{
    StationSpot spot;
    spot.source = SpotSource::POTA;
    spot.callsign = QStringLiteral("K1ABC");
    spot.reference = QStringLiteral("US-0001");
    spot.referenceName = QStringLiteral("Acadia National Park");
    spot.freqKhz = 14074.5;
    spot.mode = QStringLiteral("FT8");
    spot.spotTime = QDateTime(QDate(2026, 4, 20), QTime(16, 32, 59), Qt::UTC);
    spot.spotter = QStringLiteral("W1AW");
    spot.comments = QStringLiteral("QRT soon");
    spot.grid = QStringLiteral("FN54");
    spot.status = SpotStatus::Heard;
    return spot;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestApiJson : public QObject
{
    Q_OBJECT

private slots:
    void readsMembersLeniently_data();
    void readsMembersLeniently();
    void clampsSettableValues();
    void writesSpotObject_data();
    void writesSpotObject();
    void spotTimeMatchesIsoDate();
    void escapesStrings_data();
    void escapesStrings();
    void writesNumbers_data();
    void writesNumbers();
    void randomSpotsParseToReferenceObjects();
    void writesListsAndEnvelopes();
};

// Each row gives one JSON value and what all four readers must return for it. A value of another
// type reads as empty, 0 or false and is not converted.
void TestApiJson::readsMembersLeniently_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("boolean");

    QTest::newRow("string") << R"("abc")" << "abc" << 0 << 0.0 << false;
    // Digits inside a string stay text; the number readers give 0, not 3.
    QTest::newRow("digits as text") << R"("3")" << "3" << 0 << 0.0 << false;
    QTest::newRow("true as text") << R"("true")" << "true" << 0 << 0.0 << false;
    QTest::newRow("whole") << "3" << "" << 3 << 3.0 << false;
    QTest::newRow("whole with point") << "3.0" << "" << 3 << 3.0 << false;
    // The integer reader gives 0 for a fraction rather than cutting 2.5 to 2, while the number
    // reader keeps it.
    QTest::newRow("fraction") << "2.5" << "" << 0 << 2.5 << false;
    QTest::newRow("negative") << "-7" << "" << -7 << -7.0 << false;
    QTest::newRow("int max") << "2147483647" << "" << 2147483647 << 2147483647.0 << false;
    // One past the int range reads as 0, neither wrapped nor held at the limit. The number reader
    // still returns the full value.
    QTest::newRow("above int max") << "2147483648" << "" << 0 << 2147483648.0 << false;
    QTest::newRow("int min") << "-2147483648" << "" << int(std::numeric_limits<int>::min())
                             << -2147483648.0 << false;
    QTest::newRow("below int min") << "-2147483649" << "" << 0 << -2147483649.0 << false;
    // Converting a double this large to int is undefined in C++, so the range has to be checked
    // before the cast.
    QTest::newRow("huge") << "1e300" << "" << 0 << 1e300 << false;
    QTest::newRow("true") << "true" << "" << 0 << 0.0 << true;
    QTest::newRow("false") << "false" << "" << 0 << 0.0 << false;
    QTest::newRow("null") << "null" << "" << 0 << 0.0 << false;
    QTest::newRow("array") << "[1]" << "" << 0 << 0.0 << false;
    QTest::newRow("object") << R"({"a":1})" << "" << 0 << 0.0 << false;
}

void TestApiJson::readsMembersLeniently()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, number);
    QFETCH(bool, boolean);
    // Wrapped in an object because parse accepts nothing else at the top level.
    const QJsonValue value =
        parse(QStringLiteral("{\"v\":%1}").arg(json)).value(QLatin1String("v"));
    QCOMPARE(ApiJson::readText(value), text);
    QCOMPARE(ApiJson::readInt(value), integer);
    QCOMPARE(ApiJson::readNumber(value), number);
    QCOMPARE(ApiJson::readBool(value), boolean);
    // A member that is not there reads the same as one of the wrong type.
    const QJsonValue missing = QJsonObject().value(QLatin1String("v"));
    QCOMPARE(ApiJson::readText(missing), QString());
    QCOMPARE(ApiJson::readInt(missing), 0);
    QCOMPARE(ApiJson::readNumber(missing), 0.0);
    QCOMPARE(ApiJson::readBool(missing), false);
}

// Values outside the range move to the nearest limit instead of being refused: ages to 1 to 720
// minutes, refresh intervals to 60 to 2147483 seconds.
void TestApiJson::clampsSettableValues()
{
    QCOMPARE(ApiJson::clampMaxAgeMins(0), 1);
    QCOMPARE(ApiJson::clampMaxAgeMins(-5), 1);
    QCOMPARE(ApiJson::clampMaxAgeMins(1), 1);
    QCOMPARE(ApiJson::clampMaxAgeMins(720), 720);
    QCOMPARE(ApiJson::clampMaxAgeMins(1000), 720);
    QCOMPARE(ApiJson::clampRefreshIntervalSecs(10), 60);
    QCOMPARE(ApiJson::clampRefreshIntervalSecs(60), 60);
    QCOMPARE(ApiJson::clampRefreshIntervalSecs(100000), 100000);
    // The largest interval whose milliseconds still fit the poll timer.
    QCOMPARE(ApiJson::clampRefreshIntervalSecs(2147483), 2147483);
    QCOMPARE(ApiJson::clampRefreshIntervalSecs(std::numeric_limits<int>::max()), 2147483);
    // 2147483 s is 2147483000 ms, below the int limit of 2147483647; one second more would be
    // 2147484000. The product is taken in 64 bits so that the check itself cannot overflow.
    QVERIFY(qint64(ApiJson::kMaxRefreshIntervalSecs) * 1000 <= std::numeric_limits<int>::max());
}

// The expected texts are written by hand, member order included, so they do not depend on the
// writer or on referenceSpot.
void TestApiJson::writesSpotObject_data()
{
    QTest::addColumn<StationSpot>("spot");
    QTest::addColumn<QString>("expected");

    const StationSpot pota = sampleSpot();
    QTest::newRow("programme spot")
        << pota
        << R"({"key":"K1ABC|US-0001|14074","source":"POTA","callsign":"K1ABC","reference":"US-0001","reference_name":"Acadia National Park","freq_khz":14074.5,"mode":"FT8","spot_time":"2026-04-20T16:32:59Z","spotter":"W1AW","comments":"QRT soon","grid":"FN54","status":1,"status_str":"Heard"})";

    // An empty reference keeps its place in the key, giving "JA1XYZ||7000", and 7000.0 is written
    // without a decimal point.
    StationSpot dx = pota;
    dx.source = SpotSource::DX;
    dx.reference.clear();
    dx.referenceName = QStringLiteral("Japan");
    dx.freqKhz = 7000.0;
    dx.status = SpotStatus::NotHeard;
    dx.callsign = QStringLiteral("JA1XYZ");
    QTest::newRow("dx spot, whole kHz, not heard")
        << dx
        << R"({"key":"JA1XYZ||7000","source":"DX","callsign":"JA1XYZ","reference":"","reference_name":"Japan","freq_khz":7000,"mode":"FT8","spot_time":"2026-04-20T16:32:59Z","spotter":"W1AW","comments":"QRT soon","grid":"FN54","status":3,"status_str":"Not Heard"})";

    // Latitude 0 catches a writer that takes zero to mean no position. Unknown status gives 0 and
    // an empty status_str.
    StationSpot placed = pota;
    placed.hasPosition = true;
    placed.lat = 0;
    placed.lon = -68.25;
    placed.status = SpotStatus::Unknown;
    QTest::newRow("position at the equator, no mark")
        << placed
        << R"({"key":"K1ABC|US-0001|14074","source":"POTA","callsign":"K1ABC","reference":"US-0001","reference_name":"Acadia National Park","freq_khz":14074.5,"mode":"FT8","spot_time":"2026-04-20T16:32:59Z","spotter":"W1AW","comments":"QRT soon","grid":"FN54","status":0,"status_str":"","lat":0,"lon":-68.25})";

    // A default record still writes every text member as an empty string. Its source is outside
    // the known ones, so it reads "?", and lat and lon are absent.
    const StationSpot empty;
    QTest::newRow("default record")
        << empty
        << R"({"key":"||0","source":"?","callsign":"","reference":"","reference_name":"","freq_khz":0,"mode":"","spot_time":"","spotter":"","comments":"","grid":"","status":0,"status_str":""})";

    StationSpot local = pota;
    // 22:02:59.750 at +05:30 is 16:32:59 UTC; the fraction is dropped.
    local.spotTime = QDateTime(QDate(2026, 4, 20), QTime(22, 2, 59, 750), QTimeZone(19800));
    local.status = SpotStatus::Contacted;
    local.source = 42;
    QTest::newRow("time with an offset, contacted, unknown source")
        << local
        << R"({"key":"K1ABC|US-0001|14074","source":"?","callsign":"K1ABC","reference":"US-0001","reference_name":"Acadia National Park","freq_khz":14074.5,"mode":"FT8","spot_time":"2026-04-20T16:32:59Z","spotter":"W1AW","comments":"QRT soon","grid":"FN54","status":2,"status_str":"Contacted"})";
}

void TestApiJson::writesSpotObject()
{
    QFETCH(StationSpot, spot);
    QFETCH(QString, expected);
    QByteArray written;
    ApiJson::appendSpot(written, spot);
    const QString text = QString::fromUtf8(written);
    // The exact text, so member presence and number forms show; it also parses.
    QCOMPARE(text, expected);
    // This also checks referenceSpot against the hand-written rows, which
    // randomSpotsParseToReferenceObjects relies on.
    QCOMPARE(canonical(parse(text)), canonical(referenceSpot(spot)));
}

// Fixed edge cases come first, then 20000 generated times compared with Qt's own ISO text.
void TestApiJson::spotTimeMatchesIsoDate()
{
    QCOMPARE(ApiJson::spotTimeText(QDateTime()), QString());
    // One millisecond before the epoch belongs to the second before it. Dividing with truncation
    // towards zero would give 1970-01-01T00:00:00Z instead.
    QCOMPARE(ApiJson::spotTimeText(QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC)),
             QStringLiteral("1969-12-31T23:59:59Z"));
    QCOMPARE(ApiJson::spotTimeText(QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)),
             QStringLiteral("2024-02-29T00:00:00Z"));
    // Years below 1000 are padded to four digits.
    QCOMPARE(ApiJson::spotTimeText(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)),
             QStringLiteral("0001-01-01T00:00:00Z"));
    // Years the ISO form cannot write give the empty text, as Qt's own form does.
    QCOMPARE(ApiJson::spotTimeText(QDateTime(QDate(-1, 12, 31), QTime(23, 59), Qt::UTC)),
             QString());
    QCOMPARE(ApiJson::spotTimeText(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)),
             QString());

    // A fixed seed makes a failing time come up again on the next run.
    QRandomGenerator random(4711);
    const qint64 lowMs = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 highMs = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                              .toMSecsSinceEpoch();
    for (int i = 0; i < 20000; ++i) {
        // The first half spreads over years 1 to 9999; that span in milliseconds is about 3.2e14,
        // which a double holds exactly. The second half runs from late 2023 for about 63 years, in
        // multiples of 997 ms so that most times fall off a whole second. The LL suffix makes the
        // product 64-bit.
        const qint64 ms = i < 10000 ? lowMs + qint64(random.bounded(double(highMs - lowMs)))
                                    : 1700000000000LL + random.bounded(2000000000) * 997LL;
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        QCOMPARE(ApiJson::spotTimeText(time), time.toString(Qt::ISODate));
    }
}

// The columns are the input, the exact JSON text, and the value after parsing. Input and parsed
// value differ just for the lone surrogates.
void TestApiJson::escapesStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("plain") << "abc" << R"("abc")" << "abc";
    QTest::newRow("empty") << "" << R"("")" << "";
    QTest::newRow("quote and backslash") << R"(a"b\c)" << R"("a\"b\\c")" << R"(a"b\c)";
    QTest::newRow("named controls") << "\b\f\n\r\t" << R"("\b\f\n\r\t")" << "\b\f\n\r\t";
    // Built from QChar values because a string literal holding a NUL would end there when
    // converted to QString.
    QTest::newRow("other controls") << QString(QChar(0)) + QChar(1) + QChar(0x1f)
                                    << R"("\u0000\u0001\u001f")"
                                    << QString(QChar(0)) + QChar(1) + QChar(0x1f);
    // Unlike the accents and the euro sign below, this character is expected as an escape.
    QTest::newRow("byte-order mark escaped") << QString(QChar(0xFEFF)) << R"("\ufeff")"
                                             << QString(QChar(0xFEFF));
    // JSON allows both characters unescaped, so they pass through as they are.
    QTest::newRow("slash and DEL kept") << QString::fromUtf8("a/b\x7f") << QString::fromUtf8("\"a/b\x7f\"")
                                        << QString::fromUtf8("a/b\x7f");
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Région €")
                                    << QString::fromUtf8("\"Région €\"")
                                    << QString::fromUtf8("Région €");
    const QString pair = QString::fromUtf8("\xF0\x9F\x93\xBB");
    QTest::newRow("surrogate pair kept") << pair << "\"" + pair + "\"" << pair;
    // The first half is followed by a letter and the second has no high half before it. Neither
    // has a UTF-8 form, so each becomes U+FFFD and the letters around them survive.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDCFB);
    const QString replaced = QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b") + QChar(0xFFFD);
    QTest::newRow("lone surrogates replaced") << lone << "\"" + replaced + "\"" << replaced;
    // The writer looks for a low half after a high one; here the text ends first, and it must not
    // read past the end.
    const QString highAtEnd = QStringLiteral("x") + QChar(0xD83D);
    QTest::newRow("high surrogate at the end")
        << highAtEnd << QStringLiteral("\"x") + QChar(0xFFFD) + "\"" << QStringLiteral("x") + QChar(0xFFFD);
}

void TestApiJson::escapesStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(QString, readBack);
    QByteArray bytes;
    ApiJson::appendString(bytes, text);
    const QString out = QString::fromUtf8(bytes);
    QCOMPARE(out, written);
    // The same bytes Qt's own encoder gives, where the text has a UTF-8 form.
    QCOMPARE(bytes, written.toUtf8());
    // Through the wire's UTF-8 and back.
    const QJsonObject parsed = parse(QStringLiteral("{\"v\":%1}").arg(out));
    // Compared with readBack, not text, since a replaced surrogate cannot be recovered.
    QCOMPARE(parsed.value(QLatin1String("v")).toString(), readBack);
}

// Numbers use the shortest digits that read back as the same double, with no ".0" on whole values
// and at least two exponent digits, as in 1e-07.
void TestApiJson::writesNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("whole") << 7000.0 << "7000";
    QTest::newRow("fraction") << 14074.5 << "14074.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -33.8688 << "-33.8688";
    QTest::newRow("tiny") << 1e-7 << "1e-07";
    // The sum is not the double nearest to 0.3, so all 17 digits are needed; "0.3" would read back
    // as a different value.
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("large") << 1e21 << "1e+21";
    // JSON has no form for infinity or NaN, so both become null and the document stays parseable.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "null";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "null";
}

void TestApiJson::writesNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, written);
    QByteArray bytes;
    ApiJson::appendNumber(bytes, value);
    const QString out = QString::fromLatin1(bytes);
    QCOMPARE(out, written);
    const QJsonValue parsed = parse(QStringLiteral("{\"v\":%1}").arg(out)).value(QLatin1String("v"));
    // QCOMPARE accepts doubles that differ by a tiny relative amount, so the exact digits are held
    // by the text comparison above, not by this one.
    if (std::isfinite(value))
        QCOMPARE(parsed.toDouble(), value);
    else
        QVERIFY(parsed.isNull());
}

// Builds 3000 spots from a fixed seed and compares the parsed list with referenceSpot, to reach
// mixes of fields the hand-written rows do not.
void TestApiJson::randomSpotsParseToReferenceObjects()
{
    QRandomGenerator random(20260420);
    QList<StationSpot> spots;
    for (int i = 0; i < 3000; ++i) {
        StationSpot spot;
        // Gives -1 to 8, so unknown sources on both sides of the valid 0 to 6 turn up.
        spot.source = random.bounded(-1, 9);
        spot.callsign = randomText(random);
        spot.reference = random.bounded(4) ? randomText(random) : QString();
        spot.referenceName = randomText(random);
        // About half are fractions and half whole kHz, so both number forms are written.
        spot.freqKhz = random.bounded(2) ? random.bounded(450000.0) : double(random.bounded(450000));
        spot.mode = randomText(random);
        // About one spot in five keeps its invalid default time and must write an empty spot_time.
        if (random.bounded(5))
            spot.spotTime = QDateTime::fromMSecsSinceEpoch(
                1776000000000LL + random.bounded(100000000) * 37LL, Qt::UTC);
        spot.spotter = randomText(random);
        spot.comments = randomText(random);
        spot.grid = randomText(random);
        // The coordinates are filled in either way, so a writer that ignored the flag would add
        // members the reference lacks.
        spot.hasPosition = random.bounded(2);
        spot.lat = random.bounded(180.0) - 90.0;
        spot.lon = random.bounded(360.0) - 180.0;
        // Gives -1 to 4, one step outside the valid statuses at each end.
        spot.status = random.bounded(-1, 5);
        // The group and the location are not in the reference object, so the comparison fails if
        // either reaches the wire.
        spot.groupId = random.bounded(10);
        spot.location = randomText(random);
        spots.append(spot);
    }

    const QJsonObject list = parse(QString::fromUtf8(ApiJson::spotListJson(spots)));
    // Exactly two members, so an extra one in the list object is caught as well.
    QCOMPARE(list.size(), 2);
    // A missing or non-numeric count reads as -1, which no list size can equal.
    QCOMPARE(list.value(QLatin1String("count")).toInt(-1), int(spots.size()));
    const QJsonArray array = list.value(QLatin1String("spots")).toArray();
    // Checked before the loop, which pairs the entries by position and so also verifies that the
    // order is kept.
    QCOMPARE(array.size(), spots.size());
    for (int i = 0; i < spots.size(); ++i) {
        QCOMPARE(canonical(array.at(i).toObject()), canonical(referenceSpot(spots.at(i))));
    }
}

void TestApiJson::writesListsAndEnvelopes()
{
    // Raw strings stay out of the test macros, which moc expands.
    const QString emptyList = QStringLiteral(R"({"spots":[],"count":0})");
    // The id holds a quote to show that it is escaped, while the data argument is JSON already and
    // goes in as it stands.
    const QString reply = QStringLiteral(R"({"type":"reply","id":"a\"1","ok":true,"data":{}})");
    // An empty id is still written as a member, so the error reply keeps the same leading members
    // as a successful one.
    const QString error = QStringLiteral(R"({"type":"reply","id":"","ok":false,"error":"missing key"})");
    const QString event = QStringLiteral(R"({"type":"event","event":"radio.disconnected","data":{}})");
    const QString object = QStringLiteral(R"({"a":true,"b":1})");

    QCOMPARE(QString::fromUtf8(ApiJson::spotListJson({})), emptyList);
    QCOMPARE(QString::fromUtf8(ApiJson::replyJson(QStringLiteral("a\"1"), "{}")), reply);
    QCOMPARE(QString::fromUtf8(ApiJson::errorReplyJson(QString(), QStringLiteral("missing key"))), error);
    QCOMPARE(QString::fromUtf8(ApiJson::eventJson(QStringLiteral("radio.disconnected"), "{}")), event);
    // Inserted as b then a, but written as a then b, since QJsonObject sorts its keys.
    QCOMPARE(QString::fromUtf8(ApiJson::objectJson(
                 QJsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("a"), true}})),
             object);
    QCOMPARE(ApiJson::sourceText(SpotSource::WWBOTA), QStringLiteral("WWBOTA"));
    // 4 is one past the last status, so this checks the upper bound of the name lookup.
    QCOMPARE(ApiJson::statusText(4), QString());
}

// Runs with QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestApiJson)
#include "tst_apijson.moc"
