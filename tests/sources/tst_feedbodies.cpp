// Unusable and damaged bodies for every feed: none may crash, and each is either
// reported with the feed's own message or absorbed silently.
#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTest>

namespace {

// The values index the name tables below and bound the row loops, which run from Pota to Gma. A
// new feed therefore needs an entry at the same position in each table and a case in each switch,
// and Gma must stay last or the loops stop short.
enum Feed { Pota, Sota, Wwff, Wwbota, Gma };

// The name labels the data rows and also starts the expected error messages, so it has to match
// the prefix that the feed's parser writes.
const char *feedName(int feed)
{
    static const char *const names[] = {"POTA", "SOTA", "WWFF", "WWBOTA", "GMA"};
    return names[feed];
}

// The members naming the callsign and every other field, per feed.
const char *callMember(int feed)
{
    static const char *const names[] = {"activator", "activatorCallsign", "activator", "call",
                                        "ACTIVATOR"};
    return names[feed];
}

// Leaves out the member from callMember(), because wrongTypedMembers() writes that one itself with
// a good value. For WWBOTA "references" is left out too, since a spot survives only with a usable
// reference in it. SOTA's "callsign" belongs here because its activator is read from
// "activatorCallsign".
QStringList otherMembers(int feed)
{
    switch (feed) {
    case Pota:
        return {"reference", "name", "mode", "spotter", "comments", "locationDesc", "grid6",
                "frequency", "spotTime"};
    case Sota:
        return {"summitCode", "associationCode", "summitDetails", "summitName", "mode", "callsign",
                "comments", "highlat", "highlon", "latitude", "longitude", "frequency", "timeStamp"};
    case Wwff:
        return {"reference", "reference_name", "mode", "spotter", "remarks", "frequency_khz",
                "spot_time"};
    case Wwbota:
        return {"freq", "mode", "spotter", "type", "comment", "time"};
    // Gma takes the default branch, here and in parse(), so any value outside the enum would be
    // treated as GMA as well.
    default:
        return {"REF", "NAME", "MODE", "SPOTTER", "TEXT", "QRG", "DATE", "TIME"};
    }
}

// Data rows can carry only a runtime feed number, while parseWith needs the fetcher as a template
// argument. This switch joins the two.
ParseResult parse(int feed, const QByteArray &body)
{
    switch (feed) {
    case Pota: return parseWith<PotaSpotFetcher>(body);
    case Sota: return parseWith<SotaSpotFetcher>(body);
    case Wwff: return parseWith<WwffSpotFetcher>(body);
    case Wwbota: return parseWith<WwbotaSpotFetcher>(body);
    default: return parseWith<GmaSpotFetcher>(body);
    }
}

// Wraps spot objects the way the feed's root holds them.
QByteArray wrap(int feed, const QByteArray &elements)
{
    // GMA holds its records in an array under "RCD", and the other feeds have a bare array as
    // root. For example, "{}" becomes {"RCD": [{}]} for GMA and [{}] for POTA.
    return feed == Gma ? R"({"RCD": [)" + elements + "]}" : "[" + elements + "]";
}

// Asks Qt for its own wording, so the expected messages follow the Qt in use instead of repeating
// its texts here.
QString qtParseError(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.errorString();
}

} // namespace

// Qt Test calls each private slot and runs it once per row of the slot with the same name plus
// "_data". Renaming one of a pair without the other breaks that link.
class TestFeedBodies : public QObject
{
    Q_OBJECT

private slots:
    void unusableBodies_data();
    void unusableBodies();
    void gmaShapes_data();
    void gmaShapes();
    void skippedElements_data();
    void skippedElements();
    void wrongTypedMembers_data();
    void wrongTypedMembers();
    void missingMembers_data();
    void missingMembers();
    void overlongCodesAreCut_data();
    void overlongCodesAreCut();
    void botaParsesNothing();
};

