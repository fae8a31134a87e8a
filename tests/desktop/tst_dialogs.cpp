// The settings dialogs on their own: each built from stored values, filled through its widgets
// as a user would, and what it hands back; the Radio Setup buttons against hamlib's dummy rig,
// a real rigctld and a scripted one; the About box with and without its logo.
#include "desktop/AboutDialog.h"
#include "desktop/AppStyleSheet.h"
#include "desktop/DxClusterDialog.h"
#include "desktop/KsBridgeDialog.h"
#include "desktop/PreferencesDialog.h"
#include "desktop/RadioSetupDialog.h"

#include "radio/HamlibController.h"
#include "support/ControlPixels.h"
#include "support/FakeRigctld.h"
#include "support/HamlibHarness.h"
#include "support/RigctldProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Baseline that the Preferences tests copy and then alter in one or two fields. The numbers lie
// strictly inside the spin boxes' ranges (45 in 1 to 720, 120 in 60 to 3600, 2103 in 1024 to
// 65535), and both check boxes are on, so nothing starts dimmed. preferencesShowsStoredValues
// repeats these values as literals, so a change here must be made there too.
PreferencesDialog::Values storedPreferences()
{
    PreferencesDialog::Values values;
    values.myCallsign = QStringLiteral("K1ABC");
    values.sotaRef = QStringLiteral("W7A/AE-001");
    values.maxAgeMins = 45;
    values.refreshIntervalSecs = 120;
    values.hasUserLocation = true;
    values.latitude = 47.123456;
    values.longitude = -122.654321;
    values.watchCallsigns = {QStringLiteral("W2XYZ"), QStringLiteral("K3AAA")};
    values.watchReferences = {QStringLiteral("US-0001")};
    values.wsEnabled = true;
    values.wsPort = 2103;
    values.wsHost = QStringLiteral("127.0.0.1");
    return values;
}

// Edits through key events, so the dialog sees the same signals as it would from a user. The
// Delete comes before the typing because an empty text sends no keys at all, and the old content
// would then stay.
void replaceText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// QVERIFY leaves a function with a bare return, so this helper must return void. A missing button
// box is recorded as a failure and ends the helper, but the calling test runs on. The button is
// found by its standard role, so its label and position do not matter.
void clickOk(QDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Works like clickOk, with the same effect of a failed QVERIFY, but presses the button that has
// the Cancel role.
void clickCancel(QDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// Gives the texts in list order, so a comparison also fixes the order in which a list offers its
// choices.
QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// Compares ten fields, the port case-sensitively. A field missing from this chain can differ
// without failing a test, so one added to RigConfig belongs here and in describe below.
bool sameConfig(const RigConfig &a, const RigConfig &b)
{
    return a.rigModel == b.rigModel && a.port == b.port && a.baudRate == b.baudRate
           && a.dataBits == b.dataBits && a.stopBits == b.stopBits && a.parity == b.parity
           && a.handshake == b.handshake && a.dtrState == b.dtrState && a.rtsState == b.rtsState
           && a.pttType == b.pttType;
}

// The failure text for sameConfig. Each arg() fills the lowest marker still left, so the calls
// must stay in the order of the numbers. Data and stop bits are printed together: the "every field
// set" row reads "model 3073 port '/dev/ttyUSB0' 19200 72 parity 2 hs 2 dtr 1 rts 2 ptt 3", where
// 72 means 7 data bits and 2 stop bits.
QString describe(const RigConfig &c)
{
    return QStringLiteral("model %1 port '%2' %3 %4%5 parity %6 hs %7 dtr %8 rts %9 ptt %10")
        .arg(c.rigModel).arg(c.port).arg(c.baudRate).arg(c.dataBits).arg(c.stopBits)
        .arg(c.parity).arg(c.handshake).arg(c.dtrState).arg(c.rtsState).arg(c.pttType);
}

// Entries have the form "number — name", and the number is what the dialog reads back as the rig
// model. Models 1, 10 and 1035 share their first digit, so matching on a bare prefix would pick a
// wrong row. The order counts as well: radioSetupFormEdits chooses index 3 and expects 3073.
const QStringList kRigs = {QStringLiteral("1 — Hamlib Dummy"),
                           QStringLiteral("2 — Hamlib NET rigctl"),
                           QStringLiteral("1035 — Yaesu FT-817"),
                           QStringLiteral("3073 — Icom IC-7300"),
                           QStringLiteral("10 — Other Thing")};

// The dialogs whose controls the style sheet must show, by title, with every control enabled
// and no spin box at an end of its range (where an arrow is rightly dimmed).
std::unique_ptr<QDialog> dialogTitled(const QString &title)
{
    // The baseline has location and API switched on, which is what enables the coordinate, host
    // and port fields.
    if (title == QLatin1String("Preferences"))
        return std::make_unique<PreferencesDialog>(storedPreferences());
    if (title == QLatin1String("Radio Setup"))
        return std::make_unique<RadioSetupDialog>(RigConfig{}, kRigs,
                                                  QStringList{QStringLiteral("/dev/ttyUSB0")},
                                                  nullptr);
    // The bridge has to be enabled here, since its host and port are dimmed otherwise, and 3000
    // lies inside the port range of 1024 to 65535.
    if (title == QLatin1String("Kestrine Bridge"))
        return std::make_unique<KsBridgeDialog>(
            KsBridgeDialog::Values{true, QStringLiteral("127.0.0.1"), 3000});
    if (title == QLatin1String("DX Cluster Setup"))
        return std::make_unique<DxClusterDialog>(
            QList<DxClusterEntry>{{QStringLiteral("dx.example.net"), 7300}});
    // An unknown title gives null, which controlsShowTheirState checks before it uses the dialog,
    // so a mistyped row fails instead of crashing.
    return nullptr;
}

// Names a control in a failure message by its class and what it shows. A spin box gives its
// displayed text with the suffix, such as "45 min". QAbstractSpinBox is the type tested for
// because it covers both the whole-number and the decimal boxes. Other widgets get an empty text.
QString describe(const QWidget *control)
{
    QString text;
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        text = box->text();
    else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        text = spin->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(control))
        text = combo->currentText();
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(control->metaObject()->className()), text);
}

// Reads the list as displayed, top to bottom. One test has a local variable of the same name and
// must therefore write ::rows to reach this function.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Replaces the port field's text by keys, as a user would, leaving whatever it makes of them.
void typePort(QSpinBox *spin, const QString &text)
{
    // Selecting and deleting first means that an empty text leaves the field cleared. Keys pass
    // through the spin box's validator, unlike setValue(), so a text such as "0" can stand in the
    // field while value() still holds the last good number. The tests of refused entries depend on
    // that state.
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClicks(spin, text);
}

// Needed by tests that move the focus or press Enter: keyboard focus takes effect only in the
// active window, and activation arrives through the event loop, so it has to be waited for. As in
// clickOk, a failure here ends the helper and not the test.
void showActive(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

} // namespace


// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data runs before its namesake and supplies its rows; the namesake then
// runs once for each row. The slots share one QApplication, so a test that changes
// application-wide state, such as the style sheet, has to put it back.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void preferencesShowsStoredValues();
    void preferencesLiveToggles();
    void preferencesNormalisesOnOk();
    void preferencesInterface_data();
    void preferencesInterface();
    void preferencesCancel();
    void watchListText_data();
    void watchListText();

    void dxClusterRows_data();
    void dxClusterRows();
    void dxClusterAddAndRemove();
    void dxClusterEnterAddsAndStaysOpen_data();
    void dxClusterEnterAddsAndStaysOpen();
    void dxClusterOkTakesTypedCluster_data();
    void dxClusterOkTakesTypedCluster();
    void dxClusterTypedEntryRefused_data();
    void dxClusterTypedEntryRefused();

    void bridgeShowsStoredValues();
    void bridgeOkNeedsAHost();

    void aboutVersionTextIsUtc();
    void aboutWithLogo();
    void aboutWithoutLogo();

    void radioSetupSelections_data();
    void radioSetupSelections();
    void radioSetupUntouchedOkKeepsStored_data();
    void radioSetupUntouchedOkKeepsStored();
    void radioSetupFormEdits();
    void radioSetupAgainstDummyRig();
    void radioSetupAgainstRigctld();
    void radioSetupTestFailures();
    void radioSetupControllerOnOwnThread();
    void radioSetupRealRigList();

    void controlsShowTheirState_data();
    void controlsShowTheirState();
};

