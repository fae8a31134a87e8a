/*
 * Edits a rig's connection settings and lets the operator try them on the radio from within the
 * dialog. The stored configuration is loaded into the widgets, and one reader turns the widgets
 * back into a configuration, both for the caller and for the connect and test buttons, which
 * therefore use what the form shows and not what was stored. Slot calls to the controller go
 * through callRadio, which runs the slot on the controller's own thread and waits for it, so the
 * dialog does not respond meanwhile. OK and Cancel make no radio call: a connection opened here is
 * not closed by leaving the dialog.
 */
#include "desktop/RadioSetupDialog.h"

#include "radio/HamlibController.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMinimumWidth = 500;
constexpr int kMaxVisibleRigs = 20;

const QString kConnected = QStringLiteral("● Connected");
const QString kNotConnected = QStringLiteral("○ Not connected");

// Each item carries its number as data, and loading and reading both go by that number, so the
// texts can be reworded freely.
QComboBox *makeCombo(const QList<std::pair<QString, int>> &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    for (const auto &[text, value] : items)
        combo->addItem(text, value);
    return combo;
}

// Selects the item holding value. A stored value the list does not offer is added at the top
// and selected, so that OK on an untouched form gives back what was stored.
void selectValue(QComboBox *combo, int value)
{
    // If 300 is stored and not offered, a first item "300" with data 300 is added, and the reader
    // later gets 300 back.
    int index = combo->findData(value);
    if (index < 0) {
        combo->insertItem(0, QString::number(value), value);
        index = 0;
    }
    // Inserting at the top moves the previously current item down along with its selection, so the
    // index has to be set in this case too.
    combo->setCurrentIndex(index);
}

// For lists whose text is simply the number: 9600 becomes the item "9600" with data 9600.
QList<std::pair<QString, int>> numbered(std::initializer_list<int> values)
{
    QList<std::pair<QString, int>> items;
    for (int value : values)
        items.append({QString::number(value), value});
    return items;
}

// Shared by the DTR and RTS combos. The numbers go into the configuration as they are, so changing
// one would give already stored settings another meaning.
const QList<std::pair<QString, int>> kLineStates = {
    {QStringLiteral("Unset"), 0}, {QStringLiteral("On"), 1}, {QStringLiteral("Off"), 2}};

} // namespace

