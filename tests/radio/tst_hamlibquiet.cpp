#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include "radio/HamlibController.h"
#include "support/HamlibHarness.h"
#include "support/RigctldProcess.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

// hamlib prints to the console unless its debug level is lowered before its backends load,
// which happens once per process, in the first controller's constructor. This test therefore
// runs alone in its executable, and nothing else constructs a controller before it.
class TestHamlibQuiet : public QObject
{
    Q_OBJECT
private slots:
    void wholeSessionPrintsNothing();
};

namespace {

// Sends the process's stdout and stderr into a file until destroyed.
class ConsoleCapture
{
public:
    explicit ConsoleCapture(int fileFd)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = ::dup(STDOUT_FILENO);
        m_err = ::dup(STDERR_FILENO);
        ::dup2(fileFd, STDOUT_FILENO);
        ::dup2(fileFd, STDERR_FILENO);
    }
    ~ConsoleCapture()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, STDOUT_FILENO);
        ::dup2(m_err, STDERR_FILENO);
        ::close(m_out);
        ::close(m_err);
    }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

private:
    int m_out = -1;
    int m_err = -1;
};

} // namespace

void TestHamlibQuiet::wholeSessionPrintsNothing()
{
    auto rigctld = std::make_unique<RigctldProcess>();
    QString why;
    QVERIFY2(rigctld->start(&why), qPrintable(why));
    QTemporaryFile console;
    QVERIFY(console.open());

    // No QVERIFY inside the capture: its report would land in the file.
    QStringList outcomes;
    int rigCount = 0;
    {
        ConsoleCapture capture(console.handle());
        RadioThread radio;
        rigCount = HamlibController::availableRigs().size();

        RigConfig dummy;
        outcomes << QString::number(radio.connectRig(dummy));
        outcomes << QString::number(radio.tune(7032.0, QStringLiteral("CW")));
        radio.call("requestPoll");
        radio.call("setVolume", 40);
        radio.call("setMute", true);
        radio.call("setFilter", 0);
        radio.call("setBreakIn", 2);
        radio.call("setKeySpeed", 24);
        radio.call("startTune");
        outcomes << QString::number(radio.callBool("setFrequency", -1.0));
        radio.call("disconnectRig");

        RigConfig unknown;
        unknown.rigModel = 987654;
        outcomes << QString::number(radio.connectRig(unknown));

        RigConfig net;
        net.rigModel = 2;
        net.port = rigctld->address();
        outcomes << QString::number(radio.connectRig(net));
        radio.call("requestPoll");
        rigctld->kill();
        for (int i = 0; i < 5; ++i)
            radio.call("requestPoll");
        outcomes << QString::number(radio.controller->isConnected());
        outcomes << QString::number(radio.connectRig(net));   // nothing listens now
        outcomes << radio.log->errors;
    }

    // The capture shared the file's offset; read it from the start through a handle of its own.
    QFile written(console.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray());
    QVERIFY(rigCount > 100);
    QCOMPARE(outcomes.mid(0, 7), (QStringList{"1", "1", "0", "0", "1", "0", "0"}));
    QCOMPARE(outcomes.size(), 7 + 4);   // invalid frequency, unknown model, lost, failed open
}

QTEST_GUILESS_MAIN(TestHamlibQuiet)
#include "tst_hamlibquiet.moc"