// ---- Preferences ----

void TestDialogs::preferencesShowsStoredValues()
{
    PreferencesDialog dialog(storedPreferences());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences — Varnel"));
    QCOMPARE(dialog.minimumWidth(), 360);
    QCOMPARE(dialog.callsignEdit->text(), QStringLiteral("K1ABC"));
    QCOMPARE(dialog.sotaRefEdit->text(), QStringLiteral("W7A/AE-001"));
    QCOMPARE(dialog.maxAgeSpin->value(), 45);
    QCOMPARE(dialog.maxAgeSpin->minimum(), 1);
    QCOMPARE(dialog.maxAgeSpin->maximum(), 720);
    QCOMPARE(dialog.maxAgeSpin->suffix(), QStringLiteral(" min"));
    QCOMPARE(dialog.refreshSpin->value(), 120);
    QCOMPARE(dialog.refreshSpin->minimum(), 60);
    QCOMPARE(dialog.refreshSpin->maximum(), 3600);
    QCOMPARE(dialog.refreshSpin->suffix(), QStringLiteral(" sec"));
    QVERIFY(dialog.locationCheck->isChecked());
    QCOMPARE(dialog.locationCheck->text(), QStringLiteral("Enable distance / bearing columns"));
    // QDoubleSpinBox rounds what it is given to its number of decimals, and by default it has two
    // and a range of 0 to 99.99. Getting 47.123456 and -122.654321 back unchanged therefore
    // requires the dialog to set decimals and range before the value.
    QCOMPARE(dialog.latitudeSpin->value(), 47.123456);
    QCOMPARE(dialog.longitudeSpin->value(), -122.654321);
    QCOMPARE(dialog.latitudeSpin->decimals(), 6);
    QCOMPARE(dialog.latitudeSpin->singleStep(), 0.001);
    QCOMPARE(dialog.latitudeSpin->suffix(), QStringLiteral("°"));
    QCOMPARE(dialog.latitudeSpin->minimum(), -90.0);
    QCOMPARE(dialog.longitudeSpin->maximum(), 180.0);
    QCOMPARE(dialog.watchCallsignsEdit->toPlainText(), QStringLiteral("W2XYZ\nK3AAA"));
    QCOMPARE(dialog.watchReferencesEdit->toPlainText(), QStringLiteral("US-0001"));
    QCOMPARE(dialog.watchCallsignsEdit->height(), 80);
    QVERIFY(dialog.wsEnabledCheck->isChecked());
    QCOMPARE(itemTexts(dialog.wsHostCombo),
             QStringList({QStringLiteral("localhost only (127.0.0.1)"),
                          QStringLiteral("All interfaces (0.0.0.0)")}));
    QCOMPARE(dialog.wsHostCombo->currentIndex(), 0);
    QCOMPARE(dialog.wsPortSpin->value(), 2103);
    QCOMPARE(dialog.wsPortSpin->minimum(), 1024);
    QCOMPARE(dialog.wsPortSpin->maximum(), 65535);
    // The dialog is not shown in this test, so isVisible() would be false for any of its widgets.
    // isHidden() tells whether this widget was hidden itself, and that is the dialog's own
    // decision.
    QVERIFY(dialog.wsExposureWarning->isHidden());
    QVERIFY(dialog.sotaRefEdit->toolTip().contains(QStringLiteral("used when exporting SOTA logs")));
    QVERIFY(dialog.callsignEdit->placeholderText().startsWith(QStringLiteral("e.g. ")));
}

// Starts from both features switched off, the opposite of the baseline, so that the first click on
// each check box has to enable its fields and not merely leave them enabled.
void TestDialogs::preferencesLiveToggles()
{
    PreferencesDialog::Values values = storedPreferences();
    values.hasUserLocation = false;
    values.wsEnabled = false;
    PreferencesDialog dialog(values);
    // isVisible() is true only when the parents are shown too, so the warning checks below need
    // the dialog on screen.
    dialog.show();
    QVERIFY(!dialog.latitudeSpin->isEnabled());
    QVERIFY(!dialog.longitudeSpin->isEnabled());
    QVERIFY(!dialog.wsHostCombo->isEnabled());
    QVERIFY(!dialog.wsPortSpin->isEnabled());

    QTest::mouseClick(dialog.locationCheck, Qt::LeftButton);
    QVERIFY(dialog.latitudeSpin->isEnabled());
    QVERIFY(dialog.longitudeSpin->isEnabled());
    QTest::mouseClick(dialog.wsEnabledCheck, Qt::LeftButton);
    QVERIFY(dialog.wsHostCombo->isEnabled());
    QVERIFY(dialog.wsPortSpin->isEnabled());
    QTest::mouseClick(dialog.locationCheck, Qt::LeftButton);
    QVERIFY(!dialog.latitudeSpin->isEnabled());

    // The network warning shows only while the API is on and all interfaces are chosen, on
    // one line that fits the dialog at its minimum width.
    QVERIFY(!dialog.wsExposureWarning->isVisible());
    // setCurrentIndex() emits currentIndexChanged but not activated, so the warning has to follow
    // the former. With the API ticked just above, this is the change that makes both conditions
    // true.
    dialog.wsHostCombo->setCurrentIndex(1);
    QVERIFY(dialog.wsExposureWarning->isVisible());
    QTest::mouseClick(dialog.wsEnabledCheck, Qt::LeftButton);
    QVERIFY(!dialog.wsExposureWarning->isVisible());
    QTest::mouseClick(dialog.wsEnabledCheck, Qt::LeftButton);
    QVERIFY(dialog.wsExposureWarning->isVisible());
    // Unwrapped, it would widen the dialog if it were too long for one line.
    QVERIFY(!dialog.wsExposureWarning->wordWrap());
    // Showing or hiding a widget only posts a layout request. Delivering it and activating the
    // layout makes the hint reflect the present state and not a cached one.
    const auto minimumWidth = [&dialog] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.layout()->activate();
        return dialog.minimumSizeHint().width();
    };
    // A hidden widget takes no room in a layout. Equal widths with and without the warning
    // therefore mean that some other row already needs at least as much room as the warning's
    // single line.
    const int widthWithWarning = minimumWidth();
    dialog.wsExposureWarning->hide();
    QCOMPARE(minimumWidth(), widthWithWarning);
    // Undoes the direct hide() above. Otherwise the next check would find the warning invisible
    // whatever the dialog did when the index changed.
    dialog.wsExposureWarning->show();
    dialog.wsHostCombo->setCurrentIndex(0);
    QVERIFY(!dialog.wsExposureWarning->isVisible());
    // Rejected is also the value a QDialog starts with, so this says that no toggle has accepted
    // the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Follows untidy input through OK to values(): callsigns, references and watch lists come back
