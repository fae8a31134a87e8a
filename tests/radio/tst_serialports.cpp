// Serial port discovery on a made-up /dev and /sys: which nodes count, and their order.
#include "radio/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSerialPorts : public QObject
{
    Q_OBJECT

private slots:
    void findsPortsOnAFakeTree()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dev = root.filePath(QStringLiteral("dev"));
        const QString sys = root.filePath(QStringLiteral("sys"));
        QVERIFY(QDir().mkpath(dev));
        QVERIFY(QDir().mkpath(sys + QStringLiteral("/class/tty")));

        // FIFOs stand in for device nodes: both are "system" entries, which a user can make.
        const auto node = [&dev](const char *name) {
            return ::mkfifo(QFile::encodeName(dev + QLatin1Char('/') + QLatin1String(name)).constData(),
                            0600) == 0;
        };
        for (const char *name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS2", "ttyS10", "ttyS0",
                                 "ttyS1", "tty0", "ttyAMA0", "console"})
            QVERIFY(node(name));
        // Only ttyS2, ttyS10 and ttyS0 have hardware behind them; ttyS1 has a class entry only.
        for (const char *name : {"ttyS2", "ttyS10", "ttyS0"})
            QVERIFY(QDir().mkpath(sys + QStringLiteral("/class/tty/") + QLatin1String(name)
                                  + QStringLiteral("/device")));
        QVERIFY(QDir().mkpath(sys + QStringLiteral("/class/tty/ttyS1")));
        // A plain file and a folder of a matching name are not ports.
        QFile plain(dev + QStringLiteral("/ttyUSB9"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir().mkpath(dev + QStringLiteral("/ttyACM7")));

        const QStringList expected{
            dev + QStringLiteral("/ttyACM0"), dev + QStringLiteral("/ttyS0"),
            dev + QStringLiteral("/ttyS10"),  dev + QStringLiteral("/ttyS2"),
            dev + QStringLiteral("/ttyUSB0"), dev + QStringLiteral("/ttyUSB1"),
        };
        QCOMPARE(discoverSerialPorts(dev, sys), expected);
    }

    void emptyOrMissingTree()
    {
        QTemporaryDir root;
        QVERIFY(discoverSerialPorts(root.path(), root.path()).isEmpty());
        QVERIFY(discoverSerialPorts(root.filePath(QStringLiteral("none")),
                                    root.filePath(QStringLiteral("none")))
                    .isEmpty());
    }

    void realRootsGivePathsUnderDev()
    {
        for (const QString &port : discoverSerialPorts())
            QVERIFY2(port.startsWith(QLatin1String("/dev/tty")), qPrintable(port));
    }
};

QTEST_GUILESS_MAIN(TestSerialPorts)
#include "tst_serialports.moc"