// The controller may be null: the form still works, the status reads as not connected, and
// connection attempts report failure. The rigs are expected as texts that begin with the model
// number, a space and a dash, because both the search below and rigConfigFromForm depend on that
// start.
RadioSetupDialog::RadioSetupDialog(const RigConfig &stored, const QStringList &rigs,
                                   const QStringList &serialPorts, HamlibController *controller,
                                   QWidget *parent)
    : QDialog(parent)
    , controller(controller)
{
    setWindowTitle(QStringLiteral("Radio Setup — Varnel"));
    setMinimumWidth(kMinimumWidth);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Radio Connection"), this);
    auto *form = new QFormLayout(group);

    rigCombo = new QComboBox(group);
    rigCombo->setMaxVisibleItems(kMaxVisibleRigs);
    rigCombo->addItems(rigs);
    // The space and dash end the number, so model 1 looks for "1 —" and does not stop at "1035 —".
    const QString modelPrefix = QString::number(stored.rigModel) + QStringLiteral(" —");
    int rigIndex = -1;
    for (int i = 0; i < rigs.size() && rigIndex < 0; ++i) {
        if (rigs.at(i).startsWith(modelPrefix))
            rigIndex = i;
    }
    if (rigIndex < 0) {
        // A model missing from the list still gets an entry, so an untouched OK keeps it. The text
        // must start with the number and a space, since this combo holds no item data and the
        // number is parsed out of the text.
        rigCombo->insertItem(0, QString::number(stored.rigModel)
                                    + QStringLiteral(" — (not in this hamlib's list)"));
        rigIndex = 0;
    }
    rigCombo->setCurrentIndex(rigIndex);
    form->addRow(QStringLiteral("Rig Model:"), rigCombo);

    portCombo = new QComboBox(group);
    // Editable, so that a device or address that is not listed can be typed in.
    portCombo->setEditable(true);
    portCombo->addItems(serialPorts);
    portCombo->addItems({QStringLiteral("localhost:4532"), QStringLiteral("localhost:4533")});
    if (!stored.port.isEmpty()) {
        // The whole text must match, case included: COM1 must not select COM10, and device paths
        // that differ only in case are different devices.
        int portIndex = portCombo->findText(stored.port, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (portIndex < 0) {
            // A stored port that is not listed now, such as an unplugged adapter, is put back at
            // the top, so opening the dialog and pressing OK does not replace it.
            portCombo->insertItem(0, stored.port);
            portIndex = 0;
        }
        portCombo->setCurrentIndex(portIndex);
    } else {
        // No port stored: the field starts empty, so that an untouched OK keeps the radio
        // unconfigured instead of storing the first device found.
        portCombo->setCurrentIndex(-1);
        portCombo->setEditText(QString());
    }
    form->addRow(QStringLiteral("Port / Address:"), portCombo);

    baudCombo = makeCombo(numbered({1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200}),
                          group);
    selectValue(baudCombo, stored.baudRate);
    form->addRow(QStringLiteral("Baud Rate:"), baudCombo);

    dataBitsCombo = makeCombo(numbered({7, 8}), group);
    selectValue(dataBitsCombo, stored.dataBits);
    form->addRow(QStringLiteral("Data Bits:"), dataBitsCombo);

    stopBitsCombo = makeCombo(numbered({1, 2}), group);
    selectValue(stopBitsCombo, stored.stopBits);
    form->addRow(QStringLiteral("Stop Bits:"), stopBitsCombo);

    parityCombo = makeCombo(
        {{QStringLiteral("None"), 0}, {QStringLiteral("Odd"), 1}, {QStringLiteral("Even"), 2}},
        group);
    selectValue(parityCombo, stored.parity);
    form->addRow(QStringLiteral("Parity:"), parityCombo);

    handshakeCombo = makeCombo({{QStringLiteral("None"), 0},
                                {QStringLiteral("XON/XOFF"), 1},
                                {QStringLiteral("Hardware (RTS/CTS)"), 2}},
                               group);
    selectValue(handshakeCombo, stored.handshake);
    form->addRow(QStringLiteral("Handshake:"), handshakeCombo);

    dtrCombo = makeCombo(kLineStates, group);
    selectValue(dtrCombo, stored.dtrState);
    form->addRow(QStringLiteral("DTR:"), dtrCombo);

    rtsCombo = makeCombo(kLineStates, group);
    selectValue(rtsCombo, stored.rtsState);
    form->addRow(QStringLiteral("RTS:"), rtsCombo);

    pttCombo = makeCombo({{QStringLiteral("VOX (radio handles it)"), 0},
                          {QStringLiteral("CAT (software command)"), 1},
                          {QStringLiteral("DTR (serial hardware line)"), 2},
                          {QStringLiteral("RTS (serial hardware line)"), 3}},
                         group);
    selectValue(pttCombo, stored.pttType);
    form->addRow(QStringLiteral("PTT Keying:"), pttCombo);

    // Read once while the form is built. No signal of the controller is connected here; afterwards
    // the button handlers below set the text.
    radioStatusDlg = new QLabel(controller && controller->isConnected() ? kConnected
                                                                        : kNotConnected,
                                group);
    radioStatusDlg->setObjectName(QStringLiteral("radioStatusDlg"));
    form->addRow(QStringLiteral("Status:"), radioStatusDlg);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    connectButton = new QPushButton(QStringLiteral("Connect"), group);
    disconnectButton = new QPushButton(QStringLiteral("Disconnect"), group);
    testButton = new QPushButton(QStringLiteral("Test Connection"), group);
    buttonRow->addWidget(connectButton);
    buttonRow->addWidget(disconnectButton);
    buttonRow->addWidget(testButton);
    buttonRow->addStretch();
    form->addRow(buttonRow);
    // The three buttons act at once, with no need to press OK first.
    connect(connectButton, &QPushButton::clicked, this, &RadioSetupDialog::onSetupConnect);
    connect(disconnectButton, &QPushButton::clicked, this, &RadioSetupDialog::onSetupDisconnect);
    connect(testButton, &QPushButton::clicked, this, &RadioSetupDialog::onSetupTest);

    radioTestLabel = new QLabel(group);
    radioTestLabel->setObjectName(QStringLiteral("radioTestLabel"));
    radioTestLabel->setWordWrap(true);
    form->addRow(QStringLiteral("Test result:"), radioTestLabel);

    layout->addWidget(group);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

RadioSetupDialog::~RadioSetupDialog() = default;

// Used for the final result as well as for each connection attempt, so what was tried and what is
// handed back are read in the same way.
RigConfig RadioSetupDialog::rigConfigFromForm() const
{
    RigConfig config;
    // Takes the visible text and not item data, because a typed port belongs to no item.
    config.port = portCombo->currentText().trimmed();
    config.baudRate = baudCombo->currentData().toInt();
    config.dataBits = dataBitsCombo->currentData().toInt();
    config.stopBits = stopBitsCombo->currentData().toInt();
    config.parity = parityCombo->currentData().toInt();
    config.handshake = handshakeCombo->currentData().toInt();
    config.dtrState = dtrCombo->currentData().toInt();
    config.rtsState = rtsCombo->currentData().toInt();
    config.pttType = pttCombo->currentData().toInt();

    bool ok = false;
    const QString text = rigCombo->currentText();
    // Takes the part before the first space, so "1035 — …" gives 1035. With no space, indexOf
    // returns -1 and left(-1) returns the whole text, so a bare "1035" is read as well. Text that
    // is not a number, or is empty, falls back to model 1.
    const int model = text.left(text.indexOf(QLatin1Char(' '))).toInt(&ok);
    config.rigModel = ok ? model : 1;
    return config;
}

namespace {

// A queued call that waits must not be made from the controller's own thread (it would wait
// for itself) nor to a thread that has stopped (nothing would ever run it).
bool waitingConnection(const QObject *controller, Qt::ConnectionType *type)
{
    // With false the caller must make no call and must not use the type, which has not been set in
    // this case.
    if (!controller)
        return false;
    QThread *home = controller->thread();
    // On the same thread a direct call already runs the slot to its end before returning, so both
    // types give the caller a finished result.
    if (home == QThread::currentThread()) {
        *type = Qt::DirectConnection;
        return true;
    }
    *type = Qt::BlockingQueuedConnection;
    // An object can be without a thread, hence the null check before asking whether it runs.
    return home && home->isRunning();
}

} // namespace

// Calls a slot by name and stores its return value in result. Name, argument types and return type
// are matched at run time, so a renamed slot or a changed type still compiles and only makes this
// return false. If no call is made, result keeps its old value, which is why callers start it at a
// value that means failure.
template <typename Result, typename... Args>
bool RadioSetupDialog::callRadio(const char *slot, Result *result, const Args &...args)
{
    Qt::ConnectionType type;
    if (!waitingConnection(controller, &type))
        return false;
    // The arguments and the result are passed by reference. That holds because both connection
    // types return only after the slot has run, so a plain queued connection must not be used
    // here.
    return QMetaObject::invokeMethod(
        controller, slot, type,
        QReturnArgument<Result>(QMetaType::fromType<Result>().name(), *result),
        QArgument<Args>(QMetaType::fromType<Args>().name(), args)...);
}

// For slots that return nothing of interest. A pointer directly after the slot name selects the
// other overload and is taken as the place for the result, not as an argument.
template <typename... Args>
bool RadioSetupDialog::callRadio(const char *slot, const Args &...args)
{
    Qt::ConnectionType type;
    if (!waitingConnection(controller, &type))
        return false;
    return QMetaObject::invokeMethod(controller, slot, type,
                                     QArgument<Args>(QMetaType::fromType<Args>().name(), args)...);
}

void RadioSetupDialog::onSetupConnect()
{
    // Starts as false, so a missing controller, a stopped thread and a refused connection all end
    // in the same failure text.
    bool connected = false;
    callRadio("connectRig", &connected, rigConfigFromForm());
    radioStatusDlg->setText(connected ? kConnected : QStringLiteral("○ Connection failed"));
}

void RadioSetupDialog::onSetupDisconnect()
{
    callRadio("disconnectRig");
    radioStatusDlg->setText(kNotConnected);
    // The old test result described the connection that was just ended, so it is cleared with it.
    radioTestLabel->clear();
}

void RadioSetupDialog::onSetupTest()
{
    // An open connection is tested as it stands. The form's settings are used only when there is
    // none, and a connection made for the test stays open afterwards.
    if (!controller || !controller->isConnected()) {
        bool connected = false;
        callRadio("connectRig", &connected, rigConfigFromForm());
        if (!connected) {
            radioTestLabel->setText(QStringLiteral("✘ Connection failed"));
            return;
        }
        radioStatusDlg->setText(kConnected);
    }

    // Zero and the empty mode stand for "no answer" and remain if a call cannot be made. Only the
    // frequency decides the outcome; an empty mode just leaves the end of the text blank.
    double khz = 0;
    QString mode;
    callRadio("getFrequency", &khz);
    callRadio("getMode", &mode);
    if (khz > 0) {
        // The controller's value is in kHz, so 14074 is shown as 14.074 MHz. Both texts go into
        // one arg call, so a percent sign in the mode would not be taken for a placeholder.
        radioTestLabel->setText(QStringLiteral("✔ OK — %1 MHz  %2")
                                    .arg(QString::number(khz / 1000.0, 'f', 3), mode));
    } else {
        radioTestLabel->setText(QStringLiteral("✔ Connected but frequency read failed"));
    }
}