// trimmed and upper-cased, and the numbers come back as set. The age and refresh values are the
// upper ends of their ranges, which must be accepted as they are.
void TestDialogs::preferencesNormalisesOnOk()
{
    PreferencesDialog dialog(storedPreferences());
    dialog.show();
    replaceText(dialog.callsignEdit, QStringLiteral("  g4xyz/p "));
    replaceText(dialog.sotaRefEdit, QStringLiteral(" g/ld-001\t"));
    dialog.maxAgeSpin->setValue(720);
    dialog.refreshSpin->setValue(3600);
    // Unticking keeps the coordinates.
    QTest::mouseClick(dialog.locationCheck, Qt::LeftButton);
    // Seven lines, of which four are empty or blank. The other three give W1AW, K2BBB, W1AW: blank
    // lines are dropped, while the repeated callsign stays, although the two were typed in
    // different case.
    dialog.watchCallsignsEdit->setPlainText(QStringLiteral("\n  w1aw \n\n   \nk2bbb\nW1AW\n"));
    // The carriage return and the line holding just a tab must leave neither a stray character nor
    // an empty entry, so two references are expected.
    dialog.watchReferencesEdit->setPlainText(QStringLiteral("us-0001\r\n\t\n  w7a/ae-001"));
    dialog.wsPortSpin->setValue(4000);
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const PreferencesDialog::Values values = dialog.values();
    QCOMPARE(values.myCallsign, QStringLiteral("G4XYZ/P"));
    QCOMPARE(values.sotaRef, QStringLiteral("G/LD-001"));
    QCOMPARE(values.maxAgeMins, 720);
    QCOMPARE(values.refreshIntervalSecs, 3600);
    QVERIFY(!values.hasUserLocation);
    QCOMPARE(values.latitude, 47.123456);
    QCOMPARE(values.longitude, -122.654321);
    QCOMPARE(values.watchCallsigns, QStringList({QStringLiteral("W1AW"), QStringLiteral("K2BBB"),
                                                 QStringLiteral("W1AW")}));
    QCOMPARE(values.watchReferences,
             QStringList({QStringLiteral("US-0001"), QStringLiteral("W7A/AE-001")}));
    QVERIFY(values.wsEnabled);
    QCOMPARE(values.wsPort, 4000);
    QCOMPARE(values.wsHost, QStringLiteral("127.0.0.1"));

    // An empty callsign is accepted as it is.
    PreferencesDialog cleared(storedPreferences());
    replaceText(cleared.callsignEdit, QStringLiteral("   "));
    // values() reads the widgets as they stand, so it can be checked without pressing OK. The
    // spaces are trimmed away, and an empty QString compares equal to a null one.
    QCOMPARE(cleared.values().myCallsign, QString());
}

void TestDialogs::preferencesInterface_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<QString>("handedBack");
    QTest::newRow("localhost") << QStringLiteral("127.0.0.1") << 0 << QStringLiteral("127.0.0.1");
    QTest::newRow("every interface") << QStringLiteral("0.0.0.0") << 1 << QStringLiteral("0.0.0.0");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("127.0.0.1");
    QTest::newRow("another address") << QStringLiteral("192.168.1.5") << 0
                                     << QStringLiteral("127.0.0.1");
    QTest::newRow("almost every interface") << QStringLiteral(" 0.0.0.0") << 0
                                            << QStringLiteral("127.0.0.1");
}

void TestDialogs::preferencesInterface()
{
    QFETCH(QString, stored);
    QFETCH(int, shownIndex);
    QFETCH(QString, handedBack);
    PreferencesDialog::Values values = storedPreferences();
    values.wsHost = stored;
    PreferencesDialog dialog(values);
    QCOMPARE(dialog.wsHostCombo->currentIndex(), shownIndex);
    // The baseline has the API on, so the second condition is false in these rows and the warning
    // depends on the index alone. It is written out so that the check keeps to the full rule if
    // the baseline changes.
    QCOMPARE(dialog.wsExposureWarning->isHidden(), shownIndex == 0 || !values.wsEnabled);
    QCOMPARE(dialog.values().wsHost, handedBack);
}

// The typed letter makes the form differ from what was stored, so a Cancel that went through the
// accepting path would show as Accepted.
void TestDialogs::preferencesCancel()
{
    PreferencesDialog dialog(storedPreferences());
    dialog.show();
    replaceText(dialog.callsignEdit, QStringLiteral("x"));
    clickCancel(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// The parser is a static function, so the rules for a watch list are tested on plain text with no
// dialog. The last row turns b, a, b into B, A, B, which excludes both sorting and the removal of
// repeats.
void TestDialogs::watchListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("blank lines only") << QStringLiteral("\n \n\t\n") << QStringList();
    QTest::newRow("trimmed and upper-cased")
        << QStringLiteral(" w1aw\nk2bbb  ") << QStringList({QStringLiteral("W1AW"), QStringLiteral("K2BBB")});
    QTest::newRow("repeats kept in order")
        << QStringLiteral("b\na\nb") << QStringList({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")});
}

void TestDialogs::watchListText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(PreferencesDialog::watchListFromText(text), entries);
}

// ---- DX Cluster Setup ----

void TestDialogs::dxClusterRows_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<DxClusterEntry>>("entries");
    const QString host = QStringLiteral("dx.example.net");
    QTest::newRow("plain") << QStringList{QStringLiteral("dx.example.net:7300")}
                           << QList<DxClusterEntry>{{host, 7300}};
    // An IPv6 address contains colons itself. Splitting at the last one gives host 2001:db8::1 and
    // port 23; splitting at the first would give host 2001.
    QTest::newRow("IPv6 split at the last colon")
        << QStringList{QStringLiteral("2001:db8::1:23")}
        << QList<DxClusterEntry>{{QStringLiteral("2001:db8::1"), 23}};
    QTest::newRow("repeats kept") << QStringList{QStringLiteral("a:1"), QStringLiteral("a:1")}
                                  << QList<DxClusterEntry>{{QStringLiteral("a"), 1},
                                                           {QStringLiteral("a"), 1}};
    // A row with no colon, or with nothing before it, names no usable host and port pair and
    // yields no entry. The rows with a bad port below differ: there the host is kept.
    QTest::newRow("no colon") << QStringList{QStringLiteral("dx.example.net")}
                              << QList<DxClusterEntry>{};
    QTest::newRow("colon first") << QStringList{QStringLiteral(":23")} << QList<DxClusterEntry>{};
    QTest::newRow("port not a number") << QStringList{QStringLiteral("a:x")}
                                       << QList<DxClusterEntry>{{QStringLiteral("a"), 0}};
    // 65535 is the largest port, so 65536 is out of range and is reported as 0, just like a port
    // that is not a number.
    QTest::newRow("port too large") << QStringList{QStringLiteral("a:65536")}
                                    << QList<DxClusterEntry>{{QStringLiteral("a"), 0}};
}

void TestDialogs::dxClusterRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<DxClusterEntry>, entries);
    QCOMPARE(DxClusterDialog::entriesFromRows(rows), entries);
}

