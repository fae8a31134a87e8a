/*
 * Checks how a callsign leads to the name of a DXCC entity, from the prefix table through the
 * choice of one slash-separated part to the longest matching prefix. The expected names agree with
 * the bases expected in the other table: "EA8/DL1ABC" has the base "EA8" and belongs to the Canary
 * Islands. A change to the slash rules is therefore likely to affect rows in both tables. The
 * tests share no state and can run in any order.
 */
#include <QTest>

#include "sources/DxccTable.h"

#include <QRegularExpression>
#include <QSet>

class TestDxcc : public QObject {
    Q_OBJECT
private slots:
    void tableShape();
    void entityName_data();
    void entityName();
    void baseCallsign_data();
    void baseCallsign();
};

// The counts pin the table as a whole, so a lost, added or misspelt prefix shows up even where no
// callsign row covers it. Adding a prefix means changing the total and the count for its length,
// and perhaps the number of names.
void TestDxcc::tableShape()
{
    const QHash<QString, QString> table = buildDxccPrefixTable();
    QCOMPARE(table.size(), 552);

    QSet<QString> names;
    QMap<qsizetype, int> byLength;
    // Keys are upper case and at most four characters long, so a lookup has to upper-case its
    // input and need not try longer prefixes.
    const QRegularExpression keyShape(QStringLiteral("^[A-Z0-9]{1,4}$"));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QVERIFY2(keyShape.match(it.key()).hasMatch(), qPrintable(it.key()));
        QVERIFY(!it.value().isEmpty());
        names.insert(it.value());
        ++byLength[it.key().size()];
    }
    // Fewer names than keys, because several prefixes can share an entity, as K, N and W do.
    QCOMPARE(names.size(), 311);
    QCOMPARE(byLength.value(1), 9);
    QCOMPARE(byLength.value(2), 445);
    QCOMPARE(byLength.value(3), 81);
    // With this line the lengths add up to the total: 9 + 445 + 81 + 17 = 552.
    QCOMPARE(byLength.value(4), 17);
}

