// Which arguments select the terminal front end: "--text" exactly, anywhere after the
// program name, and nothing else.
#include "app/CommandLine.h"

#include <QTest>

#include <vector>

// Each data row holds just the arguments after the program name; textFrontEnd() puts the name in
// front before it asks.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void textFrontEnd_data();
    void textFrontEnd();
};

void TestCommandLine::textFrontEnd_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("text");

    QTest::newRow("no arguments") << QByteArrayList{} << false;
    QTest::newRow("only --text") << QByteArrayList{"--text"} << true;
    QTest::newRow("--text after others") << QByteArrayList{"-style", "fusion", "--text"} << true;
    QTest::newRow("--text before others") << QByteArrayList{"--text", "extra"} << true;
    // This row and those below each differ from "--text" in a single way, so a match by prefix,
    // without regard to case or after trimming would fail here.
    QTest::newRow("prefix of a longer option") << QByteArrayList{"--textual"} << false;
    QTest::newRow("with a value") << QByteArrayList{"--text=1"} << false;
    QTest::newRow("upper case") << QByteArrayList{"--TEXT"} << false;
    QTest::newRow("single dash") << QByteArrayList{"-text"} << false;
    QTest::newRow("trailing blank") << QByteArrayList{"--text "} << false;
    QTest::newRow("empty argument") << QByteArrayList{""} << false;
}

void TestCommandLine::textFrontEnd()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, text);

    std::vector<const char *> argv{"varnel"};
    // The pointers stay valid because arguments outlives argv; std::as_const keeps the loop from
    // detaching the shared list.
    for (const QByteArray &argument : std::as_const(arguments))
        argv.push_back(argument.constData());
    // Unlike main()'s array, argv has no closing null pointer, so the count alone bounds the
    // search: 2 for the row "only --text".
    QCOMPARE(isTextFrontEndRequested(int(argv.size()), argv.data()), text);

    // The program name itself is never read as an option.
    const char *named[] = {"--text"};
    QVERIFY(!isTextFrontEndRequested(1, named));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