void TestFeedBodies::unusableBodies_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    for (int feed = Pota; feed <= Gma; ++feed) {
        const QString name = QLatin1String(feedName(feed));
        // The %1 stays open here and is filled for each body with the text from qtParseError().
        // This local string hides the parse() function inside the loop.
        const QString parse = name + QStringLiteral(" JSON parse error: %1");
        // Besides markup, an empty body, a cut-off array and trailing text, the list holds bare
        // scalars. QJsonDocument takes only an object or array as root, so those must end in the
        // parse error and not in the message about the wrong root.
        for (const QByteArray &body : {QByteArray("<html>busy</html>"), QByteArray(),
                                      QByteArray(R"([{"activator": "K1ABC")"),
                                      QByteArray("[] trailing"), QByteArray("42"),
                                      QByteArray(R"("text")"), QByteArray("null")}) {
            QTest::addRow("%s %s", feedName(feed), body.constData())
                << feed << body << parse.arg(qtParseError(body));
        }
        // Well-formed JSON with the wrong root gets a different message. Each feed is handed the
        // kind of root that the other kind of feed expects: an array for GMA, an object for the
        // rest.
        if (feed == Gma) {
            QTest::addRow("GMA array root") << feed << QByteArray(R"([{"RCD": []}])")
                                            << QStringLiteral("GMA response is not a JSON object");
        } else {
            QTest::addRow("%s object root", feedName(feed))
                << feed << QByteArray(R"({"spots": []})")
                << name + QStringLiteral(" response is not a JSON array");
            QTest::addRow("%s empty object", feedName(feed))
                << feed << QByteArray("{}") << name + QStringLiteral(" response is not a JSON array");
        }
    }
}

void TestFeedBodies::unusableBodies()
{
    QFETCH(int, feed);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    const ParseResult result = parse(feed, body);
    // Comparing the whole list also proves that exactly one error is reported, not one from
    // parsing and a second from the root check.
    QCOMPARE(result.errors, QStringList{error});
    QVERIFY(result.spots.isEmpty());
}

// Once the GMA root is an object, an "RCD" that is absent or not an array counts as no spots and
// not as an error. Only the root itself is reported, as unusableBodies_data() shows.
void TestFeedBodies::gmaShapes_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("no RCD") << QByteArray("{}");
    // The object holds a valid callsign, so the row would fail if a lone record were accepted in
    // place of the array.
    QTest::newRow("RCD object") << QByteArray(R"({"RCD": {"ACTIVATOR": "DL1ABC"}})");
    QTest::newRow("RCD text") << QByteArray(R"({"RCD": "none"})");
    QTest::newRow("RCD null") << QByteArray(R"({"RCD": null})");
    QTest::newRow("RCD empty") << QByteArray(R"({"RCD": []})");
}

void TestFeedBodies::gmaShapes()
{
    QFETCH(QByteArray, body);
    const ParseResult result = parse(Gma, body);
    QVERIFY(result.errors.isEmpty());
    QVERIFY(result.spots.isEmpty());
}

void TestFeedBodies::skippedElements_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QByteArray>("body");

    for (int feed = Pota; feed <= Gma; ++feed) {
        QTest::addRow("%s empty", feedName(feed)) << feed << wrap(feed, "");
        // The nested [{"x": 1}] has an object inside an array, which must not be searched for
        // spots.
        QTest::addRow("%s scalars and arrays", feedName(feed))
            << feed << wrap(feed, R"(1, "K1ABC", null, true, [], [{"x": 1}])");
        QTest::addRow("%s empty object", feedName(feed)) << feed << wrap(feed, "{}");
        // The references are there for WWBOTA, which would otherwise skip the element for lacking
        // them and prove nothing about the callsign. In the raw string \t stays a backslash and a
        // t, which JSON then decodes to a tab, so the callsign is whitespace only.
        QTest::addRow("%s blank callsign", feedName(feed))
            << feed
            << wrap(feed, QByteArray(R"({"references": [{"reference": "B/G-1"}], ")")
                              + callMember(feed) + R"(": " \t "})");
        // A JSON number must not be turned into the callsign text "1234".
        QTest::addRow("%s callsign as number", feedName(feed))
            << feed
            << wrap(feed, QByteArray(R"({"references": [{"reference": "B/G-1"}], ")")
                              + callMember(feed) + R"(": 1234})");
    }
    QTest::newRow("WWBOTA references not an array")
        << int(Wwbota) << wrap(Wwbota, R"({"call": "G0ABC", "references": "B/G-1"})");
    QTest::newRow("WWBOTA references missing") << int(Wwbota) << wrap(Wwbota, R"({"call": "G0ABC"})");
    // Every entry fails in its own way: not an object, no "reference", a number as reference, or
    // only blanks. With no usable bunker left, the good callsign alone yields no spot.
    QTest::newRow("WWBOTA bunkers without reference")
        << int(Wwbota)
        << wrap(Wwbota, R"({"call": "G0ABC", "references": [1, "B/G-1", {}, {"reference": 7},
                             {"reference": "  "}, null]})");
}

