// The window's dialog handlers end to end: each dialog opened as the menu opens it, filled
// through its widgets and accepted or cancelled, and what OK changes in the window, the radio
// controller and the bridge (a WebSocket server on loopback playing the companion program).
#include "desktop/AboutDialog.h"
#include "desktop/KsBridgeDialog.h"
#include "desktop/MainWindow.h"
#include "desktop/RadioSetupDialog.h"

#include "radio/HamlibController.h"
#include "radio/KsClient.h"
#include "support/FakeCompanion.h"
#include "support/ModalDialogs.h"
#include "support/OfflineNetwork.h"
#include "support/RigctldProcess.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform remarks on every dialog it shows; nothing else may be said.
void dropSizeHintRemarks(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    g_previousHandler(type, context, text);
}

void replaceText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void selectRigModel(RadioSetupDialog *dialog, int model)
{
    const QString prefix = QString::number(model) + QStringLiteral(" — ");
    for (int i = 0; i < dialog->rigCombo->count(); ++i) {
        if (dialog->rigCombo->itemText(i).startsWith(prefix)) {
            dialog->rigCombo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

class TestMainWindowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void radioSetupOkStoresTheForm();
    void radioSetupCancelKeepsStored();
    void radioSetupConnectThenCancel();

    void bridgeUnchangedKeepsTheLink();
    void bridgeNewPortMovesTheLink();
    void bridgeSwitchedOff();
    void bridgeBlankHostChangesNothing();

    void aboutOpensAndCloses();

private:
    bool linkBridge(FakeCompanion &companion);

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
};

void TestMainWindowDialogs::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(dropSizeHintRemarks);
    QVERIFY(sendNetworkNowhere());
}

void TestMainWindowDialogs::init()
{
    // Each test starts from a new home: what one test's OK saved must not reach the next,
    // nor the user's own settings.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", home->path().toLocal8Bit());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(waitForFirstFetchFailures(window.get()));
    window->statusBar()->clearMessage();
}

void TestMainWindowDialogs::cleanup()
{
    window.reset();
    home.reset();
}

bool TestMainWindowDialogs::linkBridge(FakeCompanion &companion)
{
    if (!companion.listen())
        return false;
    window->ksClient->setRetryIntervalMs(100);
    window->ksEnabled = true;
    window->ksPort = companion.port();
    window->ksClient->setEndpoint(window->ksHost, quint16(window->ksPort));
    window->ksClient->setEnabled(true);
    return QTest::qWaitFor([this] { return window->isKsConnected(); }, 10000);
}

// ---- Radio Setup ----

void TestMainWindowDialogs::radioSetupOkStoresTheForm()
{
    QString title;
    whenModalOpens<RadioSetupDialog>(this, [&title](RadioSetupDialog *dialog) {
        title = dialog->windowTitle();
        selectRigModel(dialog, 2);
        dialog->portCombo->setEditText(QStringLiteral("  localhost:4599 "));
        dialog->baudCombo->setCurrentIndex(dialog->baudCombo->findText(QStringLiteral("4800")));
        dialog->pttCombo->setCurrentIndex(1);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->onRadioSetup();
    QCOMPARE(title, QStringLiteral("Radio Setup — Varnel"));
    QCOMPARE(window->rigConfig.rigModel, 2);
    QCOMPARE(window->rigConfig.port, QStringLiteral("localhost:4599"));
    QCOMPARE(window->rigConfig.baudRate, 4800);
    QCOMPARE(window->rigConfig.pttType, 1);
    // Nothing connects on OK.
    QVERIFY(!window->hamlib->isConnected());

    // Opened again, the dialog starts from what was stored.
    RigConfig shown;
    whenModalOpens<RadioSetupDialog>(this, [&shown](RadioSetupDialog *dialog) {
        shown = dialog->rigConfigFromForm();
        dialog->reject();
    });
    window->onRadioSetup();
    QCOMPARE(shown.rigModel, 2);
    QCOMPARE(shown.port, QStringLiteral("localhost:4599"));
    QCOMPARE(shown.baudRate, 4800);
}

void TestMainWindowDialogs::radioSetupCancelKeepsStored()
{
    window->rigConfig.port = QStringLiteral("/dev/ttyUSB3");
    whenModalOpens<RadioSetupDialog>(this, [](RadioSetupDialog *dialog) {
        dialog->portCombo->setEditText(QStringLiteral("/dev/ttyUSB9"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    window->onRadioSetup();
    QCOMPARE(window->rigConfig.port, QStringLiteral("/dev/ttyUSB3"));
}

void TestMainWindowDialogs::radioSetupConnectThenCancel()
{
    RigctldProcess rigctld;
    QString why;
    if (!rigctld.start(&why))
        QFAIL(qPrintable(why));
    QString status;
    whenModalOpens<RadioSetupDialog>(this, [&status, &rigctld](RadioSetupDialog *dialog) {
        selectRigModel(dialog, 2);
        dialog->portCombo->setEditText(rigctld.address());
        QTest::mouseClick(dialog->connectButton, Qt::LeftButton);
        status = dialog->radioStatusDlg->text();
        dialog->reject();
    });
    window->onRadioSetup();
    QCOMPARE(status, QStringLiteral("● Connected"));
    // Connected with values that were never stored; the window heard of it as usual.
    QVERIFY(window->hamlib->isConnected());
    QCOMPARE(window->rigConfig.port, QString());
    QTRY_COMPARE(window->statusRadio->text(), QStringLiteral("Radio: Connected"));
}

// ---- Bridge ----

void TestMainWindowDialogs::bridgeUnchangedKeepsTheLink()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    whenModalOpens<KsBridgeDialog>(this, [](KsBridgeDialog *dialog) {
        QVERIFY(dialog->enabledCheck->isChecked());
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QVERIFY(window->ksEnabled);
    // The link stays: nothing goes down, even a little later.
    QTest::qWait(300);
    QCOMPARE(companion.disconnectionsSeen(), 0);
    QCOMPARE(companion.connectionsSeen(), 1);
    QVERIFY(window->isKsConnected());
}

void TestMainWindowDialogs::bridgeNewPortMovesTheLink()
{
    FakeCompanion first;
    QVERIFY(linkBridge(first));
    FakeCompanion second;
    QVERIFY(second.listen());
    const quint16 newPort = second.port();
    whenModalOpens<KsBridgeDialog>(this, [newPort](KsBridgeDialog *dialog) {
        replaceText(dialog->hostEdit, QStringLiteral("  127.0.0.1 "));
        dialog->portSpin->setValue(newPort);
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QCOMPARE(window->ksHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(window->ksPort, int(newPort));
    QTRY_COMPARE(first.disconnectionsSeen(), 1);
    QTRY_COMPARE(second.connectionsSeen(), 1);
    QTRY_VERIFY(window->isKsConnected());
}

void TestMainWindowDialogs::bridgeSwitchedOff()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    whenModalOpens<KsBridgeDialog>(this, [](KsBridgeDialog *dialog) {
        QTest::mouseClick(dialog->enabledCheck, Qt::LeftButton);
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window->onKsBridgeSetup();
    QVERIFY(!window->ksEnabled);
    QVERIFY(!window->isKsConnected());
    QTRY_COMPARE(companion.disconnectionsSeen(), 1);
    QTest::qWait(300);
    QCOMPARE(companion.connectionsSeen(), 1);
}

void TestMainWindowDialogs::bridgeBlankHostChangesNothing()
{
    FakeCompanion companion;
    QVERIFY(linkBridge(companion));
    bool okEnabled = true;
    whenModalOpens<KsBridgeDialog>(this, [&okEnabled](KsBridgeDialog *dialog) {
        replaceText(dialog->hostEdit, QStringLiteral("   "));
        QTest::mouseClick(dialog->enabledCheck, Qt::LeftButton);
        QPushButton *ok = dialog->buttons->button(QDialogButtonBox::Ok);
        okEnabled = ok->isEnabled();
        QTest::mouseClick(ok, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    window->onKsBridgeSetup();
    QVERIFY(!okEnabled);
    QVERIFY(window->ksEnabled);
    QCOMPARE(window->ksHost, QStringLiteral("127.0.0.1"));
    QVERIFY(window->isKsConnected());
    QCOMPARE(companion.disconnectionsSeen(), 0);
}

// ---- About ----

void TestMainWindowDialogs::aboutOpensAndCloses()
{
    QWidget *parent = nullptr;
    bool logo = false;
    whenModalOpens<AboutDialog>(this, [&parent, &logo](AboutDialog *dialog) {
        parent = dialog->parentWidget();
        logo = dialog->findChild<QLabel *>(QStringLiteral("aboutLogo")) != nullptr;
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->showAboutDialog();
    QCOMPARE(parent, window.get());
    QVERIFY(logo);
    QVERIFY(window->findChildren<AboutDialog *>().isEmpty());
}

QTEST_MAIN(TestMainWindowDialogs)
#include "tst_mainwindowdialogs.moc"