// Walks one dialog through its list operations in sequence, so later steps count on the rows left
// by earlier ones: two rows at first, three after the one successful Add, two again after the
// Remove.
void TestDialogs::dxClusterAddAndRemove()
{
    DxClusterDialog dialog({{QStringLiteral("dx.example.net"), 7300}, {QStringLiteral("b"), 23}});
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("DX Cluster Setup — Varnel"));
    QCOMPARE(dialog.minimumSize(), QSize(460, 380));
    QCOMPARE(dialog.hostEdit->placeholderText(), QStringLiteral("hostname or IP"));
    QCOMPARE(dialog.portSpin->value(), 23);
    QCOMPARE(dialog.portSpin->minimum(), 1);
    QCOMPARE(dialog.portSpin->maximum(), 65535);
    QCOMPARE(dialog.clusterList->count(), 2);
    QCOMPARE(dialog.clusterList->item(0)->text(), QStringLiteral("dx.example.net:7300"));
    QVERIFY(!(dialog.clusterList->item(0)->flags() & Qt::ItemIsEditable));
    bool noteFound = false;
    // The note is not reached through a member, so the labels are searched for its exact text. The
    // |= keeps a match from being lost when later labels do not match. The host name comes from
    // the shared constant, so the note must follow a change of the default.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        noteFound |= label->text()
                     == QStringLiteral("Connects to ALL listed clusters simultaneously. Duplicate "
                                       "spots are\nde-duplicated automatically. Login callsign "
                                       "from Preferences → My Callsign.\nDefault: ")
                            + QLatin1String(kDefaultDxClusterHost) + QStringLiteral(":23");
    QVERIFY(noteFound);

    // It opens with no current row, and Remove does nothing until a row is chosen, also
    // once the list has the focus (which makes its first row current without choosing it).
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.clusterList->currentRow(), -1);
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QCOMPARE(dialog.clusterList->count(), 2);
    dialog.clusterList->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dialog.clusterList->hasFocus());
    // A Remove that went by currentRow() would delete dx.example.net:7300 here, so it has to go by
    // the selection.
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QCOMPARE(dialog.clusterList->count(), 2);

    // A blank host adds nothing; a host is trimmed, the edit cleared, the port kept.
    QTest::keyClicks(dialog.hostEdit, QStringLiteral("   "));
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);
    QCOMPARE(dialog.clusterList->count(), 2);
    dialog.hostEdit->clear();
    QTest::keyClicks(dialog.hostEdit, QStringLiteral("  cluster.example.org "));
    dialog.portSpin->setValue(7373);
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);
    // A new cluster goes to the end of the list: index 2 after the two initial rows.
    QCOMPARE(dialog.clusterList->item(2)->text(), QStringLiteral("cluster.example.org:7373"));
    QCOMPARE(dialog.hostEdit->text(), QString());
    QCOMPARE(dialog.portSpin->value(), 7373);

    // Unlike the focus change above, setCurrentRow() also selects the row. Row 1 is "b:23", so the
    // first and the added cluster remain, in their old order.
    dialog.clusterList->setCurrentRow(1);
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    const QList<DxClusterEntry> expected{{QStringLiteral("dx.example.net"), 7300},
                                         {QStringLiteral("cluster.example.org"), 7373}};
    QCOMPARE(dialog.clusters(), expected);

    DxClusterDialog empty({});
    QCOMPARE(empty.clusterList->count(), 0);
    // An empty list is handed back as the default entry, although the widget itself shows no rows.
    // A caller of clusters() therefore gets at least one entry from an emptied dialog.
    QCOMPARE(empty.clusters(), QList<DxClusterEntry>{DxClusterEntry::defaultEntry()});
}

// Qt has separate codes for the main Return key and the keypad's Enter. The host and port fields
// are different widget types that handle keys in their own way, so both keys are tried in both.
void TestDialogs::dxClusterEnterAddsAndStaysOpen_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in host") << QStringLiteral("host") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in host") << QStringLiteral("host") << int(Qt::Key_Enter);
    QTest::newRow("Return in port") << QStringLiteral("port") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in port") << QStringLiteral("port") << int(Qt::Key_Enter);
}

void TestDialogs::dxClusterEnterAddsAndStaysOpen()
{
    // Enter in a field would otherwise reach OK, closing the dialog with the cluster unadded.
    QFETCH(QString, field);
    QFETCH(int, key);
    DxClusterDialog dialog({{QStringLiteral("dx.example.net"), 7300}});
    showActive(dialog);
    QTest::keyClicks(dialog.hostEdit, QStringLiteral("  cluster.example.org "));
    typePort(dialog.portSpin, QStringLiteral("7373"));
    // The cast gives the two branches of the conditional a common type, since a line edit and a
    // spin box pointer do not convert to one another.
    QWidget *typedIn = field == QLatin1String("host") ? static_cast<QWidget *>(dialog.hostEdit)
                                                      : dialog.portSpin;
    typedIn->setFocus();
    QTest::keyClick(typedIn, Qt::Key(key));
    QVERIFY(dialog.isVisible());
    // The result alone would read Rejected on a dialog that was never closed; together with the
    // visibility above it shows that Enter neither accepted nor closed it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(rows(dialog.clusterList),
             QStringList({QStringLiteral("dx.example.net:7300"),
                          QStringLiteral("cluster.example.org:7373")}));
    // The cleared host is what makes the second key press below a test of the empty field. The
    // port may still hold 7373, but without a host nothing can be added.
    QCOMPARE(dialog.hostEdit->text(), QString());
    QCOMPARE(dialog.entryNote->text(), QString());

    // With the host field empty, Enter there adds nothing and still does not press OK.
    QTest::keyClick(typedIn, Qt::Key(key));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.clusterList->count(), 2);
    QCOMPARE(dialog.entryNote->text(), QString());
}

// Each row gives what is typed and the list expected after OK. A cluster counts as listed already
// when the host matches regardless of case and the port is equal; the listed spelling then stays,
// so DX.Example.NET with 7300 adds nothing, while the same host with port 23 is a new row.
void TestDialogs::dxClusterOkTakesTypedCluster_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("rows");
    const QString listed = QStringLiteral("dx.example.net:7300");
    QTest::newRow("new cluster") << QStringLiteral("  cluster.example.org ")
                                 << QStringLiteral("7373")
                                 << QStringList{listed, QStringLiteral("cluster.example.org:7373")};
    QTest::newRow("listed already") << QStringLiteral("dx.example.net") << QStringLiteral("7300")
                                    << QStringList{listed};
    QTest::newRow("listed, other case") << QStringLiteral("DX.Example.NET")
                                        << QStringLiteral("7300") << QStringList{listed};
    QTest::newRow("listed host, other port")
        << QStringLiteral("dx.example.net") << QStringLiteral("23")
        << QStringList{listed, QStringLiteral("dx.example.net:23")};
    QTest::newRow("IPv6") << QStringLiteral("2001:db8::1") << QStringLiteral("23")
                          << QStringList{listed, QStringLiteral("2001:db8::1:23")};
    QTest::newRow("empty host") << QString() << QStringLiteral("7373") << QStringList{listed};
    QTest::newRow("blank host") << QStringLiteral("   ") << QStringLiteral("7373")
                                << QStringList{listed};
    // With no host there is no entry, so the port field's text does not matter.
    QTest::newRow("empty host, port cleared") << QString() << QString() << QStringList{listed};
}

void TestDialogs::dxClusterOkTakesTypedCluster()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QStringList, rows);
    DxClusterDialog dialog({{QStringLiteral("dx.example.net"), 7300}});
    showActive(dialog);
    QTest::keyClicks(dialog.hostEdit, host);
    typePort(dialog.portSpin, port);
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // The fetched column hides the helper of the same name, so the leading colons are needed.
    QCOMPARE(::rows(dialog.clusterList), rows);
    // Parsing the expected rows gives the expected entries. For the IPv6 row this also checks that
    // joining host and port with a colon can be undone: 2001:db8::1:23 splits back into
    // 2001:db8::1 and 23.
    QCOMPARE(dialog.clusters(), DxClusterDialog::entriesFromRows(rows));
}

// Two unreadable ports times four ways of submitting make eight rows, named like "port cleared,
// Add". The action texts are compared literally in the test, and one that it does not recognise is
// treated as OK, so a new action needs its own branch there.
void TestDialogs::dxClusterTypedEntryRefused_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("action");
    for (const QString &port : {QString(), QStringLiteral("0")}) {
        const QString what = port.isEmpty() ? QStringLiteral("port cleared")
                                            : QStringLiteral("port 0");
        for (const char *action : {"Enter in host", "Enter in port", "Add", "OK"}) {
            QTest::addRow("%s, %s", qPrintable(what), action)
                << port << QString::fromLatin1(action);
        }
    }
}