void TestFeedBodies::skippedElements()
{
    QFETCH(int, feed);
    QFETCH(QByteArray, body);
    const ParseResult result = parse(feed, body);
    QVERIFY(result.errors.isEmpty());
    QVERIFY(result.spots.isEmpty());
}

void TestFeedBodies::wrongTypedMembers_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QByteArray>("wrongValue");

    for (int feed = Pota; feed <= Gma; ++feed) {
        // Strings and plain numbers are not among these values because they are proper types for
        // some members, such as a frequency. With true, a conversion to 1 would show up as a
        // frequency other than 0.
        for (const QByteArray &value : {QByteArray("[\"x\"]"), QByteArray(R"({"x": "y"})"),
                                       QByteArray("true"), QByteArray("null")})
            QTest::addRow("%s %s", feedName(feed), value.constData()) << feed << value;
    }
}

// Every member but the callsign holds the wrong kind of value: one spot with the
// defaults remains.
void TestFeedBodies::wrongTypedMembers()
{
    QFETCH(int, feed);
    QFETCH(QByteArray, wrongValue);

    QByteArray object = QByteArray("{\"") + callMember(feed) + "\": \"K1ABC\"";
    // The reference has to stay good or the spot would vanish, so the wrong value goes into the
    // bunker's name instead.
    if (feed == Wwbota)
        object += R"(, "references": [{"reference": "B/G-1", "name": )" + wrongValue + "}]";
    for (const QString &member : otherMembers(feed))
        object += ", \"" + member.toLatin1() + "\": " + wrongValue;
    object += '}';

    const ParseResult result = parse(feed, wrap(feed, object));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 1);
    const StationSpot &spot = result.spots.at(0);
    QCOMPARE(spot.callsign, QStringLiteral("K1ABC"));
    QCOMPARE(spot.reference, feed == Wwbota ? QStringLiteral("B/G-1") : QString());
    QCOMPARE(spot.referenceName, QString());
    QCOMPARE(spot.mode, QString());
    QCOMPARE(spot.spotter, QString());
    QCOMPARE(spot.comments, QString());
    QCOMPARE(spot.grid, QString());
    QCOMPARE(spot.location, QString());
    QCOMPARE(spot.freqKhz, 0.0);
    QVERIFY(!spot.spotTime.isValid());
    QVERIFY(!spot.hasPosition);
    QCOMPARE(spot.status, int(SpotStatus::Unknown));
    QCOMPARE(spot.groupId, 0);
}

void TestFeedBodies::missingMembers_data()
{
    QTest::addColumn<int>("feed");
    for (int feed = Pota; feed <= Gma; ++feed)
        QTest::addRow("%s", feedName(feed)) << feed;
}

void TestFeedBodies::missingMembers()
{
    QFETCH(int, feed);
    QByteArray object = QByteArray("{\"") + callMember(feed) + "\": \"K1ABC\"";
    if (feed == Wwbota)
        object += R"(, "references": [{"reference": "B/G-1"}])";
    object += '}';

    const ParseResult result = parse(feed, wrap(feed, object));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 1);
    // Starts from a default spot and sets only what the body supplies. Comparing key() on both
    // sides then checks the identity of the spot without fixing the key's format in the test.
    StationSpot expected;
    expected.callsign = QStringLiteral("K1ABC");
    // Listed in the order of the Feed enum, because feed is the index.
    const int sources[] = {SpotSource::POTA, SpotSource::SOTA, SpotSource::WWFF,
                           SpotSource::WWBOTA, SpotSource::GMA};
    expected.source = sources[feed];
    if (feed == Wwbota)
        expected.reference = QStringLiteral("B/G-1");
    const StationSpot &spot = result.spots.at(0);
    QCOMPARE(spot.source, expected.source);
    QCOMPARE(spot.key(), expected.key());
    QCOMPARE(spot.referenceName, QString());
    QCOMPARE(spot.freqKhz, 0.0);
    QVERIFY(!spot.spotTime.isValid());
    QVERIFY(!spot.hasPosition);
}

