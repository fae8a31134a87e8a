/*
 * Checks that a mode name is sorted into SSB, CW, AM, FM or Other. Each row gives a spelling and
 * its class; case does not matter, but the whole name must match, so padding or a longer word
 * falls to Other.
 */
#include <QTest>

#include "model/ModeClass.h"

class TestModeClass : public QObject {
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
};

void TestModeClass::classify_data()
{
    QTest::addColumn<QString>("mode");
    // The class travels as an int, which test data can hold without registering the enum.
    QTest::addColumn<int>("expected");

    QTest::newRow("SSB") << "SSB" << int(ModeClass::SSB);
    QTest::newRow("usb lower case") << "usb" << int(ModeClass::SSB);
    QTest::newRow("LSB") << "LSB" << int(ModeClass::SSB);
    QTest::newRow("CW") << "CW" << int(ModeClass::CW);
    QTest::newRow("CWR") << "CWR" << int(ModeClass::CW);
    QTest::newRow("CW-R") << "CW-R" << int(ModeClass::CW);
    QTest::newRow("cw-r lower case") << "cw-r" << int(ModeClass::CW);
    QTest::newRow("AM") << "AM" << int(ModeClass::AM);
    QTest::newRow("FM") << "FM" << int(ModeClass::FM);
    QTest::newRow("NFM") << "NFM" << int(ModeClass::FM);
    QTest::newRow("wfm") << "wfm" << int(ModeClass::FM);
    QTest::newRow("DIGI") << "DIGI" << int(ModeClass::Other);
    QTest::newRow("FT8") << "FT8" << int(ModeClass::Other);
    QTest::newRow("empty") << "" << int(ModeClass::Other);
    QTest::newRow("padded is not whole") << " CW" << int(ModeClass::Other);
    QTest::newRow("prefix is not whole") << "SSB2" << int(ModeClass::Other);
    // Begins with AM, yet a prefix is not enough.
    QTest::newRow("AMTOR") << "AMTOR" << int(ModeClass::Other);
}

void TestModeClass::classify()
{
    QFETCH(QString, mode);
    QFETCH(int, expected);
    QCOMPARE(int(ModeClass::classify(mode)), expected);
}

QTEST_GUILESS_MAIN(TestModeClass)
#include "tst_modeclass.moc"