void TestDialogs::dxClusterTypedEntryRefused()
{
    // The port field keeps its last good value under a text it cannot read and puts it back
    // when it loses the focus; the typed cluster must not go in with a port nobody typed, nor
    // vanish, nor let the dialog close as if it had been stored.
    QFETCH(QString, port);
    QFETCH(QString, action);
    DxClusterDialog dialog({{QStringLiteral("dx.example.net"), 7300}});
    showActive(dialog);
    QTest::keyClicks(dialog.hostEdit, QStringLiteral("cluster.example.org"));
    typePort(dialog.portSpin, port);
    // Confirms the starting state before the attempt: the field still shows the unreadable text
    // and has not yet gone back to its last good value. Without it, a pass might only mean that
    // the port had already been repaired.
    QCOMPARE(dialog.portSpin->text(), port);
    QVERIFY(!dialog.portSpin->hasAcceptableInput());

    const auto attempt = [&dialog, &action] {
        // Moving the focus to the host takes it from the port field, which puts its old number
        // back before the key arrives. A dialog that looked at the spin box only at the moment of
        // Enter would find a valid port and add the cluster.
        if (action == QLatin1String("Enter in host")) {
            dialog.hostEdit->setFocus();
            QTest::keyClick(dialog.hostEdit, Qt::Key_Return);
        } else if (action == QLatin1String("Enter in port")) {
            dialog.portSpin->setFocus();
            QTest::keyClick(dialog.portSpin, Qt::Key_Return);
        } else if (action == QLatin1String("Add")) {
            QTest::mouseClick(dialog.addButton, Qt::LeftButton);
        } else {
            clickOk(dialog);
        }
    };
    attempt();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(rows(dialog.clusterList), QStringList{QStringLiteral("dx.example.net:7300")});
    // A refused entry leaves the host in its field, so the user can correct the port without
    // typing the name again.
    QCOMPARE(dialog.hostEdit->text(), QStringLiteral("cluster.example.org"));
    QCOMPARE(dialog.entryNote->text(),
             QStringLiteral("Not added — the port must be from 1 to 65535."));

    // Said once: where the field has put its value back, the next try takes what it shows.
    if (!dialog.portSpin->hasAcceptableInput())
        return;
    // The expected port is read from the field after this attempt and not written as a number,
    // since it is whatever value the field restored. If the action is OK, the dialog may close
    // now, but its widgets can still be read because the dialog is a local variable.
    attempt();
    QCOMPARE(rows(dialog.clusterList),
             QStringList({QStringLiteral("dx.example.net:7300"),
                          QStringLiteral("cluster.example.org:%1").arg(dialog.portSpin->value())}));
    QCOMPARE(dialog.entryNote->text(), QString());
}

// ---- Bridge ----

void TestDialogs::bridgeShowsStoredValues()
{
    KsBridgeDialog dialog({true, QStringLiteral("10.0.0.2"), 3000});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kestrine Bridge — Varnel"));
    QCOMPARE(dialog.minimumWidth(), 340);
    QVERIFY(dialog.enabledCheck->isChecked());
    QCOMPARE(dialog.enabledCheck->text(), QStringLiteral("Connect to Kestrine for radio control"));
    QCOMPARE(dialog.hostEdit->text(), QStringLiteral("10.0.0.2"));
    QCOMPARE(dialog.portSpin->value(), 3000);
    QCOMPARE(dialog.portSpin->minimum(), 1024);
    QCOMPARE(dialog.portSpin->maximum(), 65535);
    QVERIFY(dialog.hostEdit->isEnabled());
    QVERIFY(dialog.styleSheet().contains(QStringLiteral("#1a1a2e")));
    bool noteFound = false;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        noteFound |= label->text().startsWith(
            QStringLiteral("When connected, Varnel delegates all radio control to Kestrine.\n"));
    QVERIFY(noteFound);

    // Starts with the bridge off: the fields are filled but dimmed, and one click on the check box
    // has to enable both.
    KsBridgeDialog off({false, QStringLiteral("127.0.0.1"), 2104});
    off.show();
    QVERIFY(!off.hostEdit->isEnabled());
    QVERIFY(!off.portSpin->isEnabled());
    QTest::mouseClick(off.enabledCheck, Qt::LeftButton);
    QVERIFY(off.hostEdit->isEnabled());
    QVERIFY(off.portSpin->isEnabled());
}

// OK is enabled as long as the host holds something other than spaces, and this is updated with
// each edit. Blocking the button prevents an empty host from being handed back, with no message
// needed afterwards.
void TestDialogs::bridgeOkNeedsAHost()
{
    KsBridgeDialog dialog({true, QStringLiteral("127.0.0.1"), 2104});
    dialog.show();
    QPushButton *ok = dialog.buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    replaceText(dialog.hostEdit, QStringLiteral("   "));
    QVERIFY(!ok->isEnabled());
    // A disabled button ignores the click, so the dialog must still be open and not accepted.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isVisible());

    replaceText(dialog.hostEdit, QStringLiteral("  kestrine.local "));
    dialog.portSpin->setValue(2200);
    // Unticked, the host and port still count.
    QTest::mouseClick(dialog.enabledCheck, Qt::LeftButton);
    // Unticking dims the host and port but does not empty them, and OK still looks at the host.
    // The values below therefore carry kestrine.local and 2200 along with enabled set to false.
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const KsBridgeDialog::Values values = dialog.values();
    QVERIFY(!values.enabled);
    QCOMPARE(values.host, QStringLiteral("kestrine.local"));
    QCOMPARE(values.port, 2200);

    KsBridgeDialog blank({true, QString(), 2104});
    // The rule must hold from construction, before any edit signal has been sent.
    QVERIFY(!blank.buttons->button(QDialogButtonBox::Ok)->isEnabled());
}

// ---- About ----

void TestDialogs::aboutVersionTextIsUtc()
{
    // The tests run in a zone 5:30 east of UTC.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    // The timestamp falls at 16:32:59 UTC. The seconds are cut off, not rounded up to 16:33, and
    // local time at 5:30 ahead would read 22:02.
    QCOMPARE(AboutDialog::versionText(QStringLiteral("Apr 20 2026"), 1776702779),
             QStringLiteral("<p style='text-align:center;'>Version 0.2.3-BETA<br>"
                            "Built: Apr 20 2026<br>Release: 2026-04-20 16:32 UTC</p>"));
}