void TestFeedBodies::overlongCodesAreCut_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("wantCallsign");

    // İ lower-cases to two characters and ß upper-cases to two: a case conversion of
    // the whole text would take seconds, and the cut is what keeps it short.
    const QString dottedI(64 * 1024, QChar(0x0130));
    // İ is already upper case, so the expected callsign is simply the first kMaxCodeChars
    // characters of the input.
    for (int feed = Pota; feed <= Gma; ++feed)
        QTest::addRow("%s", feedName(feed)) << feed << dottedI << dottedI.left(SpotFetcher::kMaxCodeChars);
    // One character before the pairs puts a high surrogate last in the cut.
    const QString pairs = QStringLiteral("K") + QString::fromUtf8("\xF0\x9D\x90\x8A").repeated(1000);
    // After the K at index 0, high surrogates sit at odd indexes. With a limit of 8, the last kept
    // index would be 7, a high surrogate without its partner, so 7 characters are expected. This
    // holds only while kMaxCodeChars is even and below the text's 2001 units.
    QTest::newRow("POTA, no half surrogate pair")
        << int(Pota) << pairs << pairs.left(SpotFetcher::kMaxCodeChars - 1);
}

// A mode of 64 Ki ß, and the callsign and reference of the row's data, come out cut.
void TestFeedBodies::overlongCodesAreCut()
{
    QFETCH(int, feed);
    QFETCH(QString, callsign);
    QFETCH(QString, wantCallsign);

    const QString sharpS(64 * 1024, QChar(0x00DF));
    static const char *const modeMember[] = {"mode", "mode", "mode", "mode", "MODE"};
    // WWBOTA's entry is empty and never used as a key, since its reference goes into the
    // "references" array below.
    static const char *const referenceMember[] = {"reference", "summitCode", "reference", "", "REF"};
    QJsonObject object{{QLatin1String(callMember(feed)), callsign},
                       {QLatin1String(modeMember[feed]), sharpS}};
    if (feed == Wwbota)
        object.insert(QStringLiteral("references"), QJsonArray{QJsonObject{{"reference", callsign}}});
    else
        object.insert(QLatin1String(referenceMember[feed]), callsign);
    if (feed == Gma)
        object.insert(QStringLiteral("SPOTTER"), callsign);
    // Letting Qt write the JSON takes care of quoting and encoding the non-ASCII texts.
    const QByteArray element = QJsonDocument(object).toJson(QJsonDocument::Compact);

    const ParseResult result = parse(feed, wrap(feed, element));
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(result.spots.size(), 1);
    const StationSpot &spot = result.spots.at(0);
    // Lengths rather than texts: a failure should not print 64 Ki characters.
    QCOMPARE(spot.mode.size(), 2 * SpotFetcher::kMaxCodeChars);
    QVERIFY(spot.mode == QString(SpotFetcher::kMaxCodeChars, QChar(0x00DF)).toUpper());
    QCOMPARE(spot.callsign.size(), wantCallsign.size());
    QVERIFY(spot.callsign == wantCallsign);
    QCOMPARE(spot.reference.size(), wantCallsign.size());
    QVERIFY(spot.reference == wantCallsign);
    // Only the GMA row puts the long text into the spotter as well, so only there can its cut be
    // checked.
    if (feed == Gma) {
        QCOMPARE(spot.spotter.size(), wantCallsign.size());
        QVERIFY(spot.spotter == wantCallsign);
    }
}

// BOTA is kept out of the Feed enum because its parser gives neither spots nor errors, even for a
// body that is not JSON, so the shared expectations would not fit it.
void TestFeedBodies::botaParsesNothing()
{
    for (const QByteArray &body : {QByteArray("not json"), QByteArray(R"([{"call": "G0ABC"}])"),
                                  QByteArray()}) {
        const ParseResult result = parseWith<BotaSpotFetcher>(body);
        QVERIFY(result.errors.isEmpty());
        QVERIFY(result.spots.isEmpty());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFeedBodies)
#include "tst_feedbodies.moc"