void TestDxcc::entityName_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("entity");

    // Longest prefix wins: four-character keys carve islands out of shorter ones.
    QTest::newRow("KH7K beats KH7") << "KH7KA" << "Kure Atoll";
    QTest::newRow("KH7 alone") << "KH7XY" << "Hawaii";
    QTest::newRow("KH5K") << "KH5K" << "Kingman Reef";
    QTest::newRow("KH5 other") << "KH5AB" << "Palmyra Atoll";
    QTest::newRow("VK9N") << "VK9NS" << "Norfolk Island";
    // Neither "VK9Z" nor "VK9" gives a match, so the search shortens the prefix down to "VK".
    QTest::newRow("VK9 unknown letter falls to VK") << "VK9ZZ" << "Australia";
    QTest::newRow("VK0H") << "VK0HI" << "Heard Island";
    QTest::newRow("VK0 other") << "VK0AB" << "Australian Antarctic Territory";
    QTest::newRow("CE0Y") << "CE0YHO" << "Easter Island";
    QTest::newRow("CE") << "CE3ABC" << "Chile";
    QTest::newRow("three-letter key") << "3DA0ET" << "Eswatini";
    QTest::newRow("ZKL before ZK") << "ZKL1A" << "Tokelau";
    QTest::newRow("4U1") << "4U1UN" << "United Nations HQ";
    QTest::newRow("digit-first two") << "9M2AB" << "West Malaysia";
    QTest::newRow("9M other") << "9M4XYZ" << "Malaysia";
    QTest::newRow("Sardinia IS0") << "IS0ABC" << "Sardinia";
    QTest::newRow("IS alone") << "IS1ABC" << "Sardinia";
    QTest::newRow("Israel") << "4X6TT" << "Israel";

    // One-letter keys.
    QTest::newRow("K") << "K1ABC" << "United States";
    QTest::newRow("N") << "N0AX" << "United States";
    QTest::newRow("W") << "W1AW" << "United States";
    QTest::newRow("KL is Alaska") << "KL7ABC" << "Alaska";
    QTest::newRow("G") << "G4ABC" << "England";
    QTest::newRow("M") << "M0XYZ" << "England";
    QTest::newRow("GM") << "GM3ABC" << "Scotland";
    QTest::newRow("B") << "B1A" << "China";
    QTest::newRow("F") << "F5ABC" << "France";
    QTest::newRow("I") << "I2ABC" << "Italy";
    QTest::newRow("R") << "R1ABC" << "Russia";

    // Case and slash forms.
    QTest::newRow("lower case") << "ea8abc" << "Canary Islands";
    // The shorter part names the place of operation, so "EA8" wins over "DL1ABC" on either side of
    // the slash.
    QTest::newRow("foreign operation") << "EA8/DL1ABC" << "Canary Islands";
    QTest::newRow("foreign operation suffixed") << "DL1ABC/EA8" << "Canary Islands";
    QTest::newRow("lower foreign operation") << "ea8/dl1abc" << "Canary Islands";
    QTest::newRow("/P") << "DL1ABC/P" << "Germany";
    // Designators must go before lengths are compared. "M" is shorter than the call and is itself
    // a prefix, so keeping it would give England; "/B" would likewise give China.
    QTest::newRow("/M") << "DL1ABC/M" << "Germany";
    QTest::newRow("/MM") << "DL1ABC/MM" << "Germany";
    QTest::newRow("/AM") << "DL1ABC/AM" << "Germany";
    QTest::newRow("/QRP") << "DL1ABC/QRP" << "Germany";
    QTest::newRow("/LH") << "DL1ABC/LH" << "Germany";
    QTest::newRow("/B") << "DL1ABC/B" << "Germany";
    QTest::newRow("/QRZ") << "DL1ABC/QRZ" << "Germany";
    QTest::newRow("/a lower") << "dl1abc/a" << "Germany";
    QTest::newRow("prefix, call and designator") << "F/G4ABC/P" << "France";
    QTest::newRow("equal length keeps first") << "G4ABC/F5XYZ" << "England";

    // Nothing known.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only a slash") << "/" << "";
    // A digit is not a designator, so "2" is the shortest part and becomes the base, which matches
    // no prefix.
    QTest::newRow("digit suffix") << "DL1ABC/2" << "";
    QTest::newRow("only designators") << "P/M" << "";
    // The empty part between the slashes is the shortest, so nothing is left to look up.
    QTest::newRow("doubled slash") << "G4ABC//P" << "";
    QTest::newRow("leading slash") << "/G4ABC" << "";
    QTest::newRow("VP2 without E, M or V") << "VP2ABC" << "";
    QTest::newRow("VP2E is Anguilla") << "VP2EA" << "Anguilla";
    QTest::newRow("unknown first letter") << "QX1ABC" << "";
    QTest::newRow("not a callsign") << "***" << "";
}

void TestDxcc::entityName()
{
    QFETCH(QString, callsign);
    QFETCH(QString, entity);
    QCOMPARE(dxccEntityName(callsign), entity);
}

void TestDxcc::baseCallsign_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("base");

    QTest::newRow("plain, upper-cased") << "g4abc" << "G4ABC";
    QTest::newRow("not trimmed") << " G4ABC" << " G4ABC";
    QTest::newRow("shorter prefix first") << "EA8/DL1ABC" << "EA8";
    QTest::newRow("shorter prefix second") << "DL1ABC/EA8" << "EA8";
    QTest::newRow("same length keeps first") << "G4ABC/F5XYZ" << "G4ABC";
    QTest::newRow("designator dropped") << "DL1ABC/P" << "DL1ABC";
    QTest::newRow("digit suffix") << "DL1ABC/2" << "2";
    // When only designators are present the first one is kept, so the base is "P" and not an empty
    // string.
    QTest::newRow("only designators") << "P/M" << "P";
    QTest::newRow("empty part is shortest") << "G4ABC//P" << "";
    QTest::newRow("trailing slash") << "G4ABC/" << "";
    QTest::newRow("three parts takes first two") << "VP2E/G4ABC/W1AW" << "VP2E";
}

void TestDxcc::baseCallsign()
{
    QFETCH(QString, callsign);
    QFETCH(QString, base);
    // The leading colons are needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(::baseCallsign(callsign), base);
}

QTEST_GUILESS_MAIN(TestDxcc)
#include "tst_dxcc.moc"