void TestDialogs::aboutWithLogo()
{
    AboutDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Varnel"));
    QCOMPARE(dialog.minimumWidth(), 500);
    QCOMPARE(dialog.layout()->spacing(), 12);
    QCOMPARE(dialog.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
    auto *logo = dialog.findChild<QLabel *>(QStringLiteral("aboutLogo"));
    QVERIFY2(logo, "the compiled-in logo did not load");
    QCOMPARE(dialog.layout()->itemAt(0)->widget(), logo);
    QCOMPARE(logo->pixmap().width(), AboutDialog::kLogoWidth);
    // The height must follow the width in the ratio 784 to 1168, rounded to a whole pixel. For a
    // width of 292, for example, it would be 196.
    QCOMPARE(logo->pixmap().height(), qRound(784.0 * AboutDialog::kLogoWidth / 1168));

    auto *name = dialog.findChild<QLabel *>(QStringLiteral("aboutName"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Varnel"));
    QCOMPARE(name->font().pointSize(), 22);
    QCOMPARE(name->font().weight(), QFont::Bold);
    auto *version = dialog.findChild<QLabel *>(QStringLiteral("aboutVersion"));
    QVERIFY(version);
    QVERIFY(version->text().contains(QStringLiteral("Release: 2026-04-20 16:32 UTC")));
    // The preprocessor joins the two literals, so this expects the day on which the test itself
    // was compiled. The date in the dialog has to be that same day.
    QVERIFY(version->text().contains(QStringLiteral("Built: " __DATE__)));

    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->buttons().size(), 1);
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogs::aboutWithoutLogo()
{
    // The resource path does not exist, so no picture can be loaded. The dialog must then leave
    // out the label altogether: three items remain in the layout and the name moves up to first
    // place, with no gap where the logo would be.
    AboutDialog dialog(nullptr, QStringLiteral(":/no-such-logo.jpg"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("aboutLogo")));
    QCOMPARE(dialog.layout()->count(), 3);
    QCOMPARE(dialog.layout()->itemAt(0)->widget(),
             dialog.findChild<QLabel *>(QStringLiteral("aboutName")));
}

// ---- Radio Setup ----

void TestDialogs::radioSetupSelections_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QStringList>("serialPorts");
    QTest::addColumn<QString>("rigShown");
    QTest::addColumn<QStringList>("portItems");
    QTest::addColumn<QString>("portShown");
    QTest::addColumn<QString>("baudShown");

    // The two network addresses are expected in the list in every row, after whatever serial
    // devices were passed in.
    const QStringList network{QStringLiteral("localhost:4532"), QStringLiteral("localhost:4533")};
    const QStringList usb{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
    QTest::newRow("all found")
        << 1035 << QStringLiteral("/dev/ttyUSB1") << 38400 << usb
        << QStringLiteral("1035 — Yaesu FT-817") << usb + network << QStringLiteral("/dev/ttyUSB1")
        << QStringLiteral("38400");
    // "1 —" must not match "1035 — …" nor "10 — …".
    QTest::newRow("model 1 is the first of its number")
        << 1 << QString() << 9600 << QStringList() << QStringLiteral("1 — Hamlib Dummy")
        << network << QString() << QStringLiteral("9600");
    // No stored port leaves the field empty, whatever devices were found.
    QTest::newRow("no port stored") << 1 << QString() << 9600 << usb
                                    << QStringLiteral("1 — Hamlib Dummy") << usb + network
                                    << QString() << QStringLiteral("9600");
    QTest::newRow("network port found") << 2 << QStringLiteral("localhost:4533") << 1200
                                        << QStringList() << QStringLiteral("2 — Hamlib NET rigctl")
                                        << network << QStringLiteral("localhost:4533")
                                        << QStringLiteral("1200");
    // The stored device is not among the two found, so it is put in front of them and stays
    // selected. Opening the dialog with the radio unplugged thus does not switch to another port.
    QTest::newRow("unplugged device first")
        << 3073 << QStringLiteral("/dev/ttyACM3") << 115200 << usb
        << QStringLiteral("3073 — Icom IC-7300")
        << QStringList{QStringLiteral("/dev/ttyACM3")} + usb + network
        << QStringLiteral("/dev/ttyACM3") << QStringLiteral("115200");
    // Ports are compared case-sensitively, as device paths require. LOCALHOST:4532 is therefore
    // not taken for localhost:4532 and gets its own entry at the front.
    QTest::newRow("case differs") << 1 << QStringLiteral("LOCALHOST:4532") << 9600 << QStringList()
                                  << QStringLiteral("1 — Hamlib Dummy")
                                  << QStringList{QStringLiteral("LOCALHOST:4532")} + network
                                  << QStringLiteral("LOCALHOST:4532") << QStringLiteral("9600");
    // A model that is missing from the list still gets a row, made from its number and a remark,
    // and the baud rate 300 is shown although the list starts at 1200. Without this, opening the
    // dialog would change the selection by itself.
    QTest::newRow("model and baud not offered")
        << 99999 << QStringLiteral("rig.local:4532") << 300 << QStringList()
        << QStringLiteral("99999 — (not in this hamlib's list)")
        << QStringList{QStringLiteral("rig.local:4532")} + network
        << QStringLiteral("rig.local:4532") << QStringLiteral("300");
}

void TestDialogs::radioSetupSelections()
{
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(QStringList, serialPorts);
    RigConfig stored;
    stored.rigModel = model;
    stored.port = port;
    stored.baudRate = baud;
    // No controller is passed, so the dialog must be usable as a plain form and report that it is
    // not connected.
    RadioSetupDialog dialog(stored, kRigs, serialPorts, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Radio Setup — Varnel"));
    QCOMPARE(dialog.rigCombo->maxVisibleItems(), 20);
    QVERIFY(dialog.portCombo->isEditable());
    // QTEST compares with the named column of the current row, so these names must match the ones
    // declared in the data function.
    QTEST(dialog.rigCombo->currentText(), "rigShown");
    QTEST(itemTexts(dialog.portCombo), "portItems");
    QTEST(dialog.portCombo->currentText(), "portShown");
    QTEST(dialog.baudCombo->currentText(), "baudShown");
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("○ Not connected"));
    QCOMPARE(dialog.radioTestLabel->text(), QString());
    QCOMPARE(dialog.radioStatusDlg->objectName(), QStringLiteral("radioStatusDlg"));
    QCOMPARE(dialog.radioTestLabel->objectName(), QStringLiteral("radioTestLabel"));
    QVERIFY(dialog.radioTestLabel->wordWrap());
}

// The third row holds values outside the lists: 5 data bits where 7 and 8 are offered, 3 stop
// bits, parity 4 and PTT type 7. They must come back unchanged, not as the nearest or first
// choice.
void TestDialogs::radioSetupUntouchedOkKeepsStored_data()
{
    QTest::addColumn<RigConfig>("stored");
    RigConfig defaults;
    QTest::newRow("defaults") << defaults;
    RigConfig serial;
    serial.rigModel = 3073;
    serial.port = QStringLiteral("/dev/ttyUSB0");
    serial.baudRate = 19200;
    serial.dataBits = 7;
    serial.stopBits = 2;
    serial.parity = 2;
    serial.handshake = 2;
    serial.dtrState = 1;
    serial.rtsState = 2;
    serial.pttType = 3;
    QTest::newRow("every field set") << serial;
    RigConfig odd;
    odd.rigModel = 99999;
    odd.port = QStringLiteral("rig.local:4532");
    odd.baudRate = 300;
    odd.dataBits = 5;
    odd.stopBits = 3;
    odd.parity = 4;
    odd.pttType = 7;
    QTest::newRow("values the lists do not offer") << odd;
}

void TestDialogs::radioSetupUntouchedOkKeepsStored()
{
    QFETCH(RigConfig, stored);
    RadioSetupDialog dialog(stored, kRigs, {QStringLiteral("/dev/ttyUSB0")}, nullptr);
    dialog.show();
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const RigConfig config = dialog.rigConfigFromForm();
    // Every stored value comes back, an empty port included.
    QVERIFY2(sameConfig(config, stored), qPrintable(describe(config)));
}

void TestDialogs::radioSetupFormEdits()
{
    RadioSetupDialog dialog(RigConfig(), kRigs, {}, nullptr);
    dialog.show();
    // Combo boxes are set by index and the form is read by value, so the two differ: index 3 is
    // rig 3073, data bits index 0 is 7, stop bits index 1 is 2, and DTR index 2 is the value 2,
    // shown as "Off".
    dialog.rigCombo->setCurrentIndex(3);
    dialog.portCombo->lineEdit()->selectAll();
    // The path is typed over the selection with spaces around it, which must be gone in the
    // resulting configuration.
    QTest::keyClicks(dialog.portCombo->lineEdit(), QStringLiteral("  /dev/ttyUSB7 "));
    dialog.baudCombo->setCurrentIndex(dialog.baudCombo->findText(QStringLiteral("4800")));
    dialog.dataBitsCombo->setCurrentIndex(0);
    dialog.stopBitsCombo->setCurrentIndex(1);
    dialog.parityCombo->setCurrentIndex(1);
    dialog.handshakeCombo->setCurrentIndex(1);
    dialog.dtrCombo->setCurrentIndex(2);
    dialog.rtsCombo->setCurrentIndex(1);
    dialog.pttCombo->setCurrentIndex(1);
    RigConfig expected;
    expected.rigModel = 3073;
    expected.port = QStringLiteral("/dev/ttyUSB7");
    expected.baudRate = 4800;
    expected.dataBits = 7;
    expected.stopBits = 2;
    expected.parity = 1;
    expected.handshake = 1;
    expected.dtrState = 2;
    expected.rtsState = 1;
    expected.pttType = 1;
    // The form is read without pressing OK, so it reflects the widgets as they are now. The
    // Connect and Test buttons need this too, since they work while the dialog is open.
    const RigConfig config = dialog.rigConfigFromForm();
    QVERIFY2(sameConfig(config, expected), qPrintable(describe(config)));

    QCOMPARE(itemTexts(dialog.parityCombo),
             QStringList({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")}));
    QCOMPARE(itemTexts(dialog.handshakeCombo),
             QStringList({QStringLiteral("None"), QStringLiteral("XON/XOFF"),
                          QStringLiteral("Hardware (RTS/CTS)")}));
    QCOMPARE(itemTexts(dialog.dtrCombo),
             QStringList({QStringLiteral("Unset"), QStringLiteral("On"), QStringLiteral("Off")}));
    QCOMPARE(itemTexts(dialog.pttCombo),
             QStringList({QStringLiteral("VOX (radio handles it)"),
                          QStringLiteral("CAT (software command)"),
                          QStringLiteral("DTR (serial hardware line)"),
                          QStringLiteral("RTS (serial hardware line)")}));
    QCOMPARE(itemTexts(dialog.baudCombo).join(QLatin1Char(' ')),
             QStringLiteral("1200 2400 4800 9600 14400 19200 38400 57600 115200"));
    // What is stored is the item data, so each list's values are read, not its texts.
    const auto itemValues = [](const QComboBox *combo) {
        QList<int> values;
        for (int i = 0; i < combo->count(); ++i)
            values.append(combo->itemData(i).toInt());
        return values;
    };
    QCOMPARE(itemValues(dialog.pttCombo), QList<int>({0, 1, 2, 3}));
    QCOMPARE(itemValues(dialog.dtrCombo), QList<int>({0, 1, 2}));
    QCOMPARE(itemValues(dialog.rtsCombo), QList<int>({0, 1, 2}));
    QCOMPARE(itemValues(dialog.parityCombo), QList<int>({0, 1, 2}));
    QCOMPARE(itemValues(dialog.handshakeCombo), QList<int>({0, 1, 2}));
    QCOMPARE(itemValues(dialog.dataBitsCombo), QList<int>({7, 8}));
    QCOMPARE(itemValues(dialog.stopBitsCombo), QList<int>({1, 2}));
    QCOMPARE(itemValues(dialog.baudCombo),
             QList<int>({1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200}));

    // A rig entry whose text does not start with a number gives model 1.
    dialog.rigCombo->addItem(QStringLiteral("Something else"));
    dialog.rigCombo->setCurrentIndex(dialog.rigCombo->count() - 1);
    QCOMPARE(dialog.rigConfigFromForm().rigModel, 1);
}

void TestDialogs::radioSetupAgainstDummyRig()
{
    // Declared before the dialog, so it is destroyed after it and the dialog's controller pointer
    // stays valid for the dialog's whole life.
    RadioThread radio;
    RigConfig stored;
    stored.port = QStringLiteral("/dev/null");
    RadioSetupDialog dialog(stored, kRigs, {}, radio.controller);
    dialog.show();
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("○ Not connected"));

    QTest::mouseClick(dialog.connectButton, Qt::LeftButton);
    // The label is read straight after the click with no waiting, so the button's handler must
    // have the result from the controller before it returns. The log is different: it is read
    // after settle().
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("● Connected"));
    QVERIFY(radio.controller->isConnected());
    radio.log->settle();
    QVERIFY(radio.log->events.contains(QStringLiteral("connected")));

    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    QVERIFY2(dialog.radioTestLabel->text().startsWith(QStringLiteral("✔ OK — ")),
             qPrintable(dialog.radioTestLabel->text()));
    QVERIFY(dialog.radioTestLabel->text().contains(QStringLiteral(" MHz  ")));

    // A second dialog opened now starts from the connection.
    RadioSetupDialog second(stored, kRigs, {}, radio.controller);
    // The status is taken from the controller while the dialog is being built. Setting it only on
    // button presses would show a live radio as not connected.
    QCOMPARE(second.radioStatusDlg->text(), QStringLiteral("● Connected"));

    QTest::mouseClick(dialog.disconnectButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("○ Not connected"));
    // A test result describes a connection that no longer exists, so disconnecting clears it.
    QCOMPARE(dialog.radioTestLabel->text(), QString());
    QVERIFY(!radio.controller->isConnected());

    // Test on a disconnected radio connects with the form first.
    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("● Connected"));
    QVERIFY(dialog.radioTestLabel->text().startsWith(QStringLiteral("✔ OK — ")));
    radio.call("disconnectRig");
}

void TestDialogs::radioSetupAgainstRigctld()
{
    RigctldProcess rigctld;
    QString why;
    if (!rigctld.start(&why))
        QFAIL(qPrintable(why));
    bool ok = false;
    // In rigctl's protocol a capital F sets the frequency in Hz and a capital M sets the mode and
    // passband width. Checking each reply keeps a failed setup from looking like a wrong reading
    // in the dialog.
    rigctld.command(QStringLiteral("F 7032600"), &ok);
    QVERIFY(ok);
    rigctld.command(QStringLiteral("M CW 500"), &ok);
    QVERIFY(ok);

    RadioThread radio;
    RigConfig stored;
    stored.rigModel = 2;
    stored.port = rigctld.address();
    RadioSetupDialog dialog(stored, kRigs, {}, radio.controller);
    dialog.show();
    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("● Connected"));
    // 7032600 Hz is 7.0326 MHz and is shown rounded to three decimals as 7.033. The model is 2, so
    // these figures have travelled through hamlib's network backend.
    QCOMPARE(dialog.radioTestLabel->text(), QStringLiteral("✔ OK — 7.033 MHz  CW"));

    // Connected, Test uses the radio as it is: a changed form is not applied.
    rigctld.command(QStringLiteral("F 14285000"), &ok);
    rigctld.command(QStringLiteral("M USB 2400"), &ok);
    dialog.portCombo->setEditText(QStringLiteral("127.0.0.1:1"));
    // Emptying the log ties the later check to this one press of Test. The frequency and mode were
    // changed at the rig itself, so the new text also proves that they are read afresh.
    radio.log->clear();
    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    QCOMPARE(dialog.radioTestLabel->text(), QStringLiteral("✔ OK — 14.285 MHz  USB"));
    radio.log->settle();
    QVERIFY(!radio.log->events.contains(QStringLiteral("disconnected")));

    // Connect while connected closes the radio first, then opens the form's (here: nothing).
    QTest::mouseClick(dialog.connectButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("○ Connection failed"));
    radio.log->settle();
    // The log held no such event a moment ago, so it must come from this click. The old radio is
    // closed even though the new connection then fails, which leaves the controller disconnected.
    QVERIFY(radio.log->events.contains(QStringLiteral("disconnected")));
    QVERIFY(!radio.controller->isConnected());
}

void TestDialogs::radioSetupTestFailures()
{
    RadioThread radio;
    RigConfig stored;
    stored.rigModel = 2;
    stored.port = QStringLiteral("127.0.0.1:1");
    RadioSetupDialog dialog(stored, kRigs, {}, radio.controller);
    dialog.show();
    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    // A failed Test reports its failure in its own label and leaves the status at "Not connected".
    // A failed Connect writes "Connection failed" into the status label instead, as the rigctld
    // test shows.
    QCOMPARE(dialog.radioTestLabel->text(), QStringLiteral("✘ Connection failed"));
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("○ Not connected"));
    // The reason goes to the controller's error signal, for the window's status bar.
    radio.log->settle();
    QVERIFY(!radio.log->errors.isEmpty());

    FakeRigctld fake(FakeRigctld::dummyProfile());
    QVERIFY(fake.start());
    // A small f is the command that reads the frequency. Making just that one fail lets the
    // connection succeed, which separates "connected but unreadable" from "no connection".
    fake.setFailing(QStringLiteral("f"), true);
    // The radio is still disconnected after the failed attempt, so Test connects with the form and
    // picks up this edited address.
    dialog.portCombo->setEditText(fake.address());
    QTest::mouseClick(dialog.testButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("● Connected"));
    QCOMPARE(dialog.radioTestLabel->text(),
             QStringLiteral("✔ Connected but frequency read failed"));
    radio.call("disconnectRig");
}

// The other radio tests keep the controller on a separate thread, where the dialog has to wait for
// a call to finish. This one covers the two cases in which such waiting would hang.
void TestDialogs::radioSetupControllerOnOwnThread()
{
    // A controller that lives on this thread is called directly; a queued call that waited
    // for this thread would never return.
    HamlibController controller;
    RigConfig stored;
    stored.port = QStringLiteral("/dev/null");
    RadioSetupDialog dialog(stored, kRigs, {}, &controller);
    QTest::mouseClick(dialog.connectButton, Qt::LeftButton);
    QCOMPARE(dialog.radioStatusDlg->text(), QStringLiteral("● Connected"));
    QTest::mouseClick(dialog.disconnectButton, Qt::LeftButton);
    QVERIFY(!controller.isConnected());

    // One whose thread has stopped is not called at all.
    QThread stopped;
    HamlibController parked;
    parked.moveToThread(&stopped);
    RadioSetupDialog idle(stored, kRigs, {}, &parked);
    QTest::mouseClick(idle.connectButton, Qt::LeftButton);
    QCOMPARE(idle.radioStatusDlg->text(), QStringLiteral("○ Connection failed"));
}

void TestDialogs::radioSetupRealRigList()
{
    HamlibController controller; // loads hamlib's backends
    const QStringList rigs = HamlibController::availableRigs();
    // More than a hundred entries can only come from the loaded backends, so a run with an empty
    // or tiny list fails here and not in the comparisons below.
    QVERIFY(rigs.size() > 100);
    RigConfig stored;
    stored.rigModel = 2;
    RadioSetupDialog dialog(stored, rigs, {}, nullptr);
    QCOMPARE(dialog.rigCombo->count(), rigs.size());
    // The space and dash after the 2 matter in a list this long, where many other model numbers
    // also begin with that digit.
    QVERIFY(dialog.rigCombo->currentText().startsWith(QStringLiteral("2 — ")));
    QCOMPARE(dialog.rigConfigFromForm().rigModel, 2);
}

// ---- Under the application's style sheet ----

void TestDialogs::controlsShowTheirState_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("applicationSheet");
    QTest::addColumn<int>("controls");
    QTest::newRow("Preferences") << QStringLiteral("Preferences") << true << 8;
    QTest::newRow("Radio Setup") << QStringLiteral("Radio Setup") << true << 10;
    QTest::newRow("Kestrine Bridge") << QStringLiteral("Kestrine Bridge") << true << 2;
    // Its own sheet overrides the application's, so it must not lean on it.
    QTest::newRow("Kestrine Bridge, own sheet only") << QStringLiteral("Kestrine Bridge") << false
                                                     << 2;
    QTest::newRow("DX Cluster Setup") << QStringLiteral("DX Cluster Setup") << true << 1;
}

void TestDialogs::controlsShowTheirState()
{
    // The sheet replaces the native drawing of these controls; whatever it leaves out is not
    // drawn at all, so an unchecked box or an arrow can vanish into the dark background.
    QFETCH(QString, title);
    QFETCH(bool, applicationSheet);
    QFETCH(int, controls);
    if (applicationSheet)
        qApp->setStyleSheet(applicationStyleSheet());
    // Runs on every way out, including the early return of a failed check. Without it the next
    // row, such as the bridge with its own sheet only, would still be drawn under the
    // application's sheet. The guard is declared before the dialog, so the dialog is gone before
    // the sheet is removed.
    const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    const std::unique_ptr<QDialog> dialog = dialogTitled(title);
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    int seen = 0;

    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        QVERIFY2(box->isEnabled(), qPrintable(describe(box)));
        const bool wasChecked = box->isChecked();
        const QRect indicator = checkIndicatorRect(box);
        // Indexed by the checked state: element 0 counts the unchecked drawing and element 1 the
        // checked one.
        int shown[2] = {0, 0};
        for (const bool checked : {false, true}) {
            box->setChecked(checked);
            const QImage image = grabInPlace(box);
            // Most of the box is the background its indicator sits on.
            shown[checked] = pixelsStandingOut(image, indicator, commonColour(image, image.rect()));
        }
        // Ticking and unticking also enables and dims other fields, and the loops below need those
        // fields as they were.
        box->setChecked(wasChecked);
        const QString counts = QStringLiteral("%1: %2 unchecked, %3 checked")
                                   .arg(describe(box)).arg(shown[0]).arg(shown[1]);
        // Unchecked, at least its outline shows; checked, it is filled.
        QVERIFY2(shown[0] >= indicator.width(), qPrintable(counts));
        // For an indicator of 14 by 14 pixels, a one-pixel outline has 52 pixels, above the
        // minimum of 14. The checked state must then reach 104, which a filled box of 196 easily
        // does but the same outline drawn again does not.
        QVERIFY2(shown[1] >= 2 * shown[0], qPrintable(counts));
        ++seen;
    }

    for (QAbstractSpinBox *spin : dialog->findChildren<QAbstractSpinBox *>()) {
        QVERIFY2(spin->isEnabled(), qPrintable(describe(spin)));
        const QImage image = grabInPlace(spin);
        for (const QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect rect = spinButtonRect(spin, button);
            // The most common colour inside the button is taken as its background, so what stands
            // out is the arrow. Each button is measured against itself because it may be coloured
            // differently from the text field.
            const int arrow = pixelsStandingOut(image, rect, commonColour(image, rect));
            QVERIFY2(arrow >= 10, qPrintable(QStringLiteral("%1 %2: %3 pixels")
                                                 .arg(describe(spin))
                                                 .arg(button == QStyle::SC_SpinBoxUp ? "up" : "down")
                                                 .arg(arrow)));
        }
        ++seen;
    }

    for (QComboBox *combo : dialog->findChildren<QComboBox *>()) {
        // A dimmed combo box is passed over, while the loops above fail on a dimmed control. It
        // does not go unnoticed, since it is missing from the total below.
        if (!combo->isEnabled())
            continue;
        const QImage image = grabInPlace(combo);
        const QRect rect = comboArrowRect(combo);
        const int arrow = pixelsStandingOut(image, rect, commonColour(image, rect));
        QVERIFY2(arrow >= 10, qPrintable(QStringLiteral("%1: %2 pixels").arg(describe(combo)).arg(arrow)));
        ++seen;
    }
    // Guards against loops that found nothing: if a search came back empty or a control was
    // skipped, the checks above would pass without having looked at it.
    QCOMPARE(seen, controls);
}

// Supplies main() with a QApplication and runs the class. TestDialogs is defined in a source file
// and not a header, so the code generated for Q_OBJECT has to be included below, after the class
// is complete.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
